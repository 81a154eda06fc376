#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/bit_cast.h"
#include "engine/recall.h"
#include "engine/storage.h"
#include "test_support.h"

namespace mnemora {
namespace {

using test::Bits;
using test::Pattern;
using test::Started;

struct TransferCase {
    double u;
    double value;  // to six significant digits
};
void PrintTo(const TransferCase& c, std::ostream* os) {
    *os << "u=" << c.u;
}

class TransferTable : public ::testing::TestWithParam<TransferCase> {};

TEST_P(TransferTable, MatchesToSixDigitsAndIsOdd) {
    const float u = static_cast<float>(GetParam().u);
    const double v = GetParam().value;
    EXPECT_NEAR(Transfer(u), v, 5e-7) << "u=" << u;
    EXPECT_NEAR(Transfer(-u), -v, 5e-7) << "u=" << -u;
}

INSTANTIATE_TEST_SUITE_P(
    Values, TransferTable,
    ::testing::Values(TransferCase{0.02, 0.461428}, TransferCase{0.04, 0.760061},
                      TransferCase{0.1, 0.981735}, TransferCase{0.134, 0.98934},
                      TransferCase{0.25, 0.954038}, TransferCase{0.4, 0.635149},
                      TransferCase{0.45, 0.358357}, TransferCase{0.55, -0.358357},
                      TransferCase{0.6, -0.635149}, TransferCase{0.8, -0.978026},
                      TransferCase{0.9, -0.995055}, TransferCase{1, -0.998894}));

TEST(Transfer, ZeroAtTheOriginAndExactlyZeroAtOneHalf) {
    EXPECT_EQ(Bits(Transfer(0.0f)), Bits(0.0f));
    EXPECT_EQ(Bits(Transfer(0.5f)), Bits(0.0f));
    EXPECT_EQ(Transfer(-0.5f), 0.0f);
}

// A term of weight one moves a field only where the output's magnitude exceeds one half.
TEST(Transfer, ExceedsOneHalfBetweenItsCrossings) {
    struct Band {
        float u;
        bool above;
    };
    for (const Band& b :
         {Band{0.0219f, false}, Band{0.0221f, true}, Band{0.4267f, true}, Band{0.4268f, false},
          Band{0.5732f, false}, Band{0.5733f, true}, Band{1.0f, true}}) {
        for (float sign : {1.0f, -1.0f}) {
            const float out = Transfer(sign * b.u);
            EXPECT_EQ(std::fabs(out) > 0.5f, b.above) << sign * b.u << " -> " << out;
        }
    }
}

using Rule = void (*)(Network&);
struct NamedRule {
    const char* name;
    Rule rule;
};
void PrintTo(const NamedRule& r, std::ostream* os) {
    *os << r.name;
}

class ContinuousRule : public ::testing::TestWithParam<NamedRule> {};

TEST_P(ContinuousRule, AfterResetPotentialsStayZeroAndEveryNeuronTurnsOn) {
    Started s;
    ResetNetwork(s.net);
    GetParam().rule(s.net);
    for (int i = 0; i < NeuronCount; ++i) {
        ASSERT_EQ(Bits(s.net.Potential[i]), Bits(0.0f));
        ASSERT_EQ(s.net.State[i], 1);
    }
}

// Every field is 0, so each potential only decays by (1 - TimeStep).
TEST_P(ContinuousRule, WithoutWeightsPotentialsDecay) {
    std::mt19937 g(21);
    const Pattern p = test::RandomPattern(g);
    for (float timeStep : {0.1f, 0.5f, 1.0f}) {
        Started s;
        s.net.TimeStep = timeStep;
        test::SetStateAndPotential(s.net, p);
        GetParam().rule(s.net);
        for (int i = 0; i < NeuronCount; ++i) {
            // Every field is 0: the decayed potential plus a zero (which turns -0 into +0).
            const float expected = (1.0f - timeStep) * static_cast<float>(p[i]) + 0.0f;
            ASSERT_EQ(Bits(s.net.Potential[i]), Bits(expected)) << timeStep;
            ASSERT_EQ(s.net.State[i], timeStep == 1.0f ? 1 : p[i]);
        }
    }
}

TEST_P(ContinuousRule, NeverReadsState) {
    std::mt19937 g(22);
    Started a;
    test::StoreRandomPatterns(a.net, a.grid, g, 4);
    test::SetStateAndPotential(a.net, test::RandomPattern(g));
    a.net.TimeStep = 0.3f;
    Started b = a;
    b.net.State = a.net.State;
    for (auto& v : b.net.State) {
        v = static_cast<std::int16_t>(-v);
    }
    b.net.State[0] = 0;
    GetParam().rule(a.net);
    GetParam().rule(b.net);
    EXPECT_EQ(a.net.Potential, b.net.Potential);
    EXPECT_EQ(a.net.State, b.net.State);
}

INSTANTIATE_TEST_SUITE_P(Both, ContinuousRule,
                         ::testing::Values(NamedRule{"InPlace", UpdateContinuousInPlace},
                                           NamedRule{"TwoPhase", UpdateContinuousTwoPhase}),
                         [](const auto& info) { return std::string(info.param.name); });

// One stored pattern p, with State and Potential equal to p as a letter load leaves them.
// Every output is about -0.998894 p(j), so the fields are -156 p(i).
struct OnePattern : ::testing::Test {
    Started s;
    Pattern p;
    void SetUp() override {
        std::mt19937 g(23);
        p = test::RandomPattern(g);
        test::Paint(s.grid, p);
        StorePattern(s.net, s.grid);
        test::SetStateAndPotential(s.net, p);
    }
};

TEST_F(OnePattern, TwoPhaseAtTimeStepOneAlternatesWithTheInverse) {
    s.net.TimeStep = 1.0f;
    for (int step = 1; step <= 4; ++step) {
        UpdateContinuousTwoPhase(s.net);
        const Pattern expected = step % 2 ? test::Inverse(p) : p;
        EXPECT_EQ(test::StateOf(s.net), expected) << step;
        for (int i = 0; i < NeuronCount; ++i) {
            ASSERT_EQ(Bits(s.net.Potential[i]), Bits(static_cast<float>(expected[i])));
        }
    }
}

TEST_F(OnePattern, InPlaceAtTimeStepOneSettlesOnTheInverse) {
    s.net.TimeStep = 1.0f;
    for (int step = 1; step <= 4; ++step) {
        UpdateContinuousInPlace(s.net);
        EXPECT_EQ(test::StateOf(s.net), test::Inverse(p)) << step;
    }
}

TEST_F(OnePattern, TwoPhaseAtTimeStepOneHalfFallsToZero) {
    s.net.TimeStep = 0.5f;
    for (int step = 1; step <= 3; ++step) {
        UpdateContinuousTwoPhase(s.net);
        EXPECT_EQ(test::StateOf(s.net), Pattern(NeuronCount, 1));
        for (int i = 0; i < NeuronCount; ++i) {
            ASSERT_EQ(s.net.Potential[i], 0.0f);
        }
    }
}

// At a time step of 0.1 the pattern holds, and all neurons share one value of
// p(i) * Potential(i), whose course follows the field's three bands.
TEST_F(OnePattern, TwoPhaseAtTimeStepOneTenthKeepsThePattern) {
    s.net.TimeStep = 0.1f;
    const std::vector<double> exact = {0.7999999523162842, 0.619999885559082, 0.45799991488456726};
    const std::vector<double> approx = {0.8,     0.62,     0.458,    0.4122,
                                        0.47098, 0.423882, 0.481494, 0.433344};
    for (std::size_t step = 0; step < approx.size(); ++step) {
        UpdateContinuousTwoPhase(s.net);
        ASSERT_EQ(test::StateOf(s.net), p) << step;
        const float common = static_cast<float>(p[0]) * s.net.Potential[0];
        for (int i = 0; i < NeuronCount; ++i) {
            ASSERT_EQ(Bits(static_cast<float>(p[i]) * s.net.Potential[i]), Bits(common));
        }
        if (step < exact.size()) {
            EXPECT_EQ(Bits(common), Bits(static_cast<float>(exact[step]))) << step;
        }
        EXPECT_NEAR(common, approx[step], 5e-7 * 10) << step;
    }
}

// The exponentials behind Transfer come from the C library, which differs between the native
// build (glibc) and the WebAssembly one (musl): the outputs of a million potentials spread over
// -1 .. 1 must hash as they do natively.
TEST(Transfer, TheSameBitsOnEveryBuild) {
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a over the output bits
    const std::uint32_t top = Bits(1.0f);
    for (std::uint32_t k = 0; k < 1000000; ++k) {
        const std::uint32_t magnitude =
            static_cast<std::uint32_t>(static_cast<std::uint64_t>(k) * top / 999999);
        for (const std::uint32_t bits : {magnitude, magnitude | 0x80000000u}) {
            hash = (hash ^ Bits(Transfer(BitCast<float>(bits)))) * 1099511628211u;
        }
    }
    EXPECT_EQ(hash, 5446283144336357524u);
}

}  // namespace
}  // namespace mnemora
