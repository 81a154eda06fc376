// The levels of kernels behind the update rules and the learn command (private to the
// engine; the identity test and the benchmarks reach it through mnemora_engine_internal).
//
// Every level gives exactly the bits of the plain loops: Plain runs them, Avx2 and Avx512
// run the vector kernels of lane_kernels.h in eight and sixteen lanes, Simd128 in the four of
// WebAssembly's SIMD. The plain reference among the tests checks every level bit for bit, for
// networks of 156 neurons and of others.
#pragma once

#include <array>
#include <cstdint>

#include "engine/network.h"
#include "engine/recall.h"
#include "neurons.h"

namespace mnemora::detail {

/// Field of every neuron, as LocalField gives it.
using Fields = std::array<std::int16_t, NeuronCount>;

/// The instruction sets the kernels may use: none (the plain loops), AVX2 (eight lanes),
/// AVX2 and AVX-512F (sixteen lanes), or WebAssembly's SIMD (four lanes, in a module built for
/// it).
enum class Kernels { Plain, Avx2, Avx512, Simd128 };

/// The best kernels this processor runs. Reads the processor's features; changes nothing.
Kernels BestKernels();

/// The four rules and LearnHebb on the given kernels, which the processor must run, over a
/// network of any size: each reads and writes exactly what its public form in recall.h or
/// storage.h does, with 156 read as the network's N (the continuous rules divide the field by
/// N). The public functions call them with BestKernels(); the identity test runs every level.
void UpdateDiscreteInPlace(const Neurons& net, Kernels kernels);
void UpdateDiscreteTwoPhase(const Neurons& net, Kernels kernels);
void UpdateContinuousInPlace(const Neurons& net, Kernels kernels);
void UpdateContinuousTwoPhase(const Neurons& net, Kernels kernels);
/// LearnHebb of the n states into the rows, as pattern number `count` (at least 1).
void LearnHebb(Rows weights, const std::int16_t* state, long count, Kernels kernels);

/// The same over the window's Network.
void UpdateDiscreteInPlace(Network& net, Kernels kernels);
void UpdateDiscreteTwoPhase(Network& net, Kernels kernels);
void UpdateContinuousInPlace(Network& net, Kernels kernels);
void UpdateContinuousTwoPhase(Network& net, Kernels kernels);
void LearnHebb(Network& net, Kernels kernels);

/// The vector kernels of one lane width, over n neurons (the rows' N).
struct LaneKernels {
    /// field(i) = LocalField(i, x) for every i < n. Reads the weights and the n inputs x;
    /// changes nothing else.
    void (*AllFields)(const Rows& weights, const float* x, std::int16_t* field);
    /// out(i) = Transfer(u(i)) for every i < n. Reads nothing else.
    void (*AllTransfers)(const float* u, float* out, int n);
    /// The sweep of UpdateDiscreteInPlace from x, the states as inputs: writes State, and x
    /// follows it. Reads the weights.
    void (*DiscreteSweep)(const Neurons& net, float* x);
    /// The sweep of UpdateContinuousInPlace from x, the outputs of the potentials: writes
    /// Potential, and x follows it. Reads the weights and TimeStep; leaves State alone.
    void (*ContinuousSweep)(const Neurons& net, float* x);
    /// LearnHebb's two assignments for every weight, the states folded in as pattern `count`.
    void (*LearnHebb)(Rows weights, const std::int16_t* state, long count);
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
