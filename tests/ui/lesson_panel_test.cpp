// The inspector's lessons on the real widgets: a script played in the windows ends with the
// same cells and texts as mnemora-lab run prints for it; playing pauses, goes on and stops at
// the right line, shows each line's caption, prints and messages, and stops at a malformed
// line; memories saved and opened through the window, and damaged ones refused.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <sstream>

#include "lesson_panel.h"
#include "session/memory_file.h"
#include "session/script.h"
#include "ui/frm_inspector.h"
#include "ui/inspector_opener.h"
#include "ui/platform.h"
#include "ui_test_support.h"

using namespace mnemora;
using namespace mnemora::ui;
using namespace mnemora::ui::testing;

namespace {

struct LessonFixture : MainWindowFixture {
    std::unique_ptr<InspectorOpener> opener = std::make_unique<InspectorOpener>(*window);
    ~LessonFixture() { opener.reset(); }
    LessonPanel& Lesson() { return opener->Open().Lesson(); }

    // Plays every line one after another, as Step line would.
    void PlayAll() {
        LessonPanel& lesson = Lesson();
        for (int guard = 0; guard < 1000 && session::CanPlay(lesson.State()); ++guard) {
            lesson.StepLine();
        }
    }
};

// What mnemora-lab run prints for `script` followed by the prints that the window's state can
// be compared with.
QStringList LabPrints(const std::string& script) {
    std::istringstream in(script +
                          "\nprint grid\nprint count\nprint time\nprint timestep\nprint state\n");
    std::ostringstream out;
    std::ostringstream err;
    session::RunScript(in, out, err, ShippedPatternFile());
    return QString::fromStdString(out.str()).split('\n', Qt::SkipEmptyParts).mid(0);
}

// The same prints from what the window shows.
QStringList WindowPrints(LessonFixture& f) {
    QStringList grid;
    for (int k = 0; k < NeuronCount; ++k) {
        grid << (f.CellAt(k)->ShownColour() == OnColour ? "1" : "0");
    }
    const auto text = [](const QString& t) { return "\"" + t + "\""; };
    QStringList state;
    for (int k = 0; k < NeuronCount; ++k) {
        state << QString::number(f.net->State[k]);
    }
    const QString timeStep = f.window->Settings().findChild<QLineEdit*>("TSText")->text();
    const auto json = [](const QString& name, const QString& value) {
        return QStringLiteral("{\"print\": \"%1\", \"value\": %2}").arg(name, value);
    };
    return {json("grid", "[" + grid.join(',') + "]"), json("count", text(f.Box("Text2")->text())),
            json("time", text(f.Box("Text5")->text())), json("timestep", timeStep),
            json("state", "[" + state.join(',') + "]")};
}

}  // namespace

class LessonPanelTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QuietOffscreenNotes();
        InstallFontSubstitutions();
    }

    // Played in the window, a script leaves what the lab prints for it.
    void PlaysAsTheLabRuns_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("typical road") << "letter A\nlearn\nnoise 20\nupdate";
        QTest::newRow("three letters, settle")
            << "letter A\nlearn\nletter B\nlearn\nletter C\nlearn\nletter A\nnoise 25\nsettle";
        QTest::newRow("continuous, parallel, time step 1")
            << "letter A\nlearn\nmode continuous\ntiming parallel\ntimestep 1.0\nupdate 3";
        QTest::newRow("time step 0.6 then discrete")
            << "mode continuous\ntimestep 0.6\nupdate 2\nmode discrete\nupdate\ntoggle 5\nlearn";
        QTest::newRow("reset and clicks") << "letter Q\nlearn\nreset\ntoggle 0\ntoggle 155\nupdate";
        QTest::newRow("a refused letter") << "letter A\nletter a\nclear\nnoise 50";
        QTest::newRow("a shipped lesson") << "";
    }
    void PlaysAsTheLabRuns() {
        QFETCH(QString, script);
        LessonFixture f;
        std::string text = script.toStdString();
        if (text.empty()) {
            LessonPanel& lesson = f.Lesson();
            QVERIFY(lesson.LoadScript(MNEMORA_LESSONS "/recall.txt"));
            std::ostringstream all;
            for (const std::string& line : lesson.State().Lines) {
                all << line << '\n';
            }
            text = all.str();
        } else {
            f.Lesson().LoadScriptText(text, "test");
        }
        f.PlayAll();
        QCOMPARE(f.Lesson().State().Problem, std::string());
        const QStringList lab = LabPrints(text);
        QCOMPARE(WindowPrints(f), lab.mid(lab.size() - 5));
        QVERIFY(f.CellsShowGrid());
    }

    void PausesGoesOnAndStopsAtTheRightLine() {
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        std::string script = "letter A\nlearn\nletter B\nlearn\nletter A\nnoise 20\nupdate\n";
        for (int k = 0; k < 40; ++k) {
            script += "# a pause\n";
        }
        lesson.LoadScriptText(script, "test");
        lesson.SetTickInterval(30);
        lesson.Play();
        QVERIFY(lesson.Playing());
        QTRY_VERIFY(session::NextLineNumber(lesson.State()) >= 3);
        lesson.Pause();
        QVERIFY(!lesson.Playing());
        const std::size_t at = session::NextLineNumber(lesson.State());
        QTest::qWait(20);
        QCOMPARE(session::NextLineNumber(lesson.State()), at);
        QVERIFY(Find<QLineEdit>(lesson, "script line")
                    ->text()
                    .startsWith(QStringLiteral("line %1: ").arg(at)));
        lesson.StepLine();
        QCOMPARE(session::NextLineNumber(lesson.State()), at + 1);
        lesson.SetTickInterval(0);
        lesson.Play();
        QTRY_VERIFY(!lesson.Playing());
        QVERIFY(!session::CanPlay(lesson.State()));
        QVERIFY(session::NextLineNumber(lesson.State()) == 48);
        QCOMPARE(f.Box("Text5")->text(), QStringLiteral("1"));
        // Stop goes back to the first line; the windows keep what was played.
        lesson.Stop();
        QCOMPARE(session::NextLineNumber(lesson.State()), std::size_t{1});
        QCOMPARE(f.Box("Text2")->text(), QStringLiteral("2"));
    }

    void WhilePlayingTheWindowsTakeNoInput() {
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        lesson.LoadScriptText("letter A\nupdate\nupdate\nupdate\nupdate\n", "test");
        lesson.SetTickInterval(200);
        lesson.Play();
        f.Press("learn");
        QCOMPARE(f.Box("Text2")->text(), QString());
        frmInspector& inspector = f.opener->Open();
        QVERIFY(!Find<QPushButton>(inspector, "Step")->isEnabled());
        QVERIFY(!Find<QPushButton>(inspector, "RunToRest")->isEnabled());
        QTest::keyClick(f.Box("Text1"), Qt::Key_Escape);
        QVERIFY(!lesson.Playing());
        // Escape in the inspector pauses it too.
        lesson.Play();
        QVERIFY(lesson.Playing());
        QTest::keyClick(&inspector, Qt::Key_Escape);
        QVERIFY(!lesson.Playing());
        f.Press("learn");
        QCOMPARE(f.Box("Text2")->text(), QStringLiteral("1"));
    }

    // However playing ends, the main window and the settings dialog take input again at once.
    void EveryEndLiftsTheHold_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("end");
        const QString updates = QString("update\n").repeated(50);
        QTest::newRow("the last line") << "learn\n"
                                       << "";
        QTest::newRow("the last line, a comment") << "learn\n# the end\n"
                                                  << "";
        QTest::newRow("a malformed line") << "letter A\nbogus\nlearn\n"
                                          << "";
        QTest::newRow("an impossible line") << "timestep 0.5\n"
                                            << "";
        QTest::newRow("a refused letter") << "letter a\n"
                                          << "";
        QTest::newRow("Stop") << updates << "stop";
        QTest::newRow("Pause, then Stop") << updates << "pause, stop";
        QTest::newRow("Pause, Play, to the end") << "letter A\nupdate\nupdate\n"
                                                 << "pause, play";
        QTest::newRow("Escape in the main window") << updates << "escape";
        QTest::newRow("the inspector closed") << updates << "close";
    }
    void EveryEndLiftsTheHold() {
        QFETCH(QString, script);
        QFETCH(QString, end);
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        QPointer<frmInspector> inspector(&f.opener->Open());
        lesson.LoadScriptText(script.toStdString(), "test");
        lesson.SetTickInterval(end.isEmpty() ? 0 : 100);
        lesson.Play();
        QVERIFY(lesson.Playing());
        if (end == "stop") {
            lesson.Stop();
        } else if (end == "pause, stop") {
            lesson.Pause();
            lesson.Stop();
        } else if (end == "pause, play") {
            lesson.Pause();
            lesson.SetTickInterval(0);
            lesson.Play();
        } else if (end == "escape") {
            QTest::keyClick(f.Box("Text1"), Qt::Key_Escape);
        } else if (end == "close") {
            QVERIFY(inspector->close());
        }
        QTRY_VERIFY(inspector.isNull() || !inspector->Lesson().Playing());
        // A click in the main window works, and so does the settings dialog.
        const QString count = f.Box("Text2")->text();
        f.Press("learn");
        QCOMPARE(f.Box("Text2")->text(), QString::number(count.toInt() + 1));
        f.Press("Settings");
        QVERIFY(f.window->Settings().isVisible());
        Click(Button(f.window->Settings(), "OK"));
        QVERIFY(!f.window->Settings().isVisible());
        QVERIFY(f.window->isEnabled());
    }

    void ShowsCaptionsPrintsAndMessages() {
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        lesson.LoadScriptText(
            "letter A   # the letter A\nlearn\nprint count  # how many\n"
            "letter a   # refused\n",
            "test");
        lesson.StepLine();
        QCOMPARE(Find<QLabel>(lesson, "Caption")->text(), QStringLiteral("the letter A"));
        lesson.StepLine();
        QCOMPARE(Find<QLabel>(lesson, "Caption")->text(), QString());
        lesson.StepLine();
        QCOMPARE(Find<QPlainTextEdit>(lesson, "Printed")->toPlainText(),
                 QStringLiteral("{\"print\": \"count\", \"value\": \"1\"}"));
        QVERIFY(f.messages.isEmpty());
        lesson.StepLine();
        QCOMPARE(f.messages, QStringList{"Not a valid letter"});
        QCOMPARE(Find<QLabel>(lesson, "Caption")->text(), QStringLiteral("refused"));
    }

    void AMalformedLineStopsPlayingAndChangesNothingFurther() {
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        lesson.LoadScriptText("letter A\nlearn\nupdate lots\nlearn\n", "test");
        lesson.SetTickInterval(0);
        lesson.Play();
        QTRY_VERIFY(!lesson.Playing());
        QCOMPARE(QString::fromStdString(lesson.State().Problem).left(34),
                 QStringLiteral("line 3: update needs a number of s"));
        QVERIFY(Find<QLineEdit>(lesson, "script line")->text().startsWith("line 3: update needs"));
        QCOMPARE(f.Box("Text2")->text(), QStringLiteral("1"));
        lesson.StepLine();
        QCOMPARE(f.Box("Text2")->text(), QStringLiteral("1"));
    }

    void SavingIsNotAScriptsToDoInTheWindow() {
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        const QString file = QDir::temp().filePath(QStringLiteral("mnemora-never-written"));
        QFile::remove(file);
        lesson.LoadScriptText("save " + file.toStdString() + "\n", "test");
        lesson.StepLine();
        QCOMPARE(lesson.State().Problem, std::string("line 1: save is not allowed here"));
        QVERIFY(!QFile::exists(file));
    }

    // The lab's storage rules and exact field are not the window's: a script's line for them
    // stops playing, and a memory of them is refused; Hebb and the rounded field pass.
    void WhatOnlyTheLabDoes() {
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        lesson.LoadScriptText("rule hebb\nfield rounded\nletter A\nlearn\nrule projection\n",
                              "test");
        f.PlayAll();
        QCOMPARE(lesson.State().Problem,
                 std::string("line 5: rule projection is mnemora-lab's: the window stores by "
                             "Hebb"));
        QCOMPARE(f.Box("Text2")->text(), QStringLiteral("1"));
        lesson.LoadScriptText("field exact\n", "test");
        lesson.StepLine();
        QCOMPARE(lesson.State().Problem,
                 std::string("line 1: field exact is mnemora-lab's: the window rounds the field "
                             "after every term"));

        QTemporaryDir dir;
        const QString file = dir.filePath("lab.memory");
        std::istringstream in("rule storkey\nletter A\nlearn\nsave " + file.toStdString() + "\n");
        std::ostringstream out;
        std::ostringstream err;
        QCOMPARE(session::RunScript(in, out, err, ShippedPatternFile()), 0);
        const QStringList before = WindowPrints(f);
        QVERIFY(!lesson.OpenMemoryFrom(file.toStdString()));
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.front().contains("holds a memory of mnemora-lab"),
                 qPrintable(f.messages.front()));
        QCOMPARE(WindowPrints(f), before);
    }

    void AMemorySavedAndOpenedThroughTheWindow() {
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        QTemporaryDir dir;
        const std::filesystem::path file = dir.filePath("lesson.memory").toStdString();
        lesson.LoadScriptText(
            "letter A\nlearn\nletter B\nlearn\nnoise 30\nmode continuous\n"
            "timestep 0.3\nupdate 2\n",
            "test");
        f.PlayAll();
        const QStringList saved = WindowPrints(f);
        QVERIFY(lesson.SaveMemoryTo(file));
        lesson.LoadScriptText("reset\nmode discrete\nletter Z\nupdate\n", "test");
        f.PlayAll();
        QVERIFY(WindowPrints(f) != saved);
        QVERIFY(lesson.OpenMemoryFrom(file));
        QCOMPARE(WindowPrints(f), saved);
        QVERIFY(f.CellsShowGrid());
        QCOMPARE(f.window->NoiseLevel(), 30);
        QCOMPARE(f.Box("Text3")->text(), QStringLiteral("30"));
        QCOMPARE(f.Scroll()->Value(), 30);
        QVERIFY(f.window->Settings().State().Mode == UpdateMode::Continuous);
        QVERIFY(f.messages.isEmpty());

        // A damaged file is refused with its message, and the windows stay as they are.
        QFile damaged(dir.filePath("damaged.memory"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("mnemora memory 1\nrule hebb\npatterns 1\n+\n");
        damaged.close();
        QVERIFY(!lesson.OpenMemoryFrom(damaged.fileName().toStdString()));
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages.front().contains("damaged.memory: line 4: pattern 1 must be 156"));
        QCOMPARE(WindowPrints(f), saved);
    }
};

QTEST_MAIN(LessonPanelTest)
#include "lesson_panel_test.moc"
