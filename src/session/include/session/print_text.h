// What a script's `print` line shows, made once for every reader: the JSON line that
// `mnemora-lab run` writes, and a line of prose for the window and the web page, with a
// small picture where the print is a field of values (the grid, the state, the potentials,
// the weights).
//
// One function per kind of print makes both; PrintOf chooses by kind. The prose writes its
// numbers as the inspector's readouts do (session/readouts.h), set for reading
// (ReadableNumber: "Energy: \u22126,768"), and names the stored patterns as the legend does
// (session/pattern_names.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "session/session.h"

namespace mnemora::session {

/// What a `print` line shows.
enum class PrintWhat {
    Grid,
    State,
    Potential,
    Weights,
    Count,
    Time,
    TimeStep,
    Energy,
    Rest,
    Overlaps,
    Rule
};

/// How a picture's values are coloured.
enum class PictureScale {
    /// The grid's colours: +1 red (OnColour), -1 grey (OffColour), and 0 (a state after Reset)
    /// white.
    Cells,
    /// A heat map over -1 to 1, as the inspector draws the weights: -1 blue, 0 white, +1 red,
    /// shades between; values beyond are drawn as -1 or 1.
    Signed,
};

/// A field of values to draw as a small picture, row by row from the top left.
struct PrintPicture {
    int Rows = 0;
    int Columns = 0;
    /// Rows * Columns values; Values[r * Columns + c] is row r, column c.
    std::vector<float> Values;
    PictureScale Scale = PictureScale::Cells;
};

/// A print, for every reader.
struct PrintText {
    PrintWhat What = PrintWhat::Grid;
    /// The lab's line, without its line end: {"print": "energy", "value": -6768}.
    std::string Json;
    /// The line for a person: "Energy: \u22126,768". Where there is a picture, this is its
    /// caption.
    std::string Prose;
    /// The grid (12 x 13), the state (12 x 13), the potentials (12 x 13) or the weights
    /// (156 x 156, row i the weights into neuron i); none for the other prints.
    std::optional<PrintPicture> Picture;
};

/// The name a script gives the print: "grid", "state", ..., "rule".
const char* PrintName(PrintWhat what);

// One function for each kind. Each reads the session and changes nothing.

/// `print grid`: the cells, 1 for red. "Grid: 47 of 156 cells red", or "Grid: the letter A,
/// 47 of 156 cells red" while the grid shows the letter last applied (LetterOnGrid); a picture
/// of the cells.
PrintText GridPrint(const Session& session);
/// `print state`: "State: 47 neurons at +1, 109 at \u22121" (a group of 0 left out; "156
/// neurons at 0" after Reset); a picture of the states.
PrintText StatePrint(const Session& session);
/// `print potential`: "Potential: from \u22120.999 to 0.999; 47 neurons above 0, 109 below"
/// (and ", 2 at 0" when there are any), or "Potential: \u22121.000 at every neuron"; a picture
/// of the potentials, Signed.
PrintText PotentialPrint(const Session& session);
/// `print weights`: "Weights: from \u22120.333 to 1.000 (156 \u00d7 156)", or "Weights: all 0";
/// the weight matrix as a Signed picture.
PrintText WeightsPrint(const Session& session);
/// `print count`: the stored-pattern box. "Stored patterns: 3", or "Stored patterns: none"
/// while the box is empty.
PrintText CountPrint(const Session& session);
/// `print time`: the time display. "Time: 3".
PrintText TimePrint(const Session& session);
/// `print timestep`: the time step the next Update adds. "Time step: 0.5".
PrintText TimeStepPrint(const Session& session);
/// `print energy`: "Energy: \u22126,768", rounded as the energy readout is.
PrintText EnergyPrint(const Session& session);
/// `print rest`: "Where it stands: fixed point", "... 2-cycle" or "... moving".
PrintText RestPrint(const Session& session);
/// `print overlaps`: per stored pattern in the order learned, its name, m and the cells in
/// which the state differs from it: "Overlap with A: m = 1.000 (0 cells differ) \u00b7 B 0.615
/// (30) \u00b7 C 0.538 (36)"; "Overlap: no pattern is stored" when none is.
PrintText OverlapsPrint(const Session& session);
/// `print rule`: the lab's storage rule and field. "Storage rule: hebb; field: rounded", with
/// Diederich and Opper's margin, sweep limit and how it ended: "Storage rule: diederich-opper
/// (margin 0.5, sweep limit 40; converged after 3 sweeps); field: exact".
PrintText RulePrint(const Session& session);

/// The print of kind `what`: the function above for it. Reads the session; changes nothing.
PrintText PrintOf(const Session& session, PrintWhat what);

/// The JSON line of a `print`, without its line end: PrintOf(session, what).Json, made without
/// the prose. Reads the session; changes nothing.
std::string PrintLine(const Session& session, PrintWhat what);

}  // namespace mnemora::session
