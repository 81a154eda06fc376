// The action scripts of `mnemora-lab run`, checked against the same actions done directly
// with the engine and pattern libraries.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage.h"
#include "engine/update_step.h"
#include "lab/script.h"
#include "lab/window_model.h"
#include "lab_test_support.h"
#include "patterns/letters.h"
#include "patterns/noise.h"

namespace mnemora::lab {
namespace {

using testing::FloatText;
using testing::PrintJson;

struct ScriptRun {
    int status = 0;
    std::string out;
    std::string err;
};

ScriptRun RunText(const std::string& script, const std::filesystem::path& patternFile) {
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    ScriptRun run;
    run.status = RunScript(in, out, err, patternFile);
    run.out = out.str();
    run.err = err.str();
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The expected print lines, formed from the network directly.
struct Expected {
    Network net;
    CellGrid grid;
    float time = 0.0f;
    RandomSource random;
    std::vector<std::string> lines;

    void Grid() {
        std::string v = "[";
        for (int k = 0; k < NeuronCount; ++k) {
            v += (k ? "," : "") + std::string(grid.CellColour(k) == OnColour ? "1" : "0");
        }
        lines.push_back(PrintJson("grid", v + "]"));
    }
    void State() {
        std::string v = "[";
        for (int k = 0; k < NeuronCount; ++k) {
            v += (k ? "," : "") + std::to_string(net.State[k]);
        }
        lines.push_back(PrintJson("state", v + "]"));
    }
    void Potential() {
        std::string v = "[";
        for (int k = 0; k < NeuronCount; ++k) {
            v += (k ? "," : "") + FloatText(net.Potential[k]);
        }
        lines.push_back(PrintJson("potential", v + "]"));
    }
    void Weights() {
        std::string v = "[";
        for (int i = 0; i < NeuronCount; ++i) {
            v += i ? ",[" : "[";
            for (int j = 0; j < NeuronCount; ++j) {
                v += (j ? "," : "") + FloatText(net.Weights[i][j]);
            }
            v += "]";
        }
        lines.push_back(PrintJson("weights", v + "]"));
    }
    void Text(const std::string& name, const std::string& text) {
        lines.push_back(PrintJson(name, "\"" + text + "\""));
    }
    void Number(const std::string& name, const std::string& text) {
        lines.push_back(PrintJson(name, text));
    }
    void Update(UpdateTiming timing, UpdateMode mode, int times = 1) {
        for (int k = 0; k < times; ++k) {
            UpdateStep(net, grid, time, timing, mode);
        }
    }
};

double EnergyOf(const Network& net) {
    double sum = 0;
    for (int i = 0; i < NeuronCount; ++i) {
        for (int j = 0; j < NeuronCount; ++j) {
            sum += double(net.State[i]) * double(net.Weights[i][j]) * double(net.State[j]);
        }
    }
    return -sum / 2;
}

std::string DoubleText(double value) {
    char buffer[40];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

class ScriptTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { patternFile_ = testing::WriteTestPatternFile("script_letters"); }
    static std::filesystem::path patternFile_;
};
std::filesystem::path ScriptTest::patternFile_;

TEST_F(ScriptTest, EveryActionAndPrintMatchesTheLibraries) {
    const std::string script = R"(# every action, and every print
letter A
print grid
print time
learn
print count
letter B
learn
toggle 0
toggle 155
learn   # the grid as clicked
print weights
noise 20
print state
print time
update
update 3
print time
print energy
mode continuous
print timestep
timing parallel
update 2
print potential
print time
timestep 0.6
print timestep
update
print state
timestep 0.6
mode continuous
print timestep
update
print time
mode discrete
print timestep
timing sequential
update
letter a
print grid
letter C
print potential
letter
print grid
print time
toggle 13
clear
print state
reset
print count
print time
print state
print energy
noise 0
print potential
)";
    const ScriptRun run = RunText(script, patternFile_);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "message: Not a valid letter\n");

    auto e = std::make_unique<Expected>();
    StartNetwork(e->net, e->grid);
    std::string box = "A";
    ASSERT_EQ(ApplyLetter(e->net, e->grid, e->time, box, patternFile_).outcome,
              LetterOutcome::Loaded);
    e->Grid();
    e->Text("time", "0");
    StorePattern(e->net, e->grid);
    e->Text("count", "1");
    box = "B";
    ApplyLetter(e->net, e->grid, e->time, box, patternFile_);
    StorePattern(e->net, e->grid);
    ToggleCell(e->net, e->grid, 0);
    ToggleCell(e->net, e->grid, 155);
    StorePattern(e->net, e->grid);
    e->Weights();
    ApplyNoise(e->net, e->grid, e->time, e->random, 20);
    e->State();
    e->Text("time", "0");
    e->Update(UpdateTiming::Sequential, UpdateMode::Discrete, 4);
    e->Text("time", "4");
    e->Number("energy", DoubleText(EnergyOf(e->net)));
    e->net.TimeStep = 0.1f;
    e->Number("timestep", "0.1");
    e->Update(UpdateTiming::Parallel, UpdateMode::Continuous, 2);
    e->Potential();
    e->Text("time", "4.2");
    e->net.TimeStep = 0.6f;
    e->Number("timestep", "0.6");
    e->Update(UpdateTiming::Parallel, UpdateMode::Continuous);
    e->State();
    // The bar already stands at 0.6, and "continous " is already selected: nothing changes.
    e->Number("timestep", "0.6");
    e->Update(UpdateTiming::Parallel, UpdateMode::Continuous);
    e->Text("time", DisplayText(e->time));
    e->net.TimeStep = 1.0f;
    e->Number("timestep", "1");
    e->Update(UpdateTiming::Sequential, UpdateMode::Discrete);
    e->Grid();  // "a" is refused and changes nothing
    box = "C";
    ApplyLetter(e->net, e->grid, e->time, box, patternFile_);
    e->Potential();
    ClearPattern(e->net, e->grid);
    e->Grid();
    e->Text("time", "0");
    ToggleCell(e->net, e->grid, 13);
    ClearPattern(e->net, e->grid);
    e->State();
    ResetNetwork(e->net);
    e->Text("count", "");
    e->Text("time", "0");
    e->State();
    e->Number("energy", "0");
    for (int k = 0; k < NeuronCount; ++k) {
        e->grid.SetCellColour(k, OffColour);
    }
    ApplyNoise(e->net, e->grid, e->time, e->random, 0);
    e->Potential();

    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), e->lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k], e->lines[k]) << "print number " << k + 1;
    }
    EXPECT_EQ(e->time, 0.0f);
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

TEST_F(ScriptTest, SettingsDialogStateFollowsTheClicks) {
    auto window = std::make_unique<WindowModel>();
    LoadWindow(*window, patternFile_);
    EXPECT_FALSE(MoveTimeStepBar(*window, 5));
    ClickMode(*window, UpdateMode::Continuous);
    EXPECT_TRUE(window->Settings.TimeStepEnabled);
    EXPECT_EQ(window->Settings.TimeStepText, "0.1");
    EXPECT_EQ(window->Settings.TimeStepBar, 1);
    EXPECT_TRUE(MoveTimeStepBar(*window, 7));
    EXPECT_EQ(window->Settings.TimeStepText, "0.7");
    EXPECT_EQ(window->Net.TimeStep, static_cast<float>(0.7));
    ClickMode(*window, UpdateMode::Continuous);  // already selected: nothing changes
    EXPECT_EQ(window->Net.TimeStep, static_cast<float>(0.7));
    EXPECT_EQ(window->Settings.TimeStepText, "0.7");
    ClickMode(*window, UpdateMode::Discrete);
    EXPECT_FALSE(window->Settings.TimeStepEnabled);
    EXPECT_EQ(window->Settings.TimeStepText, "1");
    EXPECT_EQ(window->Settings.TimeStepBar, 7);
    EXPECT_EQ(window->Net.TimeStep, 1.0f);
}

TEST_F(ScriptTest, TheMemoryFullMessageAtTheLimit) {
    std::string script;
    for (int k = 0; k < 256; ++k) {
        script += "learn\n";
    }
    script += "print count\n";
    const ScriptRun run = RunText(script, patternFile_);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, std::string("message: ") + MemoryFullMessage + "\n");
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
                      AcceptedCase{"EmptyScript", "", ""}),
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
                      "line 2: timestep needs one of 0.1", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptTest, ALetterThatIsNotACapitalIsAMessage) {
    for (const char* text : {"a", "1", "\xC3\xA9", "?"}) {
        const ScriptRun run = RunText(std::string("letter ") + text + "\n", patternFile_);
        EXPECT_EQ(run.status, 0) << text;
        EXPECT_EQ(run.err, "message: Not a valid letter\n") << text;
    }
}

}  // namespace
}  // namespace mnemora::lab
