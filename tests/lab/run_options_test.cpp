// The options of `mnemora-lab run`: the script, the pattern file, what is refused, the help.
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "lab/run_options.h"
#include "lab_test_support.h"

namespace mnemora::lab {
namespace {

struct GoodRun {
    const char* name;
    std::vector<std::string> args;
    const char* script;
    const char* patternFile;
    friend void PrintTo(const GoodRun& c, std::ostream* os) { *os << c.name; }
};

class RunOptionsTest : public ::testing::TestWithParam<GoodRun> {};

TEST_P(RunOptionsTest, NameTheScriptAndThePatternFile) {
    auto parsed = ParseRunOptions(GetParam().args);
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<RunOptions>(parsed).Script, GetParam().script);
    EXPECT_EQ(std::get<RunOptions>(parsed).PatternFile,
              std::filesystem::path(GetParam().patternFile));
}

INSTANTIATE_TEST_SUITE_P(
    Options, RunOptionsTest,
    ::testing::Values(
        GoodRun{"ScriptAlone", {"demo.txt"}, "demo.txt", "./pattern2"},
        GoodRun{"StandardInput", {"-"}, "-", "./pattern2"},
        GoodRun{"PatternFileBefore", {"--pattern-file", "p2", "s"}, "s", "p2"},
        GoodRun{"PatternFileAfter", {"s", "--pattern-file=p2"}, "s", "p2"},
        GoodRun{
            "LastPatternFileCounts", {"--pattern-file", "a", "--pattern-file=b", "s"}, "s", "b"},
        GoodRun{"EqualsInTheValue", {"--pattern-file=a=b", "s"}, "s", "a=b"},
        GoodRun{"ValueThatLooksLikeAnOption", {"--pattern-file", "-h", "s"}, "s", "-h"},
        GoodRun{"EqualsInTheScript", {"a=b"}, "a=b", "./pattern2"},
        GoodRun{"EmptyScriptName", {""}, "", "./pattern2"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadRun {
    const char* name;
    std::vector<std::string> args;
    const char* says;
    friend void PrintTo(const BadRun& c, std::ostream* os) { *os << c.name; }
};

class RefusedRunTest : public ::testing::TestWithParam<BadRun> {};

TEST_P(RefusedRunTest, SaysExactlyWhatIsWrong) {
    auto parsed = ParseRunOptions(GetParam().args);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), GetParam().says);
}

INSTANTIATE_TEST_SUITE_P(
    Options, RefusedRunTest,
    ::testing::Values(
        BadRun{"NoScript", {}, "needs a script file, or - for standard input"},
        BadRun{"OnlyAPatternFile",
               {"--pattern-file", "p"},
               "needs a script file, or - for standard input"},
        BadRun{"TwoScripts", {"a", "b"}, "takes one script, but got \"a\" and \"b\""},
        BadRun{"StandardInputTwice", {"-", "-"}, "takes one script, but got \"-\" and \"-\""},
        BadRun{"UnknownOption", {"--fast", "x"}, "unknown option \"--fast\""},
        BadRun{"UnknownShortOption", {"x", "-q"}, "unknown option \"-q\""},
        BadRun{"UnknownOptionWithAValue", {"--fast=1", "x"}, "unknown option \"--fast=1\""},
        BadRun{"PatternFileWithoutAValue", {"s", "--pattern-file"}, "--pattern-file needs a file"},
        BadRun{"PatternFileEmpty", {"--pattern-file=", "s"}, "--pattern-file needs a file"},
        BadRun{"PatternFileEmptyApart", {"--pattern-file", "", "s"}, "--pattern-file needs a file"},
        // The help is the program's, not an option of the replay.
        BadRun{"Help", {"--help"}, "unknown option \"--help\""},
        // The options are read before the scripts.
        BadRun{"FirstOfTwo", {"a", "b", "--fast"}, "unknown option \"--fast\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunOptions, HelpIsAskedWhereverAnOptionMayStand) {
    struct Case {
        std::vector<std::string> args;
        bool asked;
    };
    for (const Case& c :
         {Case{{"--help"}, true}, Case{{"-h"}, true}, Case{{"s", "--help"}, true},
          Case{{"a", "b", "-h"}, true},  // whatever else is wrong
          // An option's value is its value, whatever it looks like.
          Case{{"--pattern-file", "--help", "s"}, false}, Case{{"--pattern-file=-h"}, false},
          Case{{"-"}, false}, Case{{}, false}}) {
        EXPECT_EQ(RunHelpAsked(c.args), c.asked) << ::testing::PrintToString(c.args);
    }
}

TEST(RunOptions, HelpListsEveryActionAndOption) {
    const std::string help = RunHelp();
    struct Entry {
        const char* left;
        const char* says;
    };
    for (const Entry& entry : {
             Entry{"letter [X]", "the letter box holds X (or nothing) and Enter is pressed"},
             Entry{"learn", "the \"learn\" button"},
             Entry{"noise N", "the noise box set to N (0-99), then \"apply noise\""},
             Entry{"update [K]", "the \"Update\" button, K times (default 1)"},
             Entry{"settle [LIMIT]", "at most LIMIT times (default 200)"},
             Entry{"toggle K", "a click on cell K (0-155, row by row from the top left)"},
             Entry{"clear | reset", "the \"Clear\" or \"Reset\" button"},
             Entry{"mode discrete|continuous", "an option button of the settings dialog"},
             Entry{"timing sequential|parallel", "an option button of the settings dialog"},
             Entry{"timestep V", "the time-step scroll bar moved to V (0.1-1.0; continuous mode)"},
             Entry{"print WHAT",
                   "WHAT is grid, state, potential, weights, count, time, timestep, energy, rest"},
             Entry{"print WHAT", "or rule (the storage rule and the field)"},
             Entry{"--pattern-file PATH",
                   "the pattern file the letters come from (default ./pattern2)"},
             Entry{"--memory FILE", "a saved memory to start from"},
             Entry{"save FILE", "written to FILE, a memory --memory reads"},
             Entry{"rule NAME",
                   "hebb (the default), projection, storkey or diederich-opper [margin K (1)] "
                   "[sweeps N (100)]"},
             Entry{"field rounded|exact", "rounded after every term (the default) or exact"},
         }) {
        const std::string found = testing::HelpEntryOf(help, entry.left);
        EXPECT_NE(found.find(entry.says), std::string::npos) << entry.left << ": " << found;
    }
    EXPECT_EQ(RunUsage(), "mnemora-lab run [--pattern-file PATH] [--memory FILE] SCRIPT");
    EXPECT_NE(help.find("exit status 2"), std::string::npos);
    EXPECT_NE(help.find("\"message: TEXT\""), std::string::npos);
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 92u) << line;
    }
}

}  // namespace
}  // namespace mnemora::lab
