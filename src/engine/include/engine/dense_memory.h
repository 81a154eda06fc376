// Dense associative memories: a record of its own beside the network's weights, holding the
// stored patterns themselves instead of an N x N matrix, with recall rules whose cost grows with
// the number of patterns P, not with N^2 (a polynomial of degree n > 2 would need a tensor of
// order n as weights).
//
// The models:
//   - D. Krotov and J. J. Hopfield, "Dense associative memory for pattern recognition", NIPS 29
//     (2016), arXiv:1606.01164: the energy E = -sum over patterns mu of F(xi^mu . sigma) with
//     F(x) = x^n, or the rectified F(x) = max(x, 0)^n, and the asynchronous update
//         sigma_i <- sign sum over mu of [F(x_mu + xi^mu_i) - F(x_mu - xi^mu_i)],
//     x_mu = the overlap of pattern mu with the state, neuron i's own term left out; its
//     capacity grows as N^(n - 1).
//   - M. Demircigil, J. Heusel, M. Loewe, S. Upgang and F. Vermet, "On a model of associative
//     memory with huge storage capacity", J. Stat. Phys. 168, 288 (2017), arXiv:1702.01929: the
//     same update with F(x) = e^(b x), whose capacity grows exponentially in N.
//   - H. Ramsauer et al., "Hopfield networks is all you need", ICLR 2021, arXiv:2008.02217: a
//     continuous state v updated as v <- X^T softmax(beta X v), X the P x N matrix of the
//     patterns, with the energy
//         E = -(1/beta) ln sum over mu of e^(beta xi^mu . v) + v.v / 2 + (1/beta) ln P + M^2 / 2,
//     M the largest length of a pattern (M^2 = N for patterns of +-1); the update is the
//     attention of transformers with the patterns as keys and values and v as the query.
//
// The own term. By default (OwnTerm::LeftOut) the discrete memories use the papers' energy
// difference: the field of neuron i is
//     h_i = sum over mu of [F(x_mu + xi^mu_i) - F(x_mu - xi^mu_i)]
//         = E(sigma with sigma_i = -1) - E(sigma with sigma_i = +1),
// with x_mu = m_mu - xi^mu_i sigma_i, m_mu = sum over j of xi^mu_j sigma_j the full overlap.
// OwnTerm::Included uses the gradient with the full overlap instead, h_i = sum over mu of
// xi^mu_i F'(m_mu). Either way the new state is +1 where h_i >= 0 and -1 where h_i < 0: a field
// of exactly 0 gives +1, the program's sign rule.
//
// n = 2 is Hebb's network. With C(i, j) = sum over mu of xi^mu_i xi^mu_j, the Hebb sum (P times
// the Hebb weight W(i, j) before any rounding, the self term C(i, i) = P included):
//     own term left out:  h_i = 4 sum over j != i of C(i, j) sigma_j
//                             = 4 (sum over j of C(i, j) sigma_j - P sigma_i),
//     gradient form:      h_i = 2 sum over j of C(i, j) sigma_j.
// So the n = 2 memory with its own term left out decides exactly as the exact field
// (field_choice.h) over Hebb weights C / P with a zero diagonal, and the gradient form as the
// exact field over C / P with the self weights of 1 that the learn command stores. The learn
// command rounds its running average to single precision after every pattern; for P = 1, 2, 4
// and 8 its weights are exactly C / P, and then h_i = 4 P ExactLocalField (diagonal set to 0)
// and h_i = 2 P ExactLocalField, bit for bit (dense_memory_test.cpp shows both); from P = 16 on
// some weights are rounded, and the exact field over them can differ from C / P's near a tie.
//
// Exactness. Overlaps are integers, kept exactly in 32 bits and brought up to date on every
// flip (each changes by +-2). A polynomial field is an integer, and every value formed on the way
// to it is an integer too: a memory is made only when P times the largest term |g| (g(x) =
// F(x + 1) - F(x - 1) over the own-term-left-out overlaps |x| <= N - 1, or F'(m) over |m| <= N)
// is at most 2^53. Then the terms g, their partial sums in any order, and the power sums
// S_e = sum over mu of xi^mu_i m_mu^e and T_e = sum over mu of m_mu^e (e <= n - 1) from which
// the non-rectified polynomials of degree up to 7 form it (see DenseMemory) are integers below
// 2^53, held exactly in double precision (or in 32-bit lanes where |m|^e <= 2^24, passed on to
// 64 bits before a lane could overflow), and the field is combined from them in 128-bit
// integers: it is the exact integer whatever the order of the terms or the width of the
// vectors. At N = 156 that allows every P up to 100,000 for n <= 5 (n = 5: P <= 1,560,367;
// n = 6: P <= 8,388; n = 7: P <= 46; dense_memory_test.cpp checks these figures).
// The exponential's decision is exact: the weights e^(b (m_mu - R)) with R the largest overlap
// are all at most 1 (no overflow), summed for the patterns with xi^mu_i = +1 and -1 apart, and
// the sign of the difference is taken where a bound on every rounding shows it certain (the
// bound takes std::exp to be within one unit in the last place, as glibc's and musl's are, and
// doubles it); where it
// does not (the sums within the bound of each other, or every weight but the largest too small
// for double precision), the patterns are counted by overlap in integers, equal counts on both
// sides give the tie (+1), and otherwise the sign of sum over x of d(x) e^(b x) (d the integer
// difference of the counts) is found in fixed-point interval arithmetic of growing precision
// (exact_exponential.h), which always ends: b is a double, so e^(2b) is transcendental and a sum
// with any count d(x) != 0 is never 0. Nothing here ever overflows or cancels to 0 unnoticed.
// The modern memory works in double precision, every sum in a fixed order (see
// UpdateDenseTwoPhase), the same on every processor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/learning_rules.h"
#include "engine/network.h"
#include "engine/update_step.h"

namespace mnemora {

/// The separation function F of a dense memory.
enum class DenseFunction {
    /// F(x) = x^n (Krotov and Hopfield).
    Polynomial,
    /// F(x) = max(x, 0)^n (Krotov and Hopfield).
    RectifiedPolynomial,
    /// F(x) = e^(b x) (Demircigil et al.).
    Exponential,
    /// The continuous update v <- X^T softmax(beta X v) (Ramsauer et al.).
    Modern,
};

/// "dense-poly", "dense-rpoly", "dense-exp" or "modern".
const char* DenseFunctionName(DenseFunction function);

/// The function of a name DenseFunctionName gives; nothing for any other text.
std::optional<DenseFunction> DenseFunctionNamed(std::string_view name);

/// Which overlap a discrete dense memory's field reads (see the top of this file).
enum class OwnTerm {
    /// The energy difference, neuron i's own term left out of the overlap (the papers' rule).
    LeftOut,
    /// The gradient sum over mu of xi^mu_i F'(m_mu), with the full overlap.
    Included,
};

/// Ranges of the settings.
inline constexpr int MinDenseDegree = 2;
inline constexpr int MaxDenseDegree = 40;
/// b and beta lie in (0, MaxDenseSharpness].
inline constexpr double MaxDenseSharpness = 300.0;
inline constexpr int MaxDenseNeurons = 1 << 20;
inline constexpr int MaxDensePatterns = 1 << 24;
inline constexpr int MaxDenseIterations = 100000;

/// How a dense memory recalls.
struct DenseSettings {
    DenseFunction Function = DenseFunction::Polynomial;
    /// n of the polynomials, MinDenseDegree to MaxDenseDegree.
    int Degree = 3;
    /// b of the exponential, beta of the modern memory: a number above 0, at most
    /// MaxDenseSharpness.
    double Sharpness = 1.0;
    /// The field's overlap, for the polynomials and the exponential.
    OwnTerm Own = OwnTerm::LeftOut;
    /// The modern memory: one step per Update, or steps until the largest change of any v_i in
    /// one step is below Tolerance (or IterationLimit steps have run).
    bool OneStep = false;
    /// Above 0; the modern memory's stopping rule.
    double Tolerance = 1e-9;
    /// 1 to MaxDenseIterations.
    int IterationLimit = 1000;
    friend bool operator==(const DenseSettings&, const DenseSettings&) = default;
};

/// The stored patterns of a dense memory and what its rule needs of them. Made by
/// MakeDenseMemory and never changed afterwards; a memory with other patterns or settings is a
/// new one.
struct DenseMemory {
    DenseSettings Settings;
    /// N, the neurons of every pattern.
    int Neurons = 0;
    /// P, the stored patterns.
    int Patterns = 0;
    /// 64-bit words of a row: ceil(P / 64).
    int Words = 0;
    /// Row i (words i * Words on) holds xi^mu_i of every pattern: bit mu % 64 of word mu / 64
    /// set where xi^mu_i = +1. The bits after P are 0. N * Words words.
    std::vector<std::uint64_t> Bits;

    // What the rule's kernels read, made from the settings.
    /// The polynomials' term: g(x) = x^Odd * Q(x^2), Q's coefficients from the highest power
    /// down; the rectified ones take g = Q at x > 0, AtZero at x = 0 and 0 below.
    std::vector<double> Coefficients;
    bool Odd = false;
    double AtZero = 0.0;
    /// The largest |g| over the overlaps a field can meet.
    double LargestTerm = 0.0;
    /// The polynomials of degree n <= 7 (all degrees for the gradient), not rectified: the field
    /// from power sums of the overlaps, S_e = sum over mu of xi^mu_i m_mu^e (the row's) and
    /// T_e = sum over mu of m_mu^e (the recall's, the same for every neuron):
    ///     h_i = sum over e of SignedExpansion[e] S_e - sigma_i sum over e of PlainExpansion[e] T_e
    /// (the binomial expansion of g(m - sigma_i xi), xi^2 = 1), every term an exact integer. The
    /// kernels form S_e for e = PowerFirst, PowerFirst + 2, ... (PowerCount of them; 0 where the
    /// field is formed term by term instead); S_0 is RowBalance[i].
    int PowerFirst = 0;
    int PowerCount = 0;
    std::vector<std::int64_t> SignedExpansion;
    std::vector<std::int64_t> PlainExpansion;
    std::vector<std::int64_t> RowBalance;
    /// The exponential: Decay[k] = e^(-b k) for k = 0 .. 2N, and e^b, e^-b.
    std::vector<double> Decay;
    double Grow = 1.0;
    double Shrink = 1.0;
};

/// MakeDenseMemory's result: the memory, or why there is none.
struct DenseOutcome {
    std::optional<DenseMemory> Memory;
    /// Empty when Memory holds one; otherwise one sentence saying what is out of range.
    std::string Refusal;
};

/// Why settings for N neurons and P patterns can't make a memory, or an empty text when they
/// can: a setting out of its range, N outside 1 .. MaxDenseNeurons, P outside 0 ..
/// MaxDensePatterns, or a polynomial memory whose fields would not stay exact (P times the
/// largest term above 2^53). Reads nothing else.
std::string DenseRefusal(const DenseSettings& settings, int neurons, int patterns);

/// The memory of `patterns` (each of patterns.N states, a state >= 0 counting as +1 and one
/// below 0 as -1) under `settings`, or the refusal of DenseRefusal. Reads the patterns; keeps a
/// copy in its bits.
DenseOutcome MakeDenseMemory(const DenseSettings& settings, PatternList patterns);

/// Pattern mu's state at neuron i, +1 or -1.
int DensePatternState(const DenseMemory& memory, int mu, int i);

/// A recall in a dense memory: the state and what the rule keeps up to date with it. Made by
/// StartDenseRecall for one memory and used with that memory only.
struct DenseRecall {
    /// sigma: +1 or -1 for each of the N neurons.
    std::vector<std::int16_t> State;
    /// m_mu = sum over j of xi^mu_j sigma_j, exact; 64 * Words entries, those after P 0.
    std::vector<std::int32_t> Overlaps;
    /// The polynomials formed from power sums: T_e = sum over mu of m_mu^e for e = 0 .. n - 1
    /// (exact; only those of the parity of n are kept, the others 0), brought up to date on
    /// every flip from the flipped row's S_e.
    std::vector<std::int64_t> Powers;
    /// The exponential: the largest overlap R, and e^(b (m_mu - R)) as Decay gives it (0 after P).
    /// (Largest is kept for the exponential alone.)
    std::int32_t Largest = 0;
    std::vector<double> Weights;
    /// The modern memory: the continuous state v (N values from -1 to +1, v = sigma at the
    /// start), the projections xi^mu . v and the shares softmax(beta X v) of the last step
    /// (64 * Words entries, 0 after P).
    std::vector<double> Continuous;
    std::vector<double> Projections;
    std::vector<double> Shares;
    /// The modern memory's last Update: the steps it ran, and whether the last one changed no
    /// v_i by Tolerance or more.
    int Steps = 0;
    bool Converged = false;
};

/// A recall from `state` (N values; >= 0 counts as +1, below 0 as -1): every overlap formed
/// afresh, and for the modern memory v = sigma. Reads the memory.
DenseRecall StartDenseRecall(const DenseMemory& memory, std::span<const std::int16_t> state);

/// Brings the recall to `state` (as in StartDenseRecall) by flipping each neuron that differs,
/// its overlaps brought up to date as a flip does (P operations a neuron); for the modern memory
/// v_i = sigma_i at those neurons, the others keep theirs. Reads the memory.
void SetDenseState(const DenseMemory& memory, DenseRecall& recall,
                   std::span<const std::int16_t> state);

/// The modern memory's recall set to the continuous state `continuous` (N values from -1 to
/// +1, as a saved memory keeps it): sigma = sign v (0 counting as +1), the overlaps following,
/// and the projections X v formed afresh, as an Update leaves them. The other memories only
/// take sigma. Reads the memory.
void SetDenseContinuous(const DenseMemory& memory, DenseRecall& recall,
                        std::span<const double> continuous);

/// The exact field h_i of a polynomial memory at the recall's state (see the top of this file).
/// Reads the recall; changes nothing.
std::int64_t DensePolynomialField(const DenseMemory& memory, const DenseRecall& recall, int i);

/// The exponential memory's field at neuron i as integer counts: h_i = c * sum over x of d(x)
/// e^(b x) with c = 2 sinh(b) (own term left out) or b (gradient), and d(x) the number of patterns
/// with xi^mu_i = +1 whose overlap (own term left out, or full) is x, less the number with -1.
/// The pairs (x, d(x)) with d(x) != 0, x ascending. Reads the recall; changes nothing.
std::vector<std::pair<int, std::int64_t>> DenseExponentialCounts(const DenseMemory& memory,
                                                                 const DenseRecall& recall, int i);

/// Neuron i's new state under a polynomial or exponential memory: +1 where its field is >= 0,
/// -1 below. Reads the recall; changes nothing.
int DenseDecision(const DenseMemory& memory, const DenseRecall& recall, int i);

/// One sweep in index order: each neuron takes DenseDecision over the state as it is, and a
/// flip brings every overlap up to date at once. The modern memory: for i ascending,
/// v_i <- sum over mu of xi^mu_i softmax(beta X v)_mu over the v of the moment, the projections
/// following each change; one such sweep, or sweeps until one changes no v_i by Tolerance or
/// more (IterationLimit at most); then sigma = sign v. Writes the recall.
void UpdateDenseInPlace(const DenseMemory& memory, DenseRecall& recall);

/// One step in which every decision is taken over the state at its start. The modern memory:
/// v <- X^T softmax(beta X v), once or until the largest change is below Tolerance; then
/// sigma = sign v. Its sums run in a fixed order: X v as sum over i ascending of xi^mu_i v_i
/// from 0; the exponentials e^(beta (o_mu - max o)) by std::exp; each sum over mu in eight
/// running sums, sum k taking mu = k, k + 8, ... in that order, joined as ((s0 + s1) +
/// (s2 + s3)) + ((s4 + s5) + (s6 + s7)); v_i = (sum over mu of xi^mu_i p_mu) / (sum of p_mu).
/// Writes the recall.
void UpdateDenseTwoPhase(const DenseMemory& memory, DenseRecall& recall);

/// Whether DenseEnergy gives the logarithm of -E rather than E: for the exponential memory,
/// whose energy -sum e^(b m) is far beyond double precision for large b N.
bool DenseEnergyIsLogarithmic(const DenseSettings& settings);

/// The memory's own energy at the recall's state: the polynomials' E = -sum over mu of F(m_mu),
/// exact and rounded once to double; the exponential's ln(-E) = ln sum over mu of e^(b m_mu),
/// formed as b R + ln sum e^(b (m_mu - R)) (-infinity for P = 0); the modern memory's energy of
/// v (see the top of this file; for P = 0, v.v / 2 + N / 2). Reads the recall; changes nothing.
double DenseEnergy(const DenseMemory& memory, const DenseRecall& recall);

/// The share each stored pattern takes in the update: for the exponential memory
/// e^(b m_mu) / sum e^(b m_nu) at the recall's state, for the modern memory
/// softmax(beta X v) at its v; empty for the polynomials. P values. Reads the recall.
std::vector<double> DenseShares(const DenseMemory& memory, const DenseRecall& recall);

/// The Update command with a dense memory of N = 156: the recall brought to net.State by
/// SetDenseState, the in-place rule (Sequential) or the two-phase rule (Parallel), State written
/// back, elapsedTime += TimeStep and every cell repainted. Leaves Potential and the weights
/// alone.
void UpdateDenseStep(Network& net, CellGrid& grid, float& elapsedTime, UpdateTiming timing,
                     const DenseMemory& memory, DenseRecall& recall);

}  // namespace mnemora
