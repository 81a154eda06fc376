// The rules for one neuron and one term, in single steps (private to the engine).
//
// The public functions of recall.h and the vector kernels both build on these; nothing here
// calls back into either. Every function is pure: it reads its arguments and changes nothing.
// A row holds the n weights into one neuron, and x the n inputs they multiply.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/bit_cast.h"
#include "engine/network.h"
#include "engine/recall.h"
#include "exact_sum.h"

namespace mnemora::detail {

/// The field's rounding of a single-precision sum: to the nearest integer, halves to even
/// (the default rounding mode).
inline std::int16_t RoundField(float sum) {
    return static_cast<std::int16_t>(std::nearbyint(sum));
}

/// The field of a row of n weights over the inputs x: the terms row[j] * x[j], j ascending,
/// each added in single precision and rounded by RoundField. Row i of the weights gives
/// LocalField(i, x).
inline std::int16_t FieldOfRow(const float* row, const float* x, int n) {
    std::int16_t h = 0;
    for (int j = 0; j < n; ++j) {
        const float term = row[j] * x[j];
        h = RoundField(static_cast<float>(h) + term);
    }
    return h;
}

inline std::int16_t FieldOfRow(const std::array<float, NeuronCount>& row, const Inputs& x) {
    return FieldOfRow(row.data(), x.data(), NeuronCount);
}

/// RoundField for sums of any size: to the nearest integer (halves to even), held within
/// -32768 .. +32767, and 0 for a sum that is no number. Equal to RoundField for every sum
/// within +-32767.
inline std::int16_t SaturatedRoundField(float sum) {
    const float whole = std::nearbyint(sum);
    if (std::isnan(whole)) {
        return 0;
    }
    return static_cast<std::int16_t>(std::clamp(whole, -32768.0f, 32767.0f));
}

/// A term of magnitude below this never moves a rounded field that lies within +-255: the
/// single-precision sum h + t is then within 2^-17 of the exact one, so it rounds back to h.
inline constexpr float NegligibleTerm = 0.5f - 0x1p-16f;
/// A term of magnitude below this moves such a field by one at most.
inline constexpr float UnitTerm = 1.5f - 0x1p-16f;

/// The smallest power of two above every sum h + t that a rounded field of n terms can meet when
/// each term moves it by one at most (|h| <= n, |t| < 1.5): at least 256. A single-precision sum
/// of that size is rounded by at most Reach(n) * 2^-25.
inline int Reach(int n) {
    int reach = 256;
    while (reach < n + 2) {
        reach *= 2;
    }
    return reach;
}

/// A term whose magnitude lies further than this from one half (and below UnitTerm) moves a
/// rounded field of n terms by its whole effect, -1, 0 or +1, whatever the field: four times
/// the largest rounding of the sum, 2^-15 for 156 terms.
inline float DelicateBand(int n) {
    return static_cast<float>(Reach(n)) * 0x1p-23f;
}

/// FieldOfRow with SaturatedRoundField after every term: defined for weights of any size.
/// With every |x[j]| at most 1 (`inputsWithinOne`) and every |row[j]| below UnitTerm (for more
/// than 254 terms, 1.5 less DelicateBand(n)), each term moves the field by one at most, so it stays
/// within +-n and every term below one half less the row's rounding (|row[j] * x[j]| <= |row[j]|)
/// leaves it alone: only the other terms are added, in their order, which gives the same bits as
/// adding all of them.
inline std::int16_t SaturatedFieldOfRow(const float* row, const float* x, int n,
                                        bool inputsWithinOne) {
    if (inputsWithinOne) {
        // The largest magnitude, compared as bits: they order like the magnitudes, and a
        // weight that is no number lies above every other.
        std::uint32_t largest = 0;
        for (int j = 0; j < n; ++j) {
            largest = std::max(largest, BitCast<std::uint32_t>(row[j]) & 0x7FFFFFFFu);
        }
        const bool small = n <= 254;  // fields within +-255
        const float negligible = small ? NegligibleTerm : 0.5f - DelicateBand(n);
        const float unit = small ? UnitTerm : 1.5f - DelicateBand(n);
        if (largest < BitCast<std::uint32_t>(negligible)) {
            return 0;
        }
        if (largest < BitCast<std::uint32_t>(unit)) {
            std::int16_t h = 0;
            for (int j = 0; j < n; ++j) {
                if (std::fabs(row[j]) >= negligible) {
                    h = RoundField(static_cast<float>(h) + row[j] * x[j]);
                }
            }
            return h;
        }
    }
    std::int16_t h = 0;
    for (int j = 0; j < n; ++j) {
        const float term = row[j] * x[j];
        h = SaturatedRoundField(static_cast<float>(h) + term);
    }
    return h;
}

inline std::int16_t SaturatedFieldOfRow(const std::array<float, NeuronCount>& row, const Inputs& x,
                                        bool inputsWithinOne) {
    return SaturatedFieldOfRow(row.data(), x.data(), NeuronCount, inputsWithinOne);
}

/// The exact field of a row of n weights over x: EightLaneSum of its n terms.
inline double ExactFieldOfRow(const float* row, const float* x, int n) {
    return EightLaneSum(row, x, n);
}

inline double ExactFieldOfRow(const std::array<float, NeuronCount>& row, const Inputs& x) {
    return EightLaneSum(row.data(), x.data(), NeuronCount);
}

/// The output of potential u: e1 = exp(-50 u) and e2 = exp(15 (|u| - 0.5)) in double
/// precision, each stored in single, then ((1 - e1) / (1 + e1)) * (1 - e2) / (1 + e2) with
/// every operation rounded to single.
inline float Transfer(float u) {
    const double ud = u;
    const float e1 = static_cast<float>(std::exp(-50.0 * ud));
    const float e2 = static_cast<float>(std::exp(15.0 * (std::fabs(ud) - 0.5)));
    const float t = (1.0f - e1) / (1.0f + e1);
    return (t * (1.0f - e2)) / (1.0f + e2);
}

/// The potential after one continuous step of a network of n neurons with a field h in single
/// precision: (1 - timeStep) * potential + (timeStep * h) / n, each operation rounded to single.
inline float NextPotentialOfSingle(float timeStep, float potential, float h, int n = NeuronCount) {
    const float a = 1.0f - timeStep;
    const float b = a * potential;
    const float c = timeStep * h;
    const float d = c / static_cast<float>(n);
    return b + d;
}

/// The potential after one continuous step with field h:
/// (1 - timeStep) * potential + (timeStep * h) / n, each operation rounded to single; the
/// field converted exactly.
inline float NextPotential(float timeStep, float potential, int h, int n = NeuronCount) {
    return NextPotentialOfSingle(timeStep, potential, static_cast<float>(h), n);
}

/// NextPotential with a field in double precision: h rounded once to single precision, then the
/// same four single-precision steps.
inline float NextPotentialOfExactField(float timeStep, float potential, double h,
                                       int n = NeuronCount) {
    return NextPotentialOfSingle(timeStep, potential, static_cast<float>(h), n);
}

/// The state an exact field gives: -1 below zero, +1 otherwise (either zero, and a field that
/// is no number, included).
inline std::int16_t StateOfExactField(double h) {
    return h < 0.0 ? -1 : 1;
}

/// The state a field gives: -1 below zero, +1 otherwise (a field of 0 included).
inline std::int16_t StateOfField(int h) {
    return h < 0 ? -1 : 1;
}

/// The state a potential gives: -1 below zero, +1 otherwise (either zero included).
inline std::int16_t StateOfPotential(float u) {
    return u < 0.0f ? -1 : 1;
}

}  // namespace mnemora::detail
