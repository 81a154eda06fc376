// The main window without its widgets: the values it owns, the texts of its displays, and
// what each of its commands does, step by step in the window's order.
//
// frmMain owns one MainWindow record: each of its handlers reads its controls, calls the
// command here and shows what changed. mnemora-lab keeps a record of its own and calls the
// same commands, so what a script reports is what the window would show. The network and the
// run's random source belong to the program and are passed in by reference; the settings
// dialog's record is its own (session/settings_dialog.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/field_choice.h"
#include "engine/network.h"
#include "patterns/noise.h"
#include "session/settings_dialog.h"

namespace mnemora::session {

/// A text for the user, shown in the program's message box; none when a command has
/// nothing to say.
using Message = std::optional<std::string>;

/// A stored pattern, as the states it was learned from: +1 or -1 for every neuron.
using Pattern = std::array<std::int16_t, NeuronCount>;

/// What the main window holds, created with the window: every value 0, every box empty but
/// the time display, which shows "0". LoadMainWindow then runs the window's Load.
struct MainWindow {
    /// The 156 cells.
    CellGrid Grid;
    /// The model time since a pattern was last put on the grid by a letter or noise, or
    /// since Reset.
    float ElapsedTime = 0.0f;
    /// The noise percentage that "apply noise" uses, 0 to 99.
    std::uint8_t NoiseLevel = 0;
    /// 1 while the noise box takes a change of its text as input, 0 while the next change
    /// is to be undone (after a refused key).
    std::uint8_t NoiseEntryOk = 0;
    /// The text of the letter box Text1.
    std::string LetterText;
    /// The text of the stored-pattern box Text2: empty until the first learn and after Reset.
    std::string CountText;
    /// The text of the time display Text5.
    std::string TimeText = "0";

    // What the displays do not show, kept for those who look closer (the inspector, the
    // lab's prints):

    /// The patterns stored since the last Reset, in the order learned.
    std::vector<Pattern> Stored;
    /// For each pattern of Stored, in the same order: the letter it was learned as (LetterOnGrid
    /// at its learn), or '\0' for none. Names the patterns (session/pattern_names.h).
    std::vector<char> StoredLetters;
    /// The letter the last letter load put on the grid, 'A' to 'Z' ('\0' before the first),
    /// and the cells it painted then. Only a letter load changes them.
    char AppliedLetter = 0;
    CellGrid AppliedCells;
    /// How many times a pattern has been put on the grid by a letter or noise, or the
    /// memory reset: each starts a new count of Updates.
    std::uint64_t Starts = 0;
    /// The Updates pressed since the last letter, noise or Reset.
    std::uint64_t Updates = 0;
    /// How many cells the last of those Updates changed; -1 before the first.
    int ChangedCells = -1;
};

/// The message of a learn command when the memory already holds its 255 patterns.
std::string MemoryFullMessage();

/// The window's Load: net.TimeStep 1, NoiseEntryOk 1, then the network's start-up (every
/// weight, the count 0; every cell OffColour, every State -1 and Potential -1). Leaves the
/// other values of `window` as they are.
void LoadMainWindow(Network& net, MainWindow& window);

/// The letter the grid shows: window.AppliedLetter while every cell has the colour that letter
/// painted (window.AppliedCells), '\0' otherwise or before the first letter. The commands in
/// between do not matter: a grid that is the letter's again (after two clicks on one cell, or
/// noise that an Update has undone) shows the letter, for its 156 cells are exactly the
/// letter's, which is all that a pattern learned from them can hold. Reads `window` only.
char LetterOnGrid(const MainWindow& window);

/// Records a pattern that a learn command has stored: `pattern` joins window.Stored and
/// LetterOnGrid(window) window.StoredLetters. Writes those two only.
void RecordStored(MainWindow& window, const Pattern& pattern);

/// "learn": counts the pattern on the grid, makes it the state and folds it into the weights;
/// the stored-pattern box shows the new count and the pattern joins window.Stored, with the
/// letter the grid shows (RecordStored). With 255 patterns stored it changes nothing and
/// returns MemoryFullMessage(). Potential, the cells and the time stay as they are.
Message PressLearn(Network& net, MainWindow& window);

/// "Reset": forgets every stored pattern (count, weights, states and potentials 0), greys
/// every cell, empties the stored-pattern box and the list of stored patterns with their
/// letters, and sets the time to 0, shown "0", starting a new count of Updates. States and
/// potentials stay 0 while the cells read back as -1. TimeStep, the letter box, the noise level
/// and the letter last applied stay as they are.
void PressReset(Network& net, MainWindow& window);

/// "Update": one step of the dynamics the dialog's two option groups select, the time
/// advanced by net.TimeStep and shown, every cell repainted from State; counted in
/// window.Updates, with the cells it changed in window.ChangedCells. Reads `settings` only.
void PressUpdate(Network& net, MainWindow& window, const SettingsDialog& settings);

/// The same with the field `field` chooses (mnemora-lab's choice; engine/field_choice.h). The
/// default setting is the window's Update.
void PressUpdate(Network& net, MainWindow& window, const SettingsDialog& settings,
                 const FieldSetting& field);

/// "Apply Letter", or Enter in the letter box: the letter load of window.LetterText from the
/// pattern file `patternFile`. A capital A to Z empties the box and, when the file serves the
/// letter, paints it, sets State and Potential from it and the time to 0, shown "0", starts a
/// new count of Updates and becomes window.AppliedLetter with the cells painted; a file
/// that cannot serve it returns its message and changes nothing else. An empty box clears
/// the grid (the time stays). Any other text returns "Not a valid letter" and changes nothing.
Message PressApplyLetter(Network& net, MainWindow& window,
                         const std::filesystem::path& patternFile);

/// "apply noise", or Enter in the noise box: flips window.NoiseLevel percent of the cells,
/// chosen with `random`, each at most once; State and Potential follow the grid and the time
/// becomes 0, shown "0", starting a new count of Updates. The weights and the count stay.
void PressApplyNoise(Network& net, MainWindow& window, RandomSource& random);

/// The noise level the noise box or its scroll bar has taken: window.NoiseLevel = `level`,
/// where a level above 99 counts as 99. Nothing else changes; the boxes show themselves.
void SetNoiseLevel(MainWindow& window, std::uint8_t level);

/// "Clear": every cell OffColour, every State -1 and Potential -1. The stored patterns, the
/// time and every box stay as they are.
void PressClear(Network& net, MainWindow& window);

/// A click on cell k (0 to 155): a grey cell turns red with State(k) +1 and Potential(k) +1,
/// any other turns grey with -1 and -1. Nothing else changes; an index off the grid is
/// ignored.
void ClickCell(Network& net, MainWindow& window, int k);

}  // namespace mnemora::session
