#include "session/rest_run.h"

namespace mnemora::session {
namespace {

std::string Updates(int n) {
    return std::to_string(n) + (n == 1 ? " Update" : " Updates");
}

}  // namespace

bool RestRun::Continues(const Network& net, const SettingsDialog& settings) {
    if (end_) {
        return false;
    }
    return Continues(RestOf(net, settings));
}

bool RestRun::Continues(Rest rest) {
    if (end_) {
        return false;
    }
    const std::optional<RestStop> stop = RestStopOf(rest, pressed_, limit_);
    if (!stop) {
        return true;
    }
    switch (*stop) {
        case RestStop::FixedPoint:
            end_ = RestRunEnd::FixedPoint;
            break;
        case RestStop::TwoCycle:
            end_ = RestRunEnd::TwoCycle;
            break;
        case RestStop::Limit:
            end_ = RestRunEnd::Limit;
            break;
    }
    return false;
}

bool RestRun::Beat(const Network& net, const SettingsDialog& settings,
                   const std::function<void()>& press) {
    if (!Continues(net, settings)) {
        return false;
    }
    press();
    CountPress();
    return Continues(net, settings);
}

bool RestRun::Beat(const std::function<Rest()>& rest, const std::function<void()>& press) {
    if (!Continues(rest())) {
        return false;
    }
    press();
    CountPress();
    return Continues(rest());
}

void RestRun::Cancel() {
    if (!end_) {
        end_ = RestRunEnd::Cancelled;
    }
}

std::string RestRun::Text() const {
    if (!end_) {
        return "running: " + Updates(pressed_);
    }
    switch (*end_) {
        case RestRunEnd::FixedPoint:
            return "fixed point after " + Updates(pressed_);
        case RestRunEnd::TwoCycle:
            return "2-cycle after " + Updates(pressed_);
        case RestRunEnd::Limit:
            return "stopped at the limit of " + Updates(limit_);
        case RestRunEnd::Cancelled:
            break;
    }
    return "stopped by you after " + Updates(pressed_);
}

std::string RestRun::ReadoutText(const MainWindow& window) const {
    return starts_ && *starts_ != window.Starts ? std::string() : Text();
}

}  // namespace mnemora::session
