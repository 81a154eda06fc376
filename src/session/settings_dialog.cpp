/*
 * Applies the settings dialog's clicks and its time-step bar to the dialog's record and to the
 * network's TimeStep together. The mode decides whether the bar works: Continuous enables it and
 * starts at 0.1, the other mode disables it and fixes the step at 1.
 */
#include "session/settings_dialog.h"

#include "session/number_text.h"

namespace mnemora::session {
namespace {

// The single-precision number that a display text shows.
float ReadSingle(const std::string& text) {
    float value = 0.0f;
    ReadNumber(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

float TimeStepOfBar(int value) {
    // A bar value of 5 gives 0.5.
    return static_cast<float>(static_cast<double>(value) / 10.0);
}

void ClickMode(SettingsDialog& dialog, Network& net, UpdateMode mode) {
    // The option buttons run their steps when the selection changes to them.
    if (dialog.Mode == mode) {
        return;
    }
    dialog.Mode = mode;
    if (mode == UpdateMode::Continuous) {
        dialog.TimeStepEnabled = true;
        dialog.TimeStepText = DisplayText(0.1f);
        net.TimeStep = ReadSingle(dialog.TimeStepText);
    } else {
        dialog.TimeStepEnabled = false;
        dialog.TimeStepText = DisplayText(1);
        net.TimeStep = 1.0f;
    }
}

void ClickTiming(SettingsDialog& dialog, UpdateTiming timing) {
    dialog.Timing = timing;
}

bool MoveTimeStepBar(SettingsDialog& dialog, Network& net, int value) {
    // The bar runs backwards: TimeStepBarMax is the smallest value it takes and TimeStepBarMin the
    // largest.
    if (!dialog.TimeStepEnabled || value < TimeStepBarMax || value > TimeStepBarMin) {
        return false;
    }
    if (value == dialog.TimeStepBar) {
        return true;
    }
    dialog.TimeStepBar = value;
    net.TimeStep = TimeStepOfBar(value);
    dialog.TimeStepText = DisplayText(net.TimeStep);
    return true;
}

}  // namespace mnemora::session
