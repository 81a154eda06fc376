#include "engine/network.h"

namespace mnemora {

void StartNetwork(Network& net, CellGrid& grid) {
    net.TimeStep = 1.0f;
    ResetNetwork(net);
    ClearPattern(net, grid);
}

void ResetNetwork(Network& net) {
    net.PatternCount = 0;
    net.State.fill(0);
    net.Potential.fill(0.0f);
    for (auto& row : net.Weights) {
        row.fill(0.0f);
    }
}

void ClearPattern(Network& net, CellGrid& grid) {
    for (int i = 0; i < NeuronCount; ++i) {
        grid.SetCellColour(i, OffColour);
        net.State[i] = -1;
        net.Potential[i] = -1.0f;
    }
}

void ToggleCell(Network& net, CellGrid& grid, int k) {
    if (k < 0 || k >= NeuronCount) {
        return;
    }
    const bool turnOn = grid.CellColour(k) == OffColour;
    grid.SetCellColour(k, turnOn ? OnColour : OffColour);
    net.State[k] = turnOn ? 1 : -1;
    net.Potential[k] = turnOn ? 1.0f : -1.0f;
}

void ReadStateFromCells(Network& net, const CellGrid& grid) {
    for (int i = 0; i < NeuronCount; ++i) {
        net.State[i] = grid.CellColour(i) == OnColour ? 1 : -1;
    }
}

void PaintCellsFromState(const Network& net, CellGrid& grid) {
    for (int i = 0; i < NeuronCount; ++i) {
        grid.SetCellColour(i, net.State[i] == 1 ? OnColour : OffColour);
    }
}

}  // namespace mnemora
