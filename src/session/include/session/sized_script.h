// mnemora-lab's network of another size than the window's in a script: `neurons N` and
// `pattern random`, and every other action over N neurons.
//
// A script starts with the window's 156 neurons. `neurons N`, before anything is stored,
// gives it a network of N neurons instead: the grid is then N cells in one row, and each
// action does to it what the window's command does to its 156 (cell numbers run from 0 to N -
// 1, the continuous dynamics divide the field by N, the overlaps by N). The letters and the
// saved memories hold 156 cells: `letter` and `save` need the window's size, and so does a
// script that goes on from a memory. `pattern random` puts a random pattern on the grid, at
// any size, as a letter load puts a letter: each cell on when the run's random source draws
// below one half.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/sized_network.h"
#include "session/main_window.h"

namespace mnemora::session {

struct Session;
struct Action;
struct ScriptControl;

/// What a script of N neurons holds beside the window's records, which stay as they were.
struct SizedRecords {
    /// Whether the script has taken a network of its own size (N other than 156).
    bool Active = false;
    /// Whether the script goes on from a saved memory, which holds 156 neurons.
    bool FromMemory = false;
    SizedNetwork Net{NeuronCount};
    /// The cells: +1 on, -1 off, one per neuron; the pattern that learn and noise read.
    std::vector<std::int16_t> Cells;
    float ElapsedTime = 0.0f;
    std::string CountText;
    std::string TimeText = "0";
    /// The stored patterns in the order learned.
    std::vector<std::vector<std::int16_t>> Stored;
};

/// Whether the session runs on a network of its own size.
bool IsSized(const Session& session);

/// `neurons N`: the session's network becomes one of N neurons at the window's start (every
/// state and potential -1, no weight, the time 0, the settings as they are); N = 156 goes back
/// to the window's. Returns an empty text, or why it cannot: something is stored already, the
/// script goes on from a memory, or the session is the window's (which keeps 156).
std::string ChooseNeurons(Session& session, int neurons);

/// `pattern random`: a random pattern on the grid, as a letter load puts one, for the window's
/// 156 neurons or the session's N: each cell drawn from session.Random (on below one half), the
/// states and potentials following, the time 0.
void PressRandomPattern(Session& session);

/// Whether `action` runs on the session's network of N neurons: it does when the session has
/// one (IsSized), unless the action changes only the settings dialog or the lab's field or
/// prints the rule, which are the same at every size.
bool IsSizedAction(const Session& session, const Action& action);

/// Runs `action` on the session's network of N neurons (IsSizedAction): what RunAction does
/// over the window's, with the same texts. Returns an empty text or what makes the action
/// impossible.
std::string RunSizedAction(Session& session, const Action& action, std::ostream& out,
                           std::ostream& err, ScriptControl* control);

}  // namespace mnemora::session
