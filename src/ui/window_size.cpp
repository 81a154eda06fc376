#include "ui/window_size.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace mnemora::ui {
namespace {

// Where the window's controls end, right and bottom, in client coordinates.
QSize ControlsEnd(const QWidget& window) {
    QRect all;
    for (const QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) {
            all = all.united(child->geometry());
        }
    }
    return {all.x() + all.width(), all.y() + all.height()};
}

QSize ZoomedSize(QSize twips, int percent) {
    return {ZoomedTwips(twips.width(), percent), ZoomedTwips(twips.height(), percent)};
}

}  // namespace

OuterSize::OuterSize(QWidget* window, QSize outerTwips, int marginTwips)
    : QObject(window),
      window_(window),
      outerTwips_(outerTwips),
      marginTwips_(marginTwips),
      outer_(ZoomedSize(outerTwips, ZoomOf(window))),
      controlsEnd_(ControlsEnd(*window)),
      margin_(ZoomedTwips(marginTwips, ZoomOf(window))) {
    window->installEventFilter(this);
    Fit();
}

void OuterSize::Fit() {
    const QRect frame = window_->frameGeometry();
    const QRect client = window_->geometry();
    const QSize border(frame.width() - client.width(), frame.height() - client.height());
    QSize wanted = outer_ - border;
    if (wanted.width() < controlsEnd_.width()) {
        wanted.setWidth(controlsEnd_.width() + margin_);
    }
    if (wanted.height() < controlsEnd_.height()) {
        wanted.setHeight(controlsEnd_.height() + margin_);
    }
    if (window_->minimumSize() != wanted || window_->maximumSize() != wanted) {
        window_->setFixedSize(wanted);
    }
}

void OuterSize::Zoomed(int percent) {
    outer_ = ZoomedSize(outerTwips_, percent);
    margin_ = ZoomedTwips(marginTwips_, percent);
    controlsEnd_ = ControlsEnd(*window_);
    Fit();
    KeepOnScreen();
}

void OuterSize::KeepOnScreen() {
    const QScreen* screen = window_->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect frame = window_->frameGeometry();
    const QSize border(frame.width() - window_->width(), frame.height() - window_->height());
    // The outer size the window is about to have, from the client size just fixed.
    const QSize outer = window_->minimumSize() + border;
    QPoint place = frame.topLeft();
    if (place.x() + outer.width() > area.x() + area.width()) {
        place.setX(std::max(area.x(), area.x() + area.width() - outer.width()));
    }
    if (place.y() + outer.height() > area.y() + area.height()) {
        place.setY(std::max(area.y(), area.y() + area.height() - outer.height()));
    }
    if (place != frame.topLeft()) {
        window_->move(place);
    }
}

bool OuterSize::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
                Fit();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace mnemora::ui
