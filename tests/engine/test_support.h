// Small helpers shared by the engine's tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/bit_cast.h"
#include "engine/network.h"
#include "engine/storage.h"

namespace mnemora::test {

/// The bits of a float, so that tests compare values exactly (and tell -0 from +0).
inline std::uint32_t Bits(float f) {
    return BitCast<std::uint32_t>(f);
}

/// A pattern of +1/-1 values, one per neuron.
using Pattern = std::vector<int>;

/// Network and grid as the main window's Load leaves them.
struct Started {
    Network net;
    CellGrid grid;
    Started() { StartNetwork(net, grid); }
};

/// Puts a +1/-1 pattern on the grid (and nowhere else).
inline void Paint(CellGrid& grid, const Pattern& p) {
    for (int k = 0; k < NeuronCount; ++k) {
        grid.SetCellColour(k, p[static_cast<std::size_t>(k)] > 0 ? OnColour : OffColour);
    }
}

/// Makes State and Potential equal to the pattern, as a letter load of it would.
inline void SetStateAndPotential(Network& net, const Pattern& p) {
    for (int k = 0; k < NeuronCount; ++k) {
        net.State[k] = static_cast<std::int16_t>(p[static_cast<std::size_t>(k)]);
        net.Potential[k] = static_cast<float>(p[static_cast<std::size_t>(k)]);
    }
}

inline Pattern RandomPattern(std::mt19937& g) {
    Pattern p(NeuronCount);
    for (auto& v : p) {
        v = (g() & 1u) ? 1 : -1;
    }
    return p;
}

/// Stores `count` random patterns with the learn command and returns them.
inline std::vector<Pattern> StoreRandomPatterns(Network& net, CellGrid& grid, std::mt19937& g,
                                                int count) {
    std::vector<Pattern> stored;
    for (int n = 0; n < count; ++n) {
        stored.push_back(RandomPattern(g));
        Paint(grid, stored.back());
        StorePattern(net, grid);
    }
    return stored;
}

inline Pattern Inverse(Pattern p) {
    for (auto& v : p) {
        v = -v;
    }
    return p;
}

inline Pattern StateOf(const Network& net) {
    return Pattern(net.State.begin(), net.State.end());
}

/// Neurons 0 to 77 (the top six rows) on, the rest off.
inline Pattern TopHalf() {
    Pattern p(NeuronCount, -1);
    for (int k = 0; k < NeuronCount / 2; ++k) {
        p[static_cast<std::size_t>(k)] = 1;
    }
    return p;
}

}  // namespace mnemora::test
