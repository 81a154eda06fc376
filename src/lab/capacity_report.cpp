/*
 * Turns the tallies of a capacity experiment into a detailed CSV, a CSV of crossings and a
 * readable summary. The tallies are indexed by load and then by setting, and the setting index is
 * a position in options.Settings(), so the options passed here must give the same settings in the
 * same order as those the result was made with. WilsonInterval supplies the uncertainty of each
 * recall share, and CrossingOf uses it to find where recall falls below a level. Both the summary
 * CSV and the text are built on CrossingOf. HebbStableFraction stands apart, as a formula that
 * needs no tallies.
 */
#include "lab/capacity_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "session/number_text.h"

namespace mnemora::lab {

using session::ShortestText;

namespace {

std::string Optional(const std::optional<double>& value) {
    return value ? ShortestText(*value) : std::string();
}

// Where the curve of values at `patterns` passes below `level` between the loads k - 1 and k,
// drawn straight between them; the first load when k is 0.
double Between(const std::vector<int>& patterns, const std::vector<double>& values, double level,
               std::size_t k) {
    // No earlier load exists to draw a line from, so the true crossing may lie below the value
    // returned.
    if (k == 0) {
        return patterns[0];
    }
    // Callers pick k so that a is at or above the level and b below it, which keeps a - b
    // positive. With 0.95 at 10 patterns, 0.85 at 14 and a level of 0.9, the result is 10 + 0.05 /
    // 0.10 * 4 = 12.
    const double a = values[k - 1];
    const double b = values[k];
    return patterns[k - 1] + (a - level) / (a - b) * (patterns[k] - patterns[k - 1]);
}

}  // namespace

// Unlike the plain normal interval, this one stays useful for shares near 0 and 1 and for few
// trials: 9 successes in 10 give about 0.596 to 0.982. Without trials nothing is known, hence the
// whole range from 0 to 1.
Interval WilsonInterval(long successes, long trials) {
    if (trials <= 0) {
        return {0.0, 1.0};
    }
    const double z = 1.959963984540054;  // the 97.5 % point of the normal distribution
    const double n = static_cast<double>(trials);
    const double p = static_cast<double>(successes) / n;
    const double denominator = 1.0 + z * z / n;
    const double centre = (p + z * z / (2.0 * n)) / denominator;
    const double half = z * std::sqrt(p * (1.0 - p) / n + z * z / (4.0 * n * n)) / denominator;
    // The interval reaches 0 and 1 exactly when no run or every run succeeded.
    return {successes == 0 ? 0.0 : centre - half, successes == trials ? 1.0 : centre + half};
}

namespace {

// Whether the experiment has a dense rule, whose parameters have columns of their own.
bool AnyDense(const CapacityOptions& options) {
    return std::any_of(options.Rules.begin(), options.Rules.end(),
                       [](const RuleSetting& r) { return r.Dense.has_value(); });
}

}  // namespace

void WriteCsv(std::ostream& out, const CapacityOptions& options, const CapacityResult& result) {
    // The same flag goes to ParameterColumns and to ParameterValues below; the header and the rows
    // have equally many cells only while both get the same value.
    const bool dense = AnyDense(options);
    out << "rule,field,dynamics,timing,mode,timestep,neurons,patterns,load,trials,runs,recall,"
           "recall_low,recall_high,mean_overlap,mean_steps,fixed_points,two_cycles,step_limit,"
           "two_cycles_on_pattern,step_limit_on_pattern,refused,mean_sweeps,converged";
    for (const std::string& column : ParameterColumns(dense)) {
        out << ',' << column;
    }
    out << '\n';
    const std::vector<CapacitySetting> settings = options.Settings();
    for (const NeuronTallies& tallies : result.PerNeurons) {
        const int n = tallies.Neurons;
        // Settings are the outer loop and loads the inner one, so the rows of one recall curve
        // stand together.
        for (std::size_t s = 0; s < settings.size(); ++s) {
            const DynamicsSetting& dynamics = settings[s].Dynamics;
            const bool perceptron = settings[s].Rule.Kind == LearningRule::DiederichOpper;
            for (std::size_t p = 0; p < tallies.Patterns.size(); ++p) {
                const Tally& t = tallies.Tallies[p][s];
                const double runs = static_cast<double>(t.Probes);
                // Shares of nothing (a tally without runs or learnings) are written as 0.
                const double learnings = std::max(1.0, static_cast<double>(t.Learnings));
                const double offered = std::max(1.0, static_cast<double>(t.Offered));
                const Interval interval = WilsonInterval(t.Recalled, t.Probes);
                const int patterns = tallies.Patterns[p];
                // Name() already holds two commas and fills the rule, field and dynamics columns.
                out << settings[s].Name() << ',' << TimingName(dynamics.Timing) << ','
                    << ModeName(dynamics.Mode) << ',' << ShortestText(dynamics.TimeStep()) << ','
                    << n << ',' << patterns << ','
                    << ShortestText(patterns / static_cast<double>(n)) << ',' << options.Trials
                    << ',' << t.Probes << ',' << ShortestText(t.Recalled / runs) << ','
                    << ShortestText(interval.Low) << ',' << ShortestText(interval.High) << ','
                    << ShortestText(t.OverlapSum / (runs * n)) << ','
                    << ShortestText(t.StepSum / runs) << ',' << ShortestText(t.FixedPoints / runs)
                    << ',' << ShortestText(t.TwoCycles / runs) << ','
                    << ShortestText(t.AtStepLimit / runs) << ','
                    << ShortestText(t.TwoCyclesOnPattern / runs) << ','
                    << ShortestText(t.LimitOnPattern / runs) << ','
                    << ShortestText(t.Refused / offered) << ',';
                // Sweeps and convergence belong to Diederich and Opper's rule; empty for the
                // others.
                if (perceptron) {
                    out << ShortestText(t.SweepSum / learnings) << ','
                        << ShortestText(t.Converged / learnings);
                } else {
                    // The comma written after the refused share opens mean_sweeps and this one
                    // opens converged, leaving both cells empty.
                    out << ',';
                }
                for (const std::string& value : settings[s].Rule.ParameterValues(dense)) {
                    out << ',' << value;
                }
                out << '\n';
            }
        }
    }
}

// Finds the first load at which recall is below the level, and the same for the two interval
// bounds, each interpolated by Between. A later recovery of the curve is ignored. The loads in
// tallies.Patterns have to be in ascending order, one for each row of tallies.
Crossing CrossingOf(const NeuronTallies& tallies, std::size_t setting, double level) {
    std::vector<double> recall;
    std::vector<double> low;
    std::vector<double> high;
    for (const std::vector<Tally>& row : tallies.Tallies) {
        const Tally& t = row[setting];
        const Interval interval = WilsonInterval(t.Recalled, t.Probes);
        // A load without probes counts as recall 0 with the interval 0 to 1, so it ends the search
        // below but does not limit the upper bound.
        recall.push_back(t.Probes > 0 ? static_cast<double>(t.Recalled) / t.Probes : 0.0);
        low.push_back(interval.Low);
        high.push_back(interval.High);
    }
    const auto& patterns = tallies.Patterns;
    Crossing crossing;
    std::size_t k = 0;
    while (k < recall.size() && recall[k] >= level) {
        ++k;
    }
    // Recall held at every load measured, or there were no loads; the crossing stays empty.
    if (k == recall.size()) {
        return crossing;
    }
    crossing.Patterns = Between(patterns, recall, level, k);
    // Back from the crossing to the last load whose lower bound still reaches the level...
    std::size_t below = k;
    // With loads 10, 20, 30, recall 1.0, 0.95, 0.80 and level 0.9, k is 2 and the crossing about
    // 23.3. Lower bounds of 0.93, 0.88, 0.70 move below to 1, which gives 10 + 0.03 / 0.05 * 10 =
    // 16.
    while (below > 0 && low[below - 1] < level) {
        --below;
    }
    crossing.Low = Between(patterns, low, level, below);
    // ...and on to the first whose upper bound no longer does.
    std::size_t above = k;
    while (above < high.size() && high[above] >= level) {
        ++above;
    }
    // If the upper bound never falls below the level within the measured loads, High stays empty:
    // the crossing has no known upper end.
    if (above < high.size()) {
        crossing.High = Between(patterns, high, level, above);
    }
    return crossing;
}

void WriteSummaryCsv(std::ostream& out, const CapacityOptions& options,
                     const CapacityResult& result) {
    const bool dense = AnyDense(options);
    out << "rule,field,dynamics,neurons,trials,p90,p90_low,p90_high,load90,load90_low,"
           "load90_high,p50,p50_low,p50_high,load50,load50_low,load50_high";
    for (const std::string& column : ParameterColumns(dense)) {
        out << ',' << column;
    }
    out << '\n';
    const std::vector<CapacitySetting> settings = options.Settings();
    for (const NeuronTallies& tallies : result.PerNeurons) {
        const double n = tallies.Neurons;
        // An empty crossing stays empty as a load, so its cell is blank and not 0.
        auto load = [n](const std::optional<double>& p) {
            return p ? std::optional<double>(*p / n) : std::nullopt;
        };
        for (std::size_t s = 0; s < settings.size(); ++s) {
            out << settings[s].Name() << ',' << tallies.Neurons << ',' << options.Trials;
            // The levels must keep this order, as the header lists the p90 and load90 columns
            // before those for 50.
            for (const double level : {0.9, 0.5}) {
                const Crossing c = CrossingOf(tallies, s, level);
                // The lower end of the interval falls first: it bounds the crossing from below.
                out << ',' << Optional(c.Patterns) << ',' << Optional(c.Low) << ','
                    << Optional(c.High) << ',' << Optional(load(c.Patterns)) << ','
                    << Optional(load(c.Low)) << ',' << Optional(load(c.High));
            }
            for (const std::string& value : settings[s].Rule.ParameterValues(dense)) {
                out << ',' << value;
            }
            out << '\n';
        }
    }
}

std::string Summary(const CapacityOptions& options, const CapacityResult& result) {
    std::ostringstream text;
    auto number = [](double v, const char* format) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, format, v);
        return std::string(buffer);
    };
    const std::vector<CapacitySetting> settings = options.Settings();
    for (const NeuronTallies& tallies : result.PerNeurons) {
        const double n = tallies.Neurons;
        for (std::size_t s = 0; s < settings.size(); ++s) {
            text << settings[s].Name();
            // The neuron count is named when several were measured or when the single one differs
            // from NeuronCount.
            if (result.PerNeurons.size() > 1 || tallies.Neurons != NeuronCount) {
                text << ", N = " << tallies.Neurons;
            }
            text << ":";
            bool first = true;
            for (const double level : {0.9, 0.5}) {
                const Crossing c = CrossingOf(tallies, s, level);
                text << (first ? " " : ", ") << "recall below " << number(level, "%.1f");
                first = false;
                // Patterns.back() needs at least one load; an empty list would also lead here,
                // since it has no crossing.
                if (!c.Patterns) {
                    text << " nowhere up to P = " << tallies.Patterns.back();
                    continue;
                }
                text << " from P = " << number(*c.Patterns, "%.1f") << " (load "
                     << number(*c.Patterns / n, "%.3f");
                // An interval open at the top is left out whole, and the crossing is printed
                // without it.
                if (c.Low && c.High) {
                    text << ", 95 % " << number(*c.Low / n, "%.3f") << "-"
                         << number(*c.High / n, "%.3f");
                }
                text << ")";
            }
            text << '\n';
        }
    }
    return text.str();
}

// Estimates the chance that all neurons of a stored pattern keep their sign under Hebb's rule. For
// 100 neurons and 11 patterns x is 110 / sqrt(99 * 10), about 3.50, and the result about 0.977.
double HebbStableFraction(int neurons, int patterns) {
    // A single pattern has no others to disturb it; p - 1 would also make the divisor below zero.
    if (patterns <= 1) {
        return 1.0;
    }
    const double n = neurons;
    const double p = patterns;
    const double x = (n + p - 1.0) / std::sqrt((n - 1.0) * (p - 1.0));
    // This is the normal distribution function at x, the chance for one neuron; raising it to the
    // power n treats the neurons as independent.
    const double bit = 0.5 * std::erfc(-x / std::sqrt(2.0));
    return std::pow(bit, n);
}

}  // namespace mnemora::lab
