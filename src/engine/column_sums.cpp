/*
 * Adds m scaled columns of a matrix, stored one after another with n floats each, to h. An index
 * listed twice in which adds its column twice.
 */
#include "column_sums.h"

#include <cstddef>
#include <cstring>

#include "lane_clones.h"

namespace mnemora::detail {

namespace {

typedef float Floats8 __attribute__((vector_size(32)));

}  // namespace

MNEMORA_LANE_CLONES void AddColumns(float* h, const float* columns, int n, const int* which,
                                    const float* scales, int m) {
    for (int e = 0; e < m; ++e) {
        // Both factors are widened first, since their product could overflow an int.
        const float* column =
            columns + static_cast<std::size_t>(which[e]) * static_cast<std::size_t>(n);
        const float scale = scales[e];
        int k = 0;
        // For n = 37 this loop covers k = 0 to 31 and the single steps 32 to 36.
        for (; k + 16 <= n; k += 16) {
            Floats8 c0;
            Floats8 c1;
            Floats8 a0;
            Floats8 a1;
            // Copying through memcpy lets column and h start at any float, not only at 32-byte
            // boundaries.
            __builtin_memcpy(&c0, column + k, sizeof c0);
            __builtin_memcpy(&c1, column + k + 8, sizeof c1);
            __builtin_memcpy(&a0, h + k, sizeof a0);
            __builtin_memcpy(&a1, h + k + 8, sizeof a1);
            a0 += c0 * scale;
            a1 += c1 * scale;
            __builtin_memcpy(h + k, &a0, sizeof a0);
            __builtin_memcpy(h + k + 8, &a1, sizeof a1);
        }
        for (; k < n; ++k) {
            h[k] += column[k] * scale;
        }
    }
}

}  // namespace mnemora::detail
