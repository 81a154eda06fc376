#include "session/plotted_patterns.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace mnemora::session {

PlottedPatterns PatternsToPlot(const std::vector<Overlap>& overlaps) {
    PlottedPatterns plotted;
    plotted.Patterns.resize(overlaps.size());
    std::iota(plotted.Patterns.begin(), plotted.Patterns.end(), 0);
    plotted.All = overlaps.size() <= MostPatternsPlotted;
    if (plotted.All) {
        plotted.Title = "Overlap m with each stored pattern";
        return plotted;
    }
    std::stable_sort(plotted.Patterns.begin(), plotted.Patterns.end(), [&](int a, int b) {
        return std::abs(overlaps[static_cast<std::size_t>(a)].M) >
               std::abs(overlaps[static_cast<std::size_t>(b)].M);
    });
    plotted.Patterns.resize(MostNearPlotted);
    std::sort(plotted.Patterns.begin(), plotted.Patterns.end());
    plotted.Title = "Overlap m with the " + std::to_string(MostNearPlotted) + " of " +
                    std::to_string(overlaps.size()) + " stored patterns nearest the state";
    return plotted;
}

}  // namespace mnemora::session
