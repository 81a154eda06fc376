#include "engine/field_choice.h"

#include <algorithm>
#include <cstdint>

#include "engine/bit_cast.h"
#include "field_kernels.h"
#include "kernel_buffer.h"
#include "neurons.h"
#include "scalar_rules.h"

namespace mnemora {

namespace {

using detail::KernelBuffer;
using detail::Neurons;
using detail::Rows;

// The rounded field over weights of any shape, row by row as LocalField defines it.
struct SaturatedField {
    using Value = std::int16_t;
    static Value Of(const Rows& w, int i, const float* x, bool inputsWithinOne) {
        return detail::SaturatedFieldOfRow(w.Row(i), x, w.N, inputsWithinOne);
    }
    static std::int16_t State(Value h) { return detail::StateOfField(h); }
    static float Potential(float timeStep, float u, Value h, int n) {
        return detail::NextPotential(timeStep, u, h, n);
    }
};

// The exact field, row by row.
struct ExactField {
    using Value = double;
    static Value Of(const Rows& w, int i, const float* x, bool) {
        return detail::ExactFieldOfRow(w.Row(i), x, w.N);
    }
    static std::int16_t State(Value h) { return detail::StateOfExactField(h); }
    static float Potential(float timeStep, float u, Value h, int n) {
        return detail::NextPotentialOfExactField(timeStep, u, h, n);
    }
};

// Whether an input is a number from -1 to +1 (false for one that is no number).
bool WithinOne(float x) {
    return x >= -1.0f && x <= 1.0f;
}

bool WithinOne(const float* x, int n) {
    bool within = true;
    for (int j = 0; j < n; ++j) {
        within = within && WithinOne(x[j]);
    }
    return within;
}

void StatesAsInputs(const Neurons& net, float* x) {
    for (int j = 0; j < net.N(); ++j) {
        x[j] = net.State[j];
    }
}

void Outputs(const Neurons& net, float* x) {
    for (int j = 0; j < net.N(); ++j) {
        x[j] = detail::Transfer(net.Potential[j]);
    }
}

// The four rules in plain loops over the field F, in the order recall.cpp's plain loops run.
template <class F>
void DiscreteInPlace(const Neurons& net) {
    const int n = net.N();
    KernelBuffer<float> x(static_cast<std::size_t>(n));
    StatesAsInputs(net, x.Data());
    const bool within = WithinOne(x.Data(), n);
    for (int i = 0; i < n; ++i) {
        net.State[i] = F::State(F::Of(net.Weights, i, x.Data(), within));
        x[i] = net.State[i];
    }
}

template <class F>
void DiscreteTwoPhase(const Neurons& net) {
    const int n = net.N();
    KernelBuffer<float> x(static_cast<std::size_t>(n));
    StatesAsInputs(net, x.Data());
    const bool within = WithinOne(x.Data(), n);
    KernelBuffer<typename F::Value> field(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        field[i] = F::Of(net.Weights, i, x.Data(), within);
    }
    for (int i = 0; i < n; ++i) {
        net.State[i] = F::State(field[i]);
    }
}

template <class F>
void ContinuousInPlace(const Neurons& net) {
    const int n = net.N();
    KernelBuffer<float> x(static_cast<std::size_t>(n));
    Outputs(net, x.Data());
    bool within = WithinOne(x.Data(), n);
    for (int i = 0; i < n; ++i) {
        net.Potential[i] = F::Potential(net.TimeStep, net.Potential[i],
                                        F::Of(net.Weights, i, x.Data(), within), n);
        x[i] = detail::Transfer(net.Potential[i]);
        within = within && WithinOne(x[i]);
    }
    for (int i = 0; i < n; ++i) {
        net.State[i] = detail::StateOfPotential(net.Potential[i]);
    }
}

template <class F>
void ContinuousTwoPhase(const Neurons& net) {
    const int n = net.N();
    KernelBuffer<float> x(static_cast<std::size_t>(n));
    Outputs(net, x.Data());
    const bool within = WithinOne(x.Data(), n);
    KernelBuffer<typename F::Value> field(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        field[i] = F::Of(net.Weights, i, x.Data(), within);
    }
    for (int i = 0; i < n; ++i) {
        net.Potential[i] = F::Potential(net.TimeStep, net.Potential[i], field[i], n);
        net.State[i] = detail::StateOfPotential(net.Potential[i]);
    }
}

// Whether `setting` runs the rules of recall.h.
bool OnKernels(const FieldSetting& setting) {
    return setting.Field == FieldRule::Rounded && setting.Shape.FitsKernels();
}

// Runs `kernels` when the setting runs recall.h's rules, else the plain loops over the
// setting's field.
template <void (*Kernels)(const Neurons&, detail::Kernels), void (*Saturated)(const Neurons&),
          void (*Exact)(const Neurons&)>
void Dispatch(const Neurons& net, const FieldSetting& setting) {
    if (OnKernels(setting)) {
        Kernels(net, detail::BestKernels());
    } else if (setting.Field == FieldRule::Rounded) {
        Saturated(net);
    } else {
        Exact(net);
    }
}

// Each weight against its mirror image, a tile of rows and columns at a time, so that the
// columns read stay in the cache however many neurons there are; it stops at the first pair
// that differs.
bool SymmetricRows(const Rows& w) {
    constexpr int tile = 16;
    for (int i0 = 0; i0 < w.N; i0 += tile) {
        const int i1 = std::min(w.N, i0 + tile);
        for (int j0 = i0; j0 < w.N; j0 += tile) {
            const int j1 = std::min(w.N, j0 + tile);
            for (int i = i0; i < i1; ++i) {
                const float* row = w.Row(i);
                for (int j = std::max(j0, i + 1); j < j1; ++j) {
                    if (BitCast<std::uint32_t>(row[j]) != BitCast<std::uint32_t>(w.Row(j)[i])) {
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

WeightsShape ShapeOfRows(const Rows& w) {
    WeightsShape shape;
    for (int i = 0; i < w.N && shape.WithinOne; ++i) {
        const float* row = w.Row(i);
        bool within = true;
        for (int j = 0; j < w.N; ++j) {
            // Written so that a weight that is no number is not within one.
            within &= row[j] >= -1.0f && row[j] <= 1.0f;
        }
        shape.WithinOne = within;
    }
    shape.Symmetric = SymmetricRows(w);
    return shape;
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
    return ShapeOfRows(detail::RowsOf(net));
}

WeightsShape ShapeOfWeights(const SizedNetwork& net) {
    return ShapeOfRows(detail::RowsOf(net));
}

double ExactLocalField(const Network& net, int i, const Inputs& x) {
    return detail::ExactFieldOfRow(net.Weights[i], x);
}

std::int16_t SaturatedLocalField(const Network& net, int i, const Inputs& x) {
    return detail::SaturatedFieldOfRow(net.Weights[i], x, WithinOne(x.data(), NeuronCount));
}

float NextPotentialOfExactField(float timeStep, float potential, double h) {
    return detail::NextPotentialOfExactField(timeStep, potential, h);
}

namespace detail {

void UpdateDiscreteInPlace(const Neurons& net, const FieldSetting& setting) {
    Dispatch<UpdateDiscreteInPlace, DiscreteInPlace<SaturatedField>, DiscreteInPlace<ExactField>>(
        net, setting);
}

void UpdateDiscreteTwoPhase(const Neurons& net, const FieldSetting& setting) {
    Dispatch<UpdateDiscreteTwoPhase, DiscreteTwoPhase<SaturatedField>,
             DiscreteTwoPhase<ExactField>>(net, setting);
}

void UpdateContinuousInPlace(const Neurons& net, const FieldSetting& setting) {
    Dispatch<UpdateContinuousInPlace, ContinuousInPlace<SaturatedField>,
             ContinuousInPlace<ExactField>>(net, setting);
}

void UpdateContinuousTwoPhase(const Neurons& net, const FieldSetting& setting) {
    Dispatch<UpdateContinuousTwoPhase, ContinuousTwoPhase<SaturatedField>,
             ContinuousTwoPhase<ExactField>>(net, setting);
}

void UpdateStep(const Neurons& net, UpdateTiming timing, UpdateMode mode,
                const FieldSetting& setting) {
    const bool parallel = timing == UpdateTiming::Parallel;
    if (mode == UpdateMode::Discrete) {
        parallel ? UpdateDiscreteTwoPhase(net, setting) : UpdateDiscreteInPlace(net, setting);
    } else {
        parallel ? UpdateContinuousTwoPhase(net, setting) : UpdateContinuousInPlace(net, setting);
    }
}

}  // namespace detail

void UpdateDiscreteInPlace(Network& net, const FieldSetting& setting) {
    detail::UpdateDiscreteInPlace(detail::NeuronsOf(net), setting);
}

void UpdateDiscreteTwoPhase(Network& net, const FieldSetting& setting) {
    detail::UpdateDiscreteTwoPhase(detail::NeuronsOf(net), setting);
}

void UpdateContinuousInPlace(Network& net, const FieldSetting& setting) {
    detail::UpdateContinuousInPlace(detail::NeuronsOf(net), setting);
}

void UpdateContinuousTwoPhase(Network& net, const FieldSetting& setting) {
    detail::UpdateContinuousTwoPhase(detail::NeuronsOf(net), setting);
}

void UpdateStep(Network& net, CellGrid& grid, float& elapsedTime, UpdateTiming timing,
                UpdateMode mode, const FieldSetting& setting) {
    if (OnKernels(setting)) {
        UpdateStep(net, grid, elapsedTime, timing, mode);
        return;
    }
    detail::UpdateStep(detail::NeuronsOf(net), timing, mode, setting);
    elapsedTime = elapsedTime + net.TimeStep;
    PaintCellsFromState(net, grid);
}

}  // namespace mnemora
