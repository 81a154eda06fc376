// Speed of one step of every kind, the engine beside the plain reference; and the lab's storage
// rules, each alone and in one trial of the capacity experiment.
//
//   build/bench/mnemora_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only
//
// prints the median of ten runs for each case. Compare "Engine" with "Reference" in the
// same run: absolute times drift on a shared machine, the ratio much less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/field_choice.h"
#include "engine/learning_rules.h"
#include "engine/network.h"
#include "engine/recall.h"
#include "engine/storage.h"
#include "engine/update_step.h"
#include "reference/reference.h"
#include "scene.h"

#ifdef MNEMORA_BENCH_PATTERNS
#include "patterns/letters.h"
#include "patterns/noise.h"
#endif
#ifdef MNEMORA_BENCH_LAB
#include "lab/capacity.h"
#include "lab/capacity_options.h"
#endif

namespace mnemora {
namespace {

using bench::RealisticScene;
using bench::Scene;

#ifdef MNEMORA_BENCH_PATTERNS
const std::filesystem::path kPatternFile = MNEMORA_PATTERN_FILE;

void LoadLetter(Scene& s, const char* letter) {
    std::string text = letter;
    if (ApplyLetter(s.net, s.grid, s.elapsed, text, kPatternFile).outcome !=
        LetterOutcome::Loaded) {
        std::fprintf(stderr, "cannot load letter %s from %s\n", letter,
                     kPatternFile.string().c_str());
        std::exit(1);
    }
}
#endif

}  // namespace

std::unique_ptr<Scene> bench::RealisticScene() {
    auto s = std::make_unique<Scene>();
    StartNetwork(s->net, s->grid);
#ifdef MNEMORA_BENCH_PATTERNS
    for (const char* letter : {"A", "B", "C", "D", "E"}) {
        LoadLetter(*s, letter);
        StorePattern(s->net, s->grid);
    }
    LoadLetter(*s, "A");
    RandomSource random;
    ApplyNoise(s->net, s->grid, s->elapsed, random, 20);
#else
    std::mt19937 gen(2024);
    std::array<std::array<std::int16_t, NeuronCount>, 5> patterns{};
    for (auto& p : patterns) {
        for (auto& v : p) {
            v = (gen() & 1) != 0 ? 1 : -1;
        }
        for (int i = 0; i < NeuronCount; ++i) {
            s->grid.SetCellColour(i, p[i] == 1 ? OnColour : OffColour);
        }
        StorePattern(s->net, s->grid);
    }
    // 20 % noise: 31 distinct cells of the first pattern flipped.
    std::array<std::int16_t, NeuronCount> state = patterns[0];
    std::array<int, NeuronCount> order{};
    for (int i = 0; i < NeuronCount; ++i) {
        order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), gen);
    for (int k = 0; k < 31; ++k) {
        state[order[k]] = static_cast<std::int16_t>(-state[order[k]]);
    }
    for (int i = 0; i < NeuronCount; ++i) {
        s->net.State[i] = state[i];
        s->net.Potential[i] = state[i];
        s->grid.SetCellColour(i, state[i] == 1 ? OnColour : OffColour);
    }
#endif
    return s;
}

namespace {

using StepFunction = void (*)(Network&, CellGrid&, float&, UpdateTiming, UpdateMode);

// One Update from the same start every time: State and Potential are restored before each
// step (a copy of 936 bytes, included in the time, the same for engine and reference).
void BM_UpdateStep(benchmark::State& st, StepFunction step, UpdateTiming timing, UpdateMode mode,
                   float timeStep) {
    auto s = RealisticScene();
    s->net.TimeStep = timeStep;
    const auto startState = s->net.State;
    const auto startPotential = s->net.Potential;
    for (auto _ : st) {
        s->net.State = startState;
        s->net.Potential = startPotential;
        step(s->net, s->grid, s->elapsed, timing, mode);
        benchmark::DoNotOptimize(s->net.State.data());
        benchmark::DoNotOptimize(s->net.Potential.data());
        benchmark::ClobberMemory();
    }
}

// LearnHebb as the n-th pattern: n - 1 patterns already in the weights.
void BM_LearnHebb(benchmark::State& st, void (*learn)(Network&), int n) {
    auto net = std::make_unique<Network>();
    std::mt19937 gen(7);
    for (int p = 1; p <= n; ++p) {
        for (auto& v : net->State) {
            v = (gen() & 1) != 0 ? 1 : -1;
        }
        net->PatternCount = static_cast<std::uint8_t>(p);
        if (p < n) {
            LearnHebb(*net);
        }
    }
    for (auto _ : st) {
        learn(*net);
        benchmark::DoNotOptimize(net->Weights.data());
        benchmark::ClobberMemory();
    }
}

// One Transfer, over potentials spread across [-1, 1].
void BM_Transfer(benchmark::State& st, float (*transfer)(float)) {
    std::array<float, 1024> us{};
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (auto& u : us) {
        u = dist(gen);
    }
    std::size_t k = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(transfer(us[k]));
        k = (k + 1) & 1023;
    }
}

#ifdef MNEMORA_BENCH_PATTERNS
// "apply noise" at 50 %: 78 distinct cells flipped, State and Potential read back.
void BM_ApplyNoise(benchmark::State& st) {
    auto s = RealisticScene();
    RandomSource random;
    for (auto _ : st) {
        ApplyNoise(s->net, s->grid, s->elapsed, random, 50);
        benchmark::DoNotOptimize(s->net.State.data());
        benchmark::ClobberMemory();
    }
}

// A letter load of "Z", the last block of the pattern file: open, read, paint, close.
void BM_ApplyLetter(benchmark::State& st) {
    auto s = RealisticScene();
    for (auto _ : st) {
        LoadLetter(*s, "Z");
        benchmark::DoNotOptimize(s->net.State.data());
        benchmark::ClobberMemory();
    }
}
#endif

// P random patterns of seed 9.
std::vector<PatternStates> BenchPatterns(int count) {
    std::mt19937 gen(9);
    std::vector<PatternStates> patterns(static_cast<std::size_t>(count));
    for (auto& p : patterns) {
        for (auto& v : p) {
            v = (gen() & 1) != 0 ? 1 : -1;
        }
    }
    return patterns;
}

// Stores `count` random patterns by `rule` from zero weights, as one trial of the capacity
// experiment does: Hebb's learn command once per pattern, the projection and Diederich and
// Opper's rule (margin 1, at most 100 sweeps) over all of them, Storkey's rule one after another.
void BM_Store(benchmark::State& st, LearningRule rule, int count) {
    const auto patterns = BenchPatterns(count);
    auto net = std::make_unique<Network>();
    for (auto _ : st) {
        ResetNetwork(*net);
        switch (rule) {
            case LearningRule::Hebb:
                for (const auto& p : patterns) {
                    net->State = p;
                    ++net->PatternCount;
                    LearnHebb(*net);
                }
                break;
            case LearningRule::Projection:
                StoreByProjection(*net, patterns);
                break;
            case LearningRule::Storkey:
                for (const auto& p : patterns) {
                    StoreByStorkey(*net, p);
                }
                break;
            case LearningRule::DiederichOpper:
                StoreByDiederichOpper(*net, patterns, {1.0, 100});
                break;
        }
        benchmark::DoNotOptimize(net->Weights.data());
        benchmark::ClobberMemory();
    }
}

// One discrete in-place step with the exact field, or with the rounded field over weights that
// are not symmetric (Diederich and Opper's), from 20 patterns stored by `rule` and the first
// with 10 % of its cells flipped.
void BM_FieldStep(benchmark::State& st, LearningRule rule, FieldRule field) {
    const auto patterns = BenchPatterns(20);
    auto net = std::make_unique<Network>();
    if (rule == LearningRule::Hebb) {
        for (const auto& p : patterns) {
            net->State = p;
            ++net->PatternCount;
            LearnHebb(*net);
        }
    } else {
        StoreByDiederichOpper(*net, patterns, {1.0, 100});
    }
    auto start = patterns[0];
    for (int k = 0; k < NeuronCount; k += 10) {
        start[k] = static_cast<std::int16_t>(-start[k]);
    }
    const FieldSetting setting{field, ShapeOfWeights(*net)};
    for (auto _ : st) {
        net->State = start;
        UpdateDiscreteInPlace(*net, setting);
        benchmark::DoNotOptimize(net->State.data());
        benchmark::ClobberMemory();
    }
}

#ifdef MNEMORA_BENCH_LAB
// One trial of the capacity experiment at P patterns for one rule and one field: the patterns
// stored, then every one with 10 % noise run to rest under discrete sequential dynamics.
void BM_CapacityTrial(benchmark::State& st, LearningRule rule, FieldRule field, int patterns) {
    lab::CapacityOptions options = lab::DefaultCapacityOptions();
    options.Rules = {{rule, {}, std::nullopt}};
    options.Fields = {field};
    options.Dynamics = {lab::DynamicsSetting{}};
    options.Loads = {
        false, {{1.0, static_cast<double>(patterns), 1.0, false}}, std::to_string(patterns)};
    const std::size_t last = static_cast<std::size_t>(patterns) - 1;
    for (auto _ : st) {
        lab::CapacityResult result = lab::EmptyResult(options);
        lab::RunUnit(options, {}, {0, static_cast<int>(last), 0}, result);
        benchmark::DoNotOptimize(result);
    }
}
#endif

void Engine(Network& n, CellGrid& g, float& t, UpdateTiming timing, UpdateMode mode) {
    UpdateStep(n, g, t, timing, mode);
}

void Register() {
    struct Kind {
        const char* name;
        UpdateTiming timing;
        UpdateMode mode;
        float timeStep;
    };
    const Kind kinds[] = {
        {"DiscreteTwoPhase", UpdateTiming::Parallel, UpdateMode::Discrete, 1.0f},
        {"DiscreteInPlace", UpdateTiming::Sequential, UpdateMode::Discrete, 1.0f},
        {"ContinuousTwoPhase/TimeStep:0.1", UpdateTiming::Parallel, UpdateMode::Continuous, 0.1f},
        {"ContinuousTwoPhase/TimeStep:1", UpdateTiming::Parallel, UpdateMode::Continuous, 1.0f},
        {"ContinuousInPlace/TimeStep:0.1", UpdateTiming::Sequential, UpdateMode::Continuous, 0.1f},
        {"ContinuousInPlace/TimeStep:1", UpdateTiming::Sequential, UpdateMode::Continuous, 1.0f},
    };
    for (const Kind& k : kinds) {
        benchmark::RegisterBenchmark((std::string("UpdateStep/") + k.name + "/Engine").c_str(),
                                     BM_UpdateStep, &Engine, k.timing, k.mode, k.timeStep);
        benchmark::RegisterBenchmark((std::string("UpdateStep/") + k.name + "/Reference").c_str(),
                                     BM_UpdateStep, &reference::UpdateStep, k.timing, k.mode,
                                     k.timeStep);
    }
    for (const int n : {1, 100}) {
        const std::string stored = "/Patterns:" + std::to_string(n);
        benchmark::RegisterBenchmark(("LearnHebb" + stored + "/Engine").c_str(), BM_LearnHebb,
                                     static_cast<void (*)(Network&)>(&LearnHebb), n);
        benchmark::RegisterBenchmark(("LearnHebb" + stored + "/Reference").c_str(), BM_LearnHebb,
                                     static_cast<void (*)(Network&)>(&reference::LearnHebb), n);
    }
    for (const LearningRule rule : AllLearningRules) {
        for (const int n : {20, 80}) {
            benchmark::RegisterBenchmark(
                (std::string("Store/") + LearningRuleName(rule) + "/Patterns:" + std::to_string(n))
                    .c_str(),
                BM_Store, rule, n)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const LearningRule rule : {LearningRule::Hebb, LearningRule::DiederichOpper}) {
        for (const FieldRule field : {FieldRule::Rounded, FieldRule::Exact}) {
            benchmark::RegisterBenchmark((std::string("FieldStep/DiscreteInPlace/") +
                                          LearningRuleName(rule) + "/" + FieldRuleName(field))
                                             .c_str(),
                                         BM_FieldStep, rule, field);
        }
    }
#ifdef MNEMORA_BENCH_LAB
    for (const LearningRule rule : AllLearningRules) {
        for (const FieldRule field : {FieldRule::Rounded, FieldRule::Exact}) {
            for (const int n : {20, 80}) {
                benchmark::RegisterBenchmark(
                    (std::string("CapacityTrial/") + LearningRuleName(rule) + "/" +
                     FieldRuleName(field) + "/Patterns:" + std::to_string(n))
                        .c_str(),
                    BM_CapacityTrial, rule, field, n)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
#endif
    benchmark::RegisterBenchmark("Transfer/Engine", BM_Transfer, &Transfer);
    benchmark::RegisterBenchmark("Transfer/Reference", BM_Transfer, &reference::Transfer);
#ifdef MNEMORA_BENCH_PATTERNS
    benchmark::RegisterBenchmark("ApplyNoise/Level:50", BM_ApplyNoise);
    benchmark::RegisterBenchmark("ApplyLetter/Z", BM_ApplyLetter);
#endif
}

}  // namespace
}  // namespace mnemora

#ifdef MNEMORA_BENCH_LAB
namespace mnemora {
// The lab's storage rules and trials over networks of 156 and 1,024 neurons (lab_bench.cpp).
void RegisterLabBenchmarks();
}  // namespace mnemora
#endif

#ifdef MNEMORA_BENCH_MEMORY
namespace mnemora {
// Restoring the random source and opening a memory (memory_bench.cpp).
void RegisterMemoryBenchmarks();
}  // namespace mnemora
#endif

#ifdef MNEMORA_BENCH_WINDOW
namespace mnemora {
// The main window's benchmark (window_bench.cpp): needs the application object first.
void RegisterWindowBenchmark(int& argc, char** argv);
}  // namespace mnemora
#endif

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    mnemora::Register();
#ifdef MNEMORA_BENCH_LAB
    mnemora::RegisterLabBenchmarks();
#endif
#ifdef MNEMORA_BENCH_MEMORY
    mnemora::RegisterMemoryBenchmarks();
#endif
#ifdef MNEMORA_BENCH_WINDOW
    mnemora::RegisterWindowBenchmark(argc, argv);
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
