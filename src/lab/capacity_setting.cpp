/*
 * Describes what a capacity experiment varies: a storage rule with its parameters, a field rule
 * and a dynamics. ReadRuleSetting parses a rule from colon-separated text, and Text writes one out
 * in colon-separated form. CapacitySettings then combines rules, fields and dynamics into the flat
 * list whose order the reports use as an index. ParameterColumns and ParameterValues form a pair
 * that gives the reports their header cells and row cells. Throughout, a filled Dense takes
 * precedence over Kind.
 */
#include "lab/capacity_setting.h"

#include <sstream>

#include "session/dense_choice.h"
#include "session/lab_choices.h"
#include "session/number_text.h"

namespace mnemora::lab {

std::string RuleSetting::Name() const {
    return Dense ? DenseFunctionName(Dense->Function) : LearningRuleName(Kind);
}

std::string RuleSetting::Text() const {
    if (Dense) {
        std::string text;
        for (const std::string& word : session::DenseRuleWords(*Dense)) {
            text += (text.empty() ? "" : ":") + word;
        }
        return text;
    }
    std::string text = Name();
    // Both parameters are written even when they equal the defaults, so the text does not depend
    // on which defaults a reader uses.
    if (Kind == LearningRule::DiederichOpper) {
        text += ":margin=" + session::ShortestText(Perceptron.Margin) +
                ":sweeps=" + std::to_string(Perceptron.SweepLimit);
    }
    return text;
}

// The order and number of these columns must match what ParameterValues returns for the same flag.
std::vector<std::string> ParameterColumns(bool dense) {
    if (dense) {
        return {"margin", "sweep_limit", "degree", "sharpness", "modern_update"};
    }
    return {"margin", "sweep_limit"};
}

// Gives one cell for each of ParameterColumns(dense), empty where the parameter does not apply. A
// modern rule, for instance, fills sharpness and modern_update and leaves margin, sweep_limit and
// degree empty.
std::vector<std::string> RuleSetting::ParameterValues(bool dense) const {
    std::vector<std::string> values = {"", ""};
    if (Kind == LearningRule::DiederichOpper && !Dense) {
        values = {session::ShortestText(Perceptron.Margin), std::to_string(Perceptron.SweepLimit)};
    }
    if (dense) {
        // The rows of other rules are widened as well, since the flag says that the table has the
        // dense columns, not that this rule is dense.
        values.resize(5);
        if (Dense) {
            const bool polynomial = Dense->Function == DenseFunction::Polynomial ||
                                    Dense->Function == DenseFunction::RectifiedPolynomial;
            if (polynomial) {
                values[2] = std::to_string(Dense->Degree);
            } else {
                values[3] = session::ShortestText(Dense->Sharpness);
            }
            if (Dense->Function == DenseFunction::Modern) {
                values[4] = Dense->OneStep ? "one-step" : "converged";
            }
        }
    }
    return values;
}

// Returns the setting, or a text naming what would have been accepted, worded as a phrase for the
// caller to build a message around. Parameters left out of the text keep their value from
// defaults.
std::variant<RuleSetting, std::string> ReadRuleSetting(const std::string& text,
                                                       const PerceptronSettings& defaults) {
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, ':');) {
        parts.push_back(part);
    }
    // getline yields no part after a final colon. Adding an empty one makes "hebb:" fail as a rule
    // with a parameter instead of passing as "hebb".
    if (!text.empty() && text.back() == ':') {
        parts.push_back("");
    }
    if (!parts.empty() && session::IsDenseRuleName(parts[0])) {
        auto dense = session::ReadDenseRule(parts[0], {parts.begin() + 1, parts.end()});
        if (auto* problem = std::get_if<std::string>(&dense)) {
            return std::move(*problem);
        }
        RuleSetting setting;
        setting.Dense = std::get<DenseSettings>(dense);
        return setting;
    }
    const auto rule = LearningRuleNamed(parts.empty() ? "" : parts[0]);
    if (!rule) {
        return std::string(
            "storage rules among hebb, projection, storkey, diederich-opper, dense-poly[:N], "
            "dense-rpoly[:N], dense-exp[:B], modern[:B][:one-step] and all, separated by "
            "commas");
    }
    // The perceptron's parameters belong to Diederich and Opper's rule alone.
    RuleSetting setting{*rule,
                        *rule == LearningRule::DiederichOpper ? defaults : PerceptronSettings{},
                        std::nullopt};
    bool marginGiven = false;
    bool sweepsGiven = false;
    for (std::size_t k = 1; k < parts.size(); ++k) {
        if (*rule != LearningRule::DiederichOpper) {
            return parts[0] + " without parameters (margin and sweeps are diederich-opper's)";
        }
        const std::size_t equals = parts[k].find('=');
        // Without an equals sign the whole part becomes the key and the value is empty.
        const std::string key = parts[k].substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : parts[k].substr(equals + 1);
        // A repeated key fails the Given test, falls through to the last branch and is refused
        // there.
        if (key == "margin" && !marginGiven) {
            const auto margin = session::DecimalNumber(value, 0.0, session::MostMargin);
            // The range passed above begins at 0, so 0 itself is excluded here.
            if (!margin || *margin <= 0.0) {
                return std::string("diederich-opper's margin=K above 0 and at most 1000");
            }
            setting.Perceptron.Margin = *margin;
            marginGiven = true;
        } else if (key == "sweeps" && !sweepsGiven) {
            const auto sweeps = session::WholeNumber(value, 1, session::MostSweeps);
            if (!sweeps) {
                return std::string("diederich-opper's sweeps=N from 1 to 100000");
            }
            setting.Perceptron.SweepLimit = static_cast<int>(*sweeps);
            sweepsGiven = true;
        } else {
            return std::string("diederich-opper:margin=K:sweeps=N, each at most once");
        }
    }
    return setting;
}

std::string CapacitySetting::Name() const {
    return Rule.Name() + "," + FieldRuleName(Field) + "," + Dynamics.Name();
}

// The order is by rule, then field, then dynamics; tallies are looked up by position in this list.
// A dense rule ignores the fields and gets FieldRule::Exact once for each dynamics, which avoids
// duplicate settings. One ordinary and one dense rule with 2 fields and 3 dynamics make 6 + 3 = 9
// settings.
std::vector<CapacitySetting> CapacitySettings(const std::vector<RuleSetting>& rules,
                                              const std::vector<FieldRule>& fields,
                                              const std::vector<DynamicsSetting>& dynamics) {
    std::vector<CapacitySetting> settings;
    for (const RuleSetting& rule : rules) {
        if (rule.Dense) {
            for (const DynamicsSetting& d : dynamics) {
                settings.push_back({rule, FieldRule::Exact, d});
            }
            continue;
        }
        for (const FieldRule field : fields) {
            for (const DynamicsSetting& d : dynamics) {
                settings.push_back({rule, field, d});
            }
        }
    }
    return settings;
}

}  // namespace mnemora::lab
