// The engine against the plain reference: State, Potential and Weights must agree bit for
// bit after every learn command and every update step, whatever the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/bit_cast.h"
#include "engine/network.h"
#include "engine/recall.h"
#include "engine/storage.h"
#include "engine/update_step.h"
#include "field_kernels.h"
#include "kernel_levels.h"
#include "reference/reference.h"

namespace mnemora {
namespace {

std::uint32_t Bits(float f) {
    return BitCast<std::uint32_t>(f);
}

// Index of the first element that differs bit for bit, or -1.
int FirstStateDifference(const Network& a, const Network& b) {
    for (int i = 0; i < NeuronCount; ++i) {
        if (a.State[i] != b.State[i]) {
            return i;
        }
    }
    return -1;
}

int FirstPotentialDifference(const Network& a, const Network& b) {
    for (int i = 0; i < NeuronCount; ++i) {
        if (Bits(a.Potential[i]) != Bits(b.Potential[i])) {
            return i;
        }
    }
    return -1;
}

::testing::AssertionResult SameWeights(const Network& a, const Network& b) {
    for (int i = 0; i < NeuronCount; ++i) {
        for (int j = 0; j < NeuronCount; ++j) {
            if (Bits(a.Weights[i][j]) != Bits(b.Weights[i][j])) {
                return ::testing::AssertionFailure()
                       << "weight (" << i << ", " << j << "): engine " << a.Weights[i][j]
                       << ", reference " << b.Weights[i][j];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameNeurons(const Network& engine, const Network& ref) {
    const int s = FirstStateDifference(engine, ref);
    if (s >= 0) {
        return ::testing::AssertionFailure() << "State(" << s << "): engine " << engine.State[s]
                                             << ", reference " << ref.State[s];
    }
    const int p = FirstPotentialDifference(engine, ref);
    if (p >= 0) {
        return ::testing::AssertionFailure()
               << "Potential(" << p << "): engine " << engine.Potential[p] << " (bits " << std::hex
               << Bits(engine.Potential[p]) << "), reference " << ref.Potential[p] << " (bits "
               << Bits(ref.Potential[p]) << ")";
    }
    return ::testing::AssertionSuccess();
}

using detail::Kernels;

using test::AvailableKernels;
using test::KernelsName;

// One update rule, as the engine has it and as the reference has it.
struct Rule {
    const char* name;
    void (*engine)(Network&, Kernels);
    void (*reference)(Network&);
    bool continuous;
};

const std::array<Rule, 4> kRules = {{
    {"discrete in place", detail::UpdateDiscreteInPlace, reference::UpdateDiscreteInPlace, false},
    {"discrete two phase", detail::UpdateDiscreteTwoPhase, reference::UpdateDiscreteTwoPhase,
     false},
    {"continuous in place", detail::UpdateContinuousInPlace, reference::UpdateContinuousInPlace,
     true},
    {"continuous two phase", detail::UpdateContinuousTwoPhase, reference::UpdateContinuousTwoPhase,
     true},
}};

// The time steps the settings dialog can set: value / 10 in double, stored in single.
std::vector<float> DialogTimeSteps() {
    std::vector<float> steps;
    for (int v = 1; v <= 10; ++v) {
        steps.push_back(static_cast<float>(v / 10.0));
    }
    return steps;
}

float StepUlps(float f, int ulps) {
    const float towards =
        ulps < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    for (int k = 0; k < std::abs(ulps); ++k) {
        f = std::nextafter(f, towards);
    }
    return f;
}

// The single-precision potential in [lo, hi] at which |Transfer| passes one half, found by
// bisection over the ordered float values (Transfer is monotonic on each such interval).
float HalfCrossing(float lo, float hi) {
    const bool aboveAtLo = std::fabs(reference::Transfer(lo)) > 0.5f;
    std::uint32_t a = Bits(lo);
    std::uint32_t b = Bits(hi);
    while (b - a > 1) {
        const std::uint32_t mid = a + (b - a) / 2;
        const bool above = std::fabs(reference::Transfer(BitCast<float>(mid))) > 0.5f;
        (above == aboveAtLo ? a : b) = mid;
    }
    return BitCast<float>(b);
}

// Potentials whose outputs lie within a few parts in 2^15 of +-0.5, both signs.
std::vector<float> PotentialsNearHalfOutputs() {
    static const std::vector<float> crossings = {
        HalfCrossing(0.01f, 0.03f), HalfCrossing(0.3f, 0.45f), HalfCrossing(0.55f, 0.7f)};
    return crossings;
}

struct Generator {
    std::mt19937 gen;
    explicit Generator(std::uint32_t seed) : gen(seed) {}

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); }
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    std::int16_t Sign() { return Below(2) == 0 ? -1 : 1; }

    // A potential near one of the half-output crossings, within about +-3000 ulps.
    float NearCrossing() {
        const auto& c = PotentialsNearHalfOutputs();
        const float u = StepUlps(c[static_cast<std::size_t>(Below(3))], Below(6001) - 3000);
        return Sign() * u;
    }

    // A potential from the values the rules meet most: +-1, +-0, +-0.5, near the
    // crossings, or anywhere in [-1, 1].
    float SpecialPotential() {
        switch (Below(8)) {
            case 0:
                return static_cast<float>(Sign());
            case 1:
                return Below(2) == 0 ? 0.0f : -0.0f;
            case 2:
                return Sign() * 0.5f;
            case 3:
            case 4:
                return NearCrossing();
            default:
                return Uniform(-1.0f, 1.0f);
        }
    }
};

// Stores `count` patterns in both networks, comparing the weights after every learn
// command. Patterns are random, or close relatives of the first one, so that both
// uncorrelated and strongly correlated weights occur.
void StorePatterns(Network& engine, Network& ref, int count, Generator& g) {
    std::array<std::int16_t, NeuronCount> first{};
    for (auto& s : first) {
        s = g.Sign();
    }
    for (int p = 0; p < count; ++p) {
        for (int i = 0; i < NeuronCount; ++i) {
            const bool relative = p % 3 == 2;
            engine.State[i] =
                relative ? (g.Below(5) == 0 ? static_cast<std::int16_t>(-first[i]) : first[i])
                         : g.Sign();
        }
        ref.State = engine.State;
        ++engine.PatternCount;
        ++ref.PatternCount;
        reference::LearnHebb(ref);
        for (const Kernels k : AvailableKernels()) {
            auto learned = std::make_unique<Network>(engine);
            detail::LearnHebb(*learned, k);
            ASSERT_TRUE(SameWeights(*learned, ref))
                << "after pattern " << p + 1 << ", " << KernelsName(k) << " kernels";
        }
        LearnHebb(engine);
    }
}

enum class Start { NoisyPattern, RandomStates, Zeros, SomeZeros, NearCrossings, Special, Aligned };
const std::array<Start, 7> kStarts = {Start::NoisyPattern, Start::RandomStates,  Start::Zeros,
                                      Start::SomeZeros,    Start::NearCrossings, Start::Special,
                                      Start::Aligned};

// In the Aligned start the neurons from this index on carry outputs near +-0.5.
constexpr int kLateNeurons = 128;

const char* StartName(Start s) {
    switch (s) {
        case Start::NoisyPattern:
            return "noisy pattern";
        case Start::RandomStates:
            return "random states";
        case Start::Zeros:
            return "all zeros";
        case Start::SomeZeros:
            return "some zeros";
        case Start::NearCrossings:
            return "near the half-output crossings";
        case Start::Special:
            return "special potentials";
        case Start::Aligned:
            return "aligned";
    }
    return "?";
}

// Sets State and Potential of `net` for a start of the given kind.
void SetStart(Network& net, Start kind, Generator& g) {
    for (int i = 0; i < NeuronCount; ++i) {
        switch (kind) {
            case Start::NoisyPattern:
                // The last stored pattern with a fifth of its cells flipped, as noise leaves it.
                net.State[i] =
                    static_cast<std::int16_t>(g.Below(5) == 0 ? -net.State[i] : net.State[i]);
                if (net.State[i] == 0) {
                    net.State[i] = g.Sign();
                }
                net.Potential[i] = net.State[i];
                break;
            case Start::RandomStates:
                net.State[i] = g.Sign();
                net.Potential[i] = g.Uniform(-1.0f, 1.0f);
                break;
            case Start::Zeros:
                net.State[i] = 0;
                net.Potential[i] = 0.0f;
                break;
            case Start::SomeZeros:
                net.State[i] = static_cast<std::int16_t>(g.Below(3) - 1);
                net.Potential[i] = static_cast<float>(g.Below(3) - 1);
                break;
            case Start::NearCrossings:
                net.State[i] = g.Sign();
                net.Potential[i] = g.NearCrossing();
                break;
            case Start::Special:
                net.State[i] = static_cast<std::int16_t>(g.Below(3) - 1);
                net.Potential[i] = g.SpecialPotential();
                break;
            case Start::Aligned:
                // Every state +1, every output about +1 (a potential of -1), except the late
                // neurons, whose outputs lie near +-0.5: over weights of +1 the fields run up
                // past 128 before the late terms come.
                net.State[i] = 1;
                net.Potential[i] = i < kLateNeurons ? -1.0f : g.NearCrossing();
                break;
        }
    }
}

// Runs `steps` steps of every rule from a start of every kind, on the weights that both
// networks hold, comparing after each step.
void CompareAllRules(const Network& engineBase, const Network& refBase, Generator& g,
                     int startsPerKind, int steps) {
    for (const Rule& rule : kRules) {
        const std::vector<float> timeSteps =
            rule.continuous ? DialogTimeSteps() : std::vector<float>{1.0f};
        for (const float timeStep : timeSteps) {
            for (const Start kind : kStarts) {
                for (int n = 0; n < startsPerKind; ++n) {
                    Network ref = refBase;
                    SetStart(ref, kind, g);
                    ref.TimeStep = timeStep;
                    const std::vector<Kernels> levels = AvailableKernels();
                    std::vector<Network> engines(levels.size(), engineBase);
                    for (Network& engine : engines) {
                        engine.State = ref.State;
                        engine.Potential = ref.Potential;
                        engine.TimeStep = timeStep;
                    }
                    for (int step = 1; step <= steps; ++step) {
                        rule.reference(ref);
                        for (std::size_t k = 0; k < levels.size(); ++k) {
                            rule.engine(engines[k], levels[k]);
                            ASSERT_TRUE(SameNeurons(engines[k], ref))
                                << rule.name << ", " << KernelsName(levels[k])
                                << " kernels, TimeStep " << timeStep << ", start "
                                << StartName(kind) << " #" << n << ", step " << step;
                        }
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Hebbian weights: 0 to 32 stored patterns, and 64 where the average has long drifted.

class StoredPatterns : public ::testing::TestWithParam<int> {};

TEST_P(StoredPatterns, EveryRuleAgreesWithTheReferenceFromManyStarts) {
    const int count = GetParam();
    Generator g(static_cast<std::uint32_t>(1000 + count));
    auto engine = std::make_unique<Network>();
    auto ref = std::make_unique<Network>();
    StorePatterns(*engine, *ref, count, g);
    if (HasFatalFailure()) {
        return;
    }
    CompareAllRules(*engine, *ref, g, 2, 3);
}

INSTANTIATE_TEST_SUITE_P(Counts, StoredPatterns,
                         ::testing::Values(0, 1, 2, 3, 4, 5, 8, 13, 14, 24, 32, 64),
                         [](const auto& info) { return std::to_string(info.param); });

// After 24 and 32 patterns some weights lie an ulp away from +-0.5: check that they occur,
// so that the test above really meets them.
TEST(StoredPatterns, TwentyFourPatternsLeaveWeightsAnUlpFromOneHalf) {
    Generator g(1024);
    auto engine = std::make_unique<Network>();
    auto ref = std::make_unique<Network>();
    StorePatterns(*engine, *ref, 24, g);
    int nearHalf = 0;
    for (const auto& row : engine->Weights) {
        for (const float w : row) {
            nearHalf += std::fabs(w) != 0.5f && std::fabs(std::fabs(w) - 0.5f) < 1e-6f;
        }
    }
    EXPECT_GT(nearHalf, 0);
}

// ---------------------------------------------------------------------------------------
// Symmetric weights built from the values where the field's rounding is most delicate:
// exactly +-0.5, a few ulps either side, the edges of the band in which a term's effect
// depends on the field, and values just outside it.

std::vector<float> DelicateWeights() {
    std::vector<float> v = {0.0f, 1.0f, 0.6f, 0.2f, 1.0f / 3.0f, 0.5f};
    for (const int ulps : {-3, -2, -1, 1, 2, 3}) {
        v.push_back(StepUlps(0.5f, ulps));
    }
    for (const float d : {0x1p-15f, 0x1p-16f, 0x1p-17f, 0x1p-18f}) {
        v.push_back(0.5f - d);
        v.push_back(0.5f + d);
        v.push_back(StepUlps(0.5f - d, -1));
        v.push_back(StepUlps(0.5f - d, 1));
        v.push_back(StepUlps(0.5f + d, -1));
        v.push_back(StepUlps(0.5f + d, 1));
    }
    return v;
}

enum class Mix { Delicate, MostlyOnes, LargeFields };

class DelicateWeightsTest : public ::testing::TestWithParam<Mix> {};

TEST_P(DelicateWeightsTest, EveryRuleAgreesWithTheReference) {
    Generator g(77 + static_cast<std::uint32_t>(GetParam()));
    const std::vector<float> values = DelicateWeights();
    auto engine = std::make_unique<Network>();
    for (int i = 0; i < NeuronCount; ++i) {
        for (int j = i; j < NeuronCount; ++j) {
            float w;
            if (GetParam() == Mix::LargeFields && (j < kLateNeurons || g.Below(4) != 0)) {
                // +1 except among the late neurons: their rows have a field of about 128
                // when the delicate terms come, where a sum is rounded to 2^-16.
                engine->Weights[i][j] = 1.0f;
                engine->Weights[j][i] = 1.0f;
                continue;
            }
            if (GetParam() == Mix::MostlyOnes && g.Below(8) != 0) {
                // Mostly +1, so that fields run up to +-150 and the delicate terms meet
                // fields of every size.
                w = 1.0f;
            } else if (g.Below(4) == 0) {
                w = g.Uniform(-1.0f, 1.0f);
            } else {
                w = values[static_cast<std::size_t>(g.Below(static_cast<int>(values.size())))];
            }
            w = g.Below(2) == 0 ? w : -w;
            engine->Weights[i][j] = w;
            engine->Weights[j][i] = w;
        }
    }
    auto ref = std::make_unique<Network>(*engine);
    CompareAllRules(*engine, *ref, g, 3, 3);
}

std::string MixName(const ::testing::TestParamInfo<Mix>& info) {
    switch (info.param) {
        case Mix::Delicate:
            return "Delicate";
        case Mix::MostlyOnes:
            return "MostlyOnes";
        case Mix::LargeFields:
            return "LargeFields";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Mixes, DelicateWeightsTest,
                         ::testing::Values(Mix::Delicate, Mix::MostlyOnes, Mix::LargeFields),
                         MixName);

// The discrete rules show a field only through its sign. Here the rows from kDecisive on
// climb to 65 over their first 65 terms (every state +1), where a sum is rounded to 2^-17,
// meet one delicate term of the row's own there, and fall back so that the field ends at -1
// or 0 by that term's effect alone: the delicate term decides the sign. These rows do not
// see each other, and the other neurons hold each other at +1, so an in-place sweep keeps
// that shape throughout. Neuron 0 starts at -1 and turns +1 first, so that an in-place
// sweep sees the decisive rows change under it. Every delicate value meets some row, with
// either sign.
constexpr int kDecisive = 138;

TEST(DelicateTerms, DecideTheSignsAsTheReferenceDoes) {
    const std::vector<float> values = DelicateWeights();
    constexpr std::size_t kRows = NeuronCount - kDecisive;
    for (std::size_t offset = 0; offset < 2 * values.size(); offset += kRows) {
        auto engine = std::make_unique<Network>();
        for (int i = 0; i < NeuronCount; ++i) {
            for (int j = i; j < NeuronCount; ++j) {
                float w = 1.0f;  // i <= j < kDecisive: the rest hold each other at +1
                if (i >= kDecisive) {
                    w = 0.0f;  // two decisive neurons
                } else if (j >= kDecisive) {
                    const std::size_t own = offset + static_cast<std::size_t>(j - kDecisive);
                    const float sign = own < values.size() ? 1.0f : -1.0f;
                    // +1 effect: down 66 to -1 or 0; -1 effect: down 65 to 0 or -1.
                    const int down = sign > 0.0f ? 66 : 65;
                    w = i < 65 ? 1.0f
                               : (i == 65 ? sign * values[own % values.size()]
                                          : (i < 66 + down ? -1.0f : 0.0f));
                }
                engine->Weights[i][j] = w;
                engine->Weights[j][i] = w;
            }
        }
        engine->State.fill(1);
        engine->State[0] = -1;
        engine->Potential.fill(-1.0f);
        auto ref = std::make_unique<Network>(*engine);
        for (const Rule& rule : kRules) {
            Network r = *ref;
            rule.reference(r);
            for (const Kernels k : AvailableKernels()) {
                Network e = *engine;
                rule.engine(e, k);
                EXPECT_TRUE(SameNeurons(e, r))
                    << rule.name << ", " << KernelsName(k) << " kernels, offset " << offset;
            }
        }
    }
}

// A field of exactly 0 reached through negative partial sums: rounding a float field of
// -0.3 gives -0.0, and a potential computed from it with TimeStep 1 would be -0.0 where the
// integer field gives +0.0.
TEST(SignOfZero, AFieldOfZeroGivesAPotentialOfPlusZero) {
    auto engine = std::make_unique<Network>();
    engine->Weights[0][0] = -0.3f;
    engine->Weights[0][1] = 0.2f;
    engine->Weights[1][0] = 0.2f;
    engine->Weights[1][1] = -0.3f;
    engine->TimeStep = 1.0f;
    engine->Potential.fill(-1.0f);
    engine->State.fill(-1);
    auto ref = std::make_unique<Network>(*engine);
    for (const Rule& rule : kRules) {
        Network r = *ref;
        rule.reference(r);
        if (rule.continuous) {
            EXPECT_EQ(Bits(r.Potential[0]), Bits(0.0f)) << rule.name;
        }
        for (const Kernels k : AvailableKernels()) {
            Network e = *engine;
            rule.engine(e, k);
            EXPECT_TRUE(SameNeurons(e, r)) << rule.name << ", " << KernelsName(k) << " kernels";
        }
    }
}

// LearnHebb on states holding zeros (the Reset command leaves them): a product of 0 must add
// +0, so that a weight of -0 cannot arise from (n - 1) * W = -0 with n = 1.
TEST(LearnHebb, AgreesWithTheReferenceForStatesHoldingZeros) {
    Generator g(11);
    for (const int n : {1, 2, 7, 255}) {
        auto engine = std::make_unique<Network>();
        auto ref = std::make_unique<Network>();
        StorePatterns(*engine, *ref, 3, g);
        ASSERT_FALSE(HasFatalFailure());
        for (int i = 0; i < NeuronCount; ++i) {
            engine->State[i] = static_cast<std::int16_t>(g.Below(3) - 1);
        }
        ref->State = engine->State;
        engine->PatternCount = static_cast<std::uint8_t>(n);
        ref->PatternCount = static_cast<std::uint8_t>(n);
        reference::LearnHebb(*ref);
        for (const Kernels k : AvailableKernels()) {
            auto learned = std::make_unique<Network>(*engine);
            detail::LearnHebb(*learned, k);
            EXPECT_TRUE(SameWeights(*learned, *ref)) << "n = " << n << ", " << KernelsName(k);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Transfer and the update step.

TEST(Transfer, AgreesWithTheReferenceOverTheWholeRangeOfPotentials) {
    Generator g(5);
    std::vector<float> us = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.134f, -0.134f};
    for (int k = 0; k < 200000; ++k) {
        us.push_back(g.Uniform(-1.0f, 1.0f));
        us.push_back(g.NearCrossing());
    }
    // Tiny potentials, where 1 - e1 cancels.
    for (float u = 1e-30f; u < 1e-2f; u *= 1.37f) {
        us.push_back(u);
        us.push_back(-u);
    }
    for (const float u : us) {
        ASSERT_EQ(Bits(Transfer(u)), Bits(reference::Transfer(u))) << "u = " << u;
    }
    // The vector forms, 156 potentials at a time.
    for (const Kernels k : AvailableKernels()) {
        if (k == Kernels::Plain) {
            continue;
        }
        for (std::size_t start = 0; start + NeuronCount <= us.size(); start += NeuronCount) {
            std::array<float, NeuronCount> u{};
            std::copy_n(us.begin() + static_cast<std::ptrdiff_t>(start), NeuronCount, u.begin());
            Inputs out{};
            detail::LanesOf(k).AllTransfers(u.data(), out.data(), NeuronCount);
            for (int i = 0; i < NeuronCount; ++i) {
                ASSERT_EQ(Bits(out[i]), Bits(reference::Transfer(u[i])))
                    << "u = " << u[i] << ", " << KernelsName(k) << " kernels";
            }
        }
    }
}

TEST(UpdateStep, EveryTimingAndModeAgreesWithTheReference) {
    Generator g(9);
    auto engine = std::make_unique<Network>();
    auto ref = std::make_unique<Network>();
    StorePatterns(*engine, *ref, 5, g);
    ASSERT_FALSE(HasFatalFailure());
    for (const UpdateTiming timing : {UpdateTiming::Parallel, UpdateTiming::Sequential}) {
        for (const UpdateMode mode : {UpdateMode::Discrete, UpdateMode::Continuous}) {
            Network e = *engine;
            SetStart(e, Start::NoisyPattern, g);
            e.TimeStep = mode == UpdateMode::Discrete ? 1.0f : 0.3f;
            Network r = *ref;
            r.State = e.State;
            r.Potential = e.Potential;
            r.TimeStep = e.TimeStep;
            CellGrid eGrid;
            CellGrid rGrid;
            float eTime = 0.0f;
            float rTime = 0.0f;
            for (int step = 1; step <= 5; ++step) {
                UpdateStep(e, eGrid, eTime, timing, mode);
                reference::UpdateStep(r, rGrid, rTime, timing, mode);
                ASSERT_TRUE(SameNeurons(e, r)) << "step " << step;
                ASSERT_EQ(eGrid, rGrid) << "step " << step;
                ASSERT_EQ(Bits(eTime), Bits(rTime)) << "step " << step;
            }
        }
    }
}

}  // namespace
}  // namespace mnemora
