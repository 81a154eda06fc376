/*
 * Computes the next states of dense associative memories directly from their patterns. For
 * discrete states, DenseNewState chooses between an exact integer field and the proven sign of an
 * exponential sum, and the two Dense sweeps differ only in whether later neurons see earlier
 * results. The modern memory works in doubles: projections become softmax weights, and the weights
 * become new values, repeated until the change is small or the limit is reached. There the order
 * of additions is part of the result, since floating-point sums depend on it. Nothing is kept
 * between calls, and each pattern must be as long as the state.
 */
#include "reference/dense_reference.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

namespace mnemora::reference {

namespace {

// A 128-bit integer is an extension to standard C++; __extension__ keeps pedantic builds from
// warning about it.
__extension__ typedef __int128 Wide;

// sum over j != i of xi_j sigma_j.
int OverlapWithout(const std::vector<int>& xi, const std::vector<int>& state, int i) {
    int x = 0;
    for (std::size_t j = 0; j < xi.size(); ++j) {
        if (static_cast<int>(j) != i) {
            x += xi[j] * state[j];
        }
    }
    return x;
}

// Gives 1 for n = 0, so the derivative of a degree 1 memory is 1 at any overlap it does not
// rectify.
Wide Power(Wide x, int n) {
    Wide p = 1;
    for (int k = 0; k < n; ++k) {
        p *= x;
    }
    return p;
}

// Without rectification an odd degree keeps the sign: at x = -2 and degree 3 this is -8, but 0
// when rectified.
Wide F(const DenseSettings& s, Wide x) {
    if (s.Function == DenseFunction::RectifiedPolynomial && x < 0) {
        return 0;
    }
    return Power(x, s.Degree);
}

// F'(m) = n m^(n - 1), rectified: 0 for m <= 0.
Wide Derivative(const DenseSettings& s, Wide m) {
    if (s.Function == DenseFunction::RectifiedPolynomial && m <= 0) {
        return 0;
    }
    return s.Degree * Power(m, s.Degree - 1);
}

// The own-term-left-out or full overlap of every pattern at neuron i.
std::vector<int> Arguments(const DenseSettings& s, const DensePatterns& patterns,
                           const std::vector<int>& state, int i) {
    std::vector<int> x;
    for (const auto& xi : patterns) {
        const int without = OverlapWithout(xi, state, i);
        x.push_back(s.Own == OwnTerm::LeftOut ? without : without + xi[i] * state[i]);
    }
    return x;
}

// Fills p with weights that are not yet normalised and returns their sum z; NewValue does the
// division. Subtracting the largest projection makes the top weight 1 and, for a positive
// sharpness, keeps the exponents at or below 0, so exp cannot overflow. The eight partial sums and
// their pairing fix the rounding, so they must not be reordered.
double Softmax(const DenseSettings& s, const std::vector<double>& o, std::vector<double>& p) {
    double largest = -std::numeric_limits<double>::infinity();
    for (const double v : o) {
        largest = std::max(largest, v);
    }
    p.assign(o.size(), 0.0);
    double sums[8] = {};
    for (std::size_t mu = 0; mu < o.size(); ++mu) {
        p[mu] = std::exp(s.Sharpness * (o[mu] - largest));
        sums[mu % 8] += p[mu];
    }
    return ((sums[0] + sums[1]) + (sums[2] + sums[3])) +
           ((sums[4] + sums[5]) + (sums[6] + sums[7]));
}

// Adds each weight with its pattern's sign at i and divides by z: weights 1 and 0.5 with signs +
// and - give 0.5 / 1.5. With no patterns z is 0, so the early return avoids 0 / 0.
double NewValue(const DensePatterns& patterns, const std::vector<double>& p, double z, int i) {
    if (patterns.empty()) {
        return 0.0;
    }
    double sums[8] = {};
    for (std::size_t mu = 0; mu < patterns.size(); ++mu) {
        sums[mu % 8] += patterns[mu][i] > 0 ? p[mu] : 0.0 - p[mu];
    }
    const double s =
        ((sums[0] + sums[1]) + (sums[2] + sums[3])) + ((sums[4] + sums[5]) + (sums[6] + sums[7]));
    return s / z;
}

// Accumulates every pattern's dot product with v in ascending i, choosing the sign instead of
// multiplying.
std::vector<double> Projections(const DensePatterns& patterns, const std::vector<double>& v) {
    std::vector<double> o(patterns.size(), 0.0);
    for (std::size_t i = 0; i < v.size(); ++i) {
        for (std::size_t mu = 0; mu < patterns.size(); ++mu) {
            o[mu] = o[mu] + (patterns[mu][i] > 0 ? v[i] : 0.0 - v[i]);
        }
    }
    return o;
}

}  // namespace

std::int64_t DensePolynomialField(const DenseSettings& s, const DensePatterns& patterns,
                                  const std::vector<int>& state, int i) {
    Wide h = 0;
    for (const auto& xi : patterns) {
        const int x = OverlapWithout(xi, state, i);
        if (s.Own == OwnTerm::LeftOut) {
            // x excludes neuron i, so the two arguments are the overlaps with the neuron at +1 and
            // at -1. For degree 2, x = 3 and xi_i = -1 this adds F(2) - F(4) = 4 - 16 = -12.
            h += F(s, x + xi[i]) - F(s, x - xi[i]);
        } else {
            h += xi[i] * Derivative(s, x + xi[i] * state[i]);
        }
    }
    // Throws rather than letting the cast below cut off high bits.
    if (h > (Wide{1} << 62) || h < -(Wide{1} << 62)) {
        throw std::range_error("field beyond 64 bits");
    }
    return static_cast<std::int64_t>(h);
}

int DenseExponentialSign(const DenseSettings& s, const DensePatterns& patterns,
                         const std::vector<int>& state, int i) {
    const std::vector<int> x = Arguments(s, patterns, state, i);
    // A tie: at every overlap as many patterns with xi_i = +1 as with -1.
    std::map<int, long> counts;
    // Adds up xi_i per overlap: overlaps 3, 3, 1 with signs +1, -1, +1 give a count of 0 at 3 and
    // 1 at 1. That is no tie, and the positive count left gives +1.
    for (std::size_t mu = 0; mu < patterns.size(); ++mu) {
        counts[x[mu]] += patterns[mu][i];
    }
    // With no patterns the map is empty and this stays true, so the function returns before
    // rbegin() is used on an empty map.
    bool tie = true;
    for (const auto& [overlap, count] : counts) {
        tie = tie && count == 0;
    }
    if (tie) {
        return 1;
    }
    // sum over the overlaps x of counts(x) e^(b (x - top)), each exponential correctly rounded
    // at p bits (its argument exact: b has 53 bits and x - top at most 32) and multiplied by its
    // count: every term is at most P in magnitude and each of the K multiplications and
    // additions is off by at most 2^(1-p) of a term, so the error is below (K + 2) P 2^(2 - p).
    const int top = counts.rbegin()->first;
    const double terms = static_cast<double>(counts.size());
    const double count = static_cast<double>(patterns.size());
    // Doubles the precision until the sum is larger than its possible error; only then can its
    // sign be relied on.
    for (mpfr_prec_t p = 128;; p *= 2) {
        mpfr_t sum;
        mpfr_t term;
        mpfr_init2(sum, p);
        mpfr_init2(term, p);
        mpfr_set_zero(sum, 1);
        for (const auto& [overlap, c] : counts) {
            mpfr_set_d(term, s.Sharpness, MPFR_RNDN);
            mpfr_mul_si(term, term, overlap - top, MPFR_RNDN);
            mpfr_exp(term, term, MPFR_RNDN);
            mpfr_mul_si(term, term, c, MPFR_RNDN);
            mpfr_add(sum, sum, term, MPFR_RNDN);
        }
        mpfr_t bound;
        mpfr_init2(bound, 64);
        // Both steps round upwards, so the bound is never smaller than the error formula gives.
        mpfr_set_d(bound, (terms + 2.0) * count, MPFR_RNDU);
        mpfr_mul_2si(bound, bound, 2 - static_cast<long>(p), MPFR_RNDU);
        mpfr_abs(term, sum, MPFR_RNDN);
        const bool certain = mpfr_cmp(term, bound) > 0;
        const int sign = mpfr_sgn(sum);
        // The argument list is variadic and ends at a null mpfr_ptr, hence the cast. Clearing
        // comes before the return and before the next round initialises again.
        mpfr_clears(sum, term, bound, static_cast<mpfr_ptr>(nullptr));
        if (certain) {
            return sign > 0 ? 1 : -1;
        }
    }
}

int DenseNewState(const DenseSettings& s, const DensePatterns& patterns,
                  const std::vector<int>& state, int i) {
    if (s.Function == DenseFunction::Exponential) {
        return DenseExponentialSign(s, patterns, state, i);
    }
    return DensePolynomialField(s, patterns, state, i) >= 0 ? 1 : -1;
}

void DenseInPlace(const DenseSettings& s, const DensePatterns& patterns, std::vector<int>& state) {
    for (int i = 0; i < static_cast<int>(state.size()); ++i) {
        state[i] = DenseNewState(s, patterns, state, i);
    }
}

// Every field is computed from the old state, so the results wait in next until the loop ends.
void DenseTwoPhase(const DenseSettings& s, const DensePatterns& patterns, std::vector<int>& state) {
    std::vector<int> next(state.size());
    for (int i = 0; i < static_cast<int>(state.size()); ++i) {
        next[i] = DenseNewState(s, patterns, state, i);
    }
    state = next;
}

void ModernTwoPhase(const DenseSettings& s, const DensePatterns& patterns, std::vector<double>& v,
                    int& steps, bool& converged) {
    steps = 0;
    converged = false;
    // A limit of 0 leaves v untouched, with 0 steps and converged false.
    const int limit = s.OneStep ? 1 : s.IterationLimit;
    while (steps < limit) {
        const std::vector<double> o = Projections(patterns, v);
        std::vector<double> p;
        const double z = Softmax(s, o, p);
        std::vector<double> next(v.size());
        double change = 0.0;
        for (int i = 0; i < static_cast<int>(v.size()); ++i) {
            next[i] = NewValue(patterns, p, z, i);
            change = std::max(change, std::fabs(next[i] - v[i]));
        }
        v = next;
        ++steps;
        // The comparison is strict, so a tolerance of 0 is never met and the loop runs to its
        // limit.
        converged = change < s.Tolerance;
        if (converged) {
            break;
        }
    }
}

void ModernInPlace(const DenseSettings& s, const DensePatterns& patterns, std::vector<double>& v,
                   int& steps, bool& converged) {
    steps = 0;
    converged = false;
    const int limit = s.OneStep ? 1 : s.IterationLimit;
    while (steps < limit) {
        // Formed afresh for each sweep, so rounding from the running updates below does not build
        // up across sweeps.
        std::vector<double> o = Projections(patterns, v);
        double change = 0.0;
        for (int i = 0; i < static_cast<int>(v.size()); ++i) {
            std::vector<double> p;
            // The weights are recomputed for each neuron because the previous one may have changed
            // o.
            const double z = Softmax(s, o, p);
            const double next = NewValue(patterns, p, z, i);
            const double step = next - v[i];
            change = std::max(change, std::fabs(step));
            // Moves the projections along with v_i: a change from 0.5 to 0.75 adds 0.25 where the
            // pattern is +1 and subtracts it where it is -1. The step must be taken before v[i] is
            // overwritten.
            if (step != 0.0) {
                for (std::size_t mu = 0; mu < patterns.size(); ++mu) {
                    o[mu] = o[mu] + (patterns[mu][i] > 0 ? step : 0.0 - step);
                }
            }
            v[i] = next;
        }
        ++steps;
        converged = change < s.Tolerance;
        if (converged) {
            break;
        }
    }
}

}  // namespace mnemora::reference
