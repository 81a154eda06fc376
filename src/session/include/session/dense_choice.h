// The dense memories (engine/dense_memory.h) as a storage rule of the session, for mnemora-lab
// and the window's inspector: the
// rule's name and parameters, read in one place for `rule` lines and `capacity --rule`, and
// the Updates, rest and energy of a session whose memory is a dense one.
//
// The rules and their parameters, in the words of a script line (`rule dense-poly 3`) or the
// parts of a capacity rule (`dense-poly:3`):
//   dense-poly [N]            F(x) = x^N, N a whole number from 2 to 40 (3 unless given)
//   dense-rpoly [N]           F(x) = max(x, 0)^N, the same N
//   dense-exp [B]             F(x) = e^(B x), B above 0 and at most 300 (1 unless given)
//   modern [B] [one-step]     v <- X^T softmax(B X v), B as for dense-exp; one step per
//                             Update with one-step, otherwise steps until no v_i changes by
//                             1e-9 or more (1000 steps at most)
// Every field has its own term left out (the papers' energy difference). A dense memory holds
// the stored patterns themselves and recalls in the discrete dynamics, in either timing:
// sequential is the in-place sweep, parallel the two-phase step. Its learn command stores the
// pattern as the window does (the weights by Hebb's rule, which the memory does not read).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/dense_memory.h"
#include "session/rest.h"

namespace mnemora::session {

struct Session;

/// The defaults of the settings a rule's words leave out.
inline constexpr int DefaultDenseDegree = 3;
inline constexpr double DefaultDenseSharpness = 1.0;

/// The rules and their parameters as a help text gives them: "dense-poly [N], dense-rpoly [N],
/// dense-exp [B], modern [B] [one-step]" with the defaults.
std::string DenseRuleUsage();

/// Whether `name` names a dense rule: dense-poly, dense-rpoly, dense-exp or modern.
bool IsDenseRuleName(const std::string& name);

/// The settings of the dense rule `name` with the parameters `parameters` (the words after the
/// name), or the sentence saying what is wrong with them. Reads its arguments only.
std::variant<DenseSettings, std::string> ReadDenseRule(const std::string& name,
                                                       const std::vector<std::string>& parameters);

/// The name and the parameters that give `settings` again through ReadDenseRule: every
/// parameter written out ("dense-poly", "3"; "modern", "1", "one-step").
std::vector<std::string> DenseRuleWords(const DenseSettings& settings);

/// A dense memory and a recall in it, made from a session's stored patterns.
struct DenseRun {
    DenseMemory Memory;
    DenseRecall Recall;
};

/// The session's dense memory and a recall in it at the present state, on a copy: the kept
/// run's, brought to the state, or one made afresh from the stored patterns. None without a
/// dense memory or when it cannot take the stored patterns. Reads the session.
std::optional<DenseRun> DenseRunNow(const Session& session);

/// `rule NAME ...` for a dense rule: the session's memory becomes the dense one of its stored
/// patterns (Lab->Dense set, the weights made anew by Hebb's rule, the field left as chosen).
/// Returns an empty text, or why it cannot (no lab choices, or the memory's refusal for the
/// stored patterns), nothing changed.
std::string ChooseDenseRule(Session& session, const DenseSettings& settings);

/// Whether the session's memory is a dense one.
bool HasDenseMemory(const Session& session);

/// The dense memory's last recall is forgotten (after a learn, a reset or a new size), so the
/// next Update makes the memory afresh from the stored patterns.
void ForgetDenseRun(Session& session);

/// Why an Update cannot run with the dense memory (the continuous mode chosen, or more stored
/// patterns than the memory takes), or an empty text.
std::string DenseUpdateProblem(const Session& session);

/// One Update with the dense memory, on the window's 156 neurons or the session's N: the
/// recall brought to the present state, one step in the chosen timing, the state, cells and
/// time following as the window's Update leaves them. DenseUpdateProblem must be empty.
void PressDenseUpdate(Session& session);

/// Where the session stands under its dense memory, found on a copy: the state sigma after one
/// Update the same (a fixed point), after two the same (a 2-cycle), or neither. The modern
/// memory's continuous v is carried along but not compared. Reads the session.
Rest DenseRestOf(const Session& session);

/// `print energy` with a dense memory: the JSON line {"print": "energy", "value": V,
/// "scale": S}, S "E" for the memory's own energy (the polynomials' and the modern memory's)
/// or "ln(-E)" for the exponential's, whose energy runs far beyond double precision (V null
/// where it is -infinity, with no pattern stored); and its prose, "Energy: V" or
/// "ln(-E), the log of minus the energy: V". Reads the session.
struct DenseEnergyText {
    std::string Json;
    std::string Prose;
};
DenseEnergyText DenseEnergyOf(const Session& session);

}  // namespace mnemora::session
