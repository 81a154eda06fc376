// Shared pieces of the window tests: a main window on a fresh network with a recording
// message sink, and lookups of controls by design name or caption, as an outside client
// would find them.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QWindow>
#include <memory>
#include <string>

#include "engine/network.h"
#include "patterns/noise.h"
#include "ui/classic_controls.h"
#include "ui/frm_main.h"
#include "ui/frm_settings.h"

namespace mnemora::ui::testing {

/// The letter file that the program ships.
inline std::filesystem::path ShippedPatternFile() {
    return MNEMORA_PATTERN_FILE;
}

template <typename T>
T* Find(const QWidget& root, const QString& name) {
    T* found = root.findChild<T*>(name);
    if (found == nullptr) {
        qFatal("no control named %s", qPrintable(name));
    }
    return found;
}

/// A button found by its caption.
inline QAbstractButton* Button(const QWidget& root, const QString& caption) {
    for (QAbstractButton* b : root.findChildren<QAbstractButton*>()) {
        if (b->text() == caption) {
            return b;
        }
    }
    qFatal("no button captioned \"%s\"", qPrintable(caption));
}

/// A click as the user makes it: press and release at the middle of `w`, delivered to its
/// window so that the toolkit finds the widget under the pointer.
inline void ClickAt(QWidget* window, QPoint posInWindow) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, posInWindow);
}
inline void Click(QWidget* w) {
    ClickAt(w->window(), w->mapTo(w->window(), w->rect().center()));
}

/// A click on a scroll bar's arrow: up is the arrow at the top end.
inline void ClickArrow(QWidget* bar, bool up) {
    const QPoint p(bar->width() / 2, up ? 3 : bar->height() - 4);
    ClickAt(bar->window(), bar->mapTo(bar->window(), p));
}

/// The design names of the controls the Tab key visits, starting with the one that has the
/// focus: `count` names in all.
inline QStringList TabWalk(qsizetype count) {
    QStringList seen = {QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < count; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    return seen;
}

/// Whether the modal window `modal` keeps input from `window`, as the toolkit judges it: an
/// application-modal one from every other window, a window-modal one from the window it stands
/// on; never from itself or from windows standing on it.
inline bool BlockedBy(const QWidget* window, const QWidget* modal) {
    if (modal == nullptr) {
        return false;
    }
    for (const QWidget* w = window; w != nullptr; w = w->parentWidget()) {
        if (w == modal) {
            return false;
        }
    }
    if (modal->windowModality() == Qt::ApplicationModal) {
        return true;
    }
    for (const QWidget* w = modal->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (w->window() == window) {
            return true;
        }
    }
    return false;
}

/// The window manager's close of `w`'s window (its close button, Alt+F4), refused as the
/// toolkit refuses it while a modal window blocks that window. Returns whether it closed.
inline bool WindowManagerClose(QWidget* w) {
    QWidget* window = w->window();
    if (BlockedBy(window, QApplication::activeModalWidget())) {
        return false;
    }
    return window->close();
}

/// Closes every popup menu and answers every modal dialog or message box that is open, as a
/// user's Escape would.
inline void DismissAll() {
    for (int guard = 0; guard < 20 && QApplication::activePopupWidget() != nullptr; ++guard) {
        QApplication::activePopupWidget()->close();
    }
    for (int guard = 0; guard < 20 && QApplication::activeModalWidget() != nullptr; ++guard) {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        } else {
            QApplication::activeModalWidget()->close();
        }
    }
}

/// A rectangle given in twips, in pixels at 15 twips a pixel.
inline QRect PixelsOfTwips(const QRect& twips) {
    return QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
}

/// A main window on a fresh network, shown and active, whose messages are recorded.
struct MainWindowFixture {
    std::unique_ptr<Network> net = std::make_unique<Network>();
    RandomSource random;
    QStringList messages;
    std::function<void(const QString&)> onMessage;  // runs at the moment a message is shown
    std::unique_ptr<frmMain> window;

    explicit MainWindowFixture(std::filesystem::path patternFile = ShippedPatternFile()) {
        window = std::make_unique<frmMain>(
            *net, random,
            [this](const QString& text) {
                messages << text;
                if (onMessage) {
                    onMessage(text);
                }
            },
            std::move(patternFile));
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) {
            qWarning("main window did not become active");
        }
    }
    ~MainWindowFixture() { window.reset(); }

    template <typename T = QWidget>
    T* Control(const QString& name) const {
        return Find<T>(*window, name);
    }
    QLineEdit* Box(const QString& name) const { return Control<QLineEdit>(name); }
    ScrollBar* Scroll() const { return Control<ScrollBar>(QStringLiteral("VScroll1")); }
    Cell* CellAt(int k) const { return Control<Cell>(QStringLiteral("Picture1_%1").arg(k)); }
    void Press(const QString& caption) const { Click(Button(*window, caption)); }
    /// The number of cells whose colours differ between two grids.
    static int Differences(const CellGrid& a, const CellGrid& b) {
        int n = 0;
        for (int k = 0; k < NeuronCount; ++k) {
            n += a.CellColour(k) != b.CellColour(k) ? 1 : 0;
        }
        return n;
    }
    /// Whether every cell widget shows the colour the grid holds.
    bool CellsShowGrid() const {
        for (int k = 0; k < NeuronCount; ++k) {
            if (CellAt(k)->ShownColour() != window->Grid().CellColour(k)) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace mnemora::ui::testing

namespace mnemora::ui::testing {

/// Drops the offscreen platform's notes that it cannot raise windows or pass size hints on;
/// every other message goes through as before.
inline void QuietOffscreenNotes() {
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message.startsWith(QLatin1String("This plugin does not support"))) {
                return;
            }
            previous(type, context, message);
        });
}

}  // namespace mnemora::ui::testing
