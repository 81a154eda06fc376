#include "engine/recall.h"

#include <algorithm>

#include "field_kernels.h"
#include "kernel_buffer.h"
#include "scalar_rules.h"

namespace mnemora {

std::int16_t LocalField(const Network& net, int i, const Inputs& x) {
    return detail::FieldOfRow(net.Weights[i], x);
}

float Transfer(float u) {
    return detail::Transfer(u);
}

float NextPotential(float timeStep, float potential, int h) {
    return detail::NextPotential(timeStep, potential, h);
}

void UpdateDiscreteInPlace(Network& net) {
    detail::UpdateDiscreteInPlace(net, detail::BestKernels());
}

void UpdateDiscreteTwoPhase(Network& net) {
    detail::UpdateDiscreteTwoPhase(net, detail::BestKernels());
}

void UpdateContinuousInPlace(Network& net) {
    detail::UpdateContinuousInPlace(net, detail::BestKernels());
}

void UpdateContinuousTwoPhase(Network& net) {
    detail::UpdateContinuousTwoPhase(net, detail::BestKernels());
}

namespace detail {

namespace {

// The states as the discrete rules' inputs.
void InputsOfStates(const Neurons& net, float* x) {
    for (int j = 0; j < net.N(); ++j) {
        x[j] = net.State[j];
    }
}

// The output of every neuron's potential.
void OutputsOfPotentials(const Neurons& net, Kernels kernels, float* x) {
    if (kernels != Kernels::Plain) {
        LanesOf(kernels).AllTransfers(net.Potential, x, net.N());
        return;
    }
    for (int j = 0; j < net.N(); ++j) {
        x[j] = Transfer(net.Potential[j]);
    }
}

// Every field over the same inputs, as the two-phase rules need them.
void AllFields(const Rows& w, const float* x, Kernels kernels, std::int16_t* field) {
    if (kernels != Kernels::Plain) {
        LanesOf(kernels).AllFields(w, x, field);
        return;
    }
    for (int i = 0; i < w.N; ++i) {
        field[i] = FieldOfRow(w.Row(i), x, w.N);
    }
}

}  // namespace

void UpdateDiscreteInPlace(const Neurons& net, Kernels kernels) {
    KernelBuffer<float> x(static_cast<std::size_t>(net.N()));
    InputsOfStates(net, x.Data());
    if (kernels != Kernels::Plain) {
        LanesOf(kernels).DiscreteSweep(net, x.Data());
        return;
    }
    for (int i = 0; i < net.N(); ++i) {
        net.State[i] = StateOfField(FieldOfRow(net.Weights.Row(i), x.Data(), net.N()));
        x[i] = net.State[i];
    }
}

void UpdateDiscreteTwoPhase(const Neurons& net, Kernels kernels) {
    KernelBuffer<float> x(static_cast<std::size_t>(net.N()));
    KernelBuffer<std::int16_t> field(static_cast<std::size_t>(net.N()));
    InputsOfStates(net, x.Data());
    AllFields(net.Weights, x.Data(), kernels, field.Data());
    for (int i = 0; i < net.N(); ++i) {
        net.State[i] = StateOfField(field[i]);
    }
}

// Transfer depends on the potential alone, so each neuron's output is evaluated once and
// again only after its potential changes; the fields see the same values as they would
// with Transfer evaluated for every term.
void UpdateContinuousInPlace(const Neurons& net, Kernels kernels) {
    const int n = net.N();
    KernelBuffer<float> x(static_cast<std::size_t>(n));
    OutputsOfPotentials(net, kernels, x.Data());
    if (kernels != Kernels::Plain) {
        LanesOf(kernels).ContinuousSweep(net, x.Data());
    } else {
        for (int i = 0; i < n; ++i) {
            const int h = FieldOfRow(net.Weights.Row(i), x.Data(), n);
            net.Potential[i] = NextPotential(net.TimeStep, net.Potential[i], h, n);
            x[i] = Transfer(net.Potential[i]);
        }
    }
    for (int i = 0; i < n; ++i) {
        net.State[i] = StateOfPotential(net.Potential[i]);
    }
}

void UpdateContinuousTwoPhase(const Neurons& net, Kernels kernels) {
    const int n = net.N();
    KernelBuffer<float> x(static_cast<std::size_t>(n));
    KernelBuffer<std::int16_t> field(static_cast<std::size_t>(n));
    OutputsOfPotentials(net, kernels, x.Data());
    AllFields(net.Weights, x.Data(), kernels, field.Data());
    for (int i = 0; i < n; ++i) {
        net.Potential[i] = NextPotential(net.TimeStep, net.Potential[i], field[i], n);
        net.State[i] = StateOfPotential(net.Potential[i]);
    }
}

void UpdateDiscreteInPlace(Network& net, Kernels kernels) {
    UpdateDiscreteInPlace(NeuronsOf(net), kernels);
}

void UpdateDiscreteTwoPhase(Network& net, Kernels kernels) {
    UpdateDiscreteTwoPhase(NeuronsOf(net), kernels);
}

void UpdateContinuousInPlace(Network& net, Kernels kernels) {
    UpdateContinuousInPlace(NeuronsOf(net), kernels);
}

void UpdateContinuousTwoPhase(Network& net, Kernels kernels) {
    UpdateContinuousTwoPhase(NeuronsOf(net), kernels);
}

}  // namespace detail

}  // namespace mnemora
