// Playing a script one line at a time: the same end as running it whole, the captions,
// prints and messages of each line, stopping at a bad line, and going on after a pause.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "formula_letters.h"
#include "session/memory_file.h"
#include "session/playback.h"

namespace mnemora::session {
namespace {

// Plays scripts through PlayNextLine against a real session and checks two sides after each step:
// what the Playback reports (caption, prints, messages, problem, line numbers) and what the
// session itself holds. A test makes its Playback with PlaybackOf or LoadPlayback, then steps it
// with the session and a ScriptControl, often looping on CanPlay or NextLineNumber. The letters
// file is written once and shared, while records, session and control are built anew for each
// test, so stored patterns and time never carry over. A refused command leaves only a message, but
// a malformed or stopped line sets Problem and ends play until Rewind or a new script.
class PlaybackTest : public ::testing::Test {
  protected:
    // GoogleTest calls this once before the first test of the suite, so letters_ is set by the
    // time a fixture's member initialisers read it.
    static void SetUpTestSuite() { letters_ = testsupport::WriteFormulaLetters("play_letters"); }
    static std::filesystem::path letters_;

    // The lambda is called on the spot, so StartSession has filled the records before the next
    // member is initialised. It needs no capture for letters_, which is static.
    std::unique_ptr<SessionRecords> records_ = [] {
        auto r = std::make_unique<SessionRecords>();
        StartSession(*r, letters_);
        return r;
    }();
    // Has to stay below records_: members are initialised in the order they are declared, and this
    // one calls Refs() on the records.
    Session session_ = records_->Refs();
    ScriptControl control_;
};
std::filesystem::path PlaybackTest::letters_;

const char* const Lesson =
    "# A lesson\n"
    "letter A   # the letter A\n"
    "learn\n"
    "letter B\n"
    "learn\n"
    "letter A\n"
    "noise 20   # damaged\n"
    "print overlaps\n"
    "update     # and back\n"
    "print rest\n"
    "mode continuous\n"
    "timing parallel\n"
    "timestep 0.4\n"
    "update 3\n"
    "letter a   # refused\n";

TEST_F(PlaybackTest, LineByLineEndsWhereTheWholeScriptEnds) {
    Playback playback = PlaybackOf(Lesson);
    // The newline after the last command does not make a sixteenth, empty line.
    ASSERT_EQ(playback.Lines.size(), 15u);
    std::size_t played = 0;
    while (CanPlay(playback)) {
        // Lines count from 1, so with nothing played yet the next line is 1, and after 14 lines it
        // is 15.
        EXPECT_EQ(NextLineNumber(playback), played + 1);
        PlayNextLine(playback, session_, control_);
        ++played;
    }
    EXPECT_EQ(played, 15u);
    EXPECT_EQ(playback.Problem, "");

    // The second session starts from the same letters file, so a difference in the memory text can
    // only come from how the script was played.
    auto whole = std::make_unique<SessionRecords>();
    StartSession(*whole, letters_);
    Session wholeSession = whole->Refs();
    std::istringstream in(Lesson);
    std::ostringstream out;
    std::ostringstream err;
    // The status is 0 although the last line asks for a letter that is refused: a refusal is a
    // message and not a script error.
    ASSERT_EQ(RunScript(in, out, err, wholeSession), 0);
    EXPECT_EQ(MemoryText(session_), MemoryText(wholeSession));
}

TEST_F(PlaybackTest, EachLineShowsItsCaptionPrintsAndMessages) {
    Playback playback = PlaybackOf(Lesson);
    PlayNextLine(playback, session_, control_);
    EXPECT_EQ(playback.Caption, "A lesson");
    PlayNextLine(playback, session_, control_);
    EXPECT_EQ(playback.Caption, "the letter A");
    EXPECT_TRUE(playback.Prints.empty());
    while (NextLineNumber(playback) < 8) {
        PlayNextLine(playback, session_, control_);
    }
    PlayNextLine(playback, session_, control_);  // print overlaps
    EXPECT_EQ(playback.Caption, "");
    ASSERT_EQ(playback.Prints.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It leaves the overlap values themselves open.
    EXPECT_EQ(playback.Prints[0].rfind("{\"print\": \"overlaps\", \"value\": [[", 0), 0u);
    while (NextLineNumber(playback) < 15) {
        PlayNextLine(playback, session_, control_);
    }
    PlayNextLine(playback, session_, control_);  // letter a
    EXPECT_EQ(playback.Caption, "refused");
    // Comparing with the whole vector also shows that nothing from the 14 earlier lines is still
    // in it.
    EXPECT_EQ(playback.Messages, std::vector<std::string>{"Not a valid letter"});
    EXPECT_FALSE(CanPlay(playback));
}

TEST_F(PlaybackTest, AMalformedLineStopsPlayingAndChangesNothingFurther) {
    Playback playback = PlaybackOf("letter A\nlearn\nupdate two\nlearn\n");
    // One call more than the script has lines. The first two play, the third fails on "update
    // two", and the last two must do nothing, or the second learn would raise the count.
    for (int k = 0; k < 5; ++k) {
        PlayNextLine(playback, session_, control_);
    }
    EXPECT_EQ(playback.Problem.rfind("line 3: update needs a number of steps", 0), 0u)
        << playback.Problem;
    // A line that fails is not passed over: it stays the next line, so the number still points at
    // the place to mend.
    EXPECT_EQ(NextLineNumber(playback), 3u);
    EXPECT_FALSE(CanPlay(playback));
    EXPECT_EQ(session_.Main.CountText, "1");  // the learn after it never ran
}

TEST_F(PlaybackTest, PausedItGoesOnAtTheLineItStoodAt) {
    Playback paused = PlaybackOf(Lesson);
    for (int k = 0; k < 6; ++k) {
        PlayNextLine(paused, session_, control_);
    }
    EXPECT_EQ(NextLineNumber(paused), 7u);
    // Nothing happens while paused; then it goes on with line 7.
    PlayNextLine(paused, session_, control_);
    EXPECT_EQ(paused.Caption, "damaged");
    EXPECT_EQ(session_.Main.TimeText, "0");
}

TEST_F(PlaybackTest, RewindStartsAgainFromTheFirstLine) {
    Playback playback = PlaybackOf("letter A\nupdate two\n");
    PlayNextLine(playback, session_, control_);
    PlayNextLine(playback, session_, control_);
    EXPECT_FALSE(CanPlay(playback));
    Rewind(playback);
    EXPECT_TRUE(CanPlay(playback));
    EXPECT_EQ(NextLineNumber(playback), 1u);
    EXPECT_EQ(playback.Problem, "");
}

TEST_F(PlaybackTest, UpdatesStoppedByTheControlStopPlaying) {
    // The budget belongs to the control and runs on across lines: the first "update 3" uses 3 of
    // the 5, which leaves 2 for the second.
    control_.UpdateBudget = 5;
    Playback playback = PlaybackOf("update 3\nupdate 3\nlearn\n");
    for (int k = 0; k < 3; ++k) {
        PlayNextLine(playback, session_, control_);
    }
    EXPECT_EQ(playback.Problem, "line 2: stopped after 2 of 3 Updates");
    // The two updates made before the stop are kept, so the time is 3 + 2 = 5 and not 3.
    EXPECT_EQ(session_.Main.TimeText, "5");
    EXPECT_EQ(session_.Main.CountText, "");
}

TEST_F(PlaybackTest, TheTextsOfWhereItStands) {
    // A Playback without lines gives a hint instead of a line, and the last argument picks which
    // one: true gives the wording that mentions choosing a lesson.
    Playback playback;
    EXPECT_EQ(PlayedLineReadout(playback, "x.txt", false),
              "no script: \"Play script\u2026\" opens one");
    EXPECT_EQ(PlayedLineReadout(playback, "x.txt", true),
              "no lesson: choose one above, or \"Play script\u2026\"");
    EXPECT_EQ(NextLineReadout(playback, "x.txt"), "");
    playback = PlaybackOf("learn   # stored\n# a comment\nupdate\n");
    EXPECT_EQ(PlayedLineReadout(playback, "x.txt", true), "x.txt: 3 lines");
    EXPECT_EQ(NextLineReadout(playback, "x.txt"), "next: line 1: learn");
    PlayNextLine(playback, session_, control_);
    EXPECT_EQ(PlayedLineReadout(playback, "x.txt", true), "line 1: learn");
    EXPECT_EQ(NextLineReadout(playback, "x.txt"), "next: line 2");
    PlayNextLine(playback, session_, control_);
    PlayNextLine(playback, session_, control_);
    EXPECT_EQ(PlayedLineReadout(playback, "x.txt", true), "line 3: update");
    EXPECT_EQ(NextLineReadout(playback, "x.txt"), "every line of x.txt has played");
    playback = PlaybackOf("learn\nnoise 100\n");
    PlayNextLine(playback, session_, control_);
    PlayNextLine(playback, session_, control_);
    // After a failure the problem takes the place of the played line, and the readout of the next
    // line is empty because nothing more will play.
    EXPECT_EQ(PlayedLineReadout(playback, "x.txt", true), playback.Problem);
    EXPECT_EQ(playback.Problem.rfind("line 2: ", 0), 0u);
    EXPECT_EQ(NextLineReadout(playback, "x.txt"), "");
}

// A line played in the window: no file written, and a huge `update K` stopped in time.
TEST_F(PlaybackTest, TheWindowsLinesWriteNoFileAndStopTheirUpdatesInTime) {
    ScriptControl control = WindowLineControl();
    Playback playback = PlaybackOf("save lesson.memory\n");
    PlayNextLine(playback, session_, control);
    // Under this control a save is a problem of its line, which ends play just as a malformed line
    // does.
    EXPECT_EQ(playback.Problem.rfind("line 1: ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists("lesson.memory"));

    // The time of the line counts from the control's making.
    const auto start = std::chrono::steady_clock::now();
    // A new control is made after the clock is read, so the measured time covers the whole
    // allowance and cannot come out shorter than LongestWindowLine.
    control = WindowLineControl();
    playback = PlaybackOf("update 1000000000\n");
    PlayNextLine(playback, session_, control);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(playback.Problem.rfind("line 1: stopped after ", 0), 0u) << playback.Problem;
    EXPECT_GE(took, LongestWindowLine);
    // The upper bound is loose on purpose of timing: the stop may come somewhat after the limit,
    // and a busy machine adds to that.
    EXPECT_LT(took, 4 * LongestWindowLine);
}

TEST_F(PlaybackTest, AScriptFileIsReadAndAMissingOneSaysSo) {
    Playback playback = PlaybackOf("learn\n");
    // LoadPlayback returns a value when it fails and nullopt when it succeeds. The failed load
    // must leave the lines already held as they were.
    EXPECT_NE(LoadPlayback(playback, letters_.parent_path() / "no such script"), std::nullopt);
    EXPECT_EQ(playback.Lines, std::vector<std::string>{"learn"});
    EXPECT_EQ(LoadPlayback(playback, MNEMORA_LESSONS "/recall.txt"), std::nullopt);
    EXPECT_GT(playback.Lines.size(), 10u);
    EXPECT_EQ(playback.Lines[0].rfind("# Recall", 0), 0u);
}

TEST_F(PlaybackTest, TheHeadlineIsTheFirstComment) {
    EXPECT_EQ(PlaybackOf(Lesson).Headline, "A lesson");
    EXPECT_EQ(PlaybackOf("\nlearn\nletter A  #  then a letter \n# more\n").Headline,
              "then a letter");
    EXPECT_EQ(PlaybackOf("learn\n#\n").Headline, "");
}

struct ActionTextCase {
    const char* line;
    const char* text;
};
class ActionTextTest : public ::testing::TestWithParam<ActionTextCase> {};

// ActionText cuts the comment, trims both ends and turns each run of blanks or tabs into one
// space, so "  update\\t 3  \\r" becomes "update 3".
TEST_P(ActionTextTest, WithoutTheCommentAndTheAligningBlanks) {
    EXPECT_EQ(ActionText(GetParam().line), GetParam().text);
}

// The carriage return stands for a file with Windows line ends. In the last case a letter outside
// ASCII, two bytes in UTF-8, must come through whole.
INSTANTIATE_TEST_SUITE_P(
    Lines, ActionTextTest,
    ::testing::Values(ActionTextCase{"letter A        # One letter.", "letter A"},
                      ActionTextCase{"  update\t 3  \r", "update 3"},
                      ActionTextCase{"learn", "learn"}, ActionTextCase{"# only a comment", ""},
                      ActionTextCase{"", ""},
                      ActionTextCase{"save  my   file # later", "save my file"},
                      ActionTextCase{"letter \xC3\xA9", "letter \xC3\xA9"}));

TEST_F(PlaybackTest, ThePlayedLineWithItsCaptionAndTheNextLine) {
    Playback playback = PlaybackOf(Lesson);
    // Zero means that no line has been played, which cannot be mistaken for a line because they
    // count from 1.
    EXPECT_EQ(PlayedLineNumber(playback), 0u);
    EXPECT_EQ(PlayedLineText(playback), "");
    EXPECT_EQ(NextLineText(playback), "");  // line 1 is a comment only
    PlayNextLine(playback, session_, control_);
    EXPECT_EQ(PlayedLineNumber(playback), 1u);
    EXPECT_EQ(PlayedLineText(playback), "");
    EXPECT_EQ(playback.Caption, "A lesson");
    EXPECT_EQ(NextLineText(playback), "letter A");
    PlayNextLine(playback, session_, control_);
    EXPECT_EQ(PlayedLineNumber(playback), 2u);
    EXPECT_EQ(PlayedLineText(playback), "letter A");
    EXPECT_EQ(playback.Caption, "the letter A");
    EXPECT_EQ(NextLineText(playback), "learn");
    while (NextLineNumber(playback) < 7) {
        PlayNextLine(playback, session_, control_);
    }
    EXPECT_EQ(NextLineText(playback), "noise 20");
    PlayNextLine(playback, session_, control_);
    EXPECT_EQ(PlayedLineText(playback), "noise 20");
    EXPECT_EQ(playback.Caption, "damaged");
    while (CanPlay(playback)) {
        PlayNextLine(playback, session_, control_);
    }
    EXPECT_EQ(PlayedLineNumber(playback), 15u);
    EXPECT_EQ(PlayedLineText(playback), "letter a");
    EXPECT_EQ(NextLineText(playback), "");
    Rewind(playback);
    EXPECT_EQ(PlayedLineNumber(playback), 0u);
    EXPECT_EQ(NextLineText(playback), "");
}

TEST_F(PlaybackTest, AFailedLineIsThePlayedOne) {
    Playback playback = PlaybackOf("letter A\nupdate   two   # twice\nlearn\n");
    PlayNextLine(playback, session_, control_);
    PlayNextLine(playback, session_, control_);
    EXPECT_FALSE(CanPlay(playback));
    EXPECT_EQ(PlayedLineNumber(playback), 2u);
    EXPECT_EQ(PlayedLineText(playback), "update two");
    EXPECT_EQ(playback.Caption, "twice");
    EXPECT_EQ(NextLineText(playback), "");
}

TEST_F(PlaybackTest, PrintsComeWithTheirProse) {
    Playback playback = PlaybackOf("letter A\nlearn\nprint count\nprint energy\nprint grid\n");
    for (int k = 0; k < 3; ++k) {
        PlayNextLine(playback, session_, control_);
    }
    // Printed holds the prints of the latest line only, so its size stays 1 through the three
    // print lines. It runs parallel to Prints: the same index has the same JSON.
    ASSERT_EQ(playback.Printed.size(), 1u);
    EXPECT_EQ(playback.Printed[0].Prose, "Stored patterns: 1");
    EXPECT_EQ(playback.Printed[0].Json, playback.Prints[0]);
    PlayNextLine(playback, session_, control_);
    ASSERT_EQ(playback.Printed.size(), 1u);
    EXPECT_EQ(playback.Printed[0].What, PrintWhat::Energy);
    EXPECT_EQ(playback.Printed[0].Json, playback.Prints[0]);
    PlayNextLine(playback, session_, control_);
    ASSERT_EQ(playback.Printed.size(), 1u);
    EXPECT_TRUE(playback.Printed[0].Picture.has_value());
    EXPECT_FALSE(control_.Printed);  // the playback's own receiver is gone again
}

TEST_F(PlaybackTest, EveryUpdateOfALineIsAnnounced) {
    int updates = 0;
    // The callback compares its own tally with the session's, so it must be called once for each
    // update, after the session has counted it.
    control_.Updated = [&] {
        ++updates;
        EXPECT_EQ(session_.Main.Updates, static_cast<std::uint64_t>(updates));
    };
    // Two stored letters, the first damaged: settle presses until nothing changes.
    Playback playback = PlaybackOf("letter A\nlearn\nupdate 3\nletter A\nnoise 30\nsettle\n");
    for (int k = 0; k < 3; ++k) {
        PlayNextLine(playback, session_, control_);
    }
    EXPECT_EQ(updates, 3);
    // The tally restarts because the session's count does so before settle runs. Without that, the
    // first update of settle would find 4 in the session against 1 here.
    updates = 0;
    while (CanPlay(playback)) {
        PlayNextLine(playback, session_, control_);
    }
    EXPECT_GT(updates, 0);
    EXPECT_EQ(static_cast<std::uint64_t>(updates), session_.Main.Updates);
}

TEST_F(PlaybackTest, StartingCleanOrFromHere) {
    Playback playback = PlaybackOf("letter A\nlearn\nprint count\n");
    while (CanPlay(playback)) {
        PlayNextLine(playback, session_, control_);
    }
    // Starting from here rewinds the script and empties its prints but keeps the stored pattern,
    // so the second run learns A on top of it and prints 2.
    StartPlayback(playback, session_, LessonStart::FromHere);
    EXPECT_EQ(NextLineNumber(playback), 1u);
    EXPECT_TRUE(playback.Prints.empty());
    EXPECT_EQ(session_.Main.CountText, "1");
    while (CanPlay(playback)) {
        PlayNextLine(playback, session_, control_);
    }
    EXPECT_EQ(playback.Printed[0].Prose, "Stored patterns: 2");
    // A clean start also puts the session back to its opening state, where the count reads as
    // empty text, so the same script prints 1 again.
    StartPlayback(playback, session_, LessonStart::Clean);
    EXPECT_EQ(session_.Main.CountText, "");
    while (CanPlay(playback)) {
        PlayNextLine(playback, session_, control_);
    }
    EXPECT_EQ(playback.Printed[0].Prose, "Stored patterns: 1");
}

TEST_F(PlaybackTest, TheQuestionBeforeACleanStartNamesTheScriptAndWhatIsLost) {
    // The loss is handed in as finished words without a full stop; CleanStartQuestion sets it into
    // its sentence and adds the stop.
    const std::string loss = "1 stored pattern (A) and 47 red cells on the grid";
    EXPECT_EQ(
        CleanStartQuestion(PlaybackOf("# Recall: one letter\nletter A\n"), "recall.txt", loss),
        "\u201cRecall: one letter\u201d starts from Mnemora as it opens, so that it shows "
        "what it says. Starting afresh loses 1 stored pattern (A) and 47 red cells on the "
        "grid.\n\n\u201cPlay from here\u201d plays it on what the windows hold instead.");
    // A script without a comment is named as messages name it.
    EXPECT_EQ(
        CleanStartQuestion(PlaybackOf("letter A\n"), "mine.txt", "2 stored patterns (A, B)"),
        "\u201cmine.txt\u201d starts from Mnemora as it opens, so that it shows what it says. "
        "Starting afresh loses 2 stored patterns (A, B).\n\n\u201cPlay from here\u201d "
        "plays it on what the windows hold instead.");
}

}  // namespace
}  // namespace mnemora::session
