// A script played one line at a time, as the window plays a lesson: the lines, where playing
// stands, and what the last line showed (its caption, its prints, its messages).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "session/main_window.h"
#include "session/script.h"
#include "session/session.h"

namespace mnemora::session {

/// The state of a script being played.
struct Playback {
    /// The script's lines, without their line ends.
    std::vector<std::string> Lines;
    /// The index of the next line to play; Lines.size() once every line has played.
    std::size_t Next = 0;
    /// Set when a line could not run: "line N: what is wrong". Nothing plays after it.
    std::string Problem;
    /// The comment of the line played last (its caption), the print lines it wrote and the
    /// messages it brought, in order.
    std::string Caption;
    std::vector<std::string> Prints;
    std::vector<std::string> Messages;
};

/// The lines of `text`, split at LF or CR LF, for `playback`, which starts at its first line.
Playback PlaybackOf(const std::string& text);

/// Reads the script file at `path` into `playback`. Returns none, or why it cannot be read
/// (naming the file); `playback` is left alone then.
Message LoadPlayback(Playback& playback, const std::filesystem::path& path);

/// Whether a line is left to play: true until every line has played or one has failed.
bool CanPlay(const Playback& playback);

/// The number, from 1, of the line that plays next (or of the failed line).
std::size_t NextLineNumber(const Playback& playback);

/// Plays the next line on `session` exactly as `mnemora-lab run` would, through `control`
/// (whose Message, when unset, the playback fills in), and moves on. Replaces Caption, Prints
/// and Messages with those of this line. A malformed or impossible line, or one whose Updates
/// `control` stopped, sets Problem and plays nothing further. Does nothing when !CanPlay.
void PlayNextLine(Playback& playback, Session& session, ScriptControl& control);

/// What the window shows of where playing stands, for the script that messages call `name`:
/// "no script: "Play script…" opens one" before one is loaded, the problem of a failed line,
/// "every line of NAME has played", or the line that plays next as "line N: TEXT".
std::string PlaybackText(const Playback& playback, const std::string& name);

/// Back to the first line, with nothing shown; the session is left as it is.
void Rewind(Playback& playback);

/// How long the Updates of one line played in the window may run before they stop, so that a
/// huge `update K` cannot hang the window.
inline constexpr std::chrono::seconds LongestWindowLine{2};

/// The control of one line played in the window (the desktop's or a web page's): `save` lines
/// refused, since a lesson from someone else should not write files on the machine, and the
/// line's Updates stopped once LongestWindowLine has passed since this call.
ScriptControl WindowLineControl();

}  // namespace mnemora::session
