#include "ui/messages.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>

#include "ui/zoom.h"

namespace mnemora::ui {

void ShowMessageBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Mnemora"), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
        ok->setIcon(QIcon());
    }
    // Wide enough for its title and buttons, as a message box of the classic toolkit.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(ZoomedPixels(240, ZoomOf(parent)), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // At the zoom of the window it speaks for.
    ZoomWindow(&box, ZoomOf(parent));
    box.exec();
}

MessageSink MessageBoxSink(QWidget* parent) {
    return [parent](const QString& text) { ShowMessageBox(parent, text); };
}

}  // namespace mnemora::ui
