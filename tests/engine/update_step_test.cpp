/*
 * Checks that one update step picks the rule for the given timing and mode, repaints the grid from
 * the resulting states and adds the network's time step to the elapsed time. The rule tests copy a
 * prepared Started pair for each setting, so that all settings begin alike, and compare the
 * outcome with the rule called directly or with a result worked out by hand. The elapsed time
 * belongs to the caller and is passed in again at each step; DisplayText turns it into the text
 * that the later tests compare.
 */
#include "engine/update_step.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/recall.h"
#include "engine/storage.h"
#include "test_support.h"

namespace mnemora {
namespace {

using test::Bits;
using test::Pattern;
using test::Started;

// Ties a timing and mode to the rule that UpdateStep is expected to run for them.
struct Setting {
    UpdateTiming timing;
    UpdateMode mode;
    void (*rule)(Network&);
};

// The order matters: TheTimingsDifferOnABalancedStart refers to its results by position in this
// table.
const Setting kSettings[] = {
    {UpdateTiming::Parallel, UpdateMode::Discrete, UpdateDiscreteTwoPhase},
    {UpdateTiming::Sequential, UpdateMode::Discrete, UpdateDiscreteInPlace},
    {UpdateTiming::Parallel, UpdateMode::Continuous, UpdateContinuousTwoPhase},
    {UpdateTiming::Sequential, UpdateMode::Continuous, UpdateContinuousInPlace},
};

// Takes the network by value, so the caller's network stays as the common starting point for the
// next setting.
Network RunDirectly(Network net, void (*rule)(Network&)) {
    rule(net);
    return net;
}

// Each setting runs its own rule, on a random start and on a balanced one.
TEST(UpdateStep, ParallelRunsTheTwoPhaseRuleAndSequentialTheInPlaceRule) {
    std::mt19937 g(32);
    for (float timeStep : {0.1f, 0.6f, 1.0f}) {
        Started base;
        test::StoreRandomPatterns(base.net, base.grid, g, 3);
        // Replaces the states and potentials left by storing, so the step starts from a random
        // pattern instead of the last one learned.
        test::SetStateAndPotential(base.net, test::RandomPattern(g));
        base.net.TimeStep = timeStep;
        for (const Setting& setting : kSettings) {
            Started s = base;
            float elapsed = 0.0f;
            UpdateStep(s.net, s.grid, elapsed, setting.timing, setting.mode);
            const Network direct = RunDirectly(base.net, setting.rule);
            EXPECT_EQ(s.net.State, direct.State);
            EXPECT_EQ(s.net.Potential, direct.Potential);
        }
    }
}

// The top half stored and the grid cleared, so that the fields balance: here the two
// timings part ways in both modes.
TEST(UpdateStep, TheTimingsDifferOnABalancedStart) {
    // Each weight is p[i] * p[j] and each state is -1, so the field of neuron i is -p[i] times the
    // sum of p, which is 78 - 78 = 0. A field of 0 turns a neuron on. In parallel all neurons see
    // that 0; in sequence neuron 0 turns on first, which tips the sum to 2, so the rest of the top
    // half sees a positive field and the bottom half a negative one.
    Started base;
    test::Paint(base.grid, test::TopHalf());
    StorePattern(base.net, base.grid);
    ClearPattern(base.net, base.grid);
    std::vector<Network> results;
    for (const Setting& setting : kSettings) {
        Started s = base;
        float elapsed = 0.0f;
        UpdateStep(s.net, s.grid, elapsed, setting.timing, setting.mode);
        results.push_back(s.net);
    }
    // Discrete: parallel turns everything on, sequential recalls the pattern.
    EXPECT_EQ(test::StateOf(results[0]), Pattern(NeuronCount, 1));
    EXPECT_EQ(test::StateOf(results[1]), test::TopHalf());
    // Continuous, time step 1: parallel sees fields of 0 everywhere and turns everything on;
    // sequential sees neuron 0 fall silent first.
    EXPECT_EQ(test::StateOf(results[2]), Pattern(NeuronCount, 1));
    // Only a difference is required here; the exact states of the sequential continuous step are
    // left open.
    EXPECT_NE(test::StateOf(results[3]), test::StateOf(results[2]));
}

TEST(UpdateStep, AfterResetEverySettingTurnsEveryCellOn) {
    for (const Setting& setting : kSettings) {
        for (float timeStep : {1.0f, 0.1f}) {
            Started s;
            s.net.TimeStep = timeStep;
            test::Paint(s.grid, test::TopHalf());
            StorePattern(s.net, s.grid);
            ResetNetwork(s.net);
            ClearPattern(s.net, s.grid);
            // ClearPattern has set states and potentials to -1, so a second reset is needed to
            // bring them back to 0. With the weights at 0 as well, each field is 0, which counts
            // as on.
            ResetNetwork(s.net);
            float elapsed = 0.0f;
            UpdateStep(s.net, s.grid, elapsed, setting.timing, setting.mode);
            for (int k = 0; k < NeuronCount; ++k) {
                ASSERT_EQ(s.grid.CellColour(k), OnColour);
            }
            // Resetting keeps the time step, so the first step takes the elapsed time from 0 to
            // exactly that value.
            EXPECT_EQ(DisplayText(elapsed), DisplayText(timeStep));
        }
    }
}

// Start-up with nothing stored: a discrete step turns every cell on; a continuous one
// only decays the potentials of -1, unless the time step of 1 forgets them entirely.
TEST(UpdateStep, FromStartUpTheModesDiffer) {
    struct Case {
        UpdateMode mode;
        float timeStep;
        Colour colour;
        double potential;
    };
    // A continuous step with zero weights scales the potential by 1 minus the time step: -1 * (1 -
    // 0.1) = -0.9 stays off, while -1 * (1 - 1) = 0 counts as on. The discrete step leaves the
    // potential at -1 and turns the cell on from its field of 0.
    for (const Case& c : {Case{UpdateMode::Discrete, 1.0f, OnColour, -1.0},
                          Case{UpdateMode::Continuous, 0.1f, OffColour, -0.8999999761581421},
                          Case{UpdateMode::Continuous, 1.0f, OnColour, 0.0}}) {
        Started s;
        s.net.TimeStep = c.timeStep;
        float elapsed = 0.0f;
        UpdateStep(s.net, s.grid, elapsed, UpdateTiming::Sequential, c.mode);
        for (int k = 0; k < NeuronCount; ++k) {
            ASSERT_EQ(s.grid.CellColour(k), c.colour);
            ASSERT_EQ(Bits(s.net.Potential[k]), Bits(static_cast<float>(c.potential)));
        }
    }
}

TEST(UpdateStep, RepaintsEveryCellFromState) {
    std::mt19937 g(31);
    Started s;
    test::StoreRandomPatterns(s.net, s.grid, g, 6);
    test::Paint(s.grid, test::RandomPattern(g));
    ReadStateFromCells(s.net, s.grid);
    float elapsed = 0.0f;
    UpdateStep(s.net, s.grid, elapsed, UpdateTiming::Parallel, UpdateMode::Discrete);
    // Kept aside because reading the cells overwrites State; the two agree only if the step
    // painted each cell to match its neuron.
    const auto state = s.net.State;
    ReadStateFromCells(s.net, s.grid);
    EXPECT_EQ(s.net.State, state);
}

// The model time is a single-precision running sum of the time steps.
struct TimeCase {
    float timeStep;
    std::vector<std::string> texts;  // after steps 1, 2, ...
};
// Names a case by its time step alone, leaving the long list of texts out of the messages.
void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << "step " << c.timeStep;
}

class ElapsedTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(ElapsedTime, ShowsTheRunningSum) {
    Started s;
    s.net.TimeStep = GetParam().timeStep;
    // Declared outside the loop, so rounding errors build up from step to step as they would in a
    // long run.
    float elapsed = 0.0f;
    const auto& texts = GetParam().texts;
    for (std::size_t step = 0; step < texts.size(); ++step) {
        UpdateStep(s.net, s.grid, elapsed, UpdateTiming::Sequential, UpdateMode::Continuous);
        EXPECT_EQ(DisplayText(elapsed), texts[step]) << "step " << step + 1;
    }
}

// Thirty steps of 0.1. The single-precision sum drifts above the true value at step 8 (0.8000001)
// and below it from step 28 (2.799999); in between, seven digits hide the error.
std::vector<std::string> Tenths() {
    std::vector<std::string> t = {"0.1", "0.2", "0.3",       "0.4",       "0.5",
                                  "0.6", "0.7", "0.8000001", "0.9000001", "1"};
    for (const char* s : {"1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "1.8", "1.9", "2", "2.1",
                          "2.2", "2.3", "2.4", "2.5", "2.6", "2.7"}) {
        t.push_back(s);
    }
    for (const char* s : {"2.799999", "2.899999", "2.999999"}) {
        t.push_back(s);
    }
    return t;
}

// Sixteen steps of 0.2, ending at the first one whose rounding error reaches the seventh digit.
std::vector<std::string> Fifths() {
    std::vector<std::string> t = {"0.2", "0.4", "0.6", "0.8", "1",   "1.2", "1.4", "1.6",
                                  "1.8", "2",   "2.2", "2.4", "2.6", "2.8", "3",   "3.200001"};
    return t;
}

INSTANTIATE_TEST_SUITE_P(Steps, ElapsedTime,
                         ::testing::Values(TimeCase{1.0f, {"1", "2", "3", "4"}},
                                           TimeCase{0.1f, Tenths()}, TimeCase{0.2f, Fifths()}));

TEST(ElapsedTimeAcrossSteps, AChangeOfTimeStepDoesNotRestartTheTime) {
    Started s;
    float elapsed = 0.0f;
    std::vector<std::string> texts;
    // The sum uses whichever time step is current: 0.1 + 0.1 + 1 = 1.2. Discrete steps advance the
    // time just as continuous ones do.
    for (float timeStep : {0.1f, 0.1f, 1.0f}) {
        s.net.TimeStep = timeStep;
        UpdateStep(s.net, s.grid, elapsed, UpdateTiming::Parallel, UpdateMode::Discrete);
        texts.push_back(DisplayText(elapsed));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"0.1", "0.2", "1.2"}));
}

TEST(DisplayText, WholeNumbersArePlainDigits) {
    EXPECT_EQ(DisplayText(0), "0");
    EXPECT_EQ(DisplayText(7), "7");
    EXPECT_EQ(DisplayText(255), "255");
}

// The value is written as a double and narrowed to float in the test, so long decimals such as
// 0.10000000149011612 name one exact float.
struct FloatText {
    double value;
    const char* text;
};
void PrintTo(const FloatText& c, std::ostream* os) {
    *os << c.text;
}

class DisplayTextOfFloat : public ::testing::TestWithParam<FloatText> {};

TEST_P(DisplayTextOfFloat, SevenSignificantDigits) {
    EXPECT_EQ(DisplayText(static_cast<float>(GetParam().value)), GetParam().text);
}

// Digits past the seventh are rounded away and trailing zeros after the point dropped, so
// 1.0000001192092896 gives 1. Larger numbers are filled up with zeros: 12345678 rounds to 1234568
// and prints as 12345680. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Examples, DisplayTextOfFloat,
    ::testing::Values(FloatText{0.0, "0"}, FloatText{-0.0, "0"}, FloatText{1.0, "1"},
                      FloatText{0.10000000149011612, "0.1"}, FloatText{0.5, "0.5"},
                      FloatText{0.8000000715255737, "0.8000001"},
                      FloatText{1.0000001192092896, "1"}, FloatText{2.799999475479126, "2.799999"},
                      FloatText{123.25, "123.25"}, FloatText{0.0001, "0.0001"},
                      FloatText{1.0 / 3.0, "0.3333333"}, FloatText{9999999.0, "9999999"},
                      // From ten million on, still plain digits, never exponent notation.
                      FloatText{10000000.0, "10000000"}, FloatText{12345678.0, "12345680"},
                      FloatText{16777216.0, "16777220"},
                      FloatText{3.4028234663852886e38, "340282300000000000000000000000000000000"},
                      // An exact tie at the eighth digit goes to the even neighbour.
                      FloatText{1048576.5, "1048576"}, FloatText{1048577.5, "1048578"}));

}  // namespace
}  // namespace mnemora
