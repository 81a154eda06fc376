// The projection rule: the patterns made orthonormal, then W = Q Q^T (learning_rules.h), grown
// one pattern at a time.
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/learning_rules.h"
#include "lane_clones.h"

namespace mnemora {

namespace {

typedef double Doubles4 __attribute__((vector_size(32)));

// sums[k] += q[k] * qi for k < count: one column's products with neuron i's entry, added to
// the running sums of row i in the columns' order.
MNEMORA_LANE_CLONES void AddProducts(double* sums, const double* q, double qi, int count) {
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        Doubles4 s;
        Doubles4 v;
        __builtin_memcpy(&s, sums + k, sizeof s);
        __builtin_memcpy(&v, q + k, sizeof v);
        s += v * qi;
        __builtin_memcpy(sums + k, &s, sizeof s);
    }
    for (; k < count; ++k) {
        sums[k] += q[k] * qi;
    }
}

}  // namespace

GrowingProjection::GrowingProjection(int n)
    : n_(n), sums_(static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) {}

bool GrowingProjection::Add(std::span<const std::int16_t> pattern) {
    const auto n = static_cast<std::size_t>(n_);
    std::vector<double> v(pattern.begin(), pattern.end());
    // Classical Gram-Schmidt, twice: what a first pass leaves of the earlier directions
    // through rounding, the second takes out.
    const std::size_t count = columns_.size() / n;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t c = 0; c < count; ++c) {
            const double* q = columns_.data() + c * n;
            double along = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                along += q[k] * v[k];
            }
            for (std::size_t k = 0; k < n; ++k) {
                v[k] -= along * q[k];
            }
        }
    }
    double squared = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        squared += v[k] * v[k];
    }
    ++offered_;
    if (squared < DependenceTolerance * static_cast<double>(n)) {
        dependent_.push_back(offered_ - 1);
        return false;
    }
    const double length = std::sqrt(squared);
    for (std::size_t k = 0; k < n; ++k) {
        v[k] /= length;
    }
    columns_.insert(columns_.end(), v.begin(), v.end());
    // Row i's sums over j >= i take the new column's products, after those of the columns
    // before it: each weight one running sum over the columns in their order.
    for (std::size_t i = 0; i < n; ++i) {
        AddProducts(sums_.data() + i * n + i, v.data() + i, v[i], n_ - static_cast<int>(i));
    }
    return true;
}

void GrowingProjection::Store(WeightMatrix weights) const {
    const auto n = static_cast<std::size_t>(n_);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i; j < n; ++j) {
            const auto w = static_cast<float>(sums_[i * n + j]);
            weights.At(static_cast<int>(i), static_cast<int>(j)) = w;
            weights.At(static_cast<int>(j), static_cast<int>(i)) = w;
        }
    }
}

ProjectionOutcome LearnProjection(WeightMatrix weights, PatternList patterns) {
    GrowingProjection projection(weights.N);
    for (int p = 0; p < patterns.Count(); ++p) {
        projection.Add(patterns.States.subspan(static_cast<std::size_t>(p) * patterns.N,
                                               static_cast<std::size_t>(patterns.N)));
    }
    projection.Store(weights);
    return {projection.Dependent()};
}

}  // namespace mnemora
