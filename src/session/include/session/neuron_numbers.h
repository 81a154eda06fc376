// How the program numbers its neurons, and the cells, rows and columns of the grid: one rule
// for the script's `toggle K`, the inspector's caption of the neuron pointed at and the cells'
// names for a screen reader.
//
// Everything counts from 0, as `toggle K` always has: neuron k is cell k, counted row by row
// from the top left, in row k / 13 (0 at the top) and column k % 13 (0 at the left). So
// neuron 14 lies in row 1, column 1, and neuron 155 in row 11, column 12.
#pragma once

#include <optional>
#include <string>

#include "engine/network.h"

namespace mnemora::session {

/// The number of the first neuron, row and column.
inline constexpr int FirstNumber = 0;

/// Where a neuron's cell lies on the grid, both from 0.
struct CellPlace {
    int Row = 0;
    int Column = 0;
    friend bool operator==(const CellPlace&, const CellPlace&) = default;
};

/// The place of neuron `k` (0 to 155): row k / 13, column k % 13. Changes nothing.
CellPlace PlaceOfNeuron(int k);

/// The neuron whose cell lies in `row` (0 to 11) and `column` (0 to 12): row * 13 + column.
int NeuronAt(int row, int column);

/// The neuron a script names with its number ("0" to "155", decimal digits only; up to
/// `neurons` - 1 in a network of that many); nothing for any other text. `toggle K` reads its
/// K with it.
std::optional<int> NeuronNumbered(const std::string& text, int neurons = NeuronCount);

/// The caption of neuron `k`: "neuron 14 (row 1, column 1)".
std::string NeuronCaption(int k);

/// The name of cell `k` for a screen reader, with its colour: "row 1, column 1, red" for
/// OnColour, "..., grey" for any other colour.
std::string CellName(int k, Colour colour);

}  // namespace mnemora::session
