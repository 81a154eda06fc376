/*
 * Turns the arguments of the capacity command into a checked CapacityOptions, or into a text that
 * says what is wrong. Declare binds each option to a handler that writes into one shared
 * CapacityArguments while the command line is parsed; CrossCheck then runs once, builds the
 * dynamics and rules from the names kept there, and tests the combinations that no single handler
 * can see. That order matters, because --margin, --sweeps and --timestep may come after the lists
 * they affect. Numbers of patterns stay as ranges until LoadRange::PatternsFor expands them for a
 * given network size, since a load means a different P at each N. RecordArguments goes the other
 * way and writes the chosen options as arguments again.
 */
#include "lab/capacity_options.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/network.h"
#include "engine/sized_network.h"
#include "lab/command_line.h"
#include "patterns/pattern_file.h"
#include "session/lab_choices.h"
#include "session/number_text.h"

namespace mnemora::lab {

using session::DecimalNumber;
using session::ShortestText;
using session::TimeStepTenths;
using session::WholeNumber;

namespace {

// The time steps of the continuous dynamics unless --timestep says: 0.1, where the settings
// dialog starts, and 1.
constexpr std::array<int, 2> DefaultTimeSteps = {1, 10};

// The options while they are being read: the experiment's own, and the lists that make its
// dynamics and rules once every option has been read.
struct CapacityArguments {
    // The handlers write their plain values straight into this, so it must start out holding the
    // defaults that apply when an option is absent.
    CapacityOptions Options = DefaultCapacityOptions();
    // CrossCheck overwrites Options.Dynamics with what these names give, even when --dynamics is
    // absent. The default here therefore has to agree with the one in DefaultCapacityOptions;
    // changing it there alone has no effect on a parsed command line.
    std::vector<std::string> DynamicsNames = {"discrete"};
    // In tenths, so 1 stands for 0.1 and 10 for 1.0. Whole numbers let equal time steps compare
    // equal, which the removal of duplicates in ChooseDynamics relies on.
    std::vector<int> TimeSteps{DefaultTimeSteps.begin(), DefaultTimeSteps.end()};
    // Kept as text because an item without its own margin or sweeps takes them from Perceptron,
    // which is final only after the last option. As with the dynamics, CrossCheck replaces
    // Options.Rules from this list.
    std::vector<std::string> RuleTexts = {"all"};
    PerceptronSettings Perceptron;
    // The flags record that an option was present, which its value cannot tell: --timestep 0.1,1
    // repeats the default and must still be refused when no continuous dynamics is chosen.
    bool TimeStepGiven = false;
    bool PerceptronGiven = false;  // --margin or --sweeps
    bool PatternsGiven = false;
    bool LoadGiven = false;
};

// Keeps empty items, so that the readers can refuse them: "1,,2" gives "1", "" and "2". An empty
// text gives no items at all, and callers test for that separately.
std::vector<std::string> SplitList(const std::string& text, char separator = ',') {
    std::vector<std::string> items;
    std::string item;
    std::istringstream stream(text);
    while (std::getline(stream, item, separator)) {
        items.push_back(item);
    }
    // getline delivers nothing after a final separator. Without this step "1,2," would split like
    // "1,2" and the stray comma would pass unnoticed.
    if (!text.empty() && text.back() == separator) {
        items.push_back("");
    }
    return items;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ",") + item;
    }
    return text;
}

// Returns an empty text on success, or the description of what the option needs, as the handlers
// in Declare do.
std::string ReadTimeSteps(CapacityArguments& given, const std::string& value) {
    const auto needs = "time steps among 0.1, 0.2, ..., 1.0, separated by commas";
    std::vector<int> timeSteps;
    for (const std::string& item : SplitList(value)) {
        const auto tenths = TimeStepTenths(item);
        if (!tenths) {
            return needs;
        }
        timeSteps.push_back(*tenths);
    }
    if (timeSteps.empty()) {
        return needs;
    }
    // Stored only after the whole list has been read, so a refused item leaves the earlier time
    // steps and the flag as they were.
    given.TimeSteps = timeSteps;
    given.TimeStepGiven = true;
    return {};
}

// `values` in their order, each once, from a list of names among `names` and "all" (every
// one of them); or nothing when an item names none.
template <typename T, std::size_t Count>
std::optional<std::vector<T>> ChooseNamed(const std::string& list, const T (&all)[Count],
                                          const char* (*name)(T)) {
    // The result follows the order of the list, not of `all`: "exact,all" gives exact first and
    // then rounded, because "all" adds just the values not yet chosen.
    std::vector<T> chosen;
    for (const std::string& item : SplitList(list)) {
        bool known = false;
        for (const T value : all) {
            if (item == "all" || item == name(value)) {
                known = true;
                if (std::find(chosen.begin(), chosen.end(), value) == chosen.end()) {
                    chosen.push_back(value);
                }
            }
        }
        // One unknown item refuses the whole list, even when another item is "all".
        if (!known) {
            return std::nullopt;
        }
    }
    if (chosen.empty()) {
        return std::nullopt;
    }
    return chosen;
}

// Serves both as the meaning of "all" for --field and as the default in DefaultCapacityOptions, so
// a rule added here joins both.
constexpr FieldRule AllFields[] = {FieldRule::Rounded, FieldRule::Exact};

// The rule settings of the items of --rule, "all" for every rule, each setting once; the
// perceptron's parameters from --margin and --sweeps where an item gives none.
std::variant<std::vector<RuleSetting>, std::string> ChooseRules(
    const std::vector<std::string>& items, const PerceptronSettings& perceptron) {
    // Runs twice on a command line with --rule: in the option's handler, where the result is
    // dropped and just the check counts, and in CrossCheck, where the margin and sweep limit are
    // final and the result is kept.
    std::vector<RuleSetting> rules;
    auto add = [&](const RuleSetting& rule) {
        if (std::find(rules.begin(), rules.end(), rule) == rules.end()) {
            rules.push_back(rule);
        }
    };
    for (const std::string& item : items) {
        if (item == "all") {
            for (const LearningRule rule : AllLearningRules) {
                // The perceptron's parameters go to diederich-opper alone; the other rules carry
                // default settings, so --margin does not make them differ from the same rules
                // without it. The empty last member marks a classical rule, which is how
                // CrossCheck tells them from the dense ones.
                add({rule, rule == LearningRule::DiederichOpper ? perceptron : PerceptronSettings{},
                     std::nullopt});
            }
            continue;
        }
        auto read = ReadRuleSetting(item, perceptron);
        if (auto* problem = std::get_if<std::string>(&read)) {
            return std::move(*problem);
        }
        add(std::get<RuleSetting>(read));
    }
    if (rules.empty()) {
        return std::string(
            "storage rules among hebb, projection, storkey, diederich-opper, dense-poly[:N], "
            "dense-rpoly[:N], dense-exp[:B], modern[:B][:one-step] and all, separated by "
            "commas");
    }
    return rules;
}

// A list of values and ranges A:B[:STEP] of whole numbers of patterns or of loads, and for
// numbers of patterns logarithmic ranges log:A:B:K.
std::optional<std::vector<LoadRange::Item>> ReadRangeItems(const std::string& text, bool loads) {
    // An item is First, Last, Step and a logarithmic flag, and the meaning of Step depends on its
    // kind: a distance in a plain range, the number of points K in a logarithmic one, and 0 in a
    // load range for "no step given". PatternsFor must read it in the same way.
    std::vector<LoadRange::Item> items;
    for (const std::string& item : SplitList(text)) {
        const std::vector<std::string> parts = SplitList(item, ':');
        if (!parts.empty() && parts[0] == "log") {
            if (loads || parts.size() != 4) {
                return std::nullopt;
            }
            // PatternsFor relies on these bounds: A of at least 1 and B above A make the ratio B /
            // A greater than 1, and K of at least 2 keeps K - 1 from being a zero divisor.
            const auto first = WholeNumber(parts[1], 1, MostDensePatterns);
            const auto last = WholeNumber(parts[2], 1, MostDensePatterns);
            const auto count = WholeNumber(parts[3], 2, MostLogPoints);
            if (!first || !last || !count || *last <= *first) {
                return std::nullopt;
            }
            items.push_back({static_cast<double>(*first), static_cast<double>(*last),
                             static_cast<double>(*count), true});
            continue;
        }
        // An empty item splits into no parts, so a doubled or final comma in the list is refused
        // here.
        if (parts.empty() || parts.size() > 3) {
            return std::nullopt;
        }
        std::vector<double> values;
        for (const std::string& part : parts) {
            std::optional<double> value;
            // The same limits apply to the first value, the last and the step, so a step for
            // numbers of patterns is a whole number of at least 1.
            if (loads) {
                value = DecimalNumber(part, 0.0, 64.0);
            } else if (const auto whole = WholeNumber(part, 1, MostDensePatterns)) {
                value = static_cast<double>(*whole);
            }
            if (!value) {
                return std::nullopt;
            }
            values.push_back(*value);
        }
        // A single value becomes a range whose ends are equal. The default step is 1 for numbers
        // of patterns, so "5:8" means 5, 6, 7 and 8; for loads it is 0, which asks PatternsFor for
        // every P in the range.
        LoadRange::Item read{values[0], values[0], loads ? 0.0 : 1.0, false};
        if (values.size() >= 2) {
            read.Last = values[1];
            if (read.Last < read.First) {
                return std::nullopt;
            }
        }
        if (values.size() == 3) {
            read.Step = values[2];
            // A load step of 0 can be typed, as in "0.1:0.2:0". It would be mistaken for a range
            // without a step, so it is refused instead.
            if (read.Step <= 0.0) {
                return std::nullopt;
            }
        }
        items.push_back(read);
    }
    if (items.empty()) {
        return std::nullopt;
    }
    return items;
}

struct ProgressName {
    const char* name;
    ProgressMode mode;
};
constexpr ProgressName ProgressNames[] = {{"auto", ProgressMode::Auto},
                                          {"bar", ProgressMode::Bar},
                                          {"lines", ProgressMode::Lines},
                                          {"none", ProgressMode::None}};

// The settings that `names` choose, in their order, the continuous ones once per time step
// (or with the time step a name gives, "continuous-parallel-0.1") and each setting once; or
// the text of a name that chooses none.
std::variant<std::vector<DynamicsSetting>, std::string> ChooseDynamics(
    const std::vector<std::string>& names, const std::vector<int>& timeSteps) {
    // Reached by an empty --dynamics value, which SplitList turns into no names.
    if (names.empty()) {
        return std::string("--dynamics needs at least one name");
    }
    std::vector<DynamicsSetting> settings;
    for (const std::string& item : names) {
        std::vector<DynamicsSetting> pairs;
        // Belongs to the current item alone, so in "continuous-parallel-0.1,continuous-sequential"
        // the second name still takes the time steps of --timestep.
        std::optional<int> ownTimeStep;
        for (const DynamicsSetting& pair : TimingModePairs()) {
            const std::string mode = ModeName(pair.Mode);
            const std::string both = mode + "-" + TimingName(pair.Timing);
            // A mode name alone matches that mode with each of its timings, and the joined form
            // matches one pair.
            if (item == "all" || item == mode || item == both) {
                // The rfind at position 0 tests whether the item starts with the pair's name and a
                // hyphen. For "continuous-parallel-0.1" the rest is "0.1", which reads as 1 tenth.
                // A rest that is no time step adds no pair, and the item ends up reported as
                // unknown.
                pairs.push_back(pair);
            } else if (pair.Mode == UpdateMode::Continuous && item.rfind(both + "-", 0) == 0) {
                if (const auto tenths = TimeStepTenths(item.substr(both.size() + 1))) {
                    pairs.push_back(pair);
                    ownTimeStep = *tenths;
                }
            }
        }
        if (pairs.empty()) {
            return "unknown dynamics \"" + item +
                   "\" (known: discrete-sequential, discrete-parallel, continuous-sequential, "
                   "continuous-parallel, discrete, continuous, all)";
        }
        for (DynamicsSetting pair : pairs) {
            const bool continuous = pair.Mode == UpdateMode::Continuous;
            // Discrete dynamics get a fixed 10 tenths whatever --timestep says. The value takes
            // part in the comparison below, so a varying one would list the same discrete setting
            // several times.
            const std::vector<int> steps = !continuous   ? std::vector<int>{10}
                                           : ownTimeStep ? std::vector<int>{*ownTimeStep}
                                                         : timeSteps;
            for (const int tenths : steps) {
                pair.TimeStepTenths = tenths;
                if (std::find(settings.begin(), settings.end(), pair) == settings.end()) {
                    settings.push_back(pair);
                }
            }
        }
    }
    return settings;
}

// Every option of the command, in the order of its help, declared into `line` to be read into
// `given`.
void Declare(CommandLine& line, CapacityArguments& given) {
    // The handlers keep references to `given` and its Options, so both must stay alive and in
    // place until parsing is over. Each handler returns an empty text when it has stored the
    // value, and otherwise a phrase naming what the option takes. The default column is text for
    // the reader ("every core" is no number), so a changed default must be changed both there and
    // where the value is initialised.
    CapacityOptions& o = given.Options;
    line.Option(
        "--neurons", "LIST",
        "sizes of the network, 8-16384 each, separated by commas: a curve for each, "
        "random patterns for any but 156",
        "156", [&o](const std::string& value) {
            std::vector<int> sizes;
            for (const std::string& item : SplitList(value)) {
                const auto n = WholeNumber(item, FewestNeurons, MostNeurons);
                if (!n) {
                    return std::string("sizes of network from 8 to 16384, separated by commas");
                }
                // A repeated size is dropped and the order typed is kept: "200,156,200" gives 200
                // and 156.
                if (std::find(sizes.begin(), sizes.end(), *n) == sizes.end()) {
                    sizes.push_back(static_cast<int>(*n));
                }
            }
            if (sizes.empty()) {
                return std::string("sizes of network from 8 to 16384, separated by commas");
            }
            o.Neurons = sizes;
            return std::string();
        });
    line.Option("--patterns", "LIST",
                "numbers of stored patterns P: PMAX alone for 1, 2, ..., PMAX, or values, "
                "ranges A:B[:STEP] and logarithmic ranges log:A:B:K (K values from A to B "
                "evenly spaced in log P, each rounded to the nearest whole number, those "
                "rounded alike once), separated by commas; 1-65536, up to 1000000 for the "
                "dense rules; K 2-10000",
                "100", [&given](const std::string& value) {
                    auto items = ReadRangeItems(value, false);
                    if (!items) {
                        return std::string(
                            "numbers of patterns from 1 to 65536 (1000000 for the dense rules): "
                            "PMAX, or values, ranges A:B[:STEP] and log:A:B:K with A < B and K "
                            "from 2 to 10000, separated by commas");
                    }
                    // ReadRangeItems has read "100" as the range 100 to 100, and lowering First
                    // makes it 1 to 100. The test looks at the text because "100:100" gives the
                    // same item but means P = 100 alone; a list such as "50,100" also keeps its
                    // single values.
                    if (items->size() == 1 && value.find(':') == std::string::npos) {
                        items->front().First = 1;  // PMAX alone: 1, 2, ..., PMAX
                    }
                    // The typed text is kept beside the items for the messages of CrossCheck and
                    // for RecordArguments.
                    given.Options.Loads = {false, *items, value};
                    given.PatternsGiven = true;
                    return std::string();
                });
    line.Option("--load", "LIST",
                "the loads P / N instead of --patterns: values and ranges A:B[:STEP] from 0 to "
                "64, separated by commas; a range without a step takes every P in it",
                "", [&given](const std::string& value) {
                    auto items = ReadRangeItems(value, true);
                    if (!items) {
                        return std::string(
                            "loads from 0 to 64: values and ranges A:B[:STEP] separated by commas");
                    }
                    // Overwrites the same member as --patterns, so with both options the later one
                    // would win; the two flags let CrossCheck refuse that pair instead.
                    given.Options.Loads = {true, *items, value};
                    given.LoadGiven = true;
                    return std::string();
                });
    line.Switch("--letters", "store the letters A, B, ... of the pattern file (PMAX at most 26)",
                [&o] { o.Letters = true; });
    line.Option("--pattern-file", "PATH", "the pattern file for --letters", "./pattern2",
                [&o](const std::string& value) {
                    if (value.empty()) {
                        return std::string("a file");
                    }
                    o.PatternFile = value;
                    return std::string();
                });
    line.Option("--noise", "N", "noise level in percent, 0-99", "10",
                [&o](const std::string& value) {
                    const auto level = WholeNumber(value, 0, 99);
                    if (!level) {
                        return std::string("a noise level from 0 to 99 (percent)");
                    }
                    o.NoiseLevel = static_cast<int>(*level);
                    return std::string();
                });
    line.Option("--trials", "T", "trials per P, each with its own patterns and noise, 1-1000000",
                "20", [&o](const std::string& value) {
                    const auto trials = WholeNumber(value, 1, 1'000'000);
                    if (!trials) {
                        return std::string("a number of trials from 1 to 1000000");
                    }
                    o.Trials = static_cast<int>(*trials);
                    return std::string();
                });
    line.Option("--seed", "S", "seed of every trial's generators, 0-18446744073709551615", "1",
                [&o](const std::string& value) {
                    const auto seed = WholeNumber(value, 0, UINT64_MAX);
                    if (!seed) {
                        return std::string("a whole number from 0 to 18446744073709551615");
                    }
                    o.Seed = *seed;
                    return std::string();
                });
    line.Option("--threads", "N",
                "the number of worker threads, 1-1024; the results do not depend on it",
                "every core", [&o](const std::string& value) {
                    const auto threads = WholeNumber(value, 1, 1024);
                    if (!threads) {
                        return std::string("a number of threads from 1 to 1024");
                    }
                    o.Threads = static_cast<int>(*threads);
                    return std::string();
                });
    line.Option("--steps", "N", "step limit of a run, 1-1000000", "100",
                [&o](const std::string& value) {
                    const auto steps = WholeNumber(value, 1, 1'000'000);
                    if (!steps) {
                        return std::string("a step limit from 1 to 1000000");
                    }
                    o.StepLimit = static_cast<int>(*steps);
                    return std::string();
                });
    line.Option("--rule", "LIST",
                "comma-separated storage rules, each NAME or NAME:KEY=VALUE:...: hebb, projection, "
                "storkey, diederich-opper[:margin=K][:sweeps=N], all (the four classical rules); "
                "or a dense memory, NAME[:PARAMETER...]: dense-poly[:N (3)], dense-rpoly[:N (3)] "
                "(N 2-40), dense-exp[:B (1)], modern[:B (1)][:one-step] (B above 0, at most "
                "300), discrete dynamics only, its field exact whatever --field says",
                "all", [&given](const std::string& value) {
                    // A trial reading, so that a bad rule is reported at its own option. The
                    // settings are not kept, since a later --margin or --sweeps may still change
                    // them.
                    auto rules = ChooseRules(SplitList(value), given.Perceptron);
                    if (auto* problem = std::get_if<std::string>(&rules)) {
                        return *problem;
                    }
                    given.RuleTexts = SplitList(value);
                    return std::string();
                });
    line.Option(
        "--field", "LIST",
        "comma-separated: rounded (after every term, the window's), exact (in double "
        "precision), all",
        "all", [&o](const std::string& value) {
            const auto fields = ChooseNamed(value, AllFields, FieldRuleName);
            if (!fields) {
                return std::string("fields among rounded, exact and all, separated by commas");
            }
            o.Fields = *fields;
            return std::string();
        });
    line.Option("--margin", "K",
                "diederich-opper's margin where --rule gives none: every stored pattern must "
                "reach xi_i h_i >= K, above 0 and at most 1000",
                "1", [&given](const std::string& value) {
                    // The range handed to DecimalNumber starts at 0 while the margin must be above
                    // 0, hence the separate test.
                    const auto margin = DecimalNumber(value, 0.0, session::MostMargin);
                    if (!margin || *margin <= 0.0) {
                        return std::string("a margin above 0 and at most 1000");
                    }
                    given.Perceptron.Margin = *margin;
                    given.PerceptronGiven = true;
                    return std::string();
                });
    line.Option("--sweeps", "N",
                "diederich-opper's limit of sweeps over the patterns where --rule gives none, "
                "1-100000",
                "100", [&given](const std::string& value) {
                    const auto sweeps = WholeNumber(value, 1, session::MostSweeps);
                    if (!sweeps) {
                        return std::string("a sweep limit from 1 to 100000");
                    }
                    given.Perceptron.SweepLimit = static_cast<int>(*sweeps);
                    given.PerceptronGiven = true;
                    return std::string();
                });
    line.Option("--dynamics", "LIST",
                "comma-separated: discrete-sequential, discrete-parallel, continuous-sequential, "
                "continuous-parallel, discrete, continuous, all",
                "discrete", [&given](const std::string& value) {
                    given.DynamicsNames = SplitList(value);  // checked once every option is read
                    return std::string();
                });
    line.Option("--timestep", "LIST",
                "time steps of the continuous dynamics, from 0.1 to 1.0, separated by commas",
                "0.1,1",
                [&given](const std::string& value) { return ReadTimeSteps(given, value); });
    line.Option("--design", "HOW",
                "independent (every trial at every P draws its own patterns) or nested (a trial "
                "stores the first P of one draw for every P, each memory made from the last)",
                "independent", [&o](const std::string& value) {
                    // Compares with DesignName, which RecordArguments also uses, so a recorded
                    // design reads back as the same one.
                    for (const Design design : {Design::Independent, Design::Nested}) {
                        if (value == DesignName(design)) {
                            o.TrialDesign = design;
                            return std::string();
                        }
                    }
                    return std::string("independent or nested");
                });
    line.Option("--shard", "K/M",
                "make only shard K of M of the trials and write them for mnemora-lab merge, "
                "1 <= K <= M <= 1000000",
                "", [&o](const std::string& value) {
                    const std::vector<std::string> parts = SplitList(value, '/');
                    // M is read first because it is the upper limit for K: "3/8" is accepted,
                    // "9/8" is not. A missing or bad M leaves the index empty too, so the one test
                    // below covers both numbers.
                    const auto count =
                        parts.size() == 2 ? WholeNumber(parts[1], 1, 1'000'000) : std::nullopt;
                    const auto index =
                        count ? WholeNumber(parts[0], 1, *count) : std::optional<std::uint64_t>();
                    if (!index) {
                        return std::string("K/M, a shard K from 1 to M of M from 1 to 1000000");
                    }
                    o.Part = {static_cast<int>(*index), static_cast<int>(*count)};
                    o.Sharded = true;
                    return std::string();
                });
    line.Option("--progress", "WHEN",
                "auto (a bar on a terminal, otherwise a line every 5 s), bar, lines or none",
                "auto", [&o](const std::string& value) {
                    for (const ProgressName& entry : ProgressNames) {
                        if (value == entry.name) {
                            o.Progress = entry.mode;
                            return std::string();
                        }
                    }
                    return std::string("auto, bar, lines or none");
                });
    line.Option("--out", "DIR", "output folder, created when missing", ".",
                [&o](const std::string& value) {
                    if (value.empty()) {
                        return std::string("a folder");
                    }
                    o.OutDir = value;
                    return std::string();
                });
}

// What the options ask that no single option can check.
std::string CrossCheck(CapacityArguments& given) {
    CapacityOptions& options = given.Options;
    // Dynamics and rules come first because the checks after them look at the finished settings,
    // not at the names typed.
    auto dynamics = ChooseDynamics(given.DynamicsNames, given.TimeSteps);
    if (auto* problem = std::get_if<std::string>(&dynamics)) {
        return std::move(*problem);
    }
    options.Dynamics = std::get<std::vector<DynamicsSetting>>(std::move(dynamics));
    auto rules = ChooseRules(given.RuleTexts, given.Perceptron);
    if (auto* problem = std::get_if<std::string>(&rules)) {
        // The texts of ChooseRules are worded to follow this phrase; the handler of --rule returns
        // them without it.
        return "--rule needs " + *problem;
    }
    options.Rules = std::get<std::vector<RuleSetting>>(std::move(rules));
    const bool anyContinuous =
        std::any_of(options.Dynamics.begin(), options.Dynamics.end(),
                    [](const DynamicsSetting& s) { return s.Mode == UpdateMode::Continuous; });
    if (given.TimeStepGiven && !anyContinuous) {
        return "--timestep applies to continuous dynamics, and none was chosen";
    }
    // Asks whether an option was given, not whether its value differs from the default, so "--rule
    // hebb --margin 1" is refused as well.
    if (given.PerceptronGiven &&
        std::none_of(options.Rules.begin(), options.Rules.end(),
                     [](const RuleSetting& r) { return r.Kind == LearningRule::DiederichOpper; })) {
        return "--margin and --sweeps apply to the diederich-opper rule, and it was not chosen";
    }
    const bool anyDense = std::any_of(options.Rules.begin(), options.Rules.end(),
                                      [](const RuleSetting& r) { return r.Dense.has_value(); });
    const bool anyClassical = std::any_of(options.Rules.begin(), options.Rules.end(),
                                          [](const RuleSetting& r) { return !r.Dense; });
    // The lists are combined with one another, so a single dense rule beside a single continuous
    // dynamics is enough to refuse the whole command, even if classical rules are present.
    if (anyDense && anyContinuous) {
        return "the dense rules recall in the discrete dynamics, and --dynamics asks for "
               "continuous ones";
    }
    if (given.PatternsGiven && given.LoadGiven) {
        return "--patterns and --load cannot both be given";
    }
    if (options.Letters) {
        // Compares the whole list, so "156,200" is refused although it contains the right size.
        if (options.Neurons != std::vector<int>{NeuronCount}) {
            return "--letters stores the letters of 156 cells, and --neurons asks for others";
        }
        const std::vector<int> patterns = options.Loads.PatternsFor(NeuronCount);
        // PatternsFor returns its values in ascending order, so the last is the largest P. An
        // empty list has no last element; it passes here and is reported in the loop below.
        if (!patterns.empty() && patterns.back() > 26) {
            return "--patterns " + std::to_string(patterns.back()) +
                   " is more than the 26 letters that --letters stores";
        }
    }
    for (const int n : options.Neurons) {
        const std::vector<int> patterns = options.Loads.PatternsFor(n);
        // Only a load range without a step can come out empty. For 0.001:0.002 at N = 156 the
        // products are 0.156 and 0.312, and no whole number lies between them.
        if (patterns.empty()) {
            return "--load " + options.Loads.Text +
                   " gives no number of patterns for N = " + std::to_string(n);
        }
        // One classical rule among the chosen ones lowers the limit for the whole command.
        // ReadRangeItems already holds --patterns to the dense limit, so with --patterns just the
        // classical limit can be passed here. A load can pass either: 64 at N = 16384 asks for
        // 1048576 patterns.
        if (patterns.back() > (anyClassical ? MostPatterns : MostDensePatterns)) {
            if (!options.Loads.ByLoad) {
                return "--patterns " + options.Loads.Text +
                       " asks for more than the 65536 patterns the classical rules store";
            }
            return "--load " + options.Loads.Text + " asks for more than " +
                   std::string(anyClassical ? "65536" : "1000000") +
                   " patterns at N = " + std::to_string(n);
        }
        for (const RuleSetting& rule : options.Rules) {
            if (!rule.Dense) {
                continue;
            }
            // Tried at the largest P for this N, so the refusal quotes the most demanding number
            // of patterns of the run.
            if (const std::string refusal = DenseRefusal(*rule.Dense, n, patterns.back());
                !refusal.empty()) {
                return "--rule " + rule.Text() + " at N = " + std::to_string(n) +
                       " and P = " + std::to_string(patterns.back()) + ": " + refusal;
            }
        }
    }
    // The handler of --pattern-file refuses an empty path, so an empty one here means that the
    // option was not given.
    if (options.PatternFile.empty()) {
        options.PatternFile = PatternFile();
    }
    return {};
}

}  // namespace

const char* DesignName(Design design) {
    return design == Design::Independent ? "independent" : "nested";
}

// Expands the items for one network size into whole numbers of patterns, ascending and without
// repeats. CrossCheck depends on the order when it takes the last value as the largest.
std::vector<int> LoadRange::PatternsFor(int neurons) const {
    std::vector<int> patterns;
    const double n = neurons;
    for (const Item& item : Items) {
        if (item.Logarithmic) {
            // K values, the first and the last exactly A and B.
            const auto count = static_cast<int>(item.Step);
            for (int k = 0; k < count; ++k) {
                // The points have a constant ratio: 1 to 100 with K = 3 gives 1, 100^(1/2) = 10
                // and 100. The last point bypasses pow, whose rounding could miss B. Close points
                // can round to the same number, as 1 and 1.29 do for 1 to 10 with K = 10, and the
                // end of the method merges them.
                const double p = k == count - 1
                                     ? item.Last
                                     : item.First * std::pow(item.Last / item.First,
                                                             static_cast<double>(k) / (count - 1));
                patterns.push_back(static_cast<int>(std::nearbyint(p)));
            }
        } else if (!ByLoad) {
            // First and Step are whole numbers here, which a double adds without error, so Last is
            // not lost to rounding. A step that jumps past Last simply stops before it: 1:10:4
            // gives 1, 5 and 9.
            for (double p = item.First; p <= item.Last; p += item.Step) {
                patterns.push_back(static_cast<int>(p));
            }
        } else if (item.First == item.Last) {
            // A load of 0.14 at N = 156 is 21.84 and gives P = 22. The lower limit of 1 matters
            // for load 0 and for loads that round down to no pattern.
            patterns.push_back(std::max(1, static_cast<int>(std::nearbyint(item.First * n))));
        } else if (item.Step == 0.0) {
            // Every P with First <= P / N <= Last.
            const int first = std::max(1, static_cast<int>(std::ceil(item.First * n - 1e-9)));
            // The small tolerances keep ends that are whole numbers on paper but not in binary. At
            // N = 100, 0.07 * 100 comes out slightly above 7 and 0.29 * 100 slightly below 29;
            // without them the range would run from 8 to 28 instead of 7 to 29.
            const int last = static_cast<int>(std::floor(item.Last * n + 1e-9));
            for (int p = first; p <= last; ++p) {
                patterns.push_back(p);
            }
        } else {
            // Each load is computed from k instead of by repeated addition, so rounding errors do
            // not pile up. The loop ends because ReadRangeItems admits no step of 0 in this
            // branch.
            for (long k = 0;; ++k) {
                const double load = item.First + static_cast<double>(k) * item.Step;
                // For 0.1:0.3:0.1 the third load is computed as slightly more than 0.3, and a
                // plain comparison would drop it. With the tolerance the loads give 16, 31 and 47
                // patterns at N = 156.
                if (load > item.Last + 1e-9 * item.Step) {
                    break;
                }
                patterns.push_back(std::max(1, static_cast<int>(std::nearbyint(load * n))));
            }
        }
    }
    // Items may overlap or come in any order, and unique removes just neighbouring repeats, so the
    // sort has to come first.
    std::sort(patterns.begin(), patterns.end());
    patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
    return patterns;
}

CapacityOptions DefaultCapacityOptions() {
    CapacityOptions options;
    // hardware_concurrency may return 0 when the number of cores is unknown, and at least one
    // worker is needed.
    options.Threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    // std::get would throw if ChooseDynamics returned a problem text, so the name here must be one
    // it knows. The time steps have no effect on discrete dynamics.
    options.Dynamics = std::get<std::vector<DynamicsSetting>>(
        ChooseDynamics({"discrete"}, {DefaultTimeSteps.begin(), DefaultTimeSteps.end()}));
    for (const LearningRule rule : AllLearningRules) {
        options.Rules.push_back({rule, {}, std::nullopt});
    }
    options.Fields.assign(std::begin(AllFields), std::end(AllFields));
    return options;
}

// Combines the three lists as they stand, so a change to any of them after this call is not seen
// in the returned settings.
std::vector<CapacitySetting> CapacityOptions::Settings() const {
    return CapacitySettings(Rules, Fields, Dynamics);
}

// Writes the options in a form that Declare's handlers read. Worker threads, progress display and
// output folder are left out, as they say how the command runs and not which experiment it makes.
std::vector<std::string> CapacityOptions::RecordArguments() const {
    std::vector<std::string> neurons;
    for (const int n : Neurons) {
        neurons.push_back(std::to_string(n));
    }
    std::vector<std::string> rules;
    for (const RuleSetting& rule : Rules) {
        rules.push_back(rule.Text());
    }
    std::vector<std::string> fields;
    for (const FieldRule field : Fields) {
        fields.push_back(FieldRuleName(field));
    }
    std::vector<std::string> dynamics;
    for (const DynamicsSetting& d : Dynamics) {
        // No --timestep is written; ChooseDynamics accepts a time step inside the name of a
        // continuous dynamics.
        dynamics.push_back(d.Name());
    }
    // The patterns or loads are repeated as typed and not rebuilt from the items. "100" therefore
    // reads back as 1 to 100, through the same special case in the handler of --patterns.
    std::vector<std::string> args = {"--neurons",
                                     Joined(neurons),
                                     Loads.ByLoad ? "--load" : "--patterns",
                                     Loads.Text,
                                     "--noise",
                                     std::to_string(NoiseLevel),
                                     "--trials",
                                     std::to_string(Trials),
                                     "--seed",
                                     std::to_string(Seed),
                                     "--steps",
                                     std::to_string(StepLimit),
                                     "--rule",
                                     Joined(rules),
                                     "--field",
                                     Joined(fields),
                                     "--dynamics",
                                     Joined(dynamics),
                                     "--design",
                                     DesignName(TrialDesign)};
    if (Letters) {
        args.push_back("--letters");
    }
    return args;
}

// CrossCheck may run only after a parse without problems, since it works on the complete lists and
// flags. The handlers refer to the local `given`, while the caller receives a copy of its options
// that nothing else points into.
std::variant<CapacityOptions, std::string> ParseCapacityOptions(
    const std::vector<std::string>& args) {
    CapacityArguments given;
    CommandLine line;
    Declare(line, given);
    const CommandLine::Outcome read = line.Parse(args);
    // Help is not an outcome this method can return, so it is reported as an unknown option. A
    // caller that offers help has to ask CapacityHelpAsked first.
    if (read.HelpAsked) {
        return std::string("unknown option \"--help\"");
    }
    if (!read.Problem.empty()) {
        return read.Problem;
    }
    if (std::string problem = CrossCheck(given); !problem.empty()) {
        return problem;
    }
    return given.Options;
}

// Parses into arguments that are thrown away. A problem in the other options is ignored here, and
// CrossCheck is not run.
bool CapacityHelpAsked(const std::vector<std::string>& args) {
    CapacityArguments given;
    CommandLine line;
    Declare(line, given);
    return line.Parse(args).HelpAsked;
}

std::string CapacityUsage() {
    return "mnemora-lab capacity [OPTIONS]";
}

// Uses the same Declare as the parser, so the options listed are the ones accepted. Nothing is
// parsed; `given` exists because the handlers need something to refer to.
std::string CapacityHelp() {
    CapacityArguments given;
    CommandLine line;
    Declare(line, given);
    return "capacity: for every N, stores each number of patterns P by each storage rule, starts\n"
           "from each one corrupted by noise, presses Update with each field until the state\n"
           "repeats (a fixed point or a 2-cycle) or the step limit is reached, and records "
           "whether\n"
           "it came to rest on the stored pattern. Writes capacity.csv, capacity-summary.csv,\n"
           "capacity.svg and capacity.png into the output folder (with several N also\n"
           "capacity-neurons.svg and .png); with --shard, only capacity-shard-K-of-M.csv, which\n"
           "mnemora-lab merge joins.\nOptions:\n" +
           line.OptionsHelp();
}

}  // namespace mnemora::lab
