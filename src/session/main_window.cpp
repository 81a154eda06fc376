#include "session/main_window.h"

#include "engine/storage.h"
#include "engine/update_step.h"
#include "patterns/letters.h"

namespace mnemora::session {
namespace {

void ShowTime(MainWindow& window) {
    window.TimeText = DisplayText(window.ElapsedTime);
}

// A pattern has been put on the grid by a letter or noise, or the memory reset.
void Restart(MainWindow& window) {
    ++window.Starts;
    window.Updates = 0;
    window.ChangedCells = -1;
}

}  // namespace

std::string MemoryFullMessage() {
    return "The memory is full: it holds " + DisplayText(MaxPatternCount) +
           " patterns, the most it can store. Reset empties it and starts it afresh.";
}

void LoadMainWindow(Network& net, MainWindow& window) {
    net.TimeStep = 1.0f;
    window.NoiseEntryOk = 1;
    StartNetwork(net, window.Grid);
}

char LetterOnGrid(const MainWindow& window) {
    return window.AppliedLetter != 0 && window.Grid == window.AppliedCells ? window.AppliedLetter
                                                                           : '\0';
}

void RecordStored(MainWindow& window, const Pattern& pattern) {
    window.Stored.push_back(pattern);
    window.StoredLetters.push_back(LetterOnGrid(window));
}

Message PressLearn(Network& net, MainWindow& window) {
    if (StorePattern(net, window.Grid) == StoreResult::MemoryFull) {
        return MemoryFullMessage();
    }
    window.CountText = DisplayText(static_cast<int>(net.PatternCount));
    RecordStored(window, net.State);
    return std::nullopt;
}

void PressReset(Network& net, MainWindow& window) {
    ResetNetwork(net);
    for (int k = 0; k < NeuronCount; ++k) {
        window.Grid.SetCellColour(k, OffColour);
    }
    window.CountText.clear();
    window.Stored.clear();
    window.StoredLetters.clear();
    window.ElapsedTime = 0.0f;
    ShowTime(window);
    Restart(window);
}

void PressUpdate(Network& net, MainWindow& window, const SettingsDialog& settings) {
    PressUpdate(net, window, settings, FieldSetting{});
}

void PressUpdate(Network& net, MainWindow& window, const SettingsDialog& settings,
                 const FieldSetting& field) {
    const Pattern before = net.State;
    UpdateStep(net, window.Grid, window.ElapsedTime, settings.Timing, settings.Mode, field);
    ShowTime(window);
    ++window.Updates;
    window.ChangedCells = 0;
    for (int k = 0; k < NeuronCount; ++k) {
        window.ChangedCells += before[static_cast<std::size_t>(k)] != net.State[k];
    }
}

Message PressApplyLetter(Network& net, MainWindow& window,
                         const std::filesystem::path& patternFile) {
    const std::string letter = window.LetterText;  // the box is emptied by a load
    const LetterResult result =
        ApplyLetter(net, window.Grid, window.ElapsedTime, window.LetterText, patternFile);
    if (result.outcome == LetterOutcome::Loaded) {
        ShowTime(window);
        Restart(window);
        window.AppliedLetter = letter[0];
        window.AppliedCells = window.Grid;
    }
    if (result.message.empty()) {
        return std::nullopt;
    }
    return result.message;
}

void PressApplyNoise(Network& net, MainWindow& window, RandomSource& random) {
    ApplyNoise(net, window.Grid, window.ElapsedTime, random, window.NoiseLevel);
    ShowTime(window);
    Restart(window);
}

void SetNoiseLevel(MainWindow& window, std::uint8_t level) {
    window.NoiseLevel = level > 99 ? 99 : level;
}

void PressClear(Network& net, MainWindow& window) {
    ClearPattern(net, window.Grid);
}

void ClickCell(Network& net, MainWindow& window, int k) {
    ToggleCell(net, window.Grid, k);
}

}  // namespace mnemora::session
