// Runs to rest of the discrete dynamics against pressing Update step by step: the same end, the
// same number of steps, the same states, for weights of every rule and both fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/discrete_runs.h"
#include "engine/learning_rules.h"
#include "engine/sized_network.h"

namespace mnemora {
namespace {

using Pattern = std::vector<std::int16_t>;

// The run as UpdateStep makes it: a fixed point when a step changes nothing, a 2-cycle when it
// brings back the states of two steps before (from the second step on).
DiscreteRun StepByStep(SizedNetwork net, const Pattern& start, UpdateTiming timing, int limit,
                       FieldRule field) {
    const FieldSetting setting{field, ShapeOfWeights(net)};
    net.State = start;
    DiscreteRun run;
    Pattern back2;
    for (int step = 1; step <= limit; ++step) {
        const Pattern before = net.State;
        UpdateStep(net, timing, UpdateMode::Discrete, setting);
        run.Steps = step;
        run.Previous = before;
        run.State = net.State;
        if (net.State == before) {
            run.End = RunEnd::FixedPoint;
            return run;
        }
        if (step >= 2 && net.State == back2) {
            run.End = RunEnd::TwoCycle;
            return run;
        }
        back2 = before;
    }
    run.End = RunEnd::StepLimit;
    return run;
}

const char* TimingName(UpdateTiming timing) {
    return timing == UpdateTiming::Parallel ? "parallel" : "sequential";
}

// The run from `start` by `runs` ends as the one step by step does: the same end, steps and
// states. `where` names the run in a failure.
void RunsAgree(DiscreteRuns& runs, const SizedNetwork& net, const Pattern& start,
               UpdateTiming timing, int limit, FieldRule field, const std::string& where) {
    DiscreteRun fast;
    runs.Run(start, timing, limit, fast);
    const DiscreteRun slow = StepByStep(net, start, timing, limit, field);
    ASSERT_EQ(fast.End, slow.End) << where;
    ASSERT_EQ(fast.Steps, slow.Steps) << where;
    ASSERT_EQ(fast.State, slow.State) << where;
    ASSERT_EQ(fast.Previous, slow.Previous) << where;
}

struct Case {
    const char* name;
    int n;
    LearningRule rule;
    int patterns;
};

class DiscreteRunsTest : public ::testing::TestWithParam<Case> {};

TEST_P(DiscreteRunsTest, EndAsUpdateStepDoes) {
    const Case c = GetParam();
    std::mt19937 gen(static_cast<std::uint32_t>(c.n * 7 + c.patterns));
    std::vector<Pattern> stored(static_cast<std::size_t>(c.patterns), Pattern(c.n));
    for (Pattern& p : stored) {
        for (auto& s : p) {
            s = (gen() & 1) != 0 ? 1 : -1;
        }
    }
    SizedNetwork net(c.n);
    std::vector<std::int16_t> flat;
    for (const Pattern& p : stored) {
        flat.insert(flat.end(), p.begin(), p.end());
    }
    switch (c.rule) {
        case LearningRule::Hebb:
            for (const Pattern& p : stored) {
                StoreHebb(net, p);
            }
            break;
        case LearningRule::Projection:
            LearnProjection(net.Matrix(), {flat, c.n});
            break;
        case LearningRule::Storkey:
            for (const Pattern& p : stored) {
                LearnStorkey(net.Matrix(), p);
            }
            break;
        case LearningRule::DiederichOpper:
            LearnDiederichOpper(net.Matrix(), {flat, c.n}, {});
            break;
    }
    for (const FieldRule field : {FieldRule::Rounded, FieldRule::Exact}) {
        DiscreteRuns runs(net, field);
        // Every start runs under both timings one after the other and then again, as the
        // capacity experiment runs it: a run ends as its own steps do, whatever ran before.
        for (int k = 0; k < 6; ++k) {
            Pattern start = stored[static_cast<std::size_t>(k) % stored.size()];
            for (auto& s : start) {
                if (gen() % (k < 3 ? 6 : 2) == 0) {
                    s = static_cast<std::int16_t>(-s);
                }
            }
            const int limit = k == 5 ? 3 : 50;
            for (const UpdateTiming timing :
                 {UpdateTiming::Parallel, UpdateTiming::Sequential, UpdateTiming::Parallel}) {
                ASSERT_NO_FATAL_FAILURE(RunsAgree(runs, net, start, timing, limit, field,
                                                  std::string(FieldRuleName(field)) + ", " +
                                                      TimingName(timing) + ", start " +
                                                      std::to_string(k)));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DiscreteRunsTest,
    ::testing::Values(Case{"HebbFew", 156, LearningRule::Hebb, 4},
                      Case{"HebbMany", 156, LearningRule::Hebb, 40},
                      Case{"HebbOdd", 101, LearningRule::Hebb, 9},
                      Case{"HebbLarge", 300, LearningRule::Hebb, 24},
                      Case{"Projection", 156, LearningRule::Projection, 60},
                      Case{"Storkey", 99, LearningRule::Storkey, 30},
                      Case{"DiederichOpper", 120, LearningRule::DiederichOpper, 50},
                      // Beyond its capacity the rule ends unconverged with
                      // weights above 1.5 and some near a half-integer.
                      Case{"DiederichOpperOverloaded", 64, LearningRule::DiederichOpper, 120}),
    [](const auto& info) { return std::string(info.param.name); });

// Weights chosen to meet every way a rounded field can come about: whole effects of any size,
// weights at and near half-integers (whose rounding depends on the field before them), sums
// that reach the saturation at +-32767, and weights that are no number.
struct WeightCase {
    const char* name;
    int n;
    std::vector<float> values;     // each weight drawn from these
    bool symmetric = false;        // W(j, i) = W(i, j), as Hebb's rule makes them
    std::vector<float> rare = {};  // or, one time in 32, from these
};

class DiscreteRunsWeightsTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(DiscreteRunsWeightsTest, EndAsUpdateStepDoes) {
    const WeightCase c = GetParam();
    std::mt19937 gen(static_cast<std::uint32_t>(c.n + c.values.size()));
    SizedNetwork net(c.n);
    for (float& w : net.Weights) {
        w = !c.rare.empty() && gen() % 32 == 0 ? c.rare[gen() % c.rare.size()]
                                               : c.values[gen() % c.values.size()];
        if (gen() % 2 == 0) {
            w = -w;
        }
    }
    for (int i = 0; i < c.n && c.symmetric; ++i) {
        for (int j = 0; j < i; ++j) {
            net.W(j, i) = net.W(i, j);
        }
    }
    ASSERT_EQ(ShapeOfWeights(net).Symmetric, c.symmetric);
    DiscreteRuns runs(net, FieldRule::Rounded);
    for (int k = 0; k < 8; ++k) {
        Pattern start(static_cast<std::size_t>(c.n));
        for (auto& s : start) {
            s = (gen() & 1) != 0 ? 1 : -1;
        }
        for (const UpdateTiming timing : {UpdateTiming::Sequential, UpdateTiming::Parallel}) {
            ASSERT_NO_FATAL_FAILURE(
                RunsAgree(runs, net, start, timing, 30, FieldRule::Rounded,
                          std::string(TimingName(timing)) + ", start " + std::to_string(k)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rounded, DiscreteRunsWeightsTest,
    ::testing::Values(
        WeightCase{"LargeWholeEffects", 157, {0.1f, 0.7f, 1.2f, 1.7f, 2.4f, 3.6f, 7.9f}},
        // A few weights at or near halves in each row, or many.
        WeightCase{"FewHalves", 156, {0.3f, 1.1f, 2.9f}, false, {0.5f, 1.5f, 2.5f}},
        WeightCase{"FewNearHalves",
                   64,
                   {0.2f, 0.7f, 1.2f},
                   false,
                   {0.49999997f, 0.50000006f, 1.4999999f, 2.5000002f}},
        WeightCase{"HalfIntegers", 156, {0.3f, 0.5f, 1.1f, 1.5f, 2.5f, 2.9f}},
        WeightCase{
            "NearHalves", 91, {0.2f, 0.49999997f, 0.50000006f, 1.4999999f, 2.5000002f, 0.9f}},
        WeightCase{"ManyNearHalves", 60, {0.5f, 1.5f, 0.50000006f, 2.4999998f}},
        WeightCase{"Saturating", 40, {900.3f, 1400.6f, 0.5f, 0.2f}},
        // Some rows reach the saturation and the others add whole effects, or split.
        WeightCase{"SymmetricSaturating", 48, {1900.3f, 1.2f, 0.2f, 3.7f}, true},
        WeightCase{"SymmetricHalves", 50, {0.7f, 1.5f, 2.2f, 0.50000006f}, true},
        WeightCase{"SymmetricFewHalves", 50, {0.7f, 2.2f}, true, {1.5f, 0.50000006f}},
        // Whole numbers beyond 2^22 and a half just below it, in rows beside kept ones.
        WeightCase{"SymmetricHuge", 40, {0.7f, 2.5f, 1.2f}, true, {6e6f, 4194303.5f, 1e30f}},
        WeightCase{"NoNumbers",
                   33,
                   {0.7f, 1.2f, std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mnemora
