// The action scripts of `mnemora-lab run`: the script language, its errors, and what its prints
// show, against values worked out by hand.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formula_letters.h"
#include "json_lines.h"
#include "session/main_window.h"
#include "session/script.h"
#include "session_test_support.h"

namespace mnemora::session {
namespace {

using testing::ScriptRun;
using testsupport::PrintJson;

ScriptRun RunText(const std::string& script, const std::filesystem::path& patternFile) {
    return testing::RunScriptText(script, patternFile);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A JSON array of the 156 values `value(k)`.
template <typename Value>
std::string Array156(Value value) {
    std::string text = "[";
    for (int k = 0; k < NeuronCount; ++k) {
        text += (k ? "," : "") + value(k);
    }
    return text + "]";
}

class ScriptTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        patternFile_ = testsupport::WriteFormulaLetters("script_letters");
    }
    static std::filesystem::path patternFile_;
};
std::filesystem::path ScriptTest::patternFile_;

// Every action and every print, against values worked out from the letters' formula: one
// stored letter A is a fixed point of the discrete rules with energy -156 * 156 / 2; with
// time step 1 the continuous parallel step turns it into its inverse and back.
TEST_F(ScriptTest, EveryActionAndPrintGivesItsKnownValue) {
    const ScriptRun run = RunText(R"(# every action, and every print
letter A
print grid
print time
learn
print count
print weights
toggle 0
toggle 155
print state
update
print grid
print time
print energy
letter A
mode continuous
print timestep
timing parallel
timestep 1.0
print timestep
update
print grid
print potential
update 2
print state
print time
letter a
noise 20
print time
learn
print count
timestep 0.6
print timestep
mode discrete
print timestep
timing sequential
letter
print state
print time
reset
print count
print time
print state
print energy
)",
                                  patternFile_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "message: Not a valid letter\n");

    auto a = [](int k) { return testsupport::FormulaLetterCell(1, k); };
    auto sign = [](bool on) { return std::string(on ? "1" : "-1"); };
    std::string weights = "[";
    for (int i = 0; i < NeuronCount; ++i) {
        weights += (i ? "," : "") + Array156([&](int j) { return sign(a(i) == a(j)); });
    }
    weights += "]";
    const std::vector<std::string> expected = {
        PrintJson("grid", Array156([&](int k) { return std::string(a(k) ? "1" : "0"); })),
        PrintJson("time", "\"0\""),
        PrintJson("count", "\"1\""),
        PrintJson("weights", weights),
        PrintJson("state", Array156([&](int k) { return sign(a(k) != (k == 0 || k == 155)); })),
        PrintJson("grid", Array156([&](int k) { return std::string(a(k) ? "1" : "0"); })),
        PrintJson("time", "\"1\""),
        PrintJson("energy", "-12168"),
        PrintJson("timestep", "0.1"),
        PrintJson("timestep", "1"),
        PrintJson("grid", Array156([&](int k) { return std::string(a(k) ? "0" : "1"); })),
        PrintJson("potential", Array156([&](int k) { return sign(!a(k)); })),
        PrintJson("state", Array156([&](int k) { return sign(!a(k)); })),
        PrintJson("time", "\"3\""),
        PrintJson("time", "\"0\""),
        PrintJson("count", "\"2\""),
        PrintJson("timestep", "0.6"),
        PrintJson("timestep", "1"),
        PrintJson("state", Array156([](int) { return std::string("-1"); })),
        PrintJson("time", "\"0\""),
        PrintJson("count", "\"\""),
        PrintJson("time", "\"0\""),
        PrintJson("state", Array156([](int) { return std::string("0"); })),
        PrintJson("energy", "0"),
    };
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k], expected[k]) << "print number " << k + 1;
    }
}

TEST_F(ScriptTest, TheLastWordsOfTheTypicalRoad) {
    // A, learn, 20 % noise, Update: the count shows 1 and the time 1.
    const ScriptRun run =
        RunText("letter A\nlearn\nnoise 20\nupdate\nprint count\nprint time\n", patternFile_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, PrintJson("count", "\"1\"") + "\n" + PrintJson("time", "\"1\"") + "\n");
}

TEST_F(ScriptTest, EnergyOfAStoredPatternIsMinusHalfOfNSquared) {
    const ScriptRun run = RunText("letter A\nlearn\nprint energy\n", patternFile_);
    EXPECT_EQ(run.out, PrintJson("energy", "-12168") + "\n");
}

TEST_F(ScriptTest, TheTimeStepBarMovesOnlyWhenItsPositionChanges) {
    // A first continuous spell leaves the bar at 5; back in continuous mode the time step
    // is 0.1, and asking for 0.5 again does not move the bar, so it stays 0.1. Only a real
    // move raises the bar's Change.
    const ScriptRun run = RunText(
        "mode continuous\ntimestep 0.1\nprint timestep\ntimestep 0.5\nprint timestep\n"
        "mode discrete\nprint timestep\nmode continuous\nprint timestep\ntimestep .5\n"
        "print timestep\ntimestep 0.6\nprint timestep\ntimestep 1.0\nprint timestep\n"
        "timestep 0.3\nprint timestep\nupdate 2\nprint time\n",
        patternFile_);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected;
    for (const char* v : {"0.1", "0.5", "1", "0.1", "0.1", "0.6", "1", "0.3"}) {
        expected += PrintJson("timestep", v) + "\n";
    }
    expected += PrintJson("time", "\"0.6\"") + "\n";
    EXPECT_EQ(run.out, expected);
}

TEST_F(ScriptTest, TheMemoryFullMessageAtTheLimit) {
    std::string script;
    for (int k = 0; k < 256; ++k) {
        script += "learn\n";
    }
    script += "print count\n";
    const ScriptRun run = RunText(script, patternFile_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "message: " + session::MemoryFullMessage() + "\n");
    EXPECT_EQ(run.out, PrintJson("count", "\"255\"") + "\n");
}

TEST_F(ScriptTest, APatternFileFailureIsAMessageAndChangesNothing) {
    const ScriptRun run = RunText("toggle 3\nletter A\nprint grid\nprint time\n",
                                  patternFile_.parent_path() / "no such pattern file");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.rfind("message: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("no such pattern file"), std::string::npos) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[0,0,0,1,0"), std::string::npos);
    EXPECT_EQ(lines[1], PrintJson("time", "\"0\""));
}

TEST_F(ScriptTest, TheEmptyLetterBoxClearsWithoutAFile) {
    const ScriptRun run = RunText("toggle 5\nletter   # nothing typed\nprint state\n",
                                  patternFile_.parent_path() / "missing");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find("[1"), std::string::npos);  // every state -1
    EXPECT_EQ(run.out.find(",1"), std::string::npos);
}

// Lines that parse, written in different ways.
struct AcceptedCase {
    const char* name;
    const char* script;
    const char* out;
    friend void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }
};

class AcceptedLineTest : public ScriptTest, public ::testing::WithParamInterface<AcceptedCase> {};

TEST_P(AcceptedLineTest, Runs) {
    const ScriptRun run = RunText(GetParam().script, patternFile_);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AcceptedLineTest,
    ::testing::Values(AcceptedCase{"BlanksTabsAndComments",
                                   "\n  \t\n# only a comment\n\tupdate\t 3 # three\n"
                                   "print time#no blank before\n",
                                   "{\"print\": \"time\", \"value\": \"3\"}\n"},
                      AcceptedCase{"CarriageReturns", "update\r\nprint time\r\n",
                                   "{\"print\": \"time\", \"value\": \"1\"}\n"},
                      AcceptedCase{"LastLineWithoutEnd", "print count",
                                   "{\"print\": \"count\", \"value\": \"\"}\n"},
                      AcceptedCase{"NoiseWithALeadingZero", "noise 07\nprint time\n",
                                   "{\"print\": \"time\", \"value\": \"0\"}\n"},
                      AcceptedCase{"TimeStepOneWithoutPoint",
                                   "mode continuous\ntimestep 1\nprint timestep\n",
                                   "{\"print\": \"timestep\", \"value\": 1}\n"},
                      AcceptedCase{"TimeStepWithTrailingZero",
                                   "mode continuous\ntimestep 0.40\nprint timestep\n",
                                   "{\"print\": \"timestep\", \"value\": 0.4}\n"},
                      AcceptedCase{"EmptyScript", "", ""},
                      // A stored letter is a fixed point; one cell off it moves, its overlap is
                      // (155 - 1) / 156, and settle brings it back in one Update.
                      AcceptedCase{"RestOverlapsAndSettle",
                                   "letter A\nlearn\nprint rest\ntoggle 0\nprint overlaps\n"
                                   "print rest\nsettle\nprint time\nprint rest\nsettle\n"
                                   "print time\n",
                                   "{\"print\": \"rest\", \"value\": \"fixed point\"}\n"
                                   "{\"print\": \"overlaps\", \"value\": "
                                   "[[0.9871794871794872,1,155]]}\n"
                                   "{\"print\": \"rest\", \"value\": \"moving\"}\n"
                                   "{\"print\": \"time\", \"value\": \"1\"}\n"
                                   "{\"print\": \"rest\", \"value\": \"fixed point\"}\n"
                                   "{\"print\": \"time\", \"value\": \"1\"}\n"},
                      // With time step 1 the parallel continuous step swaps a stored letter and
                      // its inverse; the time step 0.1 keeps moving until the limit.
                      AcceptedCase{"TwoCycleAndTheLimit",
                                   "letter A\nlearn\nmode continuous\ntiming parallel\n"
                                   "timestep 1\nprint rest\nsettle\nprint time\n"
                                   "timestep 0.1\nletter A\nsettle 7\nprint time\n"
                                   "print overlaps\nprint rest\n",
                                   "{\"print\": \"rest\", \"value\": \"2-cycle\"}\n"
                                   "{\"print\": \"time\", \"value\": \"0\"}\n"
                                   "{\"print\": \"time\", \"value\": \"0.7\"}\n"
                                   "{\"print\": \"overlaps\", \"value\": [[1,0,156]]}\n"
                                   "{\"print\": \"rest\", \"value\": \"moving\"}\n"},
                      AcceptedCase{"NothingStoredNoOverlaps", "print overlaps\n",
                                   "{\"print\": \"overlaps\", \"value\": []}\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Malformed or impossible lines: exit status 2 and "line N: ...", after the lines before.
struct MalformedCase {
    const char* name;
    const char* script;
    const char* error;  // the start of the error line
    const char* out;    // what the lines before printed
    friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }
};

class MalformedLineTest : public ScriptTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedLineTest, StopsWithStatusTwo) {
    const ScriptRun run = RunText(GetParam().script, patternFile_);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind(GetParam().error, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedLineTest,
    ::testing::Values(
        MalformedCase{"UnknownAction", "updat\n", "line 1: unknown action \"updat\"", ""},
        MalformedCase{"KeywordsAreLowerCase", "Update\n", "line 1: unknown action", ""},
        MalformedCase{"ControlBytesAreShownEscaped",
                      "up\x01"
                      "date\n",
                      "line 1: unknown action \"up\\x01date\"", ""},
        MalformedCase{"LineNumbersCountBlanksAndComments",
                      "# comment\n\nprint count\nbogus\nprint count\n", "line 4: unknown",
                      "{\"print\": \"count\", \"value\": \"\"}\n"},
        MalformedCase{"CellTooLarge", "toggle 156\n", "line 1: toggle needs a cell number", ""},
        MalformedCase{"CellNegative", "toggle -1\n", "line 1: toggle needs a cell number", ""},
        MalformedCase{"CellMissing", "toggle\n", "line 1: toggle needs a cell number", ""},
        MalformedCase{"TwoCells", "toggle 1 2\n", "line 1: toggle takes one argument", ""},
        MalformedCase{"NoiseTooHigh", "noise 100\n", "line 1: noise needs a noise level", ""},
        MalformedCase{"NoiseNotANumber", "noise x\n", "line 1: noise needs a noise level", ""},
        MalformedCase{"NoisePercent", "noise 5%\n", "line 1: noise needs a noise level", ""},
        MalformedCase{"UpdateZero", "update 0\n", "line 1: update needs a number of steps", ""},
        MalformedCase{"UpdateWord", "update two\n", "line 1: update needs a number of steps", ""},
        MalformedCase{"SettleZero", "settle 0\n", "line 1: settle needs a limit of Updates", ""},
        MalformedCase{"SettleTwoLimits", "settle 1 2\n", "line 1: settle takes at most one", ""},
        MalformedCase{"UnknownMode", "mode fast\n", "line 1: mode needs discrete or continuous",
                      ""},
        MalformedCase{"UnknownTiming", "timing random\n",
                      "line 1: timing needs sequential or parallel", ""},
        MalformedCase{"UnknownPrint", "print noise\n", "line 1: print needs grid", ""},
        MalformedCase{"ArgumentToLearn", "learn now\n", "line 1: learn takes no argument", ""},
        MalformedCase{"ArgumentToReset", "reset all\n", "line 1: reset takes no argument", ""},
        MalformedCase{"TwoLetters", "letter AB\n", "line 1: the letter box holds one character",
                      ""},
        MalformedCase{"LettersWithBlank", "letter A B\n",
                      "line 1: the letter box holds one character at most, but got \"A B\"", ""},
        MalformedCase{"TimeStepInDiscreteMode", "timestep 0.5\n",
                      "line 1: the time-step scroll bar is disabled in discrete mode", ""},
        MalformedCase{"TimeStepAfterBackToDiscrete",
                      "mode continuous\ntimestep 0.2\nmode discrete\ntimestep 0.5\n",
                      "line 4: the time-step scroll bar is disabled", ""},
        MalformedCase{"TimeStepBetweenTenths", "mode continuous\ntimestep 0.15\n",
                      "line 2: timestep needs one of 0.1", ""},
        MalformedCase{"TimeStepTooLarge", "mode continuous\ntimestep 1.1\n",
                      "line 2: timestep needs one of 0.1", ""},
        MalformedCase{"TimeStepZero", "mode continuous\ntimestep 0\n",
                      "line 2: timestep needs one of 0.1", ""},
        MalformedCase{"TimeStepTen", "mode continuous\ntimestep 10\n",
                      "line 2: timestep needs one of 0.1", ""},
        // The lab's rule and field.
        MalformedCase{"RuleMissing", "rule\n",
                      "line 1: rule needs hebb, projection, storkey, diederich-opper, dense-poly, "
                      "dense-rpoly, dense-exp or modern",
                      ""},
        MalformedCase{"UnknownRule", "rule oja\n",
                      "line 1: rule needs hebb, projection, storkey, diederich-opper, dense-poly, "
                      "dense-rpoly, dense-exp or modern, not \"oja\"",
                      ""},
        MalformedCase{"RuleNamesAreLowerCase", "rule Hebb\n", "line 1: rule needs hebb", ""},
        MalformedCase{"MarginOfHebb", "rule hebb margin 1\n",
                      "line 1: rule hebb takes nothing more, but got \"margin\" (margin and "
                      "sweeps are diederich-opper's)",
                      ""},
        MalformedCase{"MarginZero", "rule diederich-opper margin 0\n",
                      "line 1: margin needs a number above 0 and at most 1000, not \"0\"", ""},
        MalformedCase{"MarginNegative", "rule diederich-opper margin -1\n",
                      "line 1: margin needs a number above 0", ""},
        MalformedCase{"MarginWithExponent", "rule diederich-opper margin 1e2\n",
                      "line 1: margin needs a number above 0", ""},
        MalformedCase{"MarginAboveAThousand", "rule diederich-opper margin 1000.5\n",
                      "line 1: margin needs a number above 0", ""},
        MalformedCase{"MarginWithoutValue", "rule diederich-opper margin\n",
                      "line 1: margin needs a number above 0 and at most 1000, not \"\"", ""},
        MalformedCase{"SweepsZero", "rule diederich-opper sweeps 0\n",
                      "line 1: sweeps needs a whole number from 1 to 100000, not \"0\"", ""},
        MalformedCase{"SweepsTwice", "rule diederich-opper sweeps 5 sweeps 6\n",
                      "line 1: rule diederich-opper takes margin K and sweeps N, each once, not "
                      "\"sweeps\"",
                      ""},
        MalformedCase{"UnknownRuleParameter", "rule diederich-opper rate 2\n",
                      "line 1: rule diederich-opper takes margin K and sweeps N", ""},
        MalformedCase{"FieldMissing", "field\n", "line 1: field needs rounded or exact", ""},
        MalformedCase{"UnknownField", "field precise\n",
                      "line 1: field needs rounded or exact, not \"precise\"", ""},
        MalformedCase{"TwoFields", "field exact rounded\n", "line 1: field takes one argument",
                      ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptTest, ALetterThatIsNotACapitalIsAMessage) {
    for (const char* text : {"a", "1", "\xC3\xA9", "?"}) {
        const ScriptRun run = RunText(std::string("letter ") + text + "\n", patternFile_);
        EXPECT_EQ(run.status, 0) << text;
        EXPECT_EQ(run.err, "message: Not a valid letter\n") << text;
    }
}

}  // namespace
}  // namespace mnemora::session
