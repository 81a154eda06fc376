// The commands that follow the session's chosen memory (session/lab_choices.h,
// session/dense_choice.h), one function each for the window's buttons, the inspector and the
// scripts: Update, Reset, where the network stands, its energy and the share each stored
// pattern takes in the update. A session without choices, or with the default ones (Hebb,
// the rounded field), does exactly what the window's own commands do.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/dense_memory.h"
#include "engine/field_choice.h"
#include "engine/learning_rules.h"
#include "session/main_window.h"
#include "session/rest.h"

namespace mnemora::session {

struct Session;
struct LabChoices;

/// A memory to choose: a classical rule (with Diederich and Opper's margin and sweeps) and the
/// field its Updates form, or a dense memory. Default-constructed it is the window's own: Hebb,
/// the rounded field.
struct MemoryChoice {
    LearningRule Rule = LearningRule::Hebb;
    PerceptronSettings Perceptron;
    FieldRule Field = FieldRule::Rounded;
    /// A dense memory's settings when the choice is one (Rule and Field are then not read).
    std::optional<DenseSettings> Dense;
    friend bool operator==(const MemoryChoice&, const MemoryChoice&) = default;
};

/// The memory `lab` holds, as a choice.
MemoryChoice ChoiceOf(const LabChoices& lab);

/// What choosing a memory said: a rule that cannot take the stored patterns (the memory then
/// stays what it was), or Diederich and Opper's rule that did not converge (the choice made).
/// Empty when the choice went through without a word.
struct MemoryChoiceOutcome {
    std::string Said;
};

/// Chooses `wanted` for the session and rebuilds its memory from the stored patterns: a dense
/// memory through ChooseDenseRule, a classical rule through ChooseRule (ending a dense memory)
/// and then the field through ChooseField. What the session cannot take is refused, the
/// memory staying what it was (ChoiceOf(*session.Lab) says what holds). The session must
/// have choices (session.Lab).
MemoryChoiceOutcome ChooseMemory(Session& session, const MemoryChoice& wanted);

/// A classical rule `rule` chosen in a session whose memory may be a dense one: the dense
/// memory ends, and `choose` makes the choice (ChooseRule, or its form at another size) and
/// returns why it could not. When it could not, or left the rule as it was rather than take
/// `rule`, the dense memory comes back. Returns what `choose` returned.
std::string ChooseClassicalRule(Session& session, LearningRule rule,
                                const std::function<std::string()>& choose);

/// Why an Update with the session's memory cannot run (a dense memory in continuous mode, or
/// holding more patterns than it takes: DenseUpdateProblem), or an empty text. Reads the
/// session.
std::string UpdateProblem(const Session& session);

/// "Update" by the session's memory: one step of the dense memory when it is one
/// (PressDenseUpdate), otherwise the window's Update with the chosen field. Returns
/// UpdateProblem's text, changing nothing, when the memory cannot run it.
Message PressUpdateWith(Session& session);

/// "Reset" by the session's memory: the window's Reset, and the rule's outcome and a dense
/// memory's recall forgotten with the stored patterns. The choices themselves stay.
void PressResetWith(Session& session);

/// Where the network stands under the session's memory: DenseRestOf for a dense one, RestOf
/// with the chosen field otherwise. Reads the session; a memory that cannot run an Update
/// (UpdateProblem) is Moving.
Rest RestWith(const Session& session);

/// Whether MemoryEnergy is the logarithm of minus the energy (the exponential memory's).
bool EnergyIsLogarithmic(const Session& session);

/// The energy of the state under the session's memory: the Hopfield energy of the weights
/// (engine/energy.h) for the classical rules, the dense memory's own energy otherwise
/// (DenseEnergy: ln(-E) for the exponential one, -infinity with no pattern stored there).
/// Reads the session.
double MemoryEnergy(const Session& session);

/// The share each stored pattern takes in the next update, in the order learned: for the
/// exponential memory e^(b m_mu) / sum over nu of e^(b m_nu) at the state's overlaps m, for the
/// modern memory softmax(beta X v) at its continuous state v (sigma until its first Update).
/// Each share is formed relative to the largest term, so none overflows whatever b and the
/// overlaps, and they sum to 1 within rounding. Empty for every other memory, with no pattern
/// stored, or when the memory cannot take the stored patterns. Reads the session.
std::vector<double> SharesOf(const Session& session);

}  // namespace mnemora::session
