#include "ui/inspector_opener.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include "lesson_panel.h"
#include "ui/frm_inspector.h"
#include "ui/frm_main.h"
#include "ui/frm_settings.h"
#include "ui/zoom.h"

namespace mnemora::ui {

InspectorOpener::InspectorOpener(frmMain& main) : main_(main) {
    deleteClosed_.setSingleShot(true);
    connect(&deleteClosed_, &QTimer::timeout, this, &InspectorOpener::DeleteClosed);
    // One filter for the whole program: F2 may arrive at any control of either window, and a
    // context menu on a cell travels up to the main window only when the cell leaves it.
    QCoreApplication::instance()->installEventFilter(this);
}

InspectorOpener::~InspectorOpener() {
    QCoreApplication::instance()->removeEventFilter(this);
    // The event loop has ended (or, in a test, runs no more): nothing of theirs waits.
    delete inspector_;
    for (const QPointer<frmInspector>& closed : closed_) {
        delete closed.data();
    }
    delete menu_;
}

frmInspector& InspectorOpener::Open() {
    if (!inspector_) {
        inspector_ = new frmInspector(main_);
        frmInspector* made = inspector_;
        // The run's last script folder passes from one inspector to the next.
        if (!scriptFolder_.empty()) {
            made->Lesson().SetScriptFolder(scriptFolder_);
        }
        connect(made, &frmInspector::Closed, this, [this, made] { Retire(made); });
    }
    inspector_->show();
    inspector_->raise();
    inspector_->activateWindow();
    return *inspector_;
}

void InspectorOpener::Retire(frmInspector* closed) {
    scriptFolder_ = closed->Lesson().ScriptFolder();
    if (inspector_ == closed) {
        // The next Open makes a new one, from that moment.
        inspector_ = nullptr;
    }
    closed_.push_back(closed);
    if (!deleteClosed_.isActive()) {
        deleteClosed_.start(0);
    }
}

void InspectorOpener::DeleteClosed() {
    // A popup menu or a modal dialog or message box is what runs an event loop of its own; while
    // one is open, the function that opened it may wait on the stack, inside the window it
    // belongs to. So the closed windows go only when none is open.
    if (QApplication::activePopupWidget() != nullptr ||
        QApplication::activeModalWidget() != nullptr) {
        deleteClosed_.start(RetryDeletion);
        return;
    }
    std::vector<QPointer<frmInspector>> closed;
    closed.swap(closed_);
    for (const QPointer<frmInspector>& window : closed) {
        delete window.data();
    }
}

frmInspector* InspectorOpener::Inspector() const {
    return inspector_;
}

QMenu* InspectorOpener::Menu() const {
    return menu_;
}

bool InspectorOpener::InOurWindows(const QObject* watched) const {
    if (!watched->isWidgetType()) {
        return false;
    }
    const QWidget* window = static_cast<const QWidget*>(watched)->window();
    return window == &main_ || window == inspector_.data() ||
           (main_.SettingsCreated() && window == static_cast<const QWidget*>(&main_.Settings()));
}

bool InspectorOpener::OnBackground(const QPoint& position) const {
    // The controls are the cells, buttons, text boxes and the scroll bar; a label is background.
    QWidget* under = main_.childAt(position);
    return under == nullptr || qobject_cast<QLabel*>(under) != nullptr;
}

void InspectorOpener::ShowMenu(const QPoint& globalPosition) {
    delete menu_;
    menu_ = new QMenu(&main_);
    menu_->setObjectName(QStringLiteral("InspectorMenu"));
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    QAction* show = menu_->addAction(QStringLiteral("Show inspector"));
    show->setShortcut(QKeySequence(Qt::Key_F2));
    ZoomWindow(menu_, main_.Zoom());
    connect(show, &QAction::triggered, this, [this] { Open(); });
    menu_->popup(globalPosition);
}

bool InspectorOpener::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier &&
                InOurWindows(watched)) {
                Open();
                return true;
            }
            return false;
        }
        case QEvent::ContextMenu:
            if (watched == &main_ && main_.isEnabled()) {
                const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
                if (OnBackground(menuEvent->pos())) {
                    ShowMenu(menuEvent->globalPos());
                    return true;
                }
            }
            return false;
        case QEvent::Hide:
            // Closed (not minimised, which hides it spontaneously): the inspector goes too.
            if (watched == &main_ && !event->spontaneous() && inspector_) {
                inspector_->close();
            }
            return false;
        default:
            return false;
    }
}

}  // namespace mnemora::ui
