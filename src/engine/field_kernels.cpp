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

// The tally of eight terms (see TermTally): +-1 for a whole effect, 0 for none, 512 for a
// delicate term.
MNEMORA_AVX2 inline __m256 TallyOfTerms(__m256 w, __m256 xj) {
    const __m256 signBit = _mm256_set1_ps(-0.0f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 low = _mm256_set1_ps(0.5f - 0x1p-15f);
    const __m256 high = _mm256_set1_ps(0.5f + 0x1p-15f);
    const __m256 term = _mm256_mul_ps(w, xj);
    const __m256 size = _mm256_andnot_ps(signBit, term);
    const __m256 signedOne = _mm256_or_ps(_mm256_and_ps(signBit, term), one);
    const __m256 whole = _mm256_and_ps(_mm256_cmp_ps(size, high, _CMP_GT_OQ), signedOne);
    const __m256 delicate =
        _mm256_and_ps(_mm256_cmp_ps(size, low, _CMP_GE_OQ), _mm256_cmp_ps(size, high, _CMP_LE_OQ));
    return _mm256_add_ps(whole, _mm256_and_ps(delicate, _mm256_set1_ps(512.0f)));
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

MNEMORA_AVX2 void TallyUpperTerms(const Network& net, const Inputs& x, TermTally& tally) {
    float* acc = tally.value.data();
    for (int k = 0; k < kVectors; ++k) {
        _mm256_store_ps(acc + 8 * k, _mm256_setzero_ps());
    }
    const __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    for (int j = 0; j < NeuronCount; ++j) {
        // Column j holds the term j of rows 0 .. j: whole vectors up to the one holding row j,
        // whose rows after j are masked off.
        const float* column = net.Weights[j].data();
        const __m256 xj = _mm256_set1_ps(x[j]);
        const int last = j / 8;
        for (int k = 0; k <= last; ++k) {
            __m256 t = TallyOfTerms(LoadEight(column, k), xj);
            if (k == last) {
                const __m256 row = _mm256_add_ps(lane, _mm256_set1_ps(static_cast<float>(8 * k)));
                t = _mm256_and_ps(
                    t, _mm256_cmp_ps(row, _mm256_set1_ps(static_cast<float>(j)), _CMP_LE_OQ));
            }
            _mm256_store_ps(acc + 8 * k, _mm256_add_ps(_mm256_load_ps(acc + 8 * k), t));
        }
    }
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
void TallyColumn(const Network&, int, float, TermTally&) {}

#endif

}  // namespace mnemora::detail
