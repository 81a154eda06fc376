// Which stored patterns the overlap plot draws, and what its title says then: every one up to
// MostPatternsPlotted, so that each keeps its colour and mark; beyond that only the
// MostNearPlotted nearest the state, so that the few drawn stay apart, and the title says so.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "session/overlaps.h"

namespace mnemora::session {

/// Up to this many stored patterns, the overlap plot draws every one.
inline constexpr std::size_t MostPatternsPlotted = 26;
/// With more, it draws this many: those nearest the state.
inline constexpr std::size_t MostNearPlotted = 8;

/// The patterns an overlap plot draws.
struct PlottedPatterns {
    /// The indices of the patterns drawn (into the stored patterns), in the order learned.
    std::vector<int> Patterns;
    /// Whether every stored pattern is drawn. A view gives each pattern drawn the palette's
    /// place of its index when all are, and of its place among Patterns otherwise.
    bool All = true;
    /// The plot's title: "Overlap m with each stored pattern", or "Overlap m with the 8 of 27
    /// stored patterns nearest the state".
    std::string Title;
    friend bool operator==(const PlottedPatterns&, const PlottedPatterns&) = default;
};

/// The patterns to draw for `overlaps` (one per stored pattern, in the order learned): all of
/// them up to MostPatternsPlotted; beyond, the MostNearPlotted with the largest |m| (pattern
/// or inverse), a tie to the earlier pattern. Changes nothing.
PlottedPatterns PatternsToPlot(const std::vector<Overlap>& overlaps);

}  // namespace mnemora::session
