#include "engine/field_choice.h"

#include "engine/bit_cast.h"
#include "scalar_rules.h"

namespace mnemora {

namespace {

// The rounded field over weights of any shape, row by row as LocalField defines it.
struct SaturatedField {
    using Value = std::int16_t;
    static Value Of(const Network& net, int i, const Inputs& x, bool inputsWithinOne) {
        return detail::SaturatedFieldOfRow(net.Weights[i], x, inputsWithinOne);
    }
    static std::int16_t State(Value h) { return detail::StateOfField(h); }
    static float Potential(float timeStep, float u, Value h) {
        return detail::NextPotential(timeStep, u, h);
    }
};

// The exact field, row by row.
struct ExactField {
    using Value = double;
    static Value Of(const Network& net, int i, const Inputs& x, bool) {
        return detail::ExactFieldOfRow(net.Weights[i], x);
    }
    static std::int16_t State(Value h) { return detail::StateOfExactField(h); }
    static float Potential(float timeStep, float u, Value h) {
        return detail::NextPotentialOfExactField(timeStep, u, h);
    }
};

// Whether an input is a number from -1 to +1 (false for one that is no number).
bool WithinOne(float x) {
    return x >= -1.0f && x <= 1.0f;
}

bool WithinOne(const Inputs& x) {
    bool within = true;
    for (const float v : x) {
        within = within && WithinOne(v);
    }
    return within;
}

Inputs StatesAsInputs(const Network& net) {
    Inputs x;
    for (int j = 0; j < NeuronCount; ++j) {
        x[j] = net.State[j];
    }
    return x;
}

Inputs Outputs(const Network& net) {
    Inputs x;
    for (int j = 0; j < NeuronCount; ++j) {
        x[j] = detail::Transfer(net.Potential[j]);
    }
    return x;
}

// The four rules in plain loops over the field F, in the order recall.cpp's plain loops run.
template <class F>
void DiscreteInPlace(Network& net) {
    Inputs x = StatesAsInputs(net);
    bool within = WithinOne(x);
    for (int i = 0; i < NeuronCount; ++i) {
        net.State[i] = F::State(F::Of(net, i, x, within));
        x[i] = net.State[i];
    }
}

template <class F>
void DiscreteTwoPhase(Network& net) {
    const Inputs x = StatesAsInputs(net);
    const bool within = WithinOne(x);
    std::array<typename F::Value, NeuronCount> field{};
    for (int i = 0; i < NeuronCount; ++i) {
        field[i] = F::Of(net, i, x, within);
    }
    for (int i = 0; i < NeuronCount; ++i) {
        net.State[i] = F::State(field[i]);
    }
}

template <class F>
void ContinuousInPlace(Network& net) {
    Inputs x = Outputs(net);
    bool within = WithinOne(x);
    for (int i = 0; i < NeuronCount; ++i) {
        net.Potential[i] = F::Potential(net.TimeStep, net.Potential[i], F::Of(net, i, x, within));
        x[i] = detail::Transfer(net.Potential[i]);
        within = within && WithinOne(x[i]);
    }
    for (int i = 0; i < NeuronCount; ++i) {
        net.State[i] = detail::StateOfPotential(net.Potential[i]);
    }
}

template <class F>
void ContinuousTwoPhase(Network& net) {
    const Inputs x = Outputs(net);
    const bool within = WithinOne(x);
    std::array<typename F::Value, NeuronCount> field{};
    for (int i = 0; i < NeuronCount; ++i) {
        field[i] = F::Of(net, i, x, within);
    }
    for (int i = 0; i < NeuronCount; ++i) {
        net.Potential[i] = F::Potential(net.TimeStep, net.Potential[i], field[i]);
        net.State[i] = detail::StateOfPotential(net.Potential[i]);
    }
}

// Whether `setting` runs the rules of recall.h.
bool OnKernels(const FieldSetting& setting) {
    return setting.Field == FieldRule::Rounded && setting.Shape.FitsKernels();
}

// Runs `kernels` when the setting runs recall.h's rules, else the plain loops over the
// setting's field.
template <void (*Kernels)(Network&), void (*Saturated)(Network&), void (*Exact)(Network&)>
void Dispatch(Network& net, const FieldSetting& setting) {
    if (OnKernels(setting)) {
        Kernels(net);
    } else if (setting.Field == FieldRule::Rounded) {
        Saturated(net);
    } else {
        Exact(net);
    }
}

}  // namespace

const char* FieldRuleName(FieldRule field) {
    return field == FieldRule::Rounded ? "rounded" : "exact";
}

std::optional<FieldRule> FieldRuleNamed(std::string_view name) {
    for (const FieldRule field : {FieldRule::Rounded, FieldRule::Exact}) {
        if (name == FieldRuleName(field)) {
            return field;
        }
    }
    return std::nullopt;
}

WeightsShape ShapeOfWeights(const Network& net) {
    WeightsShape shape;
    for (int i = 0; i < NeuronCount; ++i) {
        for (int j = 0; j < NeuronCount; ++j) {
            const float w = net.Weights[i][j];
            // Written so that a weight that is no number is not within one.
            shape.WithinOne = shape.WithinOne && w >= -1.0f && w <= 1.0f;
            shape.Symmetric = shape.Symmetric && BitCast<std::uint32_t>(w) ==
                                                     BitCast<std::uint32_t>(net.Weights[j][i]);
        }
    }
    return shape;
}

double ExactLocalField(const Network& net, int i, const Inputs& x) {
    return detail::ExactFieldOfRow(net.Weights[i], x);
}

std::int16_t SaturatedLocalField(const Network& net, int i, const Inputs& x) {
    return detail::SaturatedFieldOfRow(net.Weights[i], x, WithinOne(x));
}

float NextPotentialOfExactField(float timeStep, float potential, double h) {
    return detail::NextPotentialOfExactField(timeStep, potential, h);
}

void UpdateDiscreteInPlace(Network& net, const FieldSetting& setting) {
    Dispatch<UpdateDiscreteInPlace, DiscreteInPlace<SaturatedField>, DiscreteInPlace<ExactField>>(
        net, setting);
}

void UpdateDiscreteTwoPhase(Network& net, const FieldSetting& setting) {
    Dispatch<UpdateDiscreteTwoPhase, DiscreteTwoPhase<SaturatedField>,
             DiscreteTwoPhase<ExactField>>(net, setting);
}

void UpdateContinuousInPlace(Network& net, const FieldSetting& setting) {
    Dispatch<UpdateContinuousInPlace, ContinuousInPlace<SaturatedField>,
             ContinuousInPlace<ExactField>>(net, setting);
}

void UpdateContinuousTwoPhase(Network& net, const FieldSetting& setting) {
    Dispatch<UpdateContinuousTwoPhase, ContinuousTwoPhase<SaturatedField>,
             ContinuousTwoPhase<ExactField>>(net, setting);
}

void UpdateStep(Network& net, CellGrid& grid, float& elapsedTime, UpdateTiming timing,
                UpdateMode mode, const FieldSetting& setting) {
    if (OnKernels(setting)) {
        UpdateStep(net, grid, elapsedTime, timing, mode);
        return;
    }
    const bool parallel = timing == UpdateTiming::Parallel;
    if (mode == UpdateMode::Discrete) {
        parallel ? UpdateDiscreteTwoPhase(net, setting) : UpdateDiscreteInPlace(net, setting);
    } else {
        parallel ? UpdateContinuousTwoPhase(net, setting) : UpdateContinuousInPlace(net, setting);
    }
    elapsedTime = elapsedTime + net.TimeStep;
    PaintCellsFromState(net, grid);
}

}  // namespace mnemora
