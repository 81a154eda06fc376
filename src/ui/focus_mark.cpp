/*
 * Keeps a frame around whichever descendant of one area has the keyboard focus. The application's
 * focus signal picks the control, an event filter on that control reports when it moves, resizes,
 * shows or hides, and both lead to one placing step that fits this widget around it. Painting then
 * works from the widget's own rectangle and the current line width.
 */
#include "focus_mark.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace mnemora::ui {
namespace {

// Dark blue on the light window, with white between it and the control: high contrast both
// against the window's grey and against a dark control.
const QColor MarkColour(0x00, 0x3C, 0xB4);

}  // namespace

FocusMark::FocusMark(QWidget* area) : QWidget(area), area_(area) {
    setObjectName(QStringLiteral("FocusMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { Follow(now); });
}

void FocusMark::Follow(QWidget* now) {
    if (marked_ != nullptr) {
        marked_->removeEventFilter(this);
    }
    // The focus going to another window, to no widget or to the area itself leaves nothing marked.
    marked_ = (now != nullptr && now != this && area_->isAncestorOf(now)) ? now : nullptr;
    if (marked_ == nullptr) {
        hide();
        return;
    }
    marked_->installEventFilter(this);
    Place();
}

void FocusMark::Zoomed(int percent) {
    width_ = ZoomedPixels(Width, percent);
    Place();
}

void FocusMark::Place() {
    if (marked_ == nullptr || !marked_->isVisible()) {
        hide();
        return;
    }
    // Mapped into the area's coordinates, as the control may sit several containers deep.
    const QRect control(marked_->mapTo(area_, QPoint(0, 0)), marked_->size());
    // The extra pixel is for the white line: at width 3 a 100 × 20 control gets a 108 × 28 mark,
    // its own pixels left uncovered.
    setGeometry(control.adjusted(-width_ - 1, -width_ - 1, width_ + 1, width_ + 1));
    raise();
    show();
    update();
}

bool FocusMark::eventFilter(QObject* watched, QEvent* event) {
    if (watched == marked_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                Place();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect outer = rect();
    const int w = width_;
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), w), MarkColour);
    // QRect's bottom() and right() are the last pixel inside, hence the + 1.
    painter.fillRect(QRect(outer.left(), outer.bottom() - w + 1, outer.width(), w), MarkColour);
    painter.fillRect(QRect(outer.left(), outer.top(), w, outer.height()), MarkColour);
    painter.fillRect(QRect(outer.right() - w + 1, outer.top(), w, outer.height()), MarkColour);
    painter.setPen(Qt::white);
    // drawRect covers one pixel more than the rectangle's width and height, hence the further - 1.
    painter.drawRect(outer.adjusted(w, w, -w - 1, -w - 1));
}

}  // namespace mnemora::ui
