/*
 * Checks one neuron's rounded field, then the in-place and two-phase discrete updates, against
 * results small enough to work out by hand. The field tests mostly write weights and inputs
 * directly. The update tests start from a fresh network, usually store patterns painted on a grid,
 * set a start state, apply a rule and compare the whole state. Several expectations rest on the
 * tie rule that a field of 0 turns a neuron on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/recall.h"
#include "engine/storage.h"
#include "test_support.h"

namespace mnemora {
namespace {

using test::Pattern;
using test::Started;

// The field of neuron 0 when its row holds the given terms (inputs 1) and zeros after.
struct FieldCase {
    // Narrowed to float when written into the row, so a value near one half is tested as its
    // nearest float. At least one term is needed, since PrintTo reads the first.
    std::vector<double> terms;
    int field;
};
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.terms.size() << " terms from " << c.terms.front() << " -> " << c.field;
}

class LocalFieldRounding : public ::testing::TestWithParam<FieldCase> {};

// The running field is rounded to an integer after each term, so order matters: 1 then 0.5 gives
// 1.5 and rounds to 2, while 0.5 then 1 rounds to 0 first and ends at 1. The zeros after the terms
// leave an integer field as it is.
TEST_P(LocalFieldRounding, RoundsAfterEveryTermHalvesToEven) {
    Network net;
    Inputs x{};
    const auto& terms = GetParam().terms;
    // A longer list would write past the row and the inputs.
    ASSERT_LE(terms.size(), static_cast<std::size_t>(NeuronCount));
    for (std::size_t j = 0; j < terms.size(); ++j) {
        net.Weights[0][j] = static_cast<float>(terms[j]);
        x[j] = 1.0f;
    }
    EXPECT_EQ(LocalField(net, 0, x), GetParam().field);
}

// A term repeated count times shows how rounding accumulates: 0.6 goes to 1, then 1.6 to 2, so ten
// of them give 10 and not 6, while 1/3 falls back to 0 each time.
FieldCase Repeated(double term, int count, int field) {
    return {std::vector<double>(static_cast<std::size_t>(count), term), field};
}

INSTANTIATE_TEST_SUITE_P(Terms, LocalFieldRounding,
                         ::testing::Values(FieldCase{{1, 0.5}, 2}, FieldCase{{0.5, 1}, 1},
                                           FieldCase{{0.5, 0.5, 0.5, 0.5}, 0},
                                           FieldCase{{-1, -0.5}, -2},
                                           FieldCase{{-0.5, 0.5, -0.5}, 0}, Repeated(0.6, 10, 10),
                                           Repeated(1.0 / 3.0, 156, 0), Repeated(-1, 156, -156),
                                           Repeated(1, 156, 156),
                                           // Within half an ulp of one half the sum h + term rounds
                                           // to h + 0.5 first, and then goes to the even neighbour.
                                           FieldCase{{1, 0.4999999701976776}, 2},
                                           FieldCase{{1, 1, 0.5000000596046448}, 2},
                                           FieldCase{{0.49999997}, 0}, FieldCase{{0.50000006}, 1}));

TEST(LocalField, UsesTheInputsAsGivenIncludingZeros) {
    Network net;
    Inputs x{};
    for (int j = 0; j < NeuronCount; ++j) {
        net.Weights[7][j] = 1.0f;
        x[j] = (j % 2 == 0) ? 1.0f : 0.0f;
    }
    // Half of the 156 inputs are 1, those at even j, and each adds a weight of 1.
    EXPECT_EQ(LocalField(net, 7, x), 78);
    EXPECT_EQ(LocalField(net, 8, x), 0) << "another row";
}

// With three stored patterns only the weights of +-1 reach the field.
TEST(LocalField, TermsOfOneThirdNeverCount) {
    std::mt19937 g(11);
    Started s;
    test::StoreRandomPatterns(s.net, s.grid, g, 3);
    const Pattern state = test::RandomPattern(g);
    Inputs x;
    for (int j = 0; j < NeuronCount; ++j) {
        x[j] = static_cast<float>(state[j]);
    }
    // A third added to a whole field rounds away, as 5 + 1/3 goes back to 5, so summing just the
    // unit weights must give the same integer.
    for (int i = 0; i < NeuronCount; ++i) {
        int unitTerms = 0;
        for (int j = 0; j < NeuronCount; ++j) {
            if (std::fabs(s.net.Weights[i][j]) == 1.0f) {
                unitTerms += static_cast<int>(s.net.Weights[i][j]) * state[j];
            }
        }
        ASSERT_EQ(LocalField(s.net, i, x), unitTerms) << i;
    }
}

using Rule = void (*)(Network&);

struct NamedRule {
    const char* name;
    Rule rule;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the rule's name for the
// parameter.
void PrintTo(const NamedRule& r, std::ostream* os) {
    *os << r.name;
}

class DiscreteRule : public ::testing::TestWithParam<NamedRule> {};

// With all weights zero each field is 0, which counts as on. The potential tells the two starts
// apart: -1 when fresh, 0 after a reset.
TEST_P(DiscreteRule, WithNoPatternStoredEveryNeuronTurnsOn) {
    for (bool afterReset : {false, true}) {
        Started s;
        if (afterReset) {
            ResetNetwork(s.net);
        }
        GetParam().rule(s.net);
        EXPECT_EQ(test::StateOf(s.net), Pattern(NeuronCount, 1));
        EXPECT_EQ(s.net.Potential[0], afterReset ? 0.0f : -1.0f) << "potentials untouched";
    }
}

// With one pattern stored, each field has the sign of p at that neuron. Inverting the state
// negates the fields too, so both starts reproduce themselves under either timing.
TEST_P(DiscreteRule, AStoredPatternAndItsInverseAreFixedPoints) {
    std::mt19937 g(12);
    const Pattern p = test::RandomPattern(g);
    Started s;
    test::Paint(s.grid, p);
    StorePattern(s.net, s.grid);
    for (const Pattern& start : {p, test::Inverse(p)}) {
        test::SetStateAndPotential(s.net, start);
        GetParam().rule(s.net);
        EXPECT_EQ(test::StateOf(s.net), start);
    }
}

TEST_P(DiscreteRule, RecallsAStoredLetterFromANoisyCopy) {
    std::mt19937 g(13);
    Started s;
    const std::vector<Pattern> stored = test::StoreRandomPatterns(s.net, s.grid, g, 3);
    Pattern noisy = stored[1];
    // Flips neurons 0, 9, ..., 153, which is 18 of 156.
    for (int k = 0; k < NeuronCount; k += 9) {
        noisy[static_cast<std::size_t>(k)] = -noisy[static_cast<std::size_t>(k)];
    }
    test::SetStateAndPotential(s.net, noisy);
    for (int step = 0; step < 5; ++step) {
        GetParam().rule(s.net);
    }
    EXPECT_EQ(test::StateOf(s.net), stored[1]);
}

INSTANTIATE_TEST_SUITE_P(Both, DiscreteRule,
                         ::testing::Values(NamedRule{"InPlace", UpdateDiscreteInPlace},
                                           NamedRule{"TwoPhase", UpdateDiscreteTwoPhase}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two-phase, one stored pattern: every field is the same multiple of p, set by how many
// neurons agree with p.
TEST(UpdateDiscreteTwoPhase, GoesToThePatternOrItsInverseByMajority) {
    std::mt19937 g(14);
    const Pattern p = test::RandomPattern(g);
    struct Case {
        int agreeing;
        Pattern expected;
    };
    // With a neurons agreeing, the fields are (2a - 156) times p: 79 gives 2p, 77 gives -2p, and
    // 78 gives 0 everywhere, which turns all neurons on whatever p is.
    for (const Case& c : {Case{79, p}, Case{120, p}, Case{77, test::Inverse(p)},
                          Case{0, test::Inverse(p)}, Case{78, Pattern(NeuronCount, 1)}}) {
        // A fresh network for each case keeps the weights those of a single stored pattern.
        Started s;
        test::Paint(s.grid, p);
        StorePattern(s.net, s.grid);
        Pattern start = p;
        for (int k = c.agreeing; k < NeuronCount; ++k) {
            start[static_cast<std::size_t>(k)] = -start[static_cast<std::size_t>(k)];
        }
        test::SetStateAndPotential(s.net, start);
        UpdateDiscreteTwoPhase(s.net);
        EXPECT_EQ(test::StateOf(s.net), c.expected) << c.agreeing << " agreeing";
    }
}

// The top half stored, everything off: the two-phase rule sees 156 fields of 0 and turns
// every neuron on, while the in-place rule turns neuron 0 on and with it recalls the pattern.
TEST(DiscreteTimings, DifferOnABalancedStart) {
    const Pattern p = test::TopHalf();
    Started parallel;
    test::Paint(parallel.grid, p);
    StorePattern(parallel.net, parallel.grid);
    ClearPattern(parallel.net, parallel.grid);
    // Copied after storing and clearing, so both timings start from the same weights and state.
    Started sequential = parallel;

    UpdateDiscreteTwoPhase(parallel.net);
    // Neuron 0 sees a field of 0 and turns on, which lifts the overlap with p from 0 to 2. Later
    // neurons read that new state, so their fields take the sign of p.
    UpdateDiscreteInPlace(sequential.net);

    EXPECT_EQ(test::StateOf(parallel.net), Pattern(NeuronCount, 1));
    EXPECT_EQ(test::StateOf(sequential.net), p);
}

}  // namespace
}  // namespace mnemora
