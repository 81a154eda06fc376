// The names of the stored patterns, as the legend, the pattern list and the prints show them.
//
// A pattern learned while the grid showed a letter (LetterOnGrid, session/main_window.h) is
// named by that letter: "A"; the second pattern learned as A is "A (2)", the third "A (3)".
// Any other pattern is "pattern N", N its place in the order learned, from 1, counting every
// stored pattern: A, B, a pattern drawn by hand and A again are "A", "B", "pattern 3" and
// "A (2)".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "session/main_window.h"

namespace mnemora::session {

/// The name of every pattern of window.Stored, in the order learned. Reads window.StoredLetters
/// only.
std::vector<std::string> PatternNames(const MainWindow& window);

/// The name of stored pattern `index` (from 0); "pattern N" for an index without a letter.
/// Reads window.StoredLetters only.
std::string PatternName(const MainWindow& window, std::size_t index);

}  // namespace mnemora::session
