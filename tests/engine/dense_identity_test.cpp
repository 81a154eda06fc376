// The dense memory against its literal implementation (tests/reference/dense_reference.h):
// overlaps, fields, decisions, every update and the modern memory's continuous state must
// agree bit for bit on every level of kernels this processor runs; and the exact sign of a sum
// of exponentials against a multiple-precision sum.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dense_kernels.h"
#include "engine/dense_memory.h"
#include "exact_exponential.h"
#include "kernel_levels.h"
#include "reference/dense_reference.h"

namespace mnemora {
namespace {

using detail::Kernels;

using test::AvailableKernels;
using test::KernelsName;

// Wraps one seeded engine that every helper here draws from, so a test's cases follow from its
// seed and from the order of the calls. An extra draw anywhere shifts every case after it.
struct Generator {
    std::mt19937 gen;
    explicit Generator(std::uint32_t seed) : gen(seed) {}
    // Uniform over 0 to n - 1, both ends included, so n must be at least 1.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); }
    int Sign() { return Below(2) == 0 ? -1 : 1; }
    std::vector<int> Signs(int n) {
        std::vector<int> v(static_cast<std::size_t>(n));
        for (int& s : v) {
            s = Sign();
        }
        return v;
    }
};

// Patterns: random, or near the first (a fifth flipped), so that overlaps run from near 0 to
// near N and ties occur.
reference::DensePatterns Patterns(Generator& g, int count, int n) {
    reference::DensePatterns rows;
    for (int mu = 0; mu < count; ++mu) {
        // Rows 2, 5, 8 and so on are the near copies. By then rows already holds mu entries, so
        // front() exists; a memory of one or two patterns has none.
        if (mu % 3 == 2 && !rows.empty()) {
            std::vector<int> near = rows.front();
            for (int& s : near) {
                // Each sign flips with probability 1/5, so the expected overlap with the first row
                // is 3n/5, about 94 for n = 156.
                s = g.Below(5) == 0 ? -s : s;
            }
            rows.push_back(near);
        } else {
            rows.push_back(g.Signs(n));
        }
    }
    return rows;
}

// Gives either a random state or a stored row with about a quarter of its signs flipped, whose
// expected overlap with that row is n/2. Recall is thus tried both far from the patterns and close
// to one.
std::vector<int> Start(Generator& g, const reference::DensePatterns& rows, int n) {
    // The test for no rows comes first and short-circuits: the row choice below would otherwise
    // call Below(0), which has an empty range.
    if (rows.empty() || g.Below(2) == 0) {
        return g.Signs(n);
    }
    std::vector<int> s = rows[static_cast<std::size_t>(g.Below(static_cast<int>(rows.size())))];
    for (int& v : s) {
        v = g.Below(4) == 0 ? -v : v;
    }
    return s;
}

// Builds the trace text that identifies a failing case. It prints only the parameters that the
// chosen function is tested with: a degree or a sharpness, then the own-term rule or, for the
// modern memory, the stopping rule.
std::string Describe(const DenseSettings& s, int n, int p) {
    std::string d = std::string(DenseFunctionName(s.Function)) + " N = " + std::to_string(n) +
                    " P = " + std::to_string(p);
    if (s.Function == DenseFunction::Polynomial ||
        s.Function == DenseFunction::RectifiedPolynomial) {
        d += " n = " + std::to_string(s.Degree);
    } else {
        d += " sharpness " + std::to_string(s.Sharpness);
    }
    if (s.Function != DenseFunction::Modern) {
        d += s.Own == OwnTerm::LeftOut ? " own term left out" : " gradient";
    } else {
        d += s.OneStep ? " one step" : " converged";
    }
    return d;
}

// Keeps the flattened patterns next to the memory made from them, so that both have the same
// lifetime.
struct Memory {
    std::vector<std::int16_t> flat;
    DenseMemory memory;
};

// Lays the rows end to end, so neuron i of pattern mu is at flat[mu * n + i]. n is passed
// separately because with no rows it can't be told from the data.
std::unique_ptr<Memory> Make(const DenseSettings& s, const reference::DensePatterns& rows, int n) {
    auto m = std::make_unique<Memory>();
    for (const auto& row : rows) {
        m->flat.insert(m->flat.end(), row.begin(), row.end());
    }
    DenseOutcome made = MakeDenseMemory(s, PatternList{m->flat, n});
    // The settings must be ones that MakeDenseMemory accepts, since the optional is dereferenced
    // next; this check puts the refusal's text in the report.
    EXPECT_TRUE(made.Memory.has_value()) << made.Refusal;
    m->memory = std::move(*made.Memory);
    return m;
}

// Narrows the reference's int states to the 16-bit ones that a recall takes; the values are only
// +1 and -1, so nothing is lost.
std::vector<std::int16_t> Shorts(const std::vector<int>& v) {
    return {v.begin(), v.end()};
}

std::vector<int> Ints(const std::vector<std::int16_t>& v) {
    return {v.begin(), v.end()};
}

// N and P: a row of one, of fewer and of more than a word of 64 patterns, ends inside and on a
// group of lanes.
const std::pair<int, int> kSizes[] = {{1, 0},  {1, 3},  {2, 1},    {2, 9},   {7, 8},   {7, 65},
                                      {65, 1}, {65, 9}, {65, 130}, {156, 3}, {156, 70}};

// Lists 16 settings: for each of the two own-term rules, five polynomial degrees and three
// sharpnesses of the exponential. Fields that a function isn't varied in keep their defaults.
std::vector<DenseSettings> DiscreteSettings() {
    std::vector<DenseSettings> all;
    for (const OwnTerm own : {OwnTerm::LeftOut, OwnTerm::Included}) {
        const std::pair<DenseFunction, int> polynomials[] = {
            {DenseFunction::Polynomial, 2},          {DenseFunction::Polynomial, 3},
            {DenseFunction::Polynomial, 5},          {DenseFunction::RectifiedPolynomial, 3},
            {DenseFunction::RectifiedPolynomial, 4},
        };
        for (const auto& [f, degree] : polynomials) {
            DenseSettings s;
            s.Function = f;
            s.Degree = degree;
            s.Own = own;
            all.push_back(s);
        }
        for (const double b : {0.002, 1.0, 9.0}) {
            DenseSettings s;
            s.Function = DenseFunction::Exponential;
            s.Sharpness = b;
            s.Own = own;
            all.push_back(s);
        }
    }
    return all;
}

// What the literal memory gives from one start: every field or decision there, then the states
// after each of two in-place sweeps and of two two-phase steps.
struct Literal {
    // Integer fields for the polynomials, but only the decisions for the exponential. Both belong
    // to the start state, one entry per neuron.
    std::vector<std::int64_t> fields;
    std::vector<std::vector<int>> inPlace;
    std::vector<std::vector<int>> twoPhase;
};

// Computes the expected values once per setting, so that each kernel level is held against the
// same run.
Literal LiteralRun(const DenseSettings& s, const reference::DensePatterns& rows,
                   const std::vector<int>& start) {
    Literal l;
    for (int i = 0; i < static_cast<int>(start.size()); ++i) {
        l.fields.push_back(s.Function == DenseFunction::Exponential
                               ? reference::DenseExponentialSign(s, rows, start, i)
                               : reference::DensePolynomialField(s, rows, start, i));
    }
    // The two timings run on separate copies of the start, and each second step continues from the
    // first. Entry 0 is the state after one step, entry 1 after two.
    std::vector<int> inPlace = start;
    std::vector<int> twoPhase = start;
    for (int step = 0; step < 2; ++step) {
        reference::DenseInPlace(s, rows, inPlace);
        l.inPlace.push_back(inPlace);
        reference::DenseTwoPhase(s, rows, twoPhase);
        l.twoPhase.push_back(twoPhase);
    }
    return l;
}

// For each size and accepted setting, checks the quantities at the start first, then the states
// after the updates, and last the recall's own bookkeeping. Checking in that order shows whether a
// mismatch begins in the overlaps, the fields or the sweeps.
TEST(DenseIdentityTest, DiscreteMemoriesMatchTheLiteralOnes) {
    Generator g(2017);
    // Summed over all sizes, settings, neurons and kernel levels, to show at the end that the
    // exact path was taken at all.
    int exactPaths = 0;
    for (const auto& [n, p] : kSizes) {
        {
            const reference::DensePatterns rows = Patterns(g, p, n);
            for (const DenseSettings& s : DiscreteSettings()) {
                // Skips combinations that the memory refuses. This happens before Start is called,
                // so a skipped setting uses no random draws.
                if (!DenseRefusal(s, n, p).empty()) {
                    continue;
                }
                const auto made = Make(s, rows, n);
                const std::string what = Describe(s, n, p);
                const std::vector<int> start = Start(g, rows, n);
                const Literal literal = LiteralRun(s, rows, start);
                for (const Kernels k : AvailableKernels()) {
                    SCOPED_TRACE(what + ", " + KernelsName(k));
                    DenseRecall recall = detail::StartDenseRecall(made->memory, Shorts(start), k);
                    for (int mu = 0; mu < p; ++mu) {
                        int m = 0;
                        for (int j = 0; j < n; ++j) {
                            // The overlap by its definition, the sum over j of xi_j sigma_j,
                            // worked out here independently of both implementations.
                            m += rows[mu][j] * start[j];
                        }
                        ASSERT_EQ(recall.Overlaps[mu], m);
                    }
                    // These comparisons must come before any update, because literal.fields
                    // describes the start state only.
                    for (int i = 0; i < n; ++i) {
                        if (s.Function == DenseFunction::Exponential) {
                            detail::ExponentialPath path{};
                            ASSERT_EQ(detail::ExponentialDecision(made->memory, recall, i, k, path),
                                      literal.fields[i])
                                << "neuron " << i;
                            exactPaths += path == detail::ExponentialPath::Exact ? 1 : 0;
                        } else {
                            ASSERT_EQ(detail::DensePolynomialField(made->memory, recall, i, k),
                                      literal.fields[i])
                                << "neuron " << i;
                        }
                    }
                    // Copied before the first sweep, so that both timings leave from the same
                    // start, as the two copies in LiteralRun do.
                    DenseRecall parallel = recall;
                    for (int step = 0; step < 2; ++step) {
                        detail::UpdateDenseInPlace(made->memory, recall, k);
                        ASSERT_EQ(Ints(recall.State), literal.inPlace[step])
                            << "in place, step " << step;
                        detail::UpdateDenseTwoPhase(made->memory, parallel, k);
                        ASSERT_EQ(Ints(parallel.State), literal.twoPhase[step])
                            << "two phase, step " << step;
                    }
                    // Starting afresh from the state reached in place must give the same overlaps
                    // and weights as the recall carried through two sweeps, so any drift in what
                    // the updates maintain shows here.
                    const DenseRecall fresh =
                        detail::StartDenseRecall(made->memory, recall.State, k);
                    ASSERT_EQ(recall.Overlaps, fresh.Overlaps);
                    ASSERT_EQ(recall.Weights, fresh.Weights);
                }
            }
        }
    }
    // Small b makes near-ties that the rounded sums can't decide.
    EXPECT_GT(exactPaths, 0);
}

// Compares bit patterns because == on doubles is both too loose and too strict: it takes -0.0 and
// 0.0 as equal, and a NaN as different from itself.
bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (std::bit_cast<std::uint64_t>(a[k]) != std::bit_cast<std::uint64_t>(b[k])) {
            return false;
        }
    }
    return true;
}

// Runs the reference once per start and timing, then repeats the update from that start on each
// kernel level. Besides the continuous state, the step count and the convergence flag must agree,
// so both sides have to stop at the same iteration.
TEST(DenseIdentityTest, ModernMemoryMatchesTheLiteralOneBitForBit) {
    Generator g(2020);
    for (const int n : {1, 7, 65, 156}) {
        for (const int p : {0, 1, 5, 8, 9, 63, 130}) {
            const reference::DensePatterns rows = Patterns(g, p, n);
            for (const double beta : {0.05, 1.0, 8.0}) {
                for (const bool oneStep : {true, false}) {
                    DenseSettings s;
                    s.Function = DenseFunction::Modern;
                    s.Sharpness = beta;
                    s.OneStep = oneStep;
                    // Bounds the iterated runs. One that reaches the limit without converging is
                    // still a valid case, as its flag and steps are compared too.
                    s.IterationLimit = 20;
                    const auto made = Make(s, rows, n);
                    const std::vector<int> start = Start(g, rows, n);
                    for (const bool parallel : {true, false}) {
                        // The reference overwrites v, so it gets a new copy of the start for each
                        // timing.
                        std::vector<double> v(start.begin(), start.end());
                        int steps = 0;
                        bool converged = false;
                        (parallel ? reference::ModernTwoPhase : reference::ModernInPlace)(
                            s, rows, v, steps, converged);
                        for (const Kernels k : AvailableKernels()) {
                            SCOPED_TRACE(Describe(s, n, p) +
                                         (parallel ? ", two phase, " : ", in place, ") +
                                         KernelsName(k));
                            DenseRecall recall =
                                detail::StartDenseRecall(made->memory, Shorts(start), k);
                            (parallel ? detail::UpdateDenseTwoPhase : detail::UpdateDenseInPlace)(
                                made->memory, recall, k);
                            ASSERT_TRUE(SameBits(recall.Continuous, v));
                            ASSERT_EQ(recall.Steps, steps);
                            ASSERT_EQ(recall.Converged, converged);
                            for (int i = 0; i < n; ++i) {
                                // The discrete state is the sign of the continuous one with zero
                                // counted as +1; -0.0 >= 0.0 holds, so a negative zero gives +1 as
                                // well.
                                ASSERT_EQ(recall.State[i], v[i] >= 0.0 ? 1 : -1);
                            }
                        }
                    }
                }
            }
        }
    }
}

// The sign of sum d[k] e^(-t k) by MPFR at 1024 bits, where that is far more than enough.
int MpfrSign(const std::vector<std::int64_t>& d, double t) {
    mpfr_t sum;
    mpfr_t term;
    // The argument list is variadic and ends at a null pointer, which needs the cast because
    // variadic arguments aren't converted to the expected pointer type.
    mpfr_inits2(1024, sum, term, static_cast<mpfr_ptr>(nullptr));
    // A newly initialised MPFR number is NaN, which would spread through every addition, so the
    // sum has to be set to zero first.
    mpfr_set_zero(sum, 1);
    for (std::size_t k = 0; k < d.size(); ++k) {
        mpfr_set_d(term, t, MPFR_RNDN);
        // k is converted to a signed long before the minus sign; negating the unsigned index would
        // wrap to a huge positive factor.
        mpfr_mul_si(term, term, -static_cast<long>(k), MPFR_RNDN);
        mpfr_exp(term, term, MPFR_RNDN);
        mpfr_mul_si(term, term, static_cast<long>(d[k]), MPFR_RNDN);
        mpfr_add(sum, sum, term, MPFR_RNDN);
    }
    // Read before the clears, which free the number's storage.
    const int sign = mpfr_sgn(sum);
    mpfr_clears(sum, term, static_cast<mpfr_ptr>(nullptr));
    return sign;
}

TEST(DenseIdentityTest, ExactSignOfExponentialSumsMatchesMultiplePrecision) {
    Generator g(1702);
    // Worked: 1 - e^-t > 0; -1 + 2 e^-t > 0 below t = ln 2 = 0.693147..., < 0 above; (1 - e^-t)^2
    // and (1 - e^-t)^3 have the signs of their leading coefficients.
    EXPECT_EQ(detail::SignOfExponentialSum(std::vector<std::int64_t>{1, -1}, 1e-30), 1);
    // The two values of t bracket ln 2 closely: the sum is about +4.7e-5 at 0.6931 and -5.3e-5 at
    // 0.6932.
    EXPECT_EQ(detail::SignOfExponentialSum(std::vector<std::int64_t>{-1, 2}, 0.6931), 1);
    EXPECT_EQ(detail::SignOfExponentialSum(std::vector<std::int64_t>{-1, 2}, 0.6932), -1);
    // The sum is about t^2 = 2^-600, while its terms are near 1 and 2, so adding them in double
    // would lose it entirely.
    EXPECT_EQ(detail::SignOfExponentialSum(std::vector<std::int64_t>{1, -2, 1}, 0x1p-300), 1);
    // This is -(1 - e^-t)^3, about -1e-36.
    EXPECT_EQ(detail::SignOfExponentialSum(std::vector<std::int64_t>{-1, 3, -3, 1}, 1e-12), -1);
    // A large coefficient doesn't win here: 1000000 e^-600 is only about 2.7e-255 against the -1.
    EXPECT_EQ(detail::SignOfExponentialSum(std::vector<std::int64_t>{-1, 1000000}, 600.0), -1);
    for (int trial = 0; trial < 200; ++trial) {
        const int size = 1 + g.Below(40);
        std::vector<std::int64_t> d(static_cast<std::size_t>(size));
        for (auto& c : d) {
            // Coefficients run from -3 to 3, zeros included, so gaps between the terms occur.
            c = g.Below(7) - 3;
        }
        // A nonzero first coefficient keeps the sum from being identically zero. As t is a nonzero
        // rational, e^-t is transcendental and no such sum vanishes, so the expected sign is never
        // 0.
        if (d[0] == 0) {
            d[0] = g.Sign();
        }
        // Spreads t over scales from 2^-16, where the terms nearly cancel, to just under 256. With
        // 40 coefficients the last exponent can reach about -9979, far below what a double can
        // hold as e^x.
        const double t = std::ldexp(1.0 + g.Below(1000) / 1000.0, g.Below(24) - 16);
        EXPECT_EQ(detail::SignOfExponentialSum(d, t), MpfrSign(d, t)) << "t = " << t;
    }
}

}  // namespace
}  // namespace mnemora
