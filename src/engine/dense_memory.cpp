/*
 * Stores patterns of +1 and -1 as bit rows, one row per neuron, and recalls them through a
 * polynomial, exponential or softmax rule on their overlaps with the state. DenseRefusal vets the
 * settings, MakeDenseMemory builds the constant tables, and StartDenseRecall makes the mutable
 * DenseRecall. That recall holds the state plus values derived from it: overlaps, power sums,
 * weights or projections. Sign changes go through FlipNeuron, which keeps the overlaps in step,
 * while batch callers rebuild weights or projections afterwards. Updates run in place or in two
 * phases; the detail versions take a kernel choice, which the plain ones fill with BestKernels.
 */
#include "engine/dense_memory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dense_kernels.h"
#include "dense_terms.h"
#include "exact_exponential.h"

namespace mnemora {

namespace {

// 128 bits hold intermediate products that would overflow int64. The __extension__ keyword keeps
// pedantic builds from warning about the non-standard type.
__extension__ typedef __int128 Wide;

// DenseFunctionName indexes this array by the enum's integer value, so its order must follow
// DenseFunction.
constexpr const char* kFunctionNames[] = {"dense-poly", "dense-rpoly", "dense-exp", "modern"};
constexpr DenseFunction kFunctions[] = {DenseFunction::Polynomial,
                                        DenseFunction::RectifiedPolynomial,
                                        DenseFunction::Exponential, DenseFunction::Modern};

// Doubles as a marker: PowerUpTo returns it in place of a power this large, and callers compare
// with it before they use the result as a number.
constexpr Wide kWideLimit = Wide{1} << 120;

bool IsPolynomial(DenseFunction f) {
    return f == DenseFunction::Polynomial || f == DenseFunction::RectifiedPolynomial;
}

// base^exponent exactly, or kWideLimit once it reaches that.
Wide PowerUpTo(Wide base, int exponent) {
    // Exponent 0 gives 1, and (-3)^3 gives -27. A negative power that reaches the limit also comes
    // back as positive kWideLimit, so callers have one value to test but lose the sign.
    Wide p = 1;
    for (int k = 0; k < exponent; ++k) {
        p *= base;
        if (p >= kWideLimit || p <= -kWideLimit) {
            return kWideLimit;
        }
    }
    return p;
}

// The largest |g| a field can meet: g(N - 1) with the own term left out, g(N) for the gradient
// (g grows with |x|: every coefficient is positive). kWideLimit when that large.
Wide LargestTerm(const DenseSettings& s, int neurons) {
    const int n = s.Degree;
    if (s.Own == OwnTerm::LeftOut) {
        const Wide x = neurons - 1;
        // With N = 3 and n = 3, x is 2 and the term is 3^3 - 1^3 = 26.
        const Wide high = PowerUpTo(x + 1, n);
        if (high == kWideLimit) {
            return kWideLimit;
        }
        // One neuron leaves x = 0, where the lower base is -1. The rectified function turns that
        // into 0, while the plain one keeps (-1)^n.
        const Wide low =
            s.Function == DenseFunction::RectifiedPolynomial && x == 0 ? 0 : PowerUpTo(x - 1, n);
        return high - low;
    }
    const Wide power = PowerUpTo(neurons, n - 1);
    return power == kWideLimit ? kWideLimit : power * n;
}

// Multiplying before dividing keeps the division exact, since c equals C(n - k + j, j) after step
// j. For C(5, 2), c goes 1, 4, then 4 * 5 / 2 = 10.
Wide Binomial(int n, int k) {
    Wide c = 1;
    for (int j = 1; j <= k; ++j) {
        c = c * (n - k + j) / j;
    }
    return c;
}

// The polynomial term's form (dense_memory.h): g(x) = (x + 1)^n - (x - 1)^n =
// 2 sum over odd k of C(n, k) x^(n - k) with the own term left out, n x^(n - 1) for the gradient.
void SetPolynomial(DenseMemory& memory) {
    const DenseSettings& s = memory.Settings;
    const int n = s.Degree;
    // The powers of x in g are n - 1, n - 3 and so on, so they are all odd exactly when n is even.
    memory.Odd = n % 2 == 0;
    memory.Coefficients.clear();
    if (s.Own == OwnTerm::LeftOut) {
        // Coefficients run from the highest power down in steps of two. For n = 3 they are 6 and
        // 2, which is 6x^2 + 2 = (x + 1)^3 - (x - 1)^3.
        for (int k = 1; k <= n; k += 2) {
            memory.Coefficients.push_back(static_cast<double>(2 * Binomial(n, k)));
        }
        memory.AtZero = 1.0;  // max(1, 0)^n - max(-1, 0)^n
    } else {
        // Zeros fill the lower powers so that the gradient has the same layout and length as the
        // other form: n = 5 gives 5, 0, 0 for 5x^4.
        memory.Coefficients.assign(static_cast<std::size_t>((n - 1) / 2 + 1), 0.0);
        memory.Coefficients[0] = n;
        memory.AtZero = 0.0;  // n max(0, 0)^(n - 1)
    }
    memory.LargestTerm = static_cast<double>(LargestTerm(s, memory.Neurons));
    // The power-sum route expands g in powers of m, which needs one formula for negative and
    // positive x alike. Rectification breaks that, so PowerCount is not set here for it.
    if (s.Function != DenseFunction::Polynomial) {
        return;
    }
    if (s.Own == OwnTerm::Included) {
        memory.PowerFirst = n - 1;
        memory.PowerCount = 1;
        return;
    }
    // Degree 8 would need four signed sums (powers 1, 3, 5, 7), and RowPowers has room for three.
    // Higher degrees go through PolynomialSum in DensePolynomialField instead.
    if (n > 7) {
        return;
    }
    // g(x) = sum over k of c_k x^k; (m - sigma xi)^k = sum over j of C(k, j) m^(k - j)
    // (-sigma xi)^j, and xi times it takes xi m^e for even j and -sigma m^e for odd j.
    memory.PowerFirst = n % 2 == 1 ? 2 : 1;
    // The signed sums are S_2, S_4, S_6 for n = 7 and S_1, S_3, S_5 for n = 6. S_0 is not among
    // them, as it does not depend on the state and comes from RowBalance.
    memory.PowerCount = n % 2 == 1 ? (n - 1) / 2 : n / 2;
    memory.SignedExpansion.assign(static_cast<std::size_t>(n), 0);
    memory.PlainExpansion.assign(static_cast<std::size_t>(n), 0);
    // For n = 3, q = 1 adds 6 to Signed[2], 12 to Plain[1] and 6 to Signed[0]; q = 3 adds 2 to
    // Signed[0]. The field is then 6 S_2 + 8 S_0 - 12 sigma T_1.
    for (int q = 1; q <= n; q += 2) {
        const int k = n - q;
        const Wide c = 2 * Binomial(n, q);
        for (int j = 0; j <= k; ++j) {
            const Wide term = c * Binomial(k, j);
            auto& side = j % 2 == 0 ? memory.SignedExpansion : memory.PlainExpansion;
            side[static_cast<std::size_t>(k - j)] += static_cast<std::int64_t>(term);
        }
    }
    // Sized here with zeros; MakeDenseMemory fills it from the bit rows after this function
    // returns. A non-empty RowBalance is also what tells RowPowers to supply S[0].
    memory.RowBalance.assign(static_cast<std::size_t>(memory.Neurons), 0);
}

void SetExponential(DenseMemory& memory) {
    const double b = memory.Settings.Sharpness;
    // Overlaps lie between -N and N, so the distance R - m below the largest one runs from 0 to
    // 2N, which takes 2N + 1 entries.
    memory.Decay.resize(static_cast<std::size_t>(2 * memory.Neurons + 1));
    for (std::size_t k = 0; k < memory.Decay.size(); ++k) {
        memory.Decay[k] = std::exp(-(b * static_cast<double>(k)));
    }
    // Factors for a shift of one in the overlap, with which ExponentialDecision removes the
    // neuron's own term.
    memory.Grow = std::exp(b);
    memory.Shrink = std::exp(-b);
}

// Zero counts as +1, the same rule that MakeDenseMemory applies to pattern entries.
std::int16_t SignOf(std::int16_t s) {
    return s < 0 ? -1 : 1;
}

// Row i holds neuron i's sign in all the patterns, with bit mu set for +1, so one row drives a
// pass over all overlaps.
const std::uint64_t* Row(const DenseMemory& memory, int i) {
    return memory.Bits.data() +
           static_cast<std::size_t>(i) * static_cast<std::size_t>(memory.Words);
}

// Per-pattern arrays are rounded up to whole words, giving one slot for each bit of a row. The
// slots from Patterns onward belong to no pattern.
std::size_t Padded(const DenseMemory& memory) {
    return static_cast<std::size_t>(memory.Words) * detail::WordBits;
}

// The exponential memory's weights from the overlaps: R the largest, each e^(b (m - R)).
void SetWeights(const DenseMemory& memory, DenseRecall& recall, const detail::DenseLaneKernels& k) {
    if (memory.Patterns == 0) {
        return;
    }
    // Largest must already match the overlaps: it is the reference for the distances looked up in
    // Decay, and a stale value could give a distance outside the table.
    k.Weights(recall.Overlaps.data(), memory.Patterns, memory.Decay.data(), recall.Largest,
              recall.Weights.data());
}

// The modern memory's projections X v, from 0 with i ascending.
void SetProjections(const DenseMemory& memory, DenseRecall& recall,
                    const detail::DenseLaneKernels& k) {
    // Floating-point sums depend on their order. Starting from zero in a fixed order also drops
    // the rounding error that step-by-step adjustments leave behind.
    std::fill(recall.Projections.begin(), recall.Projections.end(), 0.0);
    for (int i = 0; i < memory.Neurons; ++i) {
        k.AddSigned(Row(memory, i), recall.Projections.data(), memory.Patterns,
                    recall.Continuous[static_cast<std::size_t>(i)]);
    }
}

// The signed power sums of row i at the recall's overlaps: S[e] for the e the kernels form,
// and S[0]; for the gradient S_(n - 1) alone, in S[0].
using PowerSums = std::array<std::int64_t, 8>;

PowerSums RowPowers(const DenseMemory& memory, const DenseRecall& recall, int i,
                    const detail::DenseLaneKernels& k) {
    PowerSums S;
    // Three is enough because SetPolynomial sets PowerCount to at most 3, reached at n = 6 and n =
    // 7.
    double sums[3];
    k.SignedPowers(Row(memory, i), recall.Overlaps.data(), memory.Patterns, memory.Neurons,
                   memory.PowerFirst, memory.PowerCount, sums);
    if (memory.Settings.Own == OwnTerm::Included) {
        // The other entries of S stay uninitialised on this path and must not be read;
        // FieldOfPowers uses S[0] alone for the gradient.
        S[0] = static_cast<std::int64_t>(sums[0]);  // S_(n-1), the only one the gradient needs
        return S;
    }
    S.fill(0);
    for (int c = 0; c < memory.PowerCount; ++c) {
        S[static_cast<std::size_t>(memory.PowerFirst + 2 * c)] = static_cast<std::int64_t>(sums[c]);
    }
    if (!memory.RowBalance.empty()) {
        // S_0 is the plain sum of the row's signs. It does not change during a recall, so it is
        // looked up instead of summed again.
        S[0] = memory.RowBalance[static_cast<std::size_t>(i)];
    }
    return S;
}

// Combines row sums S_e with the shared sums T_e, so the patterns need no second pass. State[i]
// must still be the value the overlaps were built with. For n = 2 the result is 4 S_1 - 4 sigma
// T_0, with T_0 the pattern count. The parts are added in 128 bits because they can exceed their
// difference, which DenseRefusal's limit keeps within 2^53.
std::int64_t FieldOfPowers(const DenseMemory& memory, const DenseRecall& recall, int i,
                           const PowerSums& S) {
    const int n = memory.Settings.Degree;
    if (memory.Settings.Own == OwnTerm::Included) {
        return static_cast<std::int64_t>(static_cast<Wide>(n) * S[0]);
    }
    Wide h = 0;
    Wide t = 0;
    for (int e = 0; e < n; ++e) {
        h += static_cast<Wide>(memory.SignedExpansion[static_cast<std::size_t>(e)]) *
             S[static_cast<std::size_t>(e)];
        t += static_cast<Wide>(memory.PlainExpansion[static_cast<std::size_t>(e)]) *
             recall.Powers[static_cast<std::size_t>(e)];
    }
    return static_cast<std::int64_t>(h - recall.State[static_cast<std::size_t>(i)] * t);
}

// T_e afresh from the overlaps.
void SetPowers(const DenseMemory& memory, DenseRecall& recall) {
    // Powers stays empty here, and the update code reads an empty Powers as the sign that there
    // are no T_e to maintain.
    if (memory.PowerCount == 0 || memory.Settings.Own == OwnTerm::Included) {
        return;
    }
    const int n = memory.Settings.Degree;
    recall.Powers.assign(static_cast<std::size_t>(n), 0);
    for (int mu = 0; mu < memory.Patterns; ++mu) {
        const std::int64_t m = recall.Overlaps[static_cast<std::size_t>(mu)];
        std::int64_t p = 1;
        for (int e = 0; e < n - 1; ++e) {
            // The expansion multiplies T_e by non-zero coefficients just where e has the parity of
            // n, up to n - 2: T_1 and T_3 for n = 5, T_0 and T_2 for n = 4.
            if ((e - n) % 2 == 0) {
                recall.Powers[static_cast<std::size_t>(e)] += p;
            }
            p *= m;
        }
    }
}

// T_e after row i flips to delta (every m_mu + 2 delta xi^mu), from S of row i before it:
// sum over j of C(e, j) (2 delta)^j (T_(e - j) for even j, S_(e - j) for odd j).
void FlipPowers(const DenseMemory& memory, DenseRecall& recall, const PowerSums& S, int delta) {
    const int n = memory.Settings.Degree;
    // A separate vector is needed because higher sums read the old lower ones. For n = 4 the new
    // T_2 is T_2 + 4 delta S_1 + 4 T_0, from (m + 2 delta xi)^2 with xi^2 = 1.
    std::vector<std::int64_t> next(static_cast<std::size_t>(n), 0);
    for (int e = 0; e < n - 1; ++e) {
        if ((e - n) % 2 != 0) {
            continue;
        }
        Wide sum = 0;
        Wide step = 1;  // (2 delta)^j
        for (int j = 0; j <= e; ++j) {
            const auto at = static_cast<std::size_t>(e - j);
            sum += Binomial(e, j) * step * (j % 2 == 0 ? recall.Powers[at] : S[at]);
            step *= 2 * delta;
        }
        next[static_cast<std::size_t>(e)] = static_cast<std::int64_t>(sum);
    }
    recall.Powers = std::move(next);
}

// Neuron i flipped to `state`: the overlaps (and the exponential's weights) follow.
void FlipNeuron(const DenseMemory& memory, DenseRecall& recall, int i, std::int16_t state,
                const detail::DenseLaneKernels& k, bool weights, const PowerSums* known = nullptr) {
    // This has to come before the overlaps move, since FlipPowers needs the row's sums from before
    // the flip. A caller passing `known` must have computed it for this row at the current
    // overlaps.
    if (!recall.Powers.empty()) {
        FlipPowers(memory, recall, known != nullptr ? *known : RowPowers(memory, recall, i, k),
                   state);
    }
    // The new state must differ from the old one. Going from -1 to +1 changes an overlap by 2 xi,
    // so a call without a real change would shift the overlaps by 2 and corrupt them.
    recall.State[static_cast<std::size_t>(i)] = state;
    if (memory.Settings.Function != DenseFunction::Exponential) {
        k.FlipOnly(Row(memory, i), recall.Overlaps.data(), memory.Patterns, 2 * state);
        return;
    }
    recall.Largest = k.Flip(Row(memory, i), recall.Overlaps.data(), memory.Patterns, 2 * state);
    // Callers that flip many neurons pass false and call SetWeights once at the end. Until then
    // the weights do not match the overlaps.
    if (weights) {
        SetWeights(memory, recall, k);
    }
}

// The counts d(x) of DenseExponentialCounts, d[x + N + 1] for x from -N - 1 to N + 1.
std::vector<std::int64_t> Counts(const DenseMemory& memory, const DenseRecall& recall, int i) {
    const int n = memory.Neurons;
    // The offset N + 1 makes the index non-negative even when the shift moves an overlap of N or
    // -N by one.
    std::vector<std::int64_t> d(static_cast<std::size_t>(2 * n + 3), 0);
    const int shift =
        memory.Settings.Own == OwnTerm::LeftOut ? recall.State[static_cast<std::size_t>(i)] : 0;
    const std::uint64_t* row = Row(memory, i);
    for (int mu = 0; mu < memory.Patterns; ++mu) {
        const int xi = detail::PatternSign(row, mu);
        const int x = recall.Overlaps[static_cast<std::size_t>(mu)] - shift * xi;
        // Patterns with the same x and opposite signs cancel here. With N = 3, m = 3, sigma = 1
        // and xi = 1, x is 2 and d[6] rises by 1.
        d[static_cast<std::size_t>(x + n + 1)] += xi;
    }
    return d;
}

// The sign of sum over x of d(x) e^(b x), exactly; +1 where every d(x) is 0.
int ExactExponentialSign(const DenseMemory& memory, const std::vector<std::int64_t>& d,
                         detail::ExponentialPath& path) {
    // Finds the highest x with a non-zero count. The factor e^(b x_top) is positive, so taking it
    // out leaves the sign unchanged.
    std::size_t top = d.size();
    while (top > 0 && d[top - 1] == 0) {
        --top;
    }
    if (top == 0) {
        path = detail::ExponentialPath::Tie;
        return 1;
    }
    // Every overlap has the parity of N (and so every x the same parity): the sum is
    // e^(b x_top) times sum over k of d(x_top - 2k) e^(-2b k).
    std::vector<std::int64_t> coefficients;
    // The index is signed so that the loop can end below zero. Counts of +1 at x = 3 and -2 at x =
    // 1 become 1, -2, ..., the sign of 1 - 2e^(-2b).
    for (auto at = static_cast<std::ptrdiff_t>(top) - 1; at >= 0; at -= 2) {
        coefficients.push_back(d[static_cast<std::size_t>(at)]);
    }
    path = detail::ExponentialPath::Exact;
    return detail::SignOfExponentialSum(coefficients, 2.0 * memory.Settings.Sharpness);
}

// The softmax of beta o over the first P projections into p, the largest share 1 before the
// division; returns the sum of the unnormalised shares in eight running sums.
double Softmax(const DenseMemory& memory, const std::vector<double>& o, std::vector<double>& p,
               const detail::DenseLaneKernels& k) {
    const int patterns = memory.Patterns;
    double largest = -std::numeric_limits<double>::infinity();
    for (int mu = 0; mu < patterns; ++mu) {
        // Subtracting the largest projection keeps the exponents at or below 0. With beta = 1 and
        // projections 1000 and 999 the shares are 1 and e^-1, where e^1000 itself would overflow.
        largest = std::max(largest, o[static_cast<std::size_t>(mu)]);
    }
    const double beta = memory.Settings.Sharpness;
    for (int mu = 0; mu < patterns; ++mu) {
        p[static_cast<std::size_t>(mu)] =
            std::exp(beta * (o[static_cast<std::size_t>(mu)] - largest));
    }
    return k.Sum(p.data(), patterns);
}

// The modern memory's new v_i from the shares p (unnormalised, summing to z).
double NewContinuous(const DenseMemory& memory, const std::vector<double>& p, double z, int i,
                     const detail::DenseLaneKernels& k) {
    // Without patterns z is 0, so this return avoids 0 / 0. Otherwise the result is a weighted
    // mean of +1 and -1.
    if (memory.Patterns == 0) {
        return 0.0;
    }
    return k.SignedSum(Row(memory, i), p.data(), memory.Patterns) / z;
}

// After the modern memory's steps: sigma = sign v, the overlaps following; X v afresh.
void FinishModern(const DenseMemory& memory, DenseRecall& recall,
                  const detail::DenseLaneKernels& k) {
    for (int i = 0; i < memory.Neurons; ++i) {
        // A v of exactly 0 becomes +1, as in DenseDecision.
        const std::int16_t s = recall.Continuous[static_cast<std::size_t>(i)] >= 0.0 ? 1 : -1;
        if (s != recall.State[static_cast<std::size_t>(i)]) {
            FlipNeuron(memory, recall, i, s, k, false);
        }
    }
    // After two-phase steps the projections still belong to the previous v, and after in-place
    // steps they carry rounding from the adjustments, so both cases need a rebuild.
    SetProjections(memory, recall, k);
}

// All new values come from one softmax over the old v, so neuron order does not affect what a
// neuron sees. `next` keeps the old v intact until the step is complete.
void ModernTwoPhase(const DenseMemory& memory, DenseRecall& recall,
                    const detail::DenseLaneKernels& k) {
    const DenseSettings& s = memory.Settings;
    std::vector<double> next(recall.Continuous.size());
    recall.Steps = 0;
    recall.Converged = false;
    while (recall.Steps < (s.OneStep ? 1 : s.IterationLimit)) {
        SetProjections(memory, recall, k);
        const double z = Softmax(memory, recall.Projections, recall.Shares, k);
        double change = 0.0;
        for (int i = 0; i < memory.Neurons; ++i) {
            next[static_cast<std::size_t>(i)] = NewContinuous(memory, recall.Shares, z, i, k);
            change = std::max(change, std::fabs(next[static_cast<std::size_t>(i)] -
                                                recall.Continuous[static_cast<std::size_t>(i)]));
        }
        recall.Continuous = next;
        ++recall.Steps;
        // The largest change of a single neuron decides, and it must be strictly below the
        // tolerance. The new v is kept either way, and a OneStep run can also report convergence.
        recall.Converged = change < s.Tolerance;
        if (recall.Converged) {
            break;
        }
    }
    FinishModern(memory, recall, k);
}

// Each neuron sees the new values of those before it, so the softmax is recomputed per neuron.
// Projections are adjusted as v changes and rebuilt at the start of a pass, which limits rounding
// drift to one pass.
void ModernInPlace(const DenseMemory& memory, DenseRecall& recall,
                   const detail::DenseLaneKernels& k) {
    const DenseSettings& s = memory.Settings;
    recall.Steps = 0;
    recall.Converged = false;
    while (recall.Steps < (s.OneStep ? 1 : s.IterationLimit)) {
        SetProjections(memory, recall, k);
        double change = 0.0;
        for (int i = 0; i < memory.Neurons; ++i) {
            const double z = Softmax(memory, recall.Projections, recall.Shares, k);
            double& v = recall.Continuous[static_cast<std::size_t>(i)];
            const double next = NewContinuous(memory, recall.Shares, z, i, k);
            const double step = next - v;
            change = std::max(change, std::fabs(step));
            if (step != 0.0) {
                // Adds the change in v_i to the projections before the next neuron's softmax reads
                // them; a zero step would change nothing.
                k.AddSigned(Row(memory, i), recall.Projections.data(), memory.Patterns, step);
            }
            v = next;
        }
        ++recall.Steps;
        recall.Converged = change < s.Tolerance;
        if (recall.Converged) {
            break;
        }
    }
    FinishModern(memory, recall, k);
}

}  // namespace

const char* DenseFunctionName(DenseFunction function) {
    return kFunctionNames[static_cast<int>(function)];
}

// Matches the exact spelling, including case, and returns nullopt for an unknown name.
std::optional<DenseFunction> DenseFunctionNamed(std::string_view name) {
    for (const DenseFunction f : kFunctions) {
        if (name == DenseFunctionName(f)) {
            return f;
        }
    }
    return std::nullopt;
}

// An empty string means the settings are accepted. The neuron range is tested first because
// LargestTerm computes with that count.
std::string DenseRefusal(const DenseSettings& s, int neurons, int patterns) {
    if (neurons < 1 || neurons > MaxDenseNeurons) {
        return "A dense memory needs 1 to " + std::to_string(MaxDenseNeurons) + " neurons, not " +
               std::to_string(neurons) + ".";
    }
    if (patterns < 0 || patterns > MaxDensePatterns) {
        return "A dense memory holds 0 to " + std::to_string(MaxDensePatterns) + " patterns, not " +
               std::to_string(patterns) + ".";
    }
    if (IsPolynomial(s.Function)) {
        if (s.Degree < MinDenseDegree || s.Degree > MaxDenseDegree) {
            return "The degree n must be a whole number from " + std::to_string(MinDenseDegree) +
                   " to " + std::to_string(MaxDenseDegree) + ".";
        }
        const Wide term = LargestTerm(s, neurons);
        // A double holds whole numbers exactly up to 2^53, so the pattern count times the largest
        // term must stay within it. For the gradient with N = 100 and n = 7 the term is 7 * 10^12,
        // which allows 1286 patterns.
        if (term >= kWideLimit || static_cast<Wide>(patterns) * term > (Wide{1} << 53)) {
            // The term can be 0 (N = 1 and an even plain degree with the own term left out), but
            // then the product above is 0 and this division is not reached.
            const Wide most = term >= kWideLimit ? 0 : (Wide{1} << 53) / term;
            return "With n = " + std::to_string(s.Degree) + " and " + std::to_string(neurons) +
                   " neurons the fields stay exact for at most " +
                   std::to_string(static_cast<long long>(most)) + " patterns, not " +
                   std::to_string(patterns) + ".";
        }
        return "";
    }
    const char* name = s.Function == DenseFunction::Exponential ? "b" : "beta";
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(s.Sharpness > 0.0 && s.Sharpness <= MaxDenseSharpness)) {
        return std::string("The sharpness ") + name + " must be a number above 0 and at most " +
               std::to_string(static_cast<int>(MaxDenseSharpness)) + ".";
    }
    if (s.Function == DenseFunction::Modern) {
        if (!(s.Tolerance > 0.0 && s.Tolerance < std::numeric_limits<double>::infinity())) {
            return "The tolerance must be a number above 0.";
        }
        if (s.IterationLimit < 1 || s.IterationLimit > MaxDenseIterations) {
            return "The step limit must be a whole number from 1 to " +
                   std::to_string(MaxDenseIterations) + ".";
        }
    }
    return "";
}

DenseOutcome MakeDenseMemory(const DenseSettings& settings, PatternList patterns) {
    const int count = patterns.Count();
    // Must pass before anything is allocated or computed: the table sizes and the exact integer
    // fields rely on these limits.
    std::string refusal = DenseRefusal(settings, patterns.N, count);
    if (!refusal.empty()) {
        return {std::nullopt, refusal};
    }
    DenseMemory memory;
    memory.Settings = settings;
    memory.Neurons = patterns.N;
    memory.Patterns = count;
    // Rounds up to whole words; zero patterns give zero words and an empty Bits.
    memory.Words = (count + detail::WordBits - 1) / detail::WordBits;
    memory.Bits.assign(
        static_cast<std::size_t>(memory.Neurons) * static_cast<std::size_t>(memory.Words), 0);
    for (int mu = 0; mu < count; ++mu) {
        for (int i = 0; i < memory.Neurons; ++i) {
            // A pattern entry of 0 is stored as +1. Bits past the last pattern stay 0, which the
            // popcount below depends on.
            if (patterns.At(mu, i) >= 0) {
                memory.Bits[static_cast<std::size_t>(i) * static_cast<std::size_t>(memory.Words) +
                            static_cast<std::size_t>(mu / detail::WordBits)] |=
                    std::uint64_t{1} << (mu % detail::WordBits);
            }
        }
    }
    if (IsPolynomial(settings.Function)) {
        // Has to run before the loop below, because it decides whether RowBalance has any entries.
        SetPolynomial(memory);
        for (std::size_t i = 0; i < memory.RowBalance.size(); ++i) {
            std::int64_t ones = 0;
            for (int w = 0; w < memory.Words; ++w) {
                ones += std::popcount(memory.Bits[i * static_cast<std::size_t>(memory.Words) +
                                                  static_cast<std::size_t>(w)]);
            }
            // Ones minus the rest: 3 set bits among 5 patterns give 2 * 3 - 5 = 1.
            memory.RowBalance[i] = 2 * ones - count;
        }
    } else if (settings.Function == DenseFunction::Exponential) {
        SetExponential(memory);
    }
    return {std::move(memory), ""};
}

int DensePatternState(const DenseMemory& memory, int mu, int i) {
    return detail::PatternSign(Row(memory, i), mu);
}

// ---------------------------------------------------------------------------------------
// On given kernels.

DenseRecall detail::StartDenseRecall(const DenseMemory& memory, std::span<const std::int16_t> state,
                                     Kernels kernels) {
    // Overlaps start at 0 and gain s times each neuron's row, so they end as the sum over i of s_i
    // xi_i. `state` must hold at least Neurons entries.
    const DenseLaneKernels& k = DenseKernelsOf(kernels);
    DenseRecall recall;
    recall.State.resize(static_cast<std::size_t>(memory.Neurons));
    recall.Overlaps.assign(Padded(memory), 0);
    const bool exponential = memory.Settings.Function == DenseFunction::Exponential;
    recall.Largest = exponential ? INT32_MIN : 0;
    for (int i = 0; i < memory.Neurons; ++i) {
        const std::int16_t s = SignOf(state[static_cast<std::size_t>(i)]);
        recall.State[static_cast<std::size_t>(i)] = s;
        if (exponential) {
            // The step is s here, not the 2 * state of FlipNeuron, because the neuron has not
            // contributed to the overlaps yet.
            recall.Largest = k.Flip(Row(memory, i), recall.Overlaps.data(), memory.Patterns, s);
        } else {
            k.FlipOnly(Row(memory, i), recall.Overlaps.data(), memory.Patterns, s);
        }
    }
    // Needs the finished overlaps, as do the weights below.
    SetPowers(memory, recall);
    if (memory.Settings.Function == DenseFunction::Exponential) {
        recall.Weights.assign(Padded(memory), 0.0);
        SetWeights(memory, recall, k);
    }
    if (memory.Settings.Function == DenseFunction::Modern) {
        // The continuous values begin at the +1 or -1 state, which makes the first projections
        // equal to the overlaps.
        recall.Continuous.assign(recall.State.begin(), recall.State.end());
        recall.Projections.assign(Padded(memory), 0.0);
        recall.Shares.assign(Padded(memory), 0.0);
        SetProjections(memory, recall, k);
    }
    return recall;
}

// Moves an existing recall to a new state by flipping just the neurons that differ, which is
// cheaper than starting over when few do. Steps and Converged are left as they were.
void detail::SetDenseState(const DenseMemory& memory, DenseRecall& recall,
                           std::span<const std::int16_t> state, Kernels kernels) {
    const DenseLaneKernels& k = DenseKernelsOf(kernels);
    bool changed = false;
    for (int i = 0; i < memory.Neurons; ++i) {
        const std::int16_t s = SignOf(state[static_cast<std::size_t>(i)]);
        if (s != recall.State[static_cast<std::size_t>(i)]) {
            FlipNeuron(memory, recall, i, s, k, false);
            if (memory.Settings.Function == DenseFunction::Modern) {
                // A neuron whose sign agrees keeps its continuous value, so a v of 0.3 survives a
                // call that asks for +1.
                recall.Continuous[static_cast<std::size_t>(i)] = s;
            }
            changed = true;
        }
    }
    // With no flip the weights and projections still match the state, so rebuilding them would be
    // wasted work.
    if (!changed) {
        return;
    }
    if (memory.Settings.Function == DenseFunction::Exponential) {
        SetWeights(memory, recall, k);
    }
    if (memory.Settings.Function == DenseFunction::Modern) {
        SetProjections(memory, recall, k);
    }
}

// Gives the exact integer field by power sums where SetPolynomial set them up, else by evaluating
// g at each overlap. Other functions get 0.
std::int64_t detail::DensePolynomialField(const DenseMemory& memory, const DenseRecall& recall,
                                          int i, Kernels kernels) {
    if (!IsPolynomial(memory.Settings.Function)) {
        return 0;
    }
    const DenseLaneKernels& k = DenseKernelsOf(kernels);
    if (memory.PowerCount > 0) {
        return FieldOfPowers(memory, recall, i, RowPowers(memory, recall, i, k));
    }
    // The kernel takes sigma as the shift that removes the neuron's own contribution; 0 keeps it
    // in.
    const double shift =
        memory.Settings.Own == OwnTerm::LeftOut ? recall.State[static_cast<std::size_t>(i)] : 0.0;
    return static_cast<std::int64_t>(
        k.PolynomialSum(memory, Row(memory, i), recall.Overlaps.data(), shift));
}

// Decides in floating point when the gap between the two sides exceeds the rounding bound, and by
// exact counts otherwise. Weights must match the overlaps on entry. Ties, including an empty
// memory, give +1, and `path` reports the route taken.
int detail::ExponentialDecision(const DenseMemory& memory, const DenseRecall& recall, int i,
                                Kernels kernels, ExponentialPath& path) {
    path = ExponentialPath::Fast;
    const int patterns = memory.Patterns;
    if (patterns == 0) {
        path = ExponentialPath::Tie;
        return 1;
    }
    // With the own term left out the field is e^(bR) (e^(-b sigma_i) A+ - e^(b sigma_i) A-),
    // A+ and A- the sums of the weights with xi^mu_i = +1 and -1; the gradient's is e^(bR) b
    // (A+ - A-).
    double plus = 0.0;
    double minus = 0.0;
    DenseKernelsOf(kernels).SplitSums(Row(memory, i), recall.Weights.data(), patterns, plus, minus);
    double up = 1.0;
    double down = 1.0;
    if (memory.Settings.Own == OwnTerm::LeftOut) {
        const bool on = recall.State[static_cast<std::size_t>(i)] > 0;
        // With sigma = +1, b = 1, plus = 1 and minus = 0.1, u is about 0.368 and v about 0.272, so
        // the neuron stays at +1.
        up = on ? memory.Shrink : memory.Grow;
        down = on ? memory.Grow : memory.Shrink;
    }
    const double u = up * plus;
    const double v = down * minus;
    // The rounding bound. Each weight Decay[k] = exp(-(b k)) is within (b k u + 2u) of
    // e^(-b k) relatively (the product b k rounded once, exp within one unit in the last place),
    // or, below 2^-1022, within 2^-1072 absolutely; each of the two sums of at most P positive
    // terms adds at most (P + 8) u relatively; up and down and the two products add 4u more. The
    // bound is twice all of that, so that its own roundings and the terms of second order are
    // covered.
    const double unit = 0x1p-53;
    // The 2N is the largest k in Decay. For b = 1, N = 100 and 50 patterns this is 204 + 58 + 4 =
    // 266 units, so the bound is about 5.9e-14 of u + v.
    const double relative = (memory.Settings.Sharpness * 2.0 * memory.Neurons + 4.0) * unit +
                            (static_cast<double>(patterns) + 8.0) * unit + 4.0 * unit;
    const double absolute = (static_cast<double>(patterns) + 8.0) * 0x1p-1072 * std::max(up, down);
    const double bound = 2.0 * (relative * (u + v) + absolute);
    const double difference = u - v;
    if (difference > bound) {
        return 1;
    }
    if (-difference > bound) {
        return -1;
    }
    // The two sides are too close for doubles to separate. The counts come from the integer
    // overlaps, so the weights' rounding has no part in the answer.
    return ExactExponentialSign(memory, Counts(memory, recall, i), path);
}

// Returns the sign neuron i should take, without changing the recall; a zero field gives +1. The
// modern case reads the sign of the current v and runs no softmax step.
int detail::DenseDecision(const DenseMemory& memory, const DenseRecall& recall, int i,
                          Kernels kernels) {
    if (memory.Settings.Function == DenseFunction::Exponential) {
        ExponentialPath path{};
        return ExponentialDecision(memory, recall, i, kernels, path);
    }
    if (IsPolynomial(memory.Settings.Function)) {
        return DensePolynomialField(memory, recall, i, kernels) >= 0 ? 1 : -1;
    }
    return recall.Continuous[static_cast<std::size_t>(i)] >= 0.0 ? 1 : -1;
}

// The polynomial and exponential memories get one sweep in ascending order, where a flip is seen
// by the neurons after it. The modern memory may take several passes, up to its step limit.
void detail::UpdateDenseInPlace(const DenseMemory& memory, DenseRecall& recall, Kernels kernels) {
    const DenseLaneKernels& k = DenseKernelsOf(kernels);
    if (memory.Settings.Function == DenseFunction::Modern) {
        ModernInPlace(memory, recall, k);
        return;
    }
    for (int i = 0; i < memory.Neurons; ++i) {
        if (!recall.Powers.empty()) {
            // The row's power sums serve the field and then, on a flip, the new T_e.
            const PowerSums S = RowPowers(memory, recall, i, k);
            const std::int16_t s = FieldOfPowers(memory, recall, i, S) >= 0 ? 1 : -1;
            if (s != recall.State[static_cast<std::size_t>(i)]) {
                // Passing S saves a second pass over the row; it still holds because no overlap
                // has changed since it was computed.
                FlipNeuron(memory, recall, i, s, k, true, &S);
            }
            continue;
        }
        const auto s = static_cast<std::int16_t>(DenseDecision(memory, recall, i, kernels));
        if (s != recall.State[static_cast<std::size_t>(i)]) {
            // Weights are refreshed at once, since the next neuron's decision reads them.
            FlipNeuron(memory, recall, i, s, k, true);
        }
    }
}

// All decisions are taken from the same unchanged recall before the first flip, so no neuron
// reacts to another's new state within the step.
void detail::UpdateDenseTwoPhase(const DenseMemory& memory, DenseRecall& recall, Kernels kernels) {
    const DenseLaneKernels& k = DenseKernelsOf(kernels);
    if (memory.Settings.Function == DenseFunction::Modern) {
        ModernTwoPhase(memory, recall, k);
        return;
    }
    std::vector<std::int16_t> next(recall.State.size());
    for (int i = 0; i < memory.Neurons; ++i) {
        next[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(DenseDecision(memory, recall, i, kernels));
    }
    bool changed = false;
    for (int i = 0; i < memory.Neurons; ++i) {
        if (next[static_cast<std::size_t>(i)] != recall.State[static_cast<std::size_t>(i)]) {
            // No power sums are passed along: earlier flips in this loop have moved the overlaps,
            // so FlipNeuron has to compute the row's sums again.
            FlipNeuron(memory, recall, i, next[static_cast<std::size_t>(i)], k, false);
            changed = true;
        }
    }
    if (changed && memory.Settings.Function == DenseFunction::Exponential) {
        SetWeights(memory, recall, k);
    }
}

// ---------------------------------------------------------------------------------------
// On the best kernels.

DenseRecall StartDenseRecall(const DenseMemory& memory, std::span<const std::int16_t> state) {
    return detail::StartDenseRecall(memory, state, detail::BestKernels());
}

void SetDenseState(const DenseMemory& memory, DenseRecall& recall,
                   std::span<const std::int16_t> state) {
    detail::SetDenseState(memory, recall, state, detail::BestKernels());
}

// The signs go in first so that State and the overlaps follow v. For the polynomial and
// exponential memories the signs are all that is kept. `continuous` needs at least Neurons values.
void SetDenseContinuous(const DenseMemory& memory, DenseRecall& recall,
                        std::span<const double> continuous) {
    std::vector<std::int16_t> signs(static_cast<std::size_t>(memory.Neurons));
    for (std::size_t i = 0; i < signs.size(); ++i) {
        signs[i] = continuous[i] >= 0.0 ? 1 : -1;
    }
    SetDenseState(memory, recall, signs);
    if (memory.Settings.Function == DenseFunction::Modern) {
        std::copy(continuous.begin(), continuous.begin() + memory.Neurons,
                  recall.Continuous.begin());
        // SetDenseState may have built projections from mixed or +1 and -1 values, so they are
        // rebuilt from the v just copied.
        SetProjections(memory, recall, detail::DenseKernelsOf(detail::BestKernels()));
    }
}

std::int64_t DensePolynomialField(const DenseMemory& memory, const DenseRecall& recall, int i) {
    return detail::DensePolynomialField(memory, recall, i, detail::BestKernels());
}

int DenseDecision(const DenseMemory& memory, const DenseRecall& recall, int i) {
    return detail::DenseDecision(memory, recall, i, detail::BestKernels());
}

void UpdateDenseInPlace(const DenseMemory& memory, DenseRecall& recall) {
    detail::UpdateDenseInPlace(memory, recall, detail::BestKernels());
}

void UpdateDenseTwoPhase(const DenseMemory& memory, DenseRecall& recall) {
    detail::UpdateDenseTwoPhase(memory, recall, detail::BestKernels());
}

std::vector<std::pair<int, std::int64_t>> DenseExponentialCounts(const DenseMemory& memory,
                                                                 const DenseRecall& recall, int i) {
    const std::vector<std::int64_t> d = Counts(memory, recall, i);
    std::vector<std::pair<int, std::int64_t>> pairs;
    for (std::size_t at = 0; at < d.size(); ++at) {
        if (d[at] != 0) {
            // Undoes the index offset of Counts: with N = 3, index 6 is x = 2. Pairs come out in
            // ascending x, with zero counts left out.
            pairs.emplace_back(static_cast<int>(at) - memory.Neurons - 1, d[at]);
        }
    }
    return pairs;
}

// Tells callers how to read DenseEnergy: for the exponential function it returns the logarithm of
// the sum of e^(b m), without a minus sign.
bool DenseEnergyIsLogarithmic(const DenseSettings& settings) {
    return settings.Function == DenseFunction::Exponential;
}

// Reads the overlaps, weights or projections as they stand, so these must be current. The own-term
// setting plays no part here.
double DenseEnergy(const DenseMemory& memory, const DenseRecall& recall) {
    const DenseSettings& s = memory.Settings;
    const int patterns = memory.Patterns;
    if (IsPolynomial(s.Function)) {
        // Every F(m) is at most N^n, and P N^n < 2^120 wherever the fields are exact... except
        // for a few tiny N with a large n: those are summed in long double.
        const Wide largest = PowerUpTo(memory.Neurons, s.Degree);
        const bool wide =
            largest < kWideLimit && static_cast<Wide>(patterns) * largest < kWideLimit;
        Wide sum = 0;
        long double rough = 0;
        for (int mu = 0; mu < patterns; ++mu) {
            std::int32_t m = recall.Overlaps[static_cast<std::size_t>(mu)];
            if (s.Function == DenseFunction::RectifiedPolynomial) {
                // Negative overlaps contribute 0 under the rectified function.
                m = std::max(m, 0);
            }
            if (wide) {
                sum += PowerUpTo(m, s.Degree);
            } else {
                rough += std::pow(static_cast<long double>(m), s.Degree);
            }
        }
        // The integer sum is exact and gets rounded once, on this conversion.
        return wide ? -static_cast<double>(sum) : -static_cast<double>(rough);
    }
    if (s.Function == DenseFunction::Exponential) {
        if (patterns == 0) {
            return -std::numeric_limits<double>::infinity();
        }
        double sum = 0.0;
        for (int mu = 0; mu < patterns; ++mu) {
            sum += recall.Weights[static_cast<std::size_t>(mu)];
        }
        // The weights are e^(b (m - R)), so adding b R to their logarithm restores the full sum
        // without forming e^(b R), which could overflow. The empty memory above returns ln 0,
        // minus infinity.
        return s.Sharpness * recall.Largest + std::log(sum);
    }
    double square = 0.0;
    for (const double v : recall.Continuous) {
        square += v * v;
    }
    // Half the squared length of v plus half that of a pattern, which is N because its entries are
    // +1 or -1.
    const double rest = square / 2.0 + memory.Neurons / 2.0;
    if (patterns == 0) {
        return rest;
    }
    double largest = -std::numeric_limits<double>::infinity();
    for (int mu = 0; mu < patterns; ++mu) {
        largest = std::max(largest, recall.Projections[static_cast<std::size_t>(mu)]);
    }
    const double beta = s.Sharpness;
    double sum = 0.0;
    for (int mu = 0; mu < patterns; ++mu) {
        sum += std::exp(beta * (recall.Projections[static_cast<std::size_t>(mu)] - largest));
    }
    const double lse = beta * largest + std::log(sum);
    // The constant terms set the zero point: with one pattern and v equal to it, this is -N + N/2
    // + N/2 + 0 = 0.
    return -lse / beta + rest + std::log(static_cast<double>(patterns)) / beta;
}

// Returns one share per pattern, summing to 1 up to rounding. The result is empty for the
// polynomial functions and for a memory without patterns, which also avoids dividing by a zero
// sum.
std::vector<double> DenseShares(const DenseMemory& memory, const DenseRecall& recall) {
    const DenseSettings& s = memory.Settings;
    std::vector<double> shares;
    if (IsPolynomial(s.Function) || memory.Patterns == 0) {
        return shares;
    }
    const auto count = static_cast<std::size_t>(memory.Patterns);
    if (s.Function == DenseFunction::Exponential) {
        shares.assign(recall.Weights.begin(),
                      recall.Weights.begin() + static_cast<std::ptrdiff_t>(count));
    } else {
        // Uses the padded length, like recall.Shares, while the kernel runs, and is then cut to
        // the real pattern count.
        shares.resize(Padded(memory));
        // The returned sum is dropped because the loop below adds the shares in plain order for
        // both functions.
        Softmax(memory, recall.Projections, shares, detail::PlainDenseKernels);
        shares.resize(count);
    }
    double sum = 0.0;
    for (const double w : shares) {
        sum += w;
    }
    for (double& w : shares) {
        w /= sum;
    }
    return shares;
}

// Runs one update on the network: takes over its state, updates the recall, writes the result
// back, advances the time and repaints the cells.
void UpdateDenseStep(Network& net, CellGrid& grid, float& elapsedTime, UpdateTiming timing,
                     const DenseMemory& memory, DenseRecall& recall) {
    // On a size mismatch nothing happens at all: the state, the time and the cells stay as they
    // were.
    if (memory.Neurons != NeuronCount ||
        recall.State.size() != static_cast<std::size_t>(NeuronCount)) {
        return;
    }
    // Picks up changes made to net.State since the last step. Neurons whose sign still agrees keep
    // their continuous value, so a modern recall continues from where it stood.
    SetDenseState(memory, recall, net.State);
    if (timing == UpdateTiming::Parallel) {
        UpdateDenseTwoPhase(memory, recall);
    } else {
        UpdateDenseInPlace(memory, recall);
    }
    std::copy(recall.State.begin(), recall.State.end(), net.State.begin());
    elapsedTime = elapsedTime + net.TimeStep;
    PaintCellsFromState(net, grid);
}

}  // namespace mnemora
