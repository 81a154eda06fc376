#include "session/readouts.h"

#include <algorithm>
#include <cstdio>

#include "engine/update_step.h"

namespace mnemora::session {
namespace {

// `value` with `decimals` decimals, trailing zeros and a lone point dropped; "-0" becomes "0".
std::string Rounded(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') {
            s.pop_back();
        }
        if (s.back() == '.') {
            s.pop_back();
        }
    }
    return s == "-0" ? "0" : s;
}

}  // namespace

std::string DynamicsText(const SettingsDialog& settings, const Network& net) {
    std::string text = settings.Mode == UpdateMode::Discrete ? "discrete" : "continuous";
    text += settings.Timing == UpdateTiming::Sequential ? ", sequential" : ", parallel";
    return text + ", time step " + DisplayText(net.TimeStep);
}

std::string ChangedCellsText(int changedCells) {
    return changedCells < 0 ? UnknownText : DisplayText(changedCells);
}

std::string RestReadoutText(Rest rest) {
    return rest == Rest::FixedPoint ? "at rest (" + RestText(rest) + ")" : RestText(rest);
}

std::string EnergyText(double energy) {
    return Rounded(energy, 2);
}

std::string EnergyChangeText(std::optional<double> change) {
    if (!change) {
        return UnknownText;
    }
    const std::string text = EnergyText(*change);
    return text != "0" && text.front() != '-' ? "+" + text : text;
}

std::string OverlapNumber(double m) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", m);
    return text;
}

std::string FixedNumber(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) {
        s.erase(0, 1);
    }
    return s;
}

std::string ReadableNumber(const std::string& number) {
    const bool negative = !number.empty() && number.front() == '-';
    const std::size_t start = negative ? 1 : 0;
    const std::size_t point = std::min(number.find('.'), number.size());
    if (point == start || number.find_first_not_of("0123456789", start) < point) {
        return number;  // not a number written in digits
    }
    std::string text = negative ? "\u2212" : "";
    for (std::size_t k = start; k < point; ++k) {
        if (k > start && (point - k) % 3 == 0) {
            text += ',';
        }
        text += number[k];
    }
    return text + number.substr(point);
}

std::string OverlapText(const Overlap& overlap, bool nearest, bool inverseNearest) {
    std::string s = "m " + OverlapNumber(overlap.M) + ", distance " +
                    std::to_string(overlap.Distance) + ", inverse " +
                    std::to_string(overlap.InverseDistance);
    if (nearest) {
        s += ", nearest";
    } else if (inverseNearest) {
        s += ", nearest (inverse)";
    }
    return s;
}

}  // namespace mnemora::session
