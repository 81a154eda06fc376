// The levels of kernels this processor runs, for the identity tests: the engine must agree
// with its literal implementation on each, not only on the best one.
#pragma once

#include <vector>

#include "field_kernels.h"

namespace mnemora::test {

/// Plain, then AVX2 and AVX-512 where the processor has them, or WebAssembly's SIMD in a
/// module built with it.
inline std::vector<detail::Kernels> AvailableKernels() {
    using detail::Kernels;
    std::vector<Kernels> levels = {Kernels::Plain};
    if (detail::BestKernels() == Kernels::Simd128) {
        levels.push_back(Kernels::Simd128);
        return levels;
    }
    if (detail::BestKernels() != Kernels::Plain) {
        levels.push_back(Kernels::Avx2);
    }
    if (detail::BestKernels() == Kernels::Avx512) {
        levels.push_back(Kernels::Avx512);
    }
    return levels;
}

/// "plain", "AVX2", "AVX-512" or "WebAssembly SIMD".
inline const char* KernelsName(detail::Kernels k) {
    switch (k) {
        case detail::Kernels::Plain:
            return "plain";
        case detail::Kernels::Avx2:
            return "AVX2";
        case detail::Kernels::Avx512:
            return "AVX-512";
        case detail::Kernels::Simd128:
            return "WebAssembly SIMD";
    }
    return "?";
}

}  // namespace mnemora::test
