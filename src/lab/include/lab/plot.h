// The capacity plot: recall against load, a panel per storage rule and timing with a curve per
// field and dynamics, drawn with Qt Charts.
#pragma once

#include <filesystem>
#include <string>

#include "lab/capacity.h"
#include "lab/capacity_options.h"

namespace mnemora::lab {

/// Draws the plot offscreen and writes it as SVG to `svg` and as PNG to `png`. Starts and
/// ends its own application object on the offscreen platform, so it needs no display.
/// Returns an empty text, or what went wrong.
std::string WritePlot(const CapacityOptions& options, const CapacityResult& result,
                      const std::filesystem::path& svg, const std::filesystem::path& png);

/// With several N: the load P / N at which each setting's recall falls below 0.5, against N on a
/// logarithmic axis, with the interval of each crossing, beside 0.138 and N / (2 ln N) / N;
/// written as SVG and PNG like WritePlot.
std::string WriteNeuronsPlot(const CapacityOptions& options, const CapacityResult& result,
                             const std::filesystem::path& svg, const std::filesystem::path& png);

}  // namespace mnemora::lab
