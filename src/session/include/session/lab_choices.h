// The run's choice of memory: the storage rule, with the parameters of Diederich and Opper's,
// and the field, or a dense memory (session/dense_choice.h). The default choices are the
// window's own memory: Hebb, the field rounded after every term.
//
// A Session may point to a LabChoices record: mnemora-lab's does, and so does the window's,
// whose inspector chooses the memory; the web page's does not. The commands here store and
// recall by it. With the default choices, or without a record, each of them runs exactly the
// window's own command.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/dense_memory.h"
#include "engine/field_choice.h"
#include "engine/learning_rules.h"
#include "engine/network.h"
#include "session/main_window.h"

namespace mnemora::session {

struct Session;
struct DenseRun;

/// The largest margin and sweep limit of Diederich and Opper's rule that the lab takes.
inline constexpr double MostMargin = 1000.0;
inline constexpr int MostSweeps = 100000;

/// The run's choices. Default-constructed they are the window's own: Hebb, the rounded field.
struct LabChoices {
    LearningRule Rule = LearningRule::Hebb;
    /// The margin and the sweep limit of Diederich and Opper's rule (read by no other rule).
    PerceptronSettings Perceptron;
    FieldRule Field = FieldRule::Rounded;
    /// How Diederich and Opper's rule ended when it last made the weights.
    PerceptronOutcome Learned;
    /// A dense memory's settings when the memory is a dense one (session/dense_choice.h): the
    /// Updates then read the stored patterns through it, and Rule is Hebb, which makes the
    /// weights the memory does not read.
    std::optional<DenseSettings> Dense;
    /// The dense memory and its recall the Updates go on with; made anew from the stored
    /// patterns when empty.
    std::shared_ptr<DenseRun> Run;

    /// Whether these are the window's choices: Hebb, the rounded field, no dense memory.
    bool AreTheWindows() const {
        return Rule == LearningRule::Hebb && Field == FieldRule::Rounded && !Dense;
    }
    friend bool operator==(const LabChoices&, const LabChoices&) = default;
};

/// What a rule made of a list of stored patterns.
struct RuleWeights {
    /// How Diederich and Opper's rule ended (its default for the other rules).
    PerceptronOutcome Perceptron;
};

/// The weights `rule` gives the patterns `stored`, in their order, from a fresh start: Hebb's
/// running average as the learn command folds it in, the projection, Storkey's rule one
/// pattern after another, or Diederich and Opper's rule with `perceptron`. Writes
/// net.Weights only. Returns what the rule reports, or, when a pattern adds nothing to the
/// projection of those before it, the text saying which (the weights are then the projection
/// of the others).
std::variant<RuleWeights, std::string> WeightsOfRule(Network& net, LearningRule rule,
                                                     const PerceptronSettings& perceptron,
                                                     const std::vector<Pattern>& stored);

/// The field setting the session's Updates run with: the window's for a session without lab
/// choices or with the window's; otherwise the chosen field over the present weights' shape.
/// Reads the session; changes nothing.
FieldSetting FieldSettingOf(const Session& session);

/// "learn" by the session's rule. Without lab choices, or with Hebb, it is the window's learn
/// command. Otherwise the pattern on the grid is counted, made the state and stored like it,
/// and the weights become those the rule gives every stored pattern (Storkey's rule folds the
/// new one into the present weights, which are the same). A pattern that adds nothing to the
/// projection is refused with a message and changes nothing; Diederich and Opper's rule that
/// does not converge within its sweep limit says so in a message, the pattern stored.
Message PressLearnWith(Session& session);

/// What choosing a rule did.
struct RuleChoice {
    /// Why the session cannot make the choice (nothing changed); empty when it could.
    std::string Impossible;
    /// The message the choice brought: a rule that cannot take the stored patterns (nothing
    /// changed), or Diederich and Opper's rule that did not converge (the choice made).
    Message Said;
};

/// `rule NAME`: the session's rule becomes `rule` with `perceptron`, and the weights are made
/// anew by it from the stored patterns. Without lab choices only Hebb can be chosen, which
/// changes nothing.
RuleChoice ChooseRule(Session& session, LearningRule rule, const PerceptronSettings& perceptron);

/// `field NAME`: the session's Updates form the field by `field` from now on. Returns an empty
/// text, or, without lab choices, what makes any field but the rounded one impossible.
std::string ChooseField(Session& session, FieldRule field);

/// The message of Diederich and Opper's rule when it did not converge.
std::string NotConvergedMessage(const PerceptronSettings& perceptron, std::size_t stored);

}  // namespace mnemora::session
