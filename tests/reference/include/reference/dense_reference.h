// The dense memories written the literal way, as the oracle for the engine's dense kernels.
//
// Patterns are plain lists of +1 and -1, the state too; every overlap is formed afresh from the
// patterns for every field, with neuron i's own term left out by leaving it out of the sum;
// F is evaluated at both arguments and subtracted, in 128-bit integers; the exponential's
// patterns are counted by overlap (a tie where the counts of the two signs are equal at every
// overlap), and otherwise the sum of the counts times the exponentials is formed in multiple
// precision (MPFR) at growing precision until its sign is certain.
// The modern memory follows the order of sums that dense_memory.h states. Slow on purpose.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/dense_memory.h"

namespace mnemora::reference {

/// P patterns of N states each, +1 or -1.
using DensePatterns = std::vector<std::vector<int>>;

/// The field h_i of a polynomial memory (Polynomial or RectifiedPolynomial, either OwnTerm) at
/// `state`: sum over mu of F(x + xi_i) - F(x - xi_i) with x = sum over j != i of xi_j sigma_j,
/// or sum over mu of xi_i F'(m).
std::int64_t DensePolynomialField(const DenseSettings& settings, const DensePatterns& patterns,
                                  const std::vector<int>& state, int i);

/// The sign (+1 for a field of 0) of the exponential memory's field at neuron i.
int DenseExponentialSign(const DenseSettings& settings, const DensePatterns& patterns,
                         const std::vector<int>& state, int i);

/// The new state of neuron i under a polynomial or exponential memory.
int DenseNewState(const DenseSettings& settings, const DensePatterns& patterns,
                  const std::vector<int>& state, int i);

/// One in-place sweep (i ascending, each neuron seeing the ones before it) and one two-phase
/// step of a polynomial or exponential memory.
void DenseInPlace(const DenseSettings& settings, const DensePatterns& patterns,
                  std::vector<int>& state);
void DenseTwoPhase(const DenseSettings& settings, const DensePatterns& patterns,
                   std::vector<int>& state);

/// The modern memory's Update from the continuous state v (N values): the in-place sweeps or
/// the two-phase steps of dense_memory.h, as many as its settings ask; writes v, the steps run
/// and whether the last changed no v_i by Tolerance or more.
void ModernInPlace(const DenseSettings& settings, const DensePatterns& patterns,
                   std::vector<double>& v, int& steps, bool& converged);
void ModernTwoPhase(const DenseSettings& settings, const DensePatterns& patterns,
                    std::vector<double>& v, int& steps, bool& converged);

}  // namespace mnemora::reference
