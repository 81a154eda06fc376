// Storage rules beside Hebb's, for the lab's comparisons: the projection (pseudo-inverse) rule,
// Storkey's incremental rule and Diederich and Opper's local perceptron rule. The window stores
// by Hebb alone (storage.h).
//
// Each rule is written once over a square matrix of any size N and patterns of N states, so
// that small cases can be worked by hand; the forms over a Network call it with N = 156. The
// weights keep the Network's meaning: W(i, j) is the weight from neuron j into neuron i, and
// the field of neuron i runs along row i. Every rule works in double precision and stores each
// weight rounded once to single precision.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/network.h"

namespace mnemora {

/// The storage rules.
enum class LearningRule { Hebb, Projection, Storkey, DiederichOpper };

/// Every rule, in the order of LearningRule.
inline constexpr LearningRule AllLearningRules[] = {LearningRule::Hebb, LearningRule::Projection,
                                                    LearningRule::Storkey,
                                                    LearningRule::DiederichOpper};

/// "hebb", "projection", "storkey" or "diederich-opper".
const char* LearningRuleName(LearningRule rule);

/// The rule of a name LearningRuleName gives; nothing for any other text.
std::optional<LearningRule> LearningRuleNamed(std::string_view name);

/// An N x N matrix of weights held row after row: At(i, j) is Values[i * N + j].
struct WeightMatrix {
    std::span<float> Values;
    int N = 0;
    float& At(int i, int j) const {
        return Values[static_cast<std::size_t>(i) * static_cast<std::size_t>(N) +
                      static_cast<std::size_t>(j)];
    }
};

/// Patterns of N states each (+1 or -1), one after another: state k of pattern p is
/// States[p * N + k].
struct PatternList {
    std::span<const std::int16_t> States;
    int N = 0;
    int Count() const { return N == 0 ? 0 : static_cast<int>(States.size()) / N; }
    std::int16_t At(int p, int k) const {
        return States[static_cast<std::size_t>(p) * static_cast<std::size_t>(N) +
                      static_cast<std::size_t>(k)];
    }
};

// ---------------------------------------------------------------------------------------
// The projection rule.

/// A pattern adds nothing to the projection when less than this share of its squared length
/// (N) lies outside the span of the patterns before it. A linearly dependent pattern leaves
/// none in exact arithmetic and, in double precision, less than about 1e-20 of it.
inline constexpr double DependenceTolerance = 1e-9;

/// What the projection rule made of a list of patterns.
struct ProjectionOutcome {
    /// The patterns, by their index in the list, that add nothing: they lie in the span of the
    /// ones before them (linearly dependent on them). The weights are the projector onto the
    /// span of the others, which holds them as well; none are left out when this is empty.
    std::vector<int> Dependent;
};

/// The projection (pseudo-inverse) rule, after Personnaz, Guyon and Dreyfus (J. Physique Lett.
/// 46, L359, 1985; Phys. Rev. A 34, 4217, 1986) and Kanter and Sompolinsky (Phys. Rev. A 35,
/// 380, 1987): with Xi the N x P matrix whose columns are the P patterns,
///
///     W = Xi (Xi^T Xi)^-1 Xi^T,
///
/// the orthogonal projector onto the patterns' span, so that W xi = xi for every stored xi;
/// the diagonal is kept. It is formed in double precision as W = Q Q^T, where the columns of Q
/// are the patterns made orthonormal in their order by Gram-Schmidt (each pattern taken twice
/// against the columns before it): the same projector, without the inverse. Each W(i, j) is
/// the sum over the columns, in their order, of Q(i, k) Q(j, k), stored rounded to single
/// precision; W(i, j) and W(j, i) are equal bit for bit. A pattern that adds nothing (see
/// DependenceTolerance) is left out and reported; no weight is ever not a number. Writes every
/// weight of `weights`; reads `patterns` (of the same N).
ProjectionOutcome LearnProjection(WeightMatrix weights, PatternList patterns);

/// The projection rule grown one pattern at a time, as the lab's nested experiments store the
/// first P patterns for every P: LearnProjection is this with every pattern added in order and
/// the weights stored once. Each added pattern is made orthonormal against the columns before
/// it, and every weight's running sum takes the new column's product last, so that storing
/// after any number of patterns gives exactly the bits LearnProjection gives those patterns.
class GrowingProjection {
  public:
    /// The projector of no pattern over n neurons.
    explicit GrowingProjection(int n);
    /// Adds a pattern of n states; returns false, leaving it out, when it adds nothing (see
    /// DependenceTolerance).
    bool Add(std::span<const std::int16_t> pattern);
    /// Writes every weight of `weights` (n x n): the projector of the patterns added so far.
    void Store(WeightMatrix weights) const;
    /// The patterns left out, by their index in the order added.
    const std::vector<int>& Dependent() const { return dependent_; }

  private:
    int n_;
    int offered_ = 0;
    std::vector<int> dependent_;
    // The orthonormal columns of Q, one after another.
    std::vector<double> columns_;
    // W(i, j) for j >= i before its rounding to single: row i at sums_[i * n].
    std::vector<double> sums_;
};

// ---------------------------------------------------------------------------------------
// Storkey's rule.

/// Storkey's incremental rule (A. Storkey, "Increasing the capacity of a Hopfield network
/// without sacrificing functionality", ICANN 1997, LNCS 1327, 451; A. Storkey and
/// R. Valabregue, Neural Networks 12, 869, 1999), learning the pattern xi from the present
/// weights alone: for every i != j
///
///     W(i, j) <- W(i, j) + (1/N) (xi_i xi_j - xi_i h_ji - h_ij xi_j),
///     h_ij = sum over k != i, j of W(i, k) xi_k,
///
/// every h from the weights before this pattern. The diagonal is not a weight of this rule:
/// it stays as it is (0 from a fresh start) and takes no part in any h. In double precision:
/// H_i = the sum over k != i of W(i, k) xi_k, k ascending; h_ij = H_i - W(i, j) xi_j; the
/// change is (xi_i xi_j - (xi_i h_ji + h_ij xi_j)) / N, added to the weight and the sum stored
/// rounded to single precision. Symmetric weights stay symmetric bit for bit. Reads `pattern`
/// (N states); writes the weights off the diagonal.
void LearnStorkey(WeightMatrix weights, std::span<const std::int16_t> pattern);

/// LearnStorkey of each of `patterns` (of the same N) in turn: the same bits, faster for many
/// at once. Reads `patterns`; writes the weights off the diagonal.
void LearnStorkey(WeightMatrix weights, PatternList patterns);

// ---------------------------------------------------------------------------------------
// Diederich and Opper's rule.

/// What the local perceptron rule asks of the stored patterns, and how long it may try.
struct PerceptronSettings {
    /// kappa: every stored xi must reach xi_i h_i >= kappa at every neuron; more than 0.
    double Margin = 1.0;
    /// The most sweeps over the patterns that may change a weight, at least 1.
    int SweepLimit = 100;
    friend bool operator==(const PerceptronSettings&, const PerceptronSettings&) = default;
};

/// How the local perceptron rule ended.
struct PerceptronOutcome {
    /// Sweeps over the patterns that changed a weight.
    int Sweeps = 0;
    /// Whether every pattern is stable with the margin at the end.
    bool Converged = true;
    friend bool operator==(const PerceptronOutcome&, const PerceptronOutcome&) = default;
};

/// Diederich and Opper's local learning rule I (S. Diederich and M. Opper, "Learning of
/// correlated patterns in spin-glass networks by local learning rules", Phys. Rev. Lett. 58,
/// 949, 1987; Hertz, Krogh and Palmer, "Introduction to the Theory of Neural Computation",
/// 1991, section 5.3), a perceptron rule with margin kappa for each neuron: in one sweep, for
/// each stored pattern xi in order and each neuron i,
///
///     while xi_i h_i < kappa:  W(i, j) <- W(i, j) + xi_i xi_j / N  for every j != i,
///     h_i = sum over j != i of W(i, j) xi_j,
///
/// and sweeps follow one another until one changes no weight (every pattern stable with the
/// margin: converged) or settings.SweepLimit sweeps have changed weights (then converged says
/// whether they are stable now). Each h_i is formed in double precision exactly as the exact
/// field (field_choice.h) sums it, so that with a zero diagonal a converged pattern has
/// xi_i h_i >= kappa under that field bit for bit; each addition is made in double precision
/// and stored rounded to single. The diagonal is neither read nor written, and the weights are
/// in general not
/// symmetric: row i learns for neuron i alone. Starts from the weights given (zero from a fresh
/// start); reads `patterns` (of the same N).
PerceptronOutcome LearnDiederichOpper(WeightMatrix weights, PatternList patterns,
                                      const PerceptronSettings& settings);

// ---------------------------------------------------------------------------------------
// The forms over a Network.

/// A pattern as the network's states: +1 or -1 for each of the 156 neurons.
using PatternStates = std::array<std::int16_t, NeuronCount>;

/// LearnProjection of `patterns` into net.Weights. Leaves PatternCount, State and Potential.
ProjectionOutcome StoreByProjection(Network& net, std::span<const PatternStates> patterns);

/// LearnStorkey of `pattern` into net.Weights. Leaves PatternCount, State and Potential.
void StoreByStorkey(Network& net, const PatternStates& pattern);

/// LearnDiederichOpper of `patterns` into net.Weights, from the weights as they are. Leaves
/// PatternCount, State and Potential.
PerceptronOutcome StoreByDiederichOpper(Network& net, std::span<const PatternStates> patterns,
                                        const PerceptronSettings& settings);

}  // namespace mnemora
