// The vector kernels in sixteen lanes, for processors with AVX-512F.
#if defined(__x86_64__)
#define MNEMORA_KERNEL_TARGET MNEMORA_AVX512_TARGET
#include "lane_kernels.h"

constinit const mnemora::detail::LaneKernels mnemora::detail::SixteenLanes =
    mnemora::detail::KernelsOver<mnemora::detail::Lanes16>();
#endif
