#include "lab/window_model.h"

#include "engine/storage.h"
#include "patterns/letters.h"

namespace mnemora::lab {

const char* const MemoryFullMessage =
    "The memory is full: it holds 255 patterns, the most it can store. Reset empties it and "
    "starts it afresh.";

namespace {

// The window runs an option button's steps when the selection changes to it; a click on the
// button already selected changes nothing, so "continous " clicked again keeps the time step
// that the scroll bar set.
constexpr bool ReclickRunsSteps = false;

void ShowTime(WindowModel& window) {
    window.TimeText = DisplayText(window.ElapsedTime);
}

}  // namespace

void LoadWindow(WindowModel& window, const std::filesystem::path& patternFile) {
    window = WindowModel{};
    window.PatternFile = patternFile;
    StartNetwork(window.Net, window.Grid);
}

std::string EnterLetter(WindowModel& window, const std::string& text) {
    window.LetterText = text;
    const LetterResult result = ApplyLetter(window.Net, window.Grid, window.ElapsedTime,
                                            window.LetterText, window.PatternFile);
    if (result.outcome == LetterOutcome::Loaded) {
        ShowTime(window);
    }
    return result.message;
}

std::string PressLearn(WindowModel& window) {
    if (StorePattern(window.Net, window.Grid) == StoreResult::MemoryFull) {
        return MemoryFullMessage;
    }
    window.CountText = DisplayText(static_cast<int>(window.Net.PatternCount));
    return {};
}

void ApplyNoiseLevel(WindowModel& window, std::uint8_t level) {
    window.NoiseLevel = level;
    ApplyNoise(window.Net, window.Grid, window.ElapsedTime, window.Random, window.NoiseLevel);
    ShowTime(window);
}

void PressUpdate(WindowModel& window) {
    UpdateStep(window.Net, window.Grid, window.ElapsedTime, window.Settings.Timing,
               window.Settings.Mode);
    ShowTime(window);
}

void ClickCell(WindowModel& window, int k) {
    ToggleCell(window.Net, window.Grid, k);
}

void PressClear(WindowModel& window) {
    ClearPattern(window.Net, window.Grid);
}

void PressReset(WindowModel& window) {
    ResetNetwork(window.Net);
    for (int k = 0; k < NeuronCount; ++k) {
        window.Grid.SetCellColour(k, OffColour);
    }
    window.CountText.clear();
    window.ElapsedTime = 0.0f;
    ShowTime(window);
}

void ClickMode(WindowModel& window, UpdateMode mode) {
    SettingsModel& settings = window.Settings;
    if (settings.Mode == mode && !ReclickRunsSteps) {
        return;
    }
    settings.Mode = mode;
    if (mode == UpdateMode::Continuous) {
        settings.TimeStepEnabled = true;
        settings.TimeStepText = DisplayText(0.1f);
        window.Net.TimeStep = 0.1f;
    } else {
        settings.TimeStepEnabled = false;
        settings.TimeStepText = DisplayText(1);
        window.Net.TimeStep = 1.0f;
    }
}

void ClickTiming(WindowModel& window, UpdateTiming timing) {
    window.Settings.Timing = timing;
}

bool MoveTimeStepBar(WindowModel& window, int position) {
    SettingsModel& settings = window.Settings;
    if (!settings.TimeStepEnabled) {
        return false;
    }
    if (position == settings.TimeStepBar) {
        return true;  // the bar did not move: no Change
    }
    settings.TimeStepBar = position;
    window.Net.TimeStep = static_cast<float>(static_cast<double>(position) / 10.0);
    settings.TimeStepText = DisplayText(window.Net.TimeStep);
    return true;
}

double Energy(const Network& net) {
    double sum = 0.0;
    for (int i = 0; i < NeuronCount; ++i) {
        const double si = net.State[i];
        for (int j = 0; j < NeuronCount; ++j) {
            sum += si * static_cast<double>(net.Weights[i][j]) * net.State[j];
        }
    }
    return -0.5 * sum + 0.0;  // + 0.0 turns the -0 of an all-zero sum into 0
}

}  // namespace mnemora::lab
