// The levels of kernels behind the update rules and the learn command (private to the
// engine; the identity test and the benchmarks reach it through mnemora_engine_internal).
//
// Every level gives exactly the bits of the plain loops: Plain runs them, Avx2 and Avx512
// run the vector kernels of lane_kernels.h in eight and sixteen lanes, Simd128 in the four of
// WebAssembly's SIMD. The plain reference
// among the tests checks every level bit for bit.
#pragma once

#include <array>
#include <cstdint>

#include "engine/network.h"
#include "engine/recall.h"

namespace mnemora::detail {

/// Field of every neuron, as LocalField gives it.
using Fields = std::array<std::int16_t, NeuronCount>;

/// The instruction sets the kernels may use: none (the plain loops), AVX2 (eight lanes),
/// AVX2 and AVX-512F (sixteen lanes), or WebAssembly's SIMD (four lanes, in a module built for
/// it).
enum class Kernels { Plain, Avx2, Avx512, Simd128 };

/// The best kernels this processor runs. Reads the processor's features; changes nothing.
Kernels BestKernels();

/// The four rules and LearnHebb on the given kernels, which the processor must run; each
/// reads and writes exactly what its public form in recall.h or storage.h does. The public
/// functions call them with BestKernels(); the identity test runs every level.
void UpdateDiscreteInPlace(Network& net, Kernels kernels);
void UpdateDiscreteTwoPhase(Network& net, Kernels kernels);
void UpdateContinuousInPlace(Network& net, Kernels kernels);
void UpdateContinuousTwoPhase(Network& net, Kernels kernels);
void LearnHebb(Network& net, Kernels kernels);

/// The vector kernels of one lane width.
struct LaneKernels {
    /// field(i) = LocalField(net, i, x) for every i. Reads the weights; changes nothing else.
    void (*AllFields)(const Network& net, const Inputs& x, Fields& field);
    /// out(i) = Transfer(u(i)) for every i. Reads nothing else.
    void (*AllTransfers)(const std::array<float, NeuronCount>& u, Inputs& out);
    /// The sweep of UpdateDiscreteInPlace from x, the states as inputs: writes State, and x
    /// follows it. Reads the weights.
    void (*DiscreteSweep)(Network& net, Inputs& x);
    /// The sweep of UpdateContinuousInPlace from x, the outputs of the potentials: writes
    /// Potential, and x follows it. Reads the weights and TimeStep; leaves State alone.
    void (*ContinuousSweep)(Network& net, Inputs& x);
    /// LearnHebb's two assignments for every weight. Reads State and PatternCount.
    void (*LearnHebb)(Network& net);
};

/// The vector kernels of a level other than Plain, which the processor must run.
const LaneKernels& LanesOf(Kernels kernels);

#if defined(__x86_64__)
/// The tables behind LanesOf, made in kernels_avx2.cpp and kernels_avx512.cpp.
extern const LaneKernels EightLanes;
extern const LaneKernels SixteenLanes;
#endif
#if defined(__wasm_simd128__)
/// The table behind LanesOf, made in kernels_simd128.cpp.
extern const LaneKernels FourLanes;
#endif

}  // namespace mnemora::detail
