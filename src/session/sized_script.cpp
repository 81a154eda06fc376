/*
 * Runs script actions on a network with a chosen number of neurons, kept in SizedRecords beside
 * the window's own. ChooseNeurons switches it on through Active; IsSizedAction then tells which
 * actions belong to RunSizedAction, which needs session.Sized to be set. Cells, Net.State and
 * Net.Potential describe the same neurons: loads and noise copy the cells into the network, and an
 * update copies the states back into the cells. Stored keeps the patterns themselves, so that the
 * weights can be learned anew when the rule changes. The random source, the settings and the lab
 * choices are shared with the rest of the session.
 */
#include "session/sized_script.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>

#include "engine/update_step.h"
#include "patterns/noise.h"
#include "session/lab_choices.h"
#include "session/number_text.h"
#include "session/rest.h"
#include "session/script.h"
#include "session/session.h"

namespace mnemora::session {

namespace {

using States = std::vector<std::int16_t>;

// The most patterns a network of another size stores: the lab's limit, not the window's 255.
constexpr long MostStored = 65536;

std::string SizeText(const SizedRecords& sized) {
    return std::to_string(sized.Net.N);
}

std::string NeedsTheWindowsSize(const std::string& what, const std::string& why,
                                const SizedRecords& sized) {
    return what + " needs the window's 156 neurons: " + why + ", and this script has " +
           SizeText(sized);
}

void ShowTime(SizedRecords& sized) {
    sized.TimeText = DisplayText(sized.ElapsedTime);
}

// The network as it starts: every cell off, every state and potential -1, no weight.
void Start(SizedRecords& sized, int neurons, float timeStep) {
    // The cells get the same length as the network here; the loops that copy between cells, states
    // and potentials index all of them by one counter and rely on it.
    sized.Net = SizedNetwork(neurons);
    sized.Net.TimeStep = timeStep;
    sized.Cells.assign(static_cast<std::size_t>(neurons), -1);
    std::fill(sized.Net.State.begin(), sized.Net.State.end(), std::int16_t{-1});
    std::fill(sized.Net.Potential.begin(), sized.Net.Potential.end(), -1.0f);
    sized.ElapsedTime = 0.0f;
    sized.CountText.clear();
    sized.TimeText = "0";
    sized.Stored.clear();
}

// The cells put into the states and potentials, as a letter load or noise leaves them.
void StatesFromCells(SizedRecords& sized) {
    for (std::size_t i = 0; i < sized.Cells.size(); ++i) {
        sized.Net.State[i] = sized.Cells[i];
        sized.Net.Potential[i] = sized.Cells[i];
    }
    sized.ElapsedTime = 0.0f;
    ShowTime(sized);
}

// An empty setting is used without lab choices or when they equal the window's. Otherwise the
// shape is worked out from the weights as they stand at the call, so a setting fetched before
// learning does not fit the weights after it.
FieldSetting FieldOf(const Session& session) {
    if (session.Lab == nullptr || session.Lab->AreTheWindows()) {
        return {};
    }
    return {session.Lab->Field, ShapeOfWeights(session.Sized->Net)};
}

// The weights `rule` gives the stored patterns from a fresh start, into `net`; the text of a
// pattern the projection cannot take, or nothing.
std::string WeightsOf(SizedNetwork& net, const LabChoices& lab, const std::vector<States>& stored,
                      PerceptronOutcome& learned) {
    // Learning goes into a scratch network, so `net` is unchanged when the projection refuses a
    // pattern.
    SizedNetwork made(net.N);
    // The patterns end to end, N values each, as the projection and Diederich-Opper calls take
    // them: with N = 4 the third pattern begins at index 8.
    std::vector<std::int16_t> flat;
    for (const States& p : stored) {
        flat.insert(flat.end(), p.begin(), p.end());
    }
    // Cleared first, because only the Diederich-Opper rule fills it; after the other rules the
    // Rule action tests the default outcome's Converged flag just the same.
    learned = {};
    switch (lab.Rule) {
        case LearningRule::Hebb:
            for (const States& p : stored) {
                StoreHebb(made, p);
            }
            break;
        case LearningRule::Projection: {
            const ProjectionOutcome outcome = LearnProjection(made.Matrix(), {flat, net.N});
            // The indexes count from 0 and the text from 1, so a front value of 2 is reported as
            // stored pattern 3.
            if (!outcome.Dependent.empty()) {
                return "stored pattern " + std::to_string(outcome.Dependent.front() + 1) + " of " +
                       std::to_string(stored.size()) +
                       " lies in the span of the patterns before it: it adds nothing to the "
                       "projection";
            }
            break;
        }
        case LearningRule::Storkey:
            for (const States& p : stored) {
                LearnStorkey(made.Matrix(), p);
            }
            break;
        case LearningRule::DiederichOpper:
            learned = LearnDiederichOpper(made.Matrix(), {flat, net.N}, lab.Perceptron);
            break;
    }
    // Only the weights and the pattern count are handed over; the states, potentials and time step
    // of `net` stay as they were.
    net.Weights = made.Weights;
    net.PatternCount = made.PatternCount;
    return {};
}

// Hebb and Storkey add the one new pattern to the present weights. The other two rules depend on
// all patterns together, so their weights are rebuilt from the whole list with the new pattern at
// its end. The result is a message for the user, or nothing when there is nothing to tell.
Message Learn(Session& session) {
    SizedRecords& sized = *session.Sized;
    if (static_cast<long>(sized.Stored.size()) >= MostStored) {
        return "The memory is full: it holds " + std::to_string(MostStored) +
               " patterns, the most the lab stores. Reset empties it and starts it afresh.";
    }
    LabChoices none;
    const LabChoices& lab = session.Lab != nullptr ? *session.Lab : none;
    // A copy, which replaces the real list only after learning has succeeded; the early return
    // below therefore leaves the stored patterns untouched.
    std::vector<States> stored = sized.Stored;
    stored.push_back(sized.Cells);
    if (lab.Rule == LearningRule::Hebb) {
        StoreHebb(sized.Net, sized.Cells);
    } else if (lab.Rule == LearningRule::Storkey) {
        LearnStorkey(sized.Net.Matrix(), sized.Cells);
    } else {
        PerceptronOutcome learned;
        SizedNetwork made(sized.Net.N);
        // Only the projection returns a text here. A repeat of a stored pattern is one case of it,
        // since a copy lies in the span of the patterns before it.
        if (!WeightsOf(made, lab, stored, learned).empty()) {
            return "the projection cannot store this pattern: it lies in the span of the " +
                   std::to_string(sized.Stored.size()) +
                   " stored patterns and adds nothing; nothing was stored";
        }
        sized.Net.Weights = made.Weights;
        if (session.Lab != nullptr) {
            session.Lab->Learned = learned;
        }
    }
    // The states take over the pattern just learned; this copy touches neither the potentials nor
    // the elapsed time.
    std::copy(sized.Cells.begin(), sized.Cells.end(), sized.Net.State.begin());
    sized.Stored = std::move(stored);
    sized.CountText = std::to_string(sized.Stored.size());
    // When the session has lab choices, `lab` refers to them, so this reads the outcome assigned a
    // few lines above and not an earlier one. A pattern that did not converge is stored all the
    // same; the message only reports it.
    if (lab.Rule == LearningRule::DiederichOpper && !lab.Learned.Converged) {
        return NotConvergedMessage(lab.Perceptron, sized.Stored.size());
    }
    return std::nullopt;
}

// One step of the network, with its clock and cells brought up to date. The caller passes the
// field setting in, so a run of many steps works it out once.
void Update(Session& session, const FieldSetting& field) {
    SizedRecords& sized = *session.Sized;
    sized.Net.TimeStep = session.Net.TimeStep;  // as the settings dialog set it
    UpdateStep(sized.Net, session.Settings.Timing, session.Settings.Mode, field);
    sized.ElapsedTime = sized.ElapsedTime + sized.Net.TimeStep;
    ShowTime(sized);
    // The cells follow the states: exactly 1 is on, and every other value becomes -1.
    for (std::size_t i = 0; i < sized.Cells.size(); ++i) {
        sized.Cells[i] = sized.Net.State[i] == 1 ? 1 : -1;
    }
}

// In discrete mode the states alone decide. Otherwise the potentials must match bit for bit, at 4
// bytes a float, so 0.0 and -0.0 count as different and a potential that still creeps is not taken
// for rest. The byte count comes from `a`, so both networks must have the same size.
bool Same(const SizedNetwork& a, const SizedNetwork& b, UpdateMode mode) {
    return a.State == b.State &&
           (mode == UpdateMode::Discrete ||
            std::memcmp(a.Potential.data(), b.Potential.data(), a.Potential.size() * 4) == 0);
}

// Where the network stands, found on a copy (RestOf over N neurons).
Rest RestOfSized(const Session& session) {
    const SizedNetwork& net = session.Sized->Net;
    const FieldSetting field = FieldOf(session);
    // The trial steps run on the copy, so asking for the rest changes neither the real network nor
    // its elapsed time.
    auto copy = std::make_unique<SizedNetwork>(net);
    UpdateStep(*copy, session.Settings.Timing, session.Settings.Mode, field);
    if (Same(*copy, net, session.Settings.Mode)) {
        return Rest::FixedPoint;
    }
    // A state that returns after the second step but not after the first is a cycle of two. A
    // longer cycle is reported as Moving, because no more than two steps are tried.
    UpdateStep(*copy, session.Settings.Timing, session.Settings.Mode, field);
    return Same(*copy, net, session.Settings.Mode) ? Rest::TwoCycle : Rest::Moving;
}

// `format` turns one value into its JSON text; an empty list gives "[]".
template <typename Values, typename Format>
std::string JsonArrayOf(const Values& values, Format format) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The std::string is needed for the grid, whose `format` returns a plain C string: two of
        // those cannot be joined with +.
        text += std::string(i > 0 ? "," : "") + format(values[i]);
    }
    return text + "]";
}

// The print of kind `what` over N neurons: its JSON line, as PrintLine's for 156; no prose or
// picture.
PrintText Print(const Session& session, PrintWhat what) {
    const SizedRecords& sized = *session.Sized;
    const SizedNetwork& net = sized.Net;
    const auto whole = [](std::int16_t v) { return std::to_string(v); };
    const auto single = [](float v) { return ShortestText(v); };
    std::string value;
    switch (what) {
        case PrintWhat::Grid:
            value = JsonArrayOf(sized.Cells, [](std::int16_t v) { return v == 1 ? "1" : "0"; });
            break;
        case PrintWhat::State:
            value = JsonArrayOf(net.State, whole);
            break;
        case PrintWhat::Potential:
            value = JsonArrayOf(net.Potential, single);
            break;
        case PrintWhat::Weights: {
            value = "[";
            for (int i = 0; i < net.N; ++i) {
                // The weights lie row by row in one array, so row i begins at i * N. The cast
                // comes before the product because an int would overflow for large networks: with
                // N = 50000 the last row begins at 2499950000, above the int limit of 2147483647.
                const auto row = net.Weights.begin() + static_cast<std::ptrdiff_t>(i) * net.N;
                value +=
                    (i > 0 ? "," : "") + JsonArrayOf(std::vector<float>(row, row + net.N), single);
            }
            value += "]";
            break;
        }
        case PrintWhat::Count:
            value = JsonString(sized.CountText);
            break;
        case PrintWhat::Time:
            value = JsonString(sized.TimeText);
            break;
        case PrintWhat::TimeStep:
            // Taken from the window's network, where the settings dialog writes the step; the
            // sized network copies it only when it updates.
            value = ShortestText(session.Net.TimeStep);
            break;
        case PrintWhat::Energy:
            value = ShortestText(Energy(net));
            break;
        case PrintWhat::Rest:
            value = JsonString(RestText(RestOfSized(session)));
            break;
        case PrintWhat::Overlaps:
            // Each stored pattern gives three numbers: its overlap with the state, the count of
            // cells that differ from it, and the count that differ from its inverse. For the state
            // 1, 1, -1, -1 and the pattern 1, 1, 1, -1 the sum is 2, which gives [0.5,1,3]. With
            // every value 1 or -1 the two counts add up to N.
            value = JsonArrayOf(sized.Stored, [&net](const States& p) {
                int sum = 0;
                int distance = 0;
                int inverse = 0;
                for (std::size_t i = 0; i < p.size(); ++i) {
                    sum += net.State[i] * p[i];
                    distance += net.State[i] != p[i];
                    inverse += net.State[i] != -p[i];
                }
                return "[" + ShortestText(static_cast<double>(sum) / net.N) + "," +
                       std::to_string(distance) + "," + std::to_string(inverse) + "]";
            });
            break;
        case PrintWhat::Rule:
            break;  // the window's (IsSizedAction)
    }
    PrintText print;
    print.What = what;
    print.Json =
        std::string("{\"print\": ") + JsonString(PrintName(what)) + ", \"value\": " + value + "}";
    return print;
}

}  // namespace

bool IsSized(const Session& session) {
    return session.Sized != nullptr && session.Sized->Active;
}

// Mode, timing, time step and field are refused even while a sized network is active: they set
// choices that both networks share, and the sized update reads them from the session. A rule print
// is refused for the same reason, as the rule belongs to the lab choices.
bool IsSizedAction(const Session& session, const Action& action) {
    switch (action.kind) {
        case Action::Kind::Mode:
        case Action::Kind::Timing:
        case Action::Kind::TimeStep:
        case Action::Kind::Field:
            return false;
        case Action::Kind::Print:
            return IsSized(session) && action.What != PrintWhat::Rule;
        default:
            return IsSized(session);
    }
}

// Returns an empty text when the size was taken, else the reason why not. Without sized records
// 156 is the one size accepted.
std::string ChooseNeurons(Session& session, int neurons) {
    if (session.Sized == nullptr) {
        return neurons == NeuronCount ? std::string()
                                      : "neurons " + std::to_string(neurons) +
                                            " is mnemora-lab's: the window has 156 neurons";
    }
    SizedRecords& sized = *session.Sized;
    // The patterns that count are those of the network now in use: the sized one while it is
    // active, else the window's.
    const bool stored = sized.Active ? !sized.Stored.empty() : !session.Main.Stored.empty();
    if (stored) {
        return "neurons must come before anything is stored";
    }
    if (sized.FromMemory && neurons != NeuronCount) {
        return "neurons " + std::to_string(neurons) +
               " needs a fresh start: this script goes on from a saved memory of 156 neurons";
    }
    // Going back to 156 only switches the sized network off; its records stay as they are until
    // the next Start.
    if (neurons == NeuronCount) {
        sized.Active = false;
        return {};
    }
    // Start runs even when the size is the one already in use, so the cells go off and the elapsed
    // time returns to 0 each time.
    Start(sized, neurons, session.Net.TimeStep);
    sized.Active = true;
    if (session.Lab != nullptr) {
        session.Lab->Learned = {};
    }
    return {};
}

// Both branches call RandomUniform once for each cell, in index order. The pattern thus depends
// only on the state of the random source and the number of cells; another order or an extra call
// would change what a script gives.
void PressRandomPattern(Session& session) {
    if (IsSized(session)) {
        SizedRecords& sized = *session.Sized;
        for (std::int16_t& cell : sized.Cells) {
            cell = RandomUniform(session.Random) < 0.5f ? 1 : -1;
        }
        StatesFromCells(sized);
        return;
    }
    // The window's grid, as a letter load paints it.
    for (int k = 0; k < NeuronCount; ++k) {
        const bool on = RandomUniform(session.Random) < 0.5f;
        session.Main.Grid.SetCellColour(k, on ? OnColour : OffColour);
    }
    // The cells must be painted first, because the states are read from the grid, and the
    // potentials are then copied from those states.
    ReadStateFromCells(session.Net, session.Main.Grid);
    for (int k = 0; k < NeuronCount; ++k) {
        session.Net.Potential[k] = session.Net.State[k];
    }
    session.Main.ElapsedTime = 0.0f;
    session.Main.TimeText = "0";
    ++session.Main.Starts;
    session.Main.Updates = 0;
    // No real count of cells can be -1, so this cannot be mistaken for an update that changed 0
    // cells.
    session.Main.ChangedCells = -1;
}

// There are two ways to report. A returned text means that the action could not be run as written,
// while `message` carries what the network has to say, goes to the control or to `err`, and still
// lets the function return an empty text.
std::string RunSizedAction(Session& session, const Action& action, std::ostream& out,
                           std::ostream& err, ScriptControl* control) {
    SizedRecords& sized = *session.Sized;
    Message message;
    switch (action.kind) {
        case Action::Kind::Letter:
            // An empty letter is the blank one and fits any size, so it works like Clear; a letter
            // with a shape does not.
            if (action.Text.empty()) {
                std::fill(sized.Cells.begin(), sized.Cells.end(), std::int16_t{-1});
                std::fill(sized.Net.State.begin(), sized.Net.State.end(), std::int16_t{-1});
                std::fill(sized.Net.Potential.begin(), sized.Net.Potential.end(), -1.0f);
                break;
            }
            return NeedsTheWindowsSize("letter", "the letters have 156 cells", sized);
        case Action::Kind::Save:
            return NeedsTheWindowsSize("save", "a saved memory holds those", sized);
        case Action::Kind::Learn:
            message = Learn(session);
            break;
        case Action::Kind::Noise:
            SetNoiseLevel(session.Main, static_cast<std::uint8_t>(action.Argument));
            // The flips use the level that the window's record now holds, not the argument itself.
            // StatesFromCells must follow, since only the cells are flipped here.
            FlipStates(sized.Cells, session.Random, session.Main.NoiseLevel);
            StatesFromCells(sized);
            break;
        case Action::Kind::Update: {
            const FieldSetting field = FieldOf(session);
            for (int k = 0; k < action.Argument; ++k) {
                // Asked before each step with the steps already done and the total, so a run can
                // be stopped between steps but not within one. Finished is called after an early
                // stop too.
                if (!CarryOn(control, static_cast<std::uint64_t>(k),
                             static_cast<std::uint64_t>(action.Argument))) {
                    break;
                }
                Update(session, field);
                Pressed(control);
            }
            Finished(control, static_cast<std::uint64_t>(action.Argument));
            break;
        }
        case Action::Kind::Settle: {
            const FieldSetting field = FieldOf(session);
            for (int pressed = 0; pressed < action.Argument; ++pressed) {
                // The rest is tested before each press, so a network already at rest is not
                // updated at all, and a cycle of two ends the run as a fixed point does. Each test
                // may take two trial steps: 10 presses that never reach rest compute 30 steps.
                if (RestOfSized(session) != Rest::Moving ||
                    !CarryOn(control, static_cast<std::uint64_t>(pressed),
                             static_cast<std::uint64_t>(action.Argument))) {
                    break;
                }
                Update(session, field);
                Pressed(control);
            }
            Finished(control, static_cast<std::uint64_t>(action.Argument));
            break;
        }
        case Action::Kind::Toggle: {
            // The number is expected to be 0 or more; with 100 neurons the cells 0 to 99 are
            // accepted.
            if (action.Argument >= sized.Net.N) {
                return "toggle needs a cell number from 0 to " + std::to_string(sized.Net.N - 1) +
                       ", not \"" + std::to_string(action.Argument) + "\"";
            }
            const auto k = static_cast<std::size_t>(action.Argument);
            // Cells hold 1 or -1, so the change of sign is the toggle; state and potential follow
            // for this one neuron, and the elapsed time runs on.
            sized.Cells[k] = static_cast<std::int16_t>(-sized.Cells[k]);
            sized.Net.State[k] = sized.Cells[k];
            sized.Net.Potential[k] = sized.Cells[k];
            break;
        }
        case Action::Kind::Clear:
            std::fill(sized.Cells.begin(), sized.Cells.end(), std::int16_t{-1});
            std::fill(sized.Net.State.begin(), sized.Net.State.end(), std::int16_t{-1});
            std::fill(sized.Net.Potential.begin(), sized.Net.Potential.end(), -1.0f);
            break;
        case Action::Kind::Reset:
            ResetNetwork(sized.Net);
            std::fill(sized.Cells.begin(), sized.Cells.end(), std::int16_t{-1});
            sized.CountText.clear();
            sized.Stored.clear();
            sized.ElapsedTime = 0.0f;
            ShowTime(sized);
            // The chosen rule survives a reset; only the outcome of its last learning goes,
            // because it described patterns that are no longer stored.
            if (session.Lab != nullptr) {
                session.Lab->Learned = {};
            }
            break;
        case Action::Kind::Mode:
        case Action::Kind::Timing:
        case Action::Kind::TimeStep:
        case Action::Kind::Field:
            break;  // the window's (IsSizedAction)
        case Action::Kind::Rule: {
            if (session.Lab == nullptr) {
                return "rule is mnemora-lab's";
            }
            // The new rule is tried on a copy of the choices and on a scratch network. Choices and
            // weights are replaced together once learning has worked, so the rule shown and the
            // weights in use do not part when the projection refuses a pattern.
            LabChoices chosen = *session.Lab;
            chosen.Rule = action.Rule;
            chosen.Perceptron = action.Perceptron;
            PerceptronOutcome learned;
            SizedNetwork made(sized.Net.N);
            if (const std::string problem = WeightsOf(made, chosen, sized.Stored, learned);
                !problem.empty()) {
                message = "the projection cannot take the stored patterns: " + problem +
                          "; the rule stays " + LearningRuleName(session.Lab->Rule);
                break;
            }
            chosen.Learned = learned;
            *session.Lab = chosen;
            sized.Net.Weights = made.Weights;
            // The new rule and its weights are already in place here; a lack of convergence is
            // reported, not undone.
            if (!learned.Converged) {
                message = NotConvergedMessage(chosen.Perceptron, sized.Stored.size());
            }
            break;
        }
        case Action::Kind::Print: {
            const PrintText print = Print(session, action.What);
            // Flushed at once, so that a program reading the output gets each print when it is
            // made.
            out << print.Json << '\n' << std::flush;
            if (control != nullptr && control->Printed) {
                control->Printed(print);
            }
            break;
        }
        case Action::Kind::Neurons:
            return ChooseNeurons(session, action.Argument);
        case Action::Kind::Pattern:
            PressRandomPattern(session);
            break;
    }
    if (message) {
        if (control != nullptr && control->Message) {
            control->Message(*message);
        } else {
            err << "message: " << *message << '\n' << std::flush;
        }
    }
    return {};
}

}  // namespace mnemora::session
