// The main window and the settings dialog without widgets: what the windows hold and what
// each of their commands does, in the order the windows do it.
//
// The lab replays a user's actions on this model, so every action here calls the same
// engine and pattern operations as the window's handler for it, and keeps the texts of the
// displays the way the window shows them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/network.h"
#include "engine/update_step.h"
#include "patterns/noise.h"

namespace mnemora::lab {

/// The settings dialog's state: its two option groups and its time-step controls.
struct SettingsModel {
    UpdateMode Mode = UpdateMode::Discrete;
    UpdateTiming Timing = UpdateTiming::Sequential;
    /// Value of the time-step scroll bar, 1 .. 10 (its Min is 10 at the top, its Max 1).
    int TimeStepBar = 1;
    /// Text of the time-step box.
    std::string TimeStepText = "1";
    /// Whether the time-step label, box and scroll bar are enabled (continuous mode only).
    bool TimeStepEnabled = false;
};

/// Everything the two windows hold, as the main window's Load leaves it.
struct WindowModel {
    Network Net;
    CellGrid Grid;
    /// The model time since a pattern was last put on the grid.
    float ElapsedTime = 0.0f;
    /// The run's one random source, at its start.
    RandomSource Random;
    /// The letter box.
    std::string LetterText;
    /// The stored-pattern box: empty until the first learn command and after Reset.
    std::string CountText;
    /// The time display.
    std::string TimeText = "0";
    /// The noise percentage, 0 .. 99.
    std::uint8_t NoiseLevel = 0;
    SettingsModel Settings;
    /// The pattern file that letter loads read.
    std::filesystem::path PatternFile;
};

/// Text of the message the learn command shows when the memory already holds 255 patterns.
extern const char* const MemoryFullMessage;

/// Sets `window` to the main window as its Load leaves it, reading letters from
/// `patternFile`: TimeStep 1, the network started, an all-grey grid, empty boxes, time "0",
/// the settings dialog in its initial state and the random source at its start.
void LoadWindow(WindowModel& window, const std::filesystem::path& patternFile);

/// The letter box holding `text` and Enter pressed. Returns the message the window shows
/// ("Not a valid letter", a pattern-file failure), or an empty text.
std::string EnterLetter(WindowModel& window, const std::string& text);

/// The "learn" button. Returns the message the window shows at the 255-pattern limit, or
/// an empty text.
std::string PressLearn(WindowModel& window);

/// The noise box set to `level` (0 .. 99), then "apply noise".
void ApplyNoiseLevel(WindowModel& window, std::uint8_t level);

/// The "Update" button: one step of the dynamics the settings dialog selects.
void PressUpdate(WindowModel& window);

/// A click on cell k (0 .. 155).
void ClickCell(WindowModel& window, int k);

/// The "Clear" button.
void PressClear(WindowModel& window);

/// The "Reset" button.
void PressReset(WindowModel& window);

/// A click on the settings dialog's "discrete" or "continous " option button.
void ClickMode(WindowModel& window, UpdateMode mode);

/// A click on the "sequential" or "parallel" option button.
void ClickTiming(WindowModel& window, UpdateTiming timing);

/// The user moving the time-step scroll bar to `position` (1 .. 10). A move to where the
/// bar already stands changes nothing. Returns false, changing nothing, when the bar is
/// disabled (discrete mode).
bool MoveTimeStepBar(WindowModel& window, int position);

/// The Hopfield energy -1/2 sum_i sum_j State(i) Weights(i, j) State(j), diagonal included,
/// summed in double precision with i outer and j inner.
double Energy(const Network& net);

}  // namespace mnemora::lab
