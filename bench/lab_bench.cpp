// The lab's storage rules and capacity trials over networks of 156 and 1,024 neurons, each
// beside the limit that its arithmetic sets at this machine's vector width.
//
// The limit of a benchmark is the time its floating-point operations take at the rate this
// machine adds (and divides) in its widest vectors, measured as the benchmarks start: the work
// no implementation of the rule's arithmetic can skip, done at full vector speed. A rule's
// storage counts its own operations: Hebb's running average a multiplication, an addition and
// a division per weight and pattern in single precision; the projection 4 P^2 N operations in
// double precision for making the patterns orthonormal (twice), a quarter of them the chained
// additions of dot products in their defined order, and N^2 P for the weights; Storkey's rule
// 11 N^2 operations and N^2 divisions per pattern in double; Diederich and Opper's rule 3 N per
// change of a row (the change counted by the rule written out plainly). A trial adds, for every
// noisy start, half the matrix once in single precision: the first step's fields, which the runs
// of both timings from it share; and N single-precision additions for every state a run changes,
// the column that moves the other fields (the changes counted press by press). "over_limit" is
// the time measured over that limit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/discrete_runs.h"
#include "engine/learning_rules.h"
#include "engine/sized_network.h"
#include "lab/capacity.h"
#include "lab/capacity_options.h"
#include "lane_clones.h"

namespace mnemora {

namespace {

typedef float Floats8 __attribute__((vector_size(32)));
typedef double Doubles4 __attribute__((vector_size(32)));

// Operations a second, each lane counted, of independent additions (divisions) in the widest
// vectors the processor runs: eight chains side by side, so that the rate, not the latency,
// is measured.
template <typename V>
MNEMORA_LANE_CLONES double Rate(bool divide) {
    V a[8];
    V b;
    for (int k = 0; k < 8; ++k) {
        for (std::size_t l = 0; l < sizeof(V) / sizeof(a[0][0]); ++l) {
            a[k][l] = 1.0f + 0.001f * static_cast<float>(k + l);
        }
    }
    for (std::size_t l = 0; l < sizeof(V) / sizeof(b[0]); ++l) {
        b[l] = divide ? 1.0000001 : 1e-7;
    }
    const long rounds = divide ? 2'000'000 : 20'000'000;
    const auto start = std::chrono::steady_clock::now();
    for (long r = 0; r < rounds; ++r) {
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            a[k] = divide ? a[k] / b : a[k] + b;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    V sum = a[0];
    for (int k = 1; k < 8; ++k) {
        sum += a[k];
    }
    benchmark::DoNotOptimize(sum);
    return static_cast<double>(rounds) * 8.0 * static_cast<double>(sizeof(V) / sizeof(a[0][0])) /
           seconds;
}

// Additions a second of one chain, each waiting for the one before: the rate of a sum whose
// order is defined term by term.
double ChainRate() {
    double a = 1.0;
    const double b = 1e-9;
    const long rounds = 50'000'000;
    const auto start = std::chrono::steady_clock::now();
    for (long r = 0; r < rounds; ++r) {
        a += b;
        benchmark::DoNotOptimize(a);
    }
    return static_cast<double>(rounds) /
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Rates {
    double FloatAdds;
    double FloatDivides;
    double DoubleAdds;
    double DoubleDivides;
    double ChainedAdds;
};

const Rates& MachineRates() {
    static const Rates rates{Rate<Floats8>(false), Rate<Floats8>(true), Rate<Doubles4>(false),
                             Rate<Doubles4>(true), ChainRate()};
    return rates;
}

std::vector<std::vector<std::int16_t>> Patterns(int n, int count) {
    std::mt19937 gen(static_cast<std::uint32_t>(n * 7 + count));
    std::vector<std::vector<std::int16_t>> patterns(
        static_cast<std::size_t>(count), std::vector<std::int16_t>(static_cast<std::size_t>(n)));
    for (auto& p : patterns) {
        for (auto& s : p) {
            s = (gen() & 1u) != 0 ? 1 : -1;
        }
    }
    return patterns;
}

std::vector<std::int16_t> Flat(const std::vector<std::vector<std::int16_t>>& patterns) {
    std::vector<std::int16_t> flat;
    for (const auto& p : patterns) {
        flat.insert(flat.end(), p.begin(), p.end());
    }
    return flat;
}

// The changes Diederich and Opper's rule makes to its rows (margin 1, at most 100 sweeps),
// counted on the rule written out plainly: the field summed for every question.
long PerceptronChanges(int n, const std::vector<std::int16_t>& flat) {
    const int count = static_cast<int>(flat.size()) / n;
    std::vector<float> w(static_cast<std::size_t>(n) * n);
    long changes = 0;
    for (int i = 0; i < n; ++i) {
        float* row = &w[static_cast<std::size_t>(i) * n];
        for (int sweep = 0; sweep < 100; ++sweep) {
            bool changed = false;
            for (int p = 0; p < count; ++p) {
                const std::int16_t* x = &flat[static_cast<std::size_t>(p) * n];
                for (;;) {
                    double h = 0.0;
                    for (int j = 0; j < n; ++j) {
                        h += j == i ? 0.0 : static_cast<double>(row[j]) * x[j];
                    }
                    if (x[i] * h >= 1.0) {
                        break;
                    }
                    changed = true;
                    ++changes;
                    for (int j = 0; j < n; ++j) {
                        if (j != i) {
                            row[j] =
                                static_cast<float>(row[j] + static_cast<double>(x[i] * x[j]) / n);
                        }
                    }
                }
            }
            if (!changed) {
                break;
            }
        }
    }
    return changes;
}

// PerceptronChanges of n states and the first `count` patterns, counted once for each.
long CountedChanges(int n, int count, const std::vector<std::int16_t>& flat) {
    static std::vector<std::pair<std::pair<int, int>, long>> counted;
    for (const auto& [key, value] : counted) {
        if (key == std::pair{n, count}) {
            return value;
        }
    }
    const long changes = PerceptronChanges(n, flat);
    counted.push_back({{n, count}, changes});
    return changes;
}

// The limit of storing `count` patterns of n states by `rule`, in seconds.
double StoreLimit(LearningRule rule, int n, int count, const std::vector<std::int16_t>& flat) {
    const Rates& rates = MachineRates();
    const double nn = static_cast<double>(n) * n;
    const double p = count;
    switch (rule) {
        case LearningRule::Hebb:
            return 2.0 * nn * p / rates.FloatAdds + nn * p / rates.FloatDivides;
        case LearningRule::Projection:
            // The dot products of making the patterns orthonormal are sums in a defined order,
            // one chain each (P^2 N additions over both passes); the rest runs in vectors.
            return p * p * n / rates.ChainedAdds + (3.0 * p * p * n + nn * p) / rates.DoubleAdds;
        case LearningRule::Storkey:
            return 11.0 * nn * p / rates.DoubleAdds + nn * p / rates.DoubleDivides;
        case LearningRule::DiederichOpper:
            break;
    }
    return 3.0 * n * static_cast<double>(CountedChanges(n, count, flat)) / rates.DoubleAdds;
}

void Store(LearningRule rule, SizedNetwork& net,
           const std::vector<std::vector<std::int16_t>>& patterns,
           const std::vector<std::int16_t>& flat) {
    ResetNetwork(net);
    switch (rule) {
        case LearningRule::Hebb:
            for (const auto& p : patterns) {
                StoreHebb(net, p);
            }
            break;
        case LearningRule::Projection:
            LearnProjection(net.Matrix(), {flat, net.N});
            break;
        case LearningRule::Storkey:
            LearnStorkey(net.Matrix(), {flat, net.N});
            break;
        case LearningRule::DiederichOpper:
            LearnDiederichOpper(net.Matrix(), {flat, net.N}, {1.0, 100});
            break;
    }
}

// The states that the runs of a trial change: from every start, under every discrete dynamics
// of `options`, the states that differ after each press from before it, counted once for each
// rule, field and size.
long RunChanges(const lab::CapacityOptions& options, LearningRule rule, FieldRule field, int n,
                int count) {
    struct Counted {
        LearningRule Rule;
        FieldRule Field;
        int N;
        int Count;
        long Changes;
    };
    static std::vector<Counted> counted;
    for (const Counted& c : counted) {
        if (c.Rule == rule && c.Field == field && c.N == n && c.Count == count) {
            return c.Changes;
        }
    }
    const auto stored = lab::RandomPatterns(options.Seed, n, count, 0);
    const auto starts = lab::NoisyStarts(options.Seed, count, 0, options.NoiseLevel, stored);
    const auto flat = Flat(stored);
    SizedNetwork net(n);
    Store(rule, net, stored, flat);
    DiscreteRuns runs(net, field);
    DiscreteRun whole;
    DiscreteRun press;
    long changes = 0;
    for (const auto& start : starts) {
        for (const lab::DynamicsSetting& dynamics : options.Dynamics) {
            if (dynamics.Mode != UpdateMode::Discrete) {
                continue;
            }
            runs.Run(start, dynamics.Timing, options.StepLimit, whole);
            std::vector<std::int16_t> x = start;
            for (int step = 0; step < whole.Steps; ++step) {
                runs.Run(x, dynamics.Timing, 1, press);
                for (std::size_t k = 0; k < x.size(); ++k) {
                    changes += press.State[k] != x[k] ? 1 : 0;
                }
                x = press.State;
            }
        }
    }
    counted.push_back({rule, field, n, count, changes});
    return changes;
}

// The time per iteration over the limit, as a counter.
template <typename Body>
void Timed(benchmark::State& st, double limit, Body body) {
    double seconds = 0.0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        body();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    st.counters["limit_ms"] = limit * 1e3;
    st.counters["over_limit"] = seconds / static_cast<double>(st.iterations()) / limit;
}

void BM_LabStore(benchmark::State& st, LearningRule rule, int n, int count) {
    const auto patterns = Patterns(n, count);
    const auto flat = Flat(patterns);
    SizedNetwork net(n);
    Timed(st, StoreLimit(rule, n, count, flat), [&] {
        Store(rule, net, patterns, flat);
        benchmark::DoNotOptimize(net.Weights.data());
    });
    if (rule == LearningRule::DiederichOpper) {
        st.counters["changes"] = static_cast<double>(CountedChanges(n, count, flat));
    }
}

// One trial of the capacity experiment at P patterns for one rule and field: the patterns
// stored, then every one with 10 % noise run to rest in both discrete timings.
void BM_LabTrial(benchmark::State& st, LearningRule rule, FieldRule field, int n, int count) {
    auto parsed = lab::ParseCapacityOptions({"--neurons", std::to_string(n), "--patterns",
                                             std::to_string(count) + ":" + std::to_string(count),
                                             "--rule", LearningRuleName(rule), "--field",
                                             FieldRuleName(field), "--trials", "1"});
    const lab::CapacityOptions options = std::get<lab::CapacityOptions>(parsed);
    const auto flat = Flat(lab::RandomPatterns(options.Seed, n, count, 0));
    const double starts = count;
    const auto changes = static_cast<double>(RunChanges(options, rule, field, n, count));
    const double limit =
        StoreLimit(rule, n, count, flat) +
        (starts * 0.5 * static_cast<double>(n) * n + changes * n) / MachineRates().FloatAdds;
    Timed(st, limit, [&] {
        lab::CapacityResult result = lab::EmptyResult(options);
        lab::RunUnit(options, {}, {0, 0, 0}, result);
        benchmark::DoNotOptimize(result);
    });
    st.counters["run_changes"] = changes;
}

}  // namespace

void RegisterLabBenchmarks() {
    struct Size {
        int n;
        int count;
        bool perceptronOnly;  // Diederich and Opper's rule alone
    };
    // The last: Diederich and Opper's rule beyond its capacity, where it runs all its sweeps
    // without converging, and the runs of its memory mostly reach the step limit.
    for (const Size size : {Size{156, 80, false}, Size{1024, 200, false}, Size{156, 240, true}}) {
        const std::string at = "/N:" + std::to_string(size.n) + "/P:" + std::to_string(size.count);
        for (const LearningRule rule : AllLearningRules) {
            if (size.perceptronOnly && rule != LearningRule::DiederichOpper) {
                continue;
            }
            benchmark::RegisterBenchmark(
                ("LabStore/" + std::string(LearningRuleName(rule)) + at).c_str(), BM_LabStore, rule,
                size.n, size.count)
                ->Unit(benchmark::kMillisecond);
            for (const FieldRule field : {FieldRule::Rounded, FieldRule::Exact}) {
                benchmark::RegisterBenchmark(("LabTrial/" + std::string(LearningRuleName(rule)) +
                                              "/" + FieldRuleName(field) + at)
                                                 .c_str(),
                                             BM_LabTrial, rule, field, size.n, size.count)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

}  // namespace mnemora
