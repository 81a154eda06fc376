// Where a widget keeps its design sizes for the zoom (zoom.h): dynamic properties of the widget
// itself, so that they live and go with it.
#pragma once

namespace mnemora::ui {

/// A control's design rectangle in twips, inside its container (QRect), set by Place.
inline constexpr char DesignTwipsProperty[] = "_mnemora_design_twips";
/// A widget's design font size in points (qreal), or in pixels for a font sized in pixels.
inline constexpr char DesignPointsProperty[] = "_mnemora_design_points";
inline constexpr char DesignPixelsProperty[] = "_mnemora_design_pixels";
/// The zoom a window was last given (int), on the window.
inline constexpr char ZoomProperty[] = "_mnemora_zoom";

}  // namespace mnemora::ui
