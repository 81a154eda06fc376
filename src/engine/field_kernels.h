// Vector kernels behind the update rules and the learn command (private to the engine).
//
// Each kernel gives exactly the bits of the plain loops it replaces; the plain loops stay
// in use on processors without AVX2, and the reference implementation in bench/ checks
// the kernels bit for bit.
#pragma once

#include <array>
#include <cstdint>

#include "engine/network.h"
#include "engine/recall.h"

namespace mnemora::detail {

/// Field of every neuron, as LocalField gives it.
using Fields = std::array<std::int16_t, NeuronCount>;

/// True when this processor runs the vector kernels below (x86-64 with AVX2).
bool VectorKernelsAvailable();

/// field(i) = LocalField(net, i, x) for every i. Reads the weights; changes nothing.
/// Requires VectorKernelsAvailable().
void AllFieldsVector(const Network& net, const Inputs& x, Fields& field);

/// out(i) = Transfer(u(i)) for every i, bit for bit. Requires VectorKernelsAvailable().
void AllTransfersVector(const std::array<float, NeuronCount>& u, Inputs& out);

/// LearnHebb's two assignments for every weight. Requires VectorKernelsAvailable().
void LearnHebbVector(Network& net);

// The discrete in-place sweep starts from the fields of every row over the states at the
// start of the step. A row without a weight near +-0.5 (within 2^-15 below, 2^-14 above)
// has no delicate term (see below) whatever the states, so its field is the plain sum of the
// whole effects of its weights, sign(W) where |W| > 0.5, times the states: when neuron j's
// state changes by delta, that field changes by delta * sign(W(r, j)) or not at all. Rows
// with a weight near +-0.5 are formed term by term when the sweep reaches them.
struct DiscreteSweep {
    alignas(32) std::array<float, 160> field;  ///< running field of every row not yet visited
    std::array<bool, 160> delicate;            ///< the row holds a weight near +-0.5
};

/// Fills `sweep` from the inputs x (the states at the start of the step). Requires
/// VectorKernelsAvailable().
void StartDiscreteSweep(const Network& net, const Inputs& x, DiscreteSweep& sweep);

/// Neuron j's input changed by delta: updates the field of the rows after j (rows up to j may
/// change too; the sweep never reads them again). Requires VectorKernelsAvailable().
void ChangeDiscreteInput(const Network& net, int j, float delta, DiscreteSweep& sweep);

/// The sweep of UpdateContinuousInPlace over the potentials: for i ascending, Potential(i)
/// moves with the field of row i over x, and x(i) becomes the Transfer of the new potential.
/// x holds the outputs of the potentials on entry. State is not touched. Requires
/// VectorKernelsAvailable().
void ContinuousSweepVector(Network& net, Inputs& x);

}  // namespace mnemora::detail
