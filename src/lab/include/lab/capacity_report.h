// The report of `mnemora-lab capacity`: the CSV of every size, load and setting, the summary
// of where recall falls, a few lines for the terminal, and the confidence interval of a recall
// fraction.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "lab/capacity.h"
#include "lab/capacity_options.h"

namespace mnemora::lab {

/// The 95 % Wilson score interval of a fraction of `successes` out of `trials`.
struct Interval {
    double Low = 0;
    double High = 0;
};
Interval WilsonInterval(long successes, long trials);

/// The CSV: a header line, then one row per N, setting and P (N in their order, the settings
/// in theirs, the loads ascending): the rule, field and dynamics, N, the recall (fixed points
/// on the pattern) with its 95 % interval, how the runs ended, the share of patterns the rule
/// refused and, for diederich-opper, its mean sweeps, the share of trials that converged and
/// its parameters. Writes `out` only.
void WriteCsv(std::ostream& out, const CapacityOptions& options, const CapacityResult& result);

/// Where a recall curve first falls below a level, between the loads at which it was measured.
struct Crossing {
    /// The number of patterns where the recall, drawn straight between the loads measured,
    /// first falls below the level; nothing when it never does in the range. Below it already
    /// at the first load, it is that load.
    std::optional<double> Patterns;
    /// Its 95 % interval from the binomial's (the Wilson bounds of every recall): back from the
    /// crossing, where the lower bound last passed below the level (the first load if it never
    /// reached it); on from it, where the upper bound first does (nothing if not in the range).
    std::optional<double> Low;
    std::optional<double> High;
};

/// The crossing of `level` by the recall of setting `setting` at N = tallies.Neurons. Reads
/// the tallies only.
Crossing CrossingOf(const NeuronTallies& tallies, std::size_t setting, double level);

/// capacity-summary.csv: one row per N and setting, with the P at which recall falls below
/// 0.9 and below 0.5, each with its interval, and the same as loads P / N. Writes `out` only.
void WriteSummaryCsv(std::ostream& out, const CapacityOptions& options,
                     const CapacityResult& result);

/// A few lines saying, per N and setting, up to which P recall stays high and where it breaks
/// down.
std::string Summary(const CapacityOptions& options, const CapacityResult& result);

/// The fraction of the stored patterns that are fixed points under Hebb's rule with the exact
/// field, with the self-weight of 1 that the running average gives: for N neurons and P
/// patterns, each bit is stable with probability Phi((N + P - 1) / sqrt((N - 1)(P - 1))) and
/// all N of them together, taken as independent, with that probability to the power N
/// (Hertz, Krogh and Palmer 1991, section 2.2, with the diagonal kept). 1 for P = 1.
double HebbStableFraction(int neurons, int patterns);

}  // namespace mnemora::lab
