// The dense memory's vector kernels in eight lanes, for processors with AVX2.
#define MNEMORA_KERNEL_TARGET MNEMORA_AVX2_TARGET
#include "dense_lane_kernels.h"

#if defined(__x86_64__)
constinit const mnemora::detail::DenseLaneKernels mnemora::detail::DenseEightLanes =
    mnemora::detail::DenseKernelsOver<mnemora::detail::Lanes8>();
#endif
