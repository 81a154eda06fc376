// The dense memory's vector kernels, each written once over a lane type L of lanes.h (private
// to the engine, x86-64 only).
//
// Included only by dense_kernels_avx2.cpp and dense_kernels_avx512.cpp, which name their
// instruction set in MNEMORA_KERNEL_TARGET first; as in lane_kernels.h, every header is read
// before the set is switched on, and the templates sit in an unnamed namespace.
//
// A row's patterns are taken in groups of L::Doubles (doubles) or L::Width (integers), which
// divide 64, so that a group's bits lie in one word; the patterns after the last whole group run
// through the plain step of dense_terms.h. The eight running sums: with L::Doubles lanes,
// 8 / L::Doubles vectors take the groups in turn, so lane k of vector a holds the sum of the
// mu = a * L::Doubles + k (mod 8), in the order of mu, as the plain loops have it.
#pragma once

#if defined(__x86_64__)

#include <algorithm>
#include <climits>
#include <cstdint>

#include "dense_kernels.h"
#include "dense_terms.h"
#include "engine/dense_memory.h"
#include "lanes.h"

#ifndef MNEMORA_KERNEL_TARGET
#error "dense_lane_kernels.h needs MNEMORA_KERNEL_TARGET, the instruction set of its lane type"
#endif

MNEMORA_BEGIN_TARGET(MNEMORA_KERNEL_TARGET)

namespace mnemora::detail {
namespace {

// +1 where a group's bit is set, -1 elsewhere.
template <class L>
typename L::D SignsOf(unsigned bits) {
    return L::SignsOfBits(bits);
}

// The polynomial term of L::Doubles overlaps x at once, as PolynomialTerm has it.
template <class L, bool Rectified>
typename L::D TermsOf(const DenseMemory& memory, typename L::D x) {
    const typename L::D z = x * x;
    const double* c = memory.Coefficients.data();
    const std::size_t count = memory.Coefficients.size();
    typename L::D q = L::SetDouble(c[0]);
    for (std::size_t k = 1; k < count; ++k) {
        q = q * z + L::SetDouble(c[k]);
    }
    if (memory.Odd) {
        q = q * x;
    }
    if constexpr (Rectified) {
        const typename L::D zero = L::SetDouble(0.0);
        const typename L::D low =
            L::BlendDouble(L::EqualDouble(x, zero), L::SetDouble(memory.AtZero), zero);
        q = L::BlendDouble(L::GreaterDouble(x, zero), q, low);
    }
    return q;
}

// PolynomialSum: the terms are exact integers, so four vectors of sums run side by side in
// any order.
template <class L, bool Rectified>
double PolynomialSumOf(const DenseMemory& memory, const std::uint64_t* row,
                       const std::int32_t* overlaps, double shift) {
    constexpr int G = L::Doubles;
    using D = typename L::D;
    const int patterns = memory.Patterns;
    const D sh = L::SetDouble(shift);
    D acc[4] = {L::SetDouble(0.0), L::SetDouble(0.0), L::SetDouble(0.0), L::SetDouble(0.0)};
    int mu = 0;
    for (; mu + 4 * G <= patterns; mu += 4 * G) {
#pragma GCC unroll 4
        for (int a = 0; a < 4; ++a) {
            const D xi = SignsOf<L>(PatternBits(row, mu + a * G, G));
            const D x = L::DoublesOfInts(overlaps + mu + a * G) - sh * xi;
            acc[a] = acc[a] + TermsOf<L, Rectified>(memory, x) * xi;
        }
    }
    for (; mu + G <= patterns; mu += G) {
        const D xi = SignsOf<L>(PatternBits(row, mu, G));
        const D x = L::DoublesOfInts(overlaps + mu) - sh * xi;
        acc[0] = acc[0] + TermsOf<L, Rectified>(memory, x) * xi;
    }
    alignas(64) double lanes[G];
    L::StoreDoubles(lanes, (acc[0] + acc[1]) + (acc[2] + acc[3]));
    double h = 0.0;
    for (int k = 0; k < G; ++k) {
        h += lanes[k];
    }
    for (; mu < patterns; ++mu) {
        const double xi = PatternSign(row, mu);
        h += PolynomialTerm(memory, overlaps[mu] - shift * xi) * xi;
    }
    return h;
}

// PolynomialSum in 32-bit integers in L::Width lanes, for a largest term of at most 2^28 (then
// Horner's steps stay within it, and every lane's sum is passed on to 64 bits after at most
// 2^31 / LargestTerm - 1 groups, at least 7, before it could overflow). Count is the number of
// coefficients, 0 for any.
template <class L, bool Rectified, bool Odd, int Count>
double SmallPolynomialSumOf(const DenseMemory& memory, const std::uint64_t* row,
                            const std::int32_t* overlaps, int shift) {
    constexpr int W = L::Width;
    using I = typename L::I;
    const int patterns = memory.Patterns;
    const int count = Count > 0 ? Count : static_cast<int>(memory.Coefficients.size());
    I c[MaxDenseDegree + 1];
    for (int k = 0; k < count; ++k) {
        c[k] =
            L::SetInt(static_cast<std::int32_t>(memory.Coefficients[static_cast<std::size_t>(k)]));
    }
    const auto largest = static_cast<std::int64_t>(memory.LargestTerm);
    const std::int64_t block = (std::int64_t{1} << 31) / (largest + 1) - 1;
    const I sh = L::SetInt(shift);
    const I zero = L::SetInt(0);
    const I atZero = L::SetInt(static_cast<std::int32_t>(memory.AtZero));
    // The term of one group, signed.
    const auto term = [&](int at) {
        const typename L::IS xi = L::IntSignsOfBits(PatternBits(row, at, W));
        const I x = L::SubInt(L::LoadInts(overlaps + at), L::ApplySigns(xi, sh));
        const I z = L::MulInt(x, x);
        I q = c[0];
#pragma GCC unroll 4
        for (int k = 1; k < count; ++k) {
            q = L::AddInt(L::MulInt(q, z), c[k]);
        }
        if constexpr (Odd) {
            q = L::MulInt(q, x);
        }
        if constexpr (Rectified) {
            q = L::BlendInt(L::GreaterInt(x, zero), q,
                            L::BlendInt(L::EqualInt(x, zero), atZero, zero));
        }
        return L::ApplySigns(xi, q);
    };
    std::int64_t total = 0;
    const int whole = patterns - patterns % W;
    int mu = 0;
    while (mu < whole) {
        I even = zero;
        I odd = zero;
        const int end = static_cast<int>(std::min<std::int64_t>(whole, mu + block * W));
        for (; mu + 2 * W <= end; mu += 2 * W) {
            even = L::AddInt(even, term(mu));
            odd = L::AddInt(odd, term(mu + W));
        }
        if (mu < end) {
            even = L::AddInt(even, term(mu));
            mu += W;
        }
        total += L::WidenedSum(even) + L::WidenedSum(odd);
    }
    double h = static_cast<double>(total);
    for (; mu < patterns; ++mu) {
        const double xi = PatternSign(row, mu);
        h += PolynomialTerm(memory, overlaps[mu] - shift * xi) * xi;
    }
    return h;
}

template <class L, bool Rectified, bool Odd>
double SmallPolynomialSum(const DenseMemory& memory, const std::uint64_t* row,
                          const std::int32_t* overlaps, int shift) {
    switch (memory.Coefficients.size()) {
        case 1:
            return SmallPolynomialSumOf<L, Rectified, Odd, 1>(memory, row, overlaps, shift);
        case 2:
            return SmallPolynomialSumOf<L, Rectified, Odd, 2>(memory, row, overlaps, shift);
        case 3:
            return SmallPolynomialSumOf<L, Rectified, Odd, 3>(memory, row, overlaps, shift);
        default:
            return SmallPolynomialSumOf<L, Rectified, Odd, 0>(memory, row, overlaps, shift);
    }
}

template <class L>
double PolynomialSum(const DenseMemory& memory, const std::uint64_t* row,
                     const std::int32_t* overlaps, double shift) {
    if (memory.LargestTerm <= 0x1p28) {
        const int s = static_cast<int>(shift);
        if (Rectified(memory)) {
            return memory.Odd ? SmallPolynomialSum<L, true, true>(memory, row, overlaps, s)
                              : SmallPolynomialSum<L, true, false>(memory, row, overlaps, s);
        }
        return memory.Odd ? SmallPolynomialSum<L, false, true>(memory, row, overlaps, s)
                          : SmallPolynomialSum<L, false, false>(memory, row, overlaps, s);
    }
    return Rectified(memory) ? PolynomialSumOf<L, true>(memory, row, overlaps, shift)
                             : PolynomialSumOf<L, false>(memory, row, overlaps, shift);
}

// SignedPowers: the sums over mu of xi^mu m_mu^e for e = first, first + 2, ... (Count of
// them), exact integers in any order.
template <class L, int Count>
void SignedPowersOf(const std::uint64_t* row, const std::int32_t* overlaps, int patterns, int first,
                    double* sums) {
    constexpr int G = L::Doubles;
    using D = typename L::D;
    D acc[2][Count];
    for (int a = 0; a < 2; ++a) {
        for (int c = 0; c < Count; ++c) {
            acc[a][c] = L::SetDouble(0.0);
        }
    }
    int mu = 0;
    for (; mu + 2 * G <= patterns; mu += 2 * G) {
#pragma GCC unroll 2
        for (int a = 0; a < 2; ++a) {
            const D xi = SignsOf<L>(PatternBits(row, mu + a * G, G));
            const D m = L::DoublesOfInts(overlaps + mu + a * G);
            const D z = m * m;
            D p = (first & 1) != 0 ? m : z;
            for (int e = (first & 1) != 0 ? 1 : 2; e < first; e += 2) {
                p = p * z;
            }
            acc[a][0] = acc[a][0] + p * xi;
#pragma GCC unroll 4
            for (int c = 1; c < Count; ++c) {
                p = p * z;
                acc[a][c] = acc[a][c] + p * xi;
            }
        }
    }
    for (int c = 0; c < Count; ++c) {
        alignas(64) double lanes[G];
        L::StoreDoubles(lanes, acc[0][c] + acc[1][c]);
        double s = 0.0;
        for (int k = 0; k < G; ++k) {
            s += lanes[k];
        }
        sums[c] = s;
    }
    for (; mu < patterns; ++mu) {
        SignedPowersOfOne(PatternSign(row, mu), overlaps[mu], first, Count, sums);
    }
}

// SignedPowers where every |m|^e is at most 2^24: 32-bit integers in L::Width lanes, two
// groups at a time, each lane's sums passed on to 64 bits before they could overflow (after
// 127 groups at least).
template <class L, int First, int Count>
struct SmallSignedPowers {
    using I = typename L::I;
    static constexpr int W = L::Width;

    static void Add(const std::uint64_t* row, const std::int32_t* overlaps, int mu, I* acc) {
        const unsigned bits = PatternBits(row, mu, W);
        const I m = L::LoadInts(overlaps + mu);
        I p = m;
        I z = m;
        if constexpr (First > 1 || Count > 1) {
            z = L::MulInt(m, m);
        }
        if constexpr (First % 2 == 0) {
            p = z;
        }
        for (int e = First % 2 == 0 ? 2 : 1; e < First; e += 2) {
            p = L::MulInt(p, z);
        }
        acc[0] = L::AddInt(acc[0], L::SignedInts(bits, p));
        if constexpr (Count > 1) {
            p = L::MulInt(p, z);
            acc[1] = L::AddInt(acc[1], L::SignedInts(bits, p));
        }
    }

    static void Run(const std::uint64_t* row, const std::int32_t* overlaps, int patterns,
                    std::int64_t largest, double* sums) {
        const std::int64_t block = (std::int64_t{1} << 31) / (largest + 1) - 1;
        std::int64_t total[Count] = {};
        const int whole = patterns - patterns % W;
        int mu = 0;
        while (mu < whole) {
            I even[Count];
            I odd[Count];
            for (int c = 0; c < Count; ++c) {
                even[c] = L::SetInt(0);
                odd[c] = L::SetInt(0);
            }
            const int end = static_cast<int>(std::min<std::int64_t>(whole, mu + block * W));
            for (; mu + 2 * W <= end; mu += 2 * W) {
                Add(row, overlaps, mu, even);
                Add(row, overlaps, mu + W, odd);
            }
            if (mu < end) {
                Add(row, overlaps, mu, even);
                mu += W;
            }
            for (int c = 0; c < Count; ++c) {
                total[c] += L::WidenedSum(even[c]) + L::WidenedSum(odd[c]);
            }
        }
        for (int c = 0; c < Count; ++c) {
            sums[c] = static_cast<double>(total[c]);
        }
        for (; mu < patterns; ++mu) {
            SignedPowersOfOne(PatternSign(row, mu), overlaps[mu], First, Count, sums);
        }
    }
};

template <class L>
void SignedPowers(const std::uint64_t* row, const std::int32_t* overlaps, int patterns, int neurons,
                  int first, int count, double* sums) {
    // The largest |m|^e, while it stays at most 2^24.
    std::int64_t largest = 1;
    for (int e = 0; e < first + 2 * (count - 1) && largest <= (1 << 24); ++e) {
        largest *= neurons;
    }
    if (largest <= (1 << 24)) {
        const int shape = 10 * count + first;
        if (shape == 11) {
            return SmallSignedPowers<L, 1, 1>::Run(row, overlaps, patterns, largest, sums);
        }
        if (shape == 12) {
            return SmallSignedPowers<L, 2, 1>::Run(row, overlaps, patterns, largest, sums);
        }
        if (shape == 13) {
            return SmallSignedPowers<L, 3, 1>::Run(row, overlaps, patterns, largest, sums);
        }
        if (shape == 21) {
            return SmallSignedPowers<L, 1, 2>::Run(row, overlaps, patterns, largest, sums);
        }
        if (shape == 22) {
            return SmallSignedPowers<L, 2, 2>::Run(row, overlaps, patterns, largest, sums);
        }
    }
    switch (count) {
        case 1:
            SignedPowersOf<L, 1>(row, overlaps, patterns, first, sums);
            return;
        case 2:
            SignedPowersOf<L, 2>(row, overlaps, patterns, first, sums);
            return;
        default:
            SignedPowersOf<L, 3>(row, overlaps, patterns, first, sums);
            return;
    }
}

// m += delta xi, and the largest m where Largest (the exponential's reference).
template <class L, bool Largest>
std::int32_t FlipOf(const std::uint64_t* row, std::int32_t* overlaps, int patterns,
                    std::int32_t delta) {
    constexpr int W = L::Width;
    const typename L::I up = L::SetInt(delta);
    const typename L::I down = L::SetInt(-delta);
    typename L::I best = L::SetInt(INT32_MIN);
    int mu = 0;
    for (; mu + W <= patterns; mu += W) {
        const typename L::I step = L::BlendInt(L::IntMaskOfBits(PatternBits(row, mu, W)), up, down);
        const typename L::I m = L::AddInt(L::LoadInts(overlaps + mu), step);
        L::StoreInts(overlaps + mu, m);
        if constexpr (Largest) {
            best = L::MaxInt(best, m);
        }
    }
    std::int32_t largest = Largest ? L::LargestInt(best) : INT32_MIN;
    for (; mu < patterns; ++mu) {
        overlaps[mu] += PatternBit(row, mu) != 0 ? delta : -delta;
        largest = std::max(largest, overlaps[mu]);
    }
    return largest;
}

template <class L>
std::int32_t Flip(const std::uint64_t* row, std::int32_t* overlaps, int patterns,
                  std::int32_t delta) {
    return FlipOf<L, true>(row, overlaps, patterns, delta);
}

template <class L>
void FlipOnly(const std::uint64_t* row, std::int32_t* overlaps, int patterns, std::int32_t delta) {
    FlipOf<L, false>(row, overlaps, patterns, delta);
}

// The gather pays only in sixteen lanes: in AVX2 it is slower on some processors (AMD's Zen)
// than the plain lookups, which give the same values.
template <class L>
void Weights(const std::int32_t* overlaps, int patterns, const double* decay, std::int32_t largest,
             double* weights) {
    constexpr int G = L::Doubles;
    int mu = 0;
    if constexpr (G == 8) {
        for (; mu + G <= patterns; mu += G) {
            L::StoreDoubles(weights + mu, L::GatherBelow(decay, largest, overlaps + mu));
        }
    }
    for (; mu < patterns; ++mu) {
        weights[mu] = decay[largest - overlaps[mu]];
    }
}

// The eight running sums of Term::Group(bits, values) over the groups, then Term::Plain(mu)
// for the patterns after the last whole eight. (Function objects rather than lambdas: a lambda
// would not be compiled for the kernels' instruction set.)
template <class L, class Term>
double EightSums(const Term& term, const std::uint64_t* row, const double* values, int patterns) {
    constexpr int G = L::Doubles;
    constexpr int A = 8 / G;
    typename L::D acc[A];
    for (int a = 0; a < A; ++a) {
        acc[a] = L::SetDouble(0.0);
    }
    int mu = 0;
    for (; mu + 8 <= patterns; mu += 8) {
#pragma GCC unroll 2
        for (int a = 0; a < A; ++a) {
            const int at = mu + a * G;
            acc[a] = acc[a] + term.Group(row == nullptr ? 0u : PatternBits(row, at, G),
                                         L::LoadDoubles(values + at));
        }
    }
    alignas(64) double s[8];
    for (int a = 0; a < A; ++a) {
        L::StoreDoubles(s + a * G, acc[a]);
    }
    for (; mu < patterns; ++mu) {
        s[mu % 8] += term.Plain(row, values, mu);
    }
    return JoinEight(s);
}

// xi times the values.
template <class L>
struct Signed {
    typename L::D Group(unsigned bits, typename L::D v) const {
        return L::BlendDouble(L::DoubleMaskOfBits(bits), v, L::SetDouble(0.0) - v);
    }
    double Plain(const std::uint64_t* row, const double* values, int mu) const {
        return PatternBit(row, mu) != 0 ? values[mu] : 0.0 - values[mu];
    }
};

// The values themselves.
template <class L>
struct Unsigned {
    typename L::D Group(unsigned, typename L::D v) const { return v; }
    double Plain(const std::uint64_t*, const double* values, int mu) const { return values[mu]; }
};

// Both sides in one pass: eight running sums for each.
template <class L>
void SplitSums(const std::uint64_t* row, const double* values, int patterns, double& plus,
               double& minus) {
    constexpr int G = L::Doubles;
    constexpr int A = 8 / G;
    const typename L::D zero = L::SetDouble(0.0);
    typename L::D up[A];
    typename L::D down[A];
    for (int a = 0; a < A; ++a) {
        up[a] = zero;
        down[a] = zero;
    }
    int mu = 0;
    for (; mu + 8 <= patterns; mu += 8) {
#pragma GCC unroll 2
        for (int a = 0; a < A; ++a) {
            const int at = mu + a * G;
            const typename L::DM on = L::DoubleMaskOfBits(PatternBits(row, at, G));
            const typename L::D v = L::LoadDoubles(values + at);
            up[a] = up[a] + L::BlendDouble(on, v, zero);
            down[a] = down[a] + L::BlendDouble(on, zero, v);
        }
    }
    alignas(64) double p[8];
    alignas(64) double m[8];
    for (int a = 0; a < A; ++a) {
        L::StoreDoubles(p + a * G, up[a]);
        L::StoreDoubles(m + a * G, down[a]);
    }
    for (; mu < patterns; ++mu) {
        if (PatternBit(row, mu) != 0) {
            p[mu % 8] += values[mu];
        } else {
            m[mu % 8] += values[mu];
        }
    }
    plus = JoinEight(p);
    minus = JoinEight(m);
}

template <class L>
double SignedSum(const std::uint64_t* row, const double* values, int patterns) {
    return EightSums<L>(Signed<L>{}, row, values, patterns);
}

template <class L>
void AddSigned(const std::uint64_t* row, double* values, int patterns, double v) {
    constexpr int G = L::Doubles;
    const typename L::D plus = L::SetDouble(v);
    const typename L::D minus = L::SetDouble(0.0 - v);
    int mu = 0;
    for (; mu + G <= patterns; mu += G) {
        const typename L::D step =
            L::BlendDouble(L::DoubleMaskOfBits(PatternBits(row, mu, G)), plus, minus);
        L::StoreDoubles(values + mu, L::LoadDoubles(values + mu) + step);
    }
    for (; mu < patterns; ++mu) {
        values[mu] = values[mu] + (PatternBit(row, mu) != 0 ? v : 0.0 - v);
    }
}

template <class L>
double Sum(const double* values, int patterns) {
    return EightSums<L>(Unsigned<L>{}, nullptr, values, patterns);
}

/// The kernels over lane type L.
template <class L>
constexpr DenseLaneKernels DenseKernelsOver() {
    return {&PolynomialSum<L>, &SignedPowers<L>, &Flip<L>,      &FlipOnly<L>, &Weights<L>,
            &SplitSums<L>,     &SignedSum<L>,    &AddSigned<L>, &Sum<L>};
}

}  // namespace
}  // namespace mnemora::detail

MNEMORA_END_TARGET

#endif  // __x86_64__
