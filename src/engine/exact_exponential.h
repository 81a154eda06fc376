// The exact sign of a sum of exponentials with integer coefficients (private to the engine):
// the exponential memory's decision where rounded sums can't show it.
#pragma once

#include <cstdint>
#include <span>

namespace mnemora::detail {

/// The sign, -1 or +1, of S = sum over k of d[k] e^(-t k), for t > 0 finite and d[0] != 0
/// (|d[k]| below 2^62). Such a sum is never 0: t is a double, a rational number, so e^(-t) is
/// transcendental (Lindemann) and no polynomial with integer coefficients other than 0 vanishes
/// there. The sign is found with intervals in fixed point: e^(-t) enclosed from its series
/// (after halving t until it is at most 1/16, then squaring back), its powers and the two sums of
/// the positive and the negative terms enclosed with every rounding outward, at 128 fraction bits
/// and then twice as many each time until the two sums' intervals part. Reads d; changes nothing.
int SignOfExponentialSum(std::span<const std::int64_t> d, double t);

}  // namespace mnemora::detail
