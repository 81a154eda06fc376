// Scripts of another number of neurons than the window's: `neurons N`, `pattern random`, and the
// window's actions over N neurons; what needs the window's 156 is refused.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "session/script.h"
#include "session/session.h"
#include "session/sized_script.h"
#include "session_test_support.h"

namespace mnemora::session {
namespace {

using testing::RunScriptText;
using testing::ScriptRun;

ScriptRun Script(const std::string& script) {
    return RunScriptText(script, std::filesystem::path("no-such-pattern-file"));
}

// The number of entries of the JSON array in a print line's value.
int Entries(const std::string& line) {
    const std::size_t open = line.find('[');
    int count = open == std::string::npos ? 0 : 1;
    for (std::size_t k = open; k < line.size(); ++k) {
        count += line[k] == ',';
    }
    return count;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(SizedScript, ANetworkOfFortyStoresNoisesAndRecalls) {
    const ScriptRun run = Script(
        "neurons 40\npattern random\nlearn\nprint count\nprint state\nprint grid\nnoise 25\n"
        "print overlaps\nsettle\nprint rest\nprint overlaps\nprint energy\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 7u) << run.out;
    EXPECT_EQ(lines[0], "{\"print\": \"count\", \"value\": \"1\"}");
    EXPECT_EQ(Entries(lines[1]), 40);
    EXPECT_EQ(Entries(lines[2]), 40);
    // 25 % of 39, rounded: 10 of the 40 cells flipped.
    EXPECT_EQ(lines[3], "{\"print\": \"overlaps\", \"value\": [[0.5,10,30]]}");
    EXPECT_EQ(lines[4], "{\"print\": \"rest\", \"value\": \"fixed point\"}");
    EXPECT_EQ(lines[5], "{\"print\": \"overlaps\", \"value\": [[1,0,40]]}");
    // One pattern, the grid on it: E = -1/2 * 40^2.
    EXPECT_EQ(lines[6], "{\"print\": \"energy\", \"value\": -800}");
}

TEST(SizedScript, OnePatternInContinuousParallelDynamicsWithTimeStepOneIsATwoCycle) {
    // As at 156: an active neuron puts out about -0.999, so the grid alternates with its inverse.
    const ScriptRun run = Script(
        "neurons 77\npattern random\nlearn\nmode continuous\ntiming parallel\ntimestep 1.0\n"
        "print rest\nupdate\nprint overlaps\nprint time\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], "{\"print\": \"rest\", \"value\": \"2-cycle\"}");
    EXPECT_EQ(lines[1], "{\"print\": \"overlaps\", \"value\": [[-1,77,0]]}");
    EXPECT_EQ(lines[2], "{\"print\": \"time\", \"value\": \"1\"}");
}

TEST(SizedScript, TheLabsRulesAndFieldsWorkAtAnySize) {
    const ScriptRun run = Script(
        "neurons 64\nrule projection\nfield exact\npattern random\nlearn\npattern random\nlearn\n"
        "pattern random\nlearn\nprint rule\nnoise 10\nsettle\nprint overlaps\nrule storkey\n"
        "print rule\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0],
              "{\"print\": \"rule\", \"value\": {\"rule\": \"projection\", \"field\": \"exact\"}}");
    EXPECT_NE(lines[1].find("[1,0,64]]"), std::string::npos) << lines[1];  // the last recalled
    EXPECT_EQ(lines[2],
              "{\"print\": \"rule\", \"value\": {\"rule\": \"storkey\", \"field\": \"exact\"}}");
}

TEST(SizedScript, NeuronsOfTheWindowsSizeChangeNothing) {
    const std::string script =
        "pattern random\nlearn\nnoise 20\nupdate\nprint state\nprint count\n";
    const ScriptRun window = Script(script);
    const ScriptRun again = Script("neurons 156\n" + script);
    ASSERT_EQ(window.status, 0) << window.err;
    EXPECT_EQ(again.out, window.out);
    EXPECT_EQ(Entries(Lines(window.out)[0]), 156);
}

TEST(SizedScript, WhatNeedsTheWindowsSizeIsRefused) {
    struct Case {
        const char* script;
        const char* says;
    };
    for (const Case& c : {
             Case{"neurons 40\nletter A\n",
                  "line 2: letter needs the window's 156 neurons: the letters have 156 cells, and "
                  "this script has 40\n"},
             Case{"neurons 40\nsave x.memory\n",
                  "line 2: save needs the window's 156 neurons: a saved memory holds those, and "
                  "this script has 40\n"},
             Case{"pattern random\nlearn\nneurons 40\n",
                  "line 3: neurons must come before anything is stored\n"},
             Case{"neurons 40\ntoggle 40\n",
                  "line 2: toggle needs a cell number from 0 to 39, not \"40\"\n"},
             Case{"toggle 156\n",
                  "line 1: toggle needs a cell number from 0 to 155, not \"156\"\n"},
             Case{"neurons 7\n",
                  "line 1: neurons needs a number of neurons from 8 to 16384, not \"7\"\n"},
             Case{"pattern letters\n", "line 1: pattern needs random, not \"letters\"\n"},
         }) {
        const ScriptRun run = Script(c.script);
        EXPECT_EQ(run.status, 2) << c.script;
        EXPECT_EQ(run.err, c.says) << c.script;
    }
}

TEST(SizedScript, AScriptFromAMemoryKeepsTheWindowsSize) {
    auto records = std::make_unique<SessionRecords>();
    StartSession(*records, "no-such-pattern-file");
    records->Sized.FromMemory = true;
    Session session = records->Refs();
    const ScriptRun run = RunScriptText("neurons 40\n", session);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "line 1: neurons 40 needs a fresh start: this script goes on from a saved memory of "
              "156 neurons\n");
}

TEST(SizedScript, TheWindowKeepsItsSize) {
    auto records = std::make_unique<SessionRecords>();
    StartSession(*records, "no-such-pattern-file");
    Session window{records->Net, records->Random, records->Main, records->Settings,
                   records->PatternFile};
    EXPECT_EQ(RunScriptText("neurons 156\n", window).status, 0);
    const ScriptRun run = RunScriptText("neurons 40\n", window);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "line 1: neurons 40 is mnemora-lab's: the window has 156 neurons\n");
}

}  // namespace
}  // namespace mnemora::session
