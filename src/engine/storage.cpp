#include "engine/storage.h"

#include "field_kernels.h"

namespace mnemora {

StoreResult StorePattern(Network& net, const CellGrid& grid) {
    if (net.PatternCount == MaxPatternCount) {
        return StoreResult::MemoryFull;
    }
    ++net.PatternCount;
    ReadStateFromCells(net, grid);
    LearnHebb(net);
    return StoreResult::Stored;
}

void LearnHebb(Network& net) {
    detail::LearnHebb(net, detail::BestKernels());
}

void detail::LearnHebb(Network& net, Kernels kernels) {
    LearnHebb(RowsOf(net), net.State.data(), net.PatternCount, kernels);
}

void detail::LearnHebb(Rows weights, const std::int16_t* state, long count, Kernels kernels) {
    if (kernels != Kernels::Plain) {
        LanesOf(kernels).LearnHebb(weights, state, count);
        return;
    }
    const float older = static_cast<float>(count - 1);
    const float n = static_cast<float>(count);
    for (int i = 0; i < weights.N; ++i) {
        float* row = weights.Row(i);
        const int si = state[i];
        for (int j = 0; j < weights.N; ++j) {
            // Two stored assignments: the sum is rounded to single precision before the
            // division, exactly as a running average kept in a float array would be.
            const float sum = older * row[j] + static_cast<float>(si * state[j]);
            row[j] = sum / n;
        }
    }
}

}  // namespace mnemora
