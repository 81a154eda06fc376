// Storkey's incremental rule (learning_rules.h).
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/bit_cast.h"
#include "engine/learning_rules.h"
#include "lane_clones.h"

namespace mnemora {

namespace {

typedef float Floats4 __attribute__((vector_size(16)));
typedef double Doubles4 __attribute__((vector_size(32)));
typedef std::int16_t Shorts4 __attribute__((vector_size(8)));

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
        Shorts4 s;
        __builtin_memcpy(&s, pattern + j, sizeof s);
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
// them from a fresh start. The pairs are compared a square of the matrix at a time against its
// mirror, whose rows are first copied out by columns, so that every weight is read along its row.
bool SymmetricWithoutSelfWeights(const WeightMatrix& weights) {
    const int n = weights.N;
    for (int i = 0; i < n; ++i) {
        if (BitCast<std::uint32_t>(weights.At(i, i)) != 0) {
            return false;
        }
    }
    constexpr int kSide = 32;
    std::uint32_t mirror[kSide][kSide];  // mirror[a][b] = W(left + b, top + a)
    for (int top = 0; top < n; top += kSide) {
        const int rows = std::min(kSide, n - top);
        for (int left = top; left < n; left += kSide) {
            const int columns = std::min(kSide, n - left);
            for (int b = 0; b < columns; ++b) {
                const float* row = &weights.At(left + b, top);
                for (int a = 0; a < rows; ++a) {
                    mirror[a][b] = BitCast<std::uint32_t>(row[a]);
                }
            }
            bool same = true;
            for (int a = 0; a < rows; ++a) {
                const float* row = &weights.At(top + a, left);
                for (int b = 0; b < columns; ++b) {
                    same &= BitCast<std::uint32_t>(row[b]) == mirror[a][b];
                }
            }
            if (!same) {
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

// Symmetric weights without self-weights, as the rule leaves them, take a faster road to the
// same bits. Column k is row k, so every H_i gathers its terms k ascending from the rows taken
// one after another, the self-weight's term a zero that changes no sum (none is ever -0). And
// a weight's change reads only its own old value (its mirror's is the same) and the sums, so
// each row changes in place, every weight as the pair's formula gives it. The weights stay
// symmetric without self-weights, so the next pattern's sums gather each row's terms as soon
// as the row has changed, while it is at hand, in the same order k ascending.
void LearnFromSymmetric(WeightMatrix weights, PatternList patterns) {
    const int count = patterns.Count();
    const int n = weights.N;
    auto pattern = [&](int p) {
        return patterns.States.subspan(static_cast<std::size_t>(p) * static_cast<std::size_t>(n),
                                       static_cast<std::size_t>(n));
    };
    std::vector<double> sums(static_cast<std::size_t>(n));
    std::vector<double> next(static_cast<std::size_t>(n));
    const std::span<const std::int16_t> first = pattern(0);
    for (int k = 0; k < n; ++k) {
        AddTerms(sums.data(), &weights.At(k, 0), first[static_cast<std::size_t>(k)], n);
    }
    for (int p = 0; p < count; ++p) {
        const std::span<const std::int16_t> x = pattern(p);
        const bool more = p + 1 < count;
        const std::span<const std::int16_t> after = more ? pattern(p + 1) : x;
        std::fill(next.begin(), next.end(), 0.0);
        for (int i = 0; i < n; ++i) {
            float* row = &weights.At(i, 0);
            const float self = row[i];
            ChangeRow(row, x.data(), sums.data(), x[static_cast<std::size_t>(i)],
                      sums[static_cast<std::size_t>(i)], n);
            row[i] = self;
            if (more) {
                AddTerms(next.data(), row, after[static_cast<std::size_t>(i)], n);
            }
        }
        sums.swap(next);
    }
}

}  // namespace

void LearnStorkey(WeightMatrix weights, std::span<const std::int16_t> pattern) {
    if (SymmetricWithoutSelfWeights(weights)) {
        LearnFromSymmetric(weights, {pattern, weights.N});
    } else {
        LearnPlainly(weights, pattern);
    }
}

void LearnStorkey(WeightMatrix weights, PatternList patterns) {
    const int count = patterns.Count();
    if (count == 0) {
        return;
    }
    if (SymmetricWithoutSelfWeights(weights)) {
        LearnFromSymmetric(weights, patterns);
        return;
    }
    // Weights of another shape may stay so, and are asked again for every pattern.
    for (int p = 0; p < count; ++p) {
        LearnStorkey(weights, patterns.States.subspan(
                                  static_cast<std::size_t>(p) * static_cast<std::size_t>(weights.N),
                                  static_cast<std::size_t>(weights.N)));
    }
}

}  // namespace mnemora
