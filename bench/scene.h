// The network the benchmarks start from.
#pragma once

#include <memory>

#include "engine/network.h"

namespace mnemora::bench {

/// The network as a user leaves it before pressing Update: five stored letters (A to E),
/// the first of them back on the grid with 20 % noise, Potential equal to State. Without
/// the pattern library, five random patterns stand in for the letters.
struct Scene {
    Network net;
    CellGrid grid;
    float elapsed = 0.0f;
};

/// A freshly made scene.
std::unique_ptr<Scene> RealisticScene();

}  // namespace mnemora::bench
