// One run of the program in one place: the network and the random source the program owns,
// and the records of the main window and the settings dialog. The windows own these between
// them and hand references to each other's; mnemora-lab keeps them together. Whatever works
// on the whole program (a script, a saved memory) takes a Session.
#pragma once

#include <filesystem>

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
    /// mnemora-lab's choices of storage rule and field; none in the window, which stores by
    /// Hebb and rounds the field (session/lab_choices.h).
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

}  // namespace mnemora::session
