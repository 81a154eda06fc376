// The names of the stored patterns: a pattern learned while the grid shows the letter last
// applied is named by it ("A", "A (2)", ...), any other "pattern N", through every command.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formula_letters.h"
#include "session/pattern_names.h"
#include "session/script.h"
#include "session_test_support.h"

namespace mnemora::session {
namespace {

// Runs scripts on fresh sessions and compares the names of the patterns they store with the
// expected ones. The letter file is written on the first call here and shared by the tests that
// start a session, while each case has its own SessionRecords, read back through its Session once
// the script has ended. The cases show that a name depends on the cells and not just on the
// commands: a click taken back restores the letter's name. Two plain tests cover a letter file
// that cannot be served and places beyond the list.
std::filesystem::path FormulaLetters() {
    static const std::filesystem::path path = testsupport::WriteFormulaLetters("name_letters");
    return path;
}

struct NameCase {
    const char* name;
    const char* script;
    // In the order learned; empty when the script stores nothing.
    std::vector<std::string> names;
    // gtest finds this by argument-dependent lookup and prints the short name instead of its
    // default dump of the parameter.
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};
class PatternNamesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PatternNamesTest, FollowTheLetterOnTheGrid) {
    auto records = std::make_unique<SessionRecords>();
    StartSession(*records, FormulaLetters());
    Session session = records->Refs();
    const testing::ScriptRun run = testing::RunScriptText(GetParam().script, session);
    // A refused letter or a refused learn must still end with status 0, or ARefusedLetter and
    // AProjectionThatRefuses would stop here.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PatternNames(session.Main), GetParam().names);
    // The two lists must grow and empty together, also after a reset or a learn that the
    // projection rule refuses; otherwise letters would be matched with the wrong patterns.
    ASSERT_EQ(session.Main.StoredLetters.size(), session.Main.Stored.size());
    for (std::size_t k = 0; k < GetParam().names.size(); ++k) {
        // PatternName answers for one place and must agree with the whole list, including the
        // count in "A (2)".
        EXPECT_EQ(PatternName(session.Main, k), GetParam().names[k]) << k;
    }
}

// Formula letter A has 39 red cells, cell 0 grey and cell 3 red; with A alone stored the grid
// at A is a fixed point, and A with 25 % noise comes back to A in one Update.
INSTANTIATE_TEST_SUITE_P(
    Commands, PatternNamesTest,
    ::testing::Values(
        NameCase{"NothingStored", "letter A\n", {}},
        NameCase{"TheLetter", "letter A\nlearn\n", {"A"}},
        NameCase{"TheLetterTwice", "letter A\nlearn\nlearn\n", {"A", "A (2)"}},
        NameCase{"ThreeTimesAmongOthers",
                 "letter A\nlearn\nletter B\nlearn\nletter A\nlearn\nlearn\n",
                 {"A", "B", "A (2)", "A (3)"}},
        NameCase{"DrawnByHand", "toggle 3\nlearn\n", {"pattern 1"}},
        NameCase{"TheEmptyGrid", "learn\n", {"pattern 1"}},
        NameCase{"AClickOnTheLetter", "letter A\ntoggle 0\nlearn\n", {"pattern 1"}},
        NameCase{"TwoClicksBackToTheLetter", "letter A\ntoggle 0\ntoggle 0\nlearn\n", {"A"}},
        NameCase{"NoiseOfNoCells", "letter A\nnoise 0\nlearn\n", {"A"}},
        NameCase{"Noise", "letter A\nnoise 10\nlearn\n", {"pattern 1"}},
        NameCase{"AnUpdateThatChangesNothing", "letter A\nlearn\nupdate\nlearn\n", {"A", "A (2)"}},
        NameCase{"AnUpdateThatChangesCells", "letter A\nupdate\nlearn\n", {"pattern 1"}},
        NameCase{"NoiseThatAnUpdateUndoes",
                 "letter A\nlearn\nnoise 25\nupdate\nlearn\n",
                 {"A", "A (2)"}},
        NameCase{"Clear", "letter A\nclear\nlearn\n", {"pattern 1"}},
        NameCase{"TheEmptyLetterBox", "letter A\nletter\nlearn\n", {"pattern 1"}},
        NameCase{"ARefusedLetter", "letter A\nletter a\nlearn\n", {"A"}},
        NameCase{"TheSettings",
                 "letter A\nmode continuous\ntiming parallel\ntimestep 0.5\nlearn\n",
                 {"A"}},
        NameCase{"ResetForgetsTheNames",
                 "letter A\nlearn\nletter B\nlearn\nreset\nletter A\nlearn\n",
                 {"A"}},
        NameCase{"ResetGreysTheLetter", "letter A\nreset\nlearn\n", {"pattern 1"}},
        NameCase{"AnotherLetterSince", "letter A\nletter B\nlearn\n", {"B"}},
        NameCase{"NumberedInTheOrderLearned",
                 "toggle 3\nlearn\nletter A\nlearn\ntoggle 0\nlearn\nletter A\nlearn\n",
                 {"pattern 1", "A", "pattern 3", "A (2)"}},
        NameCase{
            "ALabRule", "rule storkey\nletter A\nlearn\ntoggle 0\nlearn\n", {"A", "pattern 2"}},
        NameCase{"AProjectionThatRefuses",
                 "rule projection\nletter A\nlearn\nlearn\nletter B\nlearn\n",
                 {"A", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatternNames, ALetterTheFileCannotServeChangesNothing) {
    auto records = std::make_unique<SessionRecords>();
    StartSession(*records, FormulaLetters());
    Session session = records->Refs();
    // Puts A on the grid while the file is still good, so there is a letter for the failed command
    // to leave alone.
    ASSERT_EQ(testing::RunScriptText("letter A\n", session).status, 0);
    session.PatternFile = FormulaLetters().parent_path() / "no such letters";
    const testing::ScriptRun run = testing::RunScriptText("letter B\nlearn\n", session);
    EXPECT_NE(run.err.find("message: "), std::string::npos);
    // The learn after the failed letter still runs and stores the grid as A, so neither the cells
    // nor the remembered letter changed.
    EXPECT_EQ(PatternNames(session.Main), std::vector<std::string>{"A"});
}

TEST(PatternNames, ThePlaceCountsEveryPatternBeyondTheList) {
    MainWindow window;
    // '\0' marks a pattern without a letter. It is named by its place counted from 1 and left out
    // of the count of As, so the third entry is "A (2)".
    window.StoredLetters = {'A', '\0', 'A'};
    EXPECT_EQ(PatternName(window, 1), "pattern 2");
    EXPECT_EQ(PatternName(window, 2), "A (2)");
    // Index 7 lies past the three entries and must be named like a pattern without a letter: 7 + 1
    // = 8.
    EXPECT_EQ(PatternName(window, 7), "pattern 8");
}

}  // namespace
}  // namespace mnemora::session
