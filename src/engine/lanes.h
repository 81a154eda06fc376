// Lane types: one vector register and the few operations the kernels use (private to the
// engine, x86-64 only).
//
// Lanes8 holds eight floats (AVX2), Lanes16 sixteen (AVX-512F). The kernels are written once
// over either (lane_kernels.h). Arithmetic is written with + - * / on the vector types: lane
// by lane IEEE operations, each rounded to single (or double) precision at once and never
// fused under -ffp-contract=off, exactly as the scalar expressions they stand for.
//
// Each lane type's functions are compiled for its instruction set whatever the build's flags
// (MNEMORA_BEGIN_TARGET), and so are the kernels over it; nothing else in the program is.
// The processor is asked before any of them runs (BestKernels).
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>

#define MNEMORA_PRAGMA(...) _Pragma(#__VA_ARGS__)
#if defined(__clang__)
#define MNEMORA_BEGIN_TARGET(isa) \
    MNEMORA_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define MNEMORA_END_TARGET MNEMORA_PRAGMA(clang attribute pop)
#else
#define MNEMORA_BEGIN_TARGET(isa) MNEMORA_PRAGMA(GCC push_options) MNEMORA_PRAGMA(GCC target(isa))
#define MNEMORA_END_TARGET MNEMORA_PRAGMA(GCC pop_options)
#endif

/// The instruction sets of the two lane types, for MNEMORA_BEGIN_TARGET.
#define MNEMORA_AVX2_TARGET "avx2"
#define MNEMORA_AVX512_TARGET "avx2,avx512f"

namespace mnemora::detail {

// Every lane type offers, for vectors F of Width floats, lane masks M, vectors I of Width
// 32-bit integers and vectors D of Width / 2 doubles:
//
//   Width, Registers    from LaneShape
//   Zero, Set(v), Iota  0 in every lane; v in every lane; lane k holds k
//   T, TailOf(count)    the mask of the first `count` lanes (1 .. Width), for a row's last vector
//   LoadPart(p, t)      the lanes of t from p, the others 0; reads no memory outside t's lanes
//   StorePart(p, t, v)  the lanes of t written to p; writes no other memory
//   LoadU(p), StoreU    Width floats at p, any alignment
//   Load(p), Store(p,v) Width floats at p, aligned to 64 bytes
//   Round(v)            to the nearest integer, halves to even
//   RoundWhere(m, v)    Round(v) where m holds, 0 elsewhere
//   Where(m, v)         v where m holds, 0 elsewhere
//   LessEqual, Greater  lane masks of a <= b and a > b (false for NaN)
//   Abs(v)              v without its sign bit
//   FlipSign(a, b)      a with its sign flipped where b's sign bit is set
//   SetInt, LoadInt     integers: v in every lane; Width of them at p (aligned to 64 bytes)
//   BitsOf(v)           the bits of each float as an integer
//   SubInt, MulInt      lane-wise difference and low 32 bits of the product
//   AbsInt, MinUnsigned magnitude; least of two as unsigned numbers
//   StoreInt(p, i)      Width integers at p, aligned to 64 bytes
//   ToFloat(i)          each integer converted to single precision (exact below 2^24)
//   SetDouble, RoundDouble, AbsDouble   as above, for doubles
//   HalfToDouble(p)     Width / 2 floats at p (aligned to 32 bytes), converted exactly
//   ScaleByTwoTo(p, k)  p * 2^k for whole k from -1022 to 1023, lane by lane
//   StoreDouble(p, d)   Width / 2 doubles at p, aligned to 64 bytes

/// The shape shared by the lane types: W lanes, R vector registers.
template <int W, int R>
struct LaneShape {
    static constexpr int Width = W;
    static constexpr int Registers = R;
};

MNEMORA_BEGIN_TARGET(MNEMORA_AVX2_TARGET)

/// Eight lanes in the 256-bit registers of AVX2.
struct Lanes8 : LaneShape<8, 16> {
    using F = __m256;
    using M = __m256;
    using I = __m256i;
    using D = __m256d;

    static F Zero() { return _mm256_setzero_ps(); }
    static F Set(float v) { return _mm256_set1_ps(v); }
    static F Iota() { return _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7); }
    using T = __m256i;
    static T TailOf(int count) {  // all ones in the first `count` lanes
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(count),
                                  _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    static F LoadPart(const float* p, T t) { return _mm256_maskload_ps(p, t); }
    static void StorePart(float* p, T t, F v) { _mm256_maskstore_ps(p, t, v); }
    static F LoadU(const float* p) { return _mm256_loadu_ps(p); }
    static void StoreU(float* p, F v) { _mm256_storeu_ps(p, v); }
    static F Load(const float* p) { return _mm256_load_ps(p); }
    static void Store(float* p, F v) { _mm256_store_ps(p, v); }
    static F Round(F v) {
        return _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    static F Where(M m, F v) { return _mm256_and_ps(m, v); }
    static F RoundWhere(M m, F v) { return Where(m, Round(v)); }
    static M LessEqual(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    static M Greater(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static F Abs(F v) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v); }
    static F FlipSign(F a, F b) {
        return _mm256_xor_ps(a, _mm256_and_ps(_mm256_set1_ps(-0.0f), b));
    }

    static I SetInt(std::int32_t v) { return _mm256_set1_epi32(v); }
    static I LoadInt(const std::int32_t* p) {
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void StoreInt(std::int32_t* p, I v) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
    }
    static I BitsOf(F v) { return _mm256_castps_si256(v); }
    static I SubInt(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I MulInt(I a, I b) { return _mm256_mullo_epi32(a, b); }
    static I AbsInt(I v) { return _mm256_abs_epi32(v); }
    static I MinUnsigned(I a, I b) { return _mm256_min_epu32(a, b); }
    static F ToFloat(I v) { return _mm256_cvtepi32_ps(v); }

    static D SetDouble(double v) { return _mm256_set1_pd(v); }
    static D HalfToDouble(const float* p) { return _mm256_cvtps_pd(_mm_load_ps(p)); }
    static D RoundDouble(D v) {
        return _mm256_round_pd(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    static D AbsDouble(D v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
    static D ScaleByTwoTo(D p, D k) {
        const __m256i exponent = _mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(k));
        const __m256i bits =
            _mm256_slli_epi64(_mm256_add_epi64(exponent, _mm256_set1_epi64x(1023)), 52);
        return p * _mm256_castsi256_pd(bits);
    }
    static void StoreDouble(double* p, D v) { _mm256_store_pd(p, v); }
};

MNEMORA_END_TARGET

// The AVX-512 forms with a mask of all lanes (maskz) stand where GCC 12's unmasked forms
// start from an undefined register, which it warns about when not optimising.
MNEMORA_BEGIN_TARGET(MNEMORA_AVX512_TARGET)

/// Sixteen lanes in the 512-bit registers of AVX-512F.
struct Lanes16 : LaneShape<16, 32> {
    using F = __m512;
    using M = __mmask16;
    using I = __m512i;
    using D = __m512d;
    static constexpr __mmask16 All = 0xFFFF;
    static constexpr __mmask8 AllDoubles = 0xFF;

    static F Zero() { return _mm512_setzero_ps(); }
    static F Set(float v) { return _mm512_set1_ps(v); }
    static F Iota() { return _mm512_setr_ps(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
    using T = __mmask16;
    static T TailOf(int count) { return static_cast<__mmask16>((1u << count) - 1); }
    static F LoadPart(const float* p, T t) { return _mm512_maskz_loadu_ps(t, p); }
    static void StorePart(float* p, T t, F v) { _mm512_mask_storeu_ps(p, t, v); }
    static F LoadU(const float* p) { return _mm512_loadu_ps(p); }
    static void StoreU(float* p, F v) { _mm512_storeu_ps(p, v); }
    static F Load(const float* p) { return _mm512_load_ps(p); }
    static void Store(float* p, F v) { _mm512_store_ps(p, v); }
    static F RoundWhere(M m, F v) {
        return _mm512_maskz_roundscale_ps(m, v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    static F Round(F v) { return RoundWhere(All, v); }
    static F Where(M m, F v) { return _mm512_maskz_mov_ps(m, v); }
    static M LessEqual(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ); }
    static M Greater(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
    static F Abs(F v) {
        return _mm512_castsi512_ps(_mm512_and_si512(BitsOf(v), SetInt(0x7FFFFFFF)));
    }
    static F FlipSign(F a, F b) {
        const I sign = _mm512_and_si512(BitsOf(b), SetInt(INT32_MIN));
        return _mm512_castsi512_ps(_mm512_xor_si512(BitsOf(a), sign));
    }

    static I SetInt(std::int32_t v) { return _mm512_set1_epi32(v); }
    static I LoadInt(const std::int32_t* p) { return _mm512_load_si512(p); }
    static void StoreInt(std::int32_t* p, I v) { _mm512_store_si512(p, v); }
    static I BitsOf(F v) { return _mm512_castps_si512(v); }
    static I SubInt(I a, I b) { return _mm512_sub_epi32(a, b); }
    static I MulInt(I a, I b) { return _mm512_mullo_epi32(a, b); }
    static I AbsInt(I v) { return _mm512_maskz_abs_epi32(All, v); }
    static I MinUnsigned(I a, I b) { return _mm512_maskz_min_epu32(All, a, b); }
    static F ToFloat(I v) { return _mm512_maskz_cvtepi32_ps(All, v); }

    static D SetDouble(double v) { return _mm512_set1_pd(v); }
    static D HalfToDouble(const float* p) {
        return _mm512_maskz_cvtps_pd(AllDoubles, _mm256_load_ps(p));
    }
    static D RoundDouble(D v) {
        return _mm512_maskz_roundscale_pd(AllDoubles, v,
                                          _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    }
    static D AbsDouble(D v) {
        const __m512i magnitude = _mm512_set1_epi64(INT64_MAX);
        return _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(v), magnitude));
    }
    static D ScaleByTwoTo(D p, D k) {
        const __m512i exponent =
            _mm512_maskz_cvtepi32_epi64(AllDoubles, _mm512_maskz_cvtpd_epi32(AllDoubles, k));
        const __m512i bits = _mm512_maskz_slli_epi64(
            AllDoubles, _mm512_add_epi64(exponent, _mm512_set1_epi64(1023)), 52);
        return p * _mm512_castsi512_pd(bits);
    }
    static void StoreDouble(double* p, D v) { _mm512_store_pd(p, v); }
};

MNEMORA_END_TARGET

}  // namespace mnemora::detail

#endif  // __x86_64__
