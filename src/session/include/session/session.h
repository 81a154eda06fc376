// One run of the program in one place: the network and the random source the program owns,
// and the records of the main window and the settings dialog. The windows own these between
// them and hand references to each other's; mnemora-lab keeps them together. Whatever works
// on the whole program (a script, a saved memory) takes a Session.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/network.h"
#include "patterns/noise.h"
#include "session/lab_choices.h"
#include "session/main_window.h"
#include "session/settings_dialog.h"
#include "session/sized_script.h"

namespace mnemora::session {

/// References to everything one run holds. Copying it copies the references.
struct Session {
    Network& Net;
    RandomSource& Random;
    MainWindow& Main;
    SettingsDialog& Settings;
    /// The pattern file that letter loads read.
    std::filesystem::path PatternFile;
    /// The run's choices of storage rule and field, or of a dense memory (mnemora-lab's, the
    /// window's, which its inspector chooses, and the web page's, which its lessons and
    /// memories choose); without them a session stores by Hebb and rounds the field
    /// (session/lab_choices.h).
    LabChoices* Lab = nullptr;
    /// mnemora-lab's network of another size after `neurons N`; none in the window, which has
    /// 156 neurons (session/sized_script.h).
    SizedRecords* Sized = nullptr;
};

/// The same, held by value: what mnemora-lab keeps for a script. Large (the weights): keep
/// it on the heap.
struct SessionRecords {
    Network Net;
    RandomSource Random;
    MainWindow Main;
    SettingsDialog Settings;
    std::filesystem::path PatternFile;
    LabChoices Lab;
    SizedRecords Sized;

    /// References to the records.
    Session Refs() { return Session{Net, Random, Main, Settings, PatternFile, &Lab, &Sized}; }
};

/// Sets `records` to the program as it opens: the random source at its start, the settings
/// dialog in its initial state, the main window's record fresh and its Load run, the lab's
/// choices the window's; letters are read from `patternFile`.
void StartSession(SessionRecords& records, const std::filesystem::path& patternFile);

/// Puts what `session` refers to back to the program as it opens, in place, as StartSession
/// does for new records: the network empty (no weights, no pattern, every cell grey, State and
/// Potential -1, TimeStep 1), the random source at its start, the settings dialog in its
/// initial state (discrete, sequential, the time-step bar at 1), the main window's record as
/// its Load leaves it (time 0, no Updates, noise level 0, every box as it opens, no stored
/// pattern and no letter applied), and the lab's choices, when there are any, the window's,
/// with the window's 156 neurons.
/// A script played after it prints and paints exactly what `mnemora-lab run` does for it
/// alone. Only window.Starts differs from a fresh record: it moves on, as for any new start,
/// so that a watcher (session/inspection.h) begins anew. The pattern file stays.
void StartClean(Session& session);

/// What a clean start would lose that a user would miss: the stored patterns and the cells
/// that are not grey, as "3 stored patterns (A, B, C) and 47 red cells on the grid"
/// (names, session/pattern_names.h, up to six of them); none when the network holds no
/// pattern and the grid is all grey. The dynamics, the time and the noise level count for
/// nothing: a lesson sets what it needs. Reads `window` only.
std::optional<std::string> CleanStartLoss(const MainWindow& window);

}  // namespace mnemora::session
