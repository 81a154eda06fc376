// A network of any size as the update rules and the kernels see it (private to the engine): the
// weights as rows of N floats, and the states and potentials they move. A Network is one of
// 156 neurons, a SizedNetwork one of N; both are read and written through this view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/network.h"
#include "engine/sized_network.h"

namespace mnemora::detail {

/// N rows of N weights: row i starts at Values + i * Stride.
struct Rows {
    float* Values = nullptr;
    std::size_t Stride = 0;
    int N = 0;
    const float* Row(int i) const { return Values + static_cast<std::size_t>(i) * Stride; }
    float* Row(int i) { return Values + static_cast<std::size_t>(i) * Stride; }
};

/// What the update rules read and write of a network of N neurons.
struct Neurons {
    Rows Weights;
    std::int16_t* State = nullptr;
    float* Potential = nullptr;
    float TimeStep = 1.0f;
    int N() const { return Weights.N; }
};

/// The rows of a Network's weights (156 rows of 156, one after another).
inline Rows RowsOf(Network& net) {
    static_assert(sizeof(net.Weights) == sizeof(float) * NeuronCount * NeuronCount);
    return {net.Weights[0].data(), NeuronCount, NeuronCount};
}
inline Rows RowsOf(const Network& net) {
    return RowsOf(const_cast<Network&>(net));
}

inline Rows RowsOf(SizedNetwork& net) {
    return {net.Weights.data(), static_cast<std::size_t>(net.N), net.N};
}
inline Rows RowsOf(const SizedNetwork& net) {
    return RowsOf(const_cast<SizedNetwork&>(net));
}

/// The view of a whole network; the pointers stay valid while it lives.
inline Neurons NeuronsOf(Network& net) {
    return {RowsOf(net), net.State.data(), net.Potential.data(), net.TimeStep};
}
inline Neurons NeuronsOf(SizedNetwork& net) {
    return {RowsOf(net), net.State.data(), net.Potential.data(), net.TimeStep};
}

/// The update rules of field_choice.h over the view, and one step of the rule that the timing
/// and the mode choose; for a view of 156 neurons exactly those over a Network.
void UpdateDiscreteInPlace(const Neurons& net, const FieldSetting& setting);
void UpdateDiscreteTwoPhase(const Neurons& net, const FieldSetting& setting);
void UpdateContinuousInPlace(const Neurons& net, const FieldSetting& setting);
void UpdateContinuousTwoPhase(const Neurons& net, const FieldSetting& setting);
void UpdateStep(const Neurons& net, UpdateTiming timing, UpdateMode mode,
                const FieldSetting& setting);

}  // namespace mnemora::detail
