// The letter file that ships with the program, and the README picture drawn from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/recall.h"
#include "engine/storage.h"
#include "patterns/letters.h"
#include "patterns/pattern_file.h"
#include "patterns/tools/alphabet_picture.h"

namespace mnemora {
namespace {

// Path of the letter file, read by both the ShippedPatternFile tests and the picture test below.
const std::filesystem::path Shipped = MNEMORA_SHIPPED_PATTERN_FILE;

// Binary mode keeps line ends as they are, so comparisons are byte for byte. A file that cannot be
// opened comes back as an empty string, which then fails the caller's own checks.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Loads each letter into a new network and grid, so no cells carry over from the letter before. A
// failed load is reported but its grid is still added, which keeps index 0 for A up to index 25
// for Z.
std::vector<CellGrid> LoadAll() {
    std::vector<CellGrid> grids;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        Network net;
        CellGrid grid;
        StartNetwork(net, grid);
        float elapsed = 0;
        std::string box(1, letter);
        const LetterResult r = ApplyLetter(net, grid, elapsed, box, Shipped);
        EXPECT_EQ(r.outcome, LetterOutcome::Loaded) << letter << ": " << r.message;
        grids.push_back(grid);
    }
    return grids;
}

// Counts the cells whose colours differ; each comparison adds 0 or 1.
int Distance(const CellGrid& a, const CellGrid& b) {
    int n = 0;
    for (int k = 0; k < NeuronCount; ++k) {
        n += a.CellColour(k) != b.CellColour(k);
    }
    return n;
}

TEST(ShippedPatternFile, HoldsTheWholeAlphabetOneRowRecordPerLine) {
    const std::string text = Contents(Shipped);
    std::istringstream lines(text);
    // The whole line must match: 13 values of 0 or 1 with single commas between them, so a
    // trailing comma, a space or a carriage return fails.
    const std::regex record("([01],){12}[01]");
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, record)) << "line " << count + 1 << ": " << line;
        ++count;
    }
    EXPECT_EQ(count, 26 * GridRows);
    // Reading exactly the alphabet's count succeeds and asking for one more fails, which pins the
    // number of values from both sides.
    EXPECT_TRUE(ReadPatternNumbers(Shipped, AlphabetValueCount, "the alphabet").ok());
    EXPECT_FALSE(ReadPatternNumbers(Shipped, AlphabetValueCount + 1, "more").ok());
}

TEST(ShippedPatternFile, LettersAreCentredAndPairwiseDifferent) {
    const std::vector<CellGrid> grids = LoadAll();
    ASSERT_EQ(grids.size(), 26u);
    for (std::size_t i = 0; i < grids.size(); ++i) {
        const char letter = static_cast<char>('A' + i);
        // The bounds start outside the grid, so the first cell that is on replaces all four.
        int left = GridColumns, right = -1, top = GridRows, bottom = -1, on = 0;
        for (int k = 0; k < NeuronCount; ++k) {
            if (grids[i].CellColour(k) == OnColour) {
                ++on;
                left = std::min(left, k % GridColumns);
                right = std::max(right, k % GridColumns);
                top = std::min(top, k / GridColumns);
                bottom = std::max(bottom, k / GridColumns);
            }
        }
        EXPECT_GE(on, 30) << letter << " is bold";
        // Compares the two side margins. They may differ by 1 because an even letter width cannot
        // be centred in 13 columns: columns 2 to 9 leave margins of 2 and 3.
        EXPECT_LE(std::abs(left - (GridColumns - 1 - right)), 1) << letter;
        EXPECT_LE(std::abs(top - (GridRows - 1 - bottom)), 1) << letter;
        // Starting at i + 1 compares each pair once and never a letter with itself.
        for (std::size_t j = i + 1; j < grids.size(); ++j) {
            EXPECT_GE(Distance(grids[i], grids[j]), 6)
                << letter << " and " << static_cast<char>('A' + j) << " are too much alike";
        }
    }
}

// A few stored letters are fixed points of the discrete dynamics and come back from noise.
TEST(ShippedPatternFile, AFewStoredLettersAreRecalled) {
    const std::vector<CellGrid> grids = LoadAll();
    const std::string stored = "ALTX";
    Network net;
    CellGrid grid;
    StartNetwork(net, grid);
    // All four letters go into the same network before any recall, so each must survive the
    // others' presence.
    for (const char letter : stored) {
        grid = grids[static_cast<std::size_t>(letter - 'A')];
        StorePattern(net, grid);
    }
    for (const char letter : stored) {
        const CellGrid& original = grids[static_cast<std::size_t>(letter - 'A')];
        grid = original;
        ReadStateFromCells(net, grid);
        // Ten cells flipped, spread over the grid.
        for (int k = 7; k < NeuronCount; k += 15) {
            // Negating a state flips it; the cast is needed because the minus promotes to int.
            // With 13 columns, a stride of 15 moves each flip one row down and two columns right.
            net.State[k] = static_cast<std::int16_t>(-net.State[k]);
        }
        for (int step = 0; step < 5; ++step) {
            UpdateDiscreteInPlace(net);
        }
        // The comparison is between grids, so the recalled states must be painted first; until
        // then the grid still holds the original.
        PaintCellsFromState(net, grid);
        EXPECT_EQ(grid, original) << letter;
    }
}

TEST(AlphabetPicture, TheCommittedPictureIsDrawnFromTheShippedFile) {
    const PatternRead read = ReadPatternNumbers(Shipped, AlphabetValueCount, "the alphabet");
    ASSERT_TRUE(read.ok()) << read.error;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole pictures.
    EXPECT_TRUE(Contents(MNEMORA_ALPHABET_PICTURE) == AlphabetSvg(read.values))
        << "docs/alphabet.svg is out of date: redraw it with "
           "`cmake --build <build folder> --target alphabet_picture` and commit it";
}

// Only exactly 1 is drawn red; every cell is drawn once, red or grey.
TEST(AlphabetPicture, DrawsEveryCellOnceInItsColour) {
    std::vector<std::uint8_t> values(AlphabetValueCount, 0);
    // Cells 0 and 155 are the first and last of letter A, and 156 * 25 + 13 lies in letter Z. Cell
    // 1 gets 2, which must not turn red.
    values[0] = 1;
    values[155] = 1;
    values[156 * 25 + 13] = 1;
    values[1] = 2;
    const std::string svg = AlphabetSvg(values);
    auto count = [&svg](const std::string& what) {
        std::size_t n = 0;
        for (auto at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("h5v5h-5z"), AlphabetValueCount);
    EXPECT_EQ(count("<path fill=\"#ff0000\" stroke=\"none\" d=\"M"), 2u);  // letters A and Z only
    // Squares of 5 units sit 6 apart from an origin of 12,12. Cell 155 is column 12, row 11, so it
    // starts at 12 + 72 = 84 and 12 + 66 = 78. The path closes right after it, so cell 1 is not in
    // it.
    EXPECT_NE(
        svg.find("<path fill=\"#ff0000\" stroke=\"none\" d=\"M12,12h5v5h-5zM84,78h5v5h-5z\"/>"),
        std::string::npos);
    // The closing tag and its newline are 7 characters, so this holds when the text ends with
    // them.
    EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
}

}  // namespace
}  // namespace mnemora
