// A script played one line at a time, as the window plays a lesson: the lines, where playing
// stands, and what the last line showed (its caption, its prints, its messages).
//
// What a view shows of it: the Headline when the lesson starts; while a line plays and after,
// PlayedLineText with its number (PlayedLineNumber) beside its Caption, and what it printed
// (Printed, as prose); and NextLineText, the line that plays next.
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
    /// The script's headline: the comment of its first line that has one (LessonHeadline,
    /// session/lessons.h); empty when none has.
    std::string Headline;
    /// The comment of the line played last (its caption), the print lines it wrote (JSON, as
    /// `mnemora-lab run` prints them) and the messages it brought, in order.
    std::string Caption;
    std::vector<std::string> Prints;
    std::vector<std::string> Messages;
    /// The same prints with their prose and pictures (session/print_text.h), one for each of
    /// Prints.
    std::vector<PrintText> Printed;
};

/// The lines of `text`, split at LF or CR LF, for `playback`, which starts at its first line;
/// its Headline found.
Playback PlaybackOf(const std::string& text);

/// Reads the script file at `path` into `playback`. Returns none, or why it cannot be read
/// (naming the file); `playback` is left alone then.
Message LoadPlayback(Playback& playback, const std::filesystem::path& path);

/// Whether a line is left to play: true until every line has played or one has failed.
bool CanPlay(const Playback& playback);

/// The number, from 1, of the line that plays next (or of the failed line).
std::size_t NextLineNumber(const Playback& playback);

/// A script line as a reader sees it: its words with one blank between them, without its
/// comment or the blanks that align it: "letter A" for "letter A        # One letter". Empty
/// for a blank line or one that holds only a comment.
std::string ActionText(const std::string& line);

/// The line that plays next, as ActionText; empty when none is left.
std::string NextLineText(const Playback& playback);

/// The number, from 1, of the line played last, whose comment is Caption (the failed line,
/// after a failure); 0 before the first line has played.
std::size_t PlayedLineNumber(const Playback& playback);

/// The line played last, as ActionText; empty before the first.
std::string PlayedLineText(const Playback& playback);

/// Plays the next line on `session` exactly as `mnemora-lab run` would, through `control`
/// (whose Message and Printed, when unset, the playback fills in; its Updated, when set, is
/// called after every Update of the line), and moves on. Replaces Caption, Prints, Printed
/// and Messages with those of this line. A malformed or impossible line, or one whose Updates
/// `control` stopped, sets Problem and plays nothing further. Does nothing when !CanPlay.
void PlayNextLine(Playback& playback, Session& session, ScriptControl& control);

/// What the window shows of the line played last, for the script that messages call `name`:
/// before a script is loaded "no script: "Play script…" opens one", or "no lesson: choose one
/// above, or "Play script…"" where the window lists lessons (`lessonsListed`); the problem of
/// a failed line; "line N: TEXT" for the line played last (PlayedLineText); "NAME: K lines"
/// before the first has played. Reads `playback` only.
std::string PlayedLineReadout(const Playback& playback, const std::string& name,
                              bool lessonsListed);

/// What the window shows of the line that plays next: "next: line N: TEXT" (NextLineText;
/// "next: line N" for a line of comment alone), "every line of NAME has played" once all
/// have, and nothing before a script is loaded or after a line has failed. Reads `playback`.
std::string NextLineReadout(const Playback& playback, const std::string& name);

/// Back to the first line, with nothing shown; the session is left as it is.
void Rewind(Playback& playback);

/// Where a script played in the windows starts from.
enum class LessonStart {
    /// From the program as it opens (StartClean), as `mnemora-lab run SCRIPT` does.
    Clean,
    /// From what the windows hold, as `mnemora-lab run --memory FILE SCRIPT` goes on from a
    /// memory saved of them.
    FromHere,
};

/// Gets `playback` ready to play from its first line (Rewind) and, for LessonStart::Clean,
/// starts `session` clean (StartClean); FromHere leaves the session as it is. Ask
/// CleanStartLoss first when the user is to be asked.
void StartPlayback(Playback& playback, Session& session, LessonStart start);

/// What a window asks before starting `playback` clean (StartPlayback) would lose `loss`
/// (CleanStartLoss), for the script that messages call `name`: "\u201cHEADLINE\u201d starts from
/// Mnemora as it opens, so that it shows what it says. Starting afresh loses LOSS.", a blank
/// line, and "\u201cPlay from here\u201d plays it on what the windows hold instead." The script is
/// named by its Headline, or by `name` when it has none. Reads its arguments only.
std::string CleanStartQuestion(const Playback& playback, const std::string& name,
                               const std::string& loss);

/// How long the Updates of one line played in the window may run before they stop, so that a
/// huge `update K` cannot hang the window.
inline constexpr std::chrono::seconds LongestWindowLine{2};

/// The control of one line played in the window (the desktop's or a web page's): `save` lines
/// refused, since a lesson from someone else should not write files on the machine, and the
/// line's Updates stopped once LongestWindowLine has passed since this call.
ScriptControl WindowLineControl();

}  // namespace mnemora::session
