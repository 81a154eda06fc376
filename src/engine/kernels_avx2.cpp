// The vector kernels in eight lanes, for processors with AVX2.
#if defined(__x86_64__)
#define MNEMORA_KERNEL_TARGET MNEMORA_AVX2_TARGET
#include "lane_kernels.h"

constinit const mnemora::detail::LaneKernels mnemora::detail::EightLanes =
    mnemora::detail::KernelsOver<mnemora::detail::Lanes8>();
#endif
