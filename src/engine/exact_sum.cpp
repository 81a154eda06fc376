#include "exact_sum.h"

#include <cstring>

#include "lane_clones.h"

namespace mnemora::detail {

namespace {

// Eight lanes of floats and of doubles, in the compiler's vector types: lane by lane IEEE
// operations, each rounded at once and never fused (-ffp-contract=off).
typedef float Floats8 __attribute__((vector_size(32)));
typedef double Doubles8 __attribute__((vector_size(64)));

}  // namespace

MNEMORA_LANE_CLONES double EightLaneSum(const float* w, const float* x, int n) {
    Doubles8 sums = {};
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        Floats8 a;
        Floats8 b;
        std::memcpy(&a, w + j, sizeof a);
        std::memcpy(&b, x + j, sizeof b);
        sums += __builtin_convertvector(a, Doubles8) * __builtin_convertvector(b, Doubles8);
    }
    if (j < n) {
        // The last terms in the first lanes; the others take 0 * 0, which leaves a sum as it
        // is (no sum is ever -0: each starts at +0, and x + -x is +0).
        Floats8 a = {};
        Floats8 b = {};
        const auto tail = static_cast<std::size_t>(n - j) * sizeof(float);
        std::memcpy(&a, w + j, tail);
        std::memcpy(&b, x + j, tail);
        sums += __builtin_convertvector(a, Doubles8) * __builtin_convertvector(b, Doubles8);
    }
    return ((sums[0] + sums[1]) + (sums[2] + sums[3])) +
           ((sums[4] + sums[5]) + (sums[6] + sums[7]));
}

}  // namespace mnemora::detail
