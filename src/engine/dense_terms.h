// The dense memory's per-pattern arithmetic in single steps (private to the engine): the plain
// loops and the tails of the vector kernels both use these, so that every level forms the same
// values. Every function is pure.
#pragma once

#include <cstdint>

#include "engine/dense_memory.h"

namespace mnemora::detail {

/// Patterns per word of a row.
inline constexpr int WordBits = 64;

/// xi^mu of a row as a bit: 1 for +1, 0 for -1.
inline unsigned PatternBit(const std::uint64_t* row, int mu) {
    return static_cast<unsigned>(row[mu / WordBits] >> (mu % WordBits)) & 1u;
}

/// xi^mu of a row as -1 or +1.
inline int PatternSign(const std::uint64_t* row, int mu) {
    return PatternBit(row, mu) != 0 ? 1 : -1;
}

/// The `count` bits of a row from pattern mu on (mu a multiple of count, count at most 32).
inline unsigned PatternBits(const std::uint64_t* row, int mu, int count) {
    return static_cast<unsigned>(row[mu / WordBits] >> (mu % WordBits)) &
           static_cast<unsigned>((std::uint64_t{1} << count) - 1);
}

/// Whether the memory's polynomial is the rectified one.
inline bool Rectified(const DenseMemory& memory) {
    return memory.Settings.Function == DenseFunction::RectifiedPolynomial;
}

/// The polynomial term g(x) of the memory (dense_memory.h), x an integer: x^Odd Q(x^2) by
/// Horner's rule; the rectified one AtZero at 0 and 0 below. Every step is an exact integer
/// while the memory's bound holds, so any order of evaluation gives these bits.
inline double PolynomialTerm(const DenseMemory& memory, double x) {
    if (Rectified(memory) && !(x > 0.0)) {
        return x == 0.0 ? memory.AtZero : 0.0;
    }
    const double z = x * x;
    double q = memory.Coefficients[0];
    for (std::size_t k = 1; k < memory.Coefficients.size(); ++k) {
        q = q * z + memory.Coefficients[k];
    }
    return memory.Odd ? q * x : q;
}

/// Adds xi m^e to sums[c] for e = first + 2c, c from 0 to count - 1 (first >= 1): the plain
/// step of the signed power sums.
inline void SignedPowersOfOne(int xi, std::int32_t m, int first, int count, double* sums) {
    const double x = m;
    const double z = x * x;
    double p = (first & 1) != 0 ? x : z;
    for (int e = (first & 1) != 0 ? 1 : 2; e < first; e += 2) {
        p = p * z;
    }
    for (int c = 0; c < count; ++c) {
        if (c > 0) {
            p = p * z;
        }
        sums[c] += xi > 0 ? p : 0.0 - p;
    }
}

/// The join of eight running sums.
inline double JoinEight(const double* s) {
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

}  // namespace mnemora::detail
