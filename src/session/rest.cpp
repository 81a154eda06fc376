#include "session/rest.h"

#include <cstring>
#include <memory>

#include "engine/update_step.h"

namespace mnemora::session {
DynamicState DynamicStateOf(const Network& net) {
    return {net.State, net.Potential};
}

bool SameDynamicState(const DynamicState& a, const DynamicState& b, UpdateMode mode) {
    if (a.State != b.State) {
        return false;
    }
    return mode == UpdateMode::Discrete ||
           std::memcmp(a.Potential.data(), b.Potential.data(), sizeof a.Potential) == 0;
}

Rest RestOf(const Network& net, const SettingsDialog& settings, const FieldSetting& field) {
    auto copy = std::make_unique<Network>(net);
    const DynamicState start = DynamicStateOf(net);
    CellGrid scratch;
    float time = 0.0f;
    UpdateStep(*copy, scratch, time, settings.Timing, settings.Mode, field);
    if (SameDynamicState(DynamicStateOf(*copy), start, settings.Mode)) {
        return Rest::FixedPoint;
    }
    UpdateStep(*copy, scratch, time, settings.Timing, settings.Mode, field);
    return SameDynamicState(DynamicStateOf(*copy), start, settings.Mode) ? Rest::TwoCycle
                                                                         : Rest::Moving;
}

std::string RestText(Rest rest) {
    switch (rest) {
        case Rest::FixedPoint:
            return "fixed point";
        case Rest::TwoCycle:
            return "2-cycle";
        case Rest::Moving:
            break;
    }
    return "moving";
}

std::optional<RestStop> RunToRestStop(const Network& net, const SettingsDialog& settings,
                                      int pressed, int limit, const FieldSetting& field) {
    return RestStopOf(RestOf(net, settings, field), pressed, limit);
}

std::optional<RestStop> RestStopOf(Rest rest, int pressed, int limit) {
    switch (rest) {
        case Rest::FixedPoint:
            return RestStop::FixedPoint;
        case Rest::TwoCycle:
            return RestStop::TwoCycle;
        case Rest::Moving:
            break;
    }
    if (pressed >= limit) {
        return RestStop::Limit;
    }
    return std::nullopt;
}

int Settle(Network& net, MainWindow& window, const SettingsDialog& settings, int limit,
           RestStop* stop, const std::function<bool(int pressed)>& carryOn,
           const FieldSetting& field, const std::function<void()>& updated) {
    int pressed = 0;
    std::optional<RestStop> reason;
    while (!(reason = RunToRestStop(net, settings, pressed, limit, field))) {
        if (carryOn && !carryOn(pressed)) {
            return pressed;
        }
        PressUpdate(net, window, settings, field);
        ++pressed;
        if (updated) {
            updated();
        }
    }
    if (stop != nullptr) {
        *stop = *reason;
    }
    return pressed;
}

}  // namespace mnemora::session
