// A network of any number of neurons, for the lab: the fields of Network, sized when it is made.
//
// The window's Network has 156 neurons, fixed; the lab's experiments and scripts ask for other
// sizes. A SizedNetwork holds the same data for N neurons, and the rules over it (here and in
// field_choice.h) are the window's rules with 156 read as N: the same code, the same vector
// kernels, and for N = 156 the same bits as over a Network.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/field_choice.h"
#include "engine/learning_rules.h"
#include "engine/network.h"
#include "engine/update_step.h"

namespace mnemora {

/// The fewest and the most neurons a SizedNetwork may have. The rounded field of N neurons lies
/// within +-N, which a signed 16-bit integer holds.
inline constexpr int FewestNeurons = 8;
inline constexpr int MostNeurons = 16384;

/// A network of N neurons. Made with every state, potential and weight 0, no pattern and time
/// step 1.
struct SizedNetwork {
    explicit SizedNetwork(int n = NeuronCount);

    /// Number of neurons.
    int N = 0;
    /// Neuron states: +1, -1, or 0 before they are first written.
    std::vector<std::int16_t> State;
    /// Potentials of the continuous dynamics.
    std::vector<float> Potential;
    /// The weights row after row: Weights[i * N + j] is the weight from neuron j into neuron i.
    std::vector<float> Weights;
    /// Patterns folded into the weights by LearnHebb since the last reset; not limited to 255.
    long PatternCount = 0;
    /// Model time of one step, as in Network.
    float TimeStep = 1.0f;

    /// The weight from neuron j into neuron i.
    float& W(int i, int j) {
        return Weights[static_cast<std::size_t>(i) * static_cast<std::size_t>(N) +
                       static_cast<std::size_t>(j)];
    }
    float W(int i, int j) const {
        return Weights[static_cast<std::size_t>(i) * static_cast<std::size_t>(N) +
                       static_cast<std::size_t>(j)];
    }
    /// The weights as the storage rules of learning_rules.h take them.
    WeightMatrix Matrix() { return {Weights, N}; }
};

/// Forgets everything learned: the count, every state, potential and weight become 0. Leaves N
/// and TimeStep alone.
void ResetNetwork(SizedNetwork& net);

/// LearnHebb over N neurons: folds State into every weight as the n-th pattern (n =
/// PatternCount, at least 1), W(i,j) = ((n - 1) * W(i,j) + State(i) * State(j)) / n, rounding
/// to single precision after every operation and storing the sum before dividing it. For N =
/// 156 the bits of the learn command. Reads State and PatternCount; writes the weights.
void LearnHebb(SizedNetwork& net);

/// The learn command without a grid: PatternCount + 1, State = `pattern` (N states), then
/// LearnHebb. Potential and TimeStep stay as they were.
void StoreHebb(SizedNetwork& net, std::span<const std::int16_t> pattern);

/// The shape of the present weights (field_choice.h). Reads every weight; changes nothing.
WeightsShape ShapeOfWeights(const SizedNetwork& net);

/// The four update rules of recall.h over N neurons with the field `setting` chooses, as
/// field_choice.h has them for a Network: in the continuous rules the field enters the
/// potential as (TimeStep * h) / N. Each reads and writes what its form over a Network does.
void UpdateDiscreteInPlace(SizedNetwork& net, const FieldSetting& setting = {});
void UpdateDiscreteTwoPhase(SizedNetwork& net, const FieldSetting& setting = {});
void UpdateContinuousInPlace(SizedNetwork& net, const FieldSetting& setting = {});
void UpdateContinuousTwoPhase(SizedNetwork& net, const FieldSetting& setting = {});

/// One step of the rule that the timing and the mode choose, as UpdateStep runs it, without
/// the time and the grid: Parallel the two-phase rule, Sequential the in-place rule.
void UpdateStep(SizedNetwork& net, UpdateTiming timing, UpdateMode mode,
                const FieldSetting& setting = {});

/// The Hopfield energy over N neurons, summed as Energy(Network) sums it. Reads State and the
/// weights; changes nothing.
double Energy(const SizedNetwork& net);

}  // namespace mnemora
