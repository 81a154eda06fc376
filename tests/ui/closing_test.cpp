// Windows closed while something of theirs waits for the user: a context menu, a file dialog,
// a message box, the settings dialog, a run to rest or a playing script, when the window
// manager closes the inspector or the main window (which closes the inspector too). Nothing may
// crash or go on running, a closed inspector is deleted once nothing of it waits, and a main
// window that stays open takes input as before.
//
// The close comes from a timer, so that it arrives inside whatever event loop the thing opened
// runs, as a real close does; what is left open afterwards is dismissed as a user would.
#include <QAbstractScrollArea>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "lesson_panel.h"
#include "ui/frm_inspector.h"
#include "ui/inspector_opener.h"
#include "ui/platform.h"
#include "ui_test_support.h"

using namespace mnemora;
using namespace mnemora::ui;
using namespace mnemora::ui::testing;

namespace {

// The main window as the program makes it, with its real message box, and the inspector open.
struct ProgramFixture : MainWindowFixture {
    std::unique_ptr<InspectorOpener> opener;
    QPointer<frmInspector> inspector;

    ProgramFixture() {
        window.reset();
        window = std::make_unique<frmMain>(*net, random, MessageSink{}, ShippedPatternFile());
        window->show();
        if (!QTest::qWaitForWindowActive(window.get())) {
            qWarning("main window did not become active");
        }
        opener = std::make_unique<InspectorOpener>(*window);
        inspector = &opener->Open();
        if (!QTest::qWaitForWindowExposed(inspector.data())) {
            qWarning("the inspector was not shown");
        }
    }
    ~ProgramFixture() {
        DismissAll();
        opener.reset();
    }
};

// A right click on `target` at its middle, as the toolkit delivers it.
void RightClick(QWidget* target) {
    const QPoint at = target->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
}

QWidget* ReadoutNamed(const QWidget& root, const QString& name) {
    for (QLineEdit* box : root.findChildren<QLineEdit*>()) {
        if (box->accessibleName() == name) {
            return box;
        }
    }
    qFatal("no readout named %s", qPrintable(name));
}

// Readies what the case needs before the thing is opened.
void Prepare(ProgramFixture& f, const QString& what) {
    frmInspector& inspector = *f.inspector;
    if (what == "a message box") {
        inspector.Lesson().LoadScriptText("letter a\n", "test");
    } else if (what == "a run to rest") {
        f.Press("learn");
        f.Press("Settings");
        Click(Find<QWidget>(f.window->Settings(), "OptionContinous"));
        Click(Button(f.window->Settings(), "OK"));
        inspector.SetTickInterval(1);
    } else if (what == "a playing script") {
        inspector.Lesson().LoadScriptText(std::string(400, '\n') + "update\n", "test");
        inspector.Lesson().SetTickInterval(1);
    } else if (what == "the question before a clean start") {
        f.Press("learn");
        inspector.Lesson().LoadScriptText("update\n", "test");
    }
}

// Opens what the case names, which may wait for the user in an event loop of its own.
void Open(ProgramFixture& f, const QString& what) {
    frmInspector& inspector = *f.inspector;
    if (what == "the energy plot's menu") {
        RightClick(Find<QAbstractScrollArea>(inspector, "energy plot")->viewport());
    } else if (what == "the inspector's menu") {
        RightClick(Find<QWidget>(inspector, "Lesson"));
    } else if (what == "a spin box's menu") {
        RightClick(Find<QSpinBox>(inspector, "Pace")->findChild<QLineEdit*>());
    } else if (what == "a readout's menu") {
        RightClick(ReadoutNamed(inspector, "energy"));
    } else if (what == "the printed lines' menu") {
        RightClick(Find<QAbstractScrollArea>(inspector, "Printed")->viewport());
    } else if (what == "the script's file dialog") {
        Find<QPushButton>(inspector, "PlayScript")->click();
    } else if (what == "the memory's file dialog") {
        Find<QPushButton>(inspector, "OpenMemory")->click();
    } else if (what == "the save file dialog") {
        Find<QPushButton>(inspector, "SaveMemory")->click();
    } else if (what == "a message box") {
        inspector.Lesson().StepLine();
    } else if (what == "the settings dialog") {
        Find<QPushButton>(*f.window, "Command6")->click();
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(&f.window->Settings(), &f2);
    } else if (what == "a run to rest") {
        inspector.RunToRest();
    } else if (what == "a playing script") {
        inspector.Lesson().Play();
    } else if (what == "the question before a clean start") {
        inspector.Lesson().Play();
    } else if (what == "the main window's menu") {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                f.window->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(f.window.get(), &event);
    } else {
        qFatal("no case %s", qPrintable(what));
    }
}

}  // namespace

class ClosingTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QuietOffscreenNotes();
        InstallFontSubstitutions();
    }

    void WhileSomethingWaits_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("closed");
        for (const char* what :
             {"the energy plot's menu", "the inspector's menu", "a spin box's menu",
              "a readout's menu", "the printed lines' menu", "the script's file dialog",
              "the memory's file dialog", "the save file dialog", "a message box",
              "the settings dialog", "a run to rest", "a playing script",
              "the question before a clean start", "the main window's menu"}) {
            for (const char* closed : {"the inspector", "the main window"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 closed").arg(what, closed)))
                    << what << closed;
            }
        }
    }
    void WhileSomethingWaits() {
        QFETCH(QString, what);
        QFETCH(QString, closed);
        ProgramFixture f;
        QWidget* target = closed == "the inspector" ? static_cast<QWidget*>(f.inspector.data())
                                                    : static_cast<QWidget*>(f.window.get());
        Prepare(f, what);
        bool closeAnswered = false;
        QTimer::singleShot(0, [&] {
            WindowManagerClose(target);
            closeAnswered = true;
        });
        QTimer::singleShot(100, [] { DismissAll(); });
        Open(f, what);
        QTRY_VERIFY(closeAnswered);
        QTest::qWait(150);
        DismissAll();
        if (f.window->Settings().isVisible()) {
            Click(Button(f.window->Settings(), "OK"));
        }
        // A closed inspector goes, with nothing of it running meanwhile.
        if (f.inspector != nullptr && !f.inspector->isVisible()) {
            QVERIFY(!f.inspector->Running());
            QVERIFY(!f.inspector->Lesson().Playing());
            QTRY_VERIFY(f.inspector.isNull());
        }
        if (f.window->isVisible()) {
            // Still open: it takes input as before.
            QVERIFY(f.window->isEnabled());
            const QString count = f.Box("Text2")->text();
            f.Press("learn");
            QCOMPARE(f.Box("Text2")->text(), QString::number(count.toInt() + 1));
        } else {
            QVERIFY(f.inspector.isNull() || !f.inspector->isVisible());
        }
    }

    // The context menu offers only what can run now; a file chosen after the command became
    // impossible says why, and nothing changes.
    void AnAnswerThatComesTooLate() {
        MainWindowFixture f;
        InspectorOpener opener(*f.window);
        frmInspector& inspector = opener.Open();
        f.Press("Settings");
        RightClick(Find<QWidget>(inspector, "Lesson"));
        QMenu* menu = inspector.Menu();
        QVERIFY(menu != nullptr && menu->isVisible());
        // The lessons, then the three commands, none of which can run now.
        QCOMPARE(menu->actions().size(), 4);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Lessons"));
        QVERIFY(!menu->actions()[0]->menu()->isEnabled());
        for (QAction* action : menu->actions().mid(1)) {
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
            QVERIFY(!Button(inspector, action->text())->isEnabled());
        }
        menu->close();
        Click(Button(f.window->Settings(), "OK"));

        // Asked while it could run, answered when it cannot.
        QTemporaryDir dir;
        const QString file = dir.filePath("lesson.memory");
        QVERIFY(inspector.Lesson().SaveMemoryTo(file.toStdString()));
        Click(Find<QPushButton>(inspector, "OpenMemory"));
        QFileDialog* dialog = inspector.Lesson().Dialog();
        QVERIFY(dialog != nullptr);
        f.Press("Settings");
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();  // as its Open button
        QCOMPARE(f.messages,
                 QStringList{"The memory was not opened: the settings dialog is open; press its "
                             "OK first."});
        QVERIFY(!f.window->isEnabled());
        Click(Button(f.window->Settings(), "OK"));
        QVERIFY(opener.Inspector() == &inspector);
    }
};

QTEST_MAIN(ClosingTest)
#include "closing_test.moc"
