// Where the inspector opens: beside the main window, on the side of the screen with more room,
// so that every control and every cell of the main window stays visible and clickable. A pure
// rule over rectangles, so that its tests can try every screen, zoom and frame.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace mnemora::ui {

/// What the inspector's placement needs to know, all in the screen's coordinates.
struct PlacementInput {
    /// The screen's area for windows (less panels and docks).
    QRect Available;
    /// The main window's frame: border and title bar included.
    QRect MainFrame;
    /// The inspector's frame about its client area (the window manager's border and title).
    QMargins Frame;
    /// The client size the inspector needs at least (everything it must show without
    /// scrolling), and the size it would like.
    QSize Least;
    QSize Wanted;
    /// The gap kept between the two frames.
    int Gap = 8;
};

/// Where the inspector goes, and whether it fits.
struct Placement {
    /// The inspector's client area.
    QRect Client;
    /// Whether its frame lies wholly on the available area, clear of the main window's frame,
    /// with at least its least size. When not, the inspector takes the side with more room at
    /// its least size (or the screen's, when that is smaller: then it scrolls) and covers as
    /// little of the main window as it can.
    bool Fits = false;
};

/// The inspector beside the main window: on the side (right or left) with more room, its
/// frame `Gap` pixels from the main window's, as wide as it would like where the room allows
/// and never narrower than its least width; as tall as it would like up to the available
/// height, its top level with the main window's where that leaves it whole, else as high as
/// needed; never larger than the available area, always wholly on it. Reads its input only.
Placement PlaceInspector(const PlacementInput& input);

}  // namespace mnemora::ui
