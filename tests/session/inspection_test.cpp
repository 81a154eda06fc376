// The inspector's model and its texts: readouts, energy and its change, the history per Update
// and the run to rest one Update at a time, against values worked out by hand.
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "session/inspection.h"
#include "session/readouts.h"
#include "session/rest_run.h"
#include "session/script.h"
#include "session_test_support.h"

namespace mnemora::session {
namespace {

using testing::Even;
using testing::Fresh;
using testing::OneStoredPattern;
using testing::TopHalf;

// --- The texts -------------------------------------------------------------------------------

struct DynamicsCase {
    const char* name;
    UpdateMode mode;
    UpdateTiming timing;
    int bar;  // the time-step scroll bar moved there after the mode
    const char* text;
};
class DynamicsTextTest : public ::testing::TestWithParam<DynamicsCase> {};

TEST_P(DynamicsTextTest, NamesModeTimingAndStep) {
    const DynamicsCase& c = GetParam();
    Fresh f;
    // The mode goes first because the bar acts on the step by mode: at 5 the continuous mode shows
    // time step 0.5, while the discrete mode stays at 1. In the continuous cases the step is bar /
    // 10, so 1 gives 0.1 and 10 gives 1.
    ClickMode(f.settings, *f.net, c.mode);
    ClickTiming(f.settings, c.timing);
    MoveTimeStepBar(f.settings, *f.net, c.bar);
    EXPECT_EQ(DynamicsText(f.settings, *f.net), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DynamicsTextTest,
    ::testing::Values(DynamicsCase{"AtStart", UpdateMode::Discrete, UpdateTiming::Sequential, 1,
                                   "discrete, sequential, time step 1"},
                      DynamicsCase{"DiscreteParallel", UpdateMode::Discrete, UpdateTiming::Parallel,
                                   5, "discrete, parallel, time step 1"},
                      DynamicsCase{"ContinuousOnEntry", UpdateMode::Continuous,
                                   UpdateTiming::Sequential, 1,
                                   "continuous, sequential, time step 0.1"},
                      DynamicsCase{"ContinuousHalf", UpdateMode::Continuous, UpdateTiming::Parallel,
                                   5, "continuous, parallel, time step 0.5"},
                      DynamicsCase{"ContinuousWhole", UpdateMode::Continuous,
                                   UpdateTiming::Parallel, 10,
                                   "continuous, parallel, time step 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadoutTexts, ChangedCells) {
    // -1 stands for no Update yet and shows as a dash, which keeps it apart from an Update that
    // changed 0 cells.
    EXPECT_EQ(ChangedCellsText(-1), "\u2014");
    EXPECT_EQ(ChangedCellsText(0), "0");
    EXPECT_EQ(ChangedCellsText(31), "31");
}

TEST(ReadoutTexts, Rest) {
    EXPECT_EQ(RestReadoutText(Rest::FixedPoint), "at rest (fixed point)");
    EXPECT_EQ(RestReadoutText(Rest::TwoCycle), "2-cycle");
    EXPECT_EQ(RestReadoutText(Rest::Moving), "moving");
}

// One value goes through both texts: as an energy, and as a change, where a gain carries a plus
// sign.
struct NumberCase {
    double value;
    const char* energy;
    const char* change;
};
class EnergyTextTest : public ::testing::TestWithParam<NumberCase> {};

// Both texts round to two decimals and drop trailing zeros: -12170 / 3 = -4056.666... gives
// "-4056.67", 2.5 stays "2.5". The sign is judged after rounding: 0.004 and -0.004 both give a
// bare "0", without plus or minus, and so does -0.0.
TEST_P(EnergyTextTest, RoundsToTwoDecimals) {
    EXPECT_EQ(EnergyText(GetParam().value), GetParam().energy);
    EXPECT_EQ(EnergyChangeText(GetParam().value), GetParam().change);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnergyTextTest,
                         ::testing::Values(NumberCase{-12168.0, "-12168", "-12168"},
                                           NumberCase{-12168.0 / 3.0, "-4056", "-4056"},
                                           NumberCase{-12170.0 / 3.0, "-4056.67", "-4056.67"},
                                           NumberCase{918.0, "918", "+918"},
                                           NumberCase{2.5, "2.5", "+2.5"},
                                           NumberCase{0.0, "0", "0"}, NumberCase{-0.0, "0", "0"},
                                           NumberCase{-0.004, "0", "0"},
                                           NumberCase{0.004, "0", "0"},
                                           NumberCase{0.25, "0.25", "+0.25"}));

TEST(ReadoutTexts, UnknownEnergyChange) {
    // An unknown change is a dash, where a known change of zero is "0".
    EXPECT_EQ(EnergyChangeText(std::nullopt), "\u2014");
}

TEST(ReadoutTexts, Overlap) {
    // m follows from the distance as 1 - 2 * distance / 156: one cell off gives 154 / 156 = 0.987,
    // twelve give 132 / 156 = 0.846. The two flags mark the nearest pattern, the first for the
    // pattern itself, the second for its inverse; with neither the text ends at the counts.
    EXPECT_EQ(OverlapText({154.0 / 156.0, 1, 155}, true, false),
              "m 0.987, distance 1, inverse 155, nearest");
    EXPECT_EQ(OverlapText({-1.0, 156, 0}, false, true),
              "m -1.000, distance 156, inverse 0, nearest (inverse)");
    EXPECT_EQ(OverlapText({0.0, 78, 78}, false, false), "m 0.000, distance 78, inverse 78");
    EXPECT_EQ(OverlapText({132.0 / 156.0, 12, 144}, false, false),
              "m 0.846, distance 12, inverse 144");
}

// --- The model after a command ---------------------------------------------------------------

// With one stored pattern p every weight is p(i) p(j), so E = -1/2 (sum of State(i) p(i))^2:
// -12168 at p or its inverse, -1/2 * 150^2 = -11250 with three cells off p.
TEST(Inspection, OneStoredPatternAtThePattern) {
    auto f = OneStoredPattern();
    Inspection in;
    // The model takes in the records when Refresh is called, so the tests call it again after the
    // commands whose effect they read.
    in.Refresh(*f->net, f->main, f->settings);
    EXPECT_EQ(in.Energy(), -12168.0);
    // No Update has been seen, so there is no earlier energy to subtract.
    EXPECT_FALSE(in.EnergyChange());
    EXPECT_EQ(in.Rest(), Rest::FixedPoint);
    const Readouts& t = in.Texts();
    EXPECT_EQ(t.Dynamics, "discrete, sequential, time step 1");
    EXPECT_EQ(t.Time, "0");
    EXPECT_EQ(t.Updates, "0");
    EXPECT_EQ(t.ChangedCells, "\u2014");
    EXPECT_EQ(t.Rest, "at rest (fixed point)");
    EXPECT_EQ(t.Energy, "-12168");
    EXPECT_EQ(t.EnergyChange, "\u2014");
    ASSERT_EQ(t.Patterns.size(), 1u);
    EXPECT_EQ(t.Patterns[0], "m 1.000, distance 0, inverse 156, nearest");
}

TEST(Inspection, ThreeCellsOffAndTheUpdateBack) {
    auto f = OneStoredPattern();
    for (const int k : {0, 90, 155}) {
        // Each click turns one cell of the pattern over, so the sum of State(i) p(i) falls by 2 a
        // cell, from 156 to 150, and m is 150 / 156 = 0.962.
        ClickCell(*f->net, f->main, k);
    }
    Inspection in;
    in.Refresh(*f->net, f->main, f->settings);
    EXPECT_EQ(in.Energy(), -11250.0);
    EXPECT_EQ(in.Texts().Rest, "moving");
    EXPECT_EQ(in.Texts().Patterns[0], "m 0.962, distance 3, inverse 153, nearest");

    PressUpdate(*f->net, f->main, f->settings);
    in.Refresh(*f->net, f->main, f->settings);
    EXPECT_EQ(in.Energy(), -12168.0);
    // Energy after minus energy before: -12168 + 11250 = -918, a fall, as the state goes back to
    // the pattern.
    EXPECT_EQ(in.EnergyChange(), -918.0);
    EXPECT_EQ(in.Texts().EnergyChange, "-918");
    EXPECT_EQ(in.Texts().Updates, "1");
    EXPECT_EQ(in.Texts().ChangedCells, "3");
    EXPECT_EQ(in.Texts().Time, "1");
    EXPECT_EQ(in.Texts().Rest, "at rest (fixed point)");

    // A command that is no Update leaves the last Update's change as it was.
    ClickCell(*f->net, f->main, 5);
    // The click alone moves the energy to -11858; that step must not be reported as a change made
    // by an Update.
    in.Refresh(*f->net, f->main, f->settings);
    EXPECT_EQ(in.EnergyChange(), -918.0);
}

// Two orthogonal patterns (the top half and the even cells agree on exactly half the cells):
// the weights are (p(i) p(j) + q(i) q(j)) / 2, so at p E = -1/4 (156^2 + 0^2) = -6084.
TEST(Inspection, TwoOrthogonalPatterns) {
    Fresh f;
    f.Click(Even);
    PressLearn(*f.net, f.main);
    // Clear empties the grid but keeps the learned pattern; without it the clicks for the top half
    // would land on the even cells still drawn.
    PressClear(*f.net, f.main);
    f.Click(TopHalf);
    PressLearn(*f.net, f.main);
    Inspection in;
    in.Refresh(*f.net, f.main, f.settings);
    EXPECT_EQ(in.Energy(), -6084.0);
    ASSERT_EQ(in.Texts().Patterns.size(), 2u);
    EXPECT_EQ(in.Texts().Patterns[0], "m 0.000, distance 78, inverse 78");
    EXPECT_EQ(in.Texts().Patterns[1], "m 1.000, distance 0, inverse 156, nearest");
    // Index counts from 0 in the order of learning, so 1 is the top half.
    EXPECT_EQ(in.Nearest().Index, 1);
}

TEST(Inspection, TheInverseIsMarked) {
    auto f = OneStoredPattern();
    // Flipping all 156 cells gives -p. The energy is unchanged because the sum, now -156, enters
    // it squared, and the pattern still counts as nearest, through its inverse at distance 0.
    for (int k = 0; k < NeuronCount; ++k) {
        ClickCell(*f->net, f->main, k);
    }
    Inspection in;
    in.Refresh(*f->net, f->main, f->settings);
    EXPECT_EQ(in.Energy(), -12168.0);
    EXPECT_EQ(in.Texts().Patterns[0], "m -1.000, distance 156, inverse 0, nearest (inverse)");
}

// The rest readout for a fixed point, a 2-cycle and a moving state, in both modes.
struct RestReadoutCase {
    const char* name;
    UpdateMode mode;
    UpdateTiming timing;
    int bar;
    // Cells clicked over after the pattern is stored, so the state starts that many cells away
    // from it.
    std::vector<int> flipped;
    const char* text;
};
class RestReadoutTest : public ::testing::TestWithParam<RestReadoutCase> {};

TEST_P(RestReadoutTest, Says) {
    const RestReadoutCase& c = GetParam();
    // The readout has to come from looking ahead: no Update is pressed here, yet a fixed point, a
    // 2-cycle and a moving state are told apart.
    auto f = OneStoredPattern(c.mode, c.timing, c.bar, c.flipped);
    Inspection in;
    in.Refresh(*f->net, f->main, f->settings);
    EXPECT_EQ(in.Texts().Rest, c.text);
}

// With time step 1 the new potential is h / 156 alone. Potentials equal to p have outputs of about
// -0.999 p, since the transfer function turns round past 0.5; the fields then come to -156 p(i),
// the next potentials to -p, and the Update after that leads back. In parallel timing that is the
// 2-cycle. In sequential timing later neurons already read turned potentials, and the case expects
// a moving state.
INSTANTIATE_TEST_SUITE_P(Cases, RestReadoutTest,
                         ::testing::Values(RestReadoutCase{"DiscreteAtThePattern",
                                                           UpdateMode::Discrete,
                                                           UpdateTiming::Sequential,
                                                           1,
                                                           {},
                                                           "at rest (fixed point)"},
                                           RestReadoutCase{"DiscreteOffThePattern",
                                                           UpdateMode::Discrete,
                                                           UpdateTiming::Parallel,
                                                           1,
                                                           {0, 90, 155},
                                                           "moving"},
                                           RestReadoutCase{"ContinuousParallelStepOneSwaps",
                                                           UpdateMode::Continuous,
                                                           UpdateTiming::Parallel,
                                                           10,
                                                           {},
                                                           "2-cycle"},
                                           RestReadoutCase{"ContinuousSequentialStepOneLeaves",
                                                           UpdateMode::Continuous,
                                                           UpdateTiming::Sequential,
                                                           10,
                                                           {},
                                                           "moving"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The history -----------------------------------------------------------------------------

TEST(InspectionTrace, OnePointPerUpdateCountTheLastStateAtEach) {
    auto f = OneStoredPattern();
    // One cell off, so the first Update has something to put right and the points differ in
    // energy.
    ClickCell(*f->net, f->main, 0);
    Inspection in;
    in.Refresh(*f->net, f->main, f->settings);
    // Kept to show that adding and replacing points leaves the generation alone; it rises when
    // points are taken away.
    const std::uint64_t generation = in.Generation();
    for (int k = 0; k < 2; ++k) {
        PressUpdate(*f->net, f->main, f->settings);
        in.Refresh(*f->net, f->main, f->settings);
    }
    // Cell 0 is turned away again after the second Update, at an unchanged count of 2, so no point
    // is added.
    ClickCell(*f->net, f->main, 0);
    in.Refresh(*f->net, f->main, f->settings);
    const auto& trace = in.Trace();
    // One point for each of the counts 0, 1 and 2, although Refresh ran four times.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(trace[0].Update, 0u);
    // -1/2 * 154^2 with one cell off.
    EXPECT_EQ(trace[0].Energy, -11858.0);
    EXPECT_EQ(trace[1].Energy, -12168.0);
    // The click after the second Update replaced its point.
    EXPECT_EQ(trace[2].Update, 2u);
    EXPECT_EQ(trace[2].Energy, -11858.0);
    ASSERT_EQ(trace[2].M.size(), 1u);
    EXPECT_EQ(trace[2].M[0], 154.0 / 156.0);
    EXPECT_EQ(in.Generation(), generation);
}

TEST(InspectionTrace, ANewStartEmptiesIt) {
    auto f = OneStoredPattern();
    Inspection in;
    in.Refresh(*f->net, f->main, f->settings);
    PressUpdate(*f->net, f->main, f->settings);
    in.Refresh(*f->net, f->main, f->settings);
    const std::uint64_t generation = in.Generation();

    // The level has to be set before noise is applied. Applying it begins the count of Updates
    // anew, so the old history no longer fits and goes.
    SetNoiseLevel(f->main, 10);
    PressApplyNoise(*f->net, f->main, f->random);
    in.Refresh(*f->net, f->main, f->settings);
    ASSERT_EQ(in.Trace().size(), 1u);
    EXPECT_EQ(in.Trace()[0].Update, 0u);
    // A higher generation tells a reader that points it has already taken are gone; the test asks
    // for a rise, not for a certain step.
    EXPECT_GT(in.Generation(), generation);
    EXPECT_FALSE(in.EnergyChange());

    PressReset(*f->net, f->main);
    in.Refresh(*f->net, f->main, f->settings);
    ASSERT_EQ(in.Trace().size(), 1u);
    // Reset forgets the stored patterns, so the new first point has no overlaps.
    EXPECT_TRUE(in.Trace()[0].M.empty());
    EXPECT_TRUE(in.Texts().Patterns.empty());
    // States of 0 and weights of 0.
    EXPECT_EQ(in.Energy(), 0.0);
}

TEST(InspectionTrace, OpenedLateItStartsAtTheCountOfThatMoment) {
    auto f = OneStoredPattern();
    ClickCell(*f->net, f->main, 0);
    PressUpdate(*f->net, f->main, f->settings);
    PressUpdate(*f->net, f->main, f->settings);
    // Built after two Updates it did not see: the history begins at count 2, and with no earlier
    // energy the change is unknown.
    Inspection in;
    in.Refresh(*f->net, f->main, f->settings);
    EXPECT_EQ(in.Texts().Updates, "2");
    EXPECT_FALSE(in.EnergyChange());
    ASSERT_EQ(in.Trace().size(), 1u);
    EXPECT_EQ(in.Trace()[0].Update, 2u);
    ClickCell(*f->net, f->main, 0);
    in.Refresh(*f->net, f->main, f->settings);
    PressUpdate(*f->net, f->main, f->settings);
    in.Refresh(*f->net, f->main, f->settings);
    // The click put the state at -11858 and the Update brought it back to -12168, a change of
    // -310.
    EXPECT_EQ(in.EnergyChange(), -12168.0 + 11858.0);
    EXPECT_EQ(in.Trace().size(), 2u);
}

TEST(InspectionTrace, APatternLearnedOnTheWayJoinsAtItsCount) {
    auto f = OneStoredPattern();
    Inspection in;
    in.Refresh(*f->net, f->main, f->settings);
    PressUpdate(*f->net, f->main, f->settings);
    in.Refresh(*f->net, f->main, f->settings);
    // Learning adds no Update, so the point at count 1 is replaced, now with two overlaps, while
    // the point at count 0 keeps its one. Whoever reads the history must expect M to differ in
    // length from point to point.
    PressLearn(*f->net, f->main);
    in.Refresh(*f->net, f->main, f->settings);
    ASSERT_EQ(in.Trace().size(), 2u);
    EXPECT_EQ(in.Trace()[0].M.size(), 1u);
    EXPECT_EQ(in.Trace()[1].M.size(), 2u);
}

TEST(InspectionTrace, ThinsOutWhenFull) {
    auto f = OneStoredPattern();
    Inspection in;
    in.Refresh(*f->net, f->main, f->settings);
    const std::uint64_t generation = in.Generation();
    // The first Refresh gave the point at count 0, so this many Updates bring one point more than
    // the limit.
    for (std::size_t k = 0; k < Inspection::MaxTracePoints; ++k) {
        PressUpdate(*f->net, f->main, f->settings);
        in.Refresh(*f->net, f->main, f->settings);
    }
    // Counts 0 to 256 seen: the 257th point kept the even counts 0 to 254 of the 256 before.
    const auto& trace = in.Trace();
    // 128 even counts from 0 to 254, plus 256 itself: 129 points.
    ASSERT_EQ(trace.size(), Inspection::MaxTracePoints / 2 + 1);
    for (std::size_t k = 0; k + 1 < trace.size(); ++k) {
        EXPECT_EQ(trace[k].Update, 2 * k);
    }
    EXPECT_EQ(trace.back().Update, Inspection::MaxTracePoints);
    // Thinning takes points away and so raises the generation once; the point added afterwards
    // does not.
    EXPECT_EQ(in.Generation(), generation + 1);
    // Then it fills up again one point an Update.
    PressUpdate(*f->net, f->main, f->settings);
    in.Refresh(*f->net, f->main, f->settings);
    EXPECT_EQ(in.Trace().size(), Inspection::MaxTracePoints / 2 + 2);
    EXPECT_EQ(in.Generation(), generation + 1);
}

// Every Update inside one command is a point when the command announces it (ScriptControl's
// Updated, here as the window wires it): one stored pattern p, three cells off it (-11250),
// back at p after the first Update (-12168) and staying there.
TEST(InspectionTrace, EveryUpdateOfACommandOfManyIsAPoint) {
    for (const bool watched : {true, false}) {
        auto f = OneStoredPattern(UpdateMode::Discrete, UpdateTiming::Sequential, 1, {0, 90, 155});
        // The session refers to the records of f, so the Updates run by the command are seen
        // through f as well.
        Session session{*f->net, f->random, f->main, f->settings, {}};
        Inspection in;
        in.Refresh(*f->net, f->main, f->settings);
        ScriptControl control;
        if (watched) {
            // Called after each Update inside the command, so the model sees the states in
            // between; without it those are gone when the command returns.
            control.Updated = [&] { in.Observe(*f->net, f->main); };
        }
        Action update;
        update.kind = Action::Kind::Update;
        update.Argument = 3;
        std::ostringstream out;
        std::ostringstream err;
        // RunAction returns the error text, and an empty one means success.
        ASSERT_EQ(RunAction(session, update, out, err, &control), "");
        // When watched, the last Update was already observed, so this Refresh finds the count at 3
        // and adds no fifth point.
        in.Refresh(*f->net, f->main, f->settings);
        const auto& trace = in.Trace();
        if (watched) {
            ASSERT_EQ(trace.size(), 4u);
            for (std::size_t k = 0; k < 4; ++k) {
                EXPECT_EQ(trace[k].Update, k);
                EXPECT_EQ(trace[k].Energy, k == 0 ? -11250.0 : -12168.0);
                // Joined means that the point before is exactly one Update older; the first point
                // has none before it.
                EXPECT_EQ(trace[k].JoinsPrevious, k > 0);
            }
            EXPECT_EQ(in.EnergyChange(), 0.0);  // the third Update changed nothing
            // A run is its first index and its number of points: {0, 4} is one unbroken line over
            // all four.
            EXPECT_EQ(JoinedRuns(trace), (std::vector<TraceRun>{{0, 4}}));
        } else {
            // Seen only before and after: two points that no line may join.
            ASSERT_EQ(trace.size(), 2u);
            EXPECT_EQ(trace[1].Update, 3u);
            EXPECT_FALSE(trace[1].JoinsPrevious);
            // Three Updates lie between the two looks, so the change made by the last one alone is
            // unknown.
            EXPECT_FALSE(in.EnergyChange());
            EXPECT_EQ(JoinedRuns(trace), (std::vector<TraceRun>{{0, 1}, {1, 1}}));
        }
    }
}

TEST(InspectionTrace, ARunToRestInOneCommandIsAPointAnUpdate) {
    auto f = OneStoredPattern(UpdateMode::Discrete, UpdateTiming::Sequential, 1, {3, 4, 100});
    Session session{*f->net, f->random, f->main, f->settings, {}};
    Inspection in;
    in.Refresh(*f->net, f->main, f->settings);
    ScriptControl control;
    control.Updated = [&] { in.Observe(*f->net, f->main); };
    Action settle;
    settle.kind = Action::Kind::Settle;
    // For a settle the argument is the limit on Updates, not a number to be run.
    settle.Argument = DefaultRestLimit;
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunAction(session, settle, out, err, &control), "");
    in.Refresh(*f->net, f->main, f->settings);
    // One Update back to p, and a fixed point there.
    ASSERT_EQ(in.Trace().size(), 2u);
    EXPECT_EQ(in.Trace()[1].Update, 1u);
    EXPECT_TRUE(in.Trace()[1].JoinsPrevious);
    EXPECT_EQ(in.EnergyChange(), -12168.0 + 11250.0);
}

TEST(InspectionTrace, AThinnedHistoryJoinsNoPointsAcrossDroppedUpdates) {
    auto f = OneStoredPattern();
    Inspection in;
    in.Refresh(*f->net, f->main, f->settings);
    // One Update beyond the one that thins the history, so that a pair of neighbouring counts, 256
    // and 257, ends it.
    for (std::size_t k = 0; k < Inspection::MaxTracePoints + 1; ++k) {
        PressUpdate(*f->net, f->main, f->settings);
        in.Observe(*f->net, f->main);
    }
    // Counts 0, 2, ..., 254 kept of the first 256, then 256 and 257 one by one.
    const auto& trace = in.Trace();
    ASSERT_EQ(trace.size(), Inspection::MaxTracePoints / 2 + 2);
    std::vector<TraceRun> runs;
    // These 129 points lie two Updates apart, 256 included since 255 was dropped, so each begins a
    // run of its own.
    for (std::size_t k = 0; k < Inspection::MaxTracePoints / 2 + 1; ++k) {
        EXPECT_FALSE(trace[k].JoinsPrevious) << trace[k].Update;
        runs.push_back({k, 1});
    }
    EXPECT_EQ(trace[trace.size() - 2].Update, 256u);
    EXPECT_TRUE(trace.back().JoinsPrevious);
    // 257 follows 256 directly and lengthens the last run instead of starting one.
    runs.back().Count = 2;
    EXPECT_EQ(JoinedRuns(trace), runs);
}

TEST(InspectionTrace, AReplacedPointStaysJoined) {
    auto f = OneStoredPattern();
    Inspection in;
    in.Refresh(*f->net, f->main, f->settings);
    PressUpdate(*f->net, f->main, f->settings);
    in.Refresh(*f->net, f->main, f->settings);
    // The click replaces the point at count 1 with a new energy; it is still one Update after the
    // point at 0 and so must stay joined.
    ClickCell(*f->net, f->main, 0);
    in.Refresh(*f->net, f->main, f->settings);
    ASSERT_EQ(in.Trace().size(), 2u);
    EXPECT_TRUE(in.Trace()[1].JoinsPrevious);
    EXPECT_EQ(in.Trace()[1].Energy, -11858.0);
}

TEST(Inspection, NamesThePatternsForTheListAndTheLegend) {
    auto f = OneStoredPattern();  // drawn by hand
    Inspection in;
    in.Refresh(*f->net, f->main, f->settings);
    // A pattern without a letter is named by its number, counting from 1, though Index counts from
    // 0.
    EXPECT_EQ(in.Texts().PatternNames, std::vector<std::string>{"pattern 1"});
}

// --- The run to rest, one Update at a time ---------------------------------------------------

TEST(RestRunReadout, GoesWithTheCountOfUpdatesItRanIn) {
    struct Case {
        const char* name;
        // The command tried after the run has ended; kept says whether the readout survives it.
        std::function<void(Fresh&)> then;
        bool kept;
    };
    for (const Case& c :
         {Case{"a click", [](Fresh& f) { ClickCell(*f.net, f.main, 7); }, true},
          Case{"learn", [](Fresh& f) { PressLearn(*f.net, f.main); }, true},
          Case{"Reset", [](Fresh& f) { PressReset(*f.net, f.main); }, false},
          Case{"noise", [](Fresh& f) { PressApplyNoise(*f.net, f.main, f.random); }, false},
          Case{"a clean start",
               [](Fresh& f) {
                   Session s{*f.net, f.random, f.main, f.settings, {}};
                   StartClean(s);
               },
               false}}) {
        auto f = OneStoredPattern(UpdateMode::Discrete, UpdateTiming::Sequential, 1, {3, 4, 100});
        // Built from the window's record, the run knows which count of Updates it belongs to. A
        // click and a learn leave that count going; Reset, noise and a clean start begin it anew,
        // and the text goes.
        RestRun run(f->main);
        // Continues is asked before each press and CountPress told after it. The run does not
        // press by itself in this form, so a press left uncounted would make its text and its
        // limit wrong.
        while (run.Continues(*f->net, f->settings)) {
            PressUpdate(*f->net, f->main, f->settings);
            run.CountPress();
        }
        EXPECT_EQ(run.ReadoutText(f->main), "fixed point after 1 Update");
        c.then(*f);
        EXPECT_EQ(run.ReadoutText(f->main), c.kept ? "fixed point after 1 Update" : "") << c.name;
        // A run made without the window knows no count: its text stays.
        EXPECT_EQ(RestRun(3).ReadoutText(f->main), "running: 0 Updates");
    }
}

struct RestRunCase {
    const char* name;
    UpdateMode mode;
    UpdateTiming timing;
    int bar;
    std::vector<int> flipped;
    int limit;
    int cancelAfter;  // -1: not cancelled
    int pressed;
    std::optional<RestRunEnd> end;
    const char* text;
};
class RestRunTest : public ::testing::TestWithParam<RestRunCase> {};

TEST_P(RestRunTest, StopsForItsReason) {
    const RestRunCase& c = GetParam();
    auto f = OneStoredPattern(c.mode, c.timing, c.bar, c.flipped);
    // The same start, copied before the run changes it, for Settle to work on later.
    const auto copy = std::make_unique<Fresh>();
    *copy->net = *f->net;
    copy->main = f->main;

    RestRun run(c.limit);
    // The cancel test comes first, so that Continues is not asked once more and the run is still
    // without an end when it is cancelled. With -1 it has no effect, since Pressed counts up from
    // 0.
    while (run.Pressed() != c.cancelAfter && run.Continues(*f->net, f->settings)) {
        PressUpdate(*f->net, f->main, f->settings);
        run.CountPress();
    }
    if (c.cancelAfter >= 0) {
        EXPECT_FALSE(run.Ended());
        EXPECT_EQ(run.Text(), "running: " + std::to_string(c.cancelAfter) +
                                  (c.cancelAfter == 1 ? " Update" : " Updates"));
        run.Cancel();
    }
    EXPECT_EQ(run.Pressed(), c.pressed);
    EXPECT_EQ(run.End(), c.end);
    EXPECT_EQ(run.Text(), c.text);
    // Once ended, the run must stay ended; asking again must not set it going.
    EXPECT_FALSE(run.Continues(*f->net, f->settings));
    EXPECT_EQ(f->main.Updates, static_cast<std::uint64_t>(c.pressed));
    if (c.cancelAfter < 0) {
        // Uncancelled, it does what the lab's settle does.
        EXPECT_EQ(Settle(*copy->net, copy->main, f->settings, c.limit), c.pressed);
        EXPECT_EQ(copy->net->State, f->net->State);
        // Beat by beat, as a view runs it at its pace, it ends alike.
        auto beaten = OneStoredPattern(c.mode, c.timing, c.bar, c.flipped);
        RestRun beats(c.limit);
        int beat = 0;
        // Beat presses at most one Update through the callback and says whether it did, so Pressed
        // must match the beats counted here; the last call presses nothing and returns false.
        // Unlike the loop above, it needs no CountPress.
        while (beats.Beat(*beaten->net, beaten->settings,
                          [&] { PressUpdate(*beaten->net, beaten->main, beaten->settings); })) {
            EXPECT_EQ(beats.Pressed(), ++beat);
        }
        EXPECT_EQ(beats.Pressed(), c.pressed);
        EXPECT_EQ(beats.End(), c.end);
        EXPECT_EQ(beaten->net->State, f->net->State);
    }
}

// Rest is tested before the first press, so a start at a fixed point or in a 2-cycle ends after 0
// Updates. In the last two cases bar 1 gives time step 0.1 and the state is still on its way, so
// the limit of 5 ends one run and the cancel after 2 the other.
INSTANTIATE_TEST_SUITE_P(Cases, RestRunTest,
                         ::testing::Values(RestRunCase{"AtAFixedPointPressesNothing",
                                                       UpdateMode::Discrete,
                                                       UpdateTiming::Sequential,
                                                       1,
                                                       {},
                                                       200,
                                                       -1,
                                                       0,
                                                       RestRunEnd::FixedPoint,
                                                       "fixed point after 0 Updates"},
                                           RestRunCase{"OneUpdateBack",
                                                       UpdateMode::Discrete,
                                                       UpdateTiming::Sequential,
                                                       1,
                                                       {3, 4, 100},
                                                       200,
                                                       -1,
                                                       1,
                                                       RestRunEnd::FixedPoint,
                                                       "fixed point after 1 Update"},
                                           RestRunCase{"InATwoCycle",
                                                       UpdateMode::Continuous,
                                                       UpdateTiming::Parallel,
                                                       10,
                                                       {},
                                                       200,
                                                       -1,
                                                       0,
                                                       RestRunEnd::TwoCycle,
                                                       "2-cycle after 0 Updates"},
                                           RestRunCase{"TheLimit",
                                                       UpdateMode::Continuous,
                                                       UpdateTiming::Parallel,
                                                       1,
                                                       {},
                                                       5,
                                                       -1,
                                                       5,
                                                       RestRunEnd::Limit,
                                                       "stopped at the limit of 5 Updates"},
                                           RestRunCase{"Cancelled",
                                                       UpdateMode::Continuous,
                                                       UpdateTiming::Parallel,
                                                       1,
                                                       {},
                                                       200,
                                                       2,
                                                       2,
                                                       RestRunEnd::Cancelled,
                                                       "stopped by you after 2 Updates"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mnemora::session
