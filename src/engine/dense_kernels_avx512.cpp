// The dense memory's vector kernels in sixteen lanes, for processors with AVX-512F.
#define MNEMORA_KERNEL_TARGET MNEMORA_AVX512_TARGET
#include "dense_lane_kernels.h"

#if defined(__x86_64__)
constinit const mnemora::detail::DenseLaneKernels mnemora::detail::DenseSixteenLanes =
    mnemora::detail::DenseKernelsOver<mnemora::detail::Lanes16>();
#endif
