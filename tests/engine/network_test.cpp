/*
 * Exercises the operations that start, reset, edit, clear and repaint a network side by side with
 * its cell grid. Most tests take a Started pair, disturb it, call one operation and check both
 * what it changed and what it left alone. The distinction behind many of the checks is that
 * starting and clearing leave states at -1, which agrees with grey cells, while resetting leaves
 * them at 0, which does not.
 */
#include "engine/network.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace mnemora {
namespace {

using test::Bits;
using test::Started;

TEST(StartNetwork, LeavesAnEmptyMemoryAndAnAllGreyGrid) {
    Network net;
    // These values are spoiled first, so that the checks fail if StartNetwork relies on how the
    // network and grid were constructed.
    net.TimeStep = 0.5f;
    net.Weights[3][4] = 0.25f;
    CellGrid grid;
    grid.SetCellColour(7, OnColour);

    StartNetwork(net, grid);

    EXPECT_EQ(net.PatternCount, 0);
    EXPECT_EQ(net.TimeStep, 1.0f);
    for (int i = 0; i < NeuronCount; ++i) {
        EXPECT_EQ(grid.CellColour(i), OffColour);
        EXPECT_EQ(net.State[i], -1);
        EXPECT_EQ(Bits(net.Potential[i]), Bits(-1.0f));
        for (int j = 0; j < NeuronCount; ++j) {
            // ASSERT stops at the first wrong weight, where EXPECT could report 156 * 156 = 24336
            // failures.
            ASSERT_EQ(Bits(net.Weights[i][j]), Bits(0.0f));
        }
    }
    // The grid and the states agree from the start.
    const Network before = net;
    ReadStateFromCells(net, grid);
    EXPECT_EQ(net.State, before.State);
}

TEST(ResetNetwork, ZeroesTheNetworkButNotTheCellsOrTheTimeStep) {
    Started s;
    s.net.TimeStep = 0.3f;
    ToggleCell(s.net, s.grid, 5);
    s.net.PatternCount = 9;
    s.net.Weights[1][2] = 0.5f;

    // ResetNetwork is handed no grid, so cell 5 stays on while its state drops to 0.
    ResetNetwork(s.net);

    EXPECT_EQ(s.net.PatternCount, 0);
    EXPECT_EQ(s.net.TimeStep, 0.3f);
    EXPECT_EQ(s.grid.CellColour(5), OnColour);
    for (int i = 0; i < NeuronCount; ++i) {
        EXPECT_EQ(s.net.State[i], 0);
        EXPECT_EQ(Bits(s.net.Potential[i]), Bits(0.0f));
    }
    EXPECT_EQ(Bits(s.net.Weights[1][2]), Bits(0.0f));
}

// After Reset the states hold 0 while the grey cells read back as -1.
TEST(ResetNetwork, StatesOfZeroDisagreeWithTheGreyCellsUntilWritten) {
    Started s;
    ResetNetwork(s.net);
    PaintCellsFromState(s.net, s.grid);  // a state of 0 paints grey
    for (int i = 0; i < NeuronCount; ++i) {
        ASSERT_EQ(s.grid.CellColour(i), OffColour);
    }

    // Only neuron 40 is written; its neighbours keep the 0 from the reset until the whole grid is
    // read.
    ToggleCell(s.net, s.grid, 40);
    EXPECT_EQ(s.net.State[40], 1);
    EXPECT_EQ(s.net.Potential[40], 1.0f);
    EXPECT_EQ(s.net.State[39], 0);
    EXPECT_EQ(s.net.Potential[41], 0.0f);

    ReadStateFromCells(s.net, s.grid);
    for (int i = 0; i < NeuronCount; ++i) {
        EXPECT_EQ(s.net.State[i], i == 40 ? 1 : -1);
    }
    EXPECT_EQ(s.net.Potential[41], 0.0f) << "reading the cells leaves the potentials alone";
}

TEST(ToggleCell, TogglesOneCellAndItsNeuronOnly) {
    Started s;
    ResetNetwork(s.net);
    ToggleCell(s.net, s.grid, 155);
    EXPECT_EQ(s.grid.CellColour(155), OnColour);
    ToggleCell(s.net, s.grid, 155);
    EXPECT_EQ(s.grid.CellColour(155), OffColour);
    EXPECT_EQ(s.net.State[155], -1) << "twice gives -1, not the 0 Reset left";
    EXPECT_EQ(Bits(s.net.Potential[155]), Bits(-1.0f));
    // The loop ends before 155, whose state is now -1 rather than 0.
    for (int i = 0; i < 155; ++i) {
        ASSERT_EQ(s.net.State[i], 0);
        ASSERT_EQ(s.grid.CellColour(i), OffColour);
    }
}

TEST(ToggleCell, AColourOtherThanGreyCountsAsOn) {
    Started s;
    s.grid.SetCellColour(3, 0x123456);
    ToggleCell(s.net, s.grid, 3);
    EXPECT_EQ(s.grid.CellColour(3), OffColour);
    EXPECT_EQ(s.net.State[3], -1);
}

TEST(ToggleCell, IgnoresIndicesOffTheGrid) {
    Started s;
    const CellGrid grid = s.grid;
    const Network net = s.net;
    // The valid indices are 0 to 155, so 156 is the first one past the end.
    for (int k : {-1, 156, 1000}) {
        ToggleCell(s.net, s.grid, k);
    }
    EXPECT_EQ(s.grid, grid);
    EXPECT_EQ(s.net.State, net.State);
}

TEST(ClearPattern, ClearsTheGridButKeepsWhatWasLearned) {
    Started s;
    s.net.PatternCount = 2;
    s.net.Weights[0][1] = -0.5f;
    ToggleCell(s.net, s.grid, 0);
    ResetNetwork(s.net);  // states 0 ...
    // The reset also zeroed the count and the weight, so both are set again for ClearPattern to
    // preserve.
    s.net.PatternCount = 2;
    s.net.Weights[0][1] = -0.5f;

    ClearPattern(s.net, s.grid);  // ... become -1 again

    EXPECT_EQ(s.net.PatternCount, 2);
    EXPECT_EQ(s.net.Weights[0][1], -0.5f);
    for (int i = 0; i < NeuronCount; ++i) {
        EXPECT_EQ(s.grid.CellColour(i), OffColour);
        EXPECT_EQ(s.net.State[i], -1);
        EXPECT_EQ(Bits(s.net.Potential[i]), Bits(-1.0f));
    }
}

TEST(PaintCellsFromState, OnlyPlusOnePaintsRed) {
    Started s;
    for (int i = 0; i < NeuronCount; ++i) {
        s.net.State[i] = static_cast<std::int16_t>(i % 3 - 1);  // -1, 0, +1, ...
        // Every cell starts on, so a paint that skipped states of -1 and 0 would be caught: i = 1
        // has state 0 and must turn grey, i = 2 has state +1 and stays on.
        s.grid.SetCellColour(i, OnColour);
    }
    PaintCellsFromState(s.net, s.grid);
    for (int i = 0; i < NeuronCount; ++i) {
        EXPECT_EQ(s.grid.CellColour(i), i % 3 == 2 ? OnColour : OffColour) << i;
    }
}

}  // namespace
}  // namespace mnemora
