// Diederich and Opper's local perceptron rule (learning_rules.h).
//
// The rule asks, again and again, whether xi_i h_i reaches the margin, with h_i the exact
// field of the row's float weights over a stored pattern; each answer decides whether the row
// changes. Summing the field afresh for every question costs N terms. The rule's changes are
// whole multiples of 1/N, so the rows are followed as whole numbers too: c_ij, the sum of the
// +-1 changes of weight (i, j), and I_p = sum over j != i of c_ij xi_j^p for every stored
// pattern p. A change by pattern q moves every I_p by xi_i^q (C_qp - xi_i^q xi_i^p), with C
// the patterns' overlaps, which are known up front. I_p / N differs from the field of the float
// weights by less than a bound that the changes' roundings give (below); where the margin lies
// further than that from I_p / N the answer is known, and only nearer is the field summed, in
// its defined order. The answers, and so the weights, are the same bits as summing the field
// every time.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/learning_rules.h"
#include "lane_clones.h"
#include "scalar_rules.h"
#include "state_kernels.h"

namespace mnemora {

namespace {

typedef std::int32_t Ints8 __attribute__((vector_size(32)));
typedef float Floats8 __attribute__((vector_size(32)));
typedef double Doubles8 __attribute__((vector_size(64)));

// W(i, j) <- W(i, j) + change[j] for every j (or - change[j] when `Subtract`), rounded to single
// precision: change[j] = xi_j / N in double, exactly what xi_i xi_j / N gives with its sign. The
// caller restores the diagonal.
template <bool Subtract>
inline __attribute__((always_inline)) void AddChanges(float* row, const double* change, int n) {
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        Floats8 w;
        Doubles8 c;
        __builtin_memcpy(&w, row + j, sizeof w);
        __builtin_memcpy(&c, change + j, sizeof c);
        // Widened lane by lane: the compiler then converts the eight in one instruction, where
        // a conversion of the whole vector goes through its halves.
        const Doubles8 old = {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]};
        const Floats8 stored = __builtin_convertvector(Subtract ? old - c : old + c, Floats8);
        __builtin_memcpy(row + j, &stored, sizeof stored);
    }
    for (; j < n; ++j) {
        const double old = row[j];
        row[j] = static_cast<float>(Subtract ? old - change[j] : old + change[j]);
    }
}

MNEMORA_LANE_CLONES void AddPattern(float* row, const double* change, bool subtract, int n) {
    if (subtract) {
        AddChanges<true>(row, change, n);
    } else {
        AddChanges<false>(row, change, n);
    }
}

// sums[q] += sign * overlap[q] - own[q] for every q < count, with sign -1 when `Negative` and +1
// otherwise: a change's move of every I_q.
template <bool Negative>
inline __attribute__((always_inline)) void MoveSums(std::int32_t* sums, const std::int32_t* overlap,
                                                    const std::int32_t* own, std::size_t count) {
    std::size_t q = 0;
    for (; q + 8 <= count; q += 8) {
        Ints8 s;
        Ints8 o;
        Ints8 x;
        __builtin_memcpy(&s, sums + q, sizeof s);
        __builtin_memcpy(&o, overlap + q, sizeof o);
        __builtin_memcpy(&x, own + q, sizeof x);
        s = Negative ? s - o - x : s + o - x;
        __builtin_memcpy(sums + q, &s, sizeof s);
    }
    for (; q < count; ++q) {
        sums[q] += (Negative ? -overlap[q] : overlap[q]) - own[q];
    }
}

MNEMORA_LANE_CLONES void AddOverlaps(std::int32_t* sums, const std::int32_t* overlap,
                                     const std::int32_t* own, std::int32_t sign,
                                     std::size_t count) {
    if (sign < 0) {
        MoveSums<true>(sums, overlap, own, count);
    } else {
        MoveSums<false>(sums, overlap, own, count);
    }
}

// What Measure reads off a row.
struct RowMeasure {
    double OffWhole;  // the largest |n row[j] - c_j|; -1 where some n |row[j]| reaches 2^50
    double Largest;   // the largest |row[j]|
};

// The largest |n row[j] - c_j| over every j < n, with c_j the whole number nearest n row[j],
// and the largest magnitude. Each n row[j] is exact for n below 2^29, and so is its distance
// from c_j, at most a half.
MNEMORA_LANE_CLONES RowMeasure MeasureRow(const float* row, int n) {
    constexpr double shift = 0x1.8p52;  // adding and taking it away rounds below 2^51
    const double scale = n;
    Doubles8 offs = {};
    Doubles8 sizes = {};
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        Floats8 w;
        __builtin_memcpy(&w, row + j, sizeof w);
        const Doubles8 scaled = Doubles8{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]} * scale;
        const Doubles8 off = scaled - ((scaled + shift) - shift);
        const Doubles8 offSize = off < 0.0 ? -off : off;
        offs = offSize > offs ? offSize : offs;
        const Doubles8 size = scaled < 0.0 ? -scaled : scaled;
        sizes = size > sizes ? size : sizes;
    }
    double off = 0.0;   // the largest |n row[j] - c_j|
    double size = 0.0;  // the largest n |row[j]|
    for (int k = 0; k < 8; ++k) {
        off = std::max(off, offs[k]);
        size = std::max(size, sizes[k]);
    }
    for (; j < n; ++j) {
        const double scaled = static_cast<double>(row[j]) * scale;
        off = std::max(off, std::fabs(scaled - ((scaled + shift) - shift)));
        size = std::max(size, std::fabs(scaled));
    }
    // The largest weight, rounded up from its multiple of n.
    return {size < 0x1p50 ? off : -1.0, size / scale * (1.0 + 0x1p-50)};
}

// The patterns' overlaps C_pq = sum over j of xi_j^p xi_j^q, from their bits: N less twice the
// cells in which they differ.
std::vector<std::int32_t> Overlaps(const PatternList& patterns) {
    const int count = patterns.Count();
    const int n = patterns.N;
    const int words = (n + 63) / 64;
    std::vector<std::uint64_t> bits(static_cast<std::size_t>(count) * words);
    for (int p = 0; p < count; ++p) {
        for (int j = 0; j < n; ++j) {
            if (patterns.At(p, j) > 0) {
                bits[static_cast<std::size_t>(p) * words + j / 64] |= std::uint64_t{1} << (j % 64);
            }
        }
    }
    std::vector<std::int32_t> c(static_cast<std::size_t>(count) * count);
    for (int p = 0; p < count; ++p) {
        for (int q = p; q < count; ++q) {
            int differ = 0;
            for (int w = 0; w < words; ++w) {
                differ += std::popcount(bits[static_cast<std::size_t>(p) * words + w] ^
                                        bits[static_cast<std::size_t>(q) * words + w]);
            }
            const std::int32_t overlap = n - 2 * differ;
            c[static_cast<std::size_t>(p) * count + q] = overlap;
            c[static_cast<std::size_t>(q) * count + p] = overlap;
        }
    }
    return c;
}

// One row learning: its weights, the whole numbers I_p, and how far the float weights may lie
// from c / N.
class RowLearner {
  public:
    RowLearner(const WeightMatrix& weights, const PatternList& patterns,
               const std::vector<double>& changes, const std::vector<std::int32_t>& overlaps, int i,
               double margin)
        : w_(weights),
          patterns_(patterns),
          changes_(changes),
          overlaps_(overlaps),
          i_(i),
          margin_(margin),
          n_(weights.N),
          count_(patterns.Count()),
          sums_(static_cast<std::size_t>(count_)),
          own_(static_cast<std::size_t>(count_)),
          inputs_(static_cast<std::size_t>(n_)) {
        for (int q = 0; q < count_; ++q) {
            own_[static_cast<std::size_t>(q)] = patterns.At(q, i);
        }
        SetThresholds();
    }

    // One sweep over the patterns: returns whether it changed a weight. With `change` false it
    // only looks: whether it would have.
    bool Sweep(bool change) {
        bool changed = false;
        for (int p = 0; p < count_; ++p) {
            while (Unstable(p)) {
                if (!change) {
                    return true;
                }
                changed = true;
                Learn(p);
            }
        }
        return changed;
    }

  private:
    // Whether xi_i^p h_i^p < margin for the present weights, h summed as the exact field sums it.
    bool Unstable(int p) {
        const std::int64_t s = static_cast<std::int64_t>(own_[static_cast<std::size_t>(p)]) *
                               sums_[static_cast<std::size_t>(p)];
        if (s >= stable_) {
            return false;
        }
        if (s < unstable_) {
            return true;
        }
        return patterns_.At(p, i_) * Field(p) < margin_;
    }

    // |h - I_p / N| is at most the weights' drift over the N - 1 terms, the exact field's own
    // roundings (at most N of 2^-53 of the sum of the terms' magnitudes), and the roundings of
    // I_p / N (2^-52 of its magnitude); a hundredth more for the rounding of the bound. Sets
    // the whole numbers s = xi_i^p I_p at and above which xi_i^p h lies at or above the margin
    // however the bound falls, and below which it lies below: s / N must clear margin +- the
    // bound, itself at most 1.01 2^-52 |s| / N more than `fixed`. The thresholds give way by
    // 2^-50 of themselves and by one, more than the roundings of working them out.
    //
    // A larger drift or largest weight only widens the band in which the field is summed, so
    // the thresholds are worked out for a drift and a weight some changes ahead, and again
    // only once the row has gone past them.
    void SetThresholds() {
        largestAhead_ = largest_ + largest_ / 16 + 16 * unit_;
        const double step = unitError_ + 0x1p-24 * 1.001 * std::max(largestAhead_, unit_);
        driftAhead_ = drift_ + drift_ / 256 + 32 * step;
        const double fixed =
            ((n_ - 1) * driftAhead_ + n_ * 0x1p-53 * (n_ - 1) * largestAhead_) * 1.01 + 0x1p-60;
        const double limit = 0x1p40;  // beyond any xi_i^p I_p, a whole number of 32 bits
        const double above = n_ * (margin_ + fixed);
        const double below = n_ * (margin_ - fixed);
        // Truncated towards zero, then one further each way than rounding outwards would give.
        stable_ = static_cast<std::int64_t>(std::min(above + above * 0x1p-50, limit)) + 2;
        unstable_ =
            static_cast<std::int64_t>(std::max(below - std::fabs(below) * 0x1p-50, -limit)) - 2;
    }

    // h_i of pattern p over row i, summed as the exact field sums it; neuron i's own input is
    // 0, its term a zero, which leaves every running sum as it was.
    double Field(int p) {
        detail::StatesToFloats(inputs_.data(), &patterns_.States[static_cast<std::size_t>(p) * n_],
                               n_);
        inputs_[static_cast<std::size_t>(i_)] = 0.0f;
        return detail::EightLaneSum(&w_.At(i_, 0), inputs_.data(), n_);
    }

    // W(i, j) += xi_i^p xi_j^p / N for every j != i, in double precision, stored in single.
    void Learn(int p) {
        const std::int32_t xi = own_[static_cast<std::size_t>(p)];
        float* row = &w_.At(i_, 0);
        const float diagonal = row[i_];
        AddPattern(row, &changes_[static_cast<std::size_t>(p) * n_], xi < 0, n_);
        row[i_] = diagonal;
        // A weight grows by at most its change and the roundings of the sum, in double and in
        // single precision: the largest magnitude is followed as a bound between measures.
        largest_ = (largest_ + unit_) * (1.0 + 0x1p-22);
        // Each change moves a weight by 1/N rounded in double, then the sum is rounded to double
        // and to single precision: at most 2^-52 / N and 2^-24 (and a little) of the largest
        // new weight.
        drift_ += unitError_ + 0x1p-24 * 1.001 * std::max(largest_, unit_);
        AddOverlaps(sums_.data(), &overlaps_[static_cast<std::size_t>(p) * count_], own_.data(), xi,
                    sums_.size());
        if (drift_ > driftAhead_ || largest_ > largestAhead_) {
            if (drift_ > 2.0 * measured_) {
                Measure();
            }
            SetThresholds();
        }
    }

    // The bound on the drift adds up the worst of every rounding, but the roundings mostly
    // cancel: the weights lie far nearer c_ij / N than it says, and a wide bound means many
    // fields summed. So once it is twice the drift measured last, the drift is measured, and
    // the largest weight with it. While every weight lies within a quarter of 1/N of c_ij / N,
    // c_ij is the whole number nearest N W(i, j), and the drift is the largest
    // |N W(i, j) - c_ij| (exact) over N, rounded up. The diagonal is no term of the field and
    // is left out.
    void Measure() {
        if (n_ >= (1 << 29)) {
            return;
        }
        float* row = &w_.At(i_, 0);
        const float diagonal = row[i_];
        row[i_] = 0.0f;
        const RowMeasure measure = MeasureRow(row, n_);
        row[i_] = diagonal;
        largest_ = std::min(largest_, measure.Largest);
        if (drift_ < 0.25 * unit_ && measure.OffWhole >= 0.0) {
            drift_ = std::min(drift_, measure.OffWhole / n_ * (1.0 + 0x1p-50));
            measured_ = drift_;
        }
    }

    WeightMatrix w_;
    const PatternList& patterns_;
    const std::vector<double>& changes_;  // xi_j^p / N for every p and j
    const std::vector<std::int32_t>& overlaps_;
    int i_;
    double margin_;
    int n_;
    int count_;
    std::vector<std::int32_t> sums_;  // I_p
    std::vector<std::int32_t> own_;   // xi_i^p of every p
    std::vector<float> inputs_;
    double unit_ = 1.0 / n_;
    double unitError_ = 0x1p-52 / n_;  // more than 1 / N lies from its double
    double drift_ = 0.0;               // the most any weight of the row lies from c_ij / N
    double largest_ = 0.0;             // at least the largest magnitude of the row's weights
    double measured_ = 0.0;            // the drift as last measured
    double driftAhead_ = 0.0;          // the drift and the largest weight the thresholds allow
    double largestAhead_ = 0.0;
    std::int64_t stable_ = 0;    // xi_i^p I_p from which pattern p is known to be stable
    std::int64_t unstable_ = 0;  // xi_i^p I_p below which pattern p is known not to be
};

// Whether row i holds a weight off the diagonal that is not 0: then its weights are no multiples
// of 1/N to follow, and the row learns by summing its field every time.
bool StartsFromZero(const WeightMatrix& weights, int i) {
    for (int j = 0; j < weights.N; ++j) {
        if (j != i && weights.At(i, j) != 0.0f) {
            return false;
        }
    }
    return true;
}

// The rule for a row that starts from weights of its own, its field summed for every question.
bool SweepRowPlainly(const WeightMatrix& weights, const PatternList& patterns,
                     std::vector<float>& inputs, int i, double margin, bool change) {
    const double n = weights.N;
    bool changed = false;
    for (int p = 0; p < patterns.Count(); ++p) {
        const double xi = patterns.At(p, i);
        for (;;) {
            for (int j = 0; j < weights.N; ++j) {
                inputs[static_cast<std::size_t>(j)] = j == i ? 0.0f : patterns.At(p, j);
            }
            if (xi * detail::EightLaneSum(&weights.At(i, 0), inputs.data(), weights.N) >= margin) {
                break;
            }
            if (!change) {
                return true;
            }
            changed = true;
            for (int j = 0; j < weights.N; ++j) {
                if (j != i) {
                    float& w = weights.At(i, j);
                    w = static_cast<float>(static_cast<double>(w) + xi * patterns.At(p, j) / n);
                }
            }
        }
    }
    return changed;
}

}  // namespace

// Row i changes only its own weights and reads only them, so the rows learn one after the
// other: the sweeps that change row i are its first ones, and a sweep of the whole matrix
// changes a weight exactly when it changes some row.
PerceptronOutcome LearnDiederichOpper(WeightMatrix weights, PatternList patterns,
                                      const PerceptronSettings& settings) {
    PerceptronOutcome outcome;
    const std::vector<std::int32_t> overlaps = Overlaps(patterns);
    // xi_j^p / N: a change by pattern p adds it to row i, or takes it away where xi_i^p is -1;
    // (+-1) / N rounds to the same magnitude either way.
    std::vector<double> changes(patterns.States.size());
    for (std::size_t k = 0; k < changes.size(); ++k) {
        changes[k] = static_cast<double>(patterns.States[k]) / weights.N;
    }
    std::vector<float> inputs(static_cast<std::size_t>(weights.N));
    for (int i = 0; i < weights.N; ++i) {
        RowLearner learner(weights, patterns, changes, overlaps, i, settings.Margin);
        const bool followed = StartsFromZero(weights, i);
        auto sweep = [&](bool change) {
            return followed
                       ? learner.Sweep(change)
                       : SweepRowPlainly(weights, patterns, inputs, i, settings.Margin, change);
        };
        int sweeps = 0;
        bool stable = false;
        while (!stable && sweeps < settings.SweepLimit) {
            if (sweep(true)) {
                ++sweeps;
            } else {
                stable = true;
            }
        }
        if (!stable) {
            stable = !sweep(false);
        }
        outcome.Sweeps = std::max(outcome.Sweeps, sweeps);
        outcome.Converged = outcome.Converged && stable;
    }
    return outcome;
}

}  // namespace mnemora
