#include "patterns/noise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace mnemora {

float RandomUniform(RandomSource& random) {
    // The top 24 bits of a 32-bit draw, scaled by 2^-24: exact in single precision and
    // never 1.
    const std::uint32_t bits = static_cast<std::uint32_t>(random.generator()) >> 8;
    ++random.Draws;
    return static_cast<float>(bits) * 0x1p-24f;
}

void RestoreRandomSource(RandomSource& random, std::uint64_t draws) {
    random.generator = MersenneTwister{};
    random.generator.discard(draws);
    random.Draws = draws;
}

std::uint8_t FlipCount(std::uint8_t noiseLevel) {
    const auto level = static_cast<std::uint16_t>(noiseLevel > 99 ? 99 : noiseLevel);
    const auto product = static_cast<std::uint16_t>(level * 155);
    const float quotient = static_cast<float>(product) / 100.0f;
    // Round to nearest, halves to the even neighbour.
    float whole = std::floor(quotient);
    const float rest = quotient - whole;
    if (rest > 0.5f || (rest == 0.5f && std::fmod(whole, 2.0f) != 0.0f)) {
        whole = whole + 1.0f;
    }
    return static_cast<std::uint8_t>(whole);
}

void ApplyNoise(Network& net, CellGrid& grid, float& elapsedTime, RandomSource& random,
                std::uint8_t noiseLevel) {
    const std::uint8_t flipCount = FlipCount(noiseLevel);
    FlipMarks marks{};
    std::uint8_t flipped = 0;
    while (flipped < flipCount) {
        const float r = RandomUniform(random);
        const int k = static_cast<int>(156.0f * r);  // whole part: 0 .. 155
        if (marks[static_cast<std::size_t>(k)] != 0) {
            continue;  // already flipped in this call: draw again
        }
        grid.SetCellColour(k, grid.CellColour(k) == OnColour ? OffColour : OnColour);
        marks[static_cast<std::size_t>(k)] = 1;
        ++flipped;
    }
    ReadStateFromCells(net, grid);
    for (std::size_t i = 0; i < static_cast<std::size_t>(NeuronCount); ++i) {
        net.Potential[i] = static_cast<float>(net.State[i]);
    }
    elapsedTime = 0.0f;
}

int FlipCountOf(int noiseLevel, int neurons) {
    const long product = static_cast<long>(std::min(noiseLevel, 99)) * (neurons - 1);
    long whole = product / 100;
    const long rest = product % 100;
    if (rest > 50 || (rest == 50 && whole % 2 != 0)) {
        ++whole;
    }
    return static_cast<int>(whole);
}

void FlipStates(std::span<std::int16_t> states, RandomSource& random, int noiseLevel) {
    const int n = static_cast<int>(states.size());
    const int flipCount = FlipCountOf(noiseLevel, n);
    std::vector<std::uint8_t> marks(states.size());
    int flipped = 0;
    while (flipped < flipCount) {
        const float r = RandomUniform(random);
        const int k = std::min(n - 1, static_cast<int>(static_cast<float>(n) * r));
        if (marks[static_cast<std::size_t>(k)] != 0) {
            continue;
        }
        states[static_cast<std::size_t>(k)] =
            static_cast<std::int16_t>(-states[static_cast<std::size_t>(k)]);
        marks[static_cast<std::size_t>(k)] = 1;
        ++flipped;
    }
}

}  // namespace mnemora
