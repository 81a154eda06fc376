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

class PlaybackTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { letters_ = testsupport::WriteFormulaLetters("play_letters"); }
    static std::filesystem::path letters_;

    std::unique_ptr<SessionRecords> records_ = [] {
        auto r = std::make_unique<SessionRecords>();
        StartSession(*r, letters_);
        return r;
    }();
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
    ASSERT_EQ(playback.Lines.size(), 15u);
    std::size_t played = 0;
    while (CanPlay(playback)) {
        EXPECT_EQ(NextLineNumber(playback), played + 1);
        PlayNextLine(playback, session_, control_);
        ++played;
    }
    EXPECT_EQ(played, 15u);
    EXPECT_EQ(playback.Problem, "");

    auto whole = std::make_unique<SessionRecords>();
    StartSession(*whole, letters_);
    Session wholeSession = whole->Refs();
    std::istringstream in(Lesson);
    std::ostringstream out;
    std::ostringstream err;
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
    EXPECT_EQ(playback.Prints[0].rfind("{\"print\": \"overlaps\", \"value\": [[", 0), 0u);
    while (NextLineNumber(playback) < 15) {
        PlayNextLine(playback, session_, control_);
    }
    PlayNextLine(playback, session_, control_);  // letter a
    EXPECT_EQ(playback.Caption, "refused");
    EXPECT_EQ(playback.Messages, std::vector<std::string>{"Not a valid letter"});
    EXPECT_FALSE(CanPlay(playback));
}

TEST_F(PlaybackTest, AMalformedLineStopsPlayingAndChangesNothingFurther) {
    Playback playback = PlaybackOf("letter A\nlearn\nupdate two\nlearn\n");
    for (int k = 0; k < 5; ++k) {
        PlayNextLine(playback, session_, control_);
    }
    EXPECT_EQ(playback.Problem.rfind("line 3: update needs a number of steps", 0), 0u)
        << playback.Problem;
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
    control_.UpdateBudget = 5;
    Playback playback = PlaybackOf("update 3\nupdate 3\nlearn\n");
    for (int k = 0; k < 3; ++k) {
        PlayNextLine(playback, session_, control_);
    }
    EXPECT_EQ(playback.Problem, "line 2: stopped after 2 of 3 Updates");
    EXPECT_EQ(session_.Main.TimeText, "5");
    EXPECT_EQ(session_.Main.CountText, "");
}

TEST_F(PlaybackTest, TheTextOfWhereItStands) {
    Playback playback;
    EXPECT_EQ(PlaybackText(playback, "x.txt"), "no script: \"Play script\u2026\" opens one");
    playback = PlaybackOf("learn # stored\nupdate\n");
    EXPECT_EQ(PlaybackText(playback, "x.txt"), "line 1: learn # stored");
    PlayNextLine(playback, session_, control_);
    EXPECT_EQ(PlaybackText(playback, "x.txt"), "line 2: update");
    PlayNextLine(playback, session_, control_);
    EXPECT_EQ(PlaybackText(playback, "x.txt"), "every line of x.txt has played");
    playback = PlaybackOf("learn\nnoise 100\n");
    PlayNextLine(playback, session_, control_);
    PlayNextLine(playback, session_, control_);
    EXPECT_EQ(PlaybackText(playback, "x.txt"), playback.Problem);
    EXPECT_EQ(playback.Problem.rfind("line 2: ", 0), 0u);
}

// A line played in the window: no file written, and a huge `update K` stopped in time.
TEST_F(PlaybackTest, TheWindowsLinesWriteNoFileAndStopTheirUpdatesInTime) {
    ScriptControl control = WindowLineControl();
    Playback playback = PlaybackOf("save lesson.memory\n");
    PlayNextLine(playback, session_, control);
    EXPECT_EQ(playback.Problem.rfind("line 1: ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists("lesson.memory"));

    control = WindowLineControl();
    playback = PlaybackOf("update 1000000000\n");
    const auto start = std::chrono::steady_clock::now();
    PlayNextLine(playback, session_, control);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(playback.Problem.rfind("line 1: stopped after ", 0), 0u) << playback.Problem;
    EXPECT_GE(took, LongestWindowLine);
    EXPECT_LT(took, 4 * LongestWindowLine);
}

TEST_F(PlaybackTest, AScriptFileIsReadAndAMissingOneSaysSo) {
    Playback playback = PlaybackOf("learn\n");
    EXPECT_NE(LoadPlayback(playback, letters_.parent_path() / "no such script"), std::nullopt);
    EXPECT_EQ(playback.Lines, std::vector<std::string>{"learn"});
    EXPECT_EQ(LoadPlayback(playback, MNEMORA_LESSONS "/recall.txt"), std::nullopt);
    EXPECT_GT(playback.Lines.size(), 10u);
    EXPECT_EQ(playback.Lines[0].rfind("# Recall", 0), 0u);
}

}  // namespace
}  // namespace mnemora::session
