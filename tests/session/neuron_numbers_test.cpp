// The one numbering of neurons, cells, rows and columns, all from 0 as `toggle K` counts.
#include <string>

#include <gtest/gtest.h>

#include "session/neuron_numbers.h"
#include "session_test_support.h"

namespace mnemora::session {
namespace {

// Checks that a neuron's number, its cell, its caption and its typed text agree in one row-by-row
// numbering from 0. A NeuronCase goes through the conversions both ways, so a row length changed
// on one side alone fails. The plain tests after it bound the accepted texts, add the colour to
// the cell's name, and run a script whose toggle must reach the same cell.
struct NeuronCase {
    int neuron;
    CellPlace place;
    const char* caption;
};
class NeuronNumbersTest : public ::testing::TestWithParam<NeuronCase> {};

TEST_P(NeuronNumbersTest, RowByRowFromTheTopLeft) {
    const NeuronCase& c = GetParam();
    EXPECT_EQ(PlaceOfNeuron(c.neuron), c.place);
    EXPECT_EQ(NeuronAt(c.place.Row, c.place.Column), c.neuron);
    EXPECT_EQ(NeuronCaption(c.neuron), c.caption);
    EXPECT_EQ(NeuronNumbered(std::to_string(c.neuron)), c.neuron);
}

// A row has 13 cells, so the number is row * 13 + column: 12 ends row 0, 13 opens row 1, and 155 =
// 11 * 13 + 12 is the last cell.
INSTANTIATE_TEST_SUITE_P(Cases, NeuronNumbersTest,
                         ::testing::Values(NeuronCase{0, {0, 0}, "neuron 0 (row 0, column 0)"},
                                           NeuronCase{12, {0, 12}, "neuron 12 (row 0, column 12)"},
                                           NeuronCase{13, {1, 0}, "neuron 13 (row 1, column 0)"},
                                           NeuronCase{14, {1, 1}, "neuron 14 (row 1, column 1)"},
                                           NeuronCase{90, {6, 12}, "neuron 90 (row 6, column 12)"},
                                           NeuronCase{
                                               155, {11, 12}, "neuron 155 (row 11, column 12)"}));

TEST(NeuronNumbers, OnlyTheNumbersOfTheGrid) {
    // The whole text must be digits: a sign, a blank or an exponent gives nullopt, and so does
    // 156, one past the last neuron.
    for (const char* text : {"156", "-1", "+3", " 3", "3 ", "0x1", "", "1e2", "3.0"}) {
        EXPECT_EQ(NeuronNumbered(text), std::nullopt) << text;
    }
    EXPECT_EQ(NeuronNumbered("007"), 7);
}

TEST(NeuronNumbers, CellNamesSayTheColour) {
    EXPECT_EQ(CellName(14, OnColour), "row 1, column 1, red");
    EXPECT_EQ(CellName(155, OffColour), "row 11, column 12, grey");
}

// `toggle K` clicks the cell whose caption names neuron K.
TEST(NeuronNumbers, ToggleCountsAsTheCaptionDoes) {
    const testing::ScriptRun run = testing::RunScriptText(
        "toggle 14\nprint grid\n", std::filesystem::path(MNEMORA_SHIPPED_PATTERN_FILE));
    ASSERT_EQ(run.status, 0) << run.err;
    // Cell 14 is the second of the second row: the 15th value of the grid.
    std::string cells;
    for (int k = 0; k < NeuronCount; ++k) {
        cells += std::string(k > 0 ? "," : "") + (k == 14 ? "1" : "0");
    }
    EXPECT_EQ(run.out, "{\"print\": \"grid\", \"value\": [" + cells + "]}\n");
}

}  // namespace
}  // namespace mnemora::session
