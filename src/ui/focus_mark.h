// A mark around the control that has the keyboard focus, drawn over a window by the window
// itself: a frame three pixels wide in a dark blue with a white line inside, which a projector
// shows where the style's own one-pixel focus line is lost. It follows the focus within its
// window and takes no clicks.
#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/zoom.h"

namespace mnemora::ui {

class FocusMark : public QWidget, public Zoomable {
    Q_OBJECT
  public:
    /// The width of the mark, in pixels at 100 %.
    static constexpr int Width = 3;

    /// Marks the focused control among the descendants of `area`, whose child it becomes, and
    /// which holds every control of its window that takes the focus.
    explicit FocusMark(QWidget* area);

    /// The control marked, or null when the focus is elsewhere.
    QWidget* Marked() const { return marked_; }
    /// Wider as the window's zoom grows.
    void Zoomed(int percent) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Follow(QWidget* now);
    void Place();

    QWidget* area_;
    QPointer<QWidget> marked_;
    int width_ = Width;
};

}  // namespace mnemora::ui
