#include "lab/capacity.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "engine/dense_memory.h"
#include "engine/discrete_runs.h"
#include "engine/learning_rules.h"
#include "patterns/letters.h"
#include "patterns/noise.h"

namespace mnemora::lab {

namespace {

// Streams of the per-trial generators.
enum Stream : std::uint32_t { PatternStream = 1, NoiseStream = 2 };

std::seed_seq TrialSeed(std::uint64_t seed, int patterns, int trial, Stream stream) {
    return std::seed_seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                         static_cast<std::uint32_t>(patterns), static_cast<std::uint32_t>(trial),
                         static_cast<std::uint32_t>(stream)};
}

// The stored patterns one after another, as the engine's rules read them.
std::vector<std::int16_t> Flat(const std::vector<Pattern>& patterns, std::size_t count) {
    std::vector<std::int16_t> states;
    for (std::size_t k = 0; k < count; ++k) {
        states.insert(states.end(), patterns[k].begin(), patterns[k].end());
    }
    return states;
}

// A memory of a trial's patterns by one rule: the weights and what the rule reported. The
// nested design grows it from the patterns before; the independent one makes it afresh.
class RuleMemory {
  public:
    RuleMemory(const RuleSetting& rule, int neurons)
        : rule_(rule),
          net_(rule.Dense ? 1 : neurons),
          projection_(rule.Kind == LearningRule::Projection && !rule.Dense ? neurons : 0),
          neurons_(neurons) {}

    // The weights of the first `count` of `stored`, made from those of the ones before where
    // the rule allows; a dense memory of them, made afresh.
    void StoreFirst(const std::vector<Pattern>& stored, int count) {
        const int n = net_.N;
        if (rule_.Dense) {
            const std::vector<std::int16_t> states = Flat(stored, static_cast<std::size_t>(count));
            // The options have checked that the memory takes the largest P.
            Dense = std::move(MakeDenseMemory(*rule_.Dense, {states, neurons_}).Memory);
            return;
        }
        switch (rule_.Kind) {
            case LearningRule::Hebb:
                // The learn command's running average, as the window stores them.
                for (; stored_ < count; ++stored_) {
                    StoreHebb(net_, stored[static_cast<std::size_t>(stored_)]);
                }
                break;
            case LearningRule::Storkey: {
                // The patterns not yet stored, learnt one after another in one call.
                std::vector<std::int16_t> states;
                for (; stored_ < count; ++stored_) {
                    const Pattern& p = stored[static_cast<std::size_t>(stored_)];
                    states.insert(states.end(), p.begin(), p.end());
                }
                LearnStorkey(net_.Matrix(), {states, n});
                break;
            }
            case LearningRule::Projection:
                // Grown pattern by pattern: the same bits as LearnProjection of the first
                // `count`.
                for (; stored_ < count; ++stored_) {
                    projection_.Add(stored[static_cast<std::size_t>(stored_)]);
                }
                projection_.Store(net_.Matrix());
                Refused = static_cast<long>(projection_.Dependent().size());
                break;
            case LearningRule::DiederichOpper: {
                const std::vector<std::int16_t> states =
                    Flat(stored, static_cast<std::size_t>(count));
                std::fill(net_.Weights.begin(), net_.Weights.end(), 0.0f);
                Perceptron = LearnDiederichOpper(net_.Matrix(), {states, n}, rule_.Perceptron);
                stored_ = count;
                break;
            }
        }
    }

    const SizedNetwork& Net() const { return net_; }

    long Refused = 0;
    PerceptronOutcome Perceptron;
    /// The dense rules' memory.
    std::optional<DenseMemory> Dense;

  private:
    RuleSetting rule_;
    SizedNetwork net_;
    GrowingProjection projection_;
    int neurons_ = 0;
    int stored_ = 0;
};

// A run of a dense memory from `start`: Updates in `timing` until the state sigma is the one
// of one step back (a fixed point) or two (a 2-cycle), or `stepLimit` presses. The modern
// memory's continuous v goes on from step to step, and is not compared.
RunOutcome DenseRunToRest(const DenseMemory& memory, const Pattern& start, UpdateTiming timing,
                          int stepLimit, Pattern& state) {
    DenseRecall recall = StartDenseRecall(memory, start);
    Pattern back1 = recall.State;
    Pattern back2;
    RunOutcome outcome;
    for (int step = 1; step <= stepLimit; ++step) {
        if (timing == UpdateTiming::Parallel) {
            UpdateDenseTwoPhase(memory, recall);
        } else {
            UpdateDenseInPlace(memory, recall);
        }
        outcome.Steps = step;
        outcome.Previous = back1;
        if (recall.State == back1) {
            outcome.end = RunOutcome::End::FixedPoint;
            break;
        }
        if (step >= 2 && recall.State == back2) {
            outcome.end = RunOutcome::End::TwoCycle;
            break;
        }
        back2.swap(back1);
        back1 = recall.State;
    }
    state = recall.State;
    return outcome;
}

// The tallies of one run that ended in `end` after `steps` presses in `state`, `previous` one
// press before, from the stored `pattern`.
void Count(Tally& tally, RunOutcome::End end, int steps, const std::vector<std::int16_t>& state,
           const std::vector<std::int16_t>& previous, const Pattern& pattern) {
    int overlap = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        overlap += state[i] * pattern[i];
    }
    const bool onPattern = overlap == static_cast<int>(pattern.size());
    using End = RunOutcome::End;
    ++tally.Probes;
    tally.Recalled += end == End::FixedPoint && onPattern;
    tally.OverlapSum += overlap;
    tally.StepSum += steps;
    tally.FixedPoints += end == End::FixedPoint;
    tally.TwoCycles += end == End::TwoCycle;
    tally.AtStepLimit += end == End::StepLimit;
    tally.TwoCyclesOnPattern += end == End::TwoCycle && (onPattern || previous == pattern);
    tally.LimitOnPattern += end == End::StepLimit && onPattern;
}

RunOutcome::End EndOf(RunEnd end) {
    switch (end) {
        case RunEnd::FixedPoint:
            return RunOutcome::End::FixedPoint;
        case RunEnd::TwoCycle:
            return RunOutcome::End::TwoCycle;
        case RunEnd::StepLimit:
            break;
    }
    return RunOutcome::End::StepLimit;
}

// The runs of one trial at P = count stored patterns, the memories holding them: every
// setting's tallies added to `tallies` (in the order of options.Settings()), and RecallWork(N)
// added to `done` (when given) after every run.
void RunLoad(const CapacityOptions& options, std::vector<RuleMemory>& memories,
             const std::vector<Pattern>& stored, int count, int trial, std::vector<Tally>& tallies,
             std::atomic<long>* done) {
    const long work = stored.empty() ? 0 : RecallWork(static_cast<int>(stored.front().size()));
    auto ran = [&] {
        if (done != nullptr) {
            *done += work;
        }
    };
    const std::vector<Pattern> firsts(stored.begin(), stored.begin() + count);
    const std::vector<Pattern> starts =
        NoisyStarts(options.Seed, count, trial, options.NoiseLevel, firsts);
    const bool anyContinuous =
        std::any_of(options.Dynamics.begin(), options.Dynamics.end(),
                    [](const DynamicsSetting& d) { return d.Mode == UpdateMode::Continuous; });
    auto tally = tallies.begin();
    DiscreteRun run;
    Pattern state;
    for (RuleMemory& memory : memories) {
        memory.StoreFirst(stored, count);
        if (memory.Dense) {
            // One setting per dynamics (CapacitySettings), every one discrete.
            for (const DynamicsSetting& dynamics : options.Dynamics) {
                tally->Offered += count;
                tally->Learnings += 1;
                tally->Converged += 1;
                for (std::size_t k = 0; k < firsts.size(); ++k) {
                    const RunOutcome outcome = DenseRunToRest(
                        *memory.Dense, starts[k], dynamics.Timing, options.StepLimit, state);
                    Count(*tally, outcome.end, outcome.Steps, state, outcome.Previous, firsts[k]);
                    ran();
                }
                ++tally;
            }
            continue;
        }
        const SizedNetwork& net = memory.Net();
        const WeightsShape shape = ShapeOfWeights(net);
        std::unique_ptr<SizedNetwork> scratch;
        if (anyContinuous) {
            scratch = std::make_unique<SizedNetwork>(net);
        }
        for (const FieldRule field : options.Fields) {
            const auto first = tally;
            for (std::size_t d = 0; d < options.Dynamics.size(); ++d, ++tally) {
                tally->Offered += count;
                tally->Refused += memory.Refused;
                tally->Learnings += 1;
                tally->SweepSum += memory.Perceptron.Sweeps;
                tally->Converged += memory.Perceptron.Converged;
            }
            // Each start runs under every dynamics in turn, so that the discrete runs of one
            // start share their first fields.
            std::optional<DiscreteRuns> runs;
            for (std::size_t k = 0; k < firsts.size(); ++k) {
                auto into = first;
                for (const DynamicsSetting& dynamics : options.Dynamics) {
                    if (dynamics.Mode == UpdateMode::Discrete) {
                        if (!runs) {
                            runs.emplace(net, field, shape);
                        }
                        runs->Run(starts[k], dynamics.Timing, options.StepLimit, run);
                        Count(*into, EndOf(run.End), run.Steps, run.State, run.Previous, firsts[k]);
                    } else {
                        scratch->State = starts[k];
                        for (std::size_t i = 0; i < starts[k].size(); ++i) {
                            scratch->Potential[i] = starts[k][i];
                        }
                        const RunOutcome outcome = RunToRest(*scratch, dynamics, options.StepLimit,
                                                             FieldSetting{field, shape});
                        Count(*into, outcome.end, outcome.Steps, scratch->State, outcome.Previous,
                              firsts[k]);
                    }
                    ran();
                    ++into;
                }
            }
        }
    }
}

}  // namespace

long RecallWork(int neurons) {
    return std::max(1L, static_cast<long>(neurons) * neurons / 1000);
}

namespace {

// What a unit costs, roughly: the stored patterns it runs times N squared. `patterns` holds
// the loads of the unit's N (LoadRange::PatternsFor, made once for all units).
double CostOf(const std::vector<int>& patterns, int n, const TrialUnit& unit) {
    double stored = 0.0;
    if (unit.PatternIndex >= 0) {
        stored = patterns[static_cast<std::size_t>(unit.PatternIndex)];
    } else {
        for (const int p : patterns) {
            stored += p;
        }
    }
    return stored * static_cast<double>(n) * static_cast<double>(n);
}

}  // namespace

Tally& Tally::operator+=(const Tally& other) {
    Probes += other.Probes;
    Recalled += other.Recalled;
    OverlapSum += other.OverlapSum;
    StepSum += other.StepSum;
    FixedPoints += other.FixedPoints;
    TwoCycles += other.TwoCycles;
    AtStepLimit += other.AtStepLimit;
    TwoCyclesOnPattern += other.TwoCyclesOnPattern;
    LimitOnPattern += other.LimitOnPattern;
    Offered += other.Offered;
    Refused += other.Refused;
    Learnings += other.Learnings;
    SweepSum += other.SweepSum;
    Converged += other.Converged;
    return *this;
}

std::vector<long> CountsOf(const Tally& t) {
    return {t.Probes,    t.Recalled,    t.OverlapSum,         t.StepSum,        t.FixedPoints,
            t.TwoCycles, t.AtStepLimit, t.TwoCyclesOnPattern, t.LimitOnPattern, t.Offered,
            t.Refused,   t.Learnings,   t.SweepSum,           t.Converged};
}

bool TallyOf(const std::vector<long>& c, Tally& t) {
    if (c.size() != 14) {
        return false;
    }
    t = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13]};
    return true;
}

RunOutcome RunToRest(SizedNetwork& net, const DynamicsSetting& setting, int stepLimit,
                     const FieldSetting& field) {
    net.TimeStep = setting.TimeStep();
    const bool continuous = setting.Mode == UpdateMode::Continuous;
    auto same = [&](const Pattern& s, const std::vector<float>& u, const Pattern& s2,
                    const std::vector<float>& u2) {
        return s == s2 &&
               (!continuous || std::memcmp(u.data(), u2.data(), u.size() * sizeof(float)) == 0);
    };
    Pattern back1 = net.State;
    std::vector<float> back1u = net.Potential;
    Pattern back2;
    std::vector<float> back2u;
    RunOutcome outcome;
    for (int step = 1; step <= stepLimit; ++step) {
        UpdateStep(net, setting.Timing, setting.Mode, field);
        outcome.Steps = step;
        outcome.Previous = back1;
        if (same(net.State, net.Potential, back1, back1u)) {
            outcome.end = RunOutcome::End::FixedPoint;
            return outcome;
        }
        if (step >= 2 && same(net.State, net.Potential, back2, back2u)) {
            outcome.end = RunOutcome::End::TwoCycle;
            return outcome;
        }
        back2.swap(back1);
        back2u.swap(back1u);
        back1 = net.State;
        back1u = net.Potential;
    }
    outcome.end = RunOutcome::End::StepLimit;
    return outcome;
}

std::vector<Pattern> RandomPatterns(std::uint64_t seed, int neurons, int patterns, int trial) {
    auto sequence = TrialSeed(seed, patterns, trial, PatternStream);
    std::mt19937 generator(sequence);
    std::vector<Pattern> result(static_cast<std::size_t>(patterns),
                                Pattern(static_cast<std::size_t>(neurons)));
    for (Pattern& pattern : result) {
        std::uint32_t bits = 0;
        for (int k = 0; k < neurons; ++k) {
            if (k % 32 == 0) {
                bits = generator();
            }
            pattern[static_cast<std::size_t>(k)] = (bits & 1u) != 0 ? 1 : -1;
            bits >>= 1;
        }
    }
    return result;
}

std::vector<Pattern> NoisyStarts(std::uint64_t seed, int patterns, int trial, int noiseLevel,
                                 const std::vector<Pattern>& stored) {
    // Each pattern on the grid, then "apply noise", as a user would do it.
    auto sequence = TrialSeed(seed, patterns, trial, NoiseStream);
    RandomSource random;
    random.generator.seed(sequence);
    std::vector<Pattern> starts;
    for (const Pattern& pattern : stored) {
        starts.push_back(pattern);
        FlipStates(starts.back(), random, noiseLevel);
    }
    return starts;
}

CapacityResult EmptyResult(const CapacityOptions& options) {
    CapacityResult result;
    const std::size_t settings = options.Settings().size();
    for (const int n : options.Neurons) {
        NeuronTallies tallies;
        tallies.Neurons = n;
        tallies.Patterns = options.Loads.PatternsFor(n);
        tallies.Tallies.assign(tallies.Patterns.size(), std::vector<Tally>(settings));
        result.PerNeurons.push_back(std::move(tallies));
    }
    return result;
}

std::vector<TrialUnit> UnitsOf(const CapacityOptions& options) {
    std::vector<TrialUnit> units;
    long place = 0;
    auto add = [&](const TrialUnit& unit) {
        if (place % options.Part.Count == options.Part.Index - 1) {
            units.push_back(unit);
        }
        ++place;
    };
    for (std::size_t ni = 0; ni < options.Neurons.size(); ++ni) {
        const std::size_t loads = options.Loads.PatternsFor(options.Neurons[ni]).size();
        if (options.TrialDesign == Design::Nested) {
            for (int t = 0; t < options.Trials; ++t) {
                add({static_cast<int>(ni), -1, t});
            }
            continue;
        }
        for (std::size_t pi = 0; pi < loads; ++pi) {
            for (int t = 0; t < options.Trials; ++t) {
                add({static_cast<int>(ni), static_cast<int>(pi), t});
            }
        }
    }
    return units;
}

void RunUnit(const CapacityOptions& options, const std::vector<Pattern>& letters,
             const TrialUnit& unit, CapacityResult& result, std::atomic<long>* done) {
    NeuronTallies& tallies = result.PerNeurons[static_cast<std::size_t>(unit.NeuronIndex)];
    const int n = tallies.Neurons;
    std::vector<RuleMemory> memories;
    for (const RuleSetting& rule : options.Rules) {
        memories.emplace_back(rule, n);
    }
    if (unit.PatternIndex >= 0) {
        const int count = tallies.Patterns[static_cast<std::size_t>(unit.PatternIndex)];
        const std::vector<Pattern> stored =
            letters.empty() ? RandomPatterns(options.Seed, n, count, unit.Trial) : letters;
        RunLoad(options, memories, stored, count, unit.Trial,
                tallies.Tallies[static_cast<std::size_t>(unit.PatternIndex)], done);
        return;
    }
    // Nested: the largest load's draw, its first P patterns for every P.
    const int most = tallies.Patterns.back();
    const std::vector<Pattern> stored =
        letters.empty() ? RandomPatterns(options.Seed, n, most, unit.Trial) : letters;
    for (std::size_t k = 0; k < tallies.Patterns.size(); ++k) {
        RunLoad(options, memories, stored, tallies.Patterns[k], unit.Trial, tallies.Tallies[k],
                done);
    }
}

CapacityResult RunCapacity(const CapacityOptions& options, const std::vector<Pattern>& letters,
                           const ProgressFunction& progress) {
    // Each unit with its cost, worked out once: a sort that asked for the loads at every
    // comparison would take minutes over a range of many thousand P before any work began.
    std::vector<std::vector<int>> loads;
    for (const int n : options.Neurons) {
        loads.push_back(options.Loads.PatternsFor(n));
    }
    std::vector<std::pair<double, TrialUnit>> costed;
    for (const TrialUnit& unit : UnitsOf(options)) {
        const auto ni = static_cast<std::size_t>(unit.NeuronIndex);
        costed.emplace_back(CostOf(loads[ni], options.Neurons[ni], unit), unit);
    }
    // The costliest units first, so that the threads finish together; in a fixed order, so
    // that nothing depends on the threads (the tallies are whole numbers, added in any order).
    std::stable_sort(costed.begin(), costed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<TrialUnit> units;
    std::vector<long> costs;
    long total = 0;
    const auto settings = static_cast<long>(options.Settings().size());
    for (const auto& [cost, unit] : costed) {
        units.push_back(unit);
        // Every run of the unit counts RecallWork(N) as it ends (RunLoad).
        const int n = options.Neurons[static_cast<std::size_t>(unit.NeuronIndex)];
        const auto runs = static_cast<long>(cost / (static_cast<double>(n) * n));
        costs.push_back(runs * settings * RecallWork(n));
        total += costs.back();
    }
    const int threads = std::max(1, options.Threads);
    std::vector<CapacityResult> partial(static_cast<std::size_t>(threads), EmptyResult(options));
    std::atomic<std::size_t> next{0};
    // The work done by each thread: its finished units, and the runs of its present one.
    std::vector<std::atomic<long>> done(static_cast<std::size_t>(threads));
    auto doneInAll = [&] {
        long sum = 0;
        for (const std::atomic<long>& d : done) {
            sum += d;
        }
        return sum;
    };
    int running = threads;
    std::mutex lock;
    std::condition_variable finished;

    auto work = [&](std::size_t thread) {
        long finishedWork = 0;
        for (std::size_t k = next++; k < units.size(); k = next++) {
            RunUnit(options, letters, units[k], partial[thread], &done[thread]);
            finishedWork += costs[k];
            done[thread] = finishedWork;  // exact, whatever the runs counted
        }
        const std::lock_guard<std::mutex> guard(lock);
        --running;
        finished.notify_all();
    };
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k) {
        pool.emplace_back(work, static_cast<std::size_t>(k));
    }
    // Progress ten times a second until the last thread is done.
    for (std::unique_lock<std::mutex> guard(lock); running > 0;) {
        if (progress) {
            guard.unlock();
            progress(doneInAll(), total);
            guard.lock();
        }
        finished.wait_for(guard, std::chrono::milliseconds(100), [&] { return running == 0; });
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
    if (progress) {
        progress(doneInAll(), total);
    }

    CapacityResult result = EmptyResult(options);
    for (const CapacityResult& part : partial) {
        for (std::size_t ni = 0; ni < result.PerNeurons.size(); ++ni) {
            auto& rows = result.PerNeurons[ni].Tallies;
            for (std::size_t p = 0; p < rows.size(); ++p) {
                for (std::size_t s = 0; s < rows[p].size(); ++s) {
                    rows[p][s] += part.PerNeurons[ni].Tallies[p][s];
                }
            }
        }
    }
    return result;
}

std::variant<std::vector<Pattern>, std::string> LetterPatterns(
    const std::filesystem::path& patternFile, int count) {
    std::vector<Pattern> patterns;
    auto net = std::make_unique<Network>();
    CellGrid grid;
    StartNetwork(*net, grid);
    for (int k = 0; k < count; ++k) {
        std::string letter(1, static_cast<char>('A' + k));
        float elapsedTime = 0.0f;
        const LetterResult loaded = ApplyLetter(*net, grid, elapsedTime, letter, patternFile);
        if (loaded.outcome != LetterOutcome::Loaded) {
            return loaded.message.empty()
                       ? "letter " + std::string(1, 'A' + k) + " could not be loaded"
                       : loaded.message;
        }
        patterns.emplace_back(net->State.begin(), net->State.end());
    }
    return patterns;
}

}  // namespace mnemora::lab
