// The inspector's "Run to rest", one Update at a time at whatever pace the caller keeps: the
// rule of the run to rest (RunToRestStop) asked before every Update, the Updates counted, and
// the text that says why the run stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/network.h"
#include "session/main_window.h"
#include "session/rest.h"
#include "session/settings_dialog.h"

namespace mnemora::session {

/// Why a run to rest ended: the reasons of RestStop, or the user's hand.
enum class RestRunEnd {
    FixedPoint,
    TwoCycle,
    Limit,
    Cancelled,
};

/// One run to rest. The caller asks Continues before each Update; while it says yes, the caller
/// presses Update (PressUpdate, the same command as the button) and calls CountPress.
class RestRun {
  public:
    /// A run that presses at most `limit` Updates.
    explicit RestRun(int limit = DefaultRestLimit) : limit_(limit) {}
    /// The same, begun in the count of Updates that `window` is in (window.Starts), which its
    /// readout stands for (ReadoutText).
    explicit RestRun(const MainWindow& window, int limit = DefaultRestLimit)
        : limit_(limit), starts_(window.Starts) {}

    /// Whether the caller presses another Update now: RunToRestStop with the Updates pressed so
    /// far. When that says stop, the run ends for its reason. False once the run has ended.
    /// Reads `net` and `settings`; changes nothing of them.
    bool Continues(const Network& net, const SettingsDialog& settings);
    /// The same for a network that stands as `rest` says (RestWith, under a chosen memory).
    bool Continues(Rest rest);
    /// Counts one Update that the caller has pressed.
    void CountPress() { ++pressed_; }
    /// One beat of the run at the caller's pace: when the run goes on, `press` presses Update
    /// (the same command as the button) and the press is counted. Returns whether the run still
    /// goes on; it ends at once when that Update brought the network to rest or to the limit.
    /// `press` changes `net`; the run reads it and `settings`.
    bool Beat(const Network& net, const SettingsDialog& settings,
              const std::function<void()>& press);
    /// The same with `rest` saying where the network stands before and after the press.
    bool Beat(const std::function<Rest()>& rest, const std::function<void()>& press);
    /// Ends a run that has not ended yet, by the user's hand.
    void Cancel();

    /// Whether the run has ended.
    bool Ended() const { return end_.has_value(); }
    /// Why it ended; none while it goes on.
    std::optional<RestRunEnd> End() const { return end_; }
    /// The Updates pressed so far.
    int Pressed() const { return pressed_; }
    /// The limit of Updates.
    int Limit() const { return limit_; }

    /// What the run is doing or why it stopped, for the user: "running: 12 Updates",
    /// "fixed point after 3 Updates", "2-cycle after 1 Update", "stopped at the limit of 200
    /// Updates", "stopped by you after 7 Updates".
    std::string Text() const;

    /// The inspector's readout of the run: Text() while `window` is in the count of Updates the
    /// run began in; empty once a letter, noise, Reset, a clean start or an opened memory has
    /// begun another, for the Updates it counted are gone then (after Reset the readout no
    /// longer says "fixed point after 1 Update"). A run made without a window always shows
    /// Text(). Reads `window` only.
    std::string ReadoutText(const MainWindow& window) const;

  private:
    int limit_;
    std::optional<std::uint64_t> starts_;
    int pressed_ = 0;
    std::optional<RestRunEnd> end_;
};

}  // namespace mnemora::session
