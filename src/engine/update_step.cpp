#include "engine/update_step.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/recall.h"

namespace mnemora {

void UpdateStep(Network& net, CellGrid& grid, float& elapsedTime, UpdateTiming timing,
                UpdateMode mode) {
    // Parallel timing forms every field from the values at the start of the step;
    // sequential timing lets each neuron see the neurons updated before it.
    const bool parallel = timing == UpdateTiming::Parallel;
    if (mode == UpdateMode::Discrete) {
        parallel ? UpdateDiscreteTwoPhase(net) : UpdateDiscreteInPlace(net);
    } else {
        parallel ? UpdateContinuousTwoPhase(net) : UpdateContinuousInPlace(net);
    }
    elapsedTime = elapsedTime + net.TimeStep;
    PaintCellsFromState(net, grid);
}

std::string DisplayText(int value) {
    return std::to_string(value);
}

std::string DisplayText(float value) {
    if (value == 0.0f) {
        return "0";
    }
    if (!std::isfinite(value)) {
        return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    }
    // Seven significant digits, rounded by the C library (to nearest, halves to even):
    // "d.dddddde+XX".
    char sci[32];
    std::snprintf(sci, sizeof sci, "%.6e", static_cast<double>(std::fabs(value)));
    std::string digits;
    digits += sci[0];
    digits.append(sci + 2, sci + 8);
    const int exponent = std::atoi(sci + 9);

    // Place the point: the first digit has weight 10^exponent.
    std::string whole;
    std::string fraction;
    if (exponent >= 0) {
        const auto point = static_cast<std::size_t>(exponent) + 1;
        if (point >= digits.size()) {
            whole = digits + std::string(point - digits.size(), '0');
        } else {
            whole = digits.substr(0, point);
            fraction = digits.substr(point);
        }
    } else {
        whole = "0";
        fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    std::string text = value < 0 ? "-" : "";
    text += whole;
    if (!fraction.empty()) {
        text += '.';
        text += fraction;
    }
    return text;
}

}  // namespace mnemora
