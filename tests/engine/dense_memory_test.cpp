// The dense memories: hand-worked fields, ties, n = 2 against Hebb's rule and the exact field,
// the exactness bounds, the exponential where a plain floating sum fails, the modern update,
// energies and shares, refusals, and a recall through the Update command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "dense_kernels.h"
#include "engine/dense_memory.h"
#include "engine/field_choice.h"
#include "engine/network.h"
#include "engine/storage.h"

namespace mnemora {
namespace {

using Counts = std::vector<std::pair<int, std::int64_t>>;

// Patterns as rows of +1 and -1.
std::vector<std::int16_t> Flat(const std::vector<std::vector<int>>& rows) {
    std::vector<std::int16_t> flat;
    for (const auto& row : rows) {
        flat.insert(flat.end(), row.begin(), row.end());
    }
    return flat;
}

struct Made {
    std::vector<std::int16_t> states;
    DenseMemory memory;
};

std::unique_ptr<Made> Make(const DenseSettings& s, const std::vector<std::vector<int>>& rows) {
    auto made = std::make_unique<Made>();
    made->states = Flat(rows);
    const int n = rows.empty() ? 1 : static_cast<int>(rows.front().size());
    DenseOutcome outcome = MakeDenseMemory(s, PatternList{made->states, n});
    EXPECT_TRUE(outcome.Memory.has_value()) << outcome.Refusal;
    made->memory = std::move(*outcome.Memory);
    return made;
}

std::vector<std::int16_t> State(const std::vector<int>& s) {
    return {s.begin(), s.end()};
}

DenseSettings Settings(DenseFunction f, int degree, OwnTerm own, double sharpness = 1.0) {
    DenseSettings s;
    s.Function = f;
    s.Degree = degree;
    s.Own = own;
    s.Sharpness = sharpness;
    return s;
}

// ---------------------------------------------------------------------------------------
// Hand-worked fields: N = 3, xi^1 = (+, +, +), xi^2 = (+, -, -), at A = (+, -, +) (overlaps
// 1 and 1) and B = (-, -, -) (overlaps -3 and 1). With the own term left out,
// h_i = sum over mu of F(x + xi_i) - F(x - xi_i); g(x) = F(x + 1) - F(x - 1) is 4x for n = 2,
// 6x^2 + 2 for n = 3, and for the rectified cube 6x^2 + 2 at x >= 1, 1 at 0, 0 below. The
// gradient sums xi_i F'(m): 2m, 3m^2, 3 max(m, 0)^2.

const std::vector<std::vector<int>> kTwo = {{1, 1, 1}, {1, -1, -1}};
const std::vector<int> kA = {1, -1, 1};
const std::vector<int> kB = {-1, -1, -1};

struct PolynomialCase {
    DenseFunction function;
    int degree;
    OwnTerm own;
    std::vector<int> state;
    std::vector<std::int64_t> fields;
};

const PolynomialCase kPolynomialCases[] = {
    // A, own term left out: x = (0, 0) at neuron 0, (2, 0) at 1, (0, 2) at 2.
    {DenseFunction::Polynomial, 2, OwnTerm::LeftOut, kA, {0, 8, -8}},
    {DenseFunction::Polynomial, 3, OwnTerm::LeftOut, kA, {4, 24, -24}},
    {DenseFunction::RectifiedPolynomial, 3, OwnTerm::LeftOut, kA, {2, 25, -25}},
    {DenseFunction::Polynomial, 2, OwnTerm::Included, kA, {4, 0, 0}},
    {DenseFunction::Polynomial, 3, OwnTerm::Included, kA, {6, 0, 0}},
    {DenseFunction::RectifiedPolynomial, 3, OwnTerm::Included, kA, {6, 0, 0}},
    // B: x = (-2, 2) at neuron 0, (-2, 0) at 1 and 2.
    {DenseFunction::Polynomial, 2, OwnTerm::LeftOut, kB, {0, -8, -8}},
    {DenseFunction::Polynomial, 3, OwnTerm::LeftOut, kB, {52, 24, 24}},
    {DenseFunction::RectifiedPolynomial, 3, OwnTerm::LeftOut, kB, {26, -1, -1}},
    {DenseFunction::Polynomial, 2, OwnTerm::Included, kB, {-4, -8, -8}},
    {DenseFunction::Polynomial, 3, OwnTerm::Included, kB, {30, 24, 24}},
    {DenseFunction::RectifiedPolynomial, 3, OwnTerm::Included, kB, {3, -3, -3}},
    // n = 4: g(x) = 8x^3 + 8x; at A, g(2) = 80 and g(0) = 0.
    {DenseFunction::Polynomial, 4, OwnTerm::LeftOut, kA, {0, 80, -80}},
    // 4 m^3 at B: 4 (-27) + 4 = -104 at neuron 0, -108 - 4 = -112 at 1 and 2.
    {DenseFunction::Polynomial, 4, OwnTerm::Included, kB, {-104, -112, -112}},
};

TEST(DenseMemoryTest, PolynomialFieldsWorkedByHand) {
    for (const auto& c : kPolynomialCases) {
        const auto made = Make(Settings(c.function, c.degree, c.own), kTwo);
        const DenseRecall recall = StartDenseRecall(made->memory, State(c.state));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(DensePolynomialField(made->memory, recall, i), c.fields[i])
                << DenseFunctionName(c.function) << " n = " << c.degree << ", "
                << (c.own == OwnTerm::LeftOut ? "own term left out" : "gradient") << ", neuron "
                << i;
            EXPECT_EQ(DenseDecision(made->memory, recall, i), c.fields[i] >= 0 ? 1 : -1);
        }
    }
}

struct ExponentialCase {
    OwnTerm own;
    std::vector<int> state;
    std::vector<Counts> counts;
    std::vector<int> decisions;
};

// d(x): patterns with xi_i = +1 at overlap x, less those with -1. The sign of sum d(x) e^(b x)
// is that of the count at the largest x, except where every count is 0 (a tie, +1).
const ExponentialCase kExponentialCases[] = {
    {OwnTerm::LeftOut, kA, {{{0, 2}}, {{0, -1}, {2, 1}}, {{0, 1}, {2, -1}}}, {1, 1, -1}},
    {OwnTerm::Included, kA, {{{1, 2}}, {}, {}}, {1, 1, 1}},
    {OwnTerm::LeftOut,
     kB,
     {{{-2, 1}, {2, 1}}, {{-2, 1}, {0, -1}}, {{-2, 1}, {0, -1}}},
     {1, -1, -1}},
    {OwnTerm::Included,
     kB,
     {{{-3, 1}, {1, 1}}, {{-3, 1}, {1, -1}}, {{-3, 1}, {1, -1}}},
     {1, -1, -1}},
};

TEST(DenseMemoryTest, ExponentialCountsWorkedByHand) {
    for (const double b : {1.0, 0.01, 40.0}) {
        for (const auto& c : kExponentialCases) {
            const auto made = Make(Settings(DenseFunction::Exponential, 2, c.own, b), kTwo);
            const DenseRecall recall = StartDenseRecall(made->memory, State(c.state));
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(DenseExponentialCounts(made->memory, recall, i), c.counts[i])
                    << "neuron " << i;
                EXPECT_EQ(DenseDecision(made->memory, recall, i), c.decisions[i])
                    << "b = " << b << ", neuron " << i;
            }
        }
    }
}

// xi^1 = (+, +, +) and xi^3 = (-, +, +) differ at neuron 0 alone: with its own term left out
// both overlaps are 2 there, whatever sigma_0, and their terms cancel exactly for every F. The
// tie gives +1, so a -1 turns into +1.
TEST(DenseMemoryTest, TiesGivePlusOne) {
    const std::vector<std::vector<int>> rows = {{1, 1, 1}, {-1, 1, 1}};
    const DenseSettings kinds[] = {
        Settings(DenseFunction::Polynomial, 2, OwnTerm::LeftOut),
        Settings(DenseFunction::Polynomial, 3, OwnTerm::LeftOut),
        Settings(DenseFunction::RectifiedPolynomial, 5, OwnTerm::LeftOut),
        Settings(DenseFunction::Exponential, 2, OwnTerm::LeftOut, 1.0),
        Settings(DenseFunction::Exponential, 2, OwnTerm::LeftOut, 0x1p-200),
    };
    for (const DenseSettings& s : kinds) {
        const auto made = Make(s, rows);
        for (const int s0 : {1, -1}) {
            DenseRecall recall = StartDenseRecall(made->memory, State({s0, 1, 1}));
            if (s.Function == DenseFunction::Exponential) {
                EXPECT_TRUE(DenseExponentialCounts(made->memory, recall, 0).empty());
                detail::ExponentialPath path{};
                EXPECT_EQ(detail::ExponentialDecision(made->memory, recall, 0,
                                                      detail::BestKernels(), path),
                          1);
                EXPECT_EQ(path, detail::ExponentialPath::Tie);
            } else {
                EXPECT_EQ(DensePolynomialField(made->memory, recall, 0), 0);
            }
            UpdateDenseInPlace(made->memory, recall);
            EXPECT_EQ(recall.State[0], 1) << DenseFunctionName(s.Function) << " from " << s0;
        }
    }
}

// ---------------------------------------------------------------------------------------
// n = 2 is Hebb's network.

std::vector<std::vector<int>> RandomRows(std::mt19937& g, int count, int n) {
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(count), std::vector<int>(n));
    for (auto& row : rows) {
        for (int& v : row) {
            v = (g() & 1u) != 0 ? 1 : -1;
        }
    }
    return rows;
}

TEST(DenseMemoryTest, DegreeTwoIsFourTimesTheHebbSumWithoutTheSelfTerm) {
    std::mt19937 g(20);
    for (const int count : {1, 2, 3, 5, 8, 26, 100}) {
        const auto rows = RandomRows(g, count, NeuronCount);
        const auto leftOut = Make(Settings(DenseFunction::Polynomial, 2, OwnTerm::LeftOut), rows);
        const auto gradient = Make(Settings(DenseFunction::Polynomial, 2, OwnTerm::Included), rows);
        for (int trial = 0; trial < 3; ++trial) {
            const std::vector<int> state = RandomRows(g, 1, NeuronCount)[0];
            const DenseRecall a = StartDenseRecall(leftOut->memory, State(state));
            const DenseRecall b = StartDenseRecall(gradient->memory, State(state));
            for (int i = 0; i < NeuronCount; ++i) {
                // sum over j of C(i, j) sigma_j, C(i, j) = sum over mu of xi_i xi_j.
                std::int64_t hebb = 0;
                for (int j = 0; j < NeuronCount; ++j) {
                    std::int64_t c = 0;
                    for (const auto& xi : rows) {
                        c += xi[i] * xi[j];
                    }
                    hebb += c * state[j];
                }
                EXPECT_EQ(DensePolynomialField(leftOut->memory, a, i),
                          4 * (hebb - count * state[i]));
                EXPECT_EQ(DensePolynomialField(gradient->memory, b, i), 2 * hebb);
            }
        }
    }
}

// The learn command's weights are exactly C / P for P = 1, 2, 4 and 8 (from 16 on its running
// average has rounded some of them); then the
// exact field over them, times 4P with a zero diagonal and times 2P as stored, is the n = 2
// field bit for bit.
TEST(DenseMemoryTest, DegreeTwoIsTheExactFieldOverTheLearnCommandsWeights) {
    std::mt19937 g(2016);
    auto net = std::make_unique<Network>();
    auto zeroDiagonal = std::make_unique<Network>();
    CellGrid grid;
    for (const int count : {1, 2, 4, 8}) {
        const auto rows = RandomRows(g, count, NeuronCount);
        StartNetwork(*net, grid);
        for (const auto& xi : rows) {
            for (int k = 0; k < NeuronCount; ++k) {
                grid.SetCellColour(k, xi[k] > 0 ? OnColour : OffColour);
            }
            StorePattern(*net, grid);
        }
        for (int i = 0; i < NeuronCount; ++i) {
            for (int j = 0; j < NeuronCount; ++j) {
                std::int64_t c = 0;
                for (const auto& xi : rows) {
                    c += xi[i] * xi[j];
                }
                ASSERT_EQ(net->Weights[i][j], static_cast<float>(c) / static_cast<float>(count))
                    << "P = " << count << ", weight (" << i << ", " << j << ")";
            }
        }
        *zeroDiagonal = *net;
        for (int i = 0; i < NeuronCount; ++i) {
            zeroDiagonal->Weights[i][i] = 0.0f;
        }
        const auto leftOut = Make(Settings(DenseFunction::Polynomial, 2, OwnTerm::LeftOut), rows);
        const auto gradient = Make(Settings(DenseFunction::Polynomial, 2, OwnTerm::Included), rows);
        const std::vector<int> state = RandomRows(g, 1, NeuronCount)[0];
        Inputs x{};
        for (int k = 0; k < NeuronCount; ++k) {
            x[k] = static_cast<float>(state[k]);
        }
        const DenseRecall a = StartDenseRecall(leftOut->memory, State(state));
        const DenseRecall b = StartDenseRecall(gradient->memory, State(state));
        for (int i = 0; i < NeuronCount; ++i) {
            EXPECT_EQ(static_cast<double>(DensePolynomialField(leftOut->memory, a, i)),
                      4.0 * count * ExactLocalField(*zeroDiagonal, i, x));
            EXPECT_EQ(static_cast<double>(DensePolynomialField(gradient->memory, b, i)),
                      2.0 * count * ExactLocalField(*net, i, x));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Exactness bounds: P times the largest term at most 2^53. With the own term left out at
// N = 156 the largest term is 156^n - 154^n (at x = 155); for the gradient n 156^(n - 1).

TEST(DenseMemoryTest, PolynomialMemoriesAreMadeExactlyWithinTheBound) {
    struct Limit {
        int degree;
        OwnTerm own;
        int most;
    };
    const Limit limits[] = {
        {5, OwnTerm::LeftOut, 1560367},  {6, OwnTerm::LeftOut, 8388},   {7, OwnTerm::LeftOut, 46},
        {5, OwnTerm::Included, 3041734}, {6, OwnTerm::Included, 16248}, {7, OwnTerm::Included, 89},
    };
    for (const auto& l : limits) {
        for (const DenseFunction f :
             {DenseFunction::Polynomial, DenseFunction::RectifiedPolynomial}) {
            const DenseSettings s = Settings(f, l.degree, l.own);
            EXPECT_EQ(DenseRefusal(s, NeuronCount, l.most), "") << l.degree;
            EXPECT_NE(DenseRefusal(s, NeuronCount, l.most + 1), "") << l.degree;
        }
    }
    for (const int n : {2, 3, 4}) {
        EXPECT_EQ(DenseRefusal(Settings(DenseFunction::Polynomial, n, OwnTerm::LeftOut),
                               NeuronCount, MaxDensePatterns),
                  "");
    }
    EXPECT_EQ(
        DenseRefusal(Settings(DenseFunction::Polynomial, 7, OwnTerm::LeftOut), NeuronCount, 1000),
        "With n = 7 and 156 neurons the fields stay exact for at most 46 patterns, not "
        "1000.");
}

// The bound's figure at N = 40, n = 3: the largest term is g(39) = 6 * 39^2 + 2 = 9128, and a
// field of many equal terms is their exact multiple.
TEST(DenseMemoryTest, TheLargestFieldsAreExact) {
    const int n = 40;
    const DenseSettings s = Settings(DenseFunction::Polynomial, 3, OwnTerm::LeftOut);
    ASSERT_EQ(DenseRefusal(s, n, MaxDensePatterns), "");
    std::vector<std::vector<int>> rows(4096, std::vector<int>(n, 1));
    const auto made = Make(s, rows);
    const DenseRecall recall = StartDenseRecall(made->memory, State(std::vector<int>(n, 1)));
    EXPECT_EQ(DensePolynomialField(made->memory, recall, 0), 4096 * 9128);
    EXPECT_EQ(made->memory.LargestTerm, 9128.0);
}

// ---------------------------------------------------------------------------------------
// The exponential where a plain floating sum fails.

struct ExponentialTrouble {
    const char* what;
    double b;
    std::vector<std::vector<int>> rows;  // the state is +1 everywhere; neuron 0 decides
    int decision;
    detail::ExponentialPath path;
};

std::vector<int> AllOnExcept(int n, std::vector<int> off) {
    std::vector<int> row(static_cast<std::size_t>(n), 1);
    for (const int k : off) {
        row[static_cast<std::size_t>(k)] = -1;
    }
    return row;
}

TEST(DenseMemoryTest, ExponentialNeverOverflowsOrCancels) {
    const ExponentialTrouble cases[] = {
        // d(-1) = +1, d(1) = -1: e^-b - e^b < 0, but at b = 1e-20 both are 1.0 in double.
        {"cancels at b = 1e-20",
         1e-20,
         {{1, 1, -1, -1}, {-1, 1, 1, -1}},
         -1,
         detail::ExponentialPath::Exact},
        {"cancels at b = 2^-200",
         0x1p-200,
         {{1, 1, -1, -1}, {-1, 1, 1, -1}},
         -1,
         detail::ExponentialPath::Exact},
        // d(-2) = d(2) = 1, d(0) = -2: the sum is 4 sinh(b)^2, about 4e-20 at b = 1e-10, far
        // below the rounding of a plain sum of terms near 1.
        {"second difference at b = 1e-10",
         1e-10,
         {{1, 1, -1, -1, -1}, {1, 1, 1, 1, -1}, {-1, 1, 1, -1, -1}, {-1, 1, -1, 1, -1}},
         1,
         detail::ExponentialPath::Exact},
        // N = 1000, b = 300: d(999) = -1 and d(997) = +1; e^(300 * 999) overflows.
        {"overflows at b = 300, N = 1000",
         300.0,
         {AllOnExcept(1000, {0}), AllOnExcept(1000, {1})},
         -1,
         detail::ExponentialPath::Fast},
    };
    for (const auto& c : cases) {
        const auto made =
            Make(Settings(DenseFunction::Exponential, 2, OwnTerm::LeftOut, c.b), c.rows);
        const int n = static_cast<int>(c.rows.front().size());
        DenseRecall recall = StartDenseRecall(made->memory, State(std::vector<int>(n, 1)));
        for (const detail::Kernels k : {detail::Kernels::Plain, detail::BestKernels()}) {
            detail::ExponentialPath path{};
            EXPECT_EQ(detail::ExponentialDecision(made->memory, recall, 0, k, path), c.decision)
                << c.what;
            EXPECT_EQ(path, c.path) << c.what;
        }
        EXPECT_TRUE(std::isfinite(DenseEnergy(made->memory, recall))) << c.what;
    }
    // What a plain sum of the exponentials makes of the first and the last case.
    volatile double b = 1e-20;
    EXPECT_EQ(std::exp(-b) - std::exp(b), 0.0);
    volatile double large = 300.0 * 999;
    EXPECT_TRUE(std::isnan(std::exp(large) - std::exp(large)));
}

// ---------------------------------------------------------------------------------------
// The modern memory, energies and shares.

TEST(DenseMemoryTest, ModernStepWorkedByHand) {
    // xi^1 = (+, +), xi^2 = (+, -), v = (+1, -1): X v = (0, 2), softmax (e^-2, 1) / (e^-2 + 1),
    // so v_0 = 1 and v_1 = (e^-2 - 1) / (e^-2 + 1) = -tanh 1.
    DenseSettings s = Settings(DenseFunction::Modern, 2, OwnTerm::LeftOut, 1.0);
    s.OneStep = true;
    const auto made = Make(s, {{1, 1}, {1, -1}});
    for (const bool parallel : {true, false}) {
        DenseRecall recall = StartDenseRecall(made->memory, State({1, -1}));
        if (parallel) {
            UpdateDenseTwoPhase(made->memory, recall);
            EXPECT_EQ(recall.Continuous[0], 1.0);
            EXPECT_NEAR(recall.Continuous[1], -std::tanh(1.0), 1e-15);
        } else {
            // In place, v_0 = 1 first (unchanged), then v_1 as above.
            UpdateDenseInPlace(made->memory, recall);
            EXPECT_EQ(recall.Continuous[0], 1.0);
            EXPECT_NEAR(recall.Continuous[1], -std::tanh(1.0), 1e-15);
        }
        EXPECT_EQ(recall.State, State({1, -1}));
        EXPECT_EQ(recall.Steps, 1);
        EXPECT_FALSE(recall.Converged);
    }
    // Iterated, v_1 follows t <- tanh(t) towards 0, slower and slower: the step limit ends it.
    s.OneStep = false;
    s.IterationLimit = 5;
    const auto iterated = Make(s, {{1, 1}, {1, -1}});
    DenseRecall recall = StartDenseRecall(iterated->memory, State({1, -1}));
    UpdateDenseTwoPhase(iterated->memory, recall);
    EXPECT_EQ(recall.Steps, 5);
    EXPECT_FALSE(recall.Converged);
    double t = 1.0;
    for (int k = 0; k < 5; ++k) {
        t = std::tanh(t);
    }
    EXPECT_NEAR(recall.Continuous[1], -t, 1e-14);
}

TEST(DenseMemoryTest, ModernRecallConvergesOnAStoredPattern) {
    std::mt19937 g(2020);
    const auto rows = RandomRows(g, 50, NeuronCount);
    DenseSettings s = Settings(DenseFunction::Modern, 2, OwnTerm::LeftOut, 1.0);
    const auto made = Make(s, rows);
    std::vector<int> noisy = rows[7];
    for (int k = 0; k < NeuronCount; k += 4) {
        noisy[static_cast<std::size_t>(k)] = -noisy[static_cast<std::size_t>(k)];
    }
    DenseRecall recall = StartDenseRecall(made->memory, State(noisy));
    UpdateDenseTwoPhase(made->memory, recall);
    EXPECT_TRUE(recall.Converged);
    EXPECT_LE(recall.Steps, 3);
    EXPECT_EQ(recall.State, State(rows[7]));
    const std::vector<double> shares = DenseShares(made->memory, recall);
    ASSERT_EQ(shares.size(), 50u);
    EXPECT_GT(shares[7], 1.0 - 1e-12);
}

TEST(DenseMemoryTest, EnergiesWorkedByHand) {
    // A: overlaps 1 and 1.
    const auto cube = Make(Settings(DenseFunction::Polynomial, 3, OwnTerm::LeftOut), kTwo);
    EXPECT_EQ(DenseEnergy(cube->memory, StartDenseRecall(cube->memory, State(kA))), -2.0);
    // B: overlaps -3 and 1: -((-27) + 1) = 26; rectified -(0 + 1) = -1.
    EXPECT_EQ(DenseEnergy(cube->memory, StartDenseRecall(cube->memory, State(kB))), 26.0);
    const auto rectified =
        Make(Settings(DenseFunction::RectifiedPolynomial, 3, OwnTerm::LeftOut), kTwo);
    EXPECT_EQ(DenseEnergy(rectified->memory, StartDenseRecall(rectified->memory, State(kB))), -1.0);
    // The exponential's log-energy at A: ln(e + e) = 1 + ln 2; each pattern takes half.
    const auto exponential = Make(Settings(DenseFunction::Exponential, 2, OwnTerm::LeftOut), kTwo);
    const DenseRecall a = StartDenseRecall(exponential->memory, State(kA));
    EXPECT_TRUE(DenseEnergyIsLogarithmic(exponential->memory.Settings));
    EXPECT_DOUBLE_EQ(DenseEnergy(exponential->memory, a), 1.0 + std::log(2.0));
    EXPECT_EQ(DenseShares(exponential->memory, a), (std::vector<double>{0.5, 0.5}));
    // At B the overlaps are -3 and 1, b = 1: shares e^-4 / (1 + e^-4) and 1 / (1 + e^-4).
    const std::vector<double> atB =
        DenseShares(exponential->memory, StartDenseRecall(exponential->memory, State(kB)));
    EXPECT_NEAR(atB[0], std::exp(-4.0) / (1.0 + std::exp(-4.0)), 1e-16);
    // The modern memory with one pattern, v on it: -(1/beta) beta N + N/2 + 0 + N/2 = 0.
    DenseSettings modern = Settings(DenseFunction::Modern, 2, OwnTerm::LeftOut, 0.5);
    const auto one = Make(modern, {{1, -1, 1, 1}});
    EXPECT_EQ(DenseEnergy(one->memory, StartDenseRecall(one->memory, State({1, -1, 1, 1}))), 0.0);
    EXPECT_TRUE(DenseShares(cube->memory, StartDenseRecall(cube->memory, State(kA))).empty());
}

// ---------------------------------------------------------------------------------------
// Making memories and keeping the recall up to date.

TEST(DenseMemoryTest, RefusesSettingsOutOfRange) {
    const struct {
        DenseSettings settings;
        int neurons;
        int patterns;
    } refused[] = {
        {Settings(DenseFunction::Polynomial, 1, OwnTerm::LeftOut), 10, 1},
        {Settings(DenseFunction::Polynomial, 41, OwnTerm::LeftOut), 10, 1},
        {Settings(DenseFunction::Exponential, 2, OwnTerm::LeftOut, 0.0), 10, 1},
        {Settings(DenseFunction::Exponential, 2, OwnTerm::LeftOut, -1.0), 10, 1},
        {Settings(DenseFunction::Exponential, 2, OwnTerm::LeftOut, NAN), 10, 1},
        {Settings(DenseFunction::Modern, 2, OwnTerm::LeftOut, 301.0), 10, 1},
        {Settings(DenseFunction::Polynomial, 3, OwnTerm::LeftOut), 0, 1},
        {Settings(DenseFunction::Polynomial, 3, OwnTerm::LeftOut), 10, -1},
        {Settings(DenseFunction::Polynomial, 3, OwnTerm::LeftOut), 10, MaxDensePatterns + 1},
    };
    for (const auto& r : refused) {
        EXPECT_NE(DenseRefusal(r.settings, r.neurons, r.patterns), "");
    }
    DenseSettings modern = Settings(DenseFunction::Modern, 2, OwnTerm::LeftOut);
    modern.Tolerance = 0.0;
    EXPECT_NE(DenseRefusal(modern, 10, 1), "");
    modern.Tolerance = 1e-9;
    modern.IterationLimit = 0;
    EXPECT_NE(DenseRefusal(modern, 10, 1), "");
    const std::vector<std::int16_t> none;
    EXPECT_FALSE(MakeDenseMemory(Settings(DenseFunction::Polynomial, 1, OwnTerm::LeftOut),
                                 PatternList{none, 10})
                     .Memory.has_value());
}

TEST(DenseMemoryTest, NamesRoundTrip) {
    for (const DenseFunction f : {DenseFunction::Polynomial, DenseFunction::RectifiedPolynomial,
                                  DenseFunction::Exponential, DenseFunction::Modern}) {
        EXPECT_EQ(DenseFunctionNamed(DenseFunctionName(f)), f);
    }
    EXPECT_FALSE(DenseFunctionNamed("dense").has_value());
}

TEST(DenseMemoryTest, NoPatternsGivePlusOneEverywhere) {
    for (const DenseFunction f :
         {DenseFunction::Polynomial, DenseFunction::Exponential, DenseFunction::Modern}) {
        const auto made = Make(Settings(f, 3, OwnTerm::LeftOut), {});
        DenseRecall recall = StartDenseRecall(made->memory, State({-1}));
        UpdateDenseTwoPhase(made->memory, recall);
        EXPECT_EQ(recall.State, State({1})) << DenseFunctionName(f);
    }
}

TEST(DenseMemoryTest, SetStateKeepsTheOverlapsAsAFreshStart) {
    std::mt19937 g(7);
    const auto rows = RandomRows(g, 70, 37);
    for (const DenseFunction f :
         {DenseFunction::Polynomial, DenseFunction::Exponential, DenseFunction::Modern}) {
        const auto made = Make(Settings(f, 3, OwnTerm::LeftOut), rows);
        DenseRecall recall = StartDenseRecall(made->memory, State(RandomRows(g, 1, 37)[0]));
        const std::vector<int> other = RandomRows(g, 1, 37)[0];
        SetDenseState(made->memory, recall, State(other));
        const DenseRecall fresh = StartDenseRecall(made->memory, State(other));
        EXPECT_EQ(recall.State, fresh.State);
        EXPECT_EQ(recall.Overlaps, fresh.Overlaps);
        EXPECT_EQ(recall.Largest, fresh.Largest);
        EXPECT_EQ(recall.Powers, fresh.Powers);
        EXPECT_EQ(recall.Weights, fresh.Weights);
        EXPECT_EQ(recall.Continuous, fresh.Continuous);
        for (int mu = 0; mu < 70; ++mu) {
            int m = 0;
            for (int j = 0; j < 37; ++j) {
                m += rows[mu][j] * other[j];
            }
            EXPECT_EQ(recall.Overlaps[mu], m);
        }
    }
}

// 26 random patterns of 156 neurons in a cubic memory, the first with 39 cells flipped: the
// Update command brings the grid back in one sweep, adds the time step and repaints.
TEST(DenseMemoryTest, UpdateStepRecallsThroughTheNetwork) {
    std::mt19937 g(1606);
    const auto rows = RandomRows(g, 26, NeuronCount);
    const auto made = Make(Settings(DenseFunction::Polynomial, 3, OwnTerm::LeftOut), rows);
    for (const UpdateTiming timing : {UpdateTiming::Sequential, UpdateTiming::Parallel}) {
        auto net = std::make_unique<Network>();
        CellGrid grid;
        StartNetwork(*net, grid);
        for (int k = 0; k < NeuronCount; ++k) {
            net->State[k] = static_cast<std::int16_t>(k % 4 == 0 ? -rows[0][k] : rows[0][k]);
        }
        DenseRecall recall = StartDenseRecall(made->memory, net->State);
        const auto weights = net->Weights;
        float elapsed = 0.0f;
        UpdateDenseStep(*net, grid, elapsed, timing, made->memory, recall);
        for (int k = 0; k < NeuronCount; ++k) {
            EXPECT_EQ(net->State[k], rows[0][k]);
            EXPECT_EQ(grid.CellColour(k), rows[0][k] > 0 ? OnColour : OffColour);
        }
        EXPECT_EQ(elapsed, 1.0f);
        EXPECT_EQ(net->Weights, weights);
    }
}

}  // namespace
}  // namespace mnemora
