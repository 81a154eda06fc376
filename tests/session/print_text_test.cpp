// The prints as a person reads them, against values worked out by hand, and the lab's JSON
// line that comes from the same function, unchanged.
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "formula_letters.h"
#include "session/print_text.h"
#include "session/script.h"
#include "session_test_support.h"

namespace mnemora::session {
namespace {

// A session on the formula letters (letter A: the 39 cells 3, 7, 11, ..., 155, those with
// (7k + 11) % 4 == 0) or on the shipped ones, driven by a script.
struct Scripted {
    // Declared before session because the constructor initialises session from *records, and
    // members are initialised in the order of declaration.
    std::unique_ptr<SessionRecords> records = std::make_unique<SessionRecords>();
    Session session;
    Scripted(const std::filesystem::path& letters, const std::string& script)
        : session((StartSession(*records, letters), records->Refs())) {
        const testing::ScriptRun run = testing::RunScriptText(script, session);
        // A constructor cannot use ASSERT, which returns from the function it stands in, so a
        // failing script is reported here with its error text and the test runs on.
        EXPECT_EQ(run.status, 0) << run.err;
    }
};

std::filesystem::path FormulaLetters() {
    // The static is initialised on the first call only, so the letters file is written once and
    // then shared by the parameterised cases and the picture tests.
    static const std::filesystem::path path = testsupport::WriteFormulaLetters("print_letters");
    return path;
}

struct ProseCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    bool shipped;  // the shipped letters rather than the formula letters
    const char* script;
    PrintWhat what;
    // Compared byte for byte: negative numbers carry the minus sign U+2212 and not a hyphen,
    // thousands are parted by a comma, and a count of one takes the singular.
    const char* prose;
    // GoogleTest finds this overload by argument type and shows the case's name in its output,
    // where it would otherwise dump the bytes of the struct.
    friend void PrintTo(const ProseCase& c, std::ostream* os) { *os << c.name; }
};
class ProseTest : public ::testing::TestWithParam<ProseCase> {};

TEST_P(ProseTest, ReadsAsWorkedOut) {
    const ProseCase& c = GetParam();
    // Each case builds its own session, so the order in which the cases run does not matter.
    Scripted s(c.shipped ? std::filesystem::path(MNEMORA_SHIPPED_PATTERN_FILE) : FormulaLetters(),
               c.script);
    const PrintText print = PrintOf(s.session, c.what);
    EXPECT_EQ(print.What, c.what);
    EXPECT_EQ(print.Prose, c.prose);
    // The JSON is the lab's line, made by the same function.
    EXPECT_EQ(print.Json, PrintLine(s.session, c.what));
    // Runs on the session that PrintOf has just read, so the match also needs printing to leave
    // the session unchanged.
    const testing::ScriptRun run =
        testing::RunScriptText(std::string("print ") + PrintName(c.what) + "\n", s.session);
    // A print command writes the JSON line and a newline and nothing else; the prose does not
    // appear in the script's output.
    EXPECT_EQ(run.out, print.Json + "\n");
}

// One stored pattern p and the state at p: every weight p(i) p(j), E = -1/2 * 156^2; three
// cells off p: E = -1/2 * 150^2. The recall of the shipped A among A, B and C (the README's
// figures): m from 0.5 to 1, the energy from -1794 to -6768, B and C where A stands to them.
const char* const Recall =
    "letter A\nlearn\nletter B\nlearn\nletter C\nlearn\nletter A\nnoise 25\n";
// Recall with one update added. That single update mends all 39 damaged cells, so the overlap with
// A goes from 0.500 to 1.000.
const char* const Recalled =
    "letter A\nlearn\nletter B\nlearn\nletter C\nlearn\nletter A\nnoise 25\nupdate\n";

INSTANTIATE_TEST_SUITE_P(
    Kinds, ProseTest,
    ::testing::Values(
        ProseCase{"GridFresh", false, "", PrintWhat::Grid, "Grid: 0 of 156 cells red"},
        ProseCase{"GridTheLetter", false, "letter A\n", PrintWhat::Grid,
                  "Grid: the letter A, 39 of 156 cells red"},
        ProseCase{"GridTheLetterAndAClick", false, "letter A\ntoggle 0\n", PrintWhat::Grid,
                  "Grid: 40 of 156 cells red"},
        ProseCase{"GridOneCell", false, "toggle 14\n", PrintWhat::Grid, "Grid: 1 of 156 cells red"},
        ProseCase{"StateFresh", false, "", PrintWhat::State, "State: 156 neurons at \u22121"},
        ProseCase{"StateTheLetter", false, "letter A\n", PrintWhat::State,
                  "State: 39 neurons at +1, 117 at \u22121"},
        ProseCase{"StateAfterReset", false, "letter A\nreset\n", PrintWhat::State,
                  "State: 156 neurons at 0"},
        ProseCase{"StateAfterResetAndAClick", false, "reset\ntoggle 3\n", PrintWhat::State,
                  "State: 1 neuron at +1, 155 at 0"},
        ProseCase{"PotentialFresh", false, "", PrintWhat::Potential,
                  "Potential: \u22121.000 at every neuron"},
        ProseCase{"PotentialAfterReset", false, "reset\n", PrintWhat::Potential,
                  "Potential: 0.000 at every neuron"},
        ProseCase{"PotentialTheLetter", false, "letter A\n", PrintWhat::Potential,
                  "Potential: from \u22121.000 to 1.000; 39 neurons above 0, 117 below"},
        ProseCase{"PotentialWithZeros", false, "reset\ntoggle 0\ntoggle 1\ntoggle 1\n",
                  PrintWhat::Potential,
                  "Potential: from \u22121.000 to 1.000; 1 neuron above 0, 1 below, 154 at 0"},
        ProseCase{"WeightsFresh", false, "", PrintWhat::Weights, "Weights: all 0"},
        ProseCase{"WeightsOnePattern", false, "letter A\nlearn\n", PrintWhat::Weights,
                  "Weights: from \u22121.000 to 1.000 (156 \u00d7 156)"},
        ProseCase{"CountFresh", false, "", PrintWhat::Count, "Stored patterns: none"},
        ProseCase{"CountTwo", false, "learn\nlearn\n", PrintWhat::Count, "Stored patterns: 2"},
        ProseCase{"CountAfterReset", false, "learn\nreset\n", PrintWhat::Count,
                  "Stored patterns: none"},
        ProseCase{"TimeFresh", false, "", PrintWhat::Time, "Time: 0"},
        ProseCase{"TimeThousands", false, "update 1234\n", PrintWhat::Time, "Time: 1,234"},
        ProseCase{"TimeContinuous", false, "mode continuous\ntimestep 0.5\nupdate 3\n",
                  PrintWhat::Time, "Time: 1.5"},
        ProseCase{"TimeStepFresh", false, "", PrintWhat::TimeStep, "Time step: 1"},
        ProseCase{"TimeStepContinuous", false, "mode continuous\n", PrintWhat::TimeStep,
                  "Time step: 0.1"},
        ProseCase{"TimeStepHalf", false, "mode continuous\ntimestep 0.5\n", PrintWhat::TimeStep,
                  "Time step: 0.5"},
        ProseCase{"EnergyFresh", false, "", PrintWhat::Energy, "Energy: 0"},
        ProseCase{"EnergyAtTheOnePattern", false, "letter A\nlearn\n", PrintWhat::Energy,
                  "Energy: \u221212,168"},
        ProseCase{"EnergyThreeCellsOff", false, "letter A\nlearn\ntoggle 0\ntoggle 3\ntoggle 7\n",
                  PrintWhat::Energy, "Energy: \u221211,250"},
        ProseCase{"EnergyDamaged", true, Recall, PrintWhat::Energy, "Energy: \u22121,794"},
        ProseCase{"EnergyRecalled", true, Recalled, PrintWhat::Energy, "Energy: \u22126,768"},
        ProseCase{"RestAtThePattern", false, "letter A\nlearn\n", PrintWhat::Rest,
                  "Where it stands: fixed point"},
        ProseCase{"RestTwoCycle", false,
                  "letter A\nlearn\nmode continuous\ntiming parallel\ntimestep 1\n",
                  PrintWhat::Rest, "Where it stands: 2-cycle"},
        ProseCase{"RestMoving", false, "letter A\nlearn\nmode continuous\ntimestep 1\n",
                  PrintWhat::Rest, "Where it stands: moving"},
        ProseCase{"OverlapsNone", false, "", PrintWhat::Overlaps, "Overlap: no pattern is stored"},
        ProseCase{"OverlapsOneCellOff", false, "letter A\nlearn\ntoggle 0\n", PrintWhat::Overlaps,
                  "Overlap with A: m = 0.987 (1 cell differs)"},
        ProseCase{"OverlapsTheInverse", false,
                  "letter A\nlearn\nmode continuous\ntiming parallel\ntimestep 1\nupdate\n",
                  PrintWhat::Overlaps, "Overlap with A: m = \u22121.000 (156 cells differ)"},
        ProseCase{"OverlapsDamaged", true, Recall, PrintWhat::Overlaps,
                  "Overlap with A: m = 0.500 (39 cells differ) \u00b7 B 0.346 (51) \u00b7 C 0.269 "
                  "(57)"},
        ProseCase{"OverlapsRecalled", true, Recalled, PrintWhat::Overlaps,
                  "Overlap with A: m = 1.000 (0 cells differ) \u00b7 B 0.615 (30) \u00b7 C 0.538 "
                  "(36)"},
        ProseCase{"OverlapsNamedAndUnnamed", false,
                  "letter A\nlearn\nclear\nlearn\nletter A\nlearn\n", PrintWhat::Overlaps,
                  "Overlap with A: m = 1.000 (0 cells differ) \u00b7 pattern 2 0.500 (39) "
                  "\u00b7 A (2) 1.000 (0)"},
        ProseCase{"RuleFresh", false, "", PrintWhat::Rule, "Storage rule: hebb; field: rounded"},
        ProseCase{"RuleExactField", false, "rule storkey\nfield exact\n", PrintWhat::Rule,
                  "Storage rule: storkey; field: exact"},
        ProseCase{"RulePerceptron", false,
                  "rule diederich-opper margin 0.5 sweeps 40\ntoggle 3\nlearn\n", PrintWhat::Rule,
                  "Storage rule: diederich-opper (margin 0.5, sweep limit 40; converged after 1 "
                  "sweep); field: rounded"},
        ProseCase{"RulePerceptronNotConverged", false,
                  "rule diederich-opper margin 1000 sweeps 1\ntoggle 3\nlearn\ntoggle 5\nlearn\n",
                  PrintWhat::Rule,
                  "Storage rule: diederich-opper (margin 1,000, sweep limit 1; not converged "
                  "after 1 sweep); field: rounded"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintPictures, TheGridAndTheStateAsCells) {
    Scripted s(FormulaLetters(), "reset\ntoggle 14\n");
    const PrintText grid = GridPrint(s.session);
    // Stops the test if there is no picture, since reading through an empty optional is undefined.
    // The size is asserted below for the same reason, before the values are indexed.
    ASSERT_TRUE(grid.Picture.has_value());
    EXPECT_EQ(grid.Picture->Rows, 12);
    EXPECT_EQ(grid.Picture->Columns, 13);
    EXPECT_EQ(grid.Picture->Scale, PictureScale::Cells);
    ASSERT_EQ(grid.Picture->Values.size(), 156u);
    // Cells are stored row by row, 13 to a row, so row 1, column 1 is index 14, the cell that the
    // script toggled.
    EXPECT_EQ(grid.Picture->Values[1 * 13 + 1], 1.0f);  // row 1, column 1
    EXPECT_EQ(grid.Picture->Values[0], -1.0f);          // grey
    const PrintText state = StatePrint(s.session);
    ASSERT_TRUE(state.Picture.has_value());
    EXPECT_EQ(state.Picture->Values[14], 1.0f);
    EXPECT_EQ(state.Picture->Values[0], 0.0f);  // a state of 0 after Reset
}

TEST(PrintPictures, ThePotentialsAndTheWeightsAsAHeatMap) {
    // The clear comes after the learn, so the weights still hold A while the potentials follow the
    // empty grid.
    Scripted s(FormulaLetters(), "letter A\nlearn\nclear\n");
    const PrintText weights = WeightsPrint(s.session);
    ASSERT_TRUE(weights.Picture.has_value());
    EXPECT_EQ(weights.Picture->Rows, 156);
    EXPECT_EQ(weights.Picture->Columns, 156);
    EXPECT_EQ(weights.Picture->Scale, PictureScale::Signed);
    ASSERT_EQ(weights.Picture->Values.size(), 156u * 156u);
    // A's cells 3 and 7 agree, 0 and 3 do not.
    EXPECT_EQ(weights.Picture->Values[3 * 156 + 7], 1.0f);
    EXPECT_EQ(weights.Picture->Values[0 * 156 + 3], -1.0f);
    const PrintText potential = PotentialPrint(s.session);
    ASSERT_TRUE(potential.Picture.has_value());
    EXPECT_EQ(potential.Picture->Scale, PictureScale::Signed);
    EXPECT_EQ(potential.Picture->Values[3], -1.0f);
}

TEST(PrintPictures, OnlyFieldsOfValuesHaveOne) {
    Scripted s(FormulaLetters(), "");
    // The kinds are listed by hand, so a new kind without a picture is checked only once it is
    // added here. The name in the message tells which one failed.
    for (const PrintWhat what :
         {PrintWhat::Count, PrintWhat::Time, PrintWhat::TimeStep, PrintWhat::Energy,
          PrintWhat::Rest, PrintWhat::Overlaps, PrintWhat::Rule}) {
        EXPECT_FALSE(PrintOf(s.session, what).Picture.has_value()) << PrintName(what);
    }
}

}  // namespace
}  // namespace mnemora::session
