/*
 * Converts, thresholds, compares and negates arrays in blocks of 16 elements, then finishes the
 * last n % 16 one at a time by the same rule. Blocks are loaded and stored through
 * __builtin_memcpy, so callers' arrays need no vector alignment.
 */
#include "state_kernels.h"

#include <cstddef>

#include "lane_clones.h"

namespace mnemora::detail {

namespace {

// All three types have 16 lanes, so a lane keeps its index when a block is converted between
// widths.
typedef float Floats16 __attribute__((vector_size(64)));
typedef std::int32_t Ints16 __attribute__((vector_size(64)));
typedef std::int16_t Shorts16 __attribute__((vector_size(32)));

}  // namespace

MNEMORA_LANE_CLONES void StatesToFloats(float* to, const std::int16_t* from, int n) {
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        Shorts16 x;
        __builtin_memcpy(&x, from + k, sizeof x);
        const Floats16 f = __builtin_convertvector(x, Floats16);
        __builtin_memcpy(to + k, &f, sizeof f);
    }
    // For n = 35 the blocks cover 0 to 31 and this loop 32 to 34.
    for (; k < n; ++k) {
        to[k] = from[k];
    }
}

MNEMORA_LANE_CLONES void SignsOf(std::int16_t* next, const float* h, int n) {
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        Floats16 f;
        __builtin_memcpy(&f, h + k, sizeof f);
        const Ints16 below = f < 0.0f;  // -1 where below zero, 0 elsewhere
        // Maps the mask to states without a branch: -1 * 2 + 1 = -1 and 0 * 2 + 1 = 1.
        const Shorts16 s = __builtin_convertvector(below, Shorts16) * 2 + 1;
        __builtin_memcpy(next + k, &s, sizeof s);
    }
    for (; k < n; ++k) {
        next[k] = h[k] < 0.0f ? std::int16_t{-1} : std::int16_t{1};
    }
}

MNEMORA_LANE_CLONES int CountDifferent(const std::int16_t* a, const std::int16_t* b, int n) {
    int count = 0;
    int k = 0;
    while (k + 16 <= n) {
        // Each lane counts down by one for every difference, at most 2^14 times before the
        // lanes are added up.
        Shorts16 lanes = {};
        // The cap keeps a lane at -16384 or above, within the 16-bit minimum of -32768; uncapped,
        // long arrays could wrap it.
        for (int blocks = 0; blocks < (1 << 14) && k + 16 <= n; ++blocks, k += 16) {
            Shorts16 x;
            Shorts16 y;
            __builtin_memcpy(&x, a + k, sizeof x);
            __builtin_memcpy(&y, b + k, sizeof y);
            // A vector comparison yields -1 in differing lanes, hence the subtraction when the
            // lanes are added up.
            lanes += x != y;
        }
        for (int l = 0; l < 16; ++l) {
            count -= lanes[l];
        }
    }
    for (; k < n; ++k) {
        count += a[k] != b[k] ? 1 : 0;
    }
    return count;
}

MNEMORA_LANE_CLONES void Negate(float* h, int n) {
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        Floats16 f;
        __builtin_memcpy(&f, h + k, sizeof f);
        // Unary minus also turns +0 into -0, which 0 - f would not.
        f = -f;
        __builtin_memcpy(h + k, &f, sizeof f);
    }
    for (; k < n; ++k) {
        h[k] = -h[k];
    }
}

}  // namespace mnemora::detail
