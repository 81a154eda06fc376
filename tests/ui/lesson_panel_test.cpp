// The inspector's lessons on the real widgets: a script played in the windows ends with the
// same cells and texts as mnemora-lab run prints for it; playing pauses, goes on and stops at
// the right line, shows each line's caption, prints and messages, and stops at a malformed
// line; memories saved and opened through the window, and damaged ones refused.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <fstream>
#include <sstream>

#include "lesson_panel.h"
#include "memory_box.h"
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

    // Plays every line one after another, as Step line would, answering the question before
    // a clean start with `answer`; returns the JSON lines the lines printed.
    QStringList PlayAll(const QString& answer = QStringLiteral("Start afresh")) {
        LessonPanel& lesson = Lesson();
        QStringList prints;
        for (int guard = 0; guard < 1000 && session::CanPlay(lesson.State()); ++guard) {
            lesson.StepLine();
            if (lesson.Question() != nullptr) {
                Button(*lesson.Question(), answer)->click();
                QTest::qWait(1);
            }
            for (const std::string& print : lesson.State().Prints) {
                prints << QString::fromStdString(print);
            }
        }
        return prints;
    }
};

// The lab's own output for `script`, from a fresh start.
QStringList LabOutput(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    session::RunScript(in, out, err, ShippedPatternFile());
    return QString::fromStdString(out.str()).split('\n', Qt::SkipEmptyParts);
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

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
        QCOMPARE(QString::fromStdString(f.Lesson().State().Problem), QString());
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
        QVERIFY(Find<QLineEdit>(lesson, "next line")
                    ->text()
                    .startsWith(QStringLiteral("next: line %1").arg(at)));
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

    // The headline when it starts; the line played without its comment, beside the comment as
    // its caption; the next line; what its prints show, as prose; its messages.
    void ShowsCaptionsPrintsAndMessages() {
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        lesson.LoadScriptText(
            "# A short lesson.\nletter A   # the letter A\nlearn\nprint count  # how many\n"
            "print grid\nletter a   # refused\n",
            "test");
        QCOMPARE(Find<QLabel>(lesson, "Headline")->text(), QStringLiteral("A short lesson."));
        lesson.StepLine();
        QCOMPARE(Find<QLineEdit>(lesson, "script line")->text(), QStringLiteral("line 1: "));
        lesson.StepLine();
        QCOMPARE(Find<QLabel>(lesson, "Caption")->text(), QStringLiteral("the letter A"));
        QCOMPARE(Find<QLineEdit>(lesson, "script line")->text(),
                 QStringLiteral("line 2: letter A"));
        QCOMPARE(Find<QLineEdit>(lesson, "next line")->text(),
                 QStringLiteral("next: line 3: learn"));
        QCOMPARE(Find<QLabel>(lesson, "Headline")->text(), QStringLiteral("A short lesson."));
        lesson.StepLine();
        QCOMPARE(Find<QLabel>(lesson, "Caption")->text(), QString());
        lesson.StepLine();
        auto* printed = Find<QListWidget>(lesson, "Printed");
        QCOMPARE(printed->count(), 1);
        QCOMPARE(printed->item(0)->text(), QStringLiteral("Stored patterns: 1"));
        lesson.StepLine();
        // A grid as a small picture beside its prose.
        QCOMPARE(printed->count(), 2);
        QVERIFY(printed->item(1)->text().startsWith(QStringLiteral("Grid: ")));
        QVERIFY(!printed->item(1)->icon().isNull());
        QVERIFY(f.messages.isEmpty());
        lesson.StepLine();
        QCOMPARE(f.messages, QStringList{"Not a valid letter"});
        QCOMPARE(Find<QLabel>(lesson, "Caption")->text(), QStringLiteral("refused"));
    }

    // A lesson played after another gives what mnemora-lab run prints for it alone: it starts
    // from the program as it opens. Every order of two of the shipped lessons.
    void LessonsStartClean_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        for (const char* first : {"inverse.txt", "overload.txt", "recall.txt"}) {
            for (const char* second : {"inverse.txt", "overload.txt", "recall.txt"}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, then %2").arg(first, second)))
                    << first << second;
            }
        }
    }
    void LessonsStartClean() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        const std::string folder = MNEMORA_LESSONS "/";
        QVERIFY(lesson.LoadScript(folder + first.toStdString()));
        f.PlayAll();
        QVERIFY(lesson.LoadScript(folder + second.toStdString()));
        const QStringList prints = f.PlayAll();
        const std::string text = FileText(folder + second.toStdString());
        QCOMPARE(prints, LabOutput(text));
        const QStringList lab = LabPrints(text);
        QCOMPARE(WindowPrints(f), lab.mid(lab.size() - 5));
        QVERIFY(f.CellsShowGrid());
    }

    // Before a clean start would lose stored patterns or a drawn grid, the panel asks; each
    // answer does what it says.
    void AsksBeforeStartingClean_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("count");  // the stored-pattern box at the end
        QTest::addColumn<bool>("played");
        QTest::newRow("start afresh") << "Start afresh"
                                      << "1" << true;
        QTest::newRow("play from here") << "Play from here"
                                        << "3" << true;
        QTest::newRow("cancel") << "Cancel"
                                << "2" << false;
        QTest::newRow("save memory first") << "Save memory first\u2026"
                                           << "1" << true;
    }
    void AsksBeforeStartingClean() {
        QFETCH(QString, answer);
        QFETCH(QString, count);
        QFETCH(bool, played);
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        lesson.LoadScriptText("letter A\nlearn\nletter B\nlearn\n", "first");
        f.PlayAll();
        QCOMPARE(f.Box("Text2")->text(), QStringLiteral("2"));
        lesson.LoadScriptText("letter C\nlearn\n", "second");
        lesson.SetTickInterval(0);
        lesson.Play();
        QVERIFY(!lesson.Playing());
        QDialog* question = lesson.Question();
        QVERIFY(question != nullptr);
        QVERIFY2(qobject_cast<QMessageBox*>(question)->text().contains(
                     QStringLiteral("2 stored patterns (A, B)")),
                 qPrintable(qobject_cast<QMessageBox*>(question)->text()));
        // Asked without waiting: the main window stays usable meanwhile.
        QVERIFY(!question->isModal() || question->windowModality() == Qt::WindowModal);
        QTemporaryDir dir;
        const QString saved = dir.filePath("before.memory");
        Button(*question, answer)->click();
        if (answer.startsWith(QStringLiteral("Save"))) {
            QFileDialog* dialog = lesson.Dialog();
            QVERIFY(dialog != nullptr);
            dialog->selectFile(saved);
            static_cast<QDialog*>(dialog)->accept();
            QVERIFY(QFile::exists(saved));
            QVERIFY(FileText(saved.toStdString()).find("patterns 2") != std::string::npos);
        }
        QTRY_VERIFY(!lesson.Playing());
        QCOMPARE(f.Box("Text2")->text(), count);
        QCOMPARE(session::CanPlay(lesson.State()), !played);
    }

    // The lessons that come with Mnemora are listed under their headlines; choosing one plays
    // it, from the program as it opens.
    void TheShippedLessonsAreListed() {
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        QStringList files;
        for (const session::Lesson& l : lesson.Lessons()) {
            files << QString::fromStdString(l.Path.filename().string());
        }
        QCOMPARE(files, (QStringList{"better.txt", "dense.txt", "inverse.txt", "overload.txt",
                                     "recall.txt"}));
        auto* list = Find<QComboBox>(lesson, "Lessons");
        QCOMPARE(list->count(), 6);
        QCOMPARE(list->itemText(5).toStdString(), lesson.Lessons()[4].Headline);
        QVERIFY(list->itemText(5).startsWith(QStringLiteral("Recall: ")));
        lesson.SetTickInterval(0);
        // Chosen, it is ready to play; the arrow keys through the list start nothing.
        list->setFocus();
        for (int k = 0; k < 5; ++k) {
            QTest::keyClick(list, Qt::Key_Down);
        }
        QCOMPARE(list->currentIndex(), 5);
        QVERIFY(!lesson.Playing());
        QCOMPARE(Find<QLabel>(lesson, "Headline")->text(), list->itemText(5));
        QCOMPARE(lesson.State().Lines.size(), std::size_t{16});
        Click(Find<QPushButton>(lesson, "PlayPause"));
        QVERIFY(lesson.Playing());
        QTRY_VERIFY(!lesson.Playing());
        QCOMPARE(f.Box("Text2")->text(), QStringLiteral("3"));
    }

    // "Play script…" opens in the lessons' folder the first time, where the last script was
    // after that, also in the next inspector of the run.
    void PlayScriptOpensWhereTheLastScriptWas() {
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        lesson.ChooseScript();
        QFileDialog* dialog = lesson.Dialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(QFileInfo(dialog->directory().path()).canonicalFilePath(),
                 QFileInfo(QStringLiteral(MNEMORA_LESSONS)).canonicalFilePath());
        QTemporaryDir dir;
        const QString script = dir.filePath("mine.txt");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("letter A\n");
        file.close();
        dialog->selectFile(script);
        static_cast<QDialog*>(dialog)->accept();
        QTRY_VERIFY(!lesson.Playing());
        QTRY_VERIFY(lesson.Dialog() == nullptr);
        f.opener->Inspector()->close();
        QTRY_VERIFY(f.opener->Inspector() == nullptr);
        LessonPanel& again = f.Lesson();
        again.ChooseScript();
        QVERIFY(again.Dialog() != nullptr);
        QCOMPARE(QFileInfo(again.Dialog()->directory().path()).canonicalFilePath(),
                 QFileInfo(dir.path()).canonicalFilePath());
        again.CloseDialog();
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

    // The lab's storage rules and field play in the window too, the inspector's memory box
    // following them; a clean start puts them back to Hebb and the rounded field; a memory of
    // another rule opens with it. Only the lab's other network sizes stay the lab's.
    void RulesAndFieldsPlayInTheWindow() {
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        MemoryBox& box = f.opener->Open().Memory();
        lesson.LoadScriptText(
            "rule hebb\nfield rounded\nletter A\nlearn\nrule projection\nfield exact\n", "test");
        f.PlayAll();
        QCOMPARE(lesson.State().Problem, std::string());
        QCOMPARE(f.Box("Text2")->text(), QStringLiteral("1"));
        QVERIFY(f.window->Choices().Rule == LearningRule::Projection);
        QVERIFY(f.window->Choices().Field == FieldRule::Exact);
        QCOMPARE(box.findChild<QComboBox*>("MemoryRule")->currentText(),
                 QStringLiteral("projection"));
        QCOMPARE(box.findChild<QComboBox*>("MemoryField")->currentText(), QStringLiteral("exact"));

        // A played script starts clean: the window's own memory again.
        lesson.LoadScriptText("letter B\n", "test");
        f.PlayAll();
        QVERIFY(f.window->Choices().AreTheWindows());
        QCOMPARE(box.findChild<QComboBox*>("MemoryRule")->currentText(), QStringLiteral("Hebb"));

        lesson.LoadScriptText("neurons 40\n", "test");
        f.PlayAll();
        QCOMPARE(lesson.State().Problem,
                 std::string("line 1: neurons 40 is mnemora-lab's: the window has 156 neurons"));

        QTemporaryDir dir;
        const QString file = dir.filePath("lab.memory");
        std::istringstream in("rule storkey\nletter A\nlearn\nsave " + file.toStdString() + "\n");
        std::ostringstream out;
        std::ostringstream err;
        QCOMPARE(session::RunScript(in, out, err, ShippedPatternFile()), 0);
        QVERIFY(lesson.OpenMemoryFrom(file.toStdString()));
        QVERIFY(f.messages.empty());
        QVERIFY(f.window->Choices().Rule == LearningRule::Storkey);
        QCOMPARE(box.findChild<QComboBox*>("MemoryRule")->currentText(), QStringLiteral("Storkey"));
    }

    // A lesson's line for the exponential memory: the letters then recall through it, as the
    // lab recalls them, and the readouts speak of its energy on its log scale.
    void ALessonLineChoosesTheExponentialMemory() {
        LessonFixture f;
        LessonPanel& lesson = f.Lesson();
        const std::string script =
            "letter A\nlearn\nletter B\nlearn\nletter C\nlearn\nletter A\nnoise 30\n"
            "rule dense-exp 1\nupdate 2\nprint overlaps\n";
        lesson.LoadScriptText(script, "test");
        const QStringList prints = f.PlayAll();
        QCOMPARE(lesson.State().Problem, std::string());
        QVERIFY(f.window->Choices().Dense.has_value());
        QVERIFY(f.window->Choices().Dense->Function == DenseFunction::Exponential);
        QCOMPARE(prints, LabOutput(script));
        // The letter A is back on the grid.
        QVERIFY2(prints.back().contains("[[1,0,156],"), qPrintable(prints.back()));
        frmInspector& inspector = f.opener->Open();
        QCOMPARE(inspector.findChild<QComboBox*>("MemoryRule")->currentText(),
                 QStringLiteral("dense exponential"));
        QVERIFY(inspector.Model().EnergyIsLogarithmic());
        QCOMPARE(inspector.Model().Shares().size(), std::size_t{3});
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
