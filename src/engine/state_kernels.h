// Loops over the states and fields of a whole network (private to the engine), in the widest
// vectors the processor runs: what the discrete runs (discrete_runs.h) and the perceptron rule
// do to every neuron at once.
#pragma once

#include <cstdint>

namespace mnemora::detail {

/// to[k] = from[k] for every k < n: states (or any 16-bit whole numbers) as floats. Reads
/// from; writes to.
void StatesToFloats(float* to, const std::int16_t* from, int n);

/// next[k] = -1 where h[k] < 0 and +1 elsewhere (either zero and no number included), for
/// every k < n: the states that fields give. Reads h; writes next.
void SignsOf(std::int16_t* next, const float* h, int n);

/// How many k < n have a[k] != b[k]. Reads a and b only.
int CountDifferent(const std::int16_t* a, const std::int16_t* b, int n);

/// h[k] = -h[k] for every k < n, the sign of a zero turned too.
void Negate(float* h, int n);

}  // namespace mnemora::detail
