// One curve of the capacity experiment: the storage rule with its parameters, the field and the
// dynamics, with the names the experiment's files and plot give it.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/dense_memory.h"
#include "engine/field_choice.h"
#include "engine/learning_rules.h"
#include "lab/dynamics_setting.h"

namespace mnemora::lab {

/// A storage rule with its parameters, given as one value: "hebb", "diederich-opper",
/// "diederich-opper:margin=2:sweeps=50", or a dense memory with its parameters after colons
/// (session/dense_choice.h): "dense-poly:3", "dense-exp:0.5", "modern:1:one-step". Each
/// parameter has a CSV column of its own.
struct RuleSetting {
    LearningRule Kind = LearningRule::Hebb;
    /// Diederich and Opper's margin and sweep limit (read by no other rule).
    PerceptronSettings Perceptron;
    /// A dense memory's settings; none for the classical rules (Kind is then Hebb, unread).
    std::optional<DenseSettings> Dense;

    /// The rule's name, as the CSV's first column gives it.
    std::string Name() const;
    /// The value that gives the setting again: the name, and for diederich-opper
    /// ":margin=K:sweeps=N", for a dense memory every parameter after a colon.
    std::string Text() const;
    /// The values of the parameter columns (ParameterColumns(dense)), empty where the rule has
    /// none.
    std::vector<std::string> ParameterValues(bool dense = false) const;
    friend bool operator==(const RuleSetting&, const RuleSetting&) = default;
};

/// The names of the rules' parameter columns in the CSV, in their order: "margin",
/// "sweep_limit", and with `dense` (an experiment with a dense rule among its rules) also
/// "degree" (n of the polynomials), "sharpness" (b of the exponential, beta of the modern
/// memory) and "modern_update" (one-step or converged).
std::vector<std::string> ParameterColumns(bool dense = false);

/// The rule setting a value names: "NAME" or "NAME:KEY=VALUE:...", the keys among those of the
/// rule (diederich-opper: margin, a number above 0 and at most 1000; sweeps, a whole number
/// from 1 to 100000), each at most once; the others keep `defaults`. Returns what is wrong
/// otherwise.
std::variant<RuleSetting, std::string> ReadRuleSetting(const std::string& text,
                                                       const PerceptronSettings& defaults = {});

/// The rule the patterns are stored by, the field the Updates form, and the dynamics.
struct CapacitySetting {
    RuleSetting Rule;
    FieldRule Field = FieldRule::Rounded;
    DynamicsSetting Dynamics;

    /// "hebb,rounded,discrete-sequential": the rule, the field and the dynamics as the CSV's
    /// first three columns name them. Reads the setting only.
    std::string Name() const;
    friend bool operator==(const CapacitySetting&, const CapacitySetting&) = default;
};

/// Every rule with every field with every dynamics, in that order of nesting (the rules
/// outermost); a dense rule, whose field is exact whatever the fields asked, once per dynamics
/// with the exact field. Reads the three lists only.
std::vector<CapacitySetting> CapacitySettings(const std::vector<RuleSetting>& rules,
                                              const std::vector<FieldRule>& fields,
                                              const std::vector<DynamicsSetting>& dynamics);

}  // namespace mnemora::lab
