// The levels of kernels behind the dense memory (private to the engine; the identity test and
// the benchmarks reach it through mnemora_engine_internal).
//
// Every level gives exactly the bits of the plain loops: Plain runs them, Avx2 and Avx512 run
// the vector kernels of dense_lane_kernels.h in eight and sixteen lanes (four and eight doubles).
// The literal implementation among the tests (tests/reference/dense_reference.h) checks every
// level bit for bit.
#pragma once

#include <cstdint>

#include "engine/dense_memory.h"
#include "field_kernels.h"

namespace mnemora::detail {

/// The kernels, each over the P patterns of one row of the memory's bits (row i: xi^mu_i of
/// every mu). A sum in "eight running sums" runs as UpdateDenseTwoPhase says.
struct DenseLaneKernels {
    /// sum over mu < P of xi^mu g(m_mu - shift xi^mu), g the polynomial term of the memory
    /// (an exact integer below 2^53). Reads the row and the overlaps.
    double (*PolynomialSum)(const DenseMemory& memory, const std::uint64_t* row,
                            const std::int32_t* overlaps, double shift);
    /// sums[c] = sum over mu < P of xi^mu m_mu^(first + 2c) for c < count (first >= 1,
    /// 1 <= count <= 3), exact integers below 2^53, every |m_mu| at most `neurons`. Reads the
    /// row and the overlaps.
    void (*SignedPowers)(const std::uint64_t* row, const std::int32_t* overlaps, int patterns,
                         int neurons, int first, int count, double* sums);
    /// m_mu += delta xi^mu for mu < P; returns the largest m_mu after it (INT32_MIN for P = 0).
    std::int32_t (*Flip)(const std::uint64_t* row, std::int32_t* overlaps, int patterns,
                         std::int32_t delta);
    /// The same without the largest m_mu.
    void (*FlipOnly)(const std::uint64_t* row, std::int32_t* overlaps, int patterns,
                     std::int32_t delta);
    /// weights_mu = decay[largest - m_mu] for mu < P. Reads the overlaps and decay.
    void (*Weights)(const std::int32_t* overlaps, int patterns, const double* decay,
                    std::int32_t largest, double* weights);
    /// The sums of values_mu over mu < P with xi^mu = +1 (plus) and with -1 (minus), each in
    /// eight running sums.
    void (*SplitSums)(const std::uint64_t* row, const double* values, int patterns, double& plus,
                      double& minus);
    /// sum over mu < P of xi^mu values_mu in eight running sums.
    double (*SignedSum)(const std::uint64_t* row, const double* values, int patterns);
    /// values_mu = values_mu + xi^mu v for mu < P.
    void (*AddSigned)(const std::uint64_t* row, double* values, int patterns, double v);
    /// sum over mu < P of values_mu in eight running sums.
    double (*Sum)(const double* values, int patterns);
};

/// The plain loops, on every processor.
extern const DenseLaneKernels PlainDenseKernels;

/// The kernels of a level the processor runs.
const DenseLaneKernels& DenseKernelsOf(Kernels kernels);

#if defined(__x86_64__)
/// The tables behind DenseKernelsOf, made in dense_kernels_avx2.cpp and dense_kernels_avx512.cpp.
extern const DenseLaneKernels DenseEightLanes;
extern const DenseLaneKernels DenseSixteenLanes;
#endif

/// The public functions of dense_memory.h on the given kernels; each reads and writes exactly
/// what its public form does. The public functions call them with BestKernels().
DenseRecall StartDenseRecall(const DenseMemory& memory, std::span<const std::int16_t> state,
                             Kernels kernels);
void SetDenseState(const DenseMemory& memory, DenseRecall& recall,
                   std::span<const std::int16_t> state, Kernels kernels);
std::int64_t DensePolynomialField(const DenseMemory& memory, const DenseRecall& recall, int i,
                                  Kernels kernels);
int DenseDecision(const DenseMemory& memory, const DenseRecall& recall, int i, Kernels kernels);
void UpdateDenseInPlace(const DenseMemory& memory, DenseRecall& recall, Kernels kernels);
void UpdateDenseTwoPhase(const DenseMemory& memory, DenseRecall& recall, Kernels kernels);

/// How the exponential memory's last decisions were taken, for the tests: by the rounded sums
/// within their bound (Fast), or by the counts (Ties) or by interval arithmetic (Exact).
enum class ExponentialPath { Fast, Tie, Exact };
/// DenseDecision of the exponential memory with the way it was taken.
int ExponentialDecision(const DenseMemory& memory, const DenseRecall& recall, int i,
                        Kernels kernels, ExponentialPath& path);

}  // namespace mnemora::detail
