#include "patterns/letters.h"

#include <cstddef>

namespace mnemora {

int LetterIndex(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    if (text.size() == 1 && text[0] >= 'A' && text[0] <= 'Z') {
        return text[0] - 'A' + 1;
    }
    return -1;
}

LetterResult ApplyLetter(Network& net, CellGrid& grid, float& elapsedTime, std::string& letterText,
                         const std::filesystem::path& patternFile) {
    const int index = LetterIndex(letterText);
    if (index < 0) {
        return {LetterOutcome::NotAValidLetter, "Not a valid letter"};
    }
    const std::string letter = letterText;
    letterText.clear();
    if (index == 0) {
        ClearPattern(net, grid);
        return {LetterOutcome::Cleared, {}};
    }

    // Every number up to the end of this letter's block is read and checked before a single
    // cell changes, so a faulty file leaves the grid and the network as they were.
    const auto blockStart =
        static_cast<std::size_t>(NeuronCount) * static_cast<std::size_t>(index - 1);
    const PatternRead read = ReadPatternNumbers(
        patternFile, blockStart + static_cast<std::size_t>(NeuronCount), "letter " + letter);
    if (!read.ok()) {
        return {LetterOutcome::FileFailed, read.error};
    }

    for (int r = 0; r < GridRows; ++r) {
        RowRecord row;
        for (int c = 0; c < GridColumns; ++c) {
            row[static_cast<std::size_t>(c)] =
                read.values[blockStart + static_cast<std::size_t>(r * GridColumns + c)];
        }
        for (int c = 0; c < GridColumns; ++c) {
            grid.SetCellColour(r * GridColumns + c,
                               row[static_cast<std::size_t>(c)] == 1 ? OnColour : OffColour);
        }
    }
    ReadStateFromCells(net, grid);
    for (int i = 0; i < NeuronCount; ++i) {
        net.Potential[static_cast<std::size_t>(i)] =
            static_cast<float>(net.State[static_cast<std::size_t>(i)]);
    }
    elapsedTime = 0.0f;
    return {LetterOutcome::Loaded, {}};
}

}  // namespace mnemora
