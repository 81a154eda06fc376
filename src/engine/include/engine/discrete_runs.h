// Runs of the discrete dynamics to rest over weights that stay the same: what the lab's capacity
// experiment does for every stored pattern, many times over one matrix.
//
// A run presses Update until the states repeat after one step (a fixed point) or two (a
// 2-cycle), or a step limit is reached, exactly as UpdateStep over a SizedNetwork with the same
// field does it step by step: the same states after every step, bit for bit. It gets there with
// less work. Rows keep their fields, and a state that changes adds its column to them. Under
// the rounded field, with inputs of +-1, the field of a row without a delicate weight is the
// sum of the whole effects of its terms (lane_kernels.h), a small whole number that any order
// gives exactly, whatever the size of the weights; the other rows are formed afresh whenever
// they are needed: the sums of whole effects between their delicate weights, which are added
// term by term (and the whole row term by term where its field could reach the saturation or
// it has many delicate weights).
// Under the exact field the kept sum differs from the exact sum of the terms by a few roundings
// of single precision, and the exact field's own sum (EightLaneSum) by fewer of double
// precision: where the kept sum lies further from zero than both bounds together, it has the
// field's sign, which is all a discrete step reads; nearer zero the field is summed afresh in
// its defined order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/field_choice.h"
#include "engine/sized_network.h"
#include "engine/update_step.h"

namespace mnemora {

/// How a run to rest ended.
enum class RunEnd {
    FixedPoint,  ///< one Update changed no state
    TwoCycle,    ///< an Update brought back the states of two Updates before
    StepLimit,   ///< the step limit was reached first
};

/// What a run to rest came to.
struct DiscreteRun {
    RunEnd End = RunEnd::StepLimit;
    /// Update presses made, the one that showed the repeat included.
    int Steps = 0;
    /// The states at the end.
    std::vector<std::int16_t> State;
    /// The states one press before the end: in a 2-cycle, its other state.
    std::vector<std::int16_t> Previous;
};

/// Runs to rest over the weights of one network, made ready once.
class DiscreteRuns {
  public:
    /// Prepares runs over `net`'s weights with the field `field`. Keeps a reference to `net`'s
    /// weights, which must stay as they are while the runs are made; reads nothing else of it.
    DiscreteRuns(const SizedNetwork& net, FieldRule field);
    /// The same with the weights' shape known (ShapeOfWeights(net), as it must be).
    DiscreteRuns(const SizedNetwork& net, FieldRule field, const WeightsShape& shape);

    /// From `start` (N states, each +1 or -1), presses Update with `timing` until the states
    /// are those of one press before (FixedPoint) or, from the second press on, of two presses
    /// before (TwoCycle), or `stepLimit` presses have been made (StepLimit). The states after
    /// every press are those of UpdateStep(net, timing, Discrete, {field, ShapeOfWeights(net)}).
    /// Writes `run`; changes nothing else but this object's scratch. Runs from the start of
    /// the run before (under another timing, say) take its first fields instead of forming them
    /// again.
    void Run(std::span<const std::int16_t> start, UpdateTiming timing, int stepLimit,
             DiscreteRun& run);

    /// Rows whose field is kept as a sum (the others are formed afresh), for the benchmarks and
    /// tests.
    int KeptRows() const;

  private:
    void AllStates();
    void AddChanges(int count);
    void AddChange(int j, float scale);
    double DirectField(int i) const;
    void FullFields();
    void Parallel(int stepLimit, DiscreteRun& run);
    void Sequential(int stepLimit, DiscreteRun& run);
    template <FieldRule Field>
    void Sweeps(int stepLimit, DiscreteRun& run);

    int n_;
    FieldRule field_;
    const SizedNetwork* net_;
    const float* weights_;
    // Column j of the kept rows' terms (weights under the exact field, whole effects under the
    // rounded one) at columns_[j * length_]; the others' entries are 0. Under the rounded field
    // a row is kept when every one of its terms adds its whole effect, nearbyint(w) times the
    // input, whatever the field before it. A row not kept for a few delicate terms (near a
    // half-integer, where the field's rounding depends on the field before them) splits:
    // splitRows_[i] is the k-th such row, or -1; its delicate terms are at delicate_[d] for d
    // from delicateStarts_[k] to before delicateStarts_[k + 1]. Its entry i of the columns
    // holds the whole effects before the first, and each segment after a delicate term has
    // its own entry from segmentSlots_[k] on, after the n rows'; then zeros, up to length_
    // entries in all, a multiple of 16. The field of such a row is its segments' sums with the
    // delicate terms added between them as the definition adds them.
    int length_ = 0;
    std::vector<float> columns_;
    std::vector<int> splitRows_;
    std::vector<int> delicate_;
    std::vector<float> delicateWeights_;  // the weight of each delicate term
    std::vector<std::int32_t> delicateStarts_;
    std::vector<std::int32_t> segmentSlots_;
    // Under the rounded field, when few terms have an effect: column j's entries with one, at
    // sparse_[starts_[j]] on, each with its effect in the same place of signs_; none of it
    // when the columns are used whole.
    std::vector<std::int32_t> starts_;
    std::vector<std::int32_t> sparse_;
    std::vector<float> signs_;
    // Whether a parallel step forms every rounded field on the vector kernels, for the many
    // rows not split, into fields_.
    bool wholeFields_ = false;
    std::vector<std::int16_t> fields_;
    // The sums of the entries of each place of the columns.
    std::vector<double> rowSums_;
    std::vector<std::uint8_t> kept_;
    std::vector<int> others_;
    // Scratch of a run.
    std::vector<std::int16_t> x_;
    std::vector<float> inputs_;
    std::vector<std::int16_t> next_;
    std::vector<std::int16_t> back2_;
    std::vector<float> h_;
    // Per kept row under the exact field: the sum of its weights' magnitudes times 2^-24 (and
    // a little), the most one rounding of a single-precision sum of its terms can be off.
    std::vector<double> unitError_;
    // The same in single precision, rounded up: below it times the roundings a kept sum is too
    // near zero to trust its sign.
    std::vector<float> nearZero_;
    // Columns added to h_ since the fields were formed.
    long adds_ = 0;
    // The start of the last run, its fields before the first step and their adds_.
    std::vector<std::int16_t> firstStart_;
    std::vector<float> firstFields_;
    long firstAdds_ = 0;
    // The columns a step adds and their scales, n places.
    std::vector<int> which_;
    std::vector<float> scales_;
};

}  // namespace mnemora
