// Starting clean in place: the records the windows hold put back to the program as it opens,
// and what such a start would lose.
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "formula_letters.h"
#include "session/memory_file.h"
#include "session/session.h"
#include "session_test_support.h"

namespace mnemora::session {
namespace {

// The static is set on the first call, so the letters are written once and both sessions of a test
// name the same file; the PatternFile check compares against this path too.
std::filesystem::path FormulaLetters() {
    static const std::filesystem::path path = testsupport::WriteFormulaLetters("clean_letters");
    return path;
}

// Everything a user can change: letters stored and applied, noise drawn, a cell clicked, the
// dynamics, the lab's rule and field, Updates, the letter box.
const char* const Busy =
    "letter A\nlearn\nletter B\nlearn\nletter A\nnoise 30\ntoggle 5\nmode continuous\n"
    "timing parallel\ntimestep 0.7\nupdate 3\nrule storkey\nfield exact\nletter a\n";

TEST(StartClean, GivesWhatAFreshStartGives) {
    for (const bool lab : {true, false}) {
        auto records = std::make_unique<SessionRecords>();
        StartSession(*records, FormulaLetters());
        // The session refers to the records instead of owning them, so the records must live as
        // long as it does.
        Session session = records->Refs();
        if (!lab) {
            session.Lab = nullptr;  // the window's session
        }
        // The window's session has no lab record, so its script leaves out the rule and field
        // lines of Busy.
        testing::RunScriptText(lab ? Busy : "letter A\nlearn\nnoise 30\nmode continuous\n",
                               session);
        // Set by hand after the script, so that the letter box and the noise level surely differ
        // from a fresh start when StartClean runs.
        session.Main.LetterText = "Q";
        SetNoiseLevel(session.Main, 40);
        // Read before the start, since Starts counts on from its old value while Updates goes back
        // to 0.
        const std::uint64_t starts = session.Main.Starts;
        StartClean(session);

        auto fresh = std::make_unique<SessionRecords>();
        StartSession(*fresh, FormulaLetters());
        // A byte comparison is stricter than comparing floats: 0.0 and -0.0 would differ here.
        EXPECT_EQ(std::memcmp(&session.Net, &fresh->Net, sizeof(Network)), 0) << "the network";
        EXPECT_TRUE(session.Main.Grid == fresh->Main.Grid);
        EXPECT_EQ(session.Main.ElapsedTime, 0.0f);
        EXPECT_EQ(session.Main.TimeText, "0");
        EXPECT_EQ(session.Main.CountText, "");
        EXPECT_EQ(session.Main.LetterText, "");
        EXPECT_EQ(session.Main.NoiseLevel, 0);
        EXPECT_EQ(session.Main.NoiseEntryOk, 1);
        EXPECT_TRUE(session.Main.Stored.empty());
        EXPECT_TRUE(session.Main.StoredLetters.empty());
        EXPECT_EQ(session.Main.AppliedLetter, '\0');
        EXPECT_EQ(session.Main.Updates, 0u);
        EXPECT_EQ(session.Main.ChangedCells, -1);
        EXPECT_EQ(session.Main.Starts, starts + 1);  // a new start for whoever watches
        EXPECT_EQ(session.Settings, SettingsDialog{});
        EXPECT_EQ(session.Random.Draws, 0u);
        // A draw count of 0 alone would not show that the generator is back; its state must match
        // a fresh one as well.
        EXPECT_TRUE(session.Random.generator == fresh->Random.generator);
        if (lab) {
            EXPECT_EQ(records->Lab, LabChoices{});
        }
        EXPECT_EQ(session.PatternFile, FormulaLetters());
        EXPECT_EQ(MemoryText(session), MemoryText(fresh->Refs()));
    }
}

TEST(StartClean, TheNextRunIsTheLabsFromAFreshStart) {
    const char* const script =
        "letter C\nlearn\nletter C\nnoise 20\nprint overlaps\nupdate\n"
        "print energy\nprint grid\n";
    auto records = std::make_unique<SessionRecords>();
    StartSession(*records, FormulaLetters());
    Session session = records->Refs();
    // Busy also uses up random draws; the noise line of the script can give the same cells as the
    // run alone when the generator has started over too.
    testing::RunScriptText(Busy, session);
    StartClean(session);
    const testing::ScriptRun after = testing::RunScriptText(script, session);
    const testing::ScriptRun alone = testing::RunScriptText(script, FormulaLetters());
    EXPECT_EQ(after.out, alone.out);
    EXPECT_EQ(after.err, alone.err);
}

struct LossCase {
    const char* name;
    const char* script;
    std::optional<std::string> loss;
    // GoogleTest shows a parameter through PrintTo when it finds one, so a case appears by its
    // name instead of as raw bytes.
    friend void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }
};
class CleanStartLossTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(CleanStartLossTest, Says) {
    auto records = std::make_unique<SessionRecords>();
    StartSession(*records, FormulaLetters());
    Session session = records->Refs();
    // A script that fails must stop the case here, or the loss would be read from a half-run
    // session.
    ASSERT_EQ(testing::RunScriptText(GetParam().script, session).status, 0);
    // Red cells and stored patterns count as a loss, settings and elapsed time do not. In the
    // cases six patterns are still named and seven are just counted; one without a letter gets its
    // number, as in "pattern 1".
    EXPECT_EQ(CleanStartLoss(session.Main), GetParam().loss);
}

// Formula letter A has 39 red cells.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanStartLossTest,
    ::testing::Values(
        LossCase{"Fresh", "", std::nullopt},
        LossCase{"OnlySettingsTimeAndNoise",
                 "mode continuous\ntiming parallel\ntimestep 0.4\nupdate 2\nnoise 0\n",
                 std::nullopt},
        LossCase{"OneRedCell", "toggle 7\n", "1 red cell on the grid"},
        LossCase{"ALetterOnTheGrid", "letter A\n", "39 red cells on the grid"},
        LossCase{"APatternOnAGreyGrid", "learn\n", "1 stored pattern (pattern 1)"},
        LossCase{"PatternsAndTheGrid", "letter A\nlearn\nletter B\nlearn\nletter A\n",
                 "2 stored patterns (A, B) and 39 red cells on the grid"},
        LossCase{"SixNamed", "learn\nlearn\nlearn\nlearn\nlearn\nlearn\n",
                 "6 stored patterns (pattern 1, pattern 2, pattern 3, pattern 4, pattern 5, "
                 "pattern 6)"},
        LossCase{"SevenCounted", "learn\nlearn\nlearn\nlearn\nlearn\nlearn\nlearn\n",
                 "7 stored patterns"},
        LossCase{"AfterReset", "letter A\nlearn\nreset\n", std::nullopt},
        LossCase{"AfterClear", "letter A\nclear\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mnemora::session
