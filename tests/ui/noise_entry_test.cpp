// The noise-level entry on the real widgets: the noise box Text3, its scroll bar VScroll1,
// the key filter with its "not a number" and the undo of refused keys, and Enter.
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

#include "ui/platform.h"
#include "ui_test_support.h"

using namespace mnemora;
using namespace mnemora::ui;
using namespace mnemora::ui::testing;

namespace {

// Runs one step of a script on the noise entry: "k:c" types the character c, "bs"
// backspace, "home" the Home key, "up" and "down" click the scroll bar's arrows, "sv:n"
// moves the scroll bar to n as a drag would, "paste:text" pastes text at the cursor.
void Step(const MainWindowFixture& f, const QString& step) {
    QLineEdit* box = f.Box("Text3");
    if (step.startsWith("k:")) {
        // Index 2 is the first character after "k:", so "k: " sends a blank; anything after that
        // character is ignored.
        QTest::keyClick(box, step.at(2).toLatin1());
    } else if (step == "bs") {
        QTest::keyClick(box, Qt::Key_Backspace);
    } else if (step == "home") {
        QTest::keyClick(box, Qt::Key_Home);
    } else if (step == "up" || step == "down") {
        ClickArrow(f.Scroll(), step == "up");
    } else if (step.startsWith("sv:")) {
        f.Scroll()->SetValue(step.mid(3).toInt());
    } else if (step.startsWith("paste:")) {
        // The clipboard outlives a row, so it is filled right before each paste. paste() inserts
        // the text without a key press, which is why the pasted rows expect no message even where
        // the text is refused.
        QGuiApplication::clipboard()->setText(step.mid(6));
        box->paste();
    } else {
        // Ends the whole run, so that a misspelt step cannot pass as one that did nothing.
        qFatal("unknown step %s", qPrintable(step));
    }
}

}  // namespace

// Each row of a test builds a MainWindowFixture of its own, so box, level, scroll bar and flag
// start afresh and no row depends on another.
class NoiseEntryTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QuietOffscreenNotes();
        InstallFontSubstitutions();
    }

    // The values of a row follow the order of these columns. entryOk is 1 while changes of the box
    // are accepted and 0 while the next change is to be undone; refusals counts the messages
    // shown.
    void Chains_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("entryOk");
        QTest::addColumn<int>("refusals");

        QTest::newRow("up arrow from the start") << QStringList{"up"} << "1" << 1 << 1 << 1 << 0;
        // The text stays empty rather than becoming "0": an arrow that cannot move the bar writes
        // nothing into the box.
        QTest::newRow("down arrow at 0 does nothing")
            << QStringList{"down"} << "" << 0 << 0 << 1 << 0;
        QTest::newRow("up arrow at 99 does nothing")
            << QStringList{"sv:99", "up"} << "99" << 99 << 99 << 1 << 0;
        QTest::newRow("down arrow from 99")
            << QStringList{"sv:99", "down"} << "98" << 98 << 98 << 1 << 0;
        QTest::newRow("7 into the empty box") << QStringList{"k:7"} << "7" << 7 << 7 << 1 << 0;
        QTest::newRow("two digits") << QStringList{"k:4", "k:2"} << "42" << 42 << 42 << 1 << 0;
        // The bar is still at 0 when the text becomes "07", so it has to move to 7, and the box
        // ends up showing the bar's value.
        QTest::newRow("07 with the scroll bar elsewhere: rewritten to 7")
            << QStringList{"k:0", "k:7"} << "7" << 7 << 7 << 1 << 0;
        // Here "7" has already moved the bar to 7. Home puts the 0 in front, the value is still 7,
        // the bar has no way to go and the text is left as typed.
        QTest::newRow("07 with the scroll bar at 7 stays")
            << QStringList{"k:7", "home", "k:0"} << "07" << 7 << 7 << 1 << 0;
        // Also pins the cursor: backspace turns "30" into "3" only if the cursor stands behind the
        // digits the bar wrote.
        QTest::newRow("typing after the scroll bar")
            << QStringList{"sv:30", "bs", "k:5"} << "35" << 35 << 35 << 1 << 0;
        // The only row where level and bar part: 42, then 4, then empty. Emptying the box sets the
        // level to 0 but leaves the bar at its last value, 4.
        QTest::newRow("backspace to empty: level 0, scroll bar stays")
            << QStringList{"k:4", "k:2", "bs", "bs"} << "" << 0 << 4 << 1 << 0;
        QTest::newRow("x after 5 is refused and undone")
            << QStringList{"k:5", "k:x"} << "5" << 5 << 5 << 1 << 1;
        QTest::newRow("a blank is refused") << QStringList{"k:5", "k: "} << "5" << 5 << 5 << 1 << 1;
        QTest::newRow("a point is refused") << QStringList{"k:5", "k:."} << "5" << 5 << 5 << 1 << 1;
        // An undo writes the bar's value, not the earlier text: the box was empty before the sign
        // and shows "0" after it.
        QTest::newRow("a sign into the empty box is undone to 0")
            << QStringList{"k:-"} << "0" << 0 << 0 << 1 << 1;
        // The box holds two characters, so the x cannot enter. Without a change there is nothing
        // to undo, and the flag stays at 0.
        QTest::newRow("refused into a full box: no change, undo pending")
            << QStringList{"k:1", "k:2", "k:x"} << "12" << 12 << 12 << 0 << 1;
        // Backspace would leave "1", but this is the change the pending undo waits for: the box
        // returns to "12" and the flag to 1.
        QTest::newRow("full box, then a typed change is undone")
            << QStringList{"k:1", "k:2", "k:x", "bs"} << "12" << 12 << 12 << 1 << 1;
        // The bar is at 13 before the box changes, so the pending undo has 13 to show and the
        // arrow's step is not lost.
        QTest::newRow("full box, then the scroll bar's change shows its value")
            << QStringList{"k:1", "k:2", "k:x", "up"} << "13" << 13 << 13 << 1 << 1;
        // The first backspace is used up by the undo; the second finds the flag at 1 again and
        // turns "12" into "1".
        QTest::newRow("full box, then typing again after the undo")
            << QStringList{"k:1", "k:2", "k:x", "bs", "bs"} << "1" << 1 << 1 << 1 << 1;
        QTest::newRow("pasted digits are taken")
            << QStringList{"paste:42"} << "42" << 42 << 42 << 1 << 0;
        QTest::newRow("pasted letters are refused")
            << QStringList{"k:5", "paste:ab"} << "5" << 5 << 5 << 1 << 0;
        // Before the paste the box is empty and the bar stands at 5, so the expected 0 tells this
        // case from an undo, which would show 5.
        QTest::newRow("pasted sign is refused")
            << QStringList{"k:5", "k:0", "bs", "bs", "paste:-3"} << "0" << 0 << 0 << 1 << 0;
        QTest::newRow("long pasted number is cut to the box")
            << QStringList{"paste:123"} << "12" << 12 << 12 << 1 << 0;
    }
    void Chains() {
        QFETCH(QStringList, steps);
        QFETCH(QString, text);
        QFETCH(int, level);
        QFETCH(int, scroll);
        QFETCH(int, entryOk);
        QFETCH(int, refusals);
        MainWindowFixture f;
        Click(f.Box("Text3"));
        for (const QString& step : steps) {
            Step(f, step);
        }
        QCOMPARE(f.Box("Text3")->text(), text);
        QCOMPARE(int(f.window->NoiseLevel()), level);
        QCOMPARE(f.Scroll()->Value(), scroll);
        QCOMPARE(int(f.window->NoiseEntryOk()), entryOk);
        QCOMPARE(f.messages.size(), refusals);
        // The count was compared above; this checks the wording of each message.
        for (const QString& m : f.messages) {
            QCOMPARE(m, QStringLiteral("not a number"));
        }
    }

    // The message comes before the key goes in, while the flag still accepts.
    void RefusalIsShownBeforeTheKeyGoesIn() {
        MainWindowFixture f;
        QLineEdit* box = f.Box("Text3");
        QTest::keyClick(box, '5');
        QString textAtMessage;
        // Neither value of the flag, so the test fails if no message comes.
        int flagAtMessage = -1;
        f.onMessage = [&](const QString&) {
            textAtMessage = box->text();
            flagAtMessage = f.window->NoiseEntryOk();
        };
        QTest::keyClick(box, 'x');
        QCOMPARE(textAtMessage, QStringLiteral("5"));
        QCOMPARE(flagAtMessage, 1);
        QCOMPARE(box->text(), QStringLiteral("5"));
    }

    // Keys with no character code raise no KeyPress and so no message.
    void KeysWithoutCode_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0;
        QTest::newRow("Left") << int(Qt::Key_Left) << 0;
        QTest::newRow("Home") << int(Qt::Key_Home) << 0;
        QTest::newRow("End") << int(Qt::Key_End) << 0;
        QTest::newRow("F2") << int(Qt::Key_F2) << 0;
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << int(Qt::ShiftModifier);
        QTest::newRow("Alt+x") << int(Qt::Key_X) << int(Qt::AltModifier);
    }
    void KeysWithoutCode() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        MainWindowFixture f;
        QLineEdit* box = f.Box("Text3");
        // Two digits with the cursor between them give Delete, Left, Home and End something to act
        // on.
        QTest::keyClicks(box, "36");
        QTest::keyClick(box, Qt::Key_Left);
        QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(int(f.window->NoiseEntryOk()), 1);
    }

    // Control characters are refused like any other non-digit.
    void ControlKeysAreRefused_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0;
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier);
    }
    void ControlKeysAreRefused() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        MainWindowFixture f;
        QLineEdit* box = f.Box("Text3");
        QTest::keyClicks(box, "3");
        QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.messages, QStringList{"not a number"});
        // The next change of the box is undone.
        QTest::keyClick(box, Qt::Key_End);
        // There is room for the 4, so the text does change, to "34", and is put back to "3"; a
        // full box would leave the undo pending.
        QTest::keyClick(box, '4');
        QCOMPARE(box->text(), QStringLiteral("3"));
        QCOMPARE(int(f.window->NoiseLevel()), 3);
        QCOMPARE(int(f.window->NoiseEntryOk()), 1);
    }

    void EnterAppliesTheNoise_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flips");
        // Flips are compared exactly, so a level must flip a fixed number of cells: 31 at 20
        // percent, 78 at 50.
        QTest::newRow("20 percent") << QStringList{"k:2", "k:0"} << "20" << 31;
        QTest::newRow("from the scroll bar") << QStringList{"sv:50"} << "50" << 78;
        // The bar still stands at 2 here, so 0 flips show that Enter goes by the level and not by
        // the bar.
        QTest::newRow("an empty box flips nothing")
            << QStringList{"k:2", "k:0", "bs", "bs"} << "" << 0;
    }
    void EnterAppliesTheNoise() {
        QFETCH(QStringList, steps);
        QFETCH(QString, text);
        QFETCH(int, flips);
        MainWindowFixture f;
        // Makes the check of Text5 for "0" follow an update instead of a window nobody has used.
        f.Press("Update");
        for (const QString& step : steps) {
            Step(f, step);
        }
        // A copy, so that it keeps the cells as they were before Enter.
        const CellGrid before = f.window->Grid();
        QTest::keyClick(f.Box("Text3"), Qt::Key_Return);
        QCOMPARE(MainWindowFixture::Differences(before, f.window->Grid()), flips);
        QCOMPARE(f.Box("Text3")->text(), text);
        QCOMPARE(f.Box("Text5")->text(), QStringLiteral("0"));
        QVERIFY(f.CellsShowGrid());
        QVERIFY(f.messages.isEmpty());
    }

    // Two runs doing the same from the start flip the same cells.
    void NoiseRepeatsFromProgramStart() {
        CellGrid first;
        for (int run = 0; run < 2; ++run) {
            MainWindowFixture f;
            QTest::keyClicks(f.Box("Text3"), "25");
            // Applied twice, so that the comparison also covers the draws that follow the first
            // noise.
            f.Press("apply noise");
            f.Press("apply noise");
            if (run == 0) {
                first = f.window->Grid();
            } else {
                QVERIFY(f.window->Grid() == first);
            }
        }
    }
};

QTEST_MAIN(NoiseEntryTest)
#include "noise_entry_test.moc"
