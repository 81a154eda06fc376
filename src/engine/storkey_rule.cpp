// Storkey's incremental rule (learning_rules.h).
#include <cstring>
#include <vector>

#include "engine/bit_cast.h"
#include "engine/learning_rules.h"
#include "lane_clones.h"

namespace mnemora {

namespace {

typedef float Floats4 __attribute__((vector_size(16)));
typedef double Doubles4 __attribute__((vector_size(32)));
typedef std::int32_t Ints4 __attribute__((vector_size(16)));

// sums[i] += row[i] * x for every i < n: one term of every H_i, the rows' own order kept.
MNEMORA_LANE_CLONES void AddTerms(double* sums, const float* row, double x, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Floats4 w;
        Doubles4 s;
        __builtin_memcpy(&w, row + i, sizeof w);
        __builtin_memcpy(&s, sums + i, sizeof s);
        s += __builtin_convertvector(w, Doubles4) * x;
        __builtin_memcpy(sums + i, &s, sizeof s);
    }
    for (; i < n; ++i) {
        sums[i] += static_cast<double>(row[i]) * x;
    }
}

// Row i's change for every j: with W(j, i) = W(i, j) = w, h_ij = H_i - w xi_j and h_ji = H_j - w
// xi_i, the weight becomes w + (xi_i xi_j - (xi_i h_ji + h_ij xi_j)) / N, rounded to single.
// The caller restores the diagonal.
MNEMORA_LANE_CLONES void ChangeRow(float* row, const std::int16_t* pattern, const double* sums,
                                   double xi, double hi, int n) {
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        Floats4 wf;
        Doubles4 h;
        Ints4 s = {pattern[j], pattern[j + 1], pattern[j + 2], pattern[j + 3]};
        __builtin_memcpy(&wf, row + j, sizeof wf);
        __builtin_memcpy(&h, sums + j, sizeof h);
        const Doubles4 w = __builtin_convertvector(wf, Doubles4);
        const Doubles4 xj = __builtin_convertvector(s, Doubles4);
        const Doubles4 hij = hi - w * xj;
        const Doubles4 hji = h - w * xi;
        const Doubles4 change = (xi * xj - (xi * hji + hij * xj)) / static_cast<double>(n);
        const Floats4 stored = __builtin_convertvector(w + change, Floats4);
        __builtin_memcpy(row + j, &stored, sizeof stored);
    }
    for (; j < n; ++j) {
        const double w = row[j];
        const double xj = pattern[j];
        const double hij = hi - w * xj;
        const double hji = sums[j] - w * xi;
        row[j] = static_cast<float>(w + (xi * xj - (xi * hji + hij * xj)) / n);
    }
}

// Whether the weights are symmetric bit for bit with every self-weight +0, as the rule leaves
// them from a fresh start.
bool SymmetricWithoutSelfWeights(const WeightMatrix& weights) {
    for (int i = 0; i < weights.N; ++i) {
        if (BitCast<std::uint32_t>(weights.At(i, i)) != 0) {
            return false;
        }
        for (int j = i + 1; j < weights.N; ++j) {
            if (BitCast<std::uint32_t>(weights.At(i, j)) !=
                BitCast<std::uint32_t>(weights.At(j, i))) {
                return false;
            }
        }
    }
    return true;
}

// The rule in its written order, for weights of any shape.
void LearnPlainly(WeightMatrix weights, std::span<const std::int16_t> pattern) {
    const int n = weights.N;
    // H_i over the weights before this pattern, the diagonal left out.
    std::vector<double> sums(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double h = 0.0;
        for (int k = 0; k < n; ++k) {
            if (k != i) {
                h += static_cast<double>(weights.At(i, k)) * pattern[k];
            }
        }
        sums[static_cast<std::size_t>(i)] = h;
    }
    // Each pair (i, j) and (j, i) reads only its own two old weights and the sums, so the pair
    // is rewritten together once both changes are known.
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const double xi = pattern[i];
            const double xj = pattern[j];
            const double wij = weights.At(i, j);
            const double wji = weights.At(j, i);
            const double hij = sums[static_cast<std::size_t>(i)] - wij * xj;
            const double hji = sums[static_cast<std::size_t>(j)] - wji * xi;
            // xi_i h_ji + h_ij xi_j and its mirror xi_j h_ij + h_ji xi_i add the same two
            // products, so both changes are equal bit for bit.
            const double intoI = (xi * xj - (xi * hji + hij * xj)) / n;
            const double intoJ = (xj * xi - (xj * hij + hji * xi)) / n;
            weights.At(i, j) = static_cast<float>(wij + intoI);
            weights.At(j, i) = static_cast<float>(wji + intoJ);
        }
    }
}

}  // namespace

// Symmetric weights without self-weights, as the rule leaves them, take a faster road to the
// same bits. Column k is row k, so every H_i gathers its terms k ascending from the rows taken
// one after another, the self-weight's term a zero that changes no sum (none is ever -0). And
// a weight's change reads only its own old value (its mirror's is the same) and the sums, so
// each row changes in place, every weight as the pair's formula gives it.
void LearnStorkey(WeightMatrix weights, std::span<const std::int16_t> pattern) {
    if (!SymmetricWithoutSelfWeights(weights)) {
        LearnPlainly(weights, pattern);
        return;
    }
    const int n = weights.N;
    std::vector<double> sums(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        AddTerms(sums.data(), &weights.At(k, 0), pattern[k], n);
    }
    for (int i = 0; i < n; ++i) {
        float* row = &weights.At(i, 0);
        const float self = row[i];
        ChangeRow(row, pattern.data(), sums.data(), pattern[i], sums[static_cast<std::size_t>(i)],
                  n);
        row[i] = self;
    }
}

}  // namespace mnemora
