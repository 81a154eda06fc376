// The inspector on the real widgets: its readouts as an accessibility client reads them, where
// the network stands, the run to rest and Step, the plots and the weight pictures, how it is
// opened and closed, and that the main window does the same with it open as without.
#include <QAccessible>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>
#include <functional>

#include "inspector_plots.h"
#include "lesson_panel.h"
#include "ui/frm_inspector.h"
#include "ui/inspector_opener.h"
#include "ui/platform.h"
#include "ui_test_support.h"

using namespace mnemora;
using namespace mnemora::ui;
using namespace mnemora::ui::testing;

namespace {

const QString Dash = QStringLiteral("\u2014");

// Shows the page of the inspector titled `title`, in its tabs or beside the others.
void ShowPage(frmInspector& inspector, const QString& title) {
    QTabWidget* tabs = inspector.findChild<QTabWidget*>();
    for (int k = 0; k < tabs->count(); ++k) {
        if (tabs->tabText(k) == title) {
            tabs->setCurrentIndex(k);
        }
    }
    QTest::qWait(1);
}

// The points of each line a series list draws (the empty ones left out).
QList<QList<QPointF>> DrawnLines(const std::vector<QLineSeries*>& lines) {
    QList<QList<QPointF>> drawn;
    for (const QLineSeries* line : lines) {
        if (line->count() > 0) {
            drawn << line->points();
        }
    }
    return drawn;
}

// The main window with the inspector's opener attached, as the program starts it.
struct InspectorFixture : MainWindowFixture {
    std::unique_ptr<InspectorOpener> opener = std::make_unique<InspectorOpener>(*window);
    ~InspectorFixture() { opener.reset(); }

    frmInspector& Inspector() {
        frmInspector& inspector = opener->Open();
        if (!QTest::qWaitForWindowExposed(&inspector)) {
            qWarning("the inspector was not shown");
        }
        return inspector;
    }
    // The cells for which `on` holds clicked, from the grid as it is.
    void ClickCells(const std::function<bool(int)>& on) const {
        for (int k = 0; k < NeuronCount; ++k) {
            if (on(k)) {
                Click(CellAt(k));
            }
        }
    }
    // The dynamics chosen in the settings dialog: a mode and a timing button, then the
    // time-step scroll bar's up arrow `arrowsUp` times (from 0.1), then OK.
    void Dynamics(const QString& mode, const QString& timing, int arrowsUp) const {
        Press("Settings");
        frmSettings& dialog = window->Settings();
        Click(Find<QRadioButton>(dialog, mode));
        Click(Find<QRadioButton>(dialog, timing));
        for (int k = 0; k < arrowsUp; ++k) {
            ClickArrow(Find<ScrollBar>(dialog, "TSVScroll"), true);
        }
        Click(Button(dialog, "OK"));
    }
};

bool TopHalf(int k) {
    return k < 78;
}
bool Even(int k) {
    return k % 2 == 0;
}
bool Every(int) {
    return true;
}
bool ThreeCells(int k) {
    return k == 0 || k == 90 || k == 155;
}

// What an accessibility client reads of the object named `name` in `root`: its text.
QString Read(const QWidget& root, const QString& name) {
    for (QWidget* w : root.findChildren<QWidget*>()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (a == nullptr || a->text(QAccessible::Name) != name) {
            continue;
        }
        if (QAccessibleTextInterface* text = a->textInterface()) {
            return text->text(0, text->characterCount());
        }
        return a->text(QAccessible::Value);
    }
    qFatal("no accessible object named \"%s\"", qPrintable(name));
}

// The roads to the states that the readouts are checked at.
using Road = std::function<void(InspectorFixture&)>;

void OnePattern(InspectorFixture& f) {
    f.ClickCells(TopHalf);
    f.Press("learn");
}

const QList<QPair<QString, Road>>& Roads() {
    static const QList<QPair<QString, Road>> roads = {
        {"one pattern, at it", OnePattern},
        {"three cells off",
         [](InspectorFixture& f) {
             OnePattern(f);
             f.ClickCells(ThreeCells);
         }},
        {"three cells off, then Update",
         [](InspectorFixture& f) {
             OnePattern(f);
             f.ClickCells(ThreeCells);
             f.Press("Update");
         }},
        {"at the inverse",
         [](InspectorFixture& f) {
             OnePattern(f);
             f.ClickCells(Every);
         }},
        {"two orthogonal patterns",
         [](InspectorFixture& f) {
             f.ClickCells(Even);
             f.Press("learn");
             f.Press("Clear");
             OnePattern(f);
         }},
        {"continuous, parallel, step 1",
         [](InspectorFixture& f) {
             OnePattern(f);
             f.Dynamics("OptionContinous", "OptionParallel", 9);
         }},
        {"continuous, sequential, step 1",
         [](InspectorFixture& f) {
             OnePattern(f);
             f.Dynamics("OptionContinous", "OptionSequential", 9);
         }},
        {"continuous, parallel, step 0.5, one Update",
         [](InspectorFixture& f) {
             OnePattern(f);
             f.Dynamics("OptionContinous", "OptionParallel", 4);
             f.Press("Update");
         }},
        {"discrete, parallel, three cells off",
         [](InspectorFixture& f) {
             OnePattern(f);
             f.Dynamics("OptionDiscrete", "OptionParallel", 0);
             f.ClickCells(ThreeCells);
         }},
        {"Reset",
         [](InspectorFixture& f) {
             OnePattern(f);
             f.Press("Update");
             f.Press("Reset");
         }},
    };
    return roads;
}

Road RoadNamed(const QString& name) {
    for (const auto& [n, road] : Roads()) {
        if (n == name) {
            return road;
        }
    }
    qFatal("no road \"%s\"", qPrintable(name));
}

}  // namespace

class FrmInspectorTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QuietOffscreenNotes();
        InstallFontSubstitutions();
    }

    void TitleAndNames() {
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        QCOMPARE(inspector.windowTitle(), QStringLiteral("Inspector"));
        QCOMPARE(inspector.objectName(), QStringLiteral("frmInspector"));
        for (const char* name :
             {"dynamics", "time", "updates", "changed cells", "rest", "energy", "energy change"}) {
            Read(inspector, QString::fromLatin1(name));
        }
        QVERIFY(inspector.findChild<QWidget*>("energy")->toolTip().contains(
            QStringLiteral("State(i) \u00b7 Weights(i, j) \u00b7 State(j)")));
    }

    // The readouts against values worked out by hand. With one stored pattern p every weight
    // is p(i) p(j), so E = -1/2 (sum of State(i) p(i))^2: -12168 at p or its inverse, -11250
    // with three cells off (the sum 150). Two orthogonal patterns halve the weights: at one
    // of them E = -1/4 (156^2 + 0^2) = -6084.
    void Readouts_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QStringList>("expected");  // dynamics ... energy change
        QTest::addColumn<QStringList>("patterns");
        const QString start = QStringLiteral("discrete, sequential, time step 1");
        const QString rest = QStringLiteral("at rest (fixed point)");
        QTest::newRow("one pattern, at it")
            << "one pattern, at it" << QStringList{start, "0", "0", Dash, rest, "-12168", Dash}
            << QStringList{"m 1.000, distance 0, inverse 156, nearest"};
        QTest::newRow("three cells off")
            << "three cells off" << QStringList{start, "0", "0", Dash, "moving", "-11250", Dash}
            << QStringList{"m 0.962, distance 3, inverse 153, nearest"};
        QTest::newRow("three cells off, then Update")
            << "three cells off, then Update"
            << QStringList{start, "1", "1", "3", rest, "-12168", "-918"}
            << QStringList{"m 1.000, distance 0, inverse 156, nearest"};
        QTest::newRow("at the inverse")
            << "at the inverse" << QStringList{start, "0", "0", Dash, rest, "-12168", Dash}
            << QStringList{"m -1.000, distance 156, inverse 0, nearest (inverse)"};
        QTest::newRow("two orthogonal patterns")
            << "two orthogonal patterns" << QStringList{start, "0", "0", Dash, rest, "-6084", Dash}
            << QStringList{"m 0.000, distance 78, inverse 78",
                           "m 1.000, distance 0, inverse 156, nearest"};
        // Parallel continuous dynamics with time step 1 swap the pattern and its inverse.
        QTest::newRow("2-cycle") << "continuous, parallel, step 1"
                                 << QStringList{"continuous, parallel, time step 1",
                                                "0",
                                                "0",
                                                Dash,
                                                "2-cycle",
                                                "-12168",
                                                Dash}
                                 << QStringList{"m 1.000, distance 0, inverse 156, nearest"};
        QTest::newRow("continuous moving")
            << "continuous, sequential, step 1"
            << QStringList{"continuous, sequential, time step 1",
                           "0",
                           "0",
                           Dash,
                           "moving",
                           "-12168",
                           Dash}
            << QStringList{"m 1.000, distance 0, inverse 156, nearest"};
        // Time step 0.5 takes every potential to 0 in one step, so every state to +1: the
        // sum against p is 0 and so is the energy; and at 0 it rests.
        QTest::newRow("continuous fixed point")
            << "continuous, parallel, step 0.5, one Update"
            << QStringList{"continuous, parallel, time step 0.5",
                           "0.5",
                           "1",
                           "78",
                           rest,
                           "0",
                           "+12168"}
            << QStringList{"m 0.000, distance 78, inverse 78, nearest"};
        QTest::newRow("discrete moving")
            << "discrete, parallel, three cells off"
            << QStringList{"discrete, parallel, time step 1",
                           "0",
                           "0",
                           Dash,
                           "moving",
                           "-11250",
                           Dash}
            << QStringList{"m 0.962, distance 3, inverse 153, nearest"};
        // After Reset every state and weight is 0; an Update turns every neuron to +1.
        QTest::newRow("Reset") << "Reset" << QStringList{start, "0", "0", Dash, "moving", "0", Dash}
                               << QStringList{};
    }
    void Readouts() {
        QFETCH(QString, road);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, patterns);
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        RoadNamed(road)(f);
        const QStringList order = {"dynamics", "time",   "updates",      "changed cells",
                                   "rest",     "energy", "energy change"};
        for (qsizetype k = 0; k < order.size(); ++k) {
            QTRY_COMPARE(Read(inspector, order[k]), expected[k]);
        }
        for (qsizetype n = 1; n <= patterns.size(); ++n) {
            QCOMPARE(Read(inspector, QStringLiteral("pattern %1").arg(n)), patterns[n - 1]);
        }
        QCOMPARE(inspector.PatternReadout(static_cast<int>(patterns.size()) + 1), nullptr);
        // The time is the main window's.
        QCOMPARE(Read(inspector, "time"), f.Box("Text5")->text());
    }

    // Opened in the middle of a recall it shows the count of that moment, and the energy
    // change once it has seen the state before an Update.
    void OpenedLate() {
        InspectorFixture f;
        OnePattern(f);
        f.ClickCells(ThreeCells);
        f.Press("Update");
        frmInspector& inspector = f.Inspector();
        QCOMPARE(Read(inspector, "updates"), QStringLiteral("1"));
        QCOMPARE(Read(inspector, "energy change"), Dash);
        Click(f.CellAt(0));
        QCOMPARE(Read(inspector, "energy change"), Dash);
        QCOMPARE(Read(inspector, "energy"), QStringLiteral("-11858"));
        f.Press("Update");
        QCOMPARE(Read(inspector, "energy change"), QStringLiteral("-310"));
        QCOMPARE(Read(inspector, "updates"), QStringLiteral("2"));
        QCOMPARE(Read(inspector, "changed cells"), QStringLiteral("1"));
    }

    // The settings dialog's changes show at once, though the dialog was made after the
    // inspector.
    void FollowsTheSettingsDialog() {
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        f.Press("Settings");
        frmSettings& dialog = f.window->Settings();
        Click(Find<QRadioButton>(dialog, "OptionContinous"));
        QTRY_COMPARE(Read(inspector, "dynamics"),
                     QStringLiteral("continuous, sequential, time step 0.1"));
        ClickArrow(Find<ScrollBar>(dialog, "TSVScroll"), true);
        QCOMPARE(Read(inspector, "dynamics"),
                 QStringLiteral("continuous, sequential, time step 0.2"));
        Click(Button(dialog, "OK"));
    }

    // Run to rest stops for each reason; a second press stops it too.
    void RunToRest_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("cancelAfter");  // -1: left to run
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("updates");
        QTest::newRow("already at a fixed point")
            << "one pattern, at it" << -1 << "fixed point after 0 Updates"
            << "0";
        QTest::newRow("a fixed point after one Update")
            << "three cells off" << -1 << "fixed point after 1 Update"
            << "1";
        QTest::newRow("a 2-cycle")
            << "continuous, parallel, step 1" << -1 << "2-cycle after 0 Updates"
            << "0";
        QTest::newRow("the limit")
            << "continuous, parallel, step 0.1" << -1 << "stopped at the limit of 200 Updates"
            << "200";
        // %1: the Updates pressed when the second press came.
        QTest::newRow("stopped by a second press")
            << "continuous, parallel, step 0.1" << 3 << "stopped by you after %1 Updates"
            << "%1";
    }
    void RunToRest() {
        QFETCH(QString, road);
        QFETCH(int, cancelAfter);
        QFETCH(QString, text);
        QFETCH(QString, updates);
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        if (road == "continuous, parallel, step 0.1") {
            OnePattern(f);
            // From the pattern the potentials swing for longer than 200 Updates.
            f.Dynamics("OptionContinous", "OptionParallel", 0);
        } else {
            RoadNamed(road)(f);
        }
        inspector.SetTickInterval(1);
        QSignalSpy stopped(&inspector, &frmInspector::RunStopped);
        auto* run = Find<QPushButton>(inspector, "RunToRest");
        Click(run);
        if (cancelAfter >= 0) {
            QVERIFY(inspector.Running());
            QCOMPARE(run->text(), QStringLiteral("Stop"));
            QTRY_VERIFY(f.window->State().Updates >= static_cast<std::uint64_t>(cancelAfter));
            Click(run);
            const auto pressed = static_cast<qulonglong>(f.window->State().Updates);
            QVERIFY(pressed < 200);
            text = text.arg(pressed);
            updates = updates.arg(pressed);
        }
        if (stopped.isEmpty()) {
            QVERIFY(stopped.wait(20000));
        }
        QCOMPARE(stopped.size(), 1);
        QVERIFY(!inspector.Running());
        QCOMPARE(inspector.RunText(), text);
        QCOMPARE(Read(inspector, "run"), text);
        QCOMPARE(Read(inspector, "updates"), updates);
        QCOMPARE(run->text(), QStringLiteral("Run to rest"));
        // The main window shows each Update as the button would.
        QVERIFY(f.CellsShowGrid());
        QCOMPARE(f.Box("Text5")->text(), Read(inspector, "time"));
        // Nothing more happens afterwards, and the main window takes input again.
        QTest::qWait(20);
        QCOMPARE(Read(inspector, "updates"), updates);
        const QString count = f.Box("Text2")->text();
        f.Press("learn");
        QCOMPARE(f.Box("Text2")->text(), QString::number(count.toInt() + 1));
    }

    // While a run goes on the main window takes no input; Escape there stops the run.
    void ARunHoldsOffTheMainWindow() {
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        OnePattern(f);
        f.Dynamics("OptionContinous", "OptionParallel", 0);
        inspector.SetTickInterval(60000);
        Click(Find<QPushButton>(inspector, "RunToRest"));
        QVERIFY(inspector.Running());
        QCOMPARE(f.window->State().Updates, 1u);
        f.Press("Reset");
        f.Press("Update");
        Click(f.CellAt(100));
        QTest::keyClick(f.Box("Text1"), 'A');
        QCOMPARE(f.Box("Text2")->text(), QStringLiteral("1"));
        QCOMPARE(f.Box("Text1")->text(), QString());
        QCOMPARE(f.window->State().Updates, 1u);
        QVERIFY(!Find<QPushButton>(inspector, "Step")->isEnabled());
        QTest::keyClick(f.Box("Text1"), Qt::Key_Escape);
        QVERIFY(!inspector.Running());
        QCOMPARE(inspector.RunText(), QStringLiteral("stopped by you after 1 Update"));
        // And the window takes input again.
        f.Press("Update");
        QCOMPARE(f.window->State().Updates, 2u);
        QCOMPARE(Read(inspector, "updates"), QStringLiteral("2"));
    }

    void EscapeInTheInspectorStopsARun() {
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        OnePattern(f);
        f.Dynamics("OptionContinous", "OptionParallel", 0);
        inspector.SetTickInterval(60000);
        inspector.RunToRest();
        QVERIFY(inspector.Running());
        inspector.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&inspector));
        QTest::keyClick(&inspector, Qt::Key_Escape);
        QVERIFY(!inspector.Running());
        QCOMPARE(inspector.RunText(), QStringLiteral("stopped by you after 1 Update"));
    }

    void ClosingTheInspectorStopsARun() {
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        OnePattern(f);
        f.Dynamics("OptionContinous", "OptionParallel", 0);
        inspector.SetTickInterval(1);
        inspector.RunToRest();
        QVERIFY(inspector.Running());
        QPointer<frmInspector> gone(&inspector);
        QVERIFY(inspector.close());
        QTRY_VERIFY(gone.isNull());
        const std::uint64_t updates = f.window->State().Updates;
        QTest::qWait(20);
        QCOMPARE(f.window->State().Updates, updates);
        // The main window works as before.
        f.Press("Update");
        QCOMPARE(f.window->State().Updates, updates + 1);
    }

    void Step() {
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        OnePattern(f);
        f.ClickCells(ThreeCells);
        Click(Find<QPushButton>(inspector, "Step"));
        QCOMPARE(f.Box("Text5")->text(), QStringLiteral("1"));
        QCOMPARE(Read(inspector, "updates"), QStringLiteral("1"));
        QCOMPARE(Read(inspector, "rest"), QStringLiteral("at rest (fixed point)"));
        QVERIFY(f.CellsShowGrid());
    }

    // While the settings dialog is shown (the main window disabled) neither Step nor Run.
    void NoStepWhileTheSettingsAreChanged() {
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        OnePattern(f);
        f.ClickCells(ThreeCells);
        f.Press("Settings");
        auto* step = Find<QPushButton>(inspector, "Step");
        auto* run = Find<QPushButton>(inspector, "RunToRest");
        QVERIFY(!step->isEnabled());
        QVERIFY(!run->isEnabled());
        inspector.Step();
        inspector.RunToRest();
        QVERIFY(!inspector.Running());
        QCOMPARE(f.window->State().Updates, 0u);
        Click(Button(f.window->Settings(), "OK"));
        QVERIFY(step->isEnabled());
        QVERIFY(run->isEnabled());
    }

    // The plots follow the Updates since the last start: every Update a mark, the marks of
    // successive Updates joined, each pattern under its name.
    void Plots() {
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        OnePattern(f);
        f.ClickCells(ThreeCells);
        // The button's command, pressed without running the event loop: the plots are drawn
        // once the loop runs again, after the main window has shown the Update.
        f.window->PressUpdate();
        QVERIFY(inspector.PlotsPending());
        QTRY_VERIFY(!inspector.PlotsPending());
        const InspectorPlots& plots = *inspector.findChild<InspectorPlots*>();
        const QList<QPointF> energy = {QPointF(0, -11250), QPointF(1, -12168)};
        QCOMPARE(plots.EnergyMarks().points(), energy);
        QCOMPARE(DrawnLines(plots.EnergyLines()), QList<QList<QPointF>>{energy});
        QCOMPARE(plots.PatternsShown(), 1);
        const QList<QPointF> m = {QPointF(0, 150.0 / 156.0), QPointF(1, 1.0)};
        QCOMPARE(plots.OverlapMarks(0).points(), m);
        QCOMPARE(DrawnLines(plots.OverlapLines(0)), QList<QList<QPointF>>{m});
        QCOMPARE(plots.LegendEntries(), QStringList{"pattern 1"});
        // A letter starts afresh.
        QTest::keyClick(f.Box("Text1"), 'B');
        QTest::keyClick(f.Box("Text1"), Qt::Key_Return);
        QTRY_VERIFY(!inspector.PlotsPending());
        QCOMPARE(plots.EnergyMarks().count(), 1);
        QCOMPARE(plots.EnergyMarks().at(0).x(), 0.0);
        QVERIFY(DrawnLines(plots.EnergyLines()).isEmpty());
        // Reset forgets the patterns.
        f.Press("Reset");
        QTRY_VERIFY(!inspector.PlotsPending());
        QCOMPARE(plots.PatternsShown(), 0);
        QVERIFY(plots.LegendEntries().isEmpty());
    }

    // The Updates inside one line of a script (update K, settle) are points each, joined; a
    // history thinned for a long run is marks only, never lines across Updates it dropped.
    void PlotsOfUpdatesInOneLine() {
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        LessonPanel& lesson = inspector.Lesson();
        lesson.LoadScriptText(
            "letter A\nlearn\nletter B\nlearn\nletter A\nnoise 40\n"
            "mode continuous\nupdate 3\n",
            "test");
        while (session::CanPlay(lesson.State())) {
            lesson.StepLine();
        }
        QTRY_VERIFY(!inspector.PlotsPending());
        const InspectorPlots& plots = *inspector.findChild<InspectorPlots*>();
        QCOMPARE(plots.EnergyMarks().count(), 4);
        const QList<QList<QPointF>> lines = DrawnLines(plots.EnergyLines());
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].size(), 4);
        for (int u = 0; u < 4; ++u) {
            QCOMPARE(plots.EnergyMarks().at(u).x(), static_cast<qreal>(u));
        }
        QCOMPARE(plots.LegendEntries(), (QStringList{"A", "B"}));

        // 300 Updates more: thinned to at most 256 points, none joined across a gap. In lines
        // of 100, each well inside the two seconds a line's Updates may take in the window,
        // also on a busy machine under the sanitizers.
        lesson.LoadScriptText("update 100\nupdate 100\nupdate 100\n", "long");
        lesson.PlayFromHere();
        QTRY_VERIFY_WITH_TIMEOUT(!lesson.Playing(), 60000);
        QTRY_VERIFY(!inspector.PlotsPending());
        QVERIFY(plots.EnergyMarks().count() <= 256);
        for (const QList<QPointF>& line : DrawnLines(plots.EnergyLines())) {
            for (qsizetype k = 1; k < line.size(); ++k) {
                QCOMPARE(line[k].x() - line[k - 1].x(), 1.0);
            }
        }
        QCOMPARE(f.window->State().Updates, 303u);
        QVERIFY(plots.EnergyMarks().at(plots.EnergyMarks().count() - 1).x() == 303.0);
    }

    // Stored patterns under their names, in colours and marks that stay apart up to 26 of them;
    // beyond, the nearest few, and the plot says so.
    void PlotsOfManyPatterns() {
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        LessonPanel& lesson = inspector.Lesson();
        std::string script;
        for (char c = 'A'; c <= 'Z'; ++c) {
            script += std::string("letter ") + c + "\nlearn\n";
        }
        script += "letter A\nlearn\nletter C\nupdate\n";
        lesson.LoadScriptText(script, "alphabet");
        lesson.SetTickInterval(0);
        lesson.Play();
        QTRY_VERIFY(!lesson.Playing());
        QTRY_VERIFY(!inspector.PlotsPending());
        const InspectorPlots& plots = *inspector.findChild<InspectorPlots*>();
        QCOMPARE(plots.PatternsShown(), InspectorPlots::MostNearShown);
        QVERIFY2(plots.OverlapTitle().contains(QStringLiteral("8 of 27 stored patterns")),
                 qPrintable(plots.OverlapTitle()));
        QStringList entries = plots.LegendEntries();
        QCOMPARE(entries.size(), InspectorPlots::MostNearShown);
        // The second A stored is "A (2)"; the grid shows C, so C is among the nearest.
        QVERIFY(entries.contains(QStringLiteral("C")));
        // Up to 26 every one, each in a colour and mark of its own.
        QSet<QPair<QRgb, int>> styles;
        for (int n = 0; n < InspectorPlots::MostPatternsShown; ++n) {
            styles.insert(
                {InspectorPlots::PatternColour(n).rgb(), InspectorPlots::PatternMarkShape(n)});
        }
        QCOMPARE(styles.size(), InspectorPlots::MostPatternsShown);
        lesson.LoadScriptText("letter A\nlearn\nletter A\nlearn\nletter A\nupdate\n", "twice");
        lesson.SetTickInterval(0);
        lesson.Play();
        QTRY_VERIFY(lesson.Question() != nullptr);
        // Started afresh, as the question offers.
        Button(*lesson.Question(), "Start afresh")->click();
        QTRY_VERIFY(!lesson.Playing());
        QTRY_VERIFY(!inspector.PlotsPending());
        QCOMPARE(plots.LegendEntries(), (QStringList{"A", "A (2)"}));
        QCOMPARE(plots.OverlapTitle(), QStringLiteral("Overlap m with each stored pattern"));
    }

    // The heat map and the weights into one neuron, drawn blue at -1 and red at +1.
    void WeightPictures() {
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        ShowPage(inspector, "Weights");
        OnePattern(f);
        QWidget* mapWidget = Find<QWidget>(inspector, "WeightMap");
        const QImage map = mapWidget->grab().toImage();
        // A square of whole pixels a weight, at least one.
        const int side = std::min(map.width(), map.height());
        QVERIFY(side >= NeuronCount);
        const double scale = static_cast<double>(side) / NeuronCount;
        auto at = [&](int i, int j) {
            return map.pixelColor(static_cast<int>((j + 0.5) * scale),
                                  static_cast<int>((i + 0.5) * scale));
        };
        const QColor red(255, 0, 0);
        const QColor blue(0, 0, 255);
        QCOMPARE(at(0, 0), red);
        QCOMPARE(at(3, 100), blue);
        QCOMPARE(at(120, 100), red);
        // The clicks that drew the pattern pointed at its cells, the last of them 77.
        QCOMPARE(inspector.ShownNeuron(), 77);

        // Pointing at a cell of the main grid shows that neuron; so does a row of the map.
        QTest::mouseMove(f.window->windowHandle(),
                         f.CellAt(20)->mapTo(f.window.get(), f.CellAt(20)->rect().center()));
        QTRY_COMPARE(inspector.ShownNeuron(), 20);
        const QImage neuron = Find<QWidget>(inspector, "NeuronWeights")->grab().toImage();
        // Cell j at (12 * column + 6, 12 * row + 6): the top half red, the bottom half blue.
        QCOMPARE(neuron.pixelColor(12 * 5 + 6, 12 * 1 + 6), red);
        QCOMPARE(neuron.pixelColor(12 * 5 + 6, 12 * 10 + 6), blue);
        // The pointer moved over row 130 of the map.
        const QPointF over(10, (130 + 0.5) * scale);
        QMouseEvent move(QEvent::MouseMove, over, mapWidget->mapToGlobal(over), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(mapWidget, &move);
        QTRY_COMPARE(inspector.ShownNeuron(), 130);
        const QImage other = Find<QWidget>(inspector, "NeuronWeights")->grab().toImage();
        QCOMPARE(other.pixelColor(12 * 5 + 6, 12 * 1 + 6), blue);
        QCOMPARE(other.pixelColor(12 * 5 + 6, 12 * 10 + 6), red);
        // A click on a cell shows it too, and toggles it as ever. The caption numbers the
        // neuron, its row and its column from 0, as a script's `toggle K` does.
        Click(f.CellAt(7));
        QCOMPARE(inspector.ShownNeuron(), 7);
        QCOMPARE(f.window->Grid().CellColour(7), OffColour);
        Click(f.CellAt(14));
        QVERIFY2(Find<QLabel>(inspector, "NeuronCaption")
                     ->text()
                     .contains(QStringLiteral("neuron 14 (row 1, column 1)")),
                 qPrintable(Find<QLabel>(inspector, "NeuronCaption")->text()));
    }

    // With 255 stored patterns the list scrolls, one readout each.
    void TheFullMemory() {
        InspectorFixture f;
        frmInspector& inspector = f.Inspector();
        f.ClickCells(TopHalf);
        for (int k = 0; k < MaxPatternCount; ++k) {
            f.Press("learn");
        }
        QCOMPARE(Read(inspector, "pattern 1"),
                 QStringLiteral("m 1.000, distance 0, inverse 156, nearest"));
        QCOMPARE(Read(inspector, "pattern 255"),
                 QStringLiteral("m 1.000, distance 0, inverse 156"));
        ShowPage(inspector, "Stored patterns");
        auto* list = Find<QScrollArea>(inspector, "StoredPatterns");
        QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
        f.Press("learn");
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(inspector.PatternReadout(255) != nullptr);
        QCOMPARE(inspector.PatternReadout(256), nullptr);
        Click(f.CellAt(0));
        QCOMPARE(Read(inspector, "pattern 200"),
                 QStringLiteral("m 0.987, distance 1, inverse 155"));
        f.Press("Reset");
        QCOMPARE(inspector.PatternReadout(1), nullptr);
    }

    // The Overview's road gives the same texts, cells and network with the inspector open as
    // with it closed.
    void TheTypicalRoadIsTheSame_data() {
        QTest::addColumn<bool>("open");
        QTest::newRow("inspector closed") << false;
        QTest::newRow("inspector open") << true;
    }
    void TheTypicalRoadIsTheSame() {
        QFETCH(bool, open);
        auto road = [](InspectorFixture& f, bool withInspector) {
            if (withInspector) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
                QVERIFY(f.opener->Inspector() != nullptr);
                f.window->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
            }
            QLineEdit* letter = f.Box("Text1");
            Click(letter);
            QTest::keyClick(letter, 'A');
            QTest::keyClick(letter, Qt::Key_Return);
            f.Press("learn");
            QLineEdit* noise = f.Box("Text3");
            Click(noise);
            QTest::keyClicks(noise, "20");
            QTest::keyClick(noise, Qt::Key_Enter, Qt::KeypadModifier);
            f.Press("Update");
        };
        InspectorFixture closed;
        road(closed, false);
        InspectorFixture f;
        road(f, open);
        QCOMPARE(f.opener->Inspector() != nullptr, open);
        for (const char* box : {"Text1", "Text2", "Text3", "Text4", "Text5"}) {
            QCOMPARE(f.Box(box)->text(), closed.Box(box)->text());
        }
        QVERIFY(f.window->Grid() == closed.window->Grid());
        QVERIFY(f.CellsShowGrid());
        QVERIFY(f.net->State == closed.net->State);
        QVERIFY(std::memcmp(&f.net->Weights, &closed.net->Weights, sizeof f.net->Weights) == 0);
        QCOMPARE(f.window->NoiseLevel(), closed.window->NoiseLevel());
        QCOMPARE(f.messages, closed.messages);
        QCOMPARE(f.window->focusWidget()->objectName(), closed.window->focusWidget()->objectName());
        if (open) {
            // Learned while the grid showed the letter A, the pattern is named by it.
            QCOMPARE(Read(*f.opener->Inspector(), "A"),
                     QStringLiteral("m 1.000, distance 0, inverse 156, nearest"));
            QCOMPARE(Read(*f.opener->Inspector(), "energy"), QStringLiteral("-12168"));
        }
    }

    // F2 opens it from either window, and never reaches the noise box's key filter.
    void F2Opens_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("main window") << "Command1";
        QTest::newRow("noise box") << "Text3";
        QTest::newRow("letter box") << "Text1";
        QTest::newRow("settings dialog") << "OK";
    }
    void F2Opens() {
        QFETCH(QString, where);
        InspectorFixture f;
        QWidget* target = nullptr;
        if (where == "OK") {
            f.Press("Settings");
            target = Find<QWidget>(f.window->Settings(), where);
        } else {
            target = f.Control(where);
            Click(target);
            if (where == "Text3") {
                QTest::keyClick(target, '5');
            }
        }
        QVERIFY(f.opener->Inspector() == nullptr);
        QTest::keyClick(target, Qt::Key_F2);
        QVERIFY(f.opener->Inspector() != nullptr);
        QVERIFY(f.opener->Inspector()->isVisible());
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.window->NoiseEntryOk(), 1);
        if (where == "Text3") {
            QCOMPARE(f.Box("Text3")->text(), QStringLiteral("5"));
            QCOMPARE(f.window->NoiseLevel(), 5);
        }
        if (where == "OK") {
            QVERIFY(f.window->Settings().isVisible());
            QVERIFY(!f.window->isEnabled());
        }
        // A second F2 brings the same inspector forward.
        frmInspector* first = f.opener->Inspector();
        QTest::keyClick(target, Qt::Key_F2);
        QCOMPARE(f.opener->Inspector(), first);
    }

    // The context menu on the window's background (or a label) offers it; on a control not.
    void ContextMenu_data() {
        QTest::addColumn<QString>("where");  // a control's name, or empty for the background
        QTest::addColumn<bool>("offered");
        QTest::newRow("background") << QString() << true;
        QTest::newRow("label") << "Label1" << true;
        QTest::newRow("time label") << "Label4" << true;
        QTest::newRow("cell") << "Picture1_20" << false;
        QTest::newRow("button") << "Command3" << false;
    }
    void ContextMenu() {
        QFETCH(QString, where);
        QFETCH(bool, offered);
        InspectorFixture f;
        QWidget* target = where.isEmpty() ? f.window.get() : f.Control(where);
        const QPoint local = where.isEmpty() ? QPoint(5, 5) : target->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
        QApplication::sendEvent(target, &event);
        QMenu* menu = f.opener->Menu();
        QCOMPARE(menu != nullptr && menu->isVisible(), offered);
        if (!offered) {
            return;
        }
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Show inspector"));
        menu->actions()[0]->trigger();
        QVERIFY(f.opener->Inspector() != nullptr);
        QVERIFY(f.opener->Inspector()->isVisible());
        menu->close();
    }

    // An inspector whose main window is destroyed under it, in the middle of a run, stops and
    // goes too, touching nothing of the window afterwards.
    void TheMainWindowDestroyedFirst() {
        InspectorFixture f;
        OnePattern(f);
        f.Dynamics("OptionContinous", "OptionParallel", 0);
        // Made without the opener, which would close it first.
        QPointer<frmInspector> inspector(new frmInspector(*f.window));
        inspector->show();
        inspector->SetTickInterval(1);
        inspector->RunToRest();
        QVERIFY(inspector->Running());
        QTest::qWait(10);
        f.opener.reset();
        f.window.reset();
        QVERIFY(!inspector.isNull() && !inspector->Running());
        QTRY_VERIFY(inspector.isNull());
    }

    // Closing the main window closes the inspector; closing the inspector changes nothing.
    void Closing() {
        InspectorFixture f;
        OnePattern(f);
        QPointer<frmInspector> inspector(&f.Inspector());
        QVERIFY(inspector->close());
        QTRY_VERIFY(inspector.isNull());
        QCOMPARE(f.Box("Text2")->text(), QStringLiteral("1"));
        QVERIFY(f.window->isVisible());
        // Made afresh on the next use, from the present moment.
        inspector = &f.Inspector();
        QCOMPARE(Read(*inspector, "energy"), QStringLiteral("-12168"));
        QVERIFY(!inspector->testAttribute(Qt::WA_QuitOnClose));
        QVERIFY(f.window->close());
        QTRY_VERIFY(inspector.isNull());
    }
};

QTEST_MAIN(FrmInspectorTest)
#include "frm_inspector_test.moc"
