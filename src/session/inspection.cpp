#include "session/inspection.h"

#include <cmath>

#include "engine/energy.h"
#include "engine/update_step.h"
#include "session/memory_choice.h"
#include "session/pattern_names.h"
#include "session/readouts.h"
#include "session/session.h"

namespace mnemora::session {

std::vector<TraceRun> JoinedRuns(const std::vector<TracePoint>& trace) {
    std::vector<TraceRun> runs;
    for (std::size_t k = 0; k < trace.size(); ++k) {
        if (runs.empty() || !trace[k].JoinsPrevious) {
            runs.push_back({k, 0});
        }
        ++runs.back().Count;
    }
    return runs;
}

void Inspection::Refresh(const Network& net, const MainWindow& window,
                         const SettingsDialog& settings) {
    Observe(net, window);
    Describe(net, window, settings, RestOf(net, settings));
}

void Inspection::Refresh(const Session& session) {
    Observe(session);
    std::optional<session::Rest> rest;
    if (UpdateProblem(session).empty()) {
        rest = RestWith(session);
    }
    Describe(session.Net, session.Main, session.Settings, rest);
}

void Inspection::Describe(const Network& net, const MainWindow& window,
                          const SettingsDialog& settings, std::optional<session::Rest> rest) {
    rest_ = rest.value_or(Rest::Moving);
    nearest_ = NearestPattern(overlaps_);

    texts_.Dynamics = DynamicsText(settings, net);
    texts_.Time = window.TimeText;
    texts_.Updates = std::to_string(window.Updates);
    texts_.ChangedCells = ChangedCellsText(window.ChangedCells);
    texts_.Rest = rest ? RestReadoutText(rest_) : std::string(UnknownText);
    texts_.Energy = std::isfinite(energy_) ? EnergyText(energy_) : std::string(UnknownText);
    texts_.EnergyChange = EnergyChangeText(energyChange_);
    texts_.Patterns.resize(overlaps_.size());
    for (std::size_t k = 0; k < overlaps_.size(); ++k) {
        const bool nearest = nearest_.Index == static_cast<int>(k);
        texts_.Patterns[k] =
            OverlapText(overlaps_[k], nearest && !nearest_.Inverse, nearest && nearest_.Inverse);
    }
    texts_.PatternNames = PatternNames(window);
}

void Inspection::Observe(const Network& net, const MainWindow& window) {
    Look(net, window, nullptr);
}

void Inspection::Observe(const Session& session) {
    Look(session.Net, session.Main, &session);
}

void Inspection::Look(const Network& net, const MainWindow& window, const Session* session) {
    const double energy = session != nullptr ? MemoryEnergy(*session) : mnemora::Energy(net);
    const bool logarithmic = session != nullptr && session::EnergyIsLogarithmic(*session);
    if (logarithmic != logarithmic_) {
        seen_ = false;  // energies of two scales never make a change, nor a line
        logarithmic_ = logarithmic;
    }
    const bool sameStart = seen_ && window.Starts == starts_;
    if (!sameStart || window.Updates == 0) {
        energyChange_.reset();
    } else if (window.Updates == updates_ + 1) {
        energyChange_ = energy - energy_;
        if (!std::isfinite(*energyChange_)) {
            energyChange_.reset();
        }
    } else if (window.Updates != updates_) {
        energyChange_.reset();
    }
    // At the same count the last Update's change stays what it was.

    if (!sameStart) {
        trace_.clear();
        ++generation_;
    }
    TracePoint point;
    point.Update = window.Updates;
    point.Energy = energy;
    overlaps_ = session::Overlaps(net, window.Stored);
    point.M.reserve(overlaps_.size());
    for (const Overlap& o : overlaps_) {
        point.M.push_back(o.M);
    }
    shares_ = session != nullptr ? SharesOf(*session) : std::vector<double>{};
    point.Shares = shares_;
    if (!trace_.empty() && trace_.back().Update == point.Update) {
        point.JoinsPrevious = trace_.back().JoinsPrevious;
        trace_.back() = std::move(point);
    } else {
        if (trace_.size() == MaxTracePoints) {
            for (std::size_t k = 1; 2 * k < trace_.size(); ++k) {
                trace_[k] = std::move(trace_[2 * k]);
            }
            trace_.resize((trace_.size() + 1) / 2);
            for (std::size_t k = 1; k < trace_.size(); ++k) {
                trace_[k].JoinsPrevious = trace_[k - 1].Update + 1 == trace_[k].Update;
            }
            ++generation_;
        }
        point.JoinsPrevious = !trace_.empty() && trace_.back().Update + 1 == point.Update;
        trace_.push_back(std::move(point));
    }

    seen_ = true;
    starts_ = window.Starts;
    updates_ = window.Updates;
    energy_ = energy;
}

}  // namespace mnemora::session
