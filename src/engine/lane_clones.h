// Functions compiled for AVX-512, AVX2 and plain x86-64, one chosen as the program starts
// (private to the engine). Each version does the same operations on the compiler's vector
// types (lane by lane IEEE operations, each rounded at once and never fused under
// -ffp-contract=off), so every processor gives the same bits.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define MNEMORA_LANE_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define MNEMORA_LANE_CLONES
#endif
