// `mnemora-lab capacity`: how many patterns the memory recalls, for each size of network,
// storage rule, field and kind of dynamics.
//
// For every N and every P of the load range, every trial stores P patterns by each rule, then
// starts from each stored pattern corrupted by the program's own noise and presses Update with
// each field until the network's whole state repeats after one step (a fixed point) or two (a
// 2-cycle), or the step limit is reached. Every setting starts from the same corrupted
// patterns. A run recalls its pattern when it ends in a fixed point equal to the pattern;
// 2-cycles and step-limit ends are counted apart, with how many of them pass through the
// pattern.
//
// The trials are the experiment's units of work, and a shard K of M makes exactly those whose
// place in the whole experiment's order is K, K + M, K + 2M, ...: the tallies of all M shards
// added up are those of the whole run.
#pragma once

#include <atomic>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/field_choice.h"
#include "engine/sized_network.h"
#include "engine/update_step.h"
#include "lab/capacity_options.h"
#include "lab/dynamics_setting.h"

namespace mnemora::lab {

/// A pattern as states: +1 for an active cell, -1 for an inactive one, one per neuron.
using Pattern = std::vector<std::int16_t>;

/// What the runs of one setting at one P came to.
struct Tally {
    long Probes = 0;              ///< runs, one per stored pattern per trial
    long Recalled = 0;            ///< runs that ended in a fixed point equal to the stored pattern
    long OverlapSum = 0;          ///< sum over runs of sum_i State(i) * pattern(i), at their end
    long StepSum = 0;             ///< Update presses, the one that showed the repeat included
    long FixedPoints = 0;         ///< runs that ended in a fixed point
    long TwoCycles = 0;           ///< runs that ended in a 2-cycle
    long AtStepLimit = 0;         ///< runs stopped by the step limit
    long TwoCyclesOnPattern = 0;  ///< 2-cycles one of whose two states is the stored pattern
    long LimitOnPattern = 0;      ///< step-limit ends whose last state is the stored pattern
    long Offered = 0;             ///< patterns given to the rule to store, over the trials
    long Refused = 0;  ///< of those, the ones the rule left out (adding nothing to the projection)
    long Learnings = 0;  ///< the rule's learning runs: one per trial
    long SweepSum = 0;   ///< Diederich and Opper's sweeps over those runs
    long Converged = 0;  ///< those runs that ended with every pattern stable (every one for the
                         ///< other rules)
    /// Adds every count of `other` to this one's; leaves `other` alone.
    Tally& operator+=(const Tally& other);
    friend bool operator==(const Tally&, const Tally&) = default;
};

/// The counts of a Tally in their order, as a shard's file holds them.
std::vector<long> CountsOf(const Tally& tally);
/// The Tally of counts in that order; nothing when there are not 14 of them.
bool TallyOf(const std::vector<long>& counts, Tally& tally);

/// How a single run from a start state ended.
struct RunOutcome {
    enum class End { FixedPoint, TwoCycle, StepLimit };
    End end = End::StepLimit;
    int Steps = 0;  ///< Update presses made
    /// The states one press before the end: in a 2-cycle, its other state.
    Pattern Previous;
};

/// Presses Update with `setting` and `field` on `net` until the whole state is the one of one
/// step back or two steps back by the session's rest rule (State, and in continuous mode
/// Potential, bit for bit), or `stepLimit` presses have been made. Sets TimeStep as the
/// settings dialog would.
RunOutcome RunToRest(SizedNetwork& net, const DynamicsSetting& setting, int stepLimit,
                     const FieldSetting& field = {});

/// The P patterns of N states of trial `trial` at load P: drawn from a generator seeded with the
/// seed, P and the trial's index (not N), so every trial is the same whatever thread or shard
/// runs it; for N = 156 the patterns of the window's size.
std::vector<Pattern> RandomPatterns(std::uint64_t seed, int neurons, int patterns, int trial);

/// The starts of a trial at load P: each pattern corrupted by the noise (CorruptedBy) drawn
/// from a source seeded with the seed, P and the trial, in the patterns' order.
std::vector<Pattern> NoisyStarts(std::uint64_t seed, int patterns, int trial, int noiseLevel,
                                 const std::vector<Pattern>& stored);

/// The tallies of one N: Tallies[k][s] for its k-th number of patterns Patterns[k] and the
/// setting s of options.Settings().
struct NeuronTallies {
    int Neurons = NeuronCount;
    std::vector<int> Patterns;
    std::vector<std::vector<Tally>> Tallies;
};

/// The whole experiment's tallies, one entry per N in the order of options.Neurons.
struct CapacityResult {
    std::vector<NeuronTallies> PerNeurons;
};

/// The result's shape for `options` with every count 0.
CapacityResult EmptyResult(const CapacityOptions& options);

/// One unit of work: trial `Trial` of N = options.Neurons[NeuronIndex], at the number of
/// patterns options.Loads.PatternsFor(N)[PatternIndex] (the independent design) or at all of
/// them (the nested one, PatternIndex -1).
struct TrialUnit {
    int NeuronIndex = 0;
    int PatternIndex = -1;
    int Trial = 0;
};

/// The units of the whole experiment in their order: N as given, then the numbers of patterns
/// ascending (independent design), then the trials; and those of them that belong to
/// options.Part: the ones at places Index, Index + Count, ... of that order (counted from 1).
std::vector<TrialUnit> UnitsOf(const CapacityOptions& options);

/// The work one run to rest counts in the progress: N squared in thousands, at least 1.
long RecallWork(int neurons);

/// Runs one unit and adds its tallies to `result` (of EmptyResult's shape). With `letters`
/// non-empty its first P entries are the patterns. Adds RecallWork(N) to `done`, when given,
/// as each of its runs ends (P runs of every setting at every load), so that progress moves
/// within a long unit.
void RunUnit(const CapacityOptions& options, const std::vector<Pattern>& letters,
             const TrialUnit& unit, CapacityResult& result, std::atomic<long>* done = nullptr);

/// Called now and then from the calling thread with the work done and the whole work, in units
/// of RecallWork, not in loads or trials.
using ProgressFunction = std::function<void(long done, long total)>;

/// Runs every unit of options.Part on options.Threads threads; the result does not depend on
/// their number.
CapacityResult RunCapacity(const CapacityOptions& options, const std::vector<Pattern>& letters,
                           const ProgressFunction& progress = {});

/// The first `count` letters of the pattern file as patterns, or the pattern file's message.
std::variant<std::vector<Pattern>, std::string> LetterPatterns(
    const std::filesystem::path& patternFile, int count);

}  // namespace mnemora::lab
