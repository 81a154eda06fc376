// The controls the two windows are built from: text boxes that report key presses before the
// character goes in, vertical scroll bars whose Min may lie above their Max, and plain coloured
// cells that report clicks. Each one owns only its widget state; the windows own the logic.
#pragma once

#include <QFont>
#include <QFrame>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <functional>

#include "engine/network.h"
#include "ui/zoom.h"

class QKeyEvent;
class QMouseEvent;

namespace mnemora::ui {

/// Pixels for a length in twips (1/1440 inch; 15 twips to a pixel at 96 dots per inch), as
/// designed: ZoomedTwips at 100 %.
constexpr int Twips(int twips) {
    return ZoomedTwips(twips, DesignZoom);
}

/// Places `widget` at a rectangle given in twips inside its container, at the zoom of its
/// window (ZoomOf), and keeps the rectangle as its design rectangle for ZoomWindow.
void Place(QWidget* widget, int left, int top, int width, int height);

/// The classic "MS Sans Serif" (see InstallFontSubstitutions) at `points`, bold or regular.
QFont SansSerif(qreal points, bool bold);

/// The screen colour of a packed blue * 65536 + green * 256 + red value.
QColor ToQColor(Colour colour);

/// Gives a widget its design name as object name, and as accessible name where it has no
/// caption of its own, so tests and accessibility clients can find it.
void Name(QWidget* widget, const QString& designName, bool accessible);

/// The classic character code of a key press: the code a KeyPress handler sees, or -1 when the
/// key raises no KeyPress (Delete, arrows, Home, End, function keys, modifiers alone, Tab).
/// Return and keypad Enter give 13, Backspace 8, Escape 27, Ctrl+A .. Ctrl+Z 1 .. 26.
int KeyPressCode(const QKeyEvent& event);

/// A single-line text box. `OnKeyPress`, when set, runs with the character code before the
/// key reaches the box; the key then goes in as usual. Alt combinations are swallowed whole.
/// `textChanged` is the box's Change.
class TextBox : public QLineEdit {
    Q_OBJECT
  public:
    explicit TextBox(QWidget* parent);
    /// Runs before a key that has a character code is inserted.
    std::function<void(int code)> OnKeyPress;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

/// A vertical scroll bar with the classic Min and Max, where Min may be larger than Max: the
/// value still runs from Min at the top to Max at the bottom, so the up arrow moves towards
/// Min. Small and large change are 1. `Change` is emitted after every change of the value, by
/// the user (when the thumb is let go, not while it is dragged) or by SetValue.
class ScrollBar : public QScrollBar {
    Q_OBJECT
  public:
    ScrollBar(QWidget* parent, int min, int max, int value);
    /// The classic value, Min .. Max.
    int Value() const;
    /// Sets the classic value; emits Change only when it differs from the current one.
    void SetValue(int value);

  signals:
    void Change();

  private:
    int ToClassic(int qtValue) const;
    int min_;
    int max_;
};

/// One cell of the grid: a plain rectangle in its back colour with a thin dark border, that
/// reports a mouse click (press and release of the left button on it) as `Click`. Neighbouring
/// cells overlap by one pixel, so their borders merge into single lines. Zoomed, the border
/// is one pixel times the zoom (ZoomedPixels), as wide as the cells' overlap then.
class Cell : public QFrame, public Zoomable {
    Q_OBJECT
  public:
    Cell(QWidget* parent, int index);
    /// Paints the cell in `colour` (only when it changes).
    void SetColour(Colour colour);
    /// The colour it shows.
    Colour ShownColour() const { return colour_; }
    /// Sets the border's width for the zoom `percent`.
    void Zoomed(int percent) override;

  signals:
    void Click(int index);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int index_;
    Colour colour_ = 0xFFFFFFFFu;
    bool pressed_ = false;
};

}  // namespace mnemora::ui
