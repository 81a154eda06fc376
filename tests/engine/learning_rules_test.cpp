// The storage rules beside Hebb's: small cases worked by hand for each, and the fixed points
// each rule guarantees under the exact field.
#include "engine/learning_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/bit_cast.h"
#include "engine/field_choice.h"
#include "test_support.h"

namespace mnemora {
namespace {

using test::Bits;

// A small case: N neurons, the patterns in order, the weights the rule leaves.
struct WorkedCase {
    const char* name;
    int n;
    std::vector<std::vector<int>> patterns;
    std::vector<std::vector<double>> weights;  // row i: the weights into neuron i
    friend void PrintTo(const WorkedCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<std::int16_t> States(const WorkedCase& c) {
    std::vector<std::int16_t> states;
    for (const auto& p : c.patterns) {
        states.insert(states.end(), p.begin(), p.end());
    }
    return states;
}

// Each weight equals the worked one: bit for bit where the worked value is a float and the
// rule's double-precision sums are exact (every case but those marked "within 2^-40"), and
// otherwise within 2^-40, far below the spacing of floats at these sizes.
void ExpectWeights(const std::vector<float>& w, const WorkedCase& c, bool exact) {
    for (int i = 0; i < c.n; ++i) {
        for (int j = 0; j < c.n; ++j) {
            const float got = w[static_cast<std::size_t>(i * c.n + j)];
            const double want = c.weights[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            if (exact) {
                EXPECT_EQ(Bits(got), Bits(static_cast<float>(want))) << i << "," << j;
            } else {
                EXPECT_NEAR(got, want, std::ldexp(1.0, -40)) << i << "," << j;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// The projection rule: W is the orthogonal projector onto the patterns' span.

class ProjectionCase : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(ProjectionCase, GivesTheProjectorOntoThePatterns) {
    const WorkedCase& c = GetParam();
    std::vector<float> w(static_cast<std::size_t>(c.n * c.n), 7.0f);  // every weight rewritten
    const auto states = States(c);
    const ProjectionOutcome outcome = LearnProjection({w, c.n}, {states, c.n});
    EXPECT_TRUE(outcome.Dependent.empty());
    // Orthogonal patterns are made orthonormal exactly (lengths 2, no components to take out).
    ExpectWeights(w, c, std::string(c.name).rfind("Orthogonal", 0) == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, ProjectionCase,
    ::testing::Values(
        // One pattern p: W = p p^T / N.
        WorkedCase{"OrthogonalOnePattern",
                   4,
                   {{1, -1, 1, 1}},
                   {{0.25, -0.25, 0.25, 0.25},
                    {-0.25, 0.25, -0.25, -0.25},
                    {0.25, -0.25, 0.25, 0.25},
                    {0.25, -0.25, 0.25, 0.25}}},
        // Orthogonal patterns: W = (a a^T + b b^T) / 4, 1/2 where both agree on the pair.
        WorkedCase{"OrthogonalTwoPatterns",
                   4,
                   {{1, 1, 1, 1}, {1, 1, -1, -1}},
                   {{0.5, 0.5, 0, 0}, {0.5, 0.5, 0, 0}, {0, 0, 0.5, 0.5}, {0, 0, 0.5, 0.5}}},
        // (1, 1, 1) and (1, 1, -1) span the vectors (a, a, b): the projector onto them takes
        // the mean of the first two states and keeps the third.
        WorkedCase{"SpanOfTwoOfThree",
                   3,
                   {{1, 1, 1}, {1, 1, -1}},
                   {{0.5, 0.5, 0}, {0.5, 0.5, 0}, {0, 0, 1}}},
        // (1, 1, -1, 1), (1, -1, 1, 1), (1, 1, 1, 1): u = (1, 0, 0, -1) / sqrt 2 is orthogonal
        // to all three, so W = I - u u^T.
        WorkedCase{"ThreeOfFour",
                   4,
                   {{1, 1, -1, 1}, {1, -1, 1, 1}, {1, 1, 1, 1}},
                   {{0.5, 0, 0, 0.5}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5, 0, 0, 0.5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Projection, APatternInTheSpanOfTheOthersIsReportedAndLeftOut) {
    // (1, -1, -1, 1) = (1, 1, -1, 1) + (1, -1, 1, 1) - (1, 1, 1, 1): it adds nothing, and the
    // weights are those of the three (ThreeOfFour). So does a pattern given twice, or its
    // inverse.
    const std::vector<std::int16_t> states = {
        1,  1,  -1, 1,   // x
        1,  -1, 1,  1,   // y
        1,  1,  1,  1,   // z
        1,  -1, -1, 1,   // x + y - z
        1,  -1, 1,  1,   // y again
        -1, -1, 1,  -1,  // -x
    };
    std::vector<float> w(16);
    const ProjectionOutcome outcome = LearnProjection({w, 4}, {states, 4});
    EXPECT_EQ(outcome.Dependent, (std::vector<int>{3, 4, 5}));
    EXPECT_NEAR(w[0], 0.5f, 1e-12);
    EXPECT_NEAR(w[3], 0.5f, 1e-12);
    EXPECT_NEAR(w[5], 1.0f, 1e-12);
    EXPECT_NEAR(w[1], 0.0f, 1e-12);
}

TEST(Projection, MoreThanNPatternsLeaveTheIdentityAndNoNumberIsLost) {
    // 156 random patterns span everything (for this seed), so the 4 after them add nothing
    // and W is the identity.
    std::mt19937 g(5);
    std::vector<PatternStates> patterns(160);
    for (auto& p : patterns) {
        for (auto& s : p) {
            s = (g() & 1u) != 0 ? 1 : -1;
        }
    }
    auto net = std::make_unique<Network>();
    const ProjectionOutcome outcome = StoreByProjection(*net, patterns);
    EXPECT_EQ(outcome.Dependent, (std::vector<int>{156, 157, 158, 159}));
    for (int i = 0; i < NeuronCount; ++i) {
        for (int j = 0; j < NeuronCount; ++j) {
            ASSERT_TRUE(std::isfinite(net->Weights[i][j]));
            ASSERT_NEAR(net->Weights[i][j], i == j ? 1.0 : 0.0, 1e-9) << i << "," << j;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Storkey's rule.

// The float nearest a third, less a third in double precision.
constexpr double Excess = 0.3333333432674408 - 1.0 / 3.0;

class StorkeyCase : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(StorkeyCase, LearnsOnePatternAfterAnother) {
    const WorkedCase& c = GetParam();
    std::vector<float> w(static_cast<std::size_t>(c.n * c.n), 0.0f);
    const auto states = States(c);
    for (std::size_t p = 0; p < c.patterns.size(); ++p) {
        LearnStorkey({w, c.n}, std::span(states).subspan(p * static_cast<std::size_t>(c.n),
                                                         static_cast<std::size_t>(c.n)));
    }
    ExpectWeights(w, c, true);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, StorkeyCase,
    ::testing::Values(
        // From zero weights every h is 0: W(i, j) = xi_i xi_j / N off the diagonal.
        WorkedCase{"FirstPattern",
                   4,
                   {{1, -1, 1, 1}},
                   {{0, -0.25, 0.25, 0.25},
                    {-0.25, 0, -0.25, -0.25},
                    {0.25, -0.25, 0, 0.25},
                    {0.25, -0.25, 0.25, 0}}},
        // Second pattern (1, 1, -1, -1) over W = 1/4: H = (-1/4, -1/4, 1/4, 1/4). For (0, 1):
        // h_01 = h_10 = -1/4 - 1/4 = -1/2, change (1 + 1/2 + 1/2) / 4 = 1/2, so 3/4. For
        // (0, 2): h_02 = -1/4 + 1/4 = 0 = h_20, change -1/4, so 0; likewise (0, 3), (1, 2),
        // (1, 3); (2, 3) as (0, 1).
        WorkedCase{"SecondPattern",
                   4,
                   {{1, 1, 1, 1}, {1, 1, -1, -1}},
                   {{0, 0.75, 0, 0}, {0.75, 0, 0, 0}, {0, 0, 0, 0.75}, {0, 0, 0.75, 0}}},
        // Third pattern (1, -1, 1, -1): H = (-3/4, 3/4, -3/4, 3/4). (0, 1): h_01 = h_10 = 0,
        // change -1/4, so 1/2. (0, 2): h_02 = h_20 = -3/4, change (1 + 3/4 + 3/4) / 4 = 5/8.
        // (0, 3): h_03 = -3/4, h_30 = 3/4, change (-1 - 3/4 - 3/4) / 4 = -5/8. (1, 2): -5/8;
        // (1, 3): 5/8; (2, 3): 1/2, as (0, 1).
        WorkedCase{"ThirdPattern",
                   4,
                   {{1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, 1, -1}},
                   {{0, 0.5, 0.625, -0.625},
                    {0.5, 0, -0.625, 0.625},
                    {0.625, -0.625, 0, 0.5},
                    {-0.625, 0.625, 0.5, 0}}},
        // N = 3: (1, 1, 1) gives 1/3, as the float t = 0.3333333432674408. Then (1, 1, -1):
        // h_01 = h_10 = -t, change (1 + 2t) / 3, and t + (1 + 2t) / 3 is stored as the float
        // nearest 8/9; h_02 = h_20 = t and h_12 = h_21 = t, changes -1/3 (in double
        // precision), which leave t - 1/3, the float's excess over a third (9.934e-9).
        WorkedCase{"ThirdsOfThree",
                   3,
                   {{1, 1, 1}, {1, 1, -1}},
                   {{0, 8.0 / 9.0, Excess}, {8.0 / 9.0, 0, Excess}, {Excess, Excess, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Storkey, KeepsTheWeightsSymmetricAndTheDiagonalZero) {
    std::mt19937 g(11);
    auto net = std::make_unique<Network>();
    for (int p = 0; p < 30; ++p) {
        PatternStates pattern;
        for (auto& s : pattern) {
            s = (g() & 1u) != 0 ? 1 : -1;
        }
        StoreByStorkey(*net, pattern);
    }
    EXPECT_TRUE(ShapeOfWeights(*net).Symmetric);
    for (int i = 0; i < NeuronCount; ++i) {
        ASSERT_EQ(Bits(net->Weights[i][i]), Bits(0.0f));
    }
}

// ---------------------------------------------------------------------------------------
// Diederich and Opper's rule.

struct PerceptronCase {
    WorkedCase worked;
    PerceptronSettings settings;
    PerceptronOutcome outcome;
    friend void PrintTo(const PerceptronCase& c, std::ostream* os) { *os << c.worked.name; }
};

class DiederichOpperCase : public ::testing::TestWithParam<PerceptronCase> {};

TEST_P(DiederichOpperCase, LearnsUntilEveryPatternHasTheMargin) {
    const WorkedCase& c = GetParam().worked;
    std::vector<float> w(static_cast<std::size_t>(c.n * c.n), 0.0f);
    const auto states = States(c);
    EXPECT_EQ(LearnDiederichOpper({w, c.n}, {states, c.n}, GetParam().settings),
              GetParam().outcome);
    ExpectWeights(w, c, true);
}

INSTANTIATE_TEST_SUITE_P(
    Worked, DiederichOpperCase,
    ::testing::Values(
        // Each row: h = 0, then 3/4 after one step of 1/4, 3/2 after two: the weights 1/2.
        PerceptronCase{
            {"OnePattern",
             4,
             {{1, 1, 1, 1}},
             {{0, 0.5, 0.5, 0.5}, {0.5, 0, 0.5, 0.5}, {0.5, 0.5, 0, 0.5}, {0.5, 0.5, 0.5, 0}}},
            {1.0, 100},
            {1, true}},
        // With the margin 1/2 one step of 1/4 is enough (h = 3/4).
        PerceptronCase{{"HalfTheMargin",
                        4,
                        {{1, 1, 1, 1}},
                        {{0, 0.25, 0.25, 0.25},
                         {0.25, 0, 0.25, 0.25},
                         {0.25, 0.25, 0, 0.25},
                         {0.25, 0.25, 0.25, 0}}},
                       {0.5, 100},
                       {1, true}},
        // N = 8, all on, then neurons 6 and 7 off. Row 0: the first pattern takes two steps
        // (weights 1/4, h = 7/4); the second sees h = 5/4 - 2/4 = 3/4 and takes one step
        // (3/8 from the agreeing neurons, 1/8 from 6 and 7, h = 13/8); the next sweep changes
        // nothing. Row 6: 1/4 after the first pattern; the second needs three steps of
        // -1/8 (+1/8 from neuron 7): -1/8 from 0 to 5 and 5/8 from 7, h = -11/8. In the second
        // sweep the first pattern sees h = -1/8 and takes two steps (1/8 and 7/8, h = 13/8),
        // the second then h = -1/8 and one step (0 and 1, h = -1). Rows 1 to 5 are row 0's,
        // row 7 is row 6's: not symmetric, and two sweeps.
        PerceptronCase{{"NotSymmetric",
                        8,
                        {{1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, -1, -1}},
                        {{0, 0.375, 0.375, 0.375, 0.375, 0.375, 0.125, 0.125},
                         {0.375, 0, 0.375, 0.375, 0.375, 0.375, 0.125, 0.125},
                         {0.375, 0.375, 0, 0.375, 0.375, 0.375, 0.125, 0.125},
                         {0.375, 0.375, 0.375, 0, 0.375, 0.375, 0.125, 0.125},
                         {0.375, 0.375, 0.375, 0.375, 0, 0.375, 0.125, 0.125},
                         {0.375, 0.375, 0.375, 0.375, 0.375, 0, 0.125, 0.125},
                         {0, 0, 0, 0, 0, 0, 0, 1},
                         {0, 0, 0, 0, 0, 0, 1, 0}}},
                       {1.0, 100},
                       {2, true}},
        // Neuron 3 is asked for +1 and -1 by the same inputs (1, 1, 1): no weights give both.
        // Its row swings between -1/2 and 1/2 within every sweep and ends each at -1/2; the
        // other rows end as after one sweep (their second sweep changes nothing).
        PerceptronCase{{"NeverStable",
                        4,
                        {{1, 1, 1, 1}, {1, 1, 1, -1}},
                        {{0, 0.75, 0.75, 0.25},
                         {0.75, 0, 0.75, 0.25},
                         {0.75, 0.75, 0, 0.25},
                         {-0.5, -0.5, -0.5, 0}}},
                       {1.0, 3},
                       {3, false}}),
    [](const auto& info) { return std::string(info.param.worked.name); });

// ---------------------------------------------------------------------------------------
// The fixed points the rules guarantee, under the exact field and the sign rule.

std::vector<PatternStates> RandomPatterns(unsigned seed, int count) {
    std::mt19937 g(seed);
    std::vector<PatternStates> patterns(static_cast<std::size_t>(count));
    for (auto& p : patterns) {
        for (auto& s : p) {
            s = (g() & 1u) != 0 ? 1 : -1;
        }
    }
    return patterns;
}

// Whether every pattern is a fixed point of both discrete rules under the exact field.
::testing::AssertionResult EveryPatternIsAFixedPoint(const Network& memory,
                                                     const std::vector<PatternStates>& patterns) {
    const FieldSetting exact{FieldRule::Exact, ShapeOfWeights(memory)};
    auto net = std::make_unique<Network>(memory);
    using Rule = void (*)(Network&, const FieldSetting&);
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        for (const Rule rule : {Rule(&UpdateDiscreteInPlace), Rule(&UpdateDiscreteTwoPhase)}) {
            net->State = patterns[p];
            rule(*net, exact);
            if (net->State != patterns[p]) {
                return ::testing::AssertionFailure() << "pattern " << p << " moves";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(FixedPoints, ProjectionOfIndependentPatterns) {
    for (const int count : {1, 40, 150}) {
        const auto patterns = RandomPatterns(3, count);
        auto net = std::make_unique<Network>();
        ASSERT_TRUE(StoreByProjection(*net, patterns).Dependent.empty());
        EXPECT_TRUE(ShapeOfWeights(*net).Symmetric);
        EXPECT_TRUE(EveryPatternIsAFixedPoint(*net, patterns)) << count << " patterns";
    }
}

TEST(FixedPoints, DiederichOpperOnceConverged) {
    for (const int count : {1, 40, 100}) {
        const auto patterns = RandomPatterns(4, count);
        auto net = std::make_unique<Network>();
        const PerceptronOutcome outcome = StoreByDiederichOpper(*net, patterns, {1.0, 1000});
        ASSERT_TRUE(outcome.Converged) << count << " patterns";
        EXPECT_GE(outcome.Sweeps, 1);
        EXPECT_TRUE(EveryPatternIsAFixedPoint(*net, patterns)) << count << " patterns";
        EXPECT_FALSE(count > 1 && ShapeOfWeights(*net).Symmetric);
    }
}

// The projection grown one pattern at a time, stored after every one, gives the bits of the
// projection of those patterns made at once; a pattern in the span of the ones before is left
// out alike.
TEST(Projection, GrownPatternByPatternGivesTheWeightsOfAllAtOnce) {
    for (const int n : {12, 61}) {
        std::mt19937 g(static_cast<std::uint32_t>(n));
        std::vector<std::int16_t> states;
        GrowingProjection grown(n);
        for (int p = 0; p < n + 3; ++p) {
            std::vector<std::int16_t> xi(static_cast<std::size_t>(n));
            for (auto& s : xi) {
                s = (g() & 1u) != 0 ? 1 : -1;
            }
            if (p == 3) {
                xi.assign(states.begin(), states.begin() + n);  // the first again
            }
            states.insert(states.end(), xi.begin(), xi.end());
            grown.Add(xi);
            std::vector<float> stepwise(static_cast<std::size_t>(n * n));
            std::vector<float> once(stepwise.size());
            grown.Store({stepwise, n});
            const ProjectionOutcome outcome = LearnProjection({once, n}, {states, n});
            EXPECT_EQ(grown.Dependent(), outcome.Dependent) << n << " neurons, pattern " << p;
            for (std::size_t k = 0; k < once.size(); ++k) {
                ASSERT_EQ(BitCast<std::uint32_t>(stepwise[k]), BitCast<std::uint32_t>(once[k]))
                    << n << " neurons, pattern " << p << ", weight " << k;
            }
        }
        EXPECT_EQ(grown.Dependent().front(), 3);
    }
}

// Storkey's rule written the literal way, pair by pair: one pattern xi into w.
void LiteralStorkey(std::vector<float>& literal, const std::vector<std::int16_t>& xi, int n) {
    std::vector<double> h(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) {
            if (k != i) {
                h[static_cast<std::size_t>(i)] +=
                    static_cast<double>(literal[static_cast<std::size_t>(i * n + k)]) *
                    xi[static_cast<std::size_t>(k)];
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const double a = xi[static_cast<std::size_t>(i)];
            const double b = xi[static_cast<std::size_t>(j)];
            float& wij = literal[static_cast<std::size_t>(i * n + j)];
            float& wji = literal[static_cast<std::size_t>(j * n + i)];
            const double hij = h[static_cast<std::size_t>(i)] - wij * b;
            const double hji = h[static_cast<std::size_t>(j)] - wji * a;
            const double intoI = (a * b - (a * hji + hij * b)) / n;
            const double intoJ = (b * a - (b * hij + hji * a)) / n;
            wij = static_cast<float>(wij + intoI);
            wji = static_cast<float>(wji + intoJ);
        }
    }
}

std::vector<std::int16_t> RandomStates(std::mt19937& g, int count) {
    std::vector<std::int16_t> xi(static_cast<std::size_t>(count));
    for (auto& s : xi) {
        s = (g() & 1u) != 0 ? 1 : -1;
    }
    return xi;
}

void ExpectSameBits(const std::vector<float>& a, const std::vector<float>& b,
                    const std::string& what) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        ASSERT_EQ(BitCast<std::uint32_t>(a[k]), BitCast<std::uint32_t>(b[k]))
            << what << ", weight " << k;
    }
}

// The literal rule against the engine's, which changes each row in place from sums gathered row
// after row: the same weights bit for bit.
TEST(Storkey, GivesTheLiteralRulesWeights) {
    for (const int n : {9, 37, 160}) {
        std::mt19937 g(static_cast<std::uint32_t>(n));
        std::vector<float> fast(static_cast<std::size_t>(n * n));
        std::vector<float> literal = fast;
        for (int p = 0; p < 50; ++p) {
            const std::vector<std::int16_t> xi = RandomStates(g, n);
            LearnStorkey({fast, n}, xi);
            LiteralStorkey(literal, xi, n);
        }
        ExpectSameBits(fast, literal, std::to_string(n) + " neurons");
    }
}

// Many patterns in one call, whose sums for the next pattern are gathered while the rows change
// for this one, give the literal rule's weights of them one after another: from zero, from
// weights the rule has made, and from weights of another shape (not symmetric, a self-weight),
// which the rule keeps learning the plain way.
TEST(Storkey, LearnsManyPatternsAtOnceAsOneAfterAnother) {
    enum class Start { Zero, Learnt, OtherShape };
    for (const int n : {9, 37, 160}) {
        for (const Start start : {Start::Zero, Start::Learnt, Start::OtherShape}) {
            std::mt19937 g(static_cast<std::uint32_t>(n) * 3 + static_cast<std::uint32_t>(start));
            std::vector<float> literal(static_cast<std::size_t>(n * n));
            if (start == Start::Learnt) {
                for (int p = 0; p < 7; ++p) {
                    LiteralStorkey(literal, RandomStates(g, n), n);
                }
            } else if (start == Start::OtherShape) {
                std::uniform_real_distribution<float> weight(-0.1f, 0.1f);
                for (float& w : literal) {
                    w = weight(g);
                }
            }
            std::vector<float> fast = literal;
            const std::vector<std::int16_t> states = RandomStates(g, 40 * n);
            LearnStorkey({fast, n}, PatternList{states, n});
            for (int p = 0; p < 40; ++p) {
                LiteralStorkey(
                    literal,
                    std::vector<std::int16_t>(states.begin() + p * n, states.begin() + (p + 1) * n),
                    n);
            }
            ExpectSameBits(
                fast, literal,
                std::to_string(n) + " neurons, start " + std::to_string(static_cast<int>(start)));
        }
    }
}

// The exact field's sum as its definition has it: eight running sums in double precision, sum k
// taking the terms j = k, k + 8, ..., joined as ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)).
double EightSums(const float* w, const std::vector<double>& x) {
    double s[8] = {};
    for (std::size_t j = 0; j < x.size(); ++j) {
        s[j % 8] += static_cast<double>(w[j]) * x[j];
    }
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

// Diederich and Opper's rule written the literal way: the field summed afresh for every
// question.
PerceptronOutcome LiteralDiederichOpper(std::vector<float>& w, const std::vector<std::int16_t>& xi,
                                        int n, const PerceptronSettings& settings) {
    const int count = static_cast<int>(xi.size()) / n;
    PerceptronOutcome outcome;
    for (int i = 0; i < n; ++i) {
        auto sweep = [&](bool change) {
            bool changed = false;
            for (int p = 0; p < count; ++p) {
                const double sign = xi[static_cast<std::size_t>(p * n + i)];
                for (;;) {
                    std::vector<double> x(static_cast<std::size_t>(n));
                    for (int j = 0; j < n; ++j) {
                        x[static_cast<std::size_t>(j)] =
                            j == i ? 0.0 : xi[static_cast<std::size_t>(p * n + j)];
                    }
                    if (sign * EightSums(&w[static_cast<std::size_t>(i * n)], x) >=
                        settings.Margin) {
                        break;
                    }
                    if (!change) {
                        return true;
                    }
                    changed = true;
                    for (int j = 0; j < n; ++j) {
                        if (j != i) {
                            float& v = w[static_cast<std::size_t>(i * n + j)];
                            v = static_cast<float>(static_cast<double>(v) +
                                                   sign * xi[static_cast<std::size_t>(p * n + j)] /
                                                       n);
                        }
                    }
                }
            }
            return changed;
        };
        int sweeps = 0;
        bool stable = false;
        while (!stable && sweeps < settings.SweepLimit) {
            if (sweep(true)) {
                ++sweeps;
            } else {
                stable = true;
            }
        }
        if (!stable) {
            stable = !sweep(false);
        }
        outcome.Sweeps = std::max(outcome.Sweeps, sweeps);
        outcome.Converged = outcome.Converged && stable;
    }
    return outcome;
}

// The rule follows its fields as whole numbers and sums them only near the margin: the same
// weights bit for bit as summing them every time, converged or not, and once converged every
// stored pattern reaches the margin at every neuron under the exact field.
// Large margins grow large weights, whose roundings move the fields by more than 1 / N^2: there
// a bound on how far the weights lie from whole multiples of 1 / N that is too small shows.
TEST(DiederichOpper, GivesTheLiteralRulesWeightsAndEveryMarginOnceConverged) {
    struct Case {
        int n;
        int count;
        PerceptronSettings settings;
    };
    for (const Case& c :
         {Case{16, 5, {1.0, 100}}, Case{37, 30, {1.0, 100}}, Case{37, 60, {1.0, 8}},
          Case{64, 40, {0.5, 100}}, Case{61, 30, {2.0, 50}}, Case{156, 100, {1.0, 30}},
          Case{20, 12, {1000.0, 40}}, Case{24, 16, {1000.0, 30}}}) {
        std::mt19937 g(static_cast<std::uint32_t>(c.n * 1000 + c.count));
        std::vector<std::int16_t> xi(static_cast<std::size_t>(c.n * c.count));
        for (auto& s : xi) {
            s = (g() & 1u) != 0 ? 1 : -1;
        }
        std::vector<float> fast(static_cast<std::size_t>(c.n * c.n));
        std::vector<float> literal = fast;
        const PerceptronOutcome outcome = LearnDiederichOpper({fast, c.n}, {xi, c.n}, c.settings);
        EXPECT_EQ(outcome, LiteralDiederichOpper(literal, xi, c.n, c.settings))
            << c.n << " neurons, " << c.count << " patterns";
        for (std::size_t k = 0; k < fast.size(); ++k) {
            ASSERT_EQ(BitCast<std::uint32_t>(fast[k]), BitCast<std::uint32_t>(literal[k]))
                << c.n << " neurons, " << c.count << " patterns, weight " << k;
        }
        if (!outcome.Converged) {
            continue;
        }
        for (int p = 0; p < c.count; ++p) {
            std::vector<double> x(xi.begin() + p * c.n, xi.begin() + (p + 1) * c.n);
            for (int i = 0; i < c.n; ++i) {
                EXPECT_GE(x[static_cast<std::size_t>(i)] *
                              EightSums(&fast[static_cast<std::size_t>(i * c.n)], x),
                          c.settings.Margin)
                    << "pattern " << p << ", neuron " << i;
            }
        }
    }
}

TEST(RuleAndFieldNames, ReadBackAndNothingElse) {
    for (const LearningRule rule : AllLearningRules) {
        EXPECT_EQ(LearningRuleNamed(LearningRuleName(rule)), rule);
    }
    EXPECT_STREQ(LearningRuleName(LearningRule::DiederichOpper), "diederich-opper");
    EXPECT_EQ(LearningRuleNamed("Hebb"), std::nullopt);
    EXPECT_EQ(LearningRuleNamed(""), std::nullopt);
    for (const FieldRule field : {FieldRule::Rounded, FieldRule::Exact}) {
        EXPECT_EQ(FieldRuleNamed(FieldRuleName(field)), field);
    }
    EXPECT_STREQ(FieldRuleName(FieldRule::Exact), "exact");
    EXPECT_EQ(FieldRuleNamed("Exact"), std::nullopt);
}

}  // namespace
}  // namespace mnemora
