#include "session/noise_entry.h"

#include "engine/update_step.h"

namespace mnemora::session {
namespace {

// The box's text as a noise level: nothing (0) or one or two digits. -1 for any other text,
// which typing cannot leave in the box but pasting can.
int LevelOfText(std::string_view text) {
    if (text.size() > 2) {
        return -1;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

NoiseKey NoiseKeyOf(int code) {
    if ((code >= '0' && code <= '9') || code == 8) {
        return NoiseKey::Accept;
    }
    return code == 13 ? NoiseKey::ApplyNoise : NoiseKey::Refuse;
}

void NoiseKeyRefused(MainWindow& window) {
    window.NoiseEntryOk = 0;
}

void ResumeNoiseEntry(MainWindow& window) {
    window.NoiseEntryOk = 1;
}

void NoiseBoxChanged(MainWindow& window, std::string_view text, const NoiseEntryView& view) {
    const int value = LevelOfText(text);
    if (window.NoiseEntryOk == 1 && value >= 0) {
        SetNoiseLevel(window, static_cast<std::uint8_t>(value));
        if (!text.empty()) {
            view.SetBar(window.NoiseLevel);
        }
        return;
    }
    // After a refused key, or for pasted text that is not a noise level: back to the last
    // accepted level.
    view.SetBox(DisplayText(static_cast<int>(window.NoiseLevel)));
    window.NoiseEntryOk = 1;
}

void NoiseBarChanged(MainWindow& window, int value, const NoiseEntryView& view) {
    SetNoiseLevel(window, static_cast<std::uint8_t>(value));
    view.SetBox(DisplayText(static_cast<int>(window.NoiseLevel)));
}

}  // namespace mnemora::session
