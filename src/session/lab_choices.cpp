#include "session/lab_choices.h"

#include <algorithm>
#include <memory>

#include "engine/storage.h"
#include "engine/update_step.h"
#include "session/dense_choice.h"
#include "session/number_text.h"
#include "session/session.h"

namespace mnemora::session {

namespace {

std::string DependentMessage(std::size_t pattern, std::size_t stored) {
    return "stored pattern " + std::to_string(pattern + 1) + " of " + std::to_string(stored) +
           " lies in the span of the patterns before it: it adds nothing to the projection";
}

}  // namespace

std::variant<RuleWeights, std::string> WeightsOfRule(Network& net, LearningRule rule,
                                                     const PerceptronSettings& perceptron,
                                                     const std::vector<Pattern>& stored) {
    auto scratch = std::make_unique<Network>();
    RuleWeights made;
    switch (rule) {
        case LearningRule::Hebb:
            for (const Pattern& p : stored) {
                scratch->State = p;
                ++scratch->PatternCount;
                LearnHebb(*scratch);
            }
            break;
        case LearningRule::Projection: {
            const ProjectionOutcome outcome = StoreByProjection(*scratch, stored);
            if (!outcome.Dependent.empty()) {
                net.Weights = scratch->Weights;
                return DependentMessage(static_cast<std::size_t>(outcome.Dependent.front()),
                                        stored.size());
            }
            break;
        }
        case LearningRule::Storkey:
            for (const Pattern& p : stored) {
                StoreByStorkey(*scratch, p);
            }
            break;
        case LearningRule::DiederichOpper:
            made.Perceptron = StoreByDiederichOpper(*scratch, stored, perceptron);
            break;
    }
    net.Weights = scratch->Weights;
    return made;
}

FieldSetting FieldSettingOf(const Session& session) {
    if (session.Lab == nullptr || session.Lab->AreTheWindows()) {
        return {};
    }
    return {session.Lab->Field, ShapeOfWeights(session.Net)};
}

std::string NotConvergedMessage(const PerceptronSettings& perceptron, std::size_t stored) {
    return "diederich-opper: not every one of the " + std::to_string(stored) +
           " stored patterns is stable with margin " + ShortestText(perceptron.Margin) +
           " within the sweep limit of " + std::to_string(perceptron.SweepLimit) +
           "; the weights are those of the last sweep";
}

Message PressLearnWith(Session& session) {
    Network& net = session.Net;
    MainWindow& main = session.Main;
    if (session.Lab == nullptr || session.Lab->Rule == LearningRule::Hebb) {
        Message said = PressLearn(net, main);
        ForgetDenseRun(session);  // a dense memory is made anew with the pattern
        return said;
    }
    LabChoices& lab = *session.Lab;
    if (net.PatternCount == MaxPatternCount) {
        return MemoryFullMessage();
    }
    Pattern pattern{};
    for (int k = 0; k < NeuronCount; ++k) {
        pattern[static_cast<std::size_t>(k)] = main.Grid.CellColour(k) == OnColour ? 1 : -1;
    }
    std::vector<Pattern> stored = main.Stored;
    stored.push_back(pattern);  // what the weights are to hold
    auto weights = std::make_unique<Network>();
    if (lab.Rule == LearningRule::Storkey) {
        weights->Weights = net.Weights;
        StoreByStorkey(*weights, pattern);
    } else {
        auto made = WeightsOfRule(*weights, lab.Rule, lab.Perceptron, stored);
        if (std::holds_alternative<std::string>(made)) {
            return "the projection cannot store this pattern: it lies in the span of the " +
                   std::to_string(main.Stored.size()) +
                   " stored patterns and adds nothing; nothing was stored";
        }
        lab.Learned = std::get<RuleWeights>(made).Perceptron;
    }
    ++net.PatternCount;
    ReadStateFromCells(net, main.Grid);
    net.Weights = weights->Weights;
    main.CountText = DisplayText(static_cast<int>(net.PatternCount));
    RecordStored(main, pattern);
    if (!lab.Learned.Converged && lab.Rule == LearningRule::DiederichOpper) {
        return NotConvergedMessage(lab.Perceptron, main.Stored.size());
    }
    return std::nullopt;
}

RuleChoice ChooseRule(Session& session, LearningRule rule, const PerceptronSettings& perceptron) {
    if (session.Lab == nullptr) {
        if (rule == LearningRule::Hebb) {
            return {};
        }
        return {std::string("rule ") + LearningRuleName(rule) +
                    " is mnemora-lab's: the window stores by Hebb",
                std::nullopt};
    }
    auto weights = std::make_unique<Network>();
    auto made = WeightsOfRule(*weights, rule, perceptron, session.Main.Stored);
    if (const auto* problem = std::get_if<std::string>(&made)) {
        return {{},
                "the projection cannot take the stored patterns: " + *problem +
                    "; the rule stays " + LearningRuleName(session.Lab->Rule)};
    }
    LabChoices& lab = *session.Lab;
    lab.Rule = rule;
    lab.Perceptron = perceptron;
    lab.Learned = std::get<RuleWeights>(made).Perceptron;
    session.Net.Weights = weights->Weights;
    if (!lab.Learned.Converged) {
        return {{}, NotConvergedMessage(perceptron, session.Main.Stored.size())};
    }
    return {};
}

std::string ChooseField(Session& session, FieldRule field) {
    if (session.Lab == nullptr) {
        if (field == FieldRule::Rounded) {
            return {};
        }
        return std::string("field ") + FieldRuleName(field) +
               " is mnemora-lab's: the window rounds the field after every term";
    }
    session.Lab->Field = field;
    return {};
}

}  // namespace mnemora::session
