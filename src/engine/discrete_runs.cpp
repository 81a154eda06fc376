#include "engine/discrete_runs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "column_sums.h"
#include "engine/bit_cast.h"
#include "field_kernels.h"
#include "neurons.h"
#include "scalar_rules.h"
#include "state_kernels.h"

namespace mnemora {

namespace {

// nearbyint(x), halves to even and the sign of a zero kept, without a call into the library:
// below 2^22 in magnitude, adding and taking away 1.5 2^23 leaves the nearest whole number;
// from there on every float is whole.
inline float Whole(float x) {
    constexpr float shift = 0x1.8p23f;
    return std::fabs(x) < 0x1p22f ? std::copysign((x + shift) - shift, x) : x;
}

// floor(x) for 0 <= x < 2^31.
inline float WholeBelow(float x) {
    return static_cast<float>(static_cast<std::int32_t>(x));
}

// Under the rounded field, with inputs of +-1, a term w x moves the field h, a whole number, to
// nearbyint(h + w x). While every partial sum stays below a power of two R in magnitude, the
// single-precision sum h + w x lies within R 2^-25 of the exact one, so a weight further than
// R 2^-23 from a half-integer rounds like the exact sum: its term adds its whole effect,
// nearbyint(w) x, whatever h is.
//
// A weight nearer a half, |w| = m + 1/2 + d with m whole, rounds one of two ways. Where the
// sum keeps d, it goes by the sign of d: sign(w) (m + 1) x above the half, sign(w) m x below.
// Where the sum has lost d, h + w x is a half, and the tie goes to the even neighbour: the term
// adds sign(w) (m + t) x, with t 1 where h + m is odd. Which happens depends on h's size, but
// h's parity does not depend on the inputs: a whole effect e adds e x, of e's parity. So while
// the parity of every term before it is known, a weight whose two ways agree (d above the half
// and t 1, d below and t 0, or d exactly 0) adds sign(w) (m + t) x whatever h is, and the sum
// after it is even. The first weight whose two ways differ is delicate, and so is every weight
// near a half after it.
//
// Writes the positions of a row's delicate terms to `delicate` (none: every term adds its
// whole effect) and, of the halves exactly (d = 0) before them, their positions and whole
// effects to `halves` (the others' whole effect is nearbyint(w)). Returns false, with nothing
// written, when a weight is no finite number or the fields could come near the saturation at
// +-32767: then only the term-by-term definition gives the field.
bool SplitRow(const float* row, int n, std::vector<int>& delicate,
              std::vector<std::pair<int, float>>& halves) {
    delicate.clear();
    halves.clear();
    // The most a term moves the field: its whole effect, one more where it lies near a half.
    float most = 0.0f;
    std::int64_t moves = 0;  // whole numbers, below 2^14 each
    for (int j = 0; j < n; ++j) {
        const float size = std::fabs(row[j]);
        if (!(size < 16384.0f)) {  // no number, or a term that could reach the saturation
            return false;
        }
        const float fraction = size - WholeBelow(size);
        moves +=
            static_cast<std::int64_t>(Whole(size)) + (std::fabs(fraction - 0.5f) < 0.125f ? 1 : 0);
        most = std::max(most, size);
    }
    // Every partial sum lies within +-moves, and with the next term within +-bound.
    const double bound = static_cast<double>(moves) + most + 1.0;
    if (bound > 32767.0) {
        return false;
    }
    auto reach = static_cast<float>(detail::Reach(n));
    while (reach < bound) {
        reach *= 2.0f;
    }
    const float band = reach * 0x1p-23f;  // at most 2^-8, well inside the eighth above
    int parity = 0;                       // of the partial sum, while known
    for (int j = 0; j < n; ++j) {
        const float size = std::fabs(row[j]);
        const float below = WholeBelow(size);
        const float off = (size - below) - 0.5f;  // exact near a half
        if (std::fabs(off) > band) {
            parity ^= static_cast<int>(Whole(size)) & 1;
            continue;
        }
        if (delicate.empty()) {
            const int t = (parity + static_cast<int>(below)) & 1;
            if (off == 0.0f || (off > 0.0f) == (t == 1)) {
                if (off == 0.0f) {
                    halves.emplace_back(j, std::copysign(below + static_cast<float>(t), row[j]));
                }
                parity = 0;
                continue;
            }
        }
        delicate.push_back(j);
    }
    return true;
}

}  // namespace

DiscreteRuns::DiscreteRuns(const SizedNetwork& net, FieldRule field)
    : DiscreteRuns(net, field, ShapeOfWeights(net)) {}

DiscreteRuns::DiscreteRuns(const SizedNetwork& net, FieldRule field, const WeightsShape& shape)
    : n_(net.N),
      field_(field),
      net_(&net),
      weights_(net.Weights.data()),
      kept_(static_cast<std::size_t>(n_)),
      x_(static_cast<std::size_t>(n_)),
      inputs_(static_cast<std::size_t>(n_)),
      next_(static_cast<std::size_t>(n_)),
      back2_(static_cast<std::size_t>(n_)),
      unitError_(static_cast<std::size_t>(n_)),
      nearZero_(static_cast<std::size_t>(n_)) {
    const auto n = static_cast<std::size_t>(n_);
    which_.resize(n);
    scales_.resize(n);
    // Under the rounded field, which rows split into whole effects, and where the sums of the
    // segments after their delicate terms go: after the n rows' own sums.
    std::vector<std::uint8_t> split(n);
    splitRows_.assign(n, -1);
    // Each delicate term adds a place to every column. A row splits around a few of them, and
    // the places added stay within 4 n and 2^24 entries of the columns (64 MB) in all.
    constexpr std::size_t fewDelicate = 16;
    const std::size_t most = n + std::min(4 * n, (std::size_t{1} << 24) / n);
    std::size_t length = n;
    std::vector<int> delicate;
    std::vector<std::pair<int, float>> halves;
    // The halves of the rows that split, row after row from halfStarts[i] on: their whole
    // effects take the place of nearbyint(w).
    std::vector<std::pair<int, float>> rowHalves;
    std::vector<std::size_t> halfStarts(n + 1, 0);
    int unsplit = 0;
    for (std::size_t i = 0; i < n && field == FieldRule::Rounded; ++i) {
        split[i] = SplitRow(weights_ + i * n, n_, delicate, halves) &&
                           delicate.size() <= fewDelicate && length + delicate.size() <= most
                       ? 1
                       : 0;
        unsplit += split[i] == 0 ? 1 : 0;
        if (split[i] != 0) {
            rowHalves.insert(rowHalves.end(), halves.begin(), halves.end());
        }
        halfStarts[i + 1] = rowHalves.size();
        if (split[i] != 0 && !delicate.empty()) {
            splitRows_[i] = static_cast<int>(delicateStarts_.size());
            delicateStarts_.push_back(static_cast<std::int32_t>(delicate_.size()));
            segmentSlots_.push_back(static_cast<std::int32_t>(length));
            delicate_.insert(delicate_.end(), delicate.begin(), delicate.end());
            for (const int j : delicate) {
                delicateWeights_.push_back(weights_[i * n + static_cast<std::size_t>(j)]);
            }
            length += delicate.size();
        }
    }
    delicateStarts_.push_back(static_cast<std::int32_t>(delicate_.size()));
    // Each column padded with zeros to a whole number of sixteen places, so that adding one
    // runs in whole vectors; the places past `length` stay 0 in the sums.
    const std::size_t stride = (length + 15) / 16 * 16;
    length_ = static_cast<int>(stride);
    columns_.assign(n * stride, 0.0f);
    rowSums_.assign(stride, 0.0);
    h_.assign(stride, 0.0f);
    // Symmetric weights have their columns in their rows: written in order, not across. Row
    // i's terms then land in the other rows' places, so each is written as a row that splits
    // takes it; the rows not kept never read theirs.
    const bool inRows = shape.Symmetric && length == n && rowHalves.empty();
    // A row's terms are read in order; written straight into their columns, each would take
    // a cache line of its own. So the rows of a block that keep one place gather their terms
    // first, and those go into the columns together, sixteen to a line.
    constexpr std::size_t block = 16;
    std::vector<float> blockTerms(inRows ? 0 : block * n);
    std::vector<std::size_t> unkept;
    for (std::size_t i0 = 0; i0 < n; i0 += block) {
        const std::size_t rows = std::min(block, n - i0);
        for (std::size_t i = i0; i < i0 + rows; ++i) {
            const float* row = weights_ + i * n;
            const int splitAt = splitRows_[i];
            const auto at = static_cast<std::size_t>(std::max(splitAt, 0));
            std::size_t next = splitAt < 0 ? 0 : static_cast<std::size_t>(delicateStarts_[at]);
            const std::size_t last =
                splitAt < 0 ? 0 : static_cast<std::size_t>(delicateStarts_[at + 1]);
            float* gathered = inRows || splitAt >= 0 ? nullptr : &blockTerms[(i - i0) * n];
            std::size_t slot = i;
            std::size_t half = halfStarts[i];
            double sum = 0.0;
            double size = 0.0;
            for (std::size_t j = 0; j < n; ++j) {
                const float w = row[j];
                float term = w;
                if (field == FieldRule::Exact) {
                    size += std::fabs(static_cast<double>(w));
                } else {
                    term = (split[i] != 0 || inRows) && std::isfinite(w) ? Whole(w) : 0.0f;
                    if (half < halfStarts[i + 1] &&
                        static_cast<std::size_t>(rowHalves[half].first) == j) {
                        term = rowHalves[half].second;
                        ++half;
                    }
                }
                if (next < last && static_cast<std::size_t>(delicate_[next]) == j) {
                    // A delicate term: added by the definition; the next segment starts after
                    // it.
                    rowSums_[slot] = sum;
                    slot = static_cast<std::size_t>(segmentSlots_[at]) +
                           (next - static_cast<std::size_t>(delicateStarts_[at]));
                    sum = 0.0;
                    ++next;
                    continue;
                }
                if (gathered != nullptr) {
                    gathered[j] = term;
                } else {
                    columns_[inRows ? i * stride + j : j * stride + slot] = term;
                }
                sum += term;
            }
            rowSums_[slot] = sum;
            const bool kept =
                field == FieldRule::Exact ? std::isfinite(size) : split[i] != 0 && splitAt < 0;
            kept_[i] = kept;
            if (!kept) {
                others_.push_back(static_cast<int>(i));
            }
            if (!kept && splitAt < 0) {
                unkept.push_back(i);
            }
            // 2^-53 for each rounding, a hundredth more for the rounding of the bound itself.
            unitError_[i] = kept ? size * 0x1p-24 * 1.01 : 0.0;
            nearZero_[i] = static_cast<float>(unitError_[i] * 1.001);
        }
        if (inRows) {
            continue;
        }
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t i = i0; i < i0 + rows; ++i) {
                if (splitRows_[i] < 0) {
                    columns_[j * stride + i] = blockTerms[(i - i0) * n + j];
                }
            }
        }
    }
    // The places of the rows not kept (nor split) hold 0; in symmetric weights other rows'
    // terms were written there.
    for (std::size_t j = 0; j < n && !unkept.empty(); ++j) {
        for (const std::size_t i : unkept) {
            columns_[j * stride + i] = 0.0f;
        }
    }
    if (field != FieldRule::Rounded) {
        return;
    }
    // Many rows formed term by term: their fields come from the kernels of the two-phase rule
    // all at once, where they may run.
    wholeFields_ = static_cast<std::size_t>(unsplit) * 8 > n &&
                   detail::BestKernels() != detail::Kernels::Plain && shape.FitsKernels();
    if (wholeFields_) {
        fields_.resize(n);
    }
    // The whole effects are mostly 0 once more than a few patterns are stored: the columns'
    // others are then added one by one.
    const auto effects = static_cast<std::size_t>(
        std::count_if(columns_.begin(), columns_.end(), [](float e) { return e != 0.0f; }));
    if (effects > n * length / 8) {
        return;
    }
    for (std::size_t j = 0; j < n; ++j) {
        starts_.push_back(static_cast<std::int32_t>(sparse_.size()));
        for (std::size_t i = 0; i < length; ++i) {
            const float e = columns_[j * stride + i];
            if (e != 0.0f) {
                sparse_.push_back(static_cast<std::int32_t>(i));
                signs_.push_back(e);
            }
        }
    }
    starts_.push_back(static_cast<std::int32_t>(sparse_.size()));
    columns_.clear();
}

// h += column j times scale, the column whole or, where the columns are kept so, its entries
// one by one.
void DiscreteRuns::AddChange(int j, float scale) {
    const auto at = static_cast<std::size_t>(j);
    if (starts_.empty()) {
        detail::AddColumns(h_.data(), columns_.data(), length_, &j, &scale, 1);
    } else {
        for (auto k = static_cast<std::size_t>(starts_[at]);
             k < static_cast<std::size_t>(starts_[at + 1]); ++k) {
            h_[static_cast<std::size_t>(sparse_[k])] += signs_[k] * scale;
        }
    }
    ++adds_;
}

// h += the first `count` columns of which_ times scales_, in their order: the whole columns in
// one pass.
void DiscreteRuns::AddChanges(int count) {
    if (!starts_.empty()) {
        for (int e = 0; e < count; ++e) {
            AddChange(which_[static_cast<std::size_t>(e)], scales_[static_cast<std::size_t>(e)]);
        }
        return;
    }
    detail::AddColumns(h_.data(), columns_.data(), length_, which_.data(), scales_.data(), count);
    adds_ += count;
}

int DiscreteRuns::KeptRows() const {
    return n_ - static_cast<int>(others_.size());
}

void DiscreteRuns::AllStates() {
    // The signs of the kept sums side by side; then the rows not kept, and the kept ones too
    // near zero, by their definition.
    detail::SignsOf(next_.data(), h_.data(), n_);
    for (const int i : others_) {
        next_[static_cast<std::size_t>(i)] = detail::StateOfExactField(DirectField(i));
    }
    if (field_ != FieldRule::Exact) {
        return;
    }
    const auto roundings = static_cast<float>(2 * n_ + adds_ + 2);
    for (std::size_t k = 0; k < next_.size(); ++k) {
        if (std::fabs(h_[k]) <= nearZero_[k] * roundings && kept_[k] != 0) {
            next_[k] = detail::StateOfExactField(DirectField(static_cast<int>(k)));
        }
    }
}

double DiscreteRuns::DirectField(int i) const {
    const float* row = weights_ + static_cast<std::size_t>(i) * static_cast<std::size_t>(n_);
    if (field_ == FieldRule::Exact) {
        return detail::ExactFieldOfRow(row, inputs_.data(), n_);
    }
    const int split = splitRows_[static_cast<std::size_t>(i)];
    if (split < 0) {
        return detail::SaturatedFieldOfRow(row, inputs_.data(), n_, true);
    }
    // The sums of whole effects kept for the segments around its delicate terms, each of
    // those added as the definition adds it.
    const auto at = static_cast<std::size_t>(split);
    const auto first = static_cast<std::size_t>(delicateStarts_[at]);
    const auto slots = static_cast<std::size_t>(segmentSlots_[at]);
    // The sums stay within +-32767 (SplitRow), where adding and taking away 1.5 2^23 rounds
    // to the nearest whole number, halves to even, as SaturatedRoundField does.
    constexpr float whole = 0x1.8p23f;
    float h = h_[static_cast<std::size_t>(i)];
    for (std::size_t k = first; k < static_cast<std::size_t>(delicateStarts_[at + 1]); ++k) {
        const auto j = static_cast<std::size_t>(delicate_[k]);
        h = ((h + delicateWeights_[k] * inputs_[j]) + whole) - whole;
        h += h_[slots + (k - first)];
    }
    return h;
}

// h = sum over j of column j times x(j), from the row sums: -R plus twice the columns of the
// inputs +1, or +R less twice those of -1, whichever are fewer. Every step is exact in a kept
// row.
void DiscreteRuns::FullFields() {
    const auto positive = static_cast<int>(std::count(x_.begin(), x_.end(), std::int16_t{1}));
    const bool fromBelow = positive <= n_ - positive;
    int count = 0;
    for (int j = 0; j < n_; ++j) {
        if ((x_[static_cast<std::size_t>(j)] == 1) == fromBelow) {
            which_[static_cast<std::size_t>(count)] = j;
            scales_[static_cast<std::size_t>(count)] = fromBelow ? 2.0f : -2.0f;
            ++count;
        }
    }
    for (std::size_t i = 0; i < h_.size(); ++i) {
        const double sum = rowSums_[i];
        h_[i] = static_cast<float>(fromBelow ? -sum : sum);
    }
    adds_ = 0;
    AddChanges(count);
}

void DiscreteRuns::Run(std::span<const std::int16_t> start, UpdateTiming timing, int stepLimit,
                       DiscreteRun& run) {
    std::copy(start.begin(), start.end(), x_.begin());
    detail::StatesToFloats(inputs_.data(), x_.data(), n_);
    // The first fields depend on the start alone: a run from the start before takes its own.
    if (x_ == firstStart_) {
        std::copy(firstFields_.begin(), firstFields_.end(), h_.begin());
        adds_ = firstAdds_;
    } else {
        FullFields();
        firstStart_ = x_;
        firstFields_ = h_;
        firstAdds_ = adds_;
    }
    if (timing == UpdateTiming::Parallel) {
        Parallel(stepLimit, run);
    } else {
        Sequential(stepLimit, run);
    }
}

void DiscreteRuns::Parallel(int stepLimit, DiscreteRun& run) {
    run.End = RunEnd::StepLimit;
    for (int step = 1; step <= stepLimit; ++step) {
        if (wholeFields_) {
            detail::LanesOf(detail::BestKernels())
                .AllFields(detail::RowsOf(*net_), inputs_.data(), fields_.data());
            for (int i = 0; i < n_; ++i) {
                const auto k = static_cast<std::size_t>(i);
                next_[k] =
                    detail::StateOfField(kept_[k] != 0 ? static_cast<int>(h_[k]) : fields_[k]);
            }
        } else {
            AllStates();
        }
        run.Steps = step;
        run.Previous = x_;
        if (next_ == x_) {
            run.End = RunEnd::FixedPoint;
            run.State = x_;
            return;
        }
        if (step >= 2 && next_ == back2_) {
            run.End = RunEnd::TwoCycle;
            run.State = next_;
            return;
        }
        // Where most states change (as between a state and near its opposite), the new fields
        // are minus the old ones plus twice the columns of the states that stay: fewer columns
        // to add. Every place of the columns is a sum of terms times the states, so each is
        // exact under the rounded field, and under the exact field the negation adds no
        // rounding to the bound.
        const std::int16_t* next = next_.data();
        const std::int16_t* x = x_.data();
        const bool turned = 2 * detail::CountDifferent(next, x, n_) > n_;
        if (turned) {
            detail::Negate(h_.data(), length_);
        }
        // Each column written in place and kept or not by the count, without a branch: which
        // states change is not to be foreseen.
        int* which = which_.data();
        float* scales = scales_.data();
        int count = 0;
        for (int j = 0; j < n_; ++j) {
            which[count] = j;
            scales[count] = static_cast<float>(turned ? 2 * next[j] : next[j] - x[j]);
            count += (next[j] != x[j]) != turned ? 1 : 0;
        }
        detail::StatesToFloats(inputs_.data(), next, n_);
        AddChanges(count);
        back2_.swap(x_);
        x_.swap(next_);
    }
    run.State = x_;
}

void DiscreteRuns::Sequential(int stepLimit, DiscreteRun& run) {
    if (field_ == FieldRule::Exact) {
        Sweeps<FieldRule::Exact>(stepLimit, run);
    } else {
        Sweeps<FieldRule::Rounded>(stepLimit, run);
    }
}

template <FieldRule Field>
void DiscreteRuns::Sweeps(int stepLimit, DiscreteRun& run) {
    // The scratch keeps its size through a run.
    const std::uint8_t* kept = kept_.data();
    const float* h = h_.data();
    const double* unitError = unitError_.data();
    std::int16_t* x = x_.data();
    float* inputs = inputs_.data();
    run.End = RunEnd::StepLimit;
    for (int step = 1; step <= stepLimit; ++step) {
        next_ = x_;  // the states at the start of the sweep
        bool changed = false;
        // The kept sum is within (n + adds) roundings of the exact one, and EightLaneSum within
        // n: beyond both the two have the sign of the exact sum; nearer zero the definition
        // decides. Under the rounded field a kept sum is the field, a whole number.
        auto roundings = static_cast<double>(2 * n_ + adds_ + 2);
        for (int i = 0; i < n_; ++i) {
            const float field = h[i];
            std::int16_t s = 0;
            if (kept[i] == 0 ||
                (Field == FieldRule::Exact && !(std::fabs(field) > unitError[i] * roundings))) {
                s = detail::StateOfExactField(DirectField(i));
            } else {
                // From the sign bit, without a branch: a field is as likely below zero as
                // above. The field here is a number, and adding +0 turns a -0 into +0.
                const auto below = BitCast<std::uint32_t>(field + 0.0f) >> 31;
                s = static_cast<std::int16_t>(1 - 2 * static_cast<int>(below));
            }
            if (s != x[i]) {
                AddChange(i, static_cast<float>(s - x[i]));
                x[i] = s;
                inputs[i] = s;
                changed = true;
                roundings = static_cast<double>(2 * n_ + adds_ + 2);
            }
        }
        run.Steps = step;
        run.Previous = next_;
        if (!changed) {
            run.End = RunEnd::FixedPoint;
            run.State = x_;
            return;
        }
        if (step >= 2 && x_ == back2_) {
            run.End = RunEnd::TwoCycle;
            run.State = x_;
            return;
        }
        back2_.swap(next_);
    }
    run.State = x_;
}

}  // namespace mnemora
