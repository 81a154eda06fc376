#include "ui/window_size.h"

#include <QEvent>
#include <QWidget>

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

}  // namespace

OuterSize::OuterSize(QWidget* window, QSize outer, int margin)
    : QObject(window),
      window_(window),
      outer_(outer),
      controlsEnd_(ControlsEnd(*window)),
      margin_(margin) {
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
