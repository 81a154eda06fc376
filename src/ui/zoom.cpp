#include "ui/zoom.h"

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QProxyStyle>
#include <QRect>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "design_size.h"

namespace mnemora::ui {
namespace {

// Adds `object` and every object below it that belongs to the same window to `objects`: the
// walk does not enter child widgets that are windows of their own.
void CollectInWindow(QObject* object, std::vector<QPointer<QObject>>& objects) {
    objects.emplace_back(object);
    for (QObject* child : object->children()) {
        if (!(child->isWidgetType() && static_cast<QWidget*>(child)->isWindow())) {
            CollectInWindow(child, objects);
        }
    }
}

// Calls `visit` on `window` and every object that belongs to it, as they are when the call
// begins; those that `visit` deletes on its way are skipped, those it makes are not visited.
template <typename Visit>
void ForEachInWindow(QWidget* window, const Visit& visit) {
    std::vector<QPointer<QObject>> objects;
    CollectInWindow(window, objects);
    for (const QPointer<QObject>& object : objects) {
        if (object != nullptr) {
            visit(object.data());
        }
    }
}

// The application's style with every length it gives in pixels (frames, margins, spacings,
// the indicators of option buttons and check boxes, the buttons of scroll bars and spin boxes)
// times the zoom. A zoomed window owns one, and each of its widgets uses it. What the style
// draws at sizes of its own stays as it is (the arrows inside those buttons, for one).
class ZoomStyle : public QProxyStyle {
  public:
    ZoomStyle(QWidget* window, int percent)
        : QProxyStyle(QApplication::style()->name()), percent_(percent) {
        setParent(window);
    }
    int Percent() const { return percent_; }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        return Zoomed(QProxyStyle::pixelMetric(metric, option, widget));
    }
    int layoutSpacing(QSizePolicy::ControlType first, QSizePolicy::ControlType second,
                      Qt::Orientation orientation, const QStyleOption* option,
                      const QWidget* widget) const override {
        return Zoomed(QProxyStyle::layoutSpacing(first, second, orientation, option, widget));
    }

  private:
    // Lengths only: a negative value means "none" or "ask elsewhere".
    int Zoomed(int pixels) const { return pixels > 0 ? ZoomedPixels(pixels, percent_) : pixels; }

    int percent_;
};

// The zoom style `window` owns, if any.
ZoomStyle* OwnStyle(QWidget* window) {
    return window->findChild<ZoomStyle*>(QString(), Qt::FindDirectChildrenOnly);
}

// Remembers the design font size of `widget` when it is met for the first time: the size it
// shows at the window's zoom `inForce`. Done for every widget before any font changes, since a
// widget's font may take its size from its parent's (a font set only bold, say), which the
// changes that follow would already have zoomed.
void RememberDesignFont(QWidget* widget, int inForce) {
    if (widget->property(DesignPointsProperty).isValid() ||
        widget->property(DesignPixelsProperty).isValid()) {
        return;
    }
    const QFont font = widget->font();
    if (font.pointSizeF() > 0) {
        widget->setProperty(DesignPointsProperty, font.pointSizeF() * DesignZoom / inForce);
    } else {
        widget->setProperty(DesignPixelsProperty,
                            static_cast<qreal>(font.pixelSize()) * DesignZoom / inForce);
    }
}

// Gives `widget` its design font size (RememberDesignFont) at `percent`.
void ZoomFont(QWidget* widget, int percent) {
    QFont font = widget->font();
    const QVariant points = widget->property(DesignPointsProperty);
    const QVariant pixels = widget->property(DesignPixelsProperty);
    if (points.isValid()) {
        font.setPointSizeF(ZoomedPoints(points.toReal(), percent));
    } else {
        font.setPixelSize(std::max(1, qRound(pixels.toReal() * percent / DesignZoom)));
    }
    if (font != widget->font() || !widget->testAttribute(Qt::WA_SetFont)) {
        widget->setFont(font);
    }
}

}  // namespace

int ZoomOf(const QWidget* widget) {
    if (widget == nullptr) {
        return DesignZoom;
    }
    const QVariant zoom = widget->window()->property(ZoomProperty);
    return zoom.isValid() ? zoom.toInt() : DesignZoom;
}

void ZoomWindow(QWidget* window, int percent) {
    if (window == nullptr || !IsZoomStep(percent)) {
        return;
    }
    const int inForce = ZoomOf(window);
    if (percent == DesignZoom && !window->property(ZoomProperty).isValid()) {
        return;  // as designed, and never zoomed
    }
    window->setProperty(ZoomProperty, percent);

    // 1. The style's lengths: the application's own style at 100 %, a zoomed one otherwise.
    ZoomStyle* old = OwnStyle(window);
    QStyle* style = old;
    if (percent == DesignZoom) {
        style = nullptr;
    } else if (old == nullptr || old->Percent() != percent) {
        style = new ZoomStyle(window, percent);
    }
    ForEachInWindow(window, [&](QObject* object) {
        if (!object->isWidgetType()) {
            return;
        }
        auto* widget = static_cast<QWidget*>(object);
        QStyle* current = widget->testAttribute(Qt::WA_SetStyle) ? widget->style() : nullptr;
        if (current != nullptr && dynamic_cast<ZoomStyle*>(current) == nullptr) {
            return;  // a style of its own, left to its owner
        }
        if (current != style) {
            widget->setStyle(style);
        }
    });
    if (old != nullptr && old != style) {
        delete old;
    }

    // 2. Fonts: the window's own, and those that widgets were given of their own. The others
    // inherit theirs. Every design size is known before the first font changes.
    const auto ownFont = [window](QObject* object) -> QWidget* {
        if (!object->isWidgetType()) {
            return nullptr;
        }
        auto* widget = static_cast<QWidget*>(object);
        return widget == window || widget->testAttribute(Qt::WA_SetFont) ? widget : nullptr;
    };
    ForEachInWindow(window, [&](QObject* object) {
        if (QWidget* widget = ownFont(object)) {
            RememberDesignFont(widget, inForce);
        }
    });
    ForEachInWindow(window, [&](QObject* object) {
        if (QWidget* widget = ownFont(object)) {
            ZoomFont(widget, percent);
        }
    });
    // 3. The controls placed in twips.
    ForEachInWindow(window, [&](QObject* object) {
        if (!object->isWidgetType()) {
            return;
        }
        auto* widget = static_cast<QWidget*>(object);
        const QVariant design = widget->property(DesignTwipsProperty);
        if (design.isValid()) {
            const QRect twips = design.toRect();
            widget->setGeometry(ZoomedTwips(twips.x(), percent), ZoomedTwips(twips.y(), percent),
                                ZoomedTwips(twips.width(), percent),
                                ZoomedTwips(twips.height(), percent));
        }
    });
    // 4. Whatever sizes itself in pixels.
    ForEachInWindow(window, [&](QObject* object) {
        if (auto* zoomable = dynamic_cast<Zoomable*>(object)) {
            zoomable->Zoomed(percent);
        }
    });
}

}  // namespace mnemora::ui
