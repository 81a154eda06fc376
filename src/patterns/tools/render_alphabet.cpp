// Draws the alphabet of a pattern file as an SVG picture:
//   mnemora-alphabet PATTERN_FILE OUTPUT.svg
#include <cstdio>
#include <fstream>
#include <iostream>

#include "patterns/pattern_file.h"
#include "patterns/tools/alphabet_picture.h"

int main(int argc, char** argv) {
    // Wrong usage ends with 2, while a failed read or write ends with 1.
    if (argc != 3) {
        std::cerr << "usage: mnemora-alphabet PATTERN_FILE OUTPUT.svg\n";
        return 2;
    }
    const mnemora::PatternRead read =
        mnemora::ReadPatternNumbers(argv[1], mnemora::AlphabetValueCount, "the alphabet");
    if (!read.ok()) {
        std::cerr << read.error << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << mnemora::AlphabetSvg(read.values);
    // Closing flushes the buffered picture before the stream is tested, so a failed open, write or
    // flush is caught by the one check below.
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
