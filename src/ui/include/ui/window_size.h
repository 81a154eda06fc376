// Sizing a top-level window so that its outer size, border and title bar included, is the
// one the window was designed with, times its zoom. The frame is the window manager's: its
// size is known only once the window is shown, so the client area is sized again whenever the
// frame reports in.
#pragma once

#include <QObject>
#include <QSize>

#include "ui/zoom.h"

class QWidget;

namespace mnemora::ui {

/// Keeps `window` at a fixed client size: the outer size less the frame the window manager
/// reports. Where that would clip a control, the client area grows in that direction to the
/// controls' end plus the margin. It installs itself as an event filter on `window`, which
/// owns it; create it once every control is in place.
class OuterSize : public QObject, public Zoomable {
    Q_OBJECT
  public:
    /// `outerTwips` and `marginTwips` are the design outer size and margin in twips; they are
    /// taken at the window's zoom (ZoomOf) now and at every Zoomed.
    OuterSize(QWidget* window, QSize outerTwips, int marginTwips);
    /// Sets the client size for the frame known now.
    void Fit();
    /// The outer size and margin at `percent`, and the controls' end as they now stand; then
    /// Fit. Where the window, at its place, would now reach past the right or bottom of its
    /// screen's available area, it moves left or up by as much (never past the area's left or
    /// top edge); otherwise it stays where it is.
    void Zoomed(int percent) override;
    /// The outer size it keeps, in pixels.
    QSize Outer() const { return outer_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void KeepOnScreen();

    QWidget* window_;
    QSize outerTwips_;
    int marginTwips_;
    QSize outer_;
    QSize controlsEnd_;
    int margin_;
};

}  // namespace mnemora::ui
