// The network's arithmetic written the plain way, as the oracle for the engine.
//
// Every loop runs in the order the rules are written, the output of a neuron is
// computed afresh for every term that reads it, and nothing is cached between
// terms. This is deliberately slow; the identity test compares the engine with it
// bit for bit, and the benchmarks run it beside the engine.
#pragma once

#include <cstdint>

#include "engine/network.h"
#include "engine/sized_network.h"
#include "engine/update_step.h"

namespace mnemora::reference {

/// The non-monotonic output of a potential: two double-precision exponentials, then
/// single-precision quotients, each operation rounded at once.
float Transfer(float u);

/// Field of neuron i over the current states: h rounded to an integer after every term.
/// Reads row i of the weights and every State; changes nothing.
std::int16_t FieldOfStates(const Network& net, int i);

/// Field of neuron i over the outputs of the current potentials, Transfer evaluated
/// once for every term. Reads row i of the weights and every Potential; changes nothing.
std::int16_t FieldOfOutputs(const Network& net, int i);

/// (1 - TimeStep) * potential + (TimeStep * h) / 156, rounded after every operation.
float NextPotential(float timeStep, float potential, std::int16_t h);

/// W(i,j) = ((n - 1) * W(i,j) + State(i) * State(j)) / n with n = PatternCount (at least 1).
void LearnHebb(Network& net);

/// The four rules: each rewrites State; the continuous ones also rewrite Potential.
void UpdateDiscreteInPlace(Network& net);
void UpdateDiscreteTwoPhase(Network& net);
void UpdateContinuousInPlace(Network& net);
void UpdateContinuousTwoPhase(Network& net);

/// One Update: Parallel runs the two-phase rule of the mode, Sequential the in-place
/// rule; then elapsedTime += TimeStep and every cell is painted from State.
void UpdateStep(Network& net, CellGrid& grid, float& elapsedTime, UpdateTiming timing,
                UpdateMode mode);

/// The same rules over a network of N neurons, 156 read as N: the fields run over N terms, and
/// the continuous rules divide by N.
std::int16_t FieldOfStates(const SizedNetwork& net, int i);
std::int16_t FieldOfOutputs(const SizedNetwork& net, int i);
float NextPotential(float timeStep, float potential, std::int16_t h, int n);
void LearnHebb(SizedNetwork& net);
void UpdateDiscreteInPlace(SizedNetwork& net);
void UpdateDiscreteTwoPhase(SizedNetwork& net);
void UpdateContinuousInPlace(SizedNetwork& net);
void UpdateContinuousTwoPhase(SizedNetwork& net);

}  // namespace mnemora::reference
