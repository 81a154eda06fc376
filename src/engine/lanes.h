// Lane types: one vector register and the few operations the kernels use (private to the
// engine, x86-64 and WebAssembly with SIMD only).
//
// Lanes8 holds eight floats (AVX2), Lanes16 sixteen (AVX-512F), Lanes4 four (the 128-bit SIMD
// of WebAssembly). The kernels are written once over any of them (lane_kernels.h). Arithmetic
// is written with + - * / on the vector types: lane by lane IEEE operations, each rounded to
// single (or double) precision at once and never fused under -ffp-contract=off, exactly as the
// scalar expressions they stand for.
//
// On x86-64 each lane type's functions are compiled for its instruction set whatever the
// build's flags (MNEMORA_BEGIN_TARGET), and so are the kernels over it; nothing else in the
// program is. The processor is asked before any of them runs (BestKernels). A WebAssembly module
// either uses SIMD throughout or not at all, as its build says (MNEMORA_WASM_SIMD).
#pragma once

#if defined(__x86_64__) || defined(__wasm_simd128__)

namespace mnemora::detail {

// Every lane type offers, for vectors F of Width floats, lane masks M, vectors I of Width
// 32-bit integers and vectors D of Width / 2 doubles:
//
//   Width, Registers    from LaneShape (Registers: the vector registers the kernels may keep
//                       busy)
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
//
// and, for the dense memory (dense_lane_kernels.h), where Doubles = Width / 2 and B is a mask
// of Doubles lanes of doubles (DM) or of Width lanes of integers (IM):
//
//   LoadDoubles(p), StoreDoubles(p, d)   Doubles doubles at p, any alignment
//   DoublesOfInts(p)     Doubles 32-bit integers at p (any alignment), converted exactly
//   DoubleMaskOfBits(b)  lane k set where bit k of b is (b < 2^Doubles)
//   SignsOfBits(b)       +1.0 in lane k where bit k of b is set, -1.0 elsewhere
//   BlendDouble(m, a, b) a where m is set, b elsewhere
//   GreaterDouble, EqualDouble   masks of a > b and a == b
//   GatherBelow(t, r, p) t[r - p[k]] in lane k for the Doubles 32-bit integers at p
//   LoadInts(p), StoreInts(p, i) Width 32-bit integers at p, any alignment
//   IntMaskOfBits(b)     lane k set where bit k of b is (b < 2^Width)
//   BlendInt(m, a, b), AddInt, MaxInt    as for doubles; lane-wise sum and greater
//   SignedInts(b, i)     i in lane k where bit k of b is set, -i elsewhere
//   GreaterInt, EqualInt masks (IM) of a > b and a == b
//   IntSignsOfBits(b)    the signs of SignedInts as a value IS, for ApplySigns(s, i)
//   WidenedSum(i)        the sum of the lanes, in 64 bits
//   LargestInt(i)        the greatest lane

/// The shape shared by the lane types: W lanes, R vector registers.
template <int W, int R>
struct LaneShape {
    static constexpr int Width = W;
    static constexpr int Registers = R;
};

}  // namespace mnemora::detail

#endif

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

/// The 256 rows of eight signs (+1 where bit k of the index is set, -1 elsewhere) as bytes:
/// Lanes8::SignedInts widens one.
struct EightSigns {
    alignas(8) std::int8_t Row[256][8];
};
inline constexpr EightSigns kEightSigns = [] {
    EightSigns t{};
    for (int b = 0; b < 256; ++b) {
        for (int k = 0; k < 8; ++k) {
            t.Row[b][k] = static_cast<std::int8_t>((b >> k & 1) != 0 ? 1 : -1);
        }
    }
    return t;
}();

/// The sixteen vectors of four signs, +1.0 in lane k where bit k of the index is set and -1.0
/// elsewhere: Lanes8::SignsOfBits loads one.
struct FourSigns {
    alignas(32) double Row[16][4];
};
inline constexpr FourSigns kFourSigns = [] {
    FourSigns t{};
    for (int b = 0; b < 16; ++b) {
        for (int k = 0; k < 4; ++k) {
            t.Row[b][k] = (b >> k & 1) != 0 ? 1.0 : -1.0;
        }
    }
    return t;
}();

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

    static constexpr int Doubles = 4;
    using DM = __m256d;
    using IM = __m256i;
    static D LoadDoubles(const double* p) { return _mm256_loadu_pd(p); }
    static void StoreDoubles(double* p, D v) { _mm256_storeu_pd(p, v); }
    static D DoublesOfInts(const std::int32_t* p) {
        return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static DM DoubleMaskOfBits(unsigned b) {
        const __m256i bit = _mm256_setr_epi64x(1, 2, 4, 8);
        const __m256i set = _mm256_and_si256(_mm256_set1_epi64x(b), bit);
        return _mm256_castsi256_pd(_mm256_cmpeq_epi64(set, bit));
    }
    static D BlendDouble(DM m, D a, D b) { return _mm256_blendv_pd(b, a, m); }
    static D SignsOfBits(unsigned b) { return _mm256_load_pd(kFourSigns.Row[b]); }
    static DM GreaterDouble(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static DM EqualDouble(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static D GatherBelow(const double* t, std::int32_t r, const std::int32_t* p) {
        const __m128i k =
            _mm_sub_epi32(_mm_set1_epi32(r), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), t, k, all, 8);
    }
    static I LoadInts(const std::int32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void StoreInts(std::int32_t* p, I v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    }
    static IM IntMaskOfBits(unsigned b) {
        const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i set = _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(b)), bit);
        return _mm256_cmpeq_epi32(set, bit);
    }
    static I BlendInt(IM m, I a, I b) { return _mm256_blendv_epi8(b, a, m); }
    static I SignedInts(unsigned b, I v) {
        const __m128i row = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kEightSigns.Row[b]));
        return _mm256_sign_epi32(v, _mm256_cvtepi8_epi32(row));
    }
    using IS = __m256i;
    static IS IntSignsOfBits(unsigned b) {
        return _mm256_cvtepi8_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kEightSigns.Row[b])));
    }
    static I ApplySigns(IS s, I v) { return _mm256_sign_epi32(v, s); }
    static IM GreaterInt(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    static IM EqualInt(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static std::int64_t WidenedSum(I v) {
        alignas(32) std::int32_t lanes[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
        std::int64_t s = 0;
        for (const std::int32_t x : lanes) {
            s += x;
        }
        return s;
    }
    static I AddInt(I a, I b) { return _mm256_add_epi32(a, b); }
    static I MaxInt(I a, I b) { return _mm256_max_epi32(a, b); }
    static std::int32_t LargestInt(I v) {
        __m128i m = _mm_max_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        m = _mm_max_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
        m = _mm_max_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_cvtsi128_si32(m);
    }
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

    static constexpr int Doubles = 8;
    using DM = __mmask8;
    using IM = __mmask16;
    static D LoadDoubles(const double* p) { return _mm512_loadu_pd(p); }
    static void StoreDoubles(double* p, D v) { _mm512_storeu_pd(p, v); }
    static D DoublesOfInts(const std::int32_t* p) {
        return _mm512_maskz_cvtepi32_pd(AllDoubles,
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    static DM DoubleMaskOfBits(unsigned b) { return static_cast<__mmask8>(b); }
    static D BlendDouble(DM m, D a, D b) { return _mm512_mask_blend_pd(m, b, a); }
    static D SignsOfBits(unsigned b) {
        return BlendDouble(DoubleMaskOfBits(b), SetDouble(1.0), SetDouble(-1.0));
    }
    static DM GreaterDouble(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    static DM EqualDouble(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
    static D GatherBelow(const double* t, std::int32_t r, const std::int32_t* p) {
        const __m256i k = _mm256_sub_epi32(_mm256_set1_epi32(r),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        return _mm512_mask_i32gather_pd(_mm512_setzero_pd(), AllDoubles, k, t, 8);
    }
    static I LoadInts(const std::int32_t* p) { return _mm512_loadu_si512(p); }
    static void StoreInts(std::int32_t* p, I v) { _mm512_storeu_si512(p, v); }
    static IM IntMaskOfBits(unsigned b) { return static_cast<__mmask16>(b); }
    static I BlendInt(IM m, I a, I b) { return _mm512_mask_blend_epi32(m, b, a); }
    static I SignedInts(unsigned b, I v) {
        return _mm512_mask_sub_epi32(v, static_cast<__mmask16>(~b), _mm512_setzero_si512(), v);
    }
    using IS = __mmask16;
    static IS IntSignsOfBits(unsigned b) { return static_cast<__mmask16>(b); }
    static I ApplySigns(IS s, I v) { return SignedInts(s, v); }
    static IM GreaterInt(I a, I b) { return _mm512_cmpgt_epi32_mask(a, b); }
    static IM EqualInt(I a, I b) { return _mm512_cmpeq_epi32_mask(a, b); }
    static std::int64_t WidenedSum(I v) {
        alignas(64) std::int32_t lanes[16];
        _mm512_store_si512(lanes, v);
        std::int64_t s = 0;
        for (const std::int32_t x : lanes) {
            s += x;
        }
        return s;
    }
    static I AddInt(I a, I b) { return _mm512_add_epi32(a, b); }
    static I MaxInt(I a, I b) { return _mm512_maskz_max_epi32(All, a, b); }
    static std::int32_t LargestInt(I v) {
        alignas(64) std::int32_t lanes[16];
        _mm512_store_si512(lanes, v);
        std::int32_t largest = lanes[0];
        for (int k = 1; k < 16; ++k) {
            largest = lanes[k] > largest ? lanes[k] : largest;
        }
        return largest;
    }
};

MNEMORA_END_TARGET

}  // namespace mnemora::detail

#endif  // __x86_64__

#if defined(__wasm_simd128__)

#include <wasm_simd128.h>

#include <cstdint>

// The whole module is built for SIMD: nothing to switch on or off.
#define MNEMORA_BEGIN_TARGET(isa)
#define MNEMORA_END_TARGET
#define MNEMORA_SIMD128_TARGET "simd128"

namespace mnemora::detail {

/// Four lanes in WebAssembly's 128-bit vectors. The engines that run it map them onto the
/// processor's registers, 16 of them on x86-64. A row of 156 floats is 39 whole vectors; a row
/// of other lengths ends in a vector of one to three lanes, which WebAssembly has no masked
/// load or store for: those lanes are moved one by one.
struct Lanes4 : LaneShape<4, 16> {
    using F = float __attribute__((vector_size(16)));
    using M = v128_t;
    using I = v128_t;
    using D = double __attribute__((vector_size(16)));

    static F Zero() { return F{0.0f, 0.0f, 0.0f, 0.0f}; }
    static F Set(float v) { return F{v, v, v, v}; }
    static F Iota() { return F{0.0f, 1.0f, 2.0f, 3.0f}; }
    static F LoadU(const float* p) { return reinterpret_cast<F>(wasm_v128_load(p)); }
    static void StoreU(float* p, F v) { wasm_v128_store(p, reinterpret_cast<v128_t>(v)); }
    using T = int;
    static T TailOf(int count) { return count; }  // the first `count` lanes
    static F LoadPart(const float* p, T t) {
        if (t == Width) {
            return LoadU(p);
        }
        F v = Zero();
        for (int k = 0; k < t; ++k) {
            v[k] = p[k];
        }
        return v;
    }
    static void StorePart(float* p, T t, F v) {
        if (t == Width) {
            StoreU(p, v);
            return;
        }
        for (int k = 0; k < t; ++k) {
            p[k] = v[k];
        }
    }
    static F Load(const float* p) { return reinterpret_cast<F>(wasm_v128_load(p)); }
    static void Store(float* p, F v) { wasm_v128_store(p, reinterpret_cast<v128_t>(v)); }
    static F Round(F v) {
        return reinterpret_cast<F>(wasm_f32x4_nearest(reinterpret_cast<v128_t>(v)));
    }
    static F Where(M m, F v) {
        return reinterpret_cast<F>(wasm_v128_and(m, reinterpret_cast<v128_t>(v)));
    }
    static F RoundWhere(M m, F v) { return Where(m, Round(v)); }
    static M LessEqual(F a, F b) {
        return wasm_f32x4_le(reinterpret_cast<v128_t>(a), reinterpret_cast<v128_t>(b));
    }
    static M Greater(F a, F b) {
        return wasm_f32x4_gt(reinterpret_cast<v128_t>(a), reinterpret_cast<v128_t>(b));
    }
    static F Abs(F v) { return reinterpret_cast<F>(wasm_f32x4_abs(reinterpret_cast<v128_t>(v))); }
    static F FlipSign(F a, F b) {
        const v128_t sign = wasm_v128_and(reinterpret_cast<v128_t>(b), wasm_i32x4_splat(INT32_MIN));
        return reinterpret_cast<F>(wasm_v128_xor(reinterpret_cast<v128_t>(a), sign));
    }

    static I SetInt(std::int32_t v) { return wasm_i32x4_splat(v); }
    static I LoadInt(const std::int32_t* p) { return wasm_v128_load(p); }
    static void StoreInt(std::int32_t* p, I v) { wasm_v128_store(p, v); }
    static I BitsOf(F v) { return reinterpret_cast<v128_t>(v); }
    static I SubInt(I a, I b) { return wasm_i32x4_sub(a, b); }
    static I MulInt(I a, I b) { return wasm_i32x4_mul(a, b); }
    static I AbsInt(I v) { return wasm_i32x4_abs(v); }
    static I MinUnsigned(I a, I b) { return wasm_u32x4_min(a, b); }
    static F ToFloat(I v) { return reinterpret_cast<F>(wasm_f32x4_convert_i32x4(v)); }

    static D SetDouble(double v) { return D{v, v}; }
    static D HalfToDouble(const float* p) {
        return reinterpret_cast<D>(wasm_f64x2_promote_low_f32x4(wasm_v128_load64_zero(p)));
    }
    static D RoundDouble(D v) {
        return reinterpret_cast<D>(wasm_f64x2_nearest(reinterpret_cast<v128_t>(v)));
    }
    static D AbsDouble(D v) {
        return reinterpret_cast<D>(wasm_f64x2_abs(reinterpret_cast<v128_t>(v)));
    }
    static D ScaleByTwoTo(D p, D k) {
        // k holds whole numbers: truncation is exact.
        const v128_t exponent = wasm_i64x2_extend_low_i32x4(
            wasm_i32x4_trunc_sat_f64x2_zero(reinterpret_cast<v128_t>(k)));
        const v128_t bits = wasm_i64x2_shl(wasm_i64x2_add(exponent, wasm_i64x2_splat(1023)), 52);
        return p * reinterpret_cast<D>(bits);
    }
    static void StoreDouble(double* p, D v) { wasm_v128_store(p, reinterpret_cast<v128_t>(v)); }
};

}  // namespace mnemora::detail

#endif  // __wasm_simd128__
