/*
 * Runs the recall and learning rules as plain loops, once for Network with its fixed size and once
 * for SizedNetwork with its own N. A field function sums one row of weights into an integer; the
 * discrete rules take the state from its sign, the continuous ones pass it through NextPotential
 * and take the state from the new potential. In-place rules write while later neurons still read,
 * two-phase rules gather all fields first. For Network, UpdateStep picks the rule, then moves the
 * time and paints the grid.
 */
#include "reference/reference.h"

#include <array>
#include <cmath>
#include <vector>

namespace mnemora::reference {

float Transfer(float u) {
    const float e1 = static_cast<float>(std::exp(-50.0 * static_cast<double>(u)));
    const float e2 = static_cast<float>(std::exp(15.0 * (std::fabs(static_cast<double>(u)) - 0.5)));
    // The first factor carries the sign of u, the second turns it round past |u| = 0.5: u = 0
    // gives e1 = 1 and output 0, u = 0.5 gives e2 = 1 and again 0, u = 1 gives e2 of about 1808
    // and output near -0.999.
    const float t = (1.0f - e1) / (1.0f + e1);
    return (t * (1.0f - e2)) / (1.0f + e2);
}

std::int16_t FieldOfStates(const Network& net, int i) {
    std::int16_t h = 0;
    for (int j = 0; j < NeuronCount; ++j) {
        const float term = net.Weights[i][j] * static_cast<float>(net.State[j]);
        const float sum = static_cast<float>(h) + term;
        // Rounding inside the loop makes the result depend on the order of j. In the default
        // rounding mode ties go to even, so from h = 0 a term of 0.5 gives 0 again, and a row of
        // such terms stays at 0.
        h = static_cast<std::int16_t>(std::nearbyint(sum));
    }
    return h;
}

std::int16_t FieldOfOutputs(const Network& net, int i) {
    std::int16_t h = 0;
    for (int j = 0; j < NeuronCount; ++j) {
        const float term = net.Weights[i][j] * Transfer(net.Potential[j]);
        const float sum = static_cast<float>(h) + term;
        h = static_cast<std::int16_t>(std::nearbyint(sum));
    }
    return h;
}

// With timeStep 0.1, potential 1 and h 156: b = 0.9, c = 15.6, d = 0.1, result 1. With timeStep 1
// the old potential drops out and h / 156 remains.
float NextPotential(float timeStep, float potential, std::int16_t h) {
    const float a = 1.0f - timeStep;
    const float b = a * potential;
    const float c = timeStep * static_cast<float>(h);
    const float d = c / 156.0f;
    return b + d;
}

void LearnHebb(Network& net) {
    // The count must already include the pattern being learned. At n = 1 older is 0, so the
    // earlier weights are wiped; at n = 3 a weight of 1 and a product of -1 give (2 - 1) / 3.
    const std::int16_t n = net.PatternCount;
    for (int i = 0; i < NeuronCount; ++i) {
        for (int j = 0; j < NeuronCount; ++j) {
            const std::int16_t older = static_cast<std::int16_t>(n - 1);
            const std::int16_t product = static_cast<std::int16_t>(net.State[i] * net.State[j]);
            net.Weights[i][j] =
                static_cast<float>(older) * net.Weights[i][j] + static_cast<float>(product);
            net.Weights[i][j] = net.Weights[i][j] / static_cast<float>(n);
        }
    }
}

void UpdateDiscreteInPlace(Network& net) {
    for (int i = 0; i < NeuronCount; ++i) {
        const std::int16_t h = FieldOfStates(net, i);
        // A field of 0 counts as +1, so no state stays 0; neurons after i already read this new
        // value.
        net.State[i] = h < 0 ? -1 : 1;
    }
}

void UpdateDiscreteTwoPhase(Network& net) {
    // Fields wait here so that each one reads the states from before the Update.
    std::array<std::int16_t, NeuronCount> field{};
    for (int i = 0; i < NeuronCount; ++i) {
        field[i] = FieldOfStates(net, i);
    }
    for (int i = 0; i < NeuronCount; ++i) {
        net.State[i] = field[i] < 0 ? -1 : 1;
    }
}

void UpdateContinuousInPlace(Network& net) {
    for (int i = 0; i < NeuronCount; ++i) {
        const std::int16_t h = FieldOfOutputs(net, i);
        net.Potential[i] = NextPotential(net.TimeStep, net.Potential[i], h);
    }
    // The states can wait for their own loop because FieldOfOutputs reads Potential and not State.
    for (int i = 0; i < NeuronCount; ++i) {
        net.State[i] = net.Potential[i] < 0.0f ? -1 : 1;
    }
}

void UpdateContinuousTwoPhase(Network& net) {
    std::array<std::int16_t, NeuronCount> field{};
    for (int i = 0; i < NeuronCount; ++i) {
        field[i] = FieldOfOutputs(net, i);
    }
    for (int i = 0; i < NeuronCount; ++i) {
        net.Potential[i] = NextPotential(net.TimeStep, net.Potential[i], field[i]);
        net.State[i] = net.Potential[i] < 0.0f ? -1 : 1;
    }
}

void UpdateStep(Network& net, CellGrid& grid, float& elapsedTime, UpdateTiming timing,
                UpdateMode mode) {
    if (timing == UpdateTiming::Parallel && mode == UpdateMode::Discrete) {
        // The qualified name turns off argument-dependent lookup, so a function of the same name
        // declared beside Network cannot compete in the call.
        reference::UpdateDiscreteTwoPhase(net);
    } else if (timing == UpdateTiming::Parallel) {
        reference::UpdateContinuousTwoPhase(net);
    } else if (mode == UpdateMode::Discrete) {
        reference::UpdateDiscreteInPlace(net);
    } else {
        reference::UpdateContinuousInPlace(net);
    }
    elapsedTime = elapsedTime + net.TimeStep;
    for (int i = 0; i < NeuronCount; ++i) {
        grid.SetCellColour(i, net.State[i] == 1 ? OnColour : OffColour);
    }
}

// ---------------------------------------------------------------------------------------
// N neurons.

std::int16_t FieldOfStates(const SizedNetwork& net, int i) {
    std::int16_t h = 0;
    for (int j = 0; j < net.N; ++j) {
        const float term = net.W(i, j) * static_cast<float>(net.State[j]);
        const float sum = static_cast<float>(h) + term;
        h = static_cast<std::int16_t>(std::nearbyint(sum));
    }
    return h;
}

std::int16_t FieldOfOutputs(const SizedNetwork& net, int i) {
    std::int16_t h = 0;
    for (int j = 0; j < net.N; ++j) {
        const float term = net.W(i, j) * Transfer(net.Potential[j]);
        const float sum = static_cast<float>(h) + term;
        h = static_cast<std::int16_t>(std::nearbyint(sum));
    }
    return h;
}

float NextPotential(float timeStep, float potential, std::int16_t h, int n) {
    const float a = 1.0f - timeStep;
    const float b = a * potential;
    const float c = timeStep * static_cast<float>(h);
    // The size takes the place of 156; with n = 156 the steps and roundings match the fixed-size
    // version.
    const float d = c / static_cast<float>(n);
    return b + d;
}

void LearnHebb(SizedNetwork& net) {
    const long n = net.PatternCount;
    for (int i = 0; i < net.N; ++i) {
        for (int j = 0; j < net.N; ++j) {
            const long older = n - 1;
            const int product = net.State[i] * net.State[j];
            net.W(i, j) = static_cast<float>(older) * net.W(i, j) + static_cast<float>(product);
            net.W(i, j) = net.W(i, j) / static_cast<float>(n);
        }
    }
}

void UpdateDiscreteInPlace(SizedNetwork& net) {
    for (int i = 0; i < net.N; ++i) {
        const std::int16_t h = FieldOfStates(net, i);
        net.State[i] = h < 0 ? -1 : 1;
    }
}

void UpdateDiscreteTwoPhase(SizedNetwork& net) {
    std::vector<std::int16_t> field(static_cast<std::size_t>(net.N));
    for (int i = 0; i < net.N; ++i) {
        field[i] = FieldOfStates(net, i);
    }
    for (int i = 0; i < net.N; ++i) {
        net.State[i] = field[i] < 0 ? -1 : 1;
    }
}

void UpdateContinuousInPlace(SizedNetwork& net) {
    for (int i = 0; i < net.N; ++i) {
        const std::int16_t h = FieldOfOutputs(net, i);
        net.Potential[i] = NextPotential(net.TimeStep, net.Potential[i], h, net.N);
    }
    for (int i = 0; i < net.N; ++i) {
        net.State[i] = net.Potential[i] < 0.0f ? -1 : 1;
    }
}

void UpdateContinuousTwoPhase(SizedNetwork& net) {
    std::vector<std::int16_t> field(static_cast<std::size_t>(net.N));
    for (int i = 0; i < net.N; ++i) {
        field[i] = FieldOfOutputs(net, i);
    }
    for (int i = 0; i < net.N; ++i) {
        net.Potential[i] = NextPotential(net.TimeStep, net.Potential[i], field[i], net.N);
        net.State[i] = net.Potential[i] < 0.0f ? -1 : 1;
    }
}

}  // namespace mnemora::reference
