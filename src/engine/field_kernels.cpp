#include "engine/field_kernels.h"

#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#define MNEMORA_AVX2 __attribute__((target("avx2")))
#endif

namespace mnemora::detail {

#if defined(__x86_64__)

bool VectorKernelsAvailable() {
    return __builtin_cpu_supports("avx2");
}

namespace {

// A row of the weights holds 156 floats: vectors 0 .. 18 are whole, vector 19 holds the
// last four and must not read past the row's end (the last row ends the matrix).
constexpr int kVectors = 20;

MNEMORA_AVX2 inline __m256 LoadEight(const float* row, int k) {
    if (k == kVectors - 1) {
        return _mm256_maskload_ps(row + 152, _mm256_setr_epi32(-1, -1, -1, -1, 0, 0, 0, 0));
    }
    return _mm256_loadu_ps(row + 8 * k);
}

MNEMORA_AVX2 inline void StoreEight(float* row, int k, __m256 v) {
    if (k == kVectors - 1) {
        _mm256_maskstore_ps(row + 152, _mm256_setr_epi32(-1, -1, -1, -1, 0, 0, 0, 0), v);
    } else {
        _mm256_storeu_ps(row + 8 * k, v);
    }
}

// Fields of the 80 rows from vector First on. The matrix is symmetric, so column j is row j
// and holds the j-th term of 80 consecutive rows side by side; each lane runs one row's
// chain: term, add, round to nearest-even, in the order of j, exactly as LocalField does.
// The field is held as a float: it is an integer, and a rounded -0 becomes 0 on conversion.
template <int First>
MNEMORA_AVX2 void FieldsOfEightyRows(const Network& net, const Inputs& x, float* out) {
    __m256 h[10];
#pragma GCC unroll 10
    for (int k = 0; k < 10; ++k) {
        h[k] = _mm256_setzero_ps();
    }
    for (int j = 0; j < NeuronCount; ++j) {
        const float* column = net.Weights[j].data();
        const __m256 xj = _mm256_set1_ps(x[j]);
#pragma GCC unroll 10
        for (int k = 0; k < 10; ++k) {
            const __m256 term = _mm256_mul_ps(LoadEight(column, First + k), xj);
            h[k] = _mm256_round_ps(_mm256_add_ps(h[k], term),
                                   _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        }
    }
#pragma GCC unroll 10
    for (int k = 0; k < 10; ++k) {
        _mm256_storeu_ps(out + 8 * (First + k), h[k]);
    }
}

// Fields of the rows of V vectors from First on, as FieldsOfEightyRows, and per row the
// least distance, in units of the last place, of a weight's magnitude from 0.5.
template <int First, int V>
MNEMORA_AVX2 void FieldsAndDistances(const Network& net, const Inputs& x, float* out,
                                     std::uint32_t* distance) {
    const __m256i magnitude = _mm256_set1_epi32(0x7FFFFFFF);
    const __m256i half = _mm256_set1_epi32(0x3F000000);  // the bits of 0.5f
    __m256 h[V];
    __m256i d[V];
#pragma GCC unroll 10
    for (int k = 0; k < V; ++k) {
        h[k] = _mm256_setzero_ps();
        d[k] = _mm256_set1_epi32(-1);
    }
    for (int j = 0; j < NeuronCount; ++j) {
        const float* column = net.Weights[j].data();
        const __m256 xj = _mm256_set1_ps(x[j]);
#pragma GCC unroll 10
        for (int k = 0; k < V; ++k) {
            const __m256 w = LoadEight(column, First + k);
            h[k] = _mm256_round_ps(_mm256_add_ps(h[k], _mm256_mul_ps(w, xj)),
                                   _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            const __m256i size = _mm256_and_si256(_mm256_castps_si256(w), magnitude);
            d[k] = _mm256_min_epu32(d[k], _mm256_abs_epi32(_mm256_sub_epi32(size, half)));
        }
    }
#pragma GCC unroll 10
    for (int k = 0; k < V; ++k) {
        _mm256_storeu_ps(out + 8 * (First + k), h[k]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(distance + 8 * (First + k)), d[k]);
    }
}

// The tally of eight terms (see TermTally). With E = 2^-15, r1 = round(t + E) and
// r2 = round(t - E) (to nearest-even, both sums exact near one half) agree on the whole
// effect, -1, 0 or +1, for every |t| at least E away from one half, and differ by exactly
// one (r1 - r2 = 1) for every term closer than E: the delicate ones. The tally of a term is
// r1 + 1024 * (r1 - r2).
MNEMORA_AVX2 inline __m256 TallyOfTerms(__m256 w, __m256 xj) {
    constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    const __m256 e = _mm256_set1_ps(0x1p-15f);
    const __m256 term = _mm256_mul_ps(w, xj);
    const __m256 r1 = _mm256_round_ps(_mm256_add_ps(term, e), kNearest);
    const __m256 r2 = _mm256_round_ps(_mm256_sub_ps(term, e), kNearest);
    const __m256 delicate = _mm256_mul_ps(_mm256_sub_ps(r1, r2), _mm256_set1_ps(1024.0f));
    return _mm256_add_ps(r1, delicate);
}

// Tallies of the terms j >= i of the rows i of V vectors from vector First on, kept in
// registers while the columns pass. Columns inside the block also reach rows after j, which
// are masked off.
template <int First, int V>
MNEMORA_AVX2 void TallyUpperBlock(const Network& net, const Inputs& x, float* out) {
    constexpr int r0 = 8 * First;
    __m256 acc[V];
    __m256 row[V];
#pragma GCC unroll 10
    for (int k = 0; k < V; ++k) {
        acc[k] = _mm256_setzero_ps();
        row[k] = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
        row[k] = _mm256_add_ps(row[k], _mm256_set1_ps(static_cast<float>(r0 + 8 * k)));
    }
    int j = r0;
    for (; j < r0 + 8 * V && j < NeuronCount; ++j) {
        const float* column = net.Weights[j].data();
        const __m256 xj = _mm256_set1_ps(x[j]);
        const __m256 jv = _mm256_set1_ps(static_cast<float>(j));
#pragma GCC unroll 10
        for (int k = 0; k < V; ++k) {
            const __m256 t = TallyOfTerms(LoadEight(column, First + k), xj);
            acc[k] = _mm256_add_ps(acc[k], _mm256_and_ps(t, _mm256_cmp_ps(row[k], jv, _CMP_LE_OQ)));
        }
    }
    for (; j < NeuronCount; ++j) {
        const float* column = net.Weights[j].data();
        const __m256 xj = _mm256_set1_ps(x[j]);
#pragma GCC unroll 10
        for (int k = 0; k < V; ++k) {
            acc[k] = _mm256_add_ps(acc[k], TallyOfTerms(LoadEight(column, First + k), xj));
        }
    }
#pragma GCC unroll 10
    for (int k = 0; k < V; ++k) {
        _mm256_store_ps(out + 8 * (First + k), acc[k]);
    }
}

}  // namespace

MNEMORA_AVX2 void AllFieldsVector(const Network& net, const Inputs& x, Fields& field) {
    alignas(32) float h[160];
    FieldsOfEightyRows<0>(net, x, h);
    FieldsOfEightyRows<10>(net, x, h);
    for (int i = 0; i < NeuronCount; ++i) {
        field[i] = static_cast<std::int16_t>(h[i]);
    }
}

MNEMORA_AVX2 void StartDiscreteSweep(const Network& net, const Inputs& x, DiscreteSweep& sweep) {
    alignas(32) std::uint32_t distance[160];
    float* field = sweep.field.data();
    FieldsAndDistances<0, 5>(net, x, field, distance);
    FieldsAndDistances<5, 5>(net, x, field, distance);
    FieldsAndDistances<10, 5>(net, x, field, distance);
    FieldsAndDistances<15, 5>(net, x, field, distance);
    // Below 0.5 a unit in the last place is 2^-25 and above it 2^-24: 1024 units reach
    // 2^-15 below and 2^-14 above.
    for (int i = 0; i < 160; ++i) {
        sweep.delicate[i] = distance[i] <= 1024;
    }
}

MNEMORA_AVX2 void ChangeDiscreteInput(const Network& net, int j, float delta,
                                      DiscreteSweep& sweep) {
    float* field = sweep.field.data();
    const float* column = net.Weights[j].data();
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 change = _mm256_set1_ps(delta);
    for (int k = (j + 1) / 8; k < kVectors; ++k) {
        const __m256 w = LoadEight(column, k);
        // delta * sign(w) where |w| > 0.5, else 0.
        const __m256 whole = _mm256_cmp_ps(_mm256_andnot_ps(signBit, w), half, _CMP_GT_OQ);
        const __m256 step = _mm256_xor_ps(change, _mm256_and_ps(signBit, w));
        _mm256_store_ps(field + 8 * k,
                        _mm256_add_ps(_mm256_load_ps(field + 8 * k), _mm256_and_ps(whole, step)));
    }
}

MNEMORA_AVX2 void TallyUpperTerms(const Network& net, const Inputs& x, TermTally& tally) {
    float* acc = tally.value.data();
    TallyUpperBlock<0, 8>(net, x, acc);
    TallyUpperBlock<8, 8>(net, x, acc);
    TallyUpperBlock<16, 4>(net, x, acc);
}

MNEMORA_AVX2 void TallyColumn(const Network& net, int j, float xj, TermTally& tally) {
    float* acc = tally.value.data();
    const float* column = net.Weights[j].data();
    const __m256 x = _mm256_set1_ps(xj);
    for (int k = (j + 1) / 8; k < kVectors; ++k) {
        const __m256 t = TallyOfTerms(LoadEight(column, k), x);
        _mm256_store_ps(acc + 8 * k, _mm256_add_ps(_mm256_load_ps(acc + 8 * k), t));
    }
}

// LearnHebb eight weights at a time, each lane doing exactly the two rounded assignments.
// The product of the states is formed as an integer and then converted, as in the plain
// loop, so that a zero product is +0 whatever the signs.
MNEMORA_AVX2 void LearnHebbVector(Network& net) {
    const float older = static_cast<float>(net.PatternCount - 1);
    const float n = static_cast<float>(net.PatternCount);
    alignas(32) std::int32_t states[160] = {};
    for (int j = 0; j < NeuronCount; ++j) {
        states[j] = net.State[j];
    }
    const __m256 olderV = _mm256_set1_ps(older);
    const __m256 nV = _mm256_set1_ps(n);
    for (int i = 0; i < NeuronCount; ++i) {
        float* row = net.Weights[i].data();
        const __m256i si = _mm256_set1_epi32(net.State[i]);
        for (int k = 0; k < kVectors; ++k) {
            const __m256i sj = _mm256_load_si256(reinterpret_cast<const __m256i*>(states + 8 * k));
            // sign(sj, si) = sj * si for si in {-1, 0, +1}.
            const __m256 product = _mm256_cvtepi32_ps(_mm256_sign_epi32(sj, si));
            const __m256 sum = _mm256_add_ps(_mm256_mul_ps(olderV, LoadEight(row, k)), product);
            StoreEight(row, k, _mm256_div_ps(sum, nV));
        }
    }
}

#else  // not x86-64: the plain loops only

bool VectorKernelsAvailable() {
    return false;
}
void AllFieldsVector(const Network&, const Inputs&, Fields&) {}
void LearnHebbVector(Network&) {}
void TallyUpperTerms(const Network&, const Inputs&, TermTally&) {}
void StartDiscreteSweep(const Network&, const Inputs&, DiscreteSweep&) {}
void ChangeDiscreteInput(const Network&, int, float, DiscreteSweep&) {}
void TallyColumn(const Network&, int, float, TermTally&) {}

#endif

}  // namespace mnemora::detail
