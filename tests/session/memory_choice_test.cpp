// The commands that follow the chosen memory: the Update dispatched to the classical or the
// dense memory, the shares of the exponential and modern memories, and memory files that keep
// every rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/energy.h"
#include "session/dense_choice.h"
#include "session/memory_choice.h"
#include "session/memory_file.h"
#include "session/script.h"
#include "session_test_support.h"

namespace mnemora::session {
namespace {

using testing::RunScriptText;
using testing::TempFolder;

// A session as the program opens, its letters the shipped ones.
struct Opened {
    std::unique_ptr<SessionRecords> records = std::make_unique<SessionRecords>();
    Session session;
    Opened() : session((StartSession(*records, MNEMORA_SHIPPED_PATTERN_FILE), records->Refs())) {}

    // Clicks the cells where `on` holds on a grey grid.
    void Draw(bool (*on)(int)) {
        PressClear(session.Net, session.Main);
        for (int k = 0; k < NeuronCount; ++k) {
            if (on(k)) {
                ClickCell(session.Net, session.Main, k);
            }
        }
    }
    void Play(const std::string& script) {
        const testing::ScriptRun run = RunScriptText(script, session);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    bool GridIsLetter(char letter) {
        Opened other;
        other.Play(std::string("letter ") + letter + "\n");
        return other.session.Main.Grid == session.Main.Grid;
    }
};

DenseSettings Dense(DenseFunction function, double sharpness = 1.0, bool oneStep = false) {
    DenseSettings settings;
    settings.Function = function;
    settings.Sharpness = sharpness;
    settings.OneStep = oneStep;
    return settings;
}

const char* const ThreeLettersThenNoisyA =
    "letter A\nlearn\nletter B\nlearn\nletter C\nlearn\nletter A\nnoise 30\n";

// ---------------------------------------------------------------------------------------
// The Update by the chosen memory.

TEST(UpdateDispatch, TheDefaultChoicesUpdateAsTheWindowDoes) {
    Opened chosen;
    Opened window;
    for (Opened* o : {&chosen, &window}) {
        o->Play(ThreeLettersThenNoisyA);
        o->Play("mode continuous\ntimestep 0.3\n");
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(PressUpdateWith(chosen.session), std::nullopt);
        PressUpdate(window.session.Net, window.session.Main, window.session.Settings);
    }
    EXPECT_EQ(chosen.session.Net.State, window.session.Net.State);
    EXPECT_EQ(std::memcmp(chosen.session.Net.Potential.data(), window.session.Net.Potential.data(),
                          sizeof(float) * NeuronCount),
              0);
    EXPECT_EQ(chosen.session.Main.Updates, 4u);
    EXPECT_EQ(chosen.session.Main.TimeText, window.session.Main.TimeText);
}

struct Recall {
    const char* name;
    const char* rule;  // the script's line
};

class UpdateRecallTest : public ::testing::TestWithParam<Recall> {};

// Three letters, A with 30 % noise: each of these memories brings A back within four Updates
// and holds it (Storkey's rule, whose correction the three alike letters defeat, does not).
TEST_P(UpdateRecallTest, BringsTheLetterBack) {
    Opened o;
    o.Play(ThreeLettersThenNoisyA);
    o.Play(std::string(GetParam().rule) + "\n");
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(PressUpdateWith(o.session), std::nullopt);
    }
    EXPECT_TRUE(o.GridIsLetter('A'));
    EXPECT_EQ(o.session.Main.Updates, 4u);
    EXPECT_EQ(RestWith(o.session), Rest::FixedPoint);
}

INSTANTIATE_TEST_SUITE_P(Memories, UpdateRecallTest,
                         ::testing::Values(Recall{"Hebb", "rule hebb"},
                                           Recall{"Projection", "rule projection\nfield exact"},
                                           Recall{"DensePoly", "rule dense-poly 3"},
                                           Recall{"DenseRPoly", "rule dense-rpoly 4"},
                                           Recall{"DenseExp", "rule dense-exp 1"},
                                           Recall{"Modern", "rule modern 1"},
                                           Recall{"ModernOneStep", "rule modern 2 one-step"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateDispatch, ADenseMemoryRefusesTheContinuousModeAndChangesNothing) {
    Opened o;
    o.Play(ThreeLettersThenNoisyA);
    o.Play("rule dense-poly 3\nmode continuous\n");
    const Pattern state = o.session.Net.State;
    const CellGrid grid = o.session.Main.Grid;
    const Message refused = PressUpdateWith(o.session);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, UpdateProblem(o.session));
    EXPECT_NE(refused->find("discrete"), std::string::npos) << *refused;
    EXPECT_EQ(o.session.Net.State, state);
    EXPECT_TRUE(o.session.Main.Grid == grid);
    EXPECT_EQ(o.session.Main.Updates, 0u);
    EXPECT_EQ(o.session.Main.TimeText, "0");
}

TEST(UpdateDispatch, ResetForgetsTheDenseRecallButKeepsTheChoice) {
    Opened o;
    o.Play(ThreeLettersThenNoisyA);
    o.Play("rule dense-exp 2\nupdate 1\n");
    ASSERT_NE(o.session.Lab->Run, nullptr);
    PressResetWith(o.session);
    EXPECT_EQ(o.session.Lab->Run, nullptr);
    EXPECT_TRUE(o.session.Main.Stored.empty());
    ASSERT_TRUE(o.session.Lab->Dense.has_value());
    EXPECT_EQ(o.session.Lab->Dense->Sharpness, 2.0);
    // A letter learned after it is the memory's only pattern: it stays put.
    o.Play("letter B\nlearn\n");
    EXPECT_EQ(PressUpdateWith(o.session), std::nullopt);
    EXPECT_TRUE(o.GridIsLetter('B'));
    EXPECT_EQ(SharesOf(o.session), std::vector<double>{1.0});
}

TEST(UpdateDispatch, ChoosingAMemoryFallsBackToWhatHolds) {
    Opened o;
    o.Play("letter A\nlearn\nletter A\nlearn\nrule dense-poly 3\n");  // A twice
    MemoryChoice projectionChoice;
    projectionChoice.Rule = LearningRule::Projection;
    const MemoryChoiceOutcome projection = ChooseMemory(o.session, projectionChoice);
    EXPECT_NE(projection.Said.find("adds nothing to the projection"), std::string::npos)
        << projection.Said;
    ASSERT_TRUE(o.session.Lab->Dense.has_value());  // the dense memory holds
    EXPECT_EQ(o.session.Lab->Dense->Function, DenseFunction::Polynomial);
    MemoryChoice exact;
    exact.Field = FieldRule::Exact;
    EXPECT_EQ(ChooseMemory(o.session, exact).Said, "");
    EXPECT_EQ(ChoiceOf(*o.session.Lab), exact);
    EXPECT_FALSE(o.session.Lab->Dense.has_value());
}

// ---------------------------------------------------------------------------------------
// The shares.

// Three patterns: every cell red, the top half red, every cell grey; the grid all red. The
// overlaps are 156, 0 and -156, so with b = 0.01 the shares are 1, a and a^2 over
// 1 + a + a^2, a = e^(-1.56).
TEST(Shares, OfThreePatternsByHand) {
    for (const DenseFunction function : {DenseFunction::Exponential, DenseFunction::Modern}) {
        Opened o;
        o.Draw(testing::AllOn);
        PressLearnWith(o.session);
        o.Draw(testing::TopHalf);
        PressLearnWith(o.session);
        o.Draw(testing::AllOff);
        PressLearnWith(o.session);
        o.Draw(testing::AllOn);
        ASSERT_EQ(ChooseDenseRule(o.session, Dense(function, 0.01)), "");
        const std::vector<double> shares = SharesOf(o.session);
        ASSERT_EQ(shares.size(), 3u);
        EXPECT_NEAR(shares[0], 0.7972617314772379, 1e-15);
        EXPECT_NEAR(shares[1], 0.1675334479713458, 1e-15);
        EXPECT_NEAR(shares[2], 0.035204820551416334, 1e-15);
    }
}

TEST(Shares, SumToOneAndFollowTheRecall) {
    Opened o;
    o.Play(ThreeLettersThenNoisyA);
    o.Play("rule dense-exp 0.1\n");
    const std::vector<double> before = SharesOf(o.session);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_NEAR(std::accumulate(before.begin(), before.end(), 0.0), 1.0, 1e-15);
    EXPECT_GT(before[0], before[1]);
    EXPECT_GT(before[0], before[2]);
    o.Play("update 3\n");
    const std::vector<double> after = SharesOf(o.session);
    EXPECT_NEAR(std::accumulate(after.begin(), after.end(), 0.0), 1.0, 1e-15);
    EXPECT_GT(after[0], before[0]);  // the recall of A gives A more of the update
}

TEST(Shares, NeverOverflowAtTheLargestSharpness) {
    for (const char* rule : {"rule dense-exp 300\n", "rule modern 300\n"}) {
        Opened o;
        std::string script;
        for (int k = 0; k < 200; ++k) {
            script += "pattern random\nlearn\n";
        }
        o.Play(script);
        const Pattern seventh = o.session.Main.Stored[6];
        PressClear(o.session.Net, o.session.Main);
        for (int k = 0; k < NeuronCount; ++k) {
            if (seventh[static_cast<std::size_t>(k)] > 0) {
                ClickCell(o.session.Net, o.session.Main, k);
            }
        }
        o.Play(rule);
        const std::vector<double> shares = SharesOf(o.session);
        ASSERT_EQ(shares.size(), 200u) << rule;
        for (const double share : shares) {
            EXPECT_TRUE(std::isfinite(share) && share >= 0.0 && share <= 1.0) << rule << share;
        }
        // e^(300 (m - 156)) for any other overlap is far below the smallest double.
        EXPECT_EQ(shares[6], 1.0) << rule;
        EXPECT_TRUE(std::isfinite(MemoryEnergy(o.session))) << rule;
    }
}

TEST(Shares, NoneUnderTheOtherMemories) {
    for (const char* rule : {"rule hebb\n", "rule storkey\n", "rule dense-poly 3\n"}) {
        Opened o;
        o.Play(ThreeLettersThenNoisyA);
        o.Play(rule);
        EXPECT_TRUE(SharesOf(o.session).empty()) << rule;
    }
}

TEST(MemoryEnergyTest, IsTheWeightsEnergyOrTheDenseMemorysOwn) {
    Opened o;
    o.Play("letter A\nlearn\n");
    // One pattern, the grid showing it: -1/2 156^2 by the weights.
    EXPECT_EQ(MemoryEnergy(o.session), -12168.0);
    EXPECT_FALSE(EnergyIsLogarithmic(o.session));
    o.Play("rule dense-poly 3\n");
    EXPECT_EQ(MemoryEnergy(o.session), -156.0 * 156.0 * 156.0);  // -F(156)
    o.Play("rule dense-exp 1\n");
    EXPECT_TRUE(EnergyIsLogarithmic(o.session));
    EXPECT_EQ(MemoryEnergy(o.session), 156.0);  // ln e^156
}

// ---------------------------------------------------------------------------------------
// Memory files of every rule.

struct Kept {
    const char* name;
    const char* rule;    // the script's lines that choose it
    const char* format;  // the file's first line
    const char* words;   // its rule line
};

class MemoryOfEveryRule : public ::testing::TestWithParam<Kept> {};

// Saved after an Update and opened in a fresh session, a memory goes on as the run that saved
// it: the same rule, and the same cells at the next Updates.
TEST_P(MemoryOfEveryRule, OpensToTheSameRecall) {
    const Kept& c = GetParam();
    TempFolder folder;
    const std::filesystem::path file = folder.path / "kept.memory";
    Opened saved;
    saved.Play(std::string("letter A\nlearn\nletter B\nlearn\nletter C\nlearn\n") + c.rule +
               "\nletter A\nnoise 40\ntiming parallel\nupdate 1\nsave " + file.string() + "\n");
    const std::string text = MemoryText(saved.session);
    EXPECT_EQ(text.substr(0, text.find('\n')), c.format);
    EXPECT_NE(text.find(std::string("\n") + c.words + "\n"), std::string::npos) << c.words;

    Opened opened;
    ASSERT_EQ(OpenMemory(opened.session, file), std::nullopt);
    EXPECT_EQ(ChoiceOf(*opened.session.Lab), ChoiceOf(*saved.session.Lab));
    EXPECT_EQ(MemoryText(opened.session), text);
    for (Opened* o : {&saved, &opened}) {
        o->Play("timing sequential\nupdate 1\ntiming parallel\nupdate 2\n");
    }
    EXPECT_EQ(opened.session.Net.State, saved.session.Net.State);
    EXPECT_TRUE(opened.session.Main.Grid == saved.session.Main.Grid);
    EXPECT_EQ(opened.session.Main.Updates, 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MemoryOfEveryRule,
    ::testing::Values(
        Kept{"Hebb", "rule hebb", "mnemora memory 3", "rule hebb"},
        Kept{"HebbExact", "field exact", "mnemora memory 3", "field exact"},
        Kept{"Projection", "rule projection\nfield exact", "mnemora memory 3", "rule projection"},
        Kept{"Storkey", "rule storkey", "mnemora memory 3", "rule storkey"},
        Kept{"DiederichOpper", "rule diederich-opper margin 2 sweeps 50", "mnemora memory 3",
             "rule diederich-opper margin 2 sweeps 50"},
        Kept{"DensePoly", "rule dense-poly 3", "mnemora memory 4", "rule dense-poly 3"},
        Kept{"DenseRPoly", "rule dense-rpoly 5", "mnemora memory 4", "rule dense-rpoly 5"},
        Kept{"DenseExp", "rule dense-exp 0.5", "mnemora memory 4", "rule dense-exp 0.5"},
        Kept{"Modern", "rule modern 1", "mnemora memory 4", "rule modern 1"},
        Kept{"ModernOneStep", "rule modern 0.25 one-step", "mnemora memory 4",
             "rule modern 0.25 one-step"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryOfADenseRule, RefusesAContinuousStateOfTheWrongSign) {
    Opened saved;
    saved.Play("letter A\nlearn\nrule modern 1 one-step\nletter A\nnoise 20\nupdate 1\n");
    std::string text = MemoryText(saved.session);
    const std::size_t line = text.find("\ncontinuous ") + 12;
    ASSERT_EQ(text[line], '-');  // neuron 0 of A is grey
    text.replace(line, text.find(' ', line) - line, "0.5");
    Opened opened;
    const Message refused = OpenMemoryText(opened.session, text, "changed.memory");
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("the continuous state of neuron 0 must be a number from -1 to 1 of "
                            "the sign of its state, not \"0.5\""),
              std::string::npos)
        << *refused;
    EXPECT_TRUE(opened.session.Main.Stored.empty());
}

TEST(MemoryOfADenseRule, IsRefusedInFormatsBeforeFour) {
    Opened saved;
    saved.Play("letter A\nlearn\nrule dense-poly 3\n");
    std::string text = MemoryText(saved.session);
    text.replace(0, 16, "mnemora memory 3");
    Opened opened;
    const Message refused = OpenMemoryText(opened.session, text, "old.memory");
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(
        refused->find("line 2: the storage rule \"dense-poly\" is not one this program knows"),
        std::string::npos)
        << *refused;
}

}  // namespace
}  // namespace mnemora::session
