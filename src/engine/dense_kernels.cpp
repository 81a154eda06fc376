// The dense memory's plain loops, and the choice of kernels.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "dense_kernels.h"
#include "dense_terms.h"

namespace mnemora::detail {

namespace {

double PlainPolynomialSum(const DenseMemory& memory, const std::uint64_t* row,
                          const std::int32_t* overlaps, double shift) {
    double h = 0.0;
    for (int mu = 0; mu < memory.Patterns; ++mu) {
        const double xi = PatternSign(row, mu);
        // With overlap 5, shift 1 and xi = -1 the term is taken at 6 and then subtracted.
        h += PolynomialTerm(memory, overlaps[mu] - shift * xi) * xi;
    }
    return h;
}

// The unnamed parameter is the bound on the overlaps, by which the vector kernels choose 32-bit
// integers or doubles; these loops have no such choice.
void PlainSignedPowers(const std::uint64_t* row, const std::int32_t* overlaps, int patterns, int,
                       int first, int count, double* sums) {
    for (int c = 0; c < count; ++c) {
        // SignedPowersOfOne adds to sums, so they must start from zero.
        sums[c] = 0.0;
    }
    for (int mu = 0; mu < patterns; ++mu) {
        SignedPowersOfOne(PatternSign(row, mu), overlaps[mu], first, count, sums);
    }
}

std::int32_t PlainFlip(const std::uint64_t* row, std::int32_t* overlaps, int patterns,
                       std::int32_t delta) {
    // Starting from the least value keeps the result right when every overlap is negative.
    std::int32_t largest = INT32_MIN;
    for (int mu = 0; mu < patterns; ++mu) {
        overlaps[mu] += PatternBit(row, mu) != 0 ? delta : -delta;
        largest = std::max(largest, overlaps[mu]);
    }
    return largest;
}

void PlainFlipOnly(const std::uint64_t* row, std::int32_t* overlaps, int patterns,
                   std::int32_t delta) {
    for (int mu = 0; mu < patterns; ++mu) {
        overlaps[mu] += PatternBit(row, mu) != 0 ? delta : -delta;
    }
}

void PlainWeights(const std::int32_t* overlaps, int patterns, const double* decay,
                  std::int32_t largest, double* weights) {
    for (int mu = 0; mu < patterns; ++mu) {
        // largest must be at least every overlap, as Flip returns it, or the index turns negative.
        // With largest 7, an overlap of 3 reads decay[4].
        weights[mu] = decay[largest - overlaps[mu]];
    }
}

void PlainSplitSums(const std::uint64_t* row, const double* values, int patterns, double& plus,
                    double& minus) {
    // Rounding depends on the order of additions, so pattern mu goes to sum mu % 8, just as the
    // vector lanes take it: patterns 0, 8 and 16 meet in p[0].
    double p[8] = {};
    double m[8] = {};
    for (int mu = 0; mu < patterns; ++mu) {
        if (PatternBit(row, mu) != 0) {
            p[mu % 8] += values[mu];
        } else {
            m[mu % 8] += values[mu];
        }
    }
    plus = JoinEight(p);
    minus = JoinEight(m);
}

double PlainSignedSum(const std::uint64_t* row, const double* values, int patterns) {
    double s[8] = {};
    for (int mu = 0; mu < patterns; ++mu) {
        // Subtracting from 0.0 turns a value of +0.0 into +0.0, where a negation would give -0.0;
        // the vector kernels do the same.
        s[mu % 8] += PatternBit(row, mu) != 0 ? values[mu] : 0.0 - values[mu];
    }
    return JoinEight(s);
}

void PlainAddSigned(const std::uint64_t* row, double* values, int patterns, double v) {
    for (int mu = 0; mu < patterns; ++mu) {
        // Each value gets a single addition of its own, so no running sums are needed here.
        values[mu] = values[mu] + (PatternBit(row, mu) != 0 ? v : 0.0 - v);
    }
}

double PlainSum(const double* values, int patterns) {
    double s[8] = {};
    for (int mu = 0; mu < patterns; ++mu) {
        s[mu % 8] += values[mu];
    }
    return JoinEight(s);
}

}  // namespace

// The entries are matched by position and must keep the order of the members of DenseLaneKernels.
constinit const DenseLaneKernels PlainDenseKernels = {
    &PlainPolynomialSum, &PlainSignedPowers, &PlainFlip,      &PlainFlipOnly, &PlainWeights,
    &PlainSplitSums,     &PlainSignedSum,    &PlainAddSigned, &PlainSum};

const DenseLaneKernels& DenseKernelsOf(Kernels kernels) {
#if defined(__x86_64__)
    // The processor is not asked here; the caller must pass a level it can run.
    if (kernels == Kernels::Avx512) {
        return DenseSixteenLanes;
    }
    if (kernels == Kernels::Avx2) {
        return DenseEightLanes;
    }
#endif
    (void)kernels;
    // Off x86-64 every level ends here, as the vector tables are not declared there.
    return PlainDenseKernels;
}

}  // namespace mnemora::detail
