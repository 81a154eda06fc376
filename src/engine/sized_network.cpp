/*
 * Stores patterns in, updates and measures a network whose size is chosen at run time, leaving the
 * learning and update loops to the shared routines in detail. Storing makes a pattern the current
 * state and averages it into the weights; updates then move that state, and Energy scores it
 * against the weights.
 */
#include "engine/sized_network.h"

#include <algorithm>

#include "field_kernels.h"
#include "neurons.h"

namespace mnemora {

// Both factors of N * N are widened before multiplying, since 50000 squared already overflows a
// 32-bit int.
SizedNetwork::SizedNetwork(int n)
    : N(n),
      State(static_cast<std::size_t>(n)),
      Potential(static_cast<std::size_t>(n)),
      Weights(static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) {}

void ResetNetwork(SizedNetwork& net) {
    // With the count back at 0, the next pattern stored gives the old weights a factor of 0.
    net.PatternCount = 0;
    std::fill(net.State.begin(), net.State.end(), std::int16_t{0});
    std::fill(net.Potential.begin(), net.Potential.end(), 0.0f);
    std::fill(net.Weights.begin(), net.Weights.end(), 0.0f);
}

// PatternCount must already include the pattern in State: at 3, a weight w becomes (2w + si sj) /
// 3, and 0 would divide by zero.
void LearnHebb(SizedNetwork& net) {
    detail::LearnHebb(detail::RowsOf(net), net.State.data(), net.PatternCount,
                      detail::BestKernels());
}

void StoreHebb(SizedNetwork& net, std::span<const std::int16_t> pattern) {
    ++net.PatternCount;
    // The pattern may hold at most N values; a shorter one leaves the old tail of State, which is
    // then learnt too.
    std::copy(pattern.begin(), pattern.end(), net.State.begin());
    LearnHebb(net);
}

void UpdateDiscreteInPlace(SizedNetwork& net, const FieldSetting& setting) {
    detail::UpdateDiscreteInPlace(detail::NeuronsOf(net), setting);
}

void UpdateDiscreteTwoPhase(SizedNetwork& net, const FieldSetting& setting) {
    detail::UpdateDiscreteTwoPhase(detail::NeuronsOf(net), setting);
}

void UpdateContinuousInPlace(SizedNetwork& net, const FieldSetting& setting) {
    detail::UpdateContinuousInPlace(detail::NeuronsOf(net), setting);
}

void UpdateContinuousTwoPhase(SizedNetwork& net, const FieldSetting& setting) {
    detail::UpdateContinuousTwoPhase(detail::NeuronsOf(net), setting);
}

void UpdateStep(SizedNetwork& net, UpdateTiming timing, UpdateMode mode,
                const FieldSetting& setting) {
    detail::UpdateStep(detail::NeuronsOf(net), timing, mode, setting);
}

double Energy(const SizedNetwork& net) {
    double sum = 0.0;
    // Self-weights count as well: two neurons at +1 with all four weights 1 sum to 4, giving -2.
    for (int i = 0; i < net.N; ++i) {
        const double si = net.State[static_cast<std::size_t>(i)];
        for (int j = 0; j < net.N; ++j) {
            sum += si * static_cast<double>(net.W(i, j)) * net.State[static_cast<std::size_t>(j)];
        }
    }
    return -0.5 * sum + 0.0;  // + 0.0 turns the -0 of an all-zero sum into +0
}

}  // namespace mnemora
