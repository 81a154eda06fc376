/*
 * Builds form controls on Qt widgets, with positions in design units, character codes for key
 * presses and scroll bars that may run backwards. Place and the cell's line width follow the zoom.
 * Text boxes report a key through a callback, while scroll bars and cells emit signals of their
 * own. An accessibility factory makes screen readers see a scroll bar's own values in place of
 * Qt's.
 */
#include "ui/classic_controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QRect>

#include "design_size.h"

#include "session/neuron_numbers.h"

namespace mnemora::ui {

void Place(QWidget* widget, int left, int top, int width, int height) {
    // The unzoomed rectangle stays with the widget, so its geometry can be worked out again for
    // another zoom without adding up rounding errors.
    widget->setProperty(DesignTwipsProperty, QRect(left, top, width, height));
    const int zoom = ZoomOf(widget);
    widget->setGeometry(ZoomedTwips(left, zoom), ZoomedTwips(top, zoom), ZoomedTwips(width, zoom),
                        ZoomedTwips(height, zoom));
}

QFont SansSerif(qreal points, bool bold) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QColor ToQColor(Colour colour) {
    // Red is in the lowest byte: 0x0000FF gives pure red and 0xFF0000 pure blue.
    return QColor(static_cast<int>(colour & 0xFFu), static_cast<int>((colour >> 8) & 0xFFu),
                  static_cast<int>((colour >> 16) & 0xFFu));
}

void Name(QWidget* widget, const QString& designName, bool accessible) {
    widget->setObjectName(designName);
    if (accessible) {
        widget->setAccessibleName(designName);
    }
}

// Gives the character code of a key press, or -1 for a key that has none, such as an arrow.
int KeyPressCode(const QKeyEvent& event) {
    const int key = event.key();
    const Qt::KeyboardModifiers mods = event.modifiers();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Escape:
            return 27;
        default:
            break;
    }
    // Tested before the text: Ctrl+A gives 1 and Ctrl+C gives 3, and Ctrl with a key other than a
    // letter gives no code.
    if (mods & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            return key - Qt::Key_A + 1;
        }
        return -1;
    }
    const QString text = event.text();
    if (!text.isEmpty()) {
        const char16_t c = text.at(0).unicode();
        if (c >= 0x20 && c != 0x7F) {
            return c;
        }
    }
    // Reached when the event carries no printable text. Qt's letter keys have the codes of
    // capitals, so a letter without Shift is turned into its small form.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z && !(mods & Qt::ShiftModifier)) {
            return key - Qt::Key_A + 'a';
        }
        return key;
    }
    return -1;
}

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {}

void TextBox::keyPressEvent(QKeyEvent* event) {
    // Keys with Alt end here: neither the callback nor the line edit gets them.
    if (event->modifiers() & Qt::AltModifier) {
        event->accept();
        return;
    }
    const int code = KeyPressCode(*event);
    // The callback runs before the line edit handles the key, so it still finds the old text; the
    // key is passed on whatever the callback does.
    if (code >= 0 && OnKeyPress) {
        OnKeyPress(code);
    }
    QLineEdit::keyPressEvent(event);
}

namespace {

// What accessibility clients see of a ScrollBar: its classic value and range, so that a screen
// reader reads the noise level, not Qt's mirrored position.
class ScrollBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit ScrollBarAccessible(ScrollBar* bar) : QAccessibleWidget(bar, QAccessible::ScrollBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            // The cast matters because the function returns a void pointer: with two base classes
            // the value interface lies at another address than the object's first base.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return QString::number(Bar()->Value());
        }
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Bar()->Value(); }
    void setCurrentValue(const QVariant& value) override { Bar()->SetValue(value.toInt()); }
    QVariant maximumValue() const override { return Bar()->maximum(); }
    QVariant minimumValue() const override { return Bar()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

  private:
    ScrollBar* Bar() const { return static_cast<ScrollBar*>(widget()); }
};

QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object) {
    // The name is compared as text, so it has to change along with the class or its namespace. For
    // other classes the null result lets Qt try its other factories.
    if (className == QLatin1String("mnemora::ui::ScrollBar") && object->isWidgetType()) {
        return new ScrollBarAccessible(static_cast<ScrollBar*>(object));
    }
    return nullptr;
}

}  // namespace

ScrollBar::ScrollBar(QWidget* parent, int min, int max, int value)
    : QScrollBar(Qt::Vertical, parent), min_(min), max_(max) {
    // A static initialiser runs once, so the factory is installed with the first bar and not again
    // for each later one.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(AccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    // Qt needs the smaller end first; a bar from 100 down to 0 gets the range 0 to 100, and
    // ToClassic does the turning.
    setRange(std::min(min, max), std::max(min, max));
    setSingleStep(1);
    setPageStep(1);
    // Without tracking, dragging the slider reports its value on release and not at each step.
    setTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    // Set before the connection below, so the starting value emits no Change.
    QScrollBar::setValue(ToClassic(value));
    connect(this, &QScrollBar::valueChanged, this, [this] { emit Change(); });
}

// With Min 100 and Max 0, Qt's 30 is the classic 70 and Qt's 70 the classic 30, so the same
// function serves to read and to set.
int ScrollBar::ToClassic(int qtValue) const {
    // Qt's value always grows downwards; the classic one runs from Min at the top to Max at
    // the bottom. The mirror is its own inverse.
    return min_ > max_ ? min_ + max_ - qtValue : qtValue;
}

int ScrollBar::Value() const {
    return ToClassic(value());
}

void ScrollBar::SetValue(int value) {
    QScrollBar::setValue(ToClassic(value));
}

Cell::Cell(QWidget* parent, int index) : QFrame(parent), index_(index) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(ZoomedPixels(1, ZoomOf(this)));
    setAutoFillBackground(true);
    {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, QColor(64, 64, 64));
        setPalette(pal);
    }
    setFocusPolicy(Qt::StrongFocus);
    SetColour(OffColour);
}

void Cell::SetColour(Colour colour) {
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(colour));
    setPalette(pal);
    // A screen reader names the cell by its place and its colour.
    setAccessibleName(QString::fromStdString(session::CellName(index_, colour)));
}

void Cell::Zoomed(int percent) {
    setLineWidth(ZoomedPixels(1, percent));
}

void Cell::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void Cell::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        event->accept();
        // Qt sends the release to the cell that was pressed, even when the pointer has left it; a
        // release outside the cell therefore cancels the click.
        if (rect().contains(event->position().toPoint())) {
            emit Click(index_);
        }
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

}  // namespace mnemora::ui
