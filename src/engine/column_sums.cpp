#include "column_sums.h"

#include <cstddef>
#include <cstring>

#include "lane_clones.h"

namespace mnemora::detail {

namespace {

typedef float Floats8 __attribute__((vector_size(32)));
typedef double Doubles8 __attribute__((vector_size(64)));

}  // namespace

MNEMORA_LANE_CLONES void AddColumns(double* h, const float* columns, int n, const int* which,
                                    const double* scales, int m) {
    for (int e = 0; e < m; ++e) {
        const float* column =
            columns + static_cast<std::size_t>(which[e]) * static_cast<std::size_t>(n);
        const double scale = scales[e];
        int k = 0;
        for (; k + 8 <= n; k += 8) {
            Floats8 c;
            Doubles8 a;
            std::memcpy(&c, column + k, sizeof c);
            std::memcpy(&a, h + k, sizeof a);
            a += __builtin_convertvector(c, Doubles8) * scale;
            std::memcpy(h + k, &a, sizeof a);
        }
        for (; k < n; ++k) {
            h[k] += static_cast<double>(column[k]) * scale;
        }
    }
}

}  // namespace mnemora::detail
