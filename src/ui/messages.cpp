#include "ui/messages.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>

#include "engine/network.h"

namespace mnemora::ui {

void ShowMessageBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Mnemora"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
        ok->setIcon(QIcon());
    }
    box.exec();
}

MessageSink MessageBoxSink(QWidget* parent) {
    return [parent](const QString& text) { ShowMessageBox(parent, text); };
}

QString MemoryFullMessage() {
    return QStringLiteral(
               "The memory is full: it holds %1 patterns, the most it can store. "
               "Reset empties it and starts it afresh.")
        .arg(MaxPatternCount);
}

}  // namespace mnemora::ui
