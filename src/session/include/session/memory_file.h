// A saved memory: one plain-text file that holds everything needed to go on exactly where a
// session was (the stored patterns in the order learned, the weights, the states and
// potentials, the cells, the settings dialog's choices and TimeStep, the time, the noise level
// and the random source), so that a lesson or a researcher's state can be handed over.
//
// The file, line by line (numbers in decimal; every float as the shortest text that reads back
// to the same bits, so the weights return bit for bit):
//
//   mnemora memory 1            the format and its version
//   rule hebb                   the storage rule the weights were built with
//   patterns N                  how many patterns are stored, 0 to 255
//   +-+-...                     N lines: each pattern, 156 signs, cell 0 first
//   weights                     then 156 lines of 156 numbers: row i is the weights into i
//   state S0 ... S155           -1, 0 or 1
//   potential U0 ... U155       from -1 to 1
//   cells 0110...               156 digits: 1 for a red cell
//   mode discrete|continuous    the settings dialog's option groups
//   timing sequential|parallel
//   timestep-bar B              its time-step scroll bar, 1 to 10
//   timestep T                  TimeStep (1 in discrete mode)
//   time T                      the model time
//   noise N                     the noise level, 0 to 99
//   updates U                   Updates since the last letter, noise or Reset
//   changed C                   the cells the last of them changed, -1 before the first
//   random D                    numbers the random source has drawn from its start,
//                               0 to 2^63 - 1
//   end
//
// That is format 1, which the window's memories (Hebb, the rounded field) are written in.
// A memory of mnemora-lab's other choices is written in format 2: the same lines, with the
// rule's name among hebb, projection, storkey and diederich-opper (the last followed by
// "margin K sweeps N", its margin and sweep limit) and a line "field rounded|exact" after it.
//
// Format 3 is format 2 with two more lines between "random" and "end", which keep the letters
// that name the stored patterns (session/pattern_names.h):
//
//   pattern-letters A - A       one word per stored pattern, in the order learned: the letter
//                               it was learned as, or - for none ("pattern N")
//   applied-letter A 0110...    the letter the last letter load applied and the 156 digits of
//                               the cells it painted (as "cells" writes them), so that a learn
//                               after opening names its pattern as it would have before;
//                               "applied-letter -" before any letter
//
// Format 4 is format 3 for a dense memory (session/dense_choice.h): the rule line names it with
// every parameter written out, as a script's rule line does,
//
//   rule dense-poly 3           also dense-rpoly N, dense-exp B, modern B [one-step]
//
// the weights are Hebb's (which the memory does not read, and its learn command goes on
// storing), and the modern memory adds a line before "end" with its continuous state:
//
//   continuous V0 ... V155      v, each from -1 to 1 and of the sign of the neuron's state
//
// A memory is written in the oldest format that holds it: 1 for Hebb and the rounded field, 2
// for the other classical choices, 3 when it has a letter to keep (a stored pattern learned as
// a letter, or a letter applied), 4 for a dense memory. Every format is read; a memory of format 1
// or 2 names every stored pattern "pattern N" and has no letter applied, since nothing in it says
// which letters there were.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/network.h"
#include "session/lab_choices.h"
#include "session/main_window.h"
#include "session/session.h"
#include "session/settings_dialog.h"

namespace mnemora::session {

/// The newest version of the format this program writes and reads; it reads every older one.
inline constexpr int MemoryFormatVersion = 4;

/// The most draws of the random source that a memory may hold: INT64_MAX, 2^63 - 1, the
/// range of the count of Updates too. No run comes near it (at a billion draws a second it
/// would take 292 years), and a run opened from it can draw as many again before its count
/// could wrap and stop naming the generator's state. Any count opens in milliseconds: the
/// generator jumps ahead rather than draw the numbers one by one.
inline constexpr std::int64_t MostRandomDraws = INT64_MAX;

/// What a memory file holds, read and checked.
struct Memory {
    Network Net;
    std::vector<Pattern> Stored;
    CellGrid Grid;
    SettingsDialog Settings;
    float ElapsedTime = 0.0f;
    std::uint8_t NoiseLevel = 0;
    std::uint64_t Updates = 0;
    int ChangedCells = -1;
    std::uint64_t RandomDraws = 0;
    /// The storage rule and the field; the window's unless the file names others (format 2),
    /// with how Diederich and Opper's rule ended when the weights were made again.
    LabChoices Lab;
    /// The letter of each stored pattern ('\0' for none; every one in formats 1 and 2), and
    /// the letter last applied with its cells ('\0' and all grey when none).
    std::vector<char> StoredLetters;
    char AppliedLetter = 0;
    CellGrid AppliedCells;
    /// The modern memory's continuous state v (format 4), or empty.
    std::vector<double> Continuous;
};

/// The memory of `session` as the file's text, in the oldest format that holds it: 1 with
/// Hebb and the rounded field (or no choices), 2 with other classical ones, 3 with letters to
/// keep, 4 with a dense memory. Reads the session;
/// changes nothing.
std::string MemoryText(const Session& session);

/// Reads the text of a memory file that messages call `fileName`. Every line is checked, and
/// the weights must equal, bit for bit, what the stored patterns give under the named rule
/// (made again by WeightsOfRule).
/// Returns the memory, or the text of the first problem as "FILE: line N: what is wrong".
/// Never throws; large (the weights), so it comes back on the heap.
std::variant<std::unique_ptr<Memory>, std::string> ParseMemory(std::string_view text,
                                                               const std::string& fileName);

/// Writes the memory of `session` to `path` atomically: into a new file beside it, flushed to
/// the disk, then renamed over `path`, so an interrupted save leaves the old file or the new
/// one, never a broken one. Returns none, or what went wrong (naming the file).
Message SaveMemory(const Session& session, const std::filesystem::path& path);

/// Reads the memory file at `path` into `session`: every record replaced (the letter box
/// keeps its text; a new count of Updates starts where the file's left off). On any problem
/// nothing changes and the message names the file, the line and the problem. A session
/// without choices (the web page's) takes only memories of Hebb and the rounded field: one of
/// another rule or field is refused with LabOnlyMessage; a session with choices takes the
/// memory's.
Message OpenMemory(Session& session, const std::filesystem::path& path);

/// The same for `text`, the contents of a memory file that messages call `fileName` (one that a
/// web page's user picked, say): checked and loaded as OpenMemory checks and loads a file's.
Message OpenMemoryText(Session& session, std::string_view text, const std::string& fileName);

/// The refusal of a lab-only memory in a session without lab choices: "FILE: holds a memory
/// of mnemora-lab (stored by the projection rule, the field rounded); the window stores by Hebb
/// and rounds the field, and loaded nothing".
std::string LabOnlyMessage(const std::string& fileName, const LabChoices& lab);

/// Puts `memory` into `session`, as OpenMemory does once the file is read; the lab's choices
/// go to session.Lab when there is one.
void LoadMemory(Session& session, const Memory& memory);

}  // namespace mnemora::session
