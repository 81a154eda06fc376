#include "patterns/tools/alphabet_picture.h"

#include <string>

#include "engine/network.h"

namespace mnemora {

namespace {

constexpr int Cell = 6;      // pitch of the cells, gap included
constexpr int CellSize = 5;  // drawn size of a cell
constexpr int LettersPerRow = 13;
constexpr int Gap = 12;  // between two letter grids, and around them
constexpr int GridWidth = GridColumns * Cell;
constexpr int GridHeight = GridRows * Cell;

std::string Number(int v) {
    return std::to_string(v);
}

}  // namespace

std::string AlphabetSvg(const std::vector<std::uint8_t>& values) {
    const int letterRows = (26 + LettersPerRow - 1) / LettersPerRow;
    const int width = Gap + LettersPerRow * (GridWidth + Gap);
    const int height = Gap + letterRows * (GridHeight + Gap);

    std::string svg;
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) + "\" height=\"" +
           Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " + Number(height) + "\">\n";
    svg += "<title>The letters A to Z of the pattern file</title>\n";
    svg += "<rect width=\"" + Number(width) + "\" height=\"" + Number(height) +
           "\" fill=\"#ffffff\" stroke=\"none\"/>\n";
    for (int letter = 0; letter < 26; ++letter) {
        const int x = Gap + (letter % LettersPerRow) * (GridWidth + Gap);
        const int y = Gap + (letter / LettersPerRow) * (GridHeight + Gap);
        // One outline path for the grey cells and one for the red ones: small, and drawn
        // alike by every SVG renderer.
        std::string on;
        std::string off;
        for (int k = 0; k < NeuronCount; ++k) {
            const std::size_t at = static_cast<std::size_t>(letter * NeuronCount + k);
            std::string& path = at < values.size() && values[at] == 1 ? on : off;
            path += "M" + Number(x + (k % GridColumns) * Cell) + "," +
                    Number(y + (k / GridColumns) * Cell) + "h" + Number(CellSize) + "v" +
                    Number(CellSize) + "h-" + Number(CellSize) + "z";
        }
        svg += "<g><title>" + std::string(1, static_cast<char>('A' + letter)) + "</title>\n";
        svg += "<path fill=\"#e0e0e0\" stroke=\"none\" d=\"" + off + "\"/>\n";
        svg += "<path fill=\"#ff0000\" stroke=\"none\" d=\"" + on + "\"/>\n";
        svg += "</g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace mnemora
