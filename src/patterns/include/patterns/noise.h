// Noise: flipping a percentage of the cells, chosen at random, each at most once.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/network.h"
#include "patterns/mersenne_twister.h"

namespace mnemora {

/// The run's one source of random numbers: a Mersenne Twister at its default seed, never
/// reseeded, so the same actions from program start flip the same cells.
struct RandomSource {
    MersenneTwister generator;  // default-constructed: seed 5489, std::mt19937's numbers
    /// The numbers RandomUniform has drawn from `generator`: with the default seed, all that
    /// its state depends on.
    std::uint64_t Draws = 0;
};

/// `random` as it stands after `draws` numbers drawn from its start: the default seed, and
/// that many numbers discarded, by the generator's jump-ahead from a few hundred thousand on
/// (milliseconds, whatever the count). Writes both fields.
void RestoreRandomSource(RandomSource& random, std::uint64_t draws);

/// The cells one call of ApplyNoise has flipped: 1 at a flipped cell's index, else 0.
using FlipMarks = std::array<std::uint8_t, NeuronCount>;

/// The next number of the run's sequence: uniform on [0, 1) on a grid of 2^-24, exact in
/// single precision.
float RandomUniform(RandomSource& random);

/// Cells flipped at a noise level of 0 .. 99 percent: level * 155 / 100 in single precision,
/// rounded to the nearest (halves to even). A level above 99 counts as 99, so that fewer
/// cells than the grid holds are always asked for.
std::uint8_t FlipCount(std::uint8_t noiseLevel);

/// Flips FlipCount(noiseLevel) distinct cells drawn from `random`, then sets State and
/// Potential from the grid and elapsedTime to 0. The weights and the count stay.
void ApplyNoise(Network& net, CellGrid& grid, float& elapsedTime, RandomSource& random,
                std::uint8_t noiseLevel);

/// Cells flipped at a noise level of 0 .. 99 percent in a network of `neurons`: level * (neurons
/// - 1) / 100 rounded to the nearest (halves to even); FlipCount for 156 neurons.
int FlipCountOf(int noiseLevel, int neurons);

/// ApplyNoise without a grid, for N = states.size() neurons: flips FlipCountOf(noiseLevel, N)
/// distinct states, each index the whole part of N * RandomUniform(random) in single precision,
/// drawn again where it repeats one of this call. For N = 156 the very cells ApplyNoise flips.
void FlipStates(std::span<std::int16_t> states, RandomSource& random, int noiseLevel);

}  // namespace mnemora
