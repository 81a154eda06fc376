// Where the network stands under the present dynamics, and the run to rest: what the
// inspector's "Run to rest" and the lab's `settle` and `print rest` do, written once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/field_choice.h"
#include "engine/network.h"
#include "session/main_window.h"
#include "session/settings_dialog.h"

namespace mnemora::session {

/// Where the network stands: what one or two more Updates would do to it.
enum class Rest {
    FixedPoint,  ///< one more Update would change no state (and in continuous mode no potential)
    TwoCycle,    ///< one would change it, and a second would bring it back exactly
    Moving,      ///< neither
};

/// The part of the network that the dynamics move: the states and the potentials.
struct DynamicState {
    std::array<std::int16_t, NeuronCount> State{};
    std::array<float, NeuronCount> Potential{};
};

/// The dynamic state of `net`. Reads it; changes nothing.
DynamicState DynamicStateOf(const Network& net);

/// Whether two dynamic states are one for the dynamics of `mode`: the states equal, and in
/// continuous mode the potentials too, bit for bit (a step is a function of those bits, so
/// equal bits repeat forever). This is the rule by which a network is at rest.
bool SameDynamicState(const DynamicState& a, const DynamicState& b, UpdateMode mode);

/// Where `net` stands under the dynamics `settings` selects, with the field `field` chooses,
/// found by stepping a copy of it and comparing by SameDynamicState. Reads `net`, `settings`
/// and `field`; changes nothing.
Rest RestOf(const Network& net, const SettingsDialog& settings, const FieldSetting& field = {});

/// "fixed point", "2-cycle" or "moving".
std::string RestText(Rest rest);

/// The Updates a run to rest presses at most unless told otherwise.
inline constexpr int DefaultRestLimit = 200;

/// Why a run to rest stops.
enum class RestStop {
    FixedPoint,  ///< it reached a fixed point
    TwoCycle,    ///< it reached a 2-cycle
    Limit,       ///< it pressed its limit of Updates without reaching either
};

/// Whether a run to rest that has pressed `pressed` Updates stops here, and why: it goes on
/// (no value) while the network is neither at a fixed point nor in a 2-cycle and fewer than
/// `limit` Updates have been pressed. A network already at rest stops before any Update.
/// Reads `net` and `settings`; changes nothing.
std::optional<RestStop> RunToRestStop(const Network& net, const SettingsDialog& settings,
                                      int pressed, int limit, const FieldSetting& field = {});

/// The same for a network that stands as `rest` says (for a memory whose rest is found
/// otherwise, such as RestWith's). Reads its arguments only.
std::optional<RestStop> RestStopOf(Rest rest, int pressed, int limit);

/// The run to rest without a pace: presses Update (PressUpdate, with the field `field`
/// chooses) for as long as RunToRestStop says it goes on and `carryOn`, when given, agrees
/// (asked with the Updates pressed so far, before each one); `updated`, when given, is called
/// after each Update. Returns the Updates pressed; `stop`, when given, receives why it stopped
/// (untouched when `carryOn` stopped it).
int Settle(Network& net, MainWindow& window, const SettingsDialog& settings, int limit,
           RestStop* stop = nullptr, const std::function<bool(int pressed)>& carryOn = {},
           const FieldSetting& field = {}, const std::function<void()>& updated = {});

}  // namespace mnemora::session
