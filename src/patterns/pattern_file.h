// The pattern file: the bitmaps of the letters A to Z as plain text numbers.
//
// The file is read afresh for every letter load and never written. Numbers are decimal
// digits separated by commas, blanks, tabs and line ends; every number must be a whole
// number from 0 to 255.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/network.h"

namespace mnemora {

/// One row of a letter bitmap, leftmost column first; exactly 1 marks an active cell.
using RowRecord = std::array<std::uint8_t, GridColumns>;

/// The pattern file as the program opens it: "pattern2" in the working directory.
std::filesystem::path PatternFile();

/// The outcome of reading the start of a pattern file.
struct PatternRead {
    std::vector<std::uint8_t> values;  ///< the numbers read, in file order (when ok)
    std::string error;                 ///< empty on success; else what is wrong and where
    bool ok() const { return error.empty(); }
};

/// Reads the first `count` numbers of the file at `path` and nothing after them. On any
/// failure (cannot open, too few numbers, a malformed or out-of-range item) `error` says
/// what and where, naming the file by its full path; `needFor` names what the numbers are
/// needed for in that message (for instance "letter B").
PatternRead ReadPatternNumbers(const std::filesystem::path& path, std::size_t count,
                               const std::string& needFor);

}  // namespace mnemora
