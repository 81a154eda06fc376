#include "readout.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace mnemora::ui {

QLineEdit* NewReadout(QWidget* parent, const QString& accessibleName, const QString& description) {
    auto* readout = new QLineEdit(parent);
    readout->setObjectName(accessibleName);
    readout->setAccessibleName(accessibleName);
    readout->setAccessibleDescription(description);
    readout->setToolTip(description);
    readout->setReadOnly(true);
    readout->setFrame(false);
    // Read by name, never a stop of the Tab key: it does nothing with keys.
    readout->setFocusPolicy(Qt::NoFocus);
    QPalette pal = readout->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    readout->setPalette(pal);
    return readout;
}

WrappedLabel::WrappedLabel(const QString& text, int lines, QWidget* parent)
    : QLabel(text, parent), lines_(lines) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetLines(lines);
}

void WrappedLabel::SetLines(int lines) {
    lines_ = lines;
    setMinimumHeight(fontMetrics().lineSpacing() * lines_ + contentsMargins().top() +
                     contentsMargins().bottom());
}

void WrappedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        SetLines(lines_);
    }
}

void SetReadout(QLineEdit* readout, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (readout->text() != shown) {
        readout->setText(shown);
        readout->setCursorPosition(0);
    }
}

}  // namespace mnemora::ui
