// The vector kernels, each written once over a lane type L of lanes.h (private to the
// engine, x86-64 and WebAssembly with SIMD only).
//
// Included only by kernels_avx2.cpp, kernels_avx512.cpp and kernels_simd128.cpp, which name
// their instruction set in MNEMORA_KERNEL_TARGET first. The templates below are compiled for that set; every header
// they use is read before it is switched on, so no function shared with the rest of the
// program is compiled for it. The templates sit in an unnamed namespace: each of the
// files keeps its own copy.
//
// Each kernel gives exactly the bits of the plain loops it replaces (recall.cpp, storage.cpp).
//
// The matrix is symmetric, so column j is row j: loaded as vectors, it holds the j-th term of
// Width consecutive rows side by side, and a lane runs one row's chain in the order of j.
//
// What makes the in-place sweeps fast: a term t = W(i,j) * x(j) whose magnitude is below
// one half by more than 2^-15 never changes the field, and one above one half by more than
// 2^-15 always moves it by exactly one towards its sign. The running sum h + t stays below
// 256 in magnitude, so its rounding to single precision moves it by at most 2^-17, never
// across h +- 0.5. Such terms have a "whole effect" (-1, 0 or +1) that adds up in any
// order. Only terms within 2^-15 of +-0.5 are "delicate": their effect depends on h (its
// parity, and the spacing of floats at its magnitude). A row without delicate terms thus
// has as its field the plain sum of the whole effects, which the sweeps keep up to date as
// inputs change; a row with one is formed term by term by LocalField.
#pragma once

#if defined(__x86_64__) || defined(__wasm_simd128__)

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/bit_cast.h"
#include "engine/network.h"
#include "engine/recall.h"
#include "field_kernels.h"
#include "lanes.h"
#include "scalar_rules.h"

#ifndef MNEMORA_KERNEL_TARGET
#error "lane_kernels.h needs MNEMORA_KERNEL_TARGET, the instruction set of its lane type"
#endif

MNEMORA_BEGIN_TARGET(MNEMORA_KERNEL_TARGET)

namespace mnemora::detail {
namespace {

// Rows padded to whole vectors of sixteen.
constexpr int kPadded = 160;

// Calls kernel.template operator()<First, V>() for consecutive blocks of at most Size of the
// L::Vectors vectors of rows, First counted in vectors.
template <class L, int Size, int First = 0, class Kernel>
void InBlocks(const Kernel& kernel) {
    constexpr int V = std::min(Size, L::Vectors - First);
    kernel.template operator()<First, V>();
    if constexpr (First + V < L::Vectors) {
        InBlocks<L, Size, First + V>(kernel);
    }
}

// ---------------------------------------------------------------------------------------
// Fields over the same inputs, for the two-phase rules.

// out(i) = LocalField(net, i, x) as a float for the rows of V vectors from vector First on,
// kept in registers while the columns pass: term, add, round to nearest-even. The field is
// an integer, and a rounded -0 becomes 0 on conversion.
template <class L, int First, int V>
void FieldsOfRows(const Network& net, const Inputs& x, float* out) {
    typename L::F h[V];
#pragma GCC unroll 16
    for (int k = 0; k < V; ++k) {
        h[k] = L::Zero();
    }
    for (int j = 0; j < NeuronCount; ++j) {
        const float* column = net.Weights[j].data();
        const typename L::F xj = L::Set(x[j]);
#pragma GCC unroll 16
        for (int k = 0; k < V; ++k) {
            h[k] = L::Round(h[k] + L::LoadRow(column, First + k) * xj);
        }
    }
#pragma GCC unroll 16
    for (int k = 0; k < V; ++k) {
        L::Store(out + L::Width * (First + k), h[k]);
    }
}

// field(i) = LocalField(net, i, x) for every i. Reads the weights; changes nothing else.
// Blocks as large as the registers allow, six left for the column and the temporaries.
template <class L>
void AllFields(const Network& net, const Inputs& x, Fields& field) {
    alignas(64) float h[kPadded];
    InBlocks<L, L::Registers - 6>(
        [&]<int First, int V>() { FieldsOfRows<L, First, V>(net, x, h); });
    for (int i = 0; i < NeuronCount; ++i) {
        field[i] = static_cast<std::int16_t>(h[i]);
    }
}

// ---------------------------------------------------------------------------------------
// The discrete in-place sweep.
//
// It starts from the fields of every row over the states at the start of the step. With
// inputs of -1, 0 or +1 a row without a weight near +-0.5 (within 2^-15 below, 2^-14 above)
// has no delicate term whatever the states, and the whole effect of a term is sign(W) * x
// where |W| > 0.5: when neuron j's state changes by delta, the field of row r changes by
// delta * sign(W(r, j)) or not at all. Rows with a weight near +-0.5 are formed term by term
// when the sweep reaches them.

// As FieldsOfRows, and per row the least distance, in units of the last place, of a
// weight's magnitude from 0.5.
template <class L, int First, int V>
void FieldsAndDistances(const Network& net, const Inputs& x, float* out, std::int32_t* distance) {
    const typename L::I half = L::BitsOf(L::Set(0.5f));
    typename L::F h[V];
    typename L::I d[V];
#pragma GCC unroll 16
    for (int k = 0; k < V; ++k) {
        h[k] = L::Zero();
        d[k] = L::SetInt(-1);
    }
    for (int j = 0; j < NeuronCount; ++j) {
        const float* column = net.Weights[j].data();
        const typename L::F xj = L::Set(x[j]);
#pragma GCC unroll 16
        for (int k = 0; k < V; ++k) {
            const typename L::F w = L::LoadRow(column, First + k);
            h[k] = L::Round(h[k] + w * xj);
            const typename L::I size = L::BitsOf(L::Abs(w));
            d[k] = L::MinUnsigned(d[k], L::AbsInt(L::SubInt(size, half)));
        }
    }
#pragma GCC unroll 16
    for (int k = 0; k < V; ++k) {
        L::Store(out + L::Width * (First + k), h[k]);
        L::StoreInt(distance + L::Width * (First + k), d[k]);
    }
}

// Neuron j's input changed by delta: adds delta * sign(W(r, j)), where |W(r, j)| > 0.5, to
// the field of the rows r after j (rows up to j may change too; the sweep never reads them
// again).
template <class L>
void ChangeInput(const Network& net, int j, float delta, float* field) {
    const float* column = net.Weights[j].data();
    const typename L::F half = L::Set(0.5f);
    const typename L::F change = L::Set(delta);
    for (int k = (j + 1) / L::Width; k < L::Vectors; ++k) {
        const typename L::F w = L::LoadRow(column, k);
        const typename L::F step = L::Where(L::Greater(L::Abs(w), half), L::FlipSign(change, w));
        float* at = field + L::Width * k;
        L::Store(at, L::Load(at) + step);
    }
}

// UpdateDiscreteInPlace's sweep over the inputs x, the states at its start: for i ascending,
// State(i) takes the sign of row i's field and x(i) the new state. Reads the weights; writes
// State and x. The fields come in blocks of two registers per vector of rows.
template <class L>
void DiscreteSweep(Network& net, Inputs& x) {
    alignas(64) float field[kPadded];
    alignas(64) std::int32_t distance[kPadded];
    InBlocks<L, (L::Registers - 6) / 2>(
        [&]<int First, int V>() { FieldsAndDistances<L, First, V>(net, x, field, distance); });
    // Below 0.5 a unit in the last place is 2^-25 and above it 2^-24: 1024 units reach
    // 2^-15 below and 2^-14 above.
    for (int i = 0; i < NeuronCount; ++i) {
        const bool delicate = static_cast<std::uint32_t>(distance[i]) <= 1024;
        const int h =
            delicate ? FieldOfRow(net.Weights[i], x) : static_cast<std::int16_t>(field[i]);
        net.State[i] = StateOfField(h);
        const float input = net.State[i];
        if (input != x[i]) {
            ChangeInput<L>(net, i, input - x[i], field);
            x[i] = input;
        }
    }
}

// ---------------------------------------------------------------------------------------
// The continuous in-place sweep.
//
// It keeps, for every row not yet visited, a tally of its terms (whole effects and delicate
// terms). Up front it holds the terms j >= i of every row i over the old outputs; each new
// output then adds its column's terms to the rows after it.
//
// tally(i) = (sum of the whole effects) + 1024 * (number of delicate terms); the sum lies
// within +-156, so a row without delicate terms is exactly the one whose tally is below 512
// in magnitude, and its field is then the tally itself.
//
// With E = 2^-15, r1 = round(t + E) and r2 = round(t - E) (to nearest-even; both sums are
// exact where |t| is near one half) agree on the whole effect, -1, 0 or +1, wherever |t|
// lies more than E from one half, and differ by exactly one (r1 - r2 = 1) for
// 0.5 - E < |t| <= 0.5 + E: the delicate terms, and one harmless extra at the upper edge.
// The tally of a term is r1 + 1024 * (r1 - r2). All of these are small whole numbers, exact
// in single precision, so tallies add up in any order.

constexpr float kTallyEdge = 0x1p-15f;

// The tallies of the terms w * xj, lane by lane.
template <class L>
typename L::F TallyOfTerms(typename L::F w, typename L::F xj) {
    const typename L::F e = L::Set(kTallyEdge);
    const typename L::F term = w * xj;
    const typename L::F r1 = L::Round(term + e);
    const typename L::F r2 = L::Round(term - e);
    return r1 + (r1 - r2) * L::Set(1024.0f);
}

// The tally of one term, exactly as TallyOfTerms has it.
inline float TallyOfTerm(float w, float xj) {
    const float term = w * xj;
    const float r1 = std::nearbyint(term + kTallyEdge);
    const float r2 = std::nearbyint(term - kTallyEdge);
    return r1 + (r1 - r2) * 1024.0f;
}

// The tallies of the terms j >= i of the rows i of V vectors from vector First on. The sums
// of r1 and of r2 are kept apart while the columns pass (their difference counts the delicate
// terms) and joined at the end. Columns inside the block also reach rows after j, which are
// masked off.
template <class L, int First, int V>
void TallyUpperRows(const Network& net, const Inputs& x, float* out) {
    constexpr int r0 = L::Width * First;
    const typename L::F e = L::Set(kTallyEdge);
    typename L::F s1[V];
    typename L::F s2[V];
    typename L::F row[V];
#pragma GCC unroll 16
    for (int k = 0; k < V; ++k) {
        s1[k] = L::Zero();
        s2[k] = L::Zero();
        row[k] = L::Iota() + L::Set(static_cast<float>(r0 + L::Width * k));
    }
    int j = r0;
    for (; j < std::min(r0 + L::Width * V, NeuronCount); ++j) {
        const float* column = net.Weights[j].data();
        const typename L::F xj = L::Set(x[j]);
        const typename L::F jv = L::Set(static_cast<float>(j));
#pragma GCC unroll 16
        for (int k = 0; k < V; ++k) {
            // Only the rows up to j take column j's term.
            const typename L::M upper = L::LessEqual(row[k], jv);
            const typename L::F term = L::LoadRow(column, First + k) * xj;
            s1[k] = s1[k] + L::RoundWhere(upper, term + e);
            s2[k] = s2[k] + L::RoundWhere(upper, term - e);
        }
    }
    for (; j < NeuronCount; ++j) {
        const float* column = net.Weights[j].data();
        const typename L::F xj = L::Set(x[j]);
#pragma GCC unroll 16
        for (int k = 0; k < V; ++k) {
            const typename L::F term = L::LoadRow(column, First + k) * xj;
            s1[k] = s1[k] + L::Round(term + e);
            s2[k] = s2[k] + L::Round(term - e);
        }
    }
#pragma GCC unroll 16
    for (int k = 0; k < V; ++k) {
        L::Store(out + L::Width * (First + k), s1[k] + (s1[k] - s2[k]) * L::Set(1024.0f));
    }
}

// Adds the tally of column j with input xj to every row after j (and to some rows up to j,
// which the sweep has visited and never reads again).
template <class L>
void TallyColumn(const Network& net, int j, float xj, float* tally) {
    const float* column = net.Weights[j].data();
    const typename L::F x = L::Set(xj);
    for (int k = (j + 1) / L::Width; k < L::Vectors; ++k) {
        float* at = tally + L::Width * k;
        L::Store(at, L::Load(at) + TallyOfTerms<L>(L::LoadRow(column, k), x));
    }
}

// UpdateContinuousInPlace's sweep over the potentials: for i ascending, Potential(i) moves
// with the field of row i over x, and x(i) becomes the Transfer of the new potential. x holds
// the outputs of the potentials on entry. Reads the weights and TimeStep; State is not
// touched.
//
// The sweep runs from the tallies: a row's field is its tally unless it holds a delicate
// term. The chain from one neuron to the next is kept short: the potential's step
// (TimeStep * h) / 156 of NextPotential comes from a table made for every possible field,
// and the tally of row i + 1 is read before column i is added and completed with column i's
// term at once, while the vector update of the later rows runs beside it. The upper tallies
// come in blocks of 64 rows: a block passes only the columns from its first row on.
template <class L>
void ContinuousSweep(Network& net, Inputs& x) {
    const float timeStep = net.TimeStep;
    constexpr int kSteps = 320;  // step[h + 156] = (TimeStep * h) / 156, h from -156
    static_assert(kSteps % L::Width == 0 && kSteps > 2 * NeuronCount);
    alignas(64) float step[kSteps];
    for (int k = 0; k < kSteps; k += L::Width) {
        const typename L::F h = L::Iota() + L::Set(static_cast<float>(k - NeuronCount));
        L::Store(step + k, (L::Set(timeStep) * h) / L::Set(156.0f));
    }
    const float keep = 1.0f - timeStep;
    alignas(64) float tally[kPadded];
    InBlocks<L, 64 / L::Width>(
        [&]<int First, int V>() { TallyUpperRows<L, First, V>(net, x, tally); });
    float next = tally[0];
    for (int i = 0; i < NeuronCount; ++i) {
        const int h = next < 512.0f && next > -512.0f ? static_cast<int>(next)
                                                      : FieldOfRow(net.Weights[i], x);
        const float u = keep * net.Potential[i] + step[h + NeuronCount];
        net.Potential[i] = u;
        x[i] = Transfer(u);
        if (i + 1 < NeuronCount) {
            next = tally[i + 1] + TallyOfTerm(net.Weights[i][i + 1], x[i]);
            TallyColumn<L>(net, i, x[i], tally);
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

// out(i) = Transfer(u(i)) for every i: the two exponentials Width / 2 at a time (see ExpNear
// and SingleOfExp), then the single-precision quotients Width at a time, in Transfer's order.
template <class L>
void AllTransfers(const std::array<float, NeuronCount>& u, Inputs& out) {
    constexpr int H = L::Width / 2;
    alignas(64) float potential[kPadded] = {};
    std::copy(u.begin(), u.end(), potential);
    alignas(64) double a1[kPadded];
    alignas(64) double a2[kPadded];
    alignas(64) double y1[kPadded];
    alignas(64) double y2[kPadded];
    for (int i = 0; i < kPadded; i += H) {
        const typename L::D ud = L::HalfToDouble(potential + i);
        const typename L::D first = L::SetDouble(-50.0) * ud;
        const typename L::D second = L::SetDouble(15.0) * (L::AbsDouble(ud) - L::SetDouble(0.5));
        L::StoreDouble(a1 + i, first);
        L::StoreDouble(a2 + i, second);
        L::StoreDouble(y1 + i, ExpNear<L>(first));
        L::StoreDouble(y2 + i, ExpNear<L>(second));
    }
    alignas(64) float e1[kPadded] = {};
    alignas(64) float e2[kPadded] = {};
    for (int i = 0; i < NeuronCount; ++i) {
        e1[i] = SingleOfExp(y1[i], a1[i]);
        e2[i] = SingleOfExp(y2[i], a2[i]);
    }
    const typename L::F one = L::Set(1.0f);
    alignas(64) float result[kPadded];
    for (int i = 0; i < kPadded; i += L::Width) {
        const typename L::F x1 = L::Load(e1 + i);
        const typename L::F x2 = L::Load(e2 + i);
        const typename L::F t = (one - x1) / (one + x1);
        L::Store(result + i, (t * (one - x2)) / (one + x2));
    }
    std::copy(result, result + NeuronCount, out.begin());
}

// ---------------------------------------------------------------------------------------
// LearnHebb.

// LearnHebb's two assignments for every weight, Width weights at a time. The product of the
// states is formed as an integer and then converted, as in the plain loop, so that a zero
// product is +0 whatever the signs.
template <class L>
void LearnHebb(Network& net) {
    const typename L::F older = L::Set(static_cast<float>(net.PatternCount - 1));
    const typename L::F n = L::Set(static_cast<float>(net.PatternCount));
    alignas(64) std::int32_t states[kPadded] = {};
    std::copy(net.State.begin(), net.State.end(), states);
    for (int i = 0; i < NeuronCount; ++i) {
        float* row = net.Weights[i].data();
        const typename L::I si = L::SetInt(net.State[i]);
        for (int k = 0; k < L::Vectors; ++k) {
            const typename L::F product =
                L::ToFloat(L::MulInt(L::LoadInt(states + L::Width * k), si));
            L::StoreRow(row, k, (older * L::LoadRow(row, k) + product) / n);
        }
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
