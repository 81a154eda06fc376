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

// The continuous in-place sweep keeps, for every row not yet visited, a tally of its terms that
// does not need the field's running value. A term t = W(i,j) * x(j) with |t| below one half by more
// than 2^-15 never changes the field, and one above one half by more than 2^-15 always moves it by
// exactly one towards its sign: the running sum h + t stays below 256 in magnitude, so its rounding
// to single precision moves it by at most 2^-17, never across h +- 0.5. Such terms add up in any
// order. Terms within 2^-15 of +-0.5 are "delicate": their effect depends on h (its parity, and the
// ulp at its magnitude), so a row that holds one is formed term by term instead.
//
// tally(i) = (sum of the whole effects) + 1024 * (number of delicate terms); the sum lies
// within +-156, so a row without delicate terms is exactly the one whose tally is below 512
// in magnitude, and its field is then the tally itself.
struct TermTally {
    alignas(32) std::array<float, 160> value;
};

/// Sets tally(i) from the terms j >= i of every row i, over the inputs x. Requires
/// VectorKernelsAvailable().
void TallyUpperTerms(const Network& net, const Inputs& x, TermTally& tally);

/// Adds the term of column j with input xj to the tally of every row after j. Rows up to j
/// may receive terms as well: the sweep has visited them and never reads them again.
/// Requires VectorKernelsAvailable().
void TallyColumn(const Network& net, int j, float xj, TermTally& tally);

/// The field of row i from its tally when the row holds no delicate term, otherwise
/// LocalField over x.
inline std::int16_t FieldFromTally(const Network& net, int i, const Inputs& x,
                                   const TermTally& tally) {
    const float t = tally.value[static_cast<std::size_t>(i)];
    if (t < 512.0f && t > -512.0f) {
        return static_cast<std::int16_t>(t);
    }
    return LocalField(net, i, x);
}

}  // namespace mnemora::detail
