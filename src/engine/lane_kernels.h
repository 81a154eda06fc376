// The vector kernels, each written once over a lane type L of lanes.h (private to the
// engine, x86-64 and WebAssembly with SIMD only).
//
// Included only by kernels_avx2.cpp, kernels_avx512.cpp and kernels_simd128.cpp, which name
// their instruction set in MNEMORA_KERNEL_TARGET first. The templates below are compiled for that
// set; every header they use is read before it is switched on, so no function shared with the rest
// of the program is compiled for it. The templates sit in an unnamed namespace: each of the files
// keeps its own copy.
//
// Each kernel gives exactly the bits of the plain loops it replaces (recall.cpp, storage.cpp),
// for a network of any number n of neurons (neurons.h): 156 for the window's.
//
// The matrix is symmetric, so column j is row j: loaded as vectors, it holds the j-th term of
// Width consecutive rows side by side, and a lane runs one row's chain in the order of j. The
// rows' vectors are taken in blocks that fit the registers, the last vector of a row masked
// where the row ends.
//
// What makes the in-place sweeps fast: a term t = W(i,j) * x(j) whose magnitude is below
// one half by more than the band B = DelicateBand(n) (2^-15 for 156 neurons) never changes the
// field, and one above one half by more than B always moves it by exactly one towards its
// sign. The running sum h + t stays below Reach(n) in magnitude (256 for 156 neurons), so its
// rounding to single precision moves it by at most B / 4, never across h +- 0.5. Such terms
// have a "whole effect" (-1, 0 or +1) that adds up in any order. Only terms within B of +-0.5
// are "delicate": their effect depends on h (its parity, and the spacing of floats at its
// magnitude). A row without delicate terms thus has as its field the plain sum of the whole
// effects, which the sweeps keep up to date as inputs change; a row with one is formed term by
// term by LocalField.
#pragma once

#if defined(__x86_64__) || defined(__wasm_simd128__)

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/bit_cast.h"
#include "engine/recall.h"
#include "field_kernels.h"
#include "kernel_buffer.h"
#include "lanes.h"
#include "neurons.h"
#include "scalar_rules.h"

#ifndef MNEMORA_KERNEL_TARGET
#error "lane_kernels.h needs MNEMORA_KERNEL_TARGET, the instruction set of its lane type"
#endif

MNEMORA_BEGIN_TARGET(MNEMORA_KERNEL_TARGET)

namespace mnemora::detail {
namespace {

// A row of n floats as vectors of L: `Vectors` of them, the last holding `Tail` floats.
template <class L>
struct RowVectors {
    explicit RowVectors(int n)
        : N(n),
          Vectors((n + L::Width - 1) / L::Width),
          Tail(n - L::Width * (Vectors - 1)),
          TailMask(L::TailOf(Tail)) {}
    int N;
    int Vectors;
    int Tail;
    typename L::T TailMask;
    // Floats in whole vectors.
    int Padded() const { return L::Width * Vectors; }
};

// Vector k of a block whose last vector (k = V - 1) is a row's last when Tail holds.
template <class L, int V, bool Tail>
typename L::F LoadInBlock(const float* at, int k, const RowVectors<L>& rv) {
    return Tail && k == V - 1 ? L::LoadPart(at + L::Width * k, rv.TailMask)
                              : L::LoadU(at + L::Width * k);
}

// Calls kernel.template operator()<V, Tail>() for the block size `size` (1 .. Max), Tail
// saying whether the block ends the row.
template <int V, int Max, class Kernel>
void WithBlock(int size, bool tail, const Kernel& kernel) {
    if constexpr (V <= Max) {
        if (size != V) {
            WithBlock<V + 1, Max>(size, tail, kernel);
        } else if (tail) {
            kernel.template operator()<V, true>();
        } else {
            kernel.template operator()<V, false>();
        }
    }
}

// Calls kernel.template operator()<V, Tail>(first) for consecutive blocks of the `vectors`
// vectors of rows, as few blocks as hold at most Max vectors each and as even as they can be;
// first is counted in vectors.
template <int Max, class Kernel>
void InBlocks(int vectors, const Kernel& kernel) {
    const int blocks = (vectors + Max - 1) / Max;
    int first = 0;
    for (int b = 0; b < blocks; ++b) {
        const int size = vectors / blocks + (b < vectors % blocks ? 1 : 0);
        WithBlock<1, Max>(size, first + size == vectors,
                          [&]<int V, bool Tail>() { kernel.template operator()<V, Tail>(first); });
        first += size;
    }
}

// ---------------------------------------------------------------------------------------
// Fields over the same inputs, for the two-phase rules.

// out(i) = LocalField(i, x) as a float for the rows of V vectors from vector `first` on, kept
// in registers while the columns pass: term, add, round to nearest-even. The field is an
// integer, and a rounded -0 becomes 0 on conversion.
template <class L, int V, bool Tail>
void FieldsOfRows(const Rows& w, const float* x, const RowVectors<L>& rv, int first, float* out) {
    typename L::F h[V];
#pragma GCC unroll 32
    for (int k = 0; k < V; ++k) {
        h[k] = L::Zero();
    }
    for (int j = 0; j < w.N; ++j) {
        const float* column = w.Row(j) + L::Width * first;
        const typename L::F xj = L::Set(x[j]);
#pragma GCC unroll 32
        for (int k = 0; k < V; ++k) {
            h[k] = L::Round(h[k] + LoadInBlock<L, V, Tail>(column, k, rv) * xj);
        }
    }
#pragma GCC unroll 32
    for (int k = 0; k < V; ++k) {
        L::Store(out + L::Width * (first + k), h[k]);
    }
}

// field(i) = LocalField(i, x) for every i. Reads the weights; changes nothing else. Blocks
// as large as the registers allow, six left for the column and the temporaries.
template <class L>
void AllFields(const Rows& w, const float* x, std::int16_t* field) {
    const RowVectors<L> rv(w.N);
    KernelBuffer<float> h(rv.Padded());
    InBlocks<L::Registers - 6>(rv.Vectors, [&]<int V, bool Tail>(int first) {
        FieldsOfRows<L, V, Tail>(w, x, rv, first, h.Data());
    });
    for (int i = 0; i < w.N; ++i) {
        field[i] = static_cast<std::int16_t>(h[i]);
    }
}

// ---------------------------------------------------------------------------------------
// The discrete in-place sweep.
//
// It starts from the fields of every row over the states at the start of the step. With
// inputs of -1, 0 or +1 a row without a weight near +-0.5 (within the band B) has no delicate
// term whatever the states, and the whole effect of a term is sign(W) * x where |W| > 0.5,
// else 0. When input j changes by delta (-2, -1, +1 or +2), the field of row r changes by
// delta * sign(W(r, j)) or not at all. Rows with a weight near +-0.5 are formed term by term
// when the sweep reaches them.

// As FieldsOfRows, and per row the least distance, in units of the last place, of a
// weight's magnitude from 0.5.
template <class L, int V, bool Tail>
void FieldsAndDistances(const Rows& w, const float* x, const RowVectors<L>& rv, int first,
                        float* out, std::int32_t* distance) {
    const typename L::I half = L::BitsOf(L::Set(0.5f));
    typename L::F h[V];
    typename L::I d[V];
#pragma GCC unroll 32
    for (int k = 0; k < V; ++k) {
        h[k] = L::Zero();
        d[k] = L::SetInt(-1);
    }
    for (int j = 0; j < w.N; ++j) {
        const float* column = w.Row(j) + L::Width * first;
        const typename L::F xj = L::Set(x[j]);
#pragma GCC unroll 32
        for (int k = 0; k < V; ++k) {
            const typename L::F wk = LoadInBlock<L, V, Tail>(column, k, rv);
            h[k] = L::Round(h[k] + wk * xj);
            const typename L::I size = L::BitsOf(L::Abs(wk));
            d[k] = L::MinUnsigned(d[k], L::AbsInt(L::SubInt(size, half)));
        }
    }
#pragma GCC unroll 32
    for (int k = 0; k < V; ++k) {
        L::Store(out + L::Width * (first + k), h[k]);
        L::StoreInt(distance + L::Width * (first + k), d[k]);
    }
}

// Neuron j's input changed by delta: adds delta * sign(W(r, j)), where |W(r, j)| > 0.5, to
// the field of the rows r after j (rows up to j may change too; the sweep never reads them
// again).
template <class L>
void ChangeInput(const Rows& w, const RowVectors<L>& rv, int j, float delta, float* field) {
    const float* column = w.Row(j);
    const typename L::F half = L::Set(0.5f);
    const typename L::F change = L::Set(delta);
    auto add = [&](int k, typename L::F wk) {
        const typename L::F step = L::Where(L::Greater(L::Abs(wk), half), L::FlipSign(change, wk));
        float* at = field + L::Width * k;
        L::Store(at, L::Load(at) + step);
    };
    const int last = rv.Vectors - 1;
    for (int k = (j + 1) / L::Width; k < last; ++k) {
        add(k, L::LoadU(column + L::Width * k));
    }
    add(last, L::LoadPart(column + L::Width * last, rv.TailMask));
}

// UpdateDiscreteInPlace's sweep over the inputs x, the states at its start: for i ascending,
// State(i) takes the sign of row i's field and x(i) the new state. Reads the weights; writes
// State and x. The fields come in blocks of two registers per vector of rows.
template <class L>
void DiscreteSweep(const Neurons& net, float* x) {
    const Rows& w = net.Weights;
    const RowVectors<L> rv(w.N);
    KernelBuffer<float> field(rv.Padded());
    KernelBuffer<std::int32_t> distance(rv.Padded());
    InBlocks<(L::Registers - 6) / 2>(rv.Vectors, [&]<int V, bool Tail>(int first) {
        FieldsAndDistances<L, V, Tail>(w, x, rv, first, field.Data(), distance.Data());
    });
    // Below 0.5 a unit in the last place is 2^-25 and above it 2^-24: 4 Reach(n) units reach
    // the band B below and 2 B above (1024 units, 2^-15 and 2^-14, for 156 neurons).
    const auto delicateWithin = static_cast<std::uint32_t>(4 * Reach(w.N));
    for (int i = 0; i < w.N; ++i) {
        const bool delicate = static_cast<std::uint32_t>(distance[i]) <= delicateWithin;
        const int h = delicate ? FieldOfRow(w.Row(i), x, w.N) : static_cast<std::int16_t>(field[i]);
        net.State[i] = StateOfField(h);
        const float input = net.State[i];
        if (input != x[i]) {
            ChangeInput<L>(w, rv, i, input - x[i], field.Data());
            x[i] = input;
        }
    }
}

// ---------------------------------------------------------------------------------------
// The continuous in-place sweep.
//
// It keeps, for every row not yet visited, two tallies of its terms. Up front they hold the
// terms j >= i of every row i over the old outputs; each new output then adds its column's
// terms to the rows after it.
//
// With E = B (2^-15 for 156 neurons), r1 = round(t + E) and r2 = round(t - E) (to
// nearest-even; both sums are exact where |t| is near one half) agree on the whole effect, -1,
// 0 or +1, wherever |t| lies more than E from one half, and differ by exactly one (r1 - r2 =
// 1) for 0.5 - E < |t| <= 0.5 + E: the delicate terms, and one harmless extra at the upper
// edge. The tallies of a row are the sums of its r1 and of its r2: they are equal exactly
// when the row holds no delicate term, and its field is then their value. All of these are
// small whole numbers, exact in single precision, so tallies add up in any order.

// The tallies of the terms j >= i of the rows i of V vectors from vector `first` on. Columns
// inside the block also reach rows after j, which are masked off.
template <class L, int V, bool Tail>
void TallyUpperRows(const Rows& w, const float* x, const RowVectors<L>& rv, float edge, int first,
                    float* out1, float* out2) {
    const int r0 = L::Width * first;
    const typename L::F e = L::Set(edge);
    typename L::F s1[V];
    typename L::F s2[V];
    typename L::F row[V];
#pragma GCC unroll 32
    for (int k = 0; k < V; ++k) {
        s1[k] = L::Zero();
        s2[k] = L::Zero();
        row[k] = L::Iota() + L::Set(static_cast<float>(r0 + L::Width * k));
    }
    int j = r0;
    for (; j < std::min(r0 + L::Width * V, w.N); ++j) {
        const float* column = w.Row(j) + r0;
        const typename L::F xj = L::Set(x[j]);
        const typename L::F jv = L::Set(static_cast<float>(j));
#pragma GCC unroll 32
        for (int k = 0; k < V; ++k) {
            // Only the rows up to j take column j's term.
            const typename L::M upper = L::LessEqual(row[k], jv);
            const typename L::F term = LoadInBlock<L, V, Tail>(column, k, rv) * xj;
            s1[k] = s1[k] + L::RoundWhere(upper, term + e);
            s2[k] = s2[k] + L::RoundWhere(upper, term - e);
        }
    }
    for (; j < w.N; ++j) {
        const float* column = w.Row(j) + r0;
        const typename L::F xj = L::Set(x[j]);
#pragma GCC unroll 32
        for (int k = 0; k < V; ++k) {
            const typename L::F term = LoadInBlock<L, V, Tail>(column, k, rv) * xj;
            s1[k] = s1[k] + L::Round(term + e);
            s2[k] = s2[k] + L::Round(term - e);
        }
    }
#pragma GCC unroll 32
    for (int k = 0; k < V; ++k) {
        L::Store(out1 + L::Width * (first + k), s1[k]);
        L::Store(out2 + L::Width * (first + k), s2[k]);
    }
}

// Adds the tallies of column j with input xj to every row after j (and to some rows up to j,
// which the sweep has visited and never reads again).
template <class L>
void TallyColumn(const Rows& w, const RowVectors<L>& rv, float edge, int j, float xj, float* tally1,
                 float* tally2) {
    const float* column = w.Row(j);
    const typename L::F x = L::Set(xj);
    const typename L::F e = L::Set(edge);
    auto add = [&](int k, typename L::F wk) {
        const typename L::F term = wk * x;
        float* at1 = tally1 + L::Width * k;
        float* at2 = tally2 + L::Width * k;
        L::Store(at1, L::Load(at1) + L::Round(term + e));
        L::Store(at2, L::Load(at2) + L::Round(term - e));
    };
    const int last = rv.Vectors - 1;
    for (int k = (j + 1) / L::Width; k < last; ++k) {
        add(k, L::LoadU(column + L::Width * k));
    }
    add(last, L::LoadPart(column + L::Width * last, rv.TailMask));
}

// UpdateContinuousInPlace's sweep over the potentials: for i ascending, Potential(i) moves
// with the field of row i over x, and x(i) becomes the Transfer of the new potential. x holds
// the outputs of the potentials on entry. Reads the weights and TimeStep; State is not
// touched.
//
// The sweep runs from the tallies: a row's field is its tally unless it holds a delicate
// term. The chain from one neuron to the next is kept short: the potential's step
// (TimeStep * h) / n of NextPotential comes from a table made for every possible field,
// and the tallies of row i + 1 are read before column i is added and completed with column
// i's term at once, while the vector update of the later rows runs beside it. The upper
// tallies come in blocks of 64 rows: a block passes only the columns from its first row on.
template <class L>
void ContinuousSweep(const Neurons& net, float* x) {
    const Rows& w = net.Weights;
    const int n = w.N;
    const RowVectors<L> rv(n);
    const float timeStep = net.TimeStep;
    const float edge = DelicateBand(n);
    // step[h + n] = (TimeStep * h) / n for h from -n to n.
    const int steps = (2 * n + 1 + L::Width - 1) / L::Width * L::Width;
    KernelBuffer<float> step(steps);
    for (int k = 0; k < steps; k += L::Width) {
        const typename L::F h = L::Iota() + L::Set(static_cast<float>(k - n));
        L::Store(step.Data() + k, (L::Set(timeStep) * h) / L::Set(static_cast<float>(n)));
    }
    const float keep = 1.0f - timeStep;
    KernelBuffer<float> tally1(rv.Padded());
    KernelBuffer<float> tally2(rv.Padded());
    InBlocks<64 / L::Width>(rv.Vectors, [&]<int V, bool Tail>(int first) {
        TallyUpperRows<L, V, Tail>(w, x, rv, edge, first, tally1.Data(), tally2.Data());
    });
    float next1 = tally1[0];
    float next2 = tally2[0];
    for (int i = 0; i < n; ++i) {
        const int h = next1 == next2 ? static_cast<int>(next1) : FieldOfRow(w.Row(i), x, n);
        const float u = keep * net.Potential[i] + step[h + n];
        net.Potential[i] = u;
        x[i] = Transfer(u);
        if (i + 1 < n) {
            const float term = w.Row(i)[i + 1] * x[i];
            next1 = tally1[i + 1] + std::nearbyint(term + edge);
            next2 = tally2[i + 1] + std::nearbyint(term - edge);
            TallyColumn<L>(w, rv, edge, i, x[i], tally1.Data(), tally2.Data());
        }
    }
}

// ---------------------------------------------------------------------------------------
// Transfer of every potential.

// exp(a) for |a| <= 64 in double precision, lane by lane, with a relative error of a few
// units in the last place: a = k ln 2 + r with |r| <= ln 2 / 2 (ln 2 in two parts, the first
// exact in products with k), e^r by its Taylor series to r^13 (remainder below 2^-57), then
// scaled by 2^k through the exponent bits.
template <class L>
typename L::D ExpNear(typename L::D a) {
    const typename L::D k = L::RoundDouble(a * L::SetDouble(1.4426950408889634));
    const typename L::D r = (a - k * L::SetDouble(6.93147180369123816490e-01)) -
                            k * L::SetDouble(1.90821492927058770002e-10);
    constexpr double kInverseFactorials[] = {1.0 / 6227020800.0,
                                             1.0 / 479001600.0,
                                             1.0 / 39916800.0,
                                             1.0 / 3628800.0,
                                             1.0 / 362880.0,
                                             1.0 / 40320.0,
                                             1.0 / 5040.0,
                                             1.0 / 720.0,
                                             1.0 / 120.0,
                                             1.0 / 24.0,
                                             1.0 / 6.0,
                                             0.5,
                                             1.0,
                                             1.0};
    typename L::D p = L::SetDouble(kInverseFactorials[0]);
#pragma GCC unroll 14
    for (int n = 1; n < 14; ++n) {
        p = p * r + L::SetDouble(kInverseFactorials[n]);
    }
    return L::ScaleByTwoTo(p, k);
}

// The single-precision value of e^a as std::exp(a) rounded to single would give it. y is
// within a few units in the last place of e^a, and so is std::exp(a) (glibc: under one).
// Both round to the same float unless a rounding boundary of single precision, a double
// whose low 29 fraction bits are 1 followed by 28 zeros, lies within 2^12 units of y;
// then, about once in 65,000 values, std::exp itself is asked.
inline float SingleOfExp(double y, double a) {
    const auto bits = BitCast<std::uint64_t>(y);
    const std::int64_t low = static_cast<std::int64_t>(bits & 0x1FFFFFFF) - 0x10000000;
    if (low > -4096 && low < 4096) {
        return static_cast<float>(std::exp(a));
    }
    return static_cast<float>(y);
}

// out(i) = Transfer(u(i)) for the n potentials u: the two exponentials Width / 2 at a time
// (see ExpNear and SingleOfExp), then the single-precision quotients Width at a time, in
// Transfer's order.
template <class L>
void AllTransfers(const float* u, float* out, int n) {
    constexpr int H = L::Width / 2;
    const int padded = (n + L::Width - 1) / L::Width * L::Width;
    KernelBuffer<float> potential(padded);
    std::fill(potential.Data(), potential.Data() + padded, 0.0f);
    std::copy(u, u + n, potential.Data());
    KernelBuffer<double> a1(padded);
    KernelBuffer<double> a2(padded);
    KernelBuffer<double> y1(padded);
    KernelBuffer<double> y2(padded);
    for (int i = 0; i < padded; i += H) {
        const typename L::D ud = L::HalfToDouble(potential.Data() + i);
        const typename L::D first = L::SetDouble(-50.0) * ud;
        const typename L::D second = L::SetDouble(15.0) * (L::AbsDouble(ud) - L::SetDouble(0.5));
        L::StoreDouble(a1.Data() + i, first);
        L::StoreDouble(a2.Data() + i, second);
        L::StoreDouble(y1.Data() + i, ExpNear<L>(first));
        L::StoreDouble(y2.Data() + i, ExpNear<L>(second));
    }
    KernelBuffer<float> e1(padded);
    KernelBuffer<float> e2(padded);
    std::fill(e1.Data() + n, e1.Data() + padded, 0.0f);
    std::fill(e2.Data() + n, e2.Data() + padded, 0.0f);
    for (int i = 0; i < n; ++i) {
        e1[i] = SingleOfExp(y1[i], a1[i]);
        e2[i] = SingleOfExp(y2[i], a2[i]);
    }
    const typename L::F one = L::Set(1.0f);
    KernelBuffer<float> result(padded);
    for (int i = 0; i < padded; i += L::Width) {
        const typename L::F x1 = L::Load(e1.Data() + i);
        const typename L::F x2 = L::Load(e2.Data() + i);
        const typename L::F t = (one - x1) / (one + x1);
        L::Store(result.Data() + i, (t * (one - x2)) / (one + x2));
    }
    std::copy(result.Data(), result.Data() + n, out);
}

// ---------------------------------------------------------------------------------------
// LearnHebb.

// LearnHebb's two assignments for every weight, Width weights at a time. The product of the
// states is formed as an integer and then converted, as in the plain loop, so that a zero
// product is +0 whatever the signs.
template <class L>
void LearnHebb(Rows w, const std::int16_t* state, long count) {
    const RowVectors<L> rv(w.N);
    const typename L::F older = L::Set(static_cast<float>(count - 1));
    const typename L::F n = L::Set(static_cast<float>(count));
    KernelBuffer<std::int32_t> states(rv.Padded());
    std::fill(states.Data(), states.Data() + rv.Padded(), 0);
    std::copy(state, state + w.N, states.Data());
    for (int i = 0; i < w.N; ++i) {
        float* row = w.Row(i);
        const typename L::I si = L::SetInt(state[i]);
        auto product = [&](int k) {
            return L::ToFloat(L::MulInt(L::LoadInt(states.Data() + L::Width * k), si));
        };
        const int last = rv.Vectors - 1;
        for (int k = 0; k < last; ++k) {
            float* at = row + L::Width * k;
            L::StoreU(at, (older * L::LoadU(at) + product(k)) / n);
        }
        float* at = row + L::Width * last;
        L::StorePart(at, rv.TailMask, (older * L::LoadPart(at, rv.TailMask) + product(last)) / n);
    }
}

/// The kernels over lane type L.
template <class L>
constexpr LaneKernels KernelsOver() {
    return {&AllFields<L>, &AllTransfers<L>, &DiscreteSweep<L>, &ContinuousSweep<L>, &LearnHebb<L>};
}

}  // namespace
}  // namespace mnemora::detail

MNEMORA_END_TARGET

#endif  // __x86_64__ || __wasm_simd128__
