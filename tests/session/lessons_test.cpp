// The demonstration scripts that come with the program do what their captions say; they are
// found where the program is installed or built; and each plays in the windows after any other
// exactly as `mnemora-lab run` plays it alone, or goes on from it as from a saved memory.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/lessons.h"
#include "session/memory_file.h"
#include "session/playback.h"
#include "session/script.h"
#include "session_test_support.h"

namespace mnemora::session {
namespace {

// The print lines of a shipped lesson, run on the shipped letters.
std::vector<std::string> Prints(const std::string& lesson) {
    std::ifstream in(std::string(MNEMORA_LESSONS) + "/" + lesson);
    EXPECT_TRUE(in.good()) << lesson;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunScript(in, out, err, MNEMORA_SHIPPED_PATTERN_FILE), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    std::vector<std::string> lines;
    std::istringstream printed(out.str());
    for (std::string line; std::getline(printed, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool Has(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

TEST(Lessons, RecallBringsTheDamagedLetterBack) {
    const auto p = Prints("recall.txt");
    ASSERT_EQ(p.size(), 5u);
    EXPECT_TRUE(Has(p[0], "[[0.5,39,117],"));  // 39 cells flipped
    EXPECT_TRUE(Has(p[2], "[[1,0,156],"));     // back at A
    EXPECT_LT(std::stod(p[3].substr(p[3].rfind(' ') + 1)),
              std::stod(p[1].substr(p[1].rfind(' ') + 1)));  // the energy fell
    EXPECT_TRUE(Has(p[4], "\"fixed point\""));
}

TEST(Lessons, TheInverseAlternatesWithTheLetter) {
    const auto p = Prints("inverse.txt");
    ASSERT_EQ(p.size(), 6u);
    EXPECT_TRUE(Has(p[0], "\"fixed point\""));
    EXPECT_TRUE(Has(p[1], "\"2-cycle\""));
    EXPECT_TRUE(Has(p[2], "[[-1,156,0]]"));
    EXPECT_TRUE(Has(p[3], "[[1,0,156]]"));
    EXPECT_TRUE(Has(p[4], "[[-1,156,0]]"));
    EXPECT_TRUE(Has(p[5], "\"moving\""));
}

TEST(Lessons, OverloadLosesEvenACleanLetter) {
    const auto p = Prints("overload.txt");
    ASSERT_EQ(p.size(), 4u);
    EXPECT_TRUE(Has(p[0], "[1,0,156]"));   // five letters: the damaged A lands on B
    EXPECT_TRUE(Has(p[1], "\"moving\""));  // twelve: the clean A is not at rest
    EXPECT_FALSE(Has(p[2], ",0,156]"));    // and it ends on no stored letter
    EXPECT_TRUE(Has(p[3], "\"fixed point\""));
}

// The letter nearest the grid in an overlaps print: the index of the largest m, and the
// cells that differ from it.
struct Nearest {
    int letter = -1;
    int differ = -1;
    int differFromA = -1;
};

Nearest NearestOf(const std::string& print) {
    // {"print": "overlaps", "value": [[m,differ,agree],...]}, one triple per stored letter
    static const std::regex triple(R"(\[(-?[0-9.e+-]+),([0-9]+),([0-9]+)\])");
    Nearest nearest;
    double best = -2.0;
    int k = 0;
    for (auto it = std::sregex_iterator(print.begin(), print.end(), triple);
         it != std::sregex_iterator(); ++it, ++k) {
        const double m = std::stod((*it)[1]);
        const int differ = std::stoi((*it)[2]);
        if (k == 0) {
            nearest.differFromA = differ;
        }
        if (m > best) {
            best = m;
            nearest.letter = k;
            nearest.differ = differ;
        }
    }
    return nearest;
}

TEST(Lessons, BetterRulesRecallWhereHebbDrowns) {
    const auto p = Prints("better.txt");
    ASSERT_EQ(p.size(), 6u);
    const Nearest hebb = NearestOf(p[0]);
    EXPECT_EQ(hebb.letter, 'H' - 'A');  // twelve letters: the damaged A ends nearest H...
    EXPECT_GT(hebb.differ, 0);          // ...on no letter at all
    const Nearest projection = NearestOf(p[1]);
    EXPECT_EQ(projection.letter, 0);  // the projection with the exact field: A, exactly
    EXPECT_EQ(projection.differ, 0);
    EXPECT_TRUE(Has(p[2], "\"fixed point\""));
    EXPECT_TRUE(Has(p[3], "\"moving\""));  // rounded: not even the clean A rests
    std::string allOn = "[";
    for (int k = 0; k < NeuronCount; ++k) {
        allOn += k == 0 ? "1" : ",1";
    }
    EXPECT_TRUE(Has(p[4], allOn + "]"));  // every cell turned on by the first Update
    EXPECT_TRUE(Has(p[5], "\"fixed point\""));
}

TEST(Lessons, DenseMemoryRecallsWhereHebbAndTheCubeCannot) {
    const auto p = Prints("dense.txt");
    ASSERT_EQ(p.size(), 4u);
    EXPECT_GT(NearestOf(p[0]).differ, 0);   // Hebb's memory of 26 letters: no letter back
    const Nearest cubic = NearestOf(p[1]);  // the cubic memory: the clean A slides...
    EXPECT_EQ(cubic.letter, 'B' - 'A');     // ...to B
    EXPECT_GT(cubic.differFromA, 0);
    for (const std::size_t exponential : {2u, 3u}) {  // the exponential and the modern memory
        const Nearest recalled = NearestOf(p[exponential]);
        EXPECT_EQ(recalled.letter, 0) << exponential;  // A back from 40 % noise, exactly
        EXPECT_EQ(recalled.differ, 0) << exponential;
    }
}

// --- Where the lessons are found ---------------------------------------------------------------

namespace fs = std::filesystem;

TEST(LessonFolders, InstalledThenBesideTheProgramThenTheSourceTree) {
    EXPECT_EQ(LessonFolders("/usr/bin", "/home/me/mnemora"),
              (std::vector<fs::path>{"/usr/share/mnemora/lessons", "/usr/bin/lessons",
                                     "/home/me/mnemora/data/lessons"}));
    EXPECT_EQ(LessonFolders("/home/me/mnemora/build/src/app", ""),
              (std::vector<fs::path>{"/home/me/mnemora/build/src/share/mnemora/lessons",
                                     "/home/me/mnemora/build/src/app/lessons"}));
}

TEST(FindLessons, TheShippedLessonsByFileNameUnderTheirHeadlines) {
    const std::vector<Lesson> lessons = FindLessons(
        LessonFolders("/nonexistent/bin", fs::path(MNEMORA_LESSONS).parent_path().parent_path()));
    const fs::path folder = MNEMORA_LESSONS;
    EXPECT_EQ(lessons,
              (std::vector<Lesson>{
                  {"Better rules: twelve letters drown Hebb's memory; the projection rule with "
                   "the exact field still recalls A, and with the window's rounded field it "
                   "recalls nothing.",
                   folder / "better.txt"},
                  {"Dense memory: all 26 letters stored. Hebb's memory drowns, the cubic one "
                   "cannot part letters this alike, the exponential one recalls A from 40 % "
                   "noise, and so does attention.",
                   folder / "dense.txt"},
                  {"The inverse: with continuous dynamics and time step 1 the grid flips into the "
                   "inverse of A.",
                   folder / "inverse.txt"},
                  {"Overload: twelve letters are more than this memory holds, and even a clean A "
                   "is lost.",
                   folder / "overload.txt"},
                  {"Recall: three letters stored, one of them damaged, and the memory brings it "
                   "back.",
                   folder / "recall.txt"}}));
}

using Folder = testing::TempFolder;

TEST(FindLessons, OnlyScriptsOfTheFirstFolderThatExists) {
    Folder first;
    Folder second;
    first.Write("b.txt", "letter B\nlearn\n");
    first.Write("a.txt", "\n   \nletter A   # first a letter\n# then more\n");
    first.Write("B.txt", "#   Capitals first  \r\n");
    first.Write(".hidden.txt", "# hidden\n");
    first.Write("notes.md", "# not a script\n");
    fs::create_directory(first.path / "folder.txt");
    second.Write("other.txt", "# never seen\n");
    const std::vector<Lesson> lessons =
        FindLessons({first.path / "missing", first.path, second.path});
    EXPECT_EQ(lessons, (std::vector<Lesson>{{"Capitals first", first.path / "B.txt"},
                                            {"first a letter", first.path / "a.txt"},
                                            {"b", first.path / "b.txt"}}));
    EXPECT_EQ(FirstFolder({first.path / "missing", second.path}), second.path);
    EXPECT_EQ(FindLessons({first.path / "missing"}), std::vector<Lesson>{});
    EXPECT_EQ(FirstFolder({}), std::nullopt);
}

// --- Every lesson after every other ------------------------------------------------------------

const char* const ShippedLessons[] = {"recall.txt", "inverse.txt", "overload.txt", "better.txt",
                                      "dense.txt"};

std::string ReadLesson(const std::string& name) {
    std::ifstream in(std::string(MNEMORA_LESSONS) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a script showed: the print lines, the messages, and the cells after every line.
struct Shown {
    std::vector<std::string> prints;
    std::vector<std::string> messages;
    std::vector<std::string> cells;
    std::string memory;
};

std::string CellsOf(const Session& session) {
    std::string cells;
    for (int k = 0; k < NeuronCount; ++k) {
        cells += session.Main.Grid.CellColour(k) == OnColour ? '1' : '0';
    }
    return cells;
}

// Plays `playback` to its end on `session` as the window does, line by line.
Shown PlayToTheEnd(Playback& playback, Session& session) {
    Shown shown;
    ScriptControl control;
    control.SavesAllowed = false;
    while (CanPlay(playback)) {
        PlayNextLine(playback, session, control);
        shown.prints.insert(shown.prints.end(), playback.Prints.begin(), playback.Prints.end());
        shown.messages.insert(shown.messages.end(), playback.Messages.begin(),
                              playback.Messages.end());
        shown.cells.push_back(CellsOf(session));
    }
    EXPECT_EQ(playback.Problem, "");
    shown.memory = MemoryText(session);
    return shown;
}

// Runs the script as mnemora-lab run does on `session`, one line at a time, so that the cells
// after each line are seen.
Shown RunAsTheLab(const std::string& script, Session& session) {
    Shown shown;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(RunScript(in, out, err, session), 0) << err.str();
        std::istringstream printed(out.str());
        for (std::string print; std::getline(printed, print);) {
            shown.prints.push_back(print);
        }
        std::istringstream said(err.str());
        for (std::string message; std::getline(said, message);) {
            shown.messages.push_back(message.substr(std::strlen("message: ")));
        }
        shown.cells.push_back(CellsOf(session));
    }
    shown.memory = MemoryText(session);
    return shown;
}

void ExpectShownAlike(const Shown& window, const Shown& lab) {
    EXPECT_EQ(window.prints, lab.prints);
    EXPECT_EQ(window.messages, lab.messages);
    EXPECT_EQ(window.cells, lab.cells);
    EXPECT_EQ(window.memory, lab.memory);
}

struct LessonPair {
    const char* first;
    const char* second;
};

std::vector<LessonPair> EveryOrderOfTwo() {
    std::vector<LessonPair> pairs;
    for (const char* first : ShippedLessons) {
        for (const char* second : ShippedLessons) {
            pairs.push_back({first, second});
        }
    }
    return pairs;
}

class LessonAfterLesson : public ::testing::TestWithParam<LessonPair> {
  protected:
    // The windows' session (the run's choices of memory, no network of another size), after
    // the first lesson played in it.
    std::unique_ptr<SessionRecords> windows_ = std::make_unique<SessionRecords>();
    Session session_ = [this] {
        StartSession(*windows_, MNEMORA_SHIPPED_PATTERN_FILE);
        Session s = windows_->Refs();
        s.Sized = nullptr;
        Playback first = PlaybackOf(ReadLesson(GetParam().first));
        PlayToTheEnd(first, s);
        return s;
    }();
    // mnemora-lab run's: a fresh start.
    std::unique_ptr<SessionRecords> lab_ = std::make_unique<SessionRecords>();
    Session labSession_ = (StartSession(*lab_, MNEMORA_SHIPPED_PATTERN_FILE), lab_->Refs());
};

TEST_P(LessonAfterLesson, StartedCleanItPlaysAsTheLabRunsItAlone) {
    Playback second = PlaybackOf(ReadLesson(GetParam().second));
    StartPlayback(second, session_, LessonStart::Clean);
    const Shown window = PlayToTheEnd(second, session_);
    ExpectShownAlike(window, RunAsTheLab(ReadLesson(GetParam().second), labSession_));
}

TEST_P(LessonAfterLesson, FromHereItGoesOnAsTheLabFromASavedMemory) {
    auto saved = ParseMemory(MemoryText(session_), "saved");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Memory>>(saved));
    Playback second = PlaybackOf(ReadLesson(GetParam().second));
    StartPlayback(second, session_, LessonStart::FromHere);
    const Shown window = PlayToTheEnd(second, session_);

    // mnemora-lab run --memory FILE: the memory opened into a fresh start.
    LoadMemory(labSession_, *std::get<std::unique_ptr<Memory>>(saved));
    ExpectShownAlike(window, RunAsTheLab(ReadLesson(GetParam().second), labSession_));
}

INSTANTIATE_TEST_SUITE_P(Shipped, LessonAfterLesson, ::testing::ValuesIn(EveryOrderOfTwo()),
                         [](const auto& info) {
                             auto title = [](std::string name) {
                                 name.resize(name.find('.'));
                                 name[0] = static_cast<char>(name[0] - 'a' + 'A');
                                 return name;
                             };
                             return title(info.param.first) + "Then" + title(info.param.second);
                         });

// The fault that asked for the clean start: inverse.txt after recall.txt, from where recall.txt
// left the windows, learns A as a fourth pattern and ends far from its captions.
TEST(LessonAfterLesson, FromHereTheInverseAfterTheRecallIsNotTheLesson) {
    auto records = std::make_unique<SessionRecords>();
    StartSession(*records, MNEMORA_SHIPPED_PATTERN_FILE);
    Session session = records->Refs();
    Playback recall = PlaybackOf(ReadLesson("recall.txt"));
    PlayToTheEnd(recall, session);
    Playback inverse = PlaybackOf(ReadLesson("inverse.txt"));
    StartPlayback(inverse, session, LessonStart::FromHere);
    const Shown shown = PlayToTheEnd(inverse, session);
    EXPECT_EQ(session.Main.Stored.size(), 4u);
    ASSERT_EQ(shown.prints.size(), 6u);
    EXPECT_EQ(shown.prints[1], "{\"print\": \"rest\", \"value\": \"moving\"}");  // not a 2-cycle
}

}  // namespace
}  // namespace mnemora::session
