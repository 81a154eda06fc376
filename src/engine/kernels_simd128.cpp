// The vector kernels in four lanes, for a WebAssembly module built with SIMD.
#if defined(__wasm_simd128__)
#define MNEMORA_KERNEL_TARGET MNEMORA_SIMD128_TARGET
#include "lane_kernels.h"

constinit const mnemora::detail::LaneKernels mnemora::detail::FourLanes =
    mnemora::detail::KernelsOver<mnemora::detail::Lanes4>();
#endif
