// The texts of the inspector's readouts: what a class reads about the network beside the grid.
// Plain functions of values; the inspector's model (session/inspection.h) calls them.
#pragma once

#include <optional>
#include <string>

#include "engine/network.h"
#include "session/overlaps.h"
#include "session/rest.h"
#include "session/settings_dialog.h"

namespace mnemora::session {

/// The text shown where a value is not known, such as the cells changed before any Update.
inline constexpr const char* UnknownText = "\u2014";

/// The dynamics in force: mode, timing and time step, as "discrete, sequential, time step 1"
/// or "continuous, parallel, time step 0.5". The time step is net.TimeStep in DisplayText, the
/// one that the next Update adds to the time. Reads `settings` and net.TimeStep only.
std::string DynamicsText(const SettingsDialog& settings, const Network& net);

/// The cells the last Update changed ("12"); UnknownText for -1, before the first Update.
std::string ChangedCellsText(int changedCells);

/// Where the network stands: "at rest (fixed point)", "2-cycle" or "moving".
std::string RestReadoutText(Rest rest);

/// An energy, rounded to two decimals with trailing zeros and a lone point dropped: "-12168",
/// "-4056.67". A value that rounds to zero is "0".
std::string EnergyText(double energy);

/// A change of energy as EnergyText with a "+" before a rise: "+12", "-2968", "0";
/// UnknownText when it is not known.
std::string EnergyChangeText(std::optional<double> change);

/// An overlap m as the readouts show it, to three decimals: "0.615", "1.000", "-1.000".
std::string OverlapNumber(double m);

/// A value to `decimals` decimals, as OverlapNumber writes m ("0.999", "-0.333"); a value that
/// rounds to zero has no sign ("0.000").
std::string FixedNumber(double value, int decimals);

/// A number as the readouts write it (EnergyText, OverlapNumber, DisplayText, ...), set for
/// prose: the minus sign U+2212 for a leading '-', and the digits before the point grouped in
/// threes with commas. "-6768" becomes "\u22126,768", "-4056.67" "\u22124,056.67", "12168"
/// "12,168"; "0.615" and "155" stay as they are. Reads `number` only.
std::string ReadableNumber(const std::string& number);

/// How near the state is to one stored pattern: "m 0.846, distance 12, inverse 144", m to
/// three decimals; with ", nearest" when the pattern is the nearest of all stored patterns and
/// their inverses, or ", nearest (inverse)" when its inverse is.
std::string OverlapText(const Overlap& overlap, bool nearest, bool inverseNearest);

}  // namespace mnemora::session
