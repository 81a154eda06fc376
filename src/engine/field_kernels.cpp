/*
 * Chooses the kernel level and its table by target at compile time; only x86-64 also asks the
 * processor at run time.
 */
#include "field_kernels.h"

namespace mnemora::detail {

#if defined(__x86_64__)

Kernels BestKernels() {
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2")) {
        return Kernels::Avx512;
    }
    return __builtin_cpu_supports("avx2") ? Kernels::Avx2 : Kernels::Plain;
}

const LaneKernels& LanesOf(Kernels kernels) {
    // Plain would get EightLanes too, so callers must rule it out first.
    return kernels == Kernels::Avx512 ? SixteenLanes : EightLanes;
}

#elif defined(__wasm_simd128__)  // a WebAssembly module built for SIMD

Kernels BestKernels() {
    return Kernels::Simd128;
}

const LaneKernels& LanesOf(Kernels) {
    return FourLanes;
}

#else  // the plain loops only

Kernels BestKernels() {
    return Kernels::Plain;
}

const LaneKernels& LanesOf(Kernels) {
    // Value-initialised, so every kernel pointer is null; static keeps the returned reference
    // valid.
    static constexpr LaneKernels none{};
    return none;
}

#endif

}  // namespace mnemora::detail
