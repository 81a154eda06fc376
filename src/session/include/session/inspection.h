// What the inspector knows about the network: the readouts of the moment, and the energy and
// overlaps at each Update since a pattern was last put on the grid, as far as it has watched.
//
// The inspector calls Refresh after every command of either window, and Observe after every
// Update inside a command of many (a script's `update K` or `settle`, through
// ScriptControl::Updated), so that every Update is a point of the history. It remembers only
// what it has seen: opened in the middle of a recall, its history starts at the Update count
// of that moment, and the energy change of an Update is known only when it saw the state
// before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/network.h"
#include "session/main_window.h"
#include "session/overlaps.h"
#include "session/rest.h"
#include "session/settings_dialog.h"

namespace mnemora::session {

struct Session;

/// The network at one Update count: the last state seen at that count.
struct TracePoint {
    /// The Updates since the last letter, noise or Reset (MainWindow::Updates).
    std::uint64_t Update = 0;
    /// Whether the point before it in the history is that of the Update just before this one
    /// (Update - 1). Only then may a plot join the two by a line: any other line would cross
    /// Updates the history does not hold (dropped by the thinning, or never seen). False for
    /// the first point.
    bool JoinsPrevious = false;
    /// The energy of that state: Energy(net), or under a chosen memory its own energy
    /// (MemoryEnergy: ln(-E) for the exponential memory, -infinity there with no pattern).
    double Energy = 0.0;
    /// The overlap m with each pattern stored then, in the order learned.
    std::vector<double> M;
    /// The share each stored pattern took in the update under an exponential or modern
    /// memory (SharesOf), in the order learned; empty under any other memory.
    std::vector<double> Shares;
};

/// The readouts' texts (session/readouts.h), one per readout.
struct Readouts {
    std::string Dynamics;
    std::string Time;
    std::string Updates;
    std::string ChangedCells;
    std::string Rest;
    std::string Energy;
    std::string EnergyChange;
    /// One per stored pattern, in the order learned.
    std::vector<std::string> Patterns;
    /// The name of each stored pattern, in the order learned (session/pattern_names.h): for the
    /// pattern list and the plot's legend.
    std::vector<std::string> PatternNames;
};

/// A stretch of the history whose points each join the one before: points First to
/// First + Count - 1 of Inspection::Trace(), drawn as one line (a lone point as a mark).
struct TraceRun {
    std::size_t First = 0;
    std::size_t Count = 0;
    friend bool operator==(const TraceRun&, const TraceRun&) = default;
};

/// The stretches of `trace` that a plot may draw as lines, in order: a new one begins at every
/// point that does not join the one before (TracePoint::JoinsPrevious). Changes nothing.
std::vector<TraceRun> JoinedRuns(const std::vector<TracePoint>& trace);

class Inspection {
  public:
    /// The most points the history holds. When it would hold more, every other point is
    /// dropped (the first kept), so that it still reaches back to the start at half the
    /// resolution, and Generation() moves on. The points kept then lie two Updates apart, so
    /// none joins the one before (TracePoint::JoinsPrevious) until Updates are added one by one
    /// again.
    static constexpr std::size_t MaxTracePoints = 256;

    /// Looks at the network after a command and updates everything below. A new start (a
    /// letter, noise or Reset: window.Starts has moved) empties the history. At the Update count
    /// of the last point the point is replaced (a click or learn changed the state since), at a
    /// higher count a point is added. Reads its arguments; changes nothing of them.
    void Refresh(const Network& net, const MainWindow& window, const SettingsDialog& settings);
    /// The same under the session's chosen memory (session/memory_choice.h): its energy, its
    /// rest (RestWith; unknown where it refuses Updates) and its shares. A change between the
    /// energy's scales (to or from the exponential memory's ln(-E)) begins the history anew, as
    /// a new start does. Reads the session.
    void Refresh(const Session& session);

    /// The part of Refresh that an Update inside a command of many needs: the point of this
    /// Update count taken into the history as Refresh takes it, with Energy, EnergyChange and
    /// Overlaps. Rest, Nearest and the texts wait for the next Refresh, which follows once the
    /// command has ended. Reads its arguments; changes nothing of them.
    void Observe(const Network& net, const MainWindow& window);
    /// The same under the session's chosen memory. Reads the session.
    void Observe(const Session& session);

    /// Whether Energy() and the history's energies are ln(-E) (the exponential memory's) at the
    /// last Refresh or Observe.
    bool EnergyIsLogarithmic() const { return logarithmic_; }
    /// The shares at the last Refresh or Observe (TracePoint::Shares).
    const std::vector<double>& Shares() const { return shares_; }

    /// The energy of the state at the last Refresh or Observe.
    double Energy() const { return energy_; }
    /// The energy after the last Update less the energy before it, when the look before
    /// (Refresh or Observe) saw the state before it; none before the first Update after a
    /// start, or when the inspector did not see the state before.
    std::optional<double> EnergyChange() const { return energyChange_; }
    /// Where the network stands (RestOf), at the last Refresh.
    session::Rest Rest() const { return rest_; }
    /// The overlap with each stored pattern, in the order learned, at the last Refresh or
    /// Observe.
    const std::vector<Overlap>& Overlaps() const { return overlaps_; }
    /// The pattern or inverse nearest the state.
    const session::Nearest& Nearest() const { return nearest_; }
    /// The texts of every readout.
    const session::Readouts& Texts() const { return texts_; }

    /// The points since the last start, in the order of their Update counts.
    const std::vector<TracePoint>& Trace() const { return trace_; }
    /// Moves on whenever the history loses points (a new start, or every other point dropped),
    /// so that a view that added the points one by one knows to draw them afresh.
    std::uint64_t Generation() const { return generation_; }

  private:
    void Look(const Network& net, const MainWindow& window, const Session* session);
    void Describe(const Network& net, const MainWindow& window, const SettingsDialog& settings,
                  std::optional<session::Rest> rest);

    bool seen_ = false;
    bool logarithmic_ = false;
    std::vector<double> shares_;
    std::uint64_t starts_ = 0;
    std::uint64_t updates_ = 0;
    double energy_ = 0.0;
    std::optional<double> energyChange_;
    session::Rest rest_ = Rest::Moving;
    std::vector<Overlap> overlaps_;
    session::Nearest nearest_;
    session::Readouts texts_;
    std::vector<TracePoint> trace_;
    std::uint64_t generation_ = 0;
};

}  // namespace mnemora::session
