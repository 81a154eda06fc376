/*
 * Checks how storing a pattern turns the cells of the grid into states and folds their pairwise
 * products into the weights. Patterns travel from a Pattern vector to the grid through Paint, and
 * from there into the network through StorePattern; the tests then compare weights, mostly bit for
 * bit, with the running mean of the products seen so far. The count of stored patterns drives that
 * mean and also sets the limit at which a store is refused.
 */
#include "engine/storage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "test_support.h"

namespace mnemora {
namespace {

using test::Bits;
using test::Paint;
using test::Pattern;
using test::Started;

// Paints p and stores it, expecting room in the memory. A failed ASSERT inside a helper returns
// from the helper only, so the calling test would carry on with its own checks.
void Learn(Started& s, const Pattern& p) {
    Paint(s.grid, p);
    ASSERT_EQ(StorePattern(s.net, s.grid), StoreResult::Stored);
}

TEST(StorePattern, FirstPatternSetsEveryWeightToTheProductOfTheCells) {
    std::mt19937 g(1);
    const Pattern p = test::RandomPattern(g);
    Started s;
    ResetNetwork(s.net);  // states 0: the learn command must read the cells, not these
    Learn(s, p);

    EXPECT_EQ(s.net.PatternCount, 1);
    EXPECT_EQ(test::StateOf(s.net), p);
    for (int i = 0; i < NeuronCount; ++i) {
        for (int j = 0; j < NeuronCount; ++j) {
            // With one pattern the mean is the product itself, +1 or -1: p[i] = -1 and p[j] = 1
            // give -1, and the diagonal is always 1.
            ASSERT_EQ(Bits(s.net.Weights[i][j]), Bits(static_cast<float>(p[i] * p[j])))
                << i << "," << j;
        }
    }
}

TEST(StorePattern, TheAllOffGridMakesEveryWeightOne) {
    Started s;
    ClearPattern(s.net, s.grid);
    ASSERT_EQ(StorePattern(s.net, s.grid), StoreResult::Stored);
    for (const auto& row : s.net.Weights) {
        for (float w : row) {
            ASSERT_EQ(Bits(w), Bits(1.0f));
        }
    }
}

TEST(StorePattern, LeavesPotentialsCellsAndTimeStepAlone) {
    Started s;
    ToggleCell(s.net, s.grid, 10);
    // A value that is neither +1 nor -1 shows up a store that copies the new states into the
    // potentials.
    s.net.Potential[20] = 0.375f;
    s.net.TimeStep = 0.7f;
    const CellGrid grid = s.grid;
    const auto potential = s.net.Potential;

    ASSERT_EQ(StorePattern(s.net, s.grid), StoreResult::Stored);

    EXPECT_EQ(s.grid, grid);
    EXPECT_EQ(s.net.Potential, potential);
    EXPECT_EQ(s.net.TimeStep, 0.7f);
}

// A pattern and its inverse give every product the same sign, so storing either of them
// again changes no weight.
TEST(StorePattern, RepeatingAPatternOrItsInverseKeepsTheWeights) {
    std::mt19937 g(2);
    const Pattern p = test::RandomPattern(g);
    // For the inverse, (-a) * (-b) = a * b. A weight w of +1 or -1 then becomes (1 * w + w) / 2 =
    // w, while the count still rises to 2.
    for (const Pattern& second : {p, test::Inverse(p)}) {
        Started s;
        Learn(s, p);
        const auto weights = s.net.Weights;
        Learn(s, second);
        EXPECT_EQ(s.net.PatternCount, 2);
        EXPECT_EQ(s.net.Weights, weights);
    }
}

// One pair of neurons, 0 and 1, seeing a given sequence of products State(0) * State(1):
// the weight is the running average with single-precision rounding after every operation.
struct ProductsCase {
    // Each entry is +1 or -1, in the order the patterns are stored.
    std::vector<int> products;
    double weight;  // the exact single-precision result
};
// GoogleTest picks this up to describe a case in its messages; {1, 1, -1} prints as ++-.
void PrintTo(const ProductsCase& c, std::ostream* os) {
    for (int p : c.products) {
        *os << (p > 0 ? '+' : '-');
    }
}

class HebbAverage : public ::testing::TestWithParam<ProductsCase> {};

TEST_P(HebbAverage, WeightOfOnePairIsTheRoundedRunningMean) {
    Started s;
    for (int product : GetParam().products) {
        Pattern p(NeuronCount, -1);
        p[0] = 1;
        // Neuron 0 is held at +1, so the product State(0) * State(1) equals the value given to
        // neuron 1.
        p[1] = product;
        Learn(s, p);
    }
    const float expected = static_cast<float>(GetParam().weight);
    EXPECT_EQ(Bits(s.net.Weights[0][1]), Bits(expected)) << s.net.Weights[0][1];
    EXPECT_EQ(Bits(s.net.Weights[1][0]), Bits(expected));
    // A neuron's product with itself is 1 in each pattern, so its mean never moves from 1.
    EXPECT_EQ(Bits(s.net.Weights[0][0]), Bits(1.0f));
}

// Each step computes (n * w + product) / (n + 1). For {1, 1, 1, -1, -1} the weight stays 1 for
// three patterns, then becomes (3 - 1) / 4 = 0.5 and finally (4 * 0.5 - 1) / 5 = 0.2, rounded to
// single precision.
INSTANTIATE_TEST_SUITE_P(
    Sequences, HebbAverage,
    ::testing::Values(ProductsCase{{-1}, -1.0}, ProductsCase{{1, -1}, 0.0},
                      ProductsCase{{1, 1, -1}, 0.3333333432674408},
                      ProductsCase{{1, -1, -1}, -0.3333333432674408},
                      // 3 * 0.33333334 rounds to exactly 1 before 1 is subtracted.
                      ProductsCase{{1, 1, -1, -1}, 0.0}, ProductsCase{{-1, -1, 1, 1}, 0.0},
                      ProductsCase{{1, 1, 1, -1}, 0.5},
                      ProductsCase{{1, 1, 1, 1, -1}, 0.6000000238418579},
                      ProductsCase{{1, 1, 1, -1, -1}, 0.20000000298023224},
                      ProductsCase{{-1, -1, -1, -1, 1}, -0.6000000238418579}));

// After n patterns every weight takes one of the levels of the rounded running average.
TEST(StorePattern, WeightsTakeOnlyTheLevelsOfTheFirstFewCounts) {
    // Indexed by the number of patterns stored, hence the empty first entry. Row n lists the n + 1
    // possible means: for n = 3 the sums -3, -1, 1 and 3 are divided by 3.
    const std::vector<std::vector<double>> levels = {
        {},
        {-1, 1},
        {-1, 0, 1},
        {-1, -0.3333333432674408, 0.3333333432674408, 1},
        {-1, -0.5, 0, 0.5, 1},
        {-1, -0.6000000238418579, -0.20000000298023224, 0.20000000298023224, 0.6000000238418579, 1},
    };
    std::mt19937 g(3);
    Started s;
    for (std::size_t n = 1; n < levels.size(); ++n) {
        Learn(s, test::RandomPattern(g));
        for (int i = 0; i < NeuronCount; ++i) {
            for (int j = 0; j < NeuronCount; ++j) {
                const float w = s.net.Weights[i][j];
                bool found = false;
                for (double level : levels[n]) {
                    // Comparing bits means a weight of -0 would not match the level 0.
                    found = found || Bits(w) == Bits(static_cast<float>(level));
                }
                ASSERT_TRUE(found) << "n=" << n << " w=" << w;
            }
        }
    }
}

TEST(StorePattern, ManyPatternsKeepTheMatrixSymmetricWithUnitDiagonal) {
    std::mt19937 g(4);
    Started s;
    for (int n = 0; n < 40; ++n) {
        Learn(s, test::RandomPattern(g));
    }
    for (int i = 0; i < NeuronCount; ++i) {
        ASSERT_EQ(Bits(s.net.Weights[i][i]), Bits(1.0f));
        for (int j = 0; j < NeuronCount; ++j) {
            // Both products are the same number, so the two weights go through identical rounding
            // and must agree exactly, not just closely.
            ASSERT_EQ(Bits(s.net.Weights[i][j]), Bits(s.net.Weights[j][i]));
            ASSERT_LE(std::fabs(s.net.Weights[i][j]), 1.0f);
        }
    }
}

TEST(StorePattern, TheTwoHundredFiftySixthPatternChangesNothing) {
    std::mt19937 g(5);
    Started s;
    for (int n = 0; n < MaxPatternCount; ++n) {
        Learn(s, test::RandomPattern(g));
    }
    ASSERT_EQ(s.net.PatternCount, 255);

    // A new pattern on the grid makes the cells differ from the states, so a refused store that
    // had already read the cells would show in State.
    Paint(s.grid, test::RandomPattern(g));
    const Network before = s.net;
    EXPECT_EQ(StorePattern(s.net, s.grid), StoreResult::MemoryFull);
    EXPECT_EQ(s.net.PatternCount, 255);
    EXPECT_EQ(s.net.State, before.State);
    EXPECT_EQ(s.net.Weights, before.Weights);

    // Reset makes room again.
    ResetNetwork(s.net);
    // The reset left the grid alone, so this stores the very pattern that was refused above.
    EXPECT_EQ(StorePattern(s.net, s.grid), StoreResult::Stored);
    EXPECT_EQ(s.net.PatternCount, 1);
}

}  // namespace
}  // namespace mnemora
