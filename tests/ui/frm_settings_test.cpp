// The settings dialog on the real widgets: its two modes and the time step, the scroll bar's
// limits, the option groups, OK as the only way out, the focus order and the layout.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QtTest>
#include <cstring>

#include "ui/platform.h"
#include "ui_test_support.h"

using namespace mnemora;
using namespace mnemora::ui;
using namespace mnemora::ui::testing;

namespace {

// QCOMPARE on floats allows a small relative difference, so a time step that is off in its last
// bit would pass. Comparing the bit patterns demands the very same float, and memcpy reads them
// without breaking the aliasing rules.
std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The main window with its settings dialog shown by the Settings button.
struct DialogFixture : MainWindowFixture {
    // Points at the dialog the window hands out by reference; the fixture does not own it and must
    // not delete it.
    frmSettings* dialog;
    DialogFixture() {
        Press("Settings");
        dialog = &window->Settings();
        // Keyboard focus needs an active window. A failed wait just leaves a warning in the log,
        // and the test then goes on, so a focus check that fails later may have its cause here.
        if (!QTest::qWaitForWindowActive(dialog)) {
            qWarning("settings dialog did not become active");
        }
    }
    // Searches inside the dialog, not the main window. The QWidget default serves tests that need
    // no more than geometry, focus or the enabled state.
    template <typename T = QWidget>
    T* In(const QString& name) const {
        return Find<T>(*dialog, name);
    }
    QLineEdit* TSText() const { return In<QLineEdit>("TSText"); }
    ScrollBar* TSVScroll() const { return In<ScrollBar>("TSVScroll"); }
    // Chooses with a mouse click, not setChecked, so a disabled button stays unchosen, as it would
    // for a user.
    void Choose(const QString& option) const { Click(In<QRadioButton>(option)); }
    void TimeStepArrow(bool up) const { ClickArrow(TSVScroll(), up); }
};

}  // namespace

// Qt Test runs the private slots in order and feeds each one from the slot of the same name ending
// in _data, once per row. Each test and row builds its own fixture, so no settings carry over.
class FrmSettingsTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs once, before the first fixture creates a window, so the font substitutions are in place
    // for the tests that measure text.
    void initTestCase() {
        QuietOffscreenNotes();
        InstallFontSubstitutions();
    }

    void InitialState() {
        DialogFixture f;
        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Settings"));
        QVERIFY(f.In<QRadioButton>("OptionDiscrete")->isChecked());
        QVERIFY(f.In<QRadioButton>("OptionSequential")->isChecked());
        QVERIFY(f.In<QRadioButton>("OptionHebb")->isChecked());
        QVERIFY(!f.In<QRadioButton>("Option2")->isEnabled());
        QCOMPARE(f.TSText()->text(), QStringLiteral("1"));
        QVERIFY(!f.TSText()->isEnabled());
        QVERIFY(!f.TSVScroll()->isEnabled());
        QVERIFY(!f.In("TSLabel")->isEnabled());
        QCOMPARE(f.TSVScroll()->Value(), 1);
        QCOMPARE(QApplication::focusWidget(), f.In("OK"));
        const Qt::WindowFlags flags = f.dialog->windowFlags();
        // CustomizeWindowHint switches off the default title bar hints; the buttons checked below
        // then stay away unless they are asked for.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowSystemMenuHint)));
        // Qt turns autoDefault on for push buttons inside a dialog, and Enter would then press the
        // focused OK. OnlyOkCloses relies on it being off.
        QVERIFY(!f.In<QPushButton>("OK")->autoDefault());
        // Without a QObject parent the dialog is not a child of the main window; the tie between
        // the two is made on the window handles, for the window system.
        QCOMPARE(f.dialog->parent(), nullptr);
        QCOMPARE(f.dialog->windowHandle()->transientParent(), f.window->windowHandle());
    }

    // Choosing continuous, stepping the time step, going back to discrete.
    void Modes_data() {
        // The steps are words that Modes acts out in order. The column types must match the QFETCH
        // types there, which is why the time steps are written as float literals such as 0.1f.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("timeStep");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<bool>("enabled");

        // The scroll bar counts tenths: value 1 stands for 0.1 and value 10 for 1.
        QTest::newRow("continuous") << QStringList{"cont"} << "0.1" << 0.1f << 1 << true;
        QTest::newRow("up arrow") << QStringList{"cont", "up"} << "0.2" << 0.2f << 2 << true;
        QTest::newRow("down arrow at the bottom does nothing")
            << QStringList{"cont", "down"} << "0.1" << 0.1f << 1 << true;
        // Choosing continuous starts at 1, and nine arrow clicks lead to 10, the upper limit.
        QStringList toTop = {"cont"};
        for (int i = 0; i < 9; ++i) {
            toTop << "up";
        }
        QTest::newRow("nine steps up: 1") << toTop << "1" << 1.0f << 10 << true;
        QTest::newRow("up arrow at the top does nothing")
            << (QStringList(toTop) << "up") << "1" << 1.0f << 10 << true;
        QTest::newRow("and down again: 0.9")
            << (QStringList(toTop) << "down") << "0.9" << 0.9f << 9 << true;
        // Four clicks up from 1 put the scroll bar at 5.
        const QStringList toFive = {"cont", "up", "up", "up", "up"};
        // The fifth click makes it 6. Discrete then forces the time step to 1 and disables the
        // scroll bar without moving it from 6.
        QTest::newRow("back to discrete: 1, scroll bar stays") << (QStringList(toFive) << "up"
                                                                                       << "disc")
                                                               << "1" << 1.0f << 6 << false;
        // Text and scroll bar part here: the time step restarts at 0.1 while the scroll bar still
        // stands at 5.
        QTest::newRow("continuous again shows 0.1 wherever the scroll bar stands")
            << (QStringList(toFive) << "disc"
                                    << "cont")
            << "0.1" << 0.1f << 5 << true;
        // The arrow moves the scroll bar from 5 to 6 and the time step follows it, so 0.1 jumps to
        // 0.6, not to 0.2.
        QTest::newRow("then the up arrow goes on from the scroll bar: 0.6")
            << (QStringList(toFive) << "disc"
                                    << "cont"
                                    << "up")
            << "0.6" << 0.6f << 6 << true;
        // Were the second click handled as a fresh choice, the time step would fall back from 0.2
        // to 0.1.
        QTest::newRow("a click on continuous when chosen changes nothing")
            << QStringList{"cont", "up", "cont"} << "0.2" << 0.2f << 2 << true;
        QTest::newRow("a click on discrete when chosen changes nothing")
            << QStringList{"disc"} << "1" << 1.0f << 1 << false;
    }
    void Modes() {
        QFETCH(QStringList, steps);
        QFETCH(QString, text);
        QFETCH(float, timeStep);
        QFETCH(int, scroll);
        QFETCH(bool, enabled);
        DialogFixture f;
        for (const QString& step : steps) {
            if (step == "cont") {
                f.Choose("OptionContinous");
            } else if (step == "disc") {
                f.Choose("OptionDiscrete");
            } else {
                // Words other than cont and disc end up here, and all but "up" press the down
                // arrow.
                f.TimeStepArrow(step == "up");
            }
        }
        QCOMPARE(f.TSText()->text(), text);
        QCOMPARE(Bits(f.net->TimeStep), Bits(timeStep));
        QCOMPARE(f.TSVScroll()->Value(), scroll);
        QCOMPARE(f.TSText()->isEnabled(), enabled);
        QCOMPARE(f.TSVScroll()->isEnabled(), enabled);
        QCOMPARE(f.In("TSLabel")->isEnabled(), enabled);
        // Holds in both modes: even when enabled the box takes no typing, so the value comes from
        // the mode and the scroll bar.
        QVERIFY(f.TSText()->isReadOnly());
        QCOMPARE(f.dialog->DiscreteSelected(), !enabled);
    }

    // The time step is added to the running time at each update: 0.1 twice gives 0.2, then the
    // discrete step of 1 gives 1.2. Changing the mode does not set the time back. OK has to come
    // before Update, because the main window is disabled while the dialog is open.
    void TheTimeStepDrivesTheClock() {
        DialogFixture f;
        f.Choose("OptionContinous");
        Click(f.In("OK"));
        f.Press("Update");
        f.Press("Update");
        QCOMPARE(f.Box("Text5")->text(), QStringLiteral("0.2"));
        f.Press("Settings");
        f.Choose("OptionDiscrete");
        Click(f.In("OK"));
        f.Press("Update");
        QCOMPARE(f.Box("Text5")->text(), QStringLiteral("1.2"));
    }

    // Eight steps of 0.1 are 0.8000001 in single precision; the box shows it from the start.
    void ALongTimeShowsFromItsStart() {
        DialogFixture f;
        f.Choose("OptionContinous");
        Click(f.In("OK"));
        for (int i = 0; i < 8; ++i) {
            f.Press("Update");
        }
        QLineEdit* time = f.Box("Text5");
        QCOMPARE(time->text(), QStringLiteral("0.8000001"));
        // Setting a line edit's text leaves the cursor at the end, which would scroll a long
        // number's first digits out of a narrow box. Cursor position 0 keeps its start in view.
        QCOMPARE(time->cursorPosition(), 0);
    }

    void TheGroupsAreSeparate() {
        DialogFixture f;
        f.Choose("OptionParallel");
        QVERIFY(f.In<QRadioButton>("OptionDiscrete")->isChecked());
        f.Choose("OptionContinous");
        QVERIFY(f.In<QRadioButton>("OptionParallel")->isChecked());
        QVERIFY(f.In<QRadioButton>("OptionHebb")->isChecked());
        QVERIFY(f.dialog->ParallelSelected());
        QVERIFY(!f.dialog->DiscreteSelected());
        f.Choose("OptionSequential");
        QVERIFY(!f.dialog->ParallelSelected());
        QVERIFY(f.In<QRadioButton>("OptionContinous")->isChecked());
        // A click on the selected button keeps it selected.
        f.Choose("OptionSequential");
        QVERIFY(f.In<QRadioButton>("OptionSequential")->isChecked());
        // The training rule cannot be changed.
        f.Choose("Option2");
        // Option2 is disabled, so the click is ignored and the group keeps its selection.
        QVERIFY(f.In<QRadioButton>("OptionHebb")->isChecked());
        QVERIFY(!f.In<QRadioButton>("Option2")->isChecked());
    }

    void OkWithoutChangesKeepsEverything() {
        DialogFixture f;
        Click(f.In("OK"));
        QVERIFY(!f.dialog->isVisible());
        QVERIFY(f.window->isEnabled());
        QCOMPARE(f.net->TimeStep, 1.0f);
        QVERIFY(f.dialog->DiscreteSelected());
        QVERIFY(!f.dialog->ParallelSelected());
        // The main window takes input again.
        f.Press("learn");
        QCOMPARE(f.Box("Text2")->text(), QStringLiteral("1"));
    }

    // OK hides the dialog and does not destroy it, so the fixture's pointer stays valid and the
    // second showing finds the earlier choices.
    void TheDialogKeepsItsStateWhenShownAgain() {
        DialogFixture f;
        f.Choose("OptionContinous");
        f.TimeStepArrow(true);
        f.Choose("OptionParallel");
        Click(f.In("OK"));
        f.Press("Settings");
        QVERIFY(f.dialog->isVisible());
        QVERIFY(!f.window->isEnabled());
        QCOMPARE(f.TSText()->text(), QStringLiteral("0.2"));
        QCOMPARE(f.TSVScroll()->Value(), 2);
        QVERIFY(f.dialog->ParallelSelected());
        QCOMPARE(f.net->TimeStep, 0.2f);
    }

    // Nothing but OK leaves the dialog.
    void OnlyOkCloses_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Enter on OK") << "enter";
        QTest::newRow("window manager's close") << "close";
        QTest::newRow("reject") << "reject";
    }
    void OnlyOkCloses() {
        QFETCH(QString, way);
        DialogFixture f;
        if (way == "escape") {
            // QDialog turns Escape into reject(), which would normally hide it. The last row calls
            // reject() directly, without the key.
            QTest::keyClick(f.In("OK"), Qt::Key_Escape);
        } else if (way == "enter") {
            QTest::keyClick(f.In("OK"), Qt::Key_Return);
        } else if (way == "close") {
            // close() returns false when the close event was refused.
            QVERIFY(!f.dialog->close());
        } else {
            f.dialog->reject();
        }
        QVERIFY(f.dialog->isVisible());
        QVERIFY(!f.window->isEnabled());
        // The main window refuses to close as well while the dialog is open.
        QVERIFY(!f.window->close());
        // Space on the focused OK is a click.
        QTest::keyClick(f.In("OK"), Qt::Key_Space);
        QVERIFY(!f.dialog->isVisible());
        QVERIFY(f.window->isEnabled());
    }

    void AMinimiseIsUndone() {
        DialogFixture f;
        f.dialog->setWindowState(Qt::WindowMinimized);
        // No events are processed in between, so the minimised state has to be undone within the
        // setWindowState call itself.
        QVERIFY(!(f.dialog->windowState() & Qt::WindowMinimized));
        QVERIFY(f.dialog->isVisible());
    }

    // Tab takes the focus places in order; a group of option buttons is entered at its
    // selected button, and disabled controls are passed over.
    void FocusOrder_data() {
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QStringList>("expected");
        // TSVScroll and TSText are missing because discrete mode disables them. OK stands at both
        // ends since the walk starts there and Tab comes round to it again.
        QTest::newRow("initial") << QStringList{}
                                 << QStringList{"OK", "OptionDiscrete", "OptionHebb",
                                                "OptionSequential", "OK"};
        QTest::newRow("continuous, parallel")
            << QStringList{"OptionContinous", "OptionParallel"}
            << QStringList{"OK",     "OptionContinous", "OptionHebb", "TSVScroll",
                           "TSText", "OptionParallel",  "OK"};
    }
    void FocusOrder() {
        QFETCH(QStringList, choices);
        QFETCH(QStringList, expected);
        DialogFixture f;
        for (const QString& c : choices) {
            f.Choose(c);
        }
        // The clicks above can move the focus to an option button, so it is put back where the
        // expected list begins.
        f.In("OK")->setFocus();
        QCOMPARE(TabWalk(expected.size()), expected);
    }

    void Layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        const struct {
            const char* name;
            // In twips, measured from the control's own container and not from the dialog; this is
            // why several rows share the same left and top.
            int left, top, width, height;
        } rows[] = {
            {"Frame1", 240, 120, 4095, 2175},
            {"OptionDiscrete", 240, 240, 1095, 495},
            {"OptionContinous", 240, 720, 1215, 495},
            {"TSLabel", 1440, 600, 1095, 375},
            {"TSText", 2520, 480, 495, 420},
            {"TSVScroll", 3120, 480, 615, 495},
            {"Frame3", 0, 1080, 2055, 1095},
            {"OptionSequential", 240, 240, 1215, 255},
            {"OptionParallel", 240, 600, 1095, 375},
            {"Frame2", 240, 2640, 1815, 1215},
            {"OptionHebb", 240, 240, 735, 375},
            {"Option2", 240, 720, 1455, 375},
            {"OK", 4200, 3360, 1095, 495},
        };
        for (const auto& r : rows) {
            QTest::newRow(r.name) << r.name << QRect(r.left, r.top, r.width, r.height);
        }
    }
    void Layout() {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        DialogFixture f;
        QWidget* w = f.In(name);
        QCOMPARE(w->geometry(), PixelsOfTwips(twips));
        // Inside its container, and the container inside the dialog.
        QVERIFY(w->parentWidget()->rect().contains(w->geometry()));
        // Geometry is relative to the parent, so the position is mapped up through the containers
        // before it is compared with the dialog.
        QVERIFY(f.dialog->rect().contains(QRect(w->mapTo(f.dialog, QPoint(0, 0)), w->size())));
    }

    // Frame2 and OK both end at 3855 twips, which is 257 pixels at 15 twips each, leaving 13 of
    // the 270 pixels below them.
    void WindowGeometry() {
        DialogFixture f;
        // Offscreen there is no frame: the outer size is the client size, and it has room for
        // the lowest controls (257 pixels down).
        QCOMPARE(f.dialog->frameGeometry(), QRect(177, 115, 377, 270));
    }

    void CaptionsFit() {
        DialogFixture f;
        for (QRadioButton* r : f.dialog->findChildren<QRadioButton*>()) {
            // The round indicator and the gap after it take up width before the caption starts, so
            // both count against the button's width.
            const int indicator = r->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                                  r->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
            QVERIFY2(indicator + QFontMetrics(r->font()).horizontalAdvance(r->text()) <= r->width(),
                     qPrintable(r->text()));
            QVERIFY2(QFontMetrics(r->font()).height() <= r->height(), qPrintable(r->text()));
        }
        QLabel* label = f.In<QLabel>("TSLabel");
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width());
        QVERIFY(QFontMetrics(f.TSText()->font()).horizontalAdvance("0.1") + 8 <=
                f.TSText()->width());
        for (QGroupBox* g : f.dialog->findChildren<QGroupBox*>()) {
            QVERIFY2(QFontMetrics(g->font()).horizontalAdvance(g->title()) + 16 <= g->width(),
                     qPrintable(g->title()));
        }
    }

    void AccessibleNames() {
        DialogFixture f;
        // Neither control has a caption of its own, so assistive tools depend on the accessible
        // name.
        for (const char* name : {"TSText", "TSVScroll"}) {
            QCOMPARE(f.In(name)->accessibleName(), QString::fromLatin1(name));
        }
    }
};

// Creates the QApplication that widgets need. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(FrmSettingsTest)
#include "frm_settings_test.moc"
