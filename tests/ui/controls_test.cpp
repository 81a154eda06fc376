// The building blocks: key codes as a KeyPress handler sees them, the scroll bar whose Min
// lies above its Max, the cell's click, and the program's real message box.
#include <QAccessible>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "ui/messages.h"
#include "ui/platform.h"
#include "ui_test_support.h"

using namespace mnemora;
using namespace mnemora::ui;
using namespace mnemora::ui::testing;

// Drives the program's own controls with made-up key and mouse events and checks what they report.
// It starts with KeyPressCode on bare events, goes on to TextBox, ScrollBar and Cell, each alone
// in a small window, and ends with a complete frmMain and its message box. initTestCase runs once
// before the other slots. Each test builds its own window and controls, so nothing carries over
// from one to the next.
class ControlsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QuietOffscreenNotes();
        InstallFontSubstitutions();
    }

    // The expected code is the character's number, or -1 for a key that raises no KeyPress.
    void KeyCodes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << "\r" << 13;
        // Qt has a separate key for the keypad's Enter, yet it must give the same 13 as Return.
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << 13;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << "\b" << 8;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << "\x1b" << 27;
        // With no text the code has to come from the key: the letter's place in the alphabet, so A
        // gives 1 and Z gives 26.
        QTest::newRow("Ctrl+A, no text") << int(Qt::Key_A) << int(Qt::ControlModifier) << "" << 1;
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier) << "\x16" << 22;
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << "" << 26;
        QTest::newRow("digit") << int(Qt::Key_7) << 0 << "7" << 55;
        QTest::newRow("keypad digit") << int(Qt::Key_3) << int(Qt::KeypadModifier) << "3" << 51;
        QTest::newRow("small letter") << int(Qt::Key_X) << 0 << "x" << 120;
        QTest::newRow("capital") << int(Qt::Key_X) << int(Qt::ShiftModifier) << "X" << 88;
        // Qt::Key_Q is 81, the capital's code; without Shift the result must be the small letter,
        // 81 + 32 = 113.
        QTest::newRow("small letter without text") << int(Qt::Key_Q) << 0 << "" << 113;
        QTest::newRow("blank") << int(Qt::Key_Space) << 0 << " " << 32;
        QTest::newRow("accented letter")
            << int(Qt::Key_Eacute) << 0 << QString(QChar(0xE9)) << 0xE9;
        // The event carries text with code 127, so taking the code from the text alone would be
        // wrong here; Tab, with code 9, is the same case.
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << "\x7f" << -1;
        QTest::newRow("Left") << int(Qt::Key_Left) << 0 << "" << -1;
        QTest::newRow("Home") << int(Qt::Key_Home) << 0 << "" << -1;
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << "" << -1;
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "" << -1;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 0 << "\t" << -1;
    }
    void KeyCodes() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(int, code);
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QCOMPARE(KeyPressCode(event), code);
    }

    // The handler runs before the character is in the box; Alt combinations never reach it.
    void KeyPressRunsBeforeInsertion() {
        QWidget window;
        auto* box = new TextBox(&window);
        QStringList seen;
        box->OnKeyPress = [&](int code) { seen << QString::number(code) + ":" + box->text(); };
        window.show();
        box->setFocus();
        QTest::keyClicks(box, "ab");
        QTest::keyClick(box, Qt::Key_X, Qt::AltModifier);
        QTest::keyClick(box, Qt::Key_Left);
        QTest::keyClick(box, Qt::Key_Backspace);
        // Alt+X and Left add no entry. Left puts the cursor between a and b, so Backspace is
        // reported while the box still holds "ab" and then removes the a. The extra parentheses
        // keep the macro from splitting the list at its commas.
        QCOMPARE(seen, (QStringList{"97:", "98:a", "8:ab"}));
        QCOMPARE(box->text(), QStringLiteral("b"));
    }

    // Min above Max: the top end is Min, the up arrow moves towards it.
    void ScrollBarMirrors_data() {
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("after");
        // In all rows up moves one towards Min and down one towards Max, and at an end the value
        // stays. With Min 99 up therefore raises 0 to 1; with Min 0, in the last row, it lowers 5
        // to 4.
        QTest::newRow("noise: up from 0") << 99 << 0 << 0 << true << 1;
        QTest::newRow("noise: down at 0") << 99 << 0 << 0 << false << 0;
        QTest::newRow("noise: up at 99") << 99 << 0 << 99 << true << 99;
        QTest::newRow("noise: down from 99") << 99 << 0 << 99 << false << 98;
        QTest::newRow("time step: up from 1") << 10 << 1 << 1 << true << 2;
        QTest::newRow("time step: up at 10") << 10 << 1 << 10 << true << 10;
        QTest::newRow("plain: up lowers") << 0 << 10 << 5 << true << 4;
    }
    void ScrollBarMirrors() {
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, start);
        QFETCH(bool, up);
        QFETCH(int, after);
        QWidget window;
        window.resize(100, 100);
        auto* bar = new ScrollBar(&window, min, max, start);
        bar->setGeometry(10, 10, 41, 33);
        window.show();
        // The arrow is clicked with the mouse, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy changes(bar, &ScrollBar::Change);
        QCOMPARE(bar->Value(), start);
        ClickArrow(bar, up);
        QCOMPARE(bar->Value(), after);
        // Change is raised once for a real move and not at all when the bar already stands at that
        // end.
        QCOMPARE(changes.size(), after == start ? 0 : 1);
        // Setting the value it has raises nothing.
        bar->SetValue(after);
        // The spy's count adds up over the test, so the same number as before means that no new
        // signal came.
        QCOMPARE(changes.size(), after == start ? 0 : 1);
    }

    // Accessibility clients read and set the classic value, not Qt's mirrored one.
    void ScrollBarAccessibleValue() {
        QWidget window;
        auto* bar = new ScrollBar(&window, 99, 0, 5);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(a != nullptr);
        QCOMPARE(a->role(), QAccessible::ScrollBar);
        QAccessibleValueInterface* value = a->valueInterface();
        QVERIFY(value != nullptr);
        // A value mirrored within 0 to 99 would read 94 here.
        QCOMPARE(value->currentValue().toInt(), 5);
        // The limits are reported in numeric order, although the bar itself was given 99 as Min
        // and 0 as Max.
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 99);
        QCOMPARE(a->text(QAccessible::Value), QStringLiteral("5"));
        QSignalSpy changes(bar, &ScrollBar::Change);
        // A value set by an accessibility client must reach Value() and raise Change, just as a
        // click on an arrow does.
        value->setCurrentValue(7);
        QCOMPARE(bar->Value(), 7);
        QCOMPARE(changes.size(), 1);
    }

    void CellReportsClicksOnItself() {
        QWidget window;
        window.resize(100, 100);
        auto* cell = new Cell(&window, 42);
        cell->setGeometry(10, 10, 17, 25);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicks(cell, &Cell::Click);
        // In window coordinates the cell covers x 10 to 26 and y 10 to 34, so this point lies
        // inside it.
        ClickAt(&window, QPoint(18, 22));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.at(0).at(0).toInt(), 42);
        // Pressed on the cell but released elsewhere is no click.
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(18, 22));
        // Qt sends the release to the widget that took the press, even at (80, 80), so the cell
        // has to look at the position itself.
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(80, 80));
        QCOMPARE(clicks.size(), 1);
        // The right button does nothing.
        QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, QPoint(18, 22));
        QCOMPARE(clicks.size(), 1);
    }

    // The program's own message box, shown for a refused key and dismissed with its OK.
    void TheRealMessageBox() {
        // The network and the random source are declared before the window, so they are destroyed
        // after it.
        auto net = std::make_unique<Network>();
        RandomSource random;
        frmMain window(*net, random);  // the default sink: the real box
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QLineEdit* box = Find<QLineEdit>(window, "Text3");
        QTest::keyClick(box, '5');

        // Filled while the message is up and compared once it has gone; the starting values make
        // the checks fail if no box ever appeared.
        QString title, text;
        int buttons = -1;
        bool iconless = false;
        bool noButtonIcon = false;
        bool modal = false;
        // Has to be set up before the refused key is sent: the modal box runs its own event loop
        // inside that keyClick, which returns only when the box is closed. The timer fires in that
        // inner loop.
        QTimer::singleShot(0, [&] {
            auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // On failure this leaves only the lambda, not the test.
            QVERIFY(mb != nullptr);
            title = mb->windowTitle();
            text = mb->text();
            buttons = static_cast<int>(mb->buttons().size());
            // Both parts are needed, since a message box with a custom pixmap also reports NoIcon.
            iconless = mb->icon() == QMessageBox::NoIcon && mb->iconPixmap().isNull();
            noButtonIcon = mb->button(QMessageBox::Ok)->icon().isNull();
            modal = mb->isModal();
            // The key is not in the box while the message is up.
            QCOMPARE(box->text(), QStringLiteral("5"));
            // Closes the box and so lets the waiting keyClick return.
            QTest::mouseClick(mb->button(QMessageBox::Ok), Qt::LeftButton);
        });
        QTest::keyClick(box, 'x');
        QCOMPARE(title, QStringLiteral("Mnemora"));
        QCOMPARE(text, QStringLiteral("not a number"));
        QCOMPARE(buttons, 1);
        QVERIFY(iconless);
        QVERIFY(noButtonIcon);
        QVERIFY(modal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(box->text(), QStringLiteral("5"));
        // The refused x leaves the flag at 1 and the accepted 5 in the box.
        QCOMPARE(window.NoiseEntryOk(), 1);
    }
};

// Unlike the command line's test, this one needs a QApplication, because it creates widgets.
QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
