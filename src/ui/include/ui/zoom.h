// The zoom: every window drawn larger for the back of a room, text, controls and pictures
// alike, in steps of 25 % from 100 % (the windows as designed) to 200 %. The run's zoom belongs
// to the main window (frmMain::SetZoom, frmMain::Zoom, frmMain::ZoomChanged); each window takes
// it through ZoomWindow, which may run at any time and as often as wanted: every size is made
// afresh from the design size remembered once, never from the size shown, so no step drifts
// and 100 % gives back exactly the window as it was before the first zoom.
//
// ZoomWindow(window, percent) does four things, in this order, to the window and every widget
// in it (windows of their own inside it, such as dialogs and menus, are zoomed on their own):
//   1. Style. Every widget takes a style that gives the application style's lengths in pixels
//      (frames, margins, layout spacings, the indicators of option buttons and check boxes,
//      the buttons of scroll bars and spin boxes) times the zoom; at 100 % the application
//      style itself again. A widget given a style of its own is left with it.
//   2. Fonts. Every widget whose font was set of its own (and the window itself) gets its
//      design point size times the zoom; the others inherit theirs as before. The design size
//      is the size the widget had the first time ZoomWindow met it, divided by the zoom then
//      in force: so a widget made while the window is zoomed takes the zoom along if its font
//      comes from none or from its parent's font() as it then is, and should not be given a
//      fixed point size of its own (use ZoomedPoints(points, ZoomOf(parent)) instead).
//      Layouts follow by themselves, since the size hints follow the fonts.
//   3. Geometry. Every control placed by Place (classic_controls.h) goes to its design
//      rectangle in twips times the zoom (ZoomedTwips).
//   4. Hooks. Every object of the window (widgets and plain QObject children alike, the window
//      included) that is Zoomable gets Zoomed(percent): where a widget draws at a fixed number
//      of pixels (a picture's cell size, a chart's minimum size, a border's width), it sizes
//      itself there from its design pixels with ZoomedPixels. Widgets whose sizes come from
//      their font metrics can instead recompute them on QEvent::FontChange (changeEvent).
//
// A window with a layout (the inspector) takes part by calling ZoomWindow(this, main.Zoom())
// once its widgets are made, and again from frmMain::ZoomChanged; its own size is its own
// business (adjustSize, or a placement of its own, once the layout has settled). Widgets added
// to a window while it is zoomed: call ZoomWindow(window, ZoomOf(window)) once they are in,
// which gives them the style, their font's design size and their Zoomed call, and leaves
// everything else as it is.
#pragma once

#include <QtGlobal>
#include <array>

class QObject;
class QWidget;

namespace mnemora::ui {

/// The zoom of a window as designed, in percent.
inline constexpr int DesignZoom = 100;
/// The zoom steps a window can take, in percent: 100, 125, 150, 175 and 200.
inline constexpr std::array<int, 5> ZoomSteps = {100, 125, 150, 175, 200};

/// Whether `percent` is one of ZoomSteps.
constexpr bool IsZoomStep(int percent) {
    for (const int step : ZoomSteps) {
        if (step == percent) {
            return true;
        }
    }
    return false;
}

/// Pixels for a design length in twips (1/1440 inch, 15 to a pixel at 100 %) at `percent`:
/// twips × percent / 1500, rounded half up. This is the one rounding of every zoomed length;
/// at 100 % it is Twips. `twips` must not be negative.
constexpr int ZoomedTwips(int twips, int percent) {
    return (twips * percent + 750) / 1500;
}

/// Pixels for a design length in pixels at `percent`, rounded as ZoomedTwips (a pixel is
/// 15 twips). `pixels` must not be negative.
constexpr int ZoomedPixels(int pixels, int percent) {
    return ZoomedTwips(pixels * 15, percent);
}

/// A design point size at `percent`: points × percent / 100, not rounded.
constexpr qreal ZoomedPoints(qreal points, int percent) {
    return points * percent / 100;
}

/// Something of a window that sizes itself in pixels of its own and follows the window's zoom.
class Zoomable {
  public:
    virtual ~Zoomable() = default;
    /// Called by ZoomWindow once the window's fonts and placed controls have their size at
    /// `percent` (a zoom step). Takes every size from its design size, never from the one
    /// shown, so that each call gives the same result for the same percent.
    virtual void Zoomed(int percent) = 0;

  protected:
    Zoomable() = default;
    Zoomable(const Zoomable&) = default;
    Zoomable& operator=(const Zoomable&) = default;
};

/// Brings `window` and everything in it to the zoom `percent` (a zoom step; any other value
/// does nothing): the style, the fonts, the controls placed by Place, then Zoomed on every
/// Zoomable of it, in the order above. Remembers on each widget the design sizes it meets
/// for the first time, and the zoom on the window (ZoomOf); the window owns the zoomed style.
/// A window never zoomed, given 100 %, is left exactly as it is. Windows of their own inside
/// it (dialogs, menus) are left alone; zoom them in turn.
void ZoomWindow(QWidget* window, int percent);

/// The zoom last given to ZoomWindow for `widget`'s window, or 100 % if none (or if `widget`
/// is null). Reads only.
int ZoomOf(const QWidget* widget);

}  // namespace mnemora::ui
