// The capacity experiment: its options, its runs to rest, and its results.
#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "engine/learning_rules.h"
#include "engine/sized_network.h"
#include "engine/storage.h"
#include "lab/capacity.h"
#include "lab/capacity_options.h"
#include "lab/capacity_report.h"
#include "lab_test_support.h"
#include "patterns/letters.h"
#include "patterns/pattern_file.h"
#include "session/number_text.h"

namespace mnemora::lab {

using session::ShortestText;
namespace {

CapacityOptions Parsed(const std::vector<std::string>& args) {
    auto parsed = ParseCapacityOptions(args);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        ADD_FAILURE() << *problem;
        return {};
    }
    return std::get<CapacityOptions>(parsed);
}

std::vector<LearningRule> Kinds(const CapacityOptions& options) {
    std::vector<LearningRule> kinds;
    for (const RuleSetting& rule : options.Rules) {
        kinds.push_back(rule.Kind);
    }
    return kinds;
}

std::vector<std::string> Names(const CapacityOptions& options) {
    std::vector<std::string> names;
    for (const auto& setting : options.Dynamics) {
        names.push_back(setting.Name());
    }
    return names;
}

TEST(CapacityOptions, DefaultsAreEveryRuleBothFieldsAndTheDiscreteDynamics) {
    const CapacityOptions options = Parsed({});
    const std::vector<std::string> discrete = {"discrete-sequential", "discrete-parallel"};
    EXPECT_EQ(Names(options), discrete);
    EXPECT_EQ(Names(DefaultCapacityOptions()), discrete);
    EXPECT_EQ(Kinds(options),
              (std::vector<LearningRule>{LearningRule::Hebb, LearningRule::Projection,
                                         LearningRule::Storkey, LearningRule::DiederichOpper}));
    EXPECT_EQ(options.Neurons, std::vector<int>{NeuronCount});
    EXPECT_EQ(options.TrialDesign, Design::Independent);
    EXPECT_FALSE(options.Sharded);
    EXPECT_EQ(options.Fields, (std::vector<FieldRule>{FieldRule::Rounded, FieldRule::Exact}));
    const std::vector<CapacitySetting> settings = options.Settings();
    ASSERT_EQ(settings.size(), 16u);
    EXPECT_EQ(settings[0].Name(), "hebb,rounded,discrete-sequential");
    EXPECT_EQ(settings[3].Name(), "hebb,exact,discrete-parallel");
    EXPECT_EQ(settings[15].Name(), "diederich-opper,exact,discrete-parallel");
    EXPECT_GE(options.Threads, 1);
    EXPECT_FALSE(options.Letters);
    EXPECT_EQ(options.PatternFile, PatternFile());
}

TEST(CapacityOptions, AllDynamicsAreTheFourPairsWithTimeStepsOneTenthAndOne) {
    const std::vector<std::string> names = {"discrete-sequential",       "discrete-parallel",
                                            "continuous-sequential-0.1", "continuous-sequential-1",
                                            "continuous-parallel-0.1",   "continuous-parallel-1"};
    EXPECT_EQ(Names(Parsed({"--dynamics", "all"})), names);
}

TEST(CapacityOptions, RulesFieldsAndPerceptronInTheirOrder) {
    const CapacityOptions options = Parsed(
        {"--rule", "storkey,hebb,storkey", "--field=exact", "--dynamics", "discrete-parallel"});
    EXPECT_EQ(Kinds(options),
              (std::vector<LearningRule>{LearningRule::Storkey, LearningRule::Hebb}));
    EXPECT_EQ(options.Fields, std::vector<FieldRule>{FieldRule::Exact});
    EXPECT_EQ(options.Settings().size(), 2u);
    EXPECT_EQ(options.Settings()[0].Name(), "storkey,exact,discrete-parallel");
    const CapacityOptions perceptron = Parsed(
        {"--rule", "diederich-opper", "--margin", "0.25", "--sweeps=7", "--progress", "lines"});
    EXPECT_EQ(perceptron.Rules.at(0).Perceptron, (PerceptronSettings{0.25, 7}));
    // A rule's parameters as one value, each setting its own curve.
    const CapacityOptions two =
        Parsed({"--rule", "diederich-opper:margin=2,diederich-opper:sweeps=5:margin=0.5,hebb",
                "--sweeps", "9"});
    ASSERT_EQ(two.Rules.size(), 3u);
    EXPECT_EQ(two.Rules[0].Perceptron, (PerceptronSettings{2.0, 9}));
    EXPECT_EQ(two.Rules[1].Perceptron, (PerceptronSettings{0.5, 5}));
    EXPECT_EQ(two.Rules[1].Text(), "diederich-opper:margin=0.5:sweeps=5");
    EXPECT_EQ(two.Rules[2].Text(), "hebb");
    EXPECT_EQ(perceptron.Progress, ProgressMode::Lines);
    EXPECT_EQ(Parsed({"--rule", "all", "--field", "all"}).Settings().size(), 16u);
}

TEST(CapacityOptions, ValuesInBothSpellings) {
    const CapacityOptions options =
        Parsed({"--patterns", "12", "--noise=5", "--trials", "3", "--seed=18446744073709551615",
                "--threads", "2", "--steps", "7", "--out", "results", "--dynamics",
                "continuous-parallel,discrete-sequential", "--timestep", "1,0.5,.2"});
    EXPECT_EQ(options.Loads.PatternsFor(NeuronCount).back(), 12);
    EXPECT_EQ(options.Loads.PatternsFor(NeuronCount).size(), 12u);
    EXPECT_EQ(options.NoiseLevel, 5);
    EXPECT_EQ(options.Trials, 3);
    EXPECT_EQ(options.Seed, 18446744073709551615u);
    EXPECT_EQ(options.Threads, 2);
    EXPECT_EQ(options.StepLimit, 7);
    EXPECT_EQ(options.OutDir, std::filesystem::path("results"));
    EXPECT_EQ(Names(options),
              (std::vector<std::string>{"continuous-parallel-1", "continuous-parallel-0.5",
                                        "continuous-parallel-0.2", "discrete-sequential"}));
    EXPECT_EQ(options.Dynamics[1].TimeStep(), static_cast<float>(0.5));
    EXPECT_EQ(options.Dynamics[3].TimeStep(), 1.0f);
}

TEST(CapacityOptions, SizesLoadsDesignAndShard) {
    const CapacityOptions options = Parsed({"--neurons", "100,400,100", "--load", "0.01:0.05,0.1",
                                            "--design", "nested", "--shard", "3/7"});
    EXPECT_EQ(options.Neurons, (std::vector<int>{100, 400}));
    EXPECT_EQ(options.Loads.PatternsFor(100), (std::vector<int>{1, 2, 3, 4, 5, 10}));
    EXPECT_EQ(options.Loads.PatternsFor(400).front(), 4);
    EXPECT_EQ(options.Loads.PatternsFor(400).size(), 18u);  // 4 ... 20, and 40
    EXPECT_EQ(options.TrialDesign, Design::Nested);
    EXPECT_TRUE(options.Sharded);
    EXPECT_EQ(options.Part, (Shard{3, 7}));
    // Values and ranges of P with steps; loads with steps, each P once.
    EXPECT_EQ(Parsed({"--patterns", "1:9:4,20,3"}).Loads.PatternsFor(156),
              (std::vector<int>{1, 3, 5, 9, 20}));
    EXPECT_EQ(Parsed({"--load", "0.1:0.3:0.1"}).Loads.PatternsFor(156),
              (std::vector<int>{16, 31, 47}));
    EXPECT_EQ(Parsed({"--load", "0.001"}).Loads.PatternsFor(156), std::vector<int>{1});
}

TEST(CapacityOptions, TheRecordGivesTheSameOptionsAgain) {
    const CapacityOptions options = Parsed({"--neurons",  "20,30",
                                            "--load",     "0.1:0.2",
                                            "--rule",     "hebb,diederich-opper",
                                            "--margin",   "2",
                                            "--dynamics", "discrete-parallel,continuous",
                                            "--timestep", "0.3",
                                            "--trials",   "3",
                                            "--seed",     "9",
                                            "--noise",    "0",
                                            "--design",   "nested",
                                            "--threads",  "3",
                                            "--shard",    "2/5",
                                            "--out",      "x"});
    const CapacityOptions again = Parsed(options.RecordArguments());
    EXPECT_EQ(again.RecordArguments(), options.RecordArguments());
    EXPECT_EQ(again.Settings(), options.Settings());
    EXPECT_EQ(again.Neurons, options.Neurons);
    EXPECT_EQ(again.Loads.PatternsFor(30), options.Loads.PatternsFor(30));
    EXPECT_EQ(again.TrialDesign, Design::Nested);
    EXPECT_FALSE(again.Sharded);  // the record holds what decides the results, not the split
}

TEST(CapacityOptions, RepeatedDynamicsAppearOnce) {
    EXPECT_EQ(Names(Parsed({"--dynamics", "discrete,discrete-parallel,all"})).size(), 6u);
    EXPECT_EQ(Parsed({"--rule", "hebb,all,hebb", "--field", "exact,all"}).Settings().size(), 16u);
}

TEST(CapacityOptions, LettersReadTheGivenFile) {
    const CapacityOptions options =
        Parsed({"--letters", "--patterns", "26", "--pattern-file", "/tmp/x"});
    EXPECT_TRUE(options.Letters);
    EXPECT_EQ(options.PatternFile, std::filesystem::path("/tmp/x"));
}

struct BadOptions {
    const char* name;
    std::vector<std::string> args;
    const char* says;
    friend void PrintTo(const BadOptions& c, std::ostream* os) { *os << c.name; }
};

class ImpossibleOptionTest : public ::testing::TestWithParam<BadOptions> {};

TEST_P(ImpossibleOptionTest, IsRefusedWithAClearText) {
    auto parsed = ParseCapacityOptions(GetParam().args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_NE(std::get<std::string>(parsed).find(GetParam().says), std::string::npos)
        << std::get<std::string>(parsed);
}

INSTANTIATE_TEST_SUITE_P(
    Options, ImpossibleOptionTest,
    ::testing::Values(
        BadOptions{"MorePatternsThanAnyRunStores",
                   {"--patterns", "65537"},
                   "--patterns 65537 asks for more than the 65536 patterns the classical rules "
                   "store"},
        BadOptions{"MorePatternsThanADenseRunStores",
                   {"--patterns", "1000001", "--rule", "dense-poly"},
                   "1 to 65536 (1000000 for the dense rules)"},
        BadOptions{"NoPatterns", {"--patterns", "0"}, "1 to 65536"},
        BadOptions{"RangeBackwards", {"--patterns", "9:3"}, "--patterns needs"},
        BadOptions{"StepZero", {"--load", "0.1:0.2:0"}, "--load needs"},
        BadOptions{"PatternsAndLoad",
                   {"--patterns", "5", "--load", "0.1"},
                   "--patterns and --load cannot both be given"},
        BadOptions{"LoadWithoutPatterns",
                   {"--neurons", "10", "--load", "0.01:0.05"},
                   "--load 0.01:0.05 gives no number of patterns for N = 10"},
        BadOptions{"FewNeurons",
                   {"--neurons", "7"},
                   "--neurons needs sizes of network from 8 to 16384, separated by commas, not "
                   "\"7\""},
        BadOptions{"LettersOfOtherSizes",
                   {"--letters", "--patterns", "3", "--neurons", "100"},
                   "--letters stores the letters of 156 cells"},
        BadOptions{"UnknownDesign",
                   {"--design", "crossed"},
                   "--design needs independent or nested, not \"crossed\""},
        BadOptions{"ShardBeyondItsCount",
                   {"--shard", "4/3"},
                   "--shard needs K/M, a shard K from 1 to M of M from 1 to 1000000, not \"4/3\""},
        BadOptions{"ShardWithoutCount", {"--shard", "2"}, "--shard needs K/M"},
        BadOptions{"RuleParameterOfAnother",
                   {"--rule", "hebb:margin=2"},
                   "--rule needs hebb without parameters"},
        BadOptions{"RuleParameterTwice",
                   {"--rule", "diederich-opper:sweeps=3:sweeps=4"},
                   "--rule needs diederich-opper:margin=K:sweeps=N, each at most once"},
        BadOptions{"NoiseAbove99", {"--noise", "100"}, "0 to 99"},
        BadOptions{"NegativeNoise", {"--noise", "-1"}, "0 to 99"},
        BadOptions{
            "UnknownDynamics", {"--dynamics", "discrete,chaotic"}, "unknown dynamics \"chaotic\""},
        BadOptions{"EmptyDynamics", {"--dynamics", ""}, "--dynamics needs"},
        BadOptions{"TimeStepBetweenTenths", {"--timestep", "0.15"}, "0.1, 0.2"},
        BadOptions{"TimeStepAboveOne", {"--timestep", "0.5,2"}, "0.1, 0.2"},
        BadOptions{"TimeStepWithoutContinuous",
                   {"--dynamics", "discrete", "--timestep", "1"},
                   "continuous"},
        BadOptions{"NoThreads", {"--threads", "0"}, "1 to 1024"},
        BadOptions{"NoTrials", {"--trials", "0"}, "number of trials"},
        BadOptions{"NoSteps", {"--steps", "0"}, "step limit"},
        BadOptions{"SeedNotANumber", {"--seed", "abc"}, "--seed needs"},
        BadOptions{"MoreLettersThanTheAlphabet", {"--letters", "--patterns", "27"}, "26"},
        BadOptions{"MissingValue", {"--trials"}, "--trials needs a value"},
        BadOptions{"UnknownOption", {"--fast"}, "unknown option \"--fast\""},
        BadOptions{"StrayArgument", {"40"}, "unknown option \"40\""},
        // Every option's whole text, in both spellings.
        BadOptions{"PatternsNotANumber",
                   {"--patterns", "x"},
                   "--patterns needs numbers of patterns from 1 to 65536 (1000000 for the dense "
                   "rules): PMAX, or values, ranges A:B[:STEP] and log:A:B:K with A < B and K "
                   "from 2 to 10000, separated by commas, not \"x\""},
        BadOptions{"NoiseWithASign",
                   {"--noise=+5"},
                   "--noise needs a noise level from 0 to 99 (percent), not \"+5\""},
        BadOptions{"TrialsAboveAMillion",
                   {"--trials", "1000001"},
                   "--trials needs a number of trials from 1 to 1000000, not \"1000001\""},
        BadOptions{"SeedOfSixtyFiveBits",
                   {"--seed=18446744073709551616"},
                   "--seed needs a whole number from 0 to 18446744073709551615, not "
                   "\"18446744073709551616\""},
        BadOptions{"ThreadsAbove1024",
                   {"--threads", "1025"},
                   "--threads needs a number of threads from 1 to 1024, not \"1025\""},
        BadOptions{"StepsWithBlanks",
                   {"--steps= 7"},
                   "--steps needs a step limit from 1 to 1000000, not \" 7\""},
        BadOptions{"TimeStepsEndingInAComma",
                   {"--timestep=0.1,"},
                   "--timestep needs time steps among 0.1, 0.2, ..., 1.0, separated by commas, "
                   "not \"0.1,\""},
        BadOptions{"NoTimeStep",
                   {"--timestep", ""},
                   "--timestep needs time steps among 0.1, 0.2, ..., 1.0, separated by commas, "
                   "not \"\""},
        BadOptions{"NoOutputFolder", {"--out="}, "--out needs a folder, not \"\""},
        BadOptions{
            "NoPatternFile", {"--pattern-file", ""}, "--pattern-file needs a file, not \"\""},
        BadOptions{"LettersWithAValue", {"--letters=yes"}, "--letters takes no value"},
        BadOptions{"LastValueMissing", {"--noise=5", "--out"}, "--out needs a value"},
        BadOptions{"UnknownDynamicsWholeText",
                   {"--dynamics=sideways"},
                   "unknown dynamics \"sideways\" (known: discrete-sequential, discrete-parallel, "
                   "continuous-sequential, continuous-parallel, discrete, continuous, all)"},
        BadOptions{"NoDynamicsName", {"--dynamics="}, "--dynamics needs at least one name"},
        BadOptions{"TimeStepWithoutContinuousWholeText",
                   {"--timestep", "0.5", "--dynamics", "discrete-parallel"},
                   "--timestep applies to continuous dynamics, and none was chosen"},
        BadOptions{"MoreLettersWholeText",
                   {"--patterns", "27", "--letters"},
                   "--patterns 27 is more than the 26 letters that --letters stores"},
        BadOptions{"UnknownOptionWithAValue", {"--fast=1"}, "unknown option \"--fast=1\""},
        BadOptions{"StandardInput", {"-"}, "unknown option \"-\""},
        // The help is the program's, not an option of the experiment.
        BadOptions{"Help", {"-h"}, "unknown option \"--help\""},
        // The first wrong option is the one reported; the dynamics are checked after all.
        BadOptions{"FirstOfTwo", {"--noise", "100", "--patterns", "0"}, "--noise needs"},
        BadOptions{
            "DynamicsAfterAll", {"--dynamics", "chaotic", "--noise", "100"}, "--noise needs"},
        // The rules, the fields and Diederich and Opper's parameters.
        BadOptions{"UnknownRule",
                   {"--rule", "hebb,oja"},
                   "--rule needs storage rules among hebb, projection, storkey, diederich-opper, "
                   "dense-poly[:N], dense-rpoly[:N], dense-exp[:B], modern[:B][:one-step] and "
                   "all, separated by commas, not \"hebb,oja\""},
        BadOptions{"NoRule", {"--rule="}, "--rule needs storage rules"},
        BadOptions{"UnknownField",
                   {"--field", "precise"},
                   "--field needs fields among rounded, exact and all, separated by commas, not "
                   "\"precise\""},
        BadOptions{"FieldsEndingInAComma", {"--field", "exact,"}, "--field needs fields"},
        BadOptions{"MarginZero",
                   {"--margin", "0"},
                   "--margin needs a margin above 0 and at most 1000, not \"0\""},
        BadOptions{"MarginNegative", {"--margin=-1"}, "--margin needs a margin above 0"},
        BadOptions{"MarginTooLarge", {"--margin", "1001"}, "--margin needs a margin above 0"},
        BadOptions{"SweepsZero",
                   {"--sweeps", "0"},
                   "--sweeps needs a sweep limit from 1 to 100000, not \"0\""},
        BadOptions{"SweepsWithoutDiederichOpper",
                   {"--rule", "hebb,storkey", "--sweeps", "5"},
                   "--margin and --sweeps apply to the diederich-opper rule, and it was not "
                   "chosen"},
        BadOptions{"MarginWithoutDiederichOpper",
                   {"--margin", "2", "--rule", "projection"},
                   "--margin and --sweeps apply to the diederich-opper rule"},
        BadOptions{"UnknownProgress",
                   {"--progress", "always"},
                   "--progress needs auto, bar, lines or none, not \"always\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CapacityOptions, DefaultsAreThoseTheHelpShows) {
    const CapacityOptions options = Parsed({});
    EXPECT_EQ(options.Loads.PatternsFor(NeuronCount).back(), 100);
    EXPECT_EQ(options.Rules.at(3).Perceptron, (PerceptronSettings{1.0, 100}));
    EXPECT_EQ(options.Progress, ProgressMode::Auto);
    EXPECT_EQ(options.NoiseLevel, 10);
    EXPECT_EQ(options.Trials, 20);
    EXPECT_EQ(options.Seed, 1u);
    EXPECT_EQ(options.StepLimit, 100);
    EXPECT_EQ(options.OutDir, std::filesystem::path("."));
    EXPECT_EQ(options.PatternFile, std::filesystem::path("./pattern2"));
}

TEST(CapacityOptions, HelpListsEveryOptionWithItsDefault) {
    const std::string help = CapacityHelp();
    struct Entry {
        const char* left;
        const char* says;
    };
    for (const Entry& entry : {
             Entry{"--neurons LIST",
                   "sizes of the network, 8-16384 each, separated by commas: a curve for each, "
                   "random patterns for any but 156 (default 156)"},
             Entry{"--patterns LIST",
                   "PMAX alone for 1, 2, ..., PMAX, or values, ranges A:B[:STEP] and logarithmic "
                   "ranges log:A:B:K"},
             Entry{"--patterns LIST",
                   "separated by commas; 1-65536, up to 1000000 for the dense rules; K 2-10000 "
                   "(default 100)"},
             Entry{"--load LIST", "a range without a step takes every P in it"},
             Entry{"--design HOW", "independent (every trial at every P draws its own patterns)"},
             Entry{"--shard K/M", "make only shard K of M of the trials"},
             Entry{"--letters",
                   "store the letters A, B, ... of the pattern file (PMAX at most 26)"},
             Entry{"--pattern-file PATH", "the pattern file for --letters (default ./pattern2)"},
             Entry{"--noise N", "noise level in percent, 0-99 (default 10)"},
             Entry{"--trials T",
                   "trials per P, each with its own patterns and noise, 1-1000000 (default 20)"},
             Entry{"--seed S",
                   "seed of every trial's generators, 0-18446744073709551615 (default 1)"},
             Entry{"--threads N",
                   "the number of worker threads, 1-1024; the results do not depend on it (default "
                   "every core)"},
             Entry{"--steps N", "step limit of a run, 1-1000000 (default 100)"},
             Entry{"--rule LIST",
                   "comma-separated storage rules, each NAME or NAME:KEY=VALUE:...: hebb, "
                   "projection, storkey, diederich-opper[:margin=K][:sweeps=N], all (the four "
                   "classical rules)"},
             Entry{"--rule LIST",
                   "or a dense memory, NAME[:PARAMETER...]: dense-poly[:N (3)], dense-rpoly[:N "
                   "(3)] (N 2-40), dense-exp[:B (1)], modern[:B (1)][:one-step] (B above 0, at "
                   "most 300), discrete dynamics only, its field exact whatever --field says "
                   "(default all)"},
             Entry{"--field LIST",
                   "comma-separated: rounded (after every term, the window's), exact (in double "
                   "precision), all (default all)"},
             Entry{"--margin K",
                   "diederich-opper's margin where --rule gives none: every stored pattern must "
                   "reach xi_i h_i >= K, above 0 and at most 1000 (default 1)"},
             Entry{"--sweeps N",
                   "diederich-opper's limit of sweeps over the patterns where --rule gives none, "
                   "1-100000 (default 100)"},
             Entry{
                 "--dynamics LIST",
                 "comma-separated: discrete-sequential, discrete-parallel, continuous-sequential, "
                 "continuous-parallel, discrete, continuous, all (default discrete)"},
             Entry{"--timestep LIST",
                   "time steps of the continuous dynamics, from 0.1 to 1.0, separated by commas "
                   "(default 0.1,1)"},
             Entry{"--progress WHEN",
                   "auto (a bar on a terminal, otherwise a line every 5 s), bar, lines or none "
                   "(default auto)"},
             Entry{"--out DIR", "output folder, created when missing (default .)"},
         }) {
        const std::string found = testing::HelpEntryOf(help, entry.left);
        EXPECT_NE(found.find(entry.says), std::string::npos) << entry.left << ": " << found;
    }
    EXPECT_EQ(CapacityUsage(), "mnemora-lab capacity [OPTIONS]");
    EXPECT_EQ(help.rfind("capacity: for every N, stores each number of patterns P", 0), 0u) << help;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 92u) << line;
    }
}

TEST(CapacityOptions, HelpIsAskedWhereverAnOptionMayStand) {
    struct Case {
        std::vector<std::string> args;
        bool asked;
    };
    for (const Case& c :
         {Case{{"--help"}, true}, Case{{"-h"}, true}, Case{{"--patterns", "3", "--help"}, true},
          Case{{"--patterns", "0", "-h"}, true},  // whatever else is wrong
          Case{{"--fast", "--help"}, true}, Case{{"--out=-h"}, false}, Case{{"--letters"}, false},
          Case{{}, false}}) {
        EXPECT_EQ(CapacityHelpAsked(c.args), c.asked) << ::testing::PrintToString(c.args);
    }
}

// One stored pattern p: Weights(i, j) = p(i) p(j).
struct OnePattern {
    std::unique_ptr<SizedNetwork> net = std::make_unique<SizedNetwork>(NeuronCount);
    Pattern p = RandomPatterns(7, NeuronCount, 1, 0)[0];

    OnePattern() {
        StoreHebb(*net, p);
        for (int k = 0; k < NeuronCount; ++k) {
            net->Potential[k] = p[k];
        }
    }
};

TEST(RunToRest, AStoredPatternIsAFixedPointOfTheDiscreteRules) {
    for (const auto timing : {UpdateTiming::Sequential, UpdateTiming::Parallel}) {
        OnePattern memory;
        const RunOutcome outcome = RunToRest(*memory.net, {timing, UpdateMode::Discrete, 10}, 50);
        EXPECT_EQ(outcome.end, RunOutcome::End::FixedPoint);
        EXPECT_EQ(outcome.Steps, 1);
        EXPECT_EQ(memory.net->State, memory.p);
    }
}

TEST(RunToRest, ContinuousTwoPhaseWithTimeStepOneAlternatesBetweenPatternAndInverse) {
    OnePattern memory;
    const RunOutcome outcome =
        RunToRest(*memory.net, {UpdateTiming::Parallel, UpdateMode::Continuous, 10}, 50);
    EXPECT_EQ(outcome.end, RunOutcome::End::TwoCycle);
    EXPECT_EQ(outcome.Steps, 2);  // p, -p, p: the second step repeats the start
    EXPECT_EQ(memory.net->TimeStep, 1.0f);
}

TEST(RunToRest, ContinuousWithTimeStepOneTenthKeepsMovingUntilTheLimit) {
    // The potentials keep swinging around |u| = 0.5 while the state stays the pattern.
    OnePattern memory;
    const RunOutcome outcome =
        RunToRest(*memory.net, {UpdateTiming::Parallel, UpdateMode::Continuous, 1}, 20);
    EXPECT_EQ(outcome.end, RunOutcome::End::StepLimit);
    EXPECT_EQ(outcome.Steps, 20);
    EXPECT_EQ(memory.net->State, memory.p);
    EXPECT_EQ(memory.net->TimeStep, static_cast<float>(0.1));
}

TEST(RandomPatterns, DependOnSeedLoadAndTrialOnly) {
    EXPECT_EQ(RandomPatterns(3, 156, 5, 2), RandomPatterns(3, 156, 5, 2));
    EXPECT_NE(RandomPatterns(3, 156, 5, 2), RandomPatterns(4, 156, 5, 2));
    EXPECT_NE(RandomPatterns(3, 156, 5, 2), RandomPatterns(3, 156, 5, 1));
    EXPECT_NE(RandomPatterns(3, 156, 5, 2)[0], RandomPatterns(3, 156, 6, 2)[0]);
    EXPECT_EQ(RandomPatterns(3, 37, 5, 2)[0].size(), 37u);
    int on = 0;
    for (const Pattern& p : RandomPatterns(1, 156, 200, 0)) {
        for (const auto s : p) {
            ASSERT_TRUE(s == 1 || s == -1);
            on += s == 1;
        }
    }
    // 31,200 fair coins: within five standard deviations (about 88) of half.
    EXPECT_NEAR(on, 15600, 450);
}

// Every rule and field with every dynamics: 48 settings.
CapacityOptions Small() {
    CapacityOptions options =
        Parsed({"--patterns", "5", "--trials", "3", "--steps", "25", "--noise", "15", "--dynamics",
                "all", "--timestep", "0.1,1", "--seed", "11"});
    return options;
}

TEST(RunCapacity, ResultsAreTheSameWhateverTheThreadCount) {
    CapacityOptions options = Small();
    options.Threads = 1;
    const CapacityResult one = RunCapacity(options, {});
    options.Threads = 4;
    const CapacityResult four = RunCapacity(options, {});
    options.Threads = 7;  // more threads than some loads have trials
    const CapacityResult seven = RunCapacity(options, {});
    EXPECT_EQ(one.PerNeurons[0].Tallies, four.PerNeurons[0].Tallies);
    EXPECT_EQ(one.PerNeurons[0].Tallies, seven.PerNeurons[0].Tallies);
    ASSERT_EQ(one.PerNeurons[0].Tallies.size(), 5u);
    for (std::size_t p = 0; p < one.PerNeurons[0].Tallies.size(); ++p) {
        ASSERT_EQ(one.PerNeurons[0].Tallies[p].size(), 48u);
        for (const Tally& t : one.PerNeurons[0].Tallies[p]) {
            EXPECT_EQ(t.Probes, 3 * static_cast<long>(p + 1));
            EXPECT_EQ(t.FixedPoints + t.TwoCycles + t.AtStepLimit, t.Probes);
            EXPECT_LE(t.Recalled, t.FixedPoints);
            EXPECT_LE(t.TwoCyclesOnPattern, t.TwoCycles);
            EXPECT_LE(t.LimitOnPattern, t.AtStepLimit);
            EXPECT_EQ(t.Learnings, 3);
            EXPECT_EQ(t.Offered, 3 * static_cast<long>(p + 1));
        }
    }
}

TEST(RunCapacity, EachTrialIsTheSameInAnyRun) {
    const CapacityOptions options = Small();
    const CapacityResult result = RunCapacity(options, {});
    CapacityResult sum = EmptyResult(options);
    for (int t = 0; t < options.Trials; ++t) {
        RunUnit(options, {}, {0, 3, t}, sum);
    }
    EXPECT_EQ(result.PerNeurons[0].Tallies[3], sum.PerNeurons[0].Tallies[3]);
}

// The progress counts every run to rest as it ends, so that it moves inside a long unit (one
// trial of a dense memory at tens of thousands of patterns takes minutes), and ends at the
// whole work exactly, whatever the threads.
TEST(RunCapacity, ProgressCountsEveryRunAndEndsAtTheWhole) {
    for (const char* rule : {"hebb,projection", "dense-exp:1"}) {
        SCOPED_TRACE(rule);
        CapacityOptions options = Parsed({"--patterns", "2:6:2", "--trials", "3", "--rule", rule,
                                          "--neurons", "40", "--threads", "3"});
        std::atomic<long> runs{0};
        CapacityResult sum = EmptyResult(options);
        RunUnit(options, {}, {0, 1, 0}, sum, &runs);  // P = 4
        const long settings = static_cast<long>(options.Settings().size());
        EXPECT_EQ(runs, 4 * settings * RecallWork(40));
        EXPECT_EQ(RecallWork(40), 1);
        EXPECT_EQ(RecallWork(156), 24);

        std::vector<std::pair<long, long>> seen;
        RunCapacity(options, {}, [&](long done, long total) { seen.emplace_back(done, total); });
        ASSERT_FALSE(seen.empty());
        const long whole = (2 + 4 + 6) * 3 * settings * RecallWork(40);
        for (std::size_t k = 0; k < seen.size(); ++k) {
            EXPECT_EQ(seen[k].second, whole);
            EXPECT_LE(seen[k].first, whole);
            if (k > 0) {
                EXPECT_GE(seen[k].first, seen[k - 1].first);
            }
        }
        EXPECT_EQ(seen.back().first, whole);
    }
}

TEST(RunCapacity, OnePatternWithoutNoiseIsAlwaysRecalledByTheDiscreteRules) {
    const CapacityOptions options = Parsed({"--patterns", "1", "--trials", "4", "--noise", "0",
                                            "--dynamics", "discrete", "--rule", "hebb"});
    const CapacityResult result = RunCapacity(options, {});
    ASSERT_EQ(result.PerNeurons[0].Tallies[0].size(), 4u);  // both fields, both timings
    for (const Tally& t : result.PerNeurons[0].Tallies[0]) {
        EXPECT_EQ(t.Probes, 4);
        EXPECT_EQ(t.Recalled, 4);
        EXPECT_EQ(t.OverlapSum, 4 * NeuronCount);
        EXPECT_EQ(t.FixedPoints, 4);
        EXPECT_EQ(t.StepSum, 4);
    }
}

// One stored pattern p, no noise: with the exact field every rule keeps p a fixed point (Hebb
// and the projection: W p = p, scaled; Storkey: W = p p^T / N off the diagonal, so h = (155 /
// 156) p; Diederich and Opper: every row converged with its margin). With the rounded field only
// Hebb's weights of +-1 count: the others' (1/156, or twice that for Diederich and Opper) never
// move a field, every field is 0 and the state turns all on, a fixed point one step later.
TEST(RunCapacity, OnePatternWithoutNoiseUnderEachRuleAndField) {
    const CapacityOptions options =
        Parsed({"--patterns", "1", "--trials", "3", "--noise", "0", "--dynamics", "discrete"});
    const CapacityResult result = RunCapacity(options, {});
    const std::vector<CapacitySetting> settings = options.Settings();
    for (std::size_t s = 0; s < settings.size(); ++s) {
        const Tally& t = result.PerNeurons[0].Tallies[0][s];
        const bool recalls =
            settings[s].Rule.Kind == LearningRule::Hebb || settings[s].Field == FieldRule::Exact;
        EXPECT_EQ(t.Probes, 3) << settings[s].Name();
        EXPECT_EQ(t.FixedPoints, 3) << settings[s].Name();
        EXPECT_EQ(t.Recalled, recalls ? 3 : 0) << settings[s].Name();
        EXPECT_EQ(t.StepSum, recalls ? 3 : 6) << settings[s].Name();
        EXPECT_EQ(t.Converged, 3) << settings[s].Name();
        EXPECT_EQ(t.SweepSum, settings[s].Rule.Kind == LearningRule::DiederichOpper ? 3 : 0);
        EXPECT_EQ(t.Refused, 0);
    }
}

// A 2-cycle through the pattern and its inverse, and a run whose state rests on the pattern
// while its potentials keep moving, are not recalls: each is counted where it ended.
TEST(RunCapacity, OnlyAFixedPointOnThePatternIsARecall) {
    const std::vector<std::string> one = {"--patterns", "1",       "--trials", "2",
                                          "--noise",    "0",       "--rule",   "hebb",
                                          "--field",    "rounded", "--steps",  "21"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), one.begin(), one.end());
        return RunCapacity(Parsed(more), {}).PerNeurons[0].Tallies[0][0];
    };
    // Time step 1, parallel: p, -p, p, ...
    const Tally cycle = with({"--dynamics", "continuous-parallel", "--timestep", "1"});
    EXPECT_EQ(cycle.Recalled, 0);
    EXPECT_EQ(cycle.TwoCycles, 2);
    EXPECT_EQ(cycle.TwoCyclesOnPattern, 2);
    EXPECT_EQ(cycle.StepSum, 4);
    // Time step 0.1: the state stays p, the potentials swing around |u| = 1/2.
    const Tally moving = with({"--dynamics", "continuous-parallel", "--timestep", "0.1"});
    EXPECT_EQ(moving.Recalled, 0);
    EXPECT_EQ(moving.AtStepLimit, 2);
    EXPECT_EQ(moving.LimitOnPattern, 2);
    EXPECT_EQ(moving.OverlapSum, 2 * NeuronCount);
    EXPECT_EQ(moving.StepSum, 42);
}

// The projection refuses what adds nothing: the letter A given twice, as the first two of the
// three "letters" of a pattern file.
TEST(RunCapacity, TheProjectionCountsThePatternsItRefuses) {
    const auto file = testing::WriteTestPatternFile("capacity_refused");
    auto loaded = LetterPatterns(file, 3);
    ASSERT_TRUE(std::holds_alternative<std::vector<Pattern>>(loaded));
    auto letters = std::get<std::vector<Pattern>>(loaded);
    letters[1] = letters[0];
    const CapacityOptions options =
        Parsed({"--letters", "--patterns", "3", "--trials", "2", "--noise", "0", "--dynamics",
                "discrete-sequential", "--rule", "projection", "--field", "exact"});
    const CapacityResult result = RunCapacity(options, letters);
    EXPECT_EQ(result.PerNeurons[0].Tallies[0][0].Refused, 0);
    EXPECT_EQ(result.PerNeurons[0].Tallies[1][0].Refused, 2);  // one in each trial
    EXPECT_EQ(result.PerNeurons[0].Tallies[2][0].Refused, 2);
    EXPECT_EQ(result.PerNeurons[0].Tallies[2][0].Offered, 6);
    // The refused pattern lies in the span, so it is a fixed point all the same.
    EXPECT_EQ(result.PerNeurons[0].Tallies[1][0].Recalled, 4);
}

TEST(RunCapacity, ProgressReachesTheWholeWork) {
    CapacityOptions options = Small();
    options.Threads = 2;
    long lastDone = -1;
    long lastTotal = -1;
    RunCapacity(options, {}, [&](long done, long total) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
    });
    EXPECT_GT(lastTotal, 0);
    EXPECT_EQ(lastDone, lastTotal);
}

TEST(LetterPatterns, AreTheGridsOfTheLetterLoads) {
    const auto file = testing::WriteTestPatternFile("capacity_letters");
    auto loaded = LetterPatterns(file, 26);
    ASSERT_TRUE(std::holds_alternative<std::vector<Pattern>>(loaded));
    const auto& patterns = std::get<std::vector<Pattern>>(loaded);
    ASSERT_EQ(patterns.size(), 26u);
    auto net = std::make_unique<Network>();
    CellGrid grid;
    StartNetwork(*net, grid);
    float time = 0;
    std::string box = "Q";
    ApplyLetter(*net, grid, time, box, file);
    EXPECT_EQ(patterns[16], Pattern(net->State.begin(), net->State.end()));
    EXPECT_NE(patterns[0], patterns[1]);

    CapacityOptions options = Parsed({"--letters", "--patterns", "3", "--trials", "2", "--noise",
                                      "0", "--dynamics", "discrete"});
    const CapacityResult result = RunCapacity(options, patterns);
    EXPECT_EQ(result.PerNeurons[0].Tallies[0][0].Recalled,
              2);  // one letter alone is always recalled
}

TEST(LetterPatterns, AMissingFileIsItsMessage) {
    auto loaded = LetterPatterns(std::filesystem::path(::testing::TempDir()) / "none", 2);
    ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
    EXPECT_NE(std::get<std::string>(loaded).find("none"), std::string::npos);
}

TEST(WilsonInterval, KnownValues) {
    struct Row {
        long k, n;
        double low, high;
    };
    for (const Row& row : {Row{0, 10, 0.0, 0.2775}, Row{10, 10, 0.7225, 1.0},
                           Row{5, 10, 0.2366, 0.7634}, Row{50, 100, 0.4038, 0.5962}}) {
        const Interval interval = WilsonInterval(row.k, row.n);
        EXPECT_NEAR(interval.Low, row.low, 5e-5) << row.k << "/" << row.n;
        EXPECT_NEAR(interval.High, row.high, 5e-5) << row.k << "/" << row.n;
    }
    EXPECT_EQ(WilsonInterval(0, 255).Low, 0.0);
    EXPECT_EQ(WilsonInterval(10, 10).High, 1.0);
}

TEST(WriteCsv, OneRowPerLoadAndSetting) {
    CapacityOptions options = Parsed({"--patterns", "2", "--trials", "5", "--dynamics",
                                      "discrete-parallel,continuous-sequential", "--timestep",
                                      "0.1", "--rule", "hebb", "--field", "rounded"});
    CapacityResult result = EmptyResult(options);
    result.PerNeurons[0].Tallies[1][1] = Tally{10, 5, 780, 30, 6, 3, 1};
    for (auto& row : result.PerNeurons[0].Tallies) {
        for (auto& t : row) {
            if (t.Probes == 0) {
                t = Tally{5, 5, 780, 5, 5, 0, 0};
            }
        }
    }
    std::ostringstream out;
    WriteCsv(out, options, result);
    std::istringstream in(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0],
              "rule,field,dynamics,timing,mode,timestep,neurons,patterns,load,trials,runs,recall,"
              "recall_low,recall_high,mean_overlap,mean_steps,fixed_points,two_cycles,step_limit,"
              "two_cycles_on_pattern,step_limit_on_pattern,refused,mean_sweeps,converged,margin,"
              "sweep_limit");
    EXPECT_EQ(lines[1].rfind("hebb,rounded,discrete-parallel,parallel,discrete,1,156,1,"
                             "0.00641025641025641,5,5,1,",
                             0),
              0u)
        << lines[1];
    const Interval half = WilsonInterval(5, 10);
    EXPECT_EQ(lines[4],
              "hebb,rounded,continuous-sequential-0.1,sequential,continuous,0.1,156,2,"
              "0.01282051282051282,5,10,0.5," +
                  ShortestText(half.Low) + "," + ShortestText(half.High) +
                  ",0.5,3,0.6,0.3,0.1,0,0,0,,,,");
}

TEST(WriteCsv, RefusalsSweepsAndConvergence) {
    CapacityOptions options =
        Parsed({"--patterns", "1", "--trials", "4", "--dynamics", "discrete-sequential", "--rule",
                "projection,diederich-opper", "--field", "exact"});
    CapacityResult result = EmptyResult(options);
    // 8 runs: 4 recalls, 2 2-cycles (one through the pattern), 2 at the step limit (both on it);
    // 8 patterns offered, 2 refused; 4 learnings of 30 sweeps, 3 converged.
    Tally t{8, 4, 1248, 40, 4, 2, 2, 1, 2, 8, 2, 4, 30, 3};
    result.PerNeurons[0].Tallies[0] = {t, t};
    std::ostringstream out;
    WriteCsv(out, options, result);
    std::istringstream in(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 3u);
    // Mean overlap 1, mean steps 5, then the ends: fixed points, 2-cycles, step limit, 2-cycles
    // and step-limit ends on the pattern, the share refused, and the sweeps and convergence of
    // diederich-opper alone.
    auto endsWith = [](const std::string& line, const std::string& end) {
        return line.size() >= end.size() &&
               line.compare(line.size() - end.size(), end.size(), end) == 0;
    };
    EXPECT_EQ(
        lines[1].rfind("projection,exact,discrete-sequential,sequential,discrete,1,156,1,", 0), 0u);
    EXPECT_TRUE(endsWith(lines[1], ",1,5,0.5,0.25,0.25,0.125,0.25,0.25,,,,")) << lines[1];
    EXPECT_TRUE(endsWith(lines[2], ",1,5,0.5,0.25,0.25,0.125,0.25,0.25,7.5,0.75,1,100"))
        << lines[2];
}

struct LogRange {
    const char* value;
    std::vector<int> patterns;
};

class LogRangeTest : public ::testing::TestWithParam<LogRange> {};

TEST_P(LogRangeTest, GivesWholeNumbersFromFirstToLastEachOnce) {
    const CapacityOptions options =
        Parsed({"--patterns", GetParam().value, "--rule", "dense-exp", "--trials", "1"});
    EXPECT_EQ(options.Loads.PatternsFor(NeuronCount), GetParam().patterns);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, LogRangeTest,
    ::testing::Values(LogRange{"log:1:100:3", {1, 10, 100}},
                      LogRange{"log:1:1000:4", {1, 10, 100, 1000}},
                      LogRange{"log:1:100000:6", {1, 10, 100, 1000, 10000, 100000}},
                      // 1, 1.41, 2, 2.83, 4: rounded alike once.
                      LogRange{"log:1:4:5", {1, 2, 3, 4}}, LogRange{"log:2:3:2", {2, 3}},
                      // With values and ranges, ascending, each once.
                      LogRange{"log:10:1000:3,5,100:102", {5, 10, 100, 101, 102, 1000}},
                      LogRange{"log:1:1000000:2", {1, 1000000}}));

INSTANTIATE_TEST_SUITE_P(
    LogRanges, ImpossibleOptionTest,
    ::testing::Values(
        BadOptions{"OnePoint", {"--patterns", "log:1:100:1"}, "--patterns needs"},
        BadOptions{"TooManyPoints", {"--patterns", "log:1:100:10001"}, "--patterns needs"},
        BadOptions{"Backwards", {"--patterns", "log:100:1:5"}, "--patterns needs"},
        BadOptions{"Equal", {"--patterns", "log:5:5:3"}, "--patterns needs"},
        BadOptions{"FromZero", {"--patterns", "log:0:10:3"}, "--patterns needs"},
        BadOptions{"NoCount", {"--patterns", "log:1:10"}, "--patterns needs"},
        BadOptions{"ExtraPart", {"--patterns", "log:1:10:3:4"}, "--patterns needs"},
        BadOptions{"Fraction", {"--patterns", "log:1.5:10:3"}, "--patterns needs"},
        BadOptions{"OfLoads", {"--load", "log:1:10:3"}, "--load needs"},
        BadOptions{"AboveTheDenseLimit", {"--patterns", "log:1:1000001:3"}, "--patterns needs"},
        BadOptions{"ClassicalRuleAbove65536",
                   {"--patterns", "log:1:100000:3", "--rule", "hebb,dense-exp"},
                   "asks for more than the 65536 patterns the classical rules store"},
        BadOptions{"DenseContinuous",
                   {"--rule", "dense-poly", "--dynamics", "continuous"},
                   "the dense rules recall in the discrete dynamics, and --dynamics asks for "
                   "continuous ones"},
        BadOptions{"DenseNotExact",
                   {"--rule", "dense-poly:7", "--patterns", "47"},
                   "--rule dense-poly:7 at N = 156 and P = 47: "},
        BadOptions{"DenseDegree",
                   {"--rule", "dense-poly:1"},
                   "--rule needs dense-poly needs a degree N, a whole number from 2 to 40, not "
                   "\"1\""},
        BadOptions{"DenseTwoBs", {"--rule", "dense-exp:1:2"}, "dense-exp takes one B"}));

TEST(DenseCapacity, RulesReadAndWrittenBack) {
    const CapacityOptions options =
        Parsed({"--rule", "dense-poly,dense-rpoly:5,dense-exp:0.5,modern:2:one-step,modern,hebb"});
    std::vector<std::string> texts;
    for (const RuleSetting& rule : options.Rules) {
        texts.push_back(rule.Text());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"dense-poly:3", "dense-rpoly:5", "dense-exp:0.5",
                                               "modern:2:one-step", "modern:1", "hebb"}));
    // A dense rule once per dynamics, with its exact field; hebb with both fields.
    EXPECT_EQ(options.Settings().size(), 5u * 2u + 2u * 2u);
}

TEST(DenseCapacity, CsvHasTheParametersInColumnsOfTheirOwn) {
    CapacityOptions options =
        Parsed({"--patterns", "3", "--trials", "2", "--dynamics", "discrete-sequential", "--rule",
                "diederich-opper,dense-poly:4,dense-exp:0.5,modern:2:one-step", "--field",
                "rounded", "--seed", "5", "--threads", "1"});
    const CapacityResult result = RunCapacity(options, {});
    std::ostringstream out;
    WriteCsv(out, options, result);
    std::istringstream in(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u + 4u * 3u);
    EXPECT_EQ(lines[0],
              "rule,field,dynamics,timing,mode,timestep,neurons,patterns,load,trials,runs,recall,"
              "recall_low,recall_high,mean_overlap,mean_steps,fixed_points,two_cycles,step_limit,"
              "two_cycles_on_pattern,step_limit_on_pattern,refused,mean_sweeps,converged,margin,"
              "sweep_limit,degree,sharpness,modern_update");
    auto endsWith = [](const std::string& line, const std::string& end) {
        return line.size() >= end.size() &&
               line.compare(line.size() - end.size(), end.size(), end) == 0;
    };
    EXPECT_TRUE(endsWith(lines[1], ",1,100,,,")) << lines[1];
    // Three patterns or fewer of 156 neurons from 10 % noise: every dense memory recalls.
    for (std::size_t k = 4; k < lines.size(); ++k) {
        EXPECT_NE(lines[k].find(",discrete-sequential,sequential,discrete,1,156,"),
                  std::string::npos);
    }
    EXPECT_EQ(lines[4].rfind("dense-poly,exact,", 0), 0u) << lines[4];
    EXPECT_TRUE(endsWith(lines[6], ",0,0,0,0,0,,,,,4,,")) << lines[6];
    EXPECT_TRUE(endsWith(lines[9], ",,,,0.5,")) << lines[9];
    EXPECT_TRUE(endsWith(lines[12], ",,,,2,one-step")) << lines[12];
    for (std::size_t k = 4; k < lines.size(); ++k) {
        // Every run recalled (recall 1, the interval's top 1), at a fixed point, mean overlap 1.
        EXPECT_NE(lines[k].find(",1,1,2,1,0,0,0,0,0,,,"), std::string::npos) << lines[k];
    }
}

TEST(DenseCapacity, ResultsAreTheSameWhateverTheThreadCount) {
    CapacityOptions options = Parsed(
        {"--patterns", "log:20:180:3", "--trials", "2", "--noise", "20", "--dynamics", "discrete",
         "--rule", "dense-poly:3,dense-exp:0.2,modern:0.1:one-step", "--seed", "3"});
    options.Threads = 1;
    const CapacityResult one = RunCapacity(options, {});
    options.Threads = 5;
    const CapacityResult five = RunCapacity(options, {});
    EXPECT_EQ(one.PerNeurons[0].Tallies, five.PerNeurons[0].Tallies);
    ASSERT_EQ(one.PerNeurons[0].Patterns, (std::vector<int>{20, 60, 180}));
    // The cubic memory recalls every one of 20 random patterns of 156 neurons.
    EXPECT_EQ(one.PerNeurons[0].Tallies[0][0].Recalled, 40);
}

}  // namespace
}  // namespace mnemora::lab
