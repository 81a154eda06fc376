// The script language of user actions, one a line: read by `mnemora-lab run` and played in the
// window, through the same session commands that the windows' buttons run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/dense_memory.h"
#include "engine/field_choice.h"
#include "engine/learning_rules.h"
#include "engine/update_step.h"
#include "session/print_text.h"
#include "session/session.h"

namespace mnemora::session {

/// One script line, parsed. `Argument` holds the line's number (cell, level, repeat count,
/// Update limit, scroll-bar position, number of neurons), `Text` the letter or the file to save to,
/// `Mode`, `Timing`, `What`, `Rule` (with `Perceptron`, its margin and sweep limit, or `Dense`, a
/// dense memory's settings) and `Field` the named choice. `rule` and `field` are mnemora-lab's
/// actions; a session without lab choices (the window's) takes only `rule hebb` and `field
/// rounded`, which change nothing.
struct Action {
    enum class Kind {
        Letter,
        Learn,
        Noise,
        Update,
        Settle,
        Toggle,
        Clear,
        Reset,
        Mode,
        Timing,
        TimeStep,
        Save,
        Print,
        Rule,
        Field,
        Neurons,
        Pattern
    };
    Kind kind = Kind::Learn;
    int Argument = 0;
    std::string Text;
    UpdateMode Mode = UpdateMode::Discrete;
    UpdateTiming Timing = UpdateTiming::Sequential;
    PrintWhat What = PrintWhat::Grid;
    LearningRule Rule = LearningRule::Hebb;
    PerceptronSettings Perceptron;
    /// A dense rule's settings (`rule dense-poly 3`, session/dense_choice.h); none for the
    /// classical rules.
    std::optional<DenseSettings> Dense;
    FieldRule Field = FieldRule::Rounded;
};

/// A line that carries no action (blank, or only a comment) parses to nothing; a malformed
/// line to the text saying what is wrong with it.
using ParsedLine = std::variant<std::monostate, Action, std::string>;

/// Parses one line of a script (without its line end; a trailing carriage return is
/// ignored). `#` starts a comment that runs to the end of the line.
ParsedLine ParseLine(const std::string& line);

/// The words of a line as ParseLine splits it: the text before its first `#`, cut at blanks
/// (space, tab, carriage return, vertical tab, form feed).
std::vector<std::string> WordsOf(const std::string& line);

/// The comment of a line: the text after its first `#`, blanks trimmed; empty without one.
std::string CommentOf(const std::string& line);

/// What watches over a long run of Updates (`update K`, `settle LIMIT`): progress shown, a
/// way to stop between two Updates, a bound on the whole run's Updates.
struct ScriptControl {
    /// Called now and then during one action's Updates (of 1024 or more) with those done and
    /// those asked for, and once more with both equal when the action has ended.
    std::function<void(std::uint64_t done, std::uint64_t total)> Progress;
    /// Asked between two Updates; true stops the run there.
    std::function<bool()> Interrupted;
    /// The Updates the whole run may still press; the run stops before pressing more.
    std::uint64_t UpdateBudget = UINT64_MAX;
    /// Whether `save` may write files; when not, a `save` line is an impossible one.
    bool SavesAllowed = true;
    /// When set, receives each message the window would show, instead of `err`.
    std::function<void(const std::string& text)> Message;
    /// When set, called after every Update an action presses (each of `update K`'s and of
    /// `settle`'s), with the session as that Update left it: a view that plots every Update
    /// takes its point here (Inspection::Observe). It must not change the session.
    std::function<void()> Updated;
    /// When set, receives each print with its prose and picture (session/print_text.h), after
    /// its JSON line has gone to `out`.
    std::function<void(const PrintText& print)> Printed;
    /// Set when the run has been stopped, by Interrupted or by the budget, with the Updates
    /// of the stopped action done and asked for.
    bool Stopped = false;
    std::uint64_t StoppedDone = 0;
    std::uint64_t StoppedTotal = 0;
};

/// Whether an action that has pressed `done` of its `total` Updates may press one more, as
/// `control` (when given) allows: it counts the Update against the budget, shows progress now
/// and then, and sets control->Stopped when it stops the action.
bool CarryOn(ScriptControl* control, std::uint64_t done, std::uint64_t total);

/// An Update has been pressed: announced to control->Updated when `control` has one.
void Pressed(ScriptControl* control);

/// An action of up to `total` Updates has ended: a progress shown for it is complete.
void Finished(ScriptControl* control, std::uint64_t total);

/// Runs `action` on `session` through the session command of the control it names. Prints go
/// to `out`, one line each; messages the window would show go to `err` as "message: TEXT".
/// Returns an empty text, or what makes the action impossible in the windows' present state
/// (the time-step bar moved in discrete mode) or failed (a memory that could not be saved).
/// With `control`, its Updates are watched (and each announced to control->Updated) and its
/// prints handed to control->Printed; when it stops the Updates, control->Stopped is set and
/// the rest of the action is left undone.
std::string RunAction(Session& session, const Action& action, std::ostream& out, std::ostream& err,
                      ScriptControl* control = nullptr);

/// Replays the script read from `in` from a fresh start (StartSession) whose letters come from
/// `patternFile`. Returns the exit status: 0 when every line ran; 2 at the first malformed
/// or impossible line, which is reported on `err` as "line N: what is wrong".
int RunScript(std::istream& in, std::ostream& out, std::ostream& err,
              const std::filesystem::path& patternFile);

/// The same from the state `session` is in (a saved memory opened into it, for instance),
/// watched by `control` when given: a stopped run ends at once with "line N: stopped after K
/// of M Updates" on `err`, everything printed before intact, and exit status 130.
int RunScript(std::istream& in, std::ostream& out, std::ostream& err, Session& session,
              ScriptControl* control = nullptr);

}  // namespace mnemora::session
