// The engine against the plain reference for networks of other sizes than the window's: N not
// a multiple of eight or sixteen (and one that is), below, near and far above 156, where the
// rounded field can pass 255 and the band of delicate terms widens. State, Potential and
// Weights must agree bit for bit on every level of kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/bit_cast.h"
#include "engine/sized_network.h"
#include "engine/storage.h"
#include "field_kernels.h"
#include "kernel_levels.h"
#include "neurons.h"
#include "reference/reference.h"
#include "scalar_rules.h"

namespace mnemora {
namespace {

using detail::Kernels;

std::uint32_t Bits(float f) {
    return BitCast<std::uint32_t>(f);
}

::testing::AssertionResult Same(const SizedNetwork& e, const SizedNetwork& r) {
    for (int i = 0; i < e.N; ++i) {
        if (e.State[i] != r.State[i]) {
            return ::testing::AssertionFailure()
                   << "State(" << i << "): engine " << e.State[i] << ", reference " << r.State[i];
        }
        if (Bits(e.Potential[i]) != Bits(r.Potential[i])) {
            return ::testing::AssertionFailure()
                   << "Potential(" << i << "): engine " << e.Potential[i] << ", reference "
                   << r.Potential[i];
        }
    }
    for (std::size_t k = 0; k < e.Weights.size(); ++k) {
        if (Bits(e.Weights[k]) != Bits(r.Weights[k])) {
            return ::testing::AssertionFailure() << "weight " << k << ": engine " << e.Weights[k]
                                                 << ", reference " << r.Weights[k];
        }
    }
    return ::testing::AssertionSuccess();
}

struct Rule {
    const char* name;
    void (*engine)(const detail::Neurons&, Kernels);
    void (*reference)(SizedNetwork&);
    bool continuous;
};

const Rule kRules[] = {
    {"discrete in place", detail::UpdateDiscreteInPlace, reference::UpdateDiscreteInPlace, false},
    {"discrete two phase", detail::UpdateDiscreteTwoPhase, reference::UpdateDiscreteTwoPhase,
     false},
    {"continuous in place", detail::UpdateContinuousInPlace, reference::UpdateContinuousInPlace,
     true},
    {"continuous two phase", detail::UpdateContinuousTwoPhase, reference::UpdateContinuousTwoPhase,
     true},
};

struct Generator {
    std::mt19937 gen;
    explicit Generator(std::uint32_t seed) : gen(seed) {}
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); }
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    std::int16_t Sign() { return Below(2) == 0 ? -1 : 1; }
};

// Starts: the last pattern stored with a fifth of it flipped; random states and potentials;
// states of -1, 0 and +1 with potentials of +-1, +-0.5, 0 and anywhere between.
void SetStart(SizedNetwork& net, int kind, Generator& g) {
    for (int i = 0; i < net.N; ++i) {
        switch (kind) {
            case 0:
                net.State[i] =
                    static_cast<std::int16_t>(g.Below(5) == 0 ? -net.State[i] : net.State[i]);
                if (net.State[i] == 0) {
                    net.State[i] = g.Sign();
                }
                net.Potential[i] = net.State[i];
                break;
            case 1:
                net.State[i] = g.Sign();
                net.Potential[i] = g.Uniform(-1.0f, 1.0f);
                break;
            default: {
                net.State[i] = static_cast<std::int16_t>(g.Below(3) - 1);
                const float special[] = {1.0f, -1.0f, 0.5f, -0.5f, 0.0f, -0.0f};
                net.Potential[i] = g.Below(3) == 0 ? g.Uniform(-1.0f, 1.0f)
                                                   : special[static_cast<std::size_t>(g.Below(6))];
                break;
            }
        }
    }
}

// Every rule from starts of every kind for `steps` steps, on the weights of `base`.
void CompareRules(const SizedNetwork& base, Generator& g, int steps) {
    for (const Rule& rule : kRules) {
        const std::vector<float> timeSteps =
            rule.continuous ? std::vector<float>{0.1f, 0.5f, 1.0f} : std::vector<float>{1.0f};
        for (const float timeStep : timeSteps) {
            for (int kind = 0; kind < 3; ++kind) {
                SizedNetwork ref = base;
                SetStart(ref, kind, g);
                ref.TimeStep = timeStep;
                const std::vector<Kernels> levels = test::AvailableKernels();
                std::vector<SizedNetwork> engines(levels.size(), ref);
                for (int step = 1; step <= steps; ++step) {
                    rule.reference(ref);
                    for (std::size_t k = 0; k < levels.size(); ++k) {
                        rule.engine(detail::NeuronsOf(engines[k]), levels[k]);
                        ASSERT_TRUE(Same(engines[k], ref))
                            << rule.name << ", N = " << base.N << ", "
                            << test::KernelsName(levels[k]) << ", time step " << timeStep
                            << ", start " << kind << ", step " << step;
                    }
                }
            }
        }
    }
}

struct Size {
    int N;
    int Patterns;
};

class SizedNetworks : public ::testing::TestWithParam<Size> {};

// Hebb's weights of a few random patterns, every learn compared, then every rule.
TEST_P(SizedNetworks, LearnAndEveryRuleAgreeWithTheReference) {
    const auto [n, count] = GetParam();
    Generator g(static_cast<std::uint32_t>(31 * n + count));
    SizedNetwork ref(n);
    const std::vector<Kernels> levels = test::AvailableKernels();
    std::vector<SizedNetwork> engines(levels.size(), SizedNetwork(n));
    for (int p = 1; p <= count; ++p) {
        for (int i = 0; i < n; ++i) {
            ref.State[i] = g.Sign();
        }
        ++ref.PatternCount;
        reference::LearnHebb(ref);
        for (std::size_t k = 0; k < engines.size(); ++k) {
            engines[k].State = ref.State;
            ++engines[k].PatternCount;
            detail::LearnHebb(detail::RowsOf(engines[k]), engines[k].State.data(),
                              engines[k].PatternCount, levels[k]);
            ASSERT_TRUE(Same(engines[k], ref))
                << "N = " << n << ", pattern " << p << ", " << test::KernelsName(levels[k]);
        }
    }
    CompareRules(ref, g, 2);
}

// Rows that fill their last vector and rows that end in one, two or three lanes of four and in
// various lanes of eight and sixteen; 157 one past the window's size, 301 past fields of 255.
INSTANTIATE_TEST_SUITE_P(Sizes, SizedNetworks,
                         ::testing::Values(Size{8, 1}, Size{11, 2}, Size{13, 3}, Size{50, 3},
                                           Size{100, 4}, Size{157, 7}, Size{160, 12}, Size{301, 5}),
                         [](const auto& info) {
                             return "N" + std::to_string(info.param.N) + "P" +
                                    std::to_string(info.param.Patterns);
                         });

// Symmetric weights mostly +1, so that fields run up to about N, with values beside +-0.5 at
// the edges of the band of delicate terms for N (wider than 156's above 254 neurons).
class SizedDelicateWeights : public ::testing::TestWithParam<int> {};

TEST_P(SizedDelicateWeights, EveryRuleAgreesWithTheReference) {
    const int n = GetParam();
    Generator g(static_cast<std::uint32_t>(n));
    const float band = detail::DelicateBand(n);
    std::vector<float> delicate = {0.5f};
    for (const float d : {band, band / 2, band * 2, band / 8}) {
        for (const float v : {0.5f - d, 0.5f + d}) {
            delicate.push_back(v);
            delicate.push_back(std::nextafter(v, 0.0f));
            delicate.push_back(std::nextafter(v, 1.0f));
        }
    }
    SizedNetwork net(n);
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j) {
            float w = 1.0f;
            const int pick = g.Below(16);
            if (pick == 0) {
                w = delicate[static_cast<std::size_t>(g.Below(static_cast<int>(delicate.size())))];
            } else if (pick == 1) {
                w = g.Uniform(-1.0f, 1.0f);
            }
            w = g.Below(8) == 0 ? -w : w;
            net.W(i, j) = w;
            net.W(j, i) = w;
        }
    }
    CompareRules(net, g, 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizedDelicateWeights, ::testing::Values(156, 301),
                         [](const auto& info) { return "N" + std::to_string(info.param); });

// A network of 156 neurons steps as the window's Network does, through the public functions.
TEST(SizedNetwork, OfTheWindowsSizeStepsAsTheNetwork) {
    Generator g(3);
    auto window = std::make_unique<Network>();
    SizedNetwork sized(NeuronCount);
    for (int p = 0; p < 9; ++p) {
        for (int i = 0; i < NeuronCount; ++i) {
            window->State[i] = g.Sign();
        }
        ++window->PatternCount;
        LearnHebb(*window);
        StoreHebb(sized, window->State);
    }
    for (int i = 0; i < NeuronCount; ++i) {
        for (int j = 0; j < NeuronCount; ++j) {
            ASSERT_EQ(Bits(sized.W(i, j)), Bits(window->Weights[i][j]));
        }
    }
    for (const UpdateTiming timing : {UpdateTiming::Parallel, UpdateTiming::Sequential}) {
        for (const UpdateMode mode : {UpdateMode::Discrete, UpdateMode::Continuous}) {
            for (int i = 0; i < NeuronCount; ++i) {
                window->State[i] = g.Sign();
                window->Potential[i] = g.Uniform(-1.0f, 1.0f);
            }
            window->TimeStep = mode == UpdateMode::Discrete ? 1.0f : 0.3f;
            std::copy(window->State.begin(), window->State.end(), sized.State.begin());
            std::copy(window->Potential.begin(), window->Potential.end(), sized.Potential.begin());
            sized.TimeStep = window->TimeStep;
            CellGrid grid;
            float time = 0.0f;
            for (int step = 0; step < 4; ++step) {
                UpdateStep(*window, grid, time, timing, mode);
                UpdateStep(sized, timing, mode);
                for (int i = 0; i < NeuronCount; ++i) {
                    ASSERT_EQ(sized.State[i], window->State[i]);
                    ASSERT_EQ(Bits(sized.Potential[i]), Bits(window->Potential[i]));
                }
            }
        }
    }
}

}  // namespace
}  // namespace mnemora
