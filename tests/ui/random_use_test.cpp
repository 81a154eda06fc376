// Random use of the real windows, in process: a long seeded mix of every user action on the
// main window, the settings dialog and the inspector (clicks, typed and pasted text with
// control characters and long strings, scroll bars, the dialog opened and closed, context
// menus on every part of every window with their entries chosen or left open, file dialogs
// answered with a lesson, a garbage file, a damaged memory, a path that does not exist or
// Escape, message boxes answered, the window manager's close of every window while menus,
// dialogs and message boxes of it are open, Step, runs to rest and scripts played, started and
// interrupted at random moments), with the program's invariants checked after every few
// actions. When the main window closes, the program ends and starts afresh, as a user would
// start it again. A failure names its seed and the last actions, so it can be replayed.
//
// CTest runs seeds 1 to 8, one test each, and the named cases: the findings of earlier random
// input, replayed step by step. MNEMORA_RANDOM_USE_SEEDS (a comma-separated list, or "a-b")
// and MNEMORA_RANDOM_USE_ACTIONS run other seeds for longer by hand, best each in a process of
// its own (Qt's caches grow over many seeds in one), e.g. in the sanitizer build:
//   for s in $(seq 100 199); do MNEMORA_RANDOM_USE_SEEDS=$s MNEMORA_RANDOM_USE_ACTIONS=20000
//       QT_QPA_PLATFORM=offscreen build-asan/tests/ui/random_use_test Run || break; done
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <deque>
#include <fstream>
#include <random>

#include "lesson_panel.h"
#include "session/memory_file.h"
#include "ui/frm_inspector.h"
#include "ui/inspector_opener.h"
#include "ui/platform.h"
#include "ui_test_support.h"

using namespace mnemora;
using namespace mnemora::ui;
using namespace mnemora::ui::testing;

namespace {

// The seeds that run by default, and the actions each.
constexpr int DefaultSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr int DefaultActions = 2500;

std::vector<int> SeedsToRun() {
    const QByteArray given = qgetenv("MNEMORA_RANDOM_USE_SEEDS");
    if (given.isEmpty()) {
        return {std::begin(DefaultSeeds), std::end(DefaultSeeds)};
    }
    std::vector<int> seeds;
    for (const QByteArray& part : given.split(',')) {
        const QList<QByteArray> range = part.split('-');
        const int first = range.value(0).toInt();
        const int last = range.size() > 1 ? range.value(1).toInt() : first;
        for (int s = first; s <= last; ++s) {
            seeds.push_back(s);
        }
    }
    return seeds;
}

int Actions() {
    const int given = qEnvironmentVariableIntValue("MNEMORA_RANDOM_USE_ACTIONS");
    return given > 0 ? given : DefaultActions;
}

// The files a file dialog is answered with, made once: the shipped lessons, garbage, damaged
// memories, a path that does not exist.
class AnswerFiles {
  public:
    AnswerFiles() {
        // Copies of the shipped lessons: a save dialog answered with one overwrites it.
        for (const char* lesson : {"recall.txt", "inverse.txt", "overload.txt"}) {
            const QString copy = dir_.filePath(QLatin1String(lesson));
            QFile::copy(QStringLiteral(MNEMORA_LESSONS "/%1").arg(QLatin1String(lesson)), copy);
            files_ << copy;
        }
        static constexpr char garbage[] = "\0\xff\x01junk\n\x80\n";
        files_ << Write("garbage", std::string(garbage, sizeof garbage - 1));
        files_ << Write("empty", "");
        // A memory as the windows save it, then damaged in two ways.
        auto records = std::make_unique<session::SessionRecords>();
        session::StartSession(*records, ShippedPatternFile());
        const std::string saved = dir_.filePath("fresh.memory").toStdString();
        if (session::SaveMemory(records->Refs(), saved)) {
            qFatal("could not write a memory");
        }
        files_ << QString::fromStdString(saved);
        std::ifstream in(saved);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        files_ << Write("truncated.memory", text.substr(0, text.size() / 2));
        std::string edited = text;
        edited.replace(edited.find("state "), 8, "state 7 ");
        files_ << Write("edited.memory", edited);
        // One whose random source has drawn the most a memory may hold.
        std::string far = text;
        far.replace(far.find("\nrandom 0\n"), 10,
                    "\nrandom " + std::to_string(session::MostRandomDraws) + "\n");
        farDrawn_ = Write("far-drawn.memory", far);
        files_ << farDrawn_;
        files_ << dir_.filePath("does-not-exist.memory");
    }
    const QStringList& Files() const { return files_; }
    /// The folder that holds them, where every file dialog of the run starts.
    QString Folder() const { return dir_.path(); }
    /// The memory whose random source has drawn the most.
    const QString& FarDrawn() const { return farDrawn_; }

  private:
    QString Write(const char* name, const std::string& bytes) {
        const QString path = dir_.filePath(QLatin1String(name));
        std::ofstream(path.toStdString(), std::ios::binary) << bytes;
        return path;
    }
    QTemporaryDir dir_;
    QStringList files_;
    QString farDrawn_;
};

class RandomUse;

// Answers every message box as soon as it is up, counting them; now and then first tries the
// window manager's close of a window while the box is up. A message box is the one thing that
// may wait in an event loop of its own (frm_main.h): anything else found waiting in one, a menu
// or a dialog, is reported through `waits` and dismissed, so that the run goes on.
class BoxAnswerer : public QObject {
  public:
    BoxAnswerer(std::function<void()> whileUp, std::function<void(const QString&)> waits)
        : whileUp_(std::move(whileUp)), waits_(std::move(waits)) {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                // The actions run outside any event loop: a loop that keeps running here is a
                // nested one (a loop just answered may take a few rounds to end).
                QWidget* open = QApplication::activePopupWidget();
                open = open != nullptr ? open : QApplication::activeModalWidget();
                const bool nested = QThread::currentThread()->loopLevel() > 0;
                if (nested && MayWait(open)) {
                    AnswerMenu(qobject_cast<QMenu*>(open));
                    return;
                }
                nestedTicks_ = nested ? nestedTicks_ + 1 : 0;
                if (nestedTicks_ > 50) {
                    waits_(open != nullptr ? QString::fromLatin1(open->metaObject()->className())
                                           : QStringLiteral("something"));
                    nestedTicks_ = 0;
                    DismissAll();
                }
                return;
            }
            nestedTicks_ = 0;
            ++answered;
            if (whileUp_) {
                whileUp_();
            }
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
            } else if (!box->buttons().isEmpty()) {
                // A question: one of its answers, in turn, clicked from an event of its own, so
                // that a message the answer brings is answered by this timer in turn.
                const QList<QAbstractButton*> answers = box->buttons();
                QAbstractButton* answer = answers[questionsAnswered_++ % answers.size()];
                QTimer::singleShot(0, answer, [this, answer, question = QPointer<QWidget>(box)] {
                    // Only while nothing else modal stands over the question, as for a user.
                    if (question == nullptr || QApplication::activeModalWidget() != question) {
                        return;
                    }
                    answer->click();
                    if (Answered) {
                        Answered();
                    }
                });
            } else {
                box->reject();
            }
        });
        timer_.start();
    }
    int answered = 0;
    /// Called after a question has been answered (it may have started something).
    std::function<void()> Answered;

  private:
    // A menu that waits: Escape, or its first entry, in turn.
    void AnswerMenu(QMenu* menu) {
        if (menu == nullptr) {
            return;
        }
        QAction* entry = nullptr;
        for (QAction* action : menu->actions()) {
            if (entry == nullptr && action->isEnabled() && !action->isSeparator()) {
                entry = action;
            }
        }
        menu->close();
        if (entry != nullptr && menusAnswered_++ % 2 == 1) {
            entry->trigger();
        }
    }

    // The main window and the settings dialog live to the end: their scroll bars' own menus
    // may wait.
    static bool MayWait(const QWidget* open) {
        const QWidget* owner = open != nullptr ? open->parentWidget() : nullptr;
        const QWidget* window = owner != nullptr ? owner->window() : nullptr;
        return window != nullptr && (qobject_cast<const frmMain*>(window) != nullptr ||
                                     qobject_cast<const frmSettings*>(window) != nullptr);
    }

    std::function<void()> whileUp_;
    std::function<void(const QString&)> waits_;
    int nestedTicks_ = 0;
    int menusAnswered_ = 0;
    int questionsAnswered_ = 0;
    QTimer timer_;
};

class RandomUse {
  public:
    explicit RandomUse(int seed) : random_(static_cast<unsigned>(seed)) {
        answerer_ = std::make_unique<BoxAnswerer>(
            [this] { WhileABoxIsUp(); },
            [this](const QString& what) {
                finding_ = QStringLiteral("a %1 waits in an event loop of its own").arg(what);
            });
        // A question answered may start a script ("Start afresh", "Play from here").
        answerer_->Answered = [this] {
            if (opener_ != nullptr && opener_->Inspector() != nullptr) {
                playStarted_ = playStarted_ || opener_->Inspector()->Lesson().Playing();
            }
        };
        Start();
    }
    ~RandomUse() {
        DismissAll();
        answerer_.reset();
        End();
    }

    int BoxesAnswered() const { return answerer_->answered; }
    int Starts() const { return starts_; }

    // The next random action; returns what it did, for the record of the last actions.
    QString Act() {
        // Every file dialog starts among the answer files, never in the source tree's lessons.
        if (frmInspector* inspector = opener_->Inspector();
            inspector != nullptr &&
            inspector->Lesson().ScriptFolder() != answers_->Folder().toStdString()) {
            inspector->Lesson().SetScriptFolder(answers_->Folder().toStdString());
        }
        if (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr && Pick(2) == 0) {
            return OnMenu(qobject_cast<QMenu*>(popup));
        }
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            return AnswerFileDialog(dialog, Pick(static_cast<int>(answers_->Files().size()) + 2));
        }
        if (Pick(40) == 0) {
            return CloseAWindow(Pick(3));
        }
        if (Pick(25) == 0) {
            return RightClickSomewhere();
        }
        frmMain& main = *f_->window;
        if (main.SettingsCreated() && main.Settings().isVisible()) {
            return ActOnDialog();
        }
        if (Pick(6) == 0) {
            return ActOnInspector();
        }
        switch (Pick(12)) {
            case 0:
            case 1: {
                const int k = Pick(NeuronCount);
                Click(Cell(k));
                return QStringLiteral("click cell %1").arg(k);
            }
            case 2: {
                static const char* const captions[] = {
                    "learn", "Update", "Reset", "Clear", "Apply Letter", "apply noise", "Settings"};
                const char* caption = captions[Pick(7)];
                f_->Press(caption);
                return QStringLiteral("press %1").arg(caption);
            }
            case 3:
                return TypeInto("Text1");
            case 4:
            case 5:
                return TypeInto("Text3");
            case 6:
                return TypeInto("Text4");
            case 7:
                return PasteInto(Pick(2) == 0 ? "Text1" : Pick(2) == 0 ? "Text3" : "Text4");
            case 8: {
                const bool up = Pick(2) == 0;
                ClickArrow(scroll_, up);
                return QStringLiteral("noise arrow %1").arg(up ? "up" : "down");
            }
            case 9: {
                const int steps = Pick(7) - 3;
                Wheel(scroll_, steps);
                return QStringLiteral("noise wheel %1").arg(steps);
            }
            case 10: {
                const int k = Pick(NeuronCount);
                QTest::keyClick(Cell(k), Qt::Key_Space);
                return QStringLiteral("space on cell %1").arg(k);
            }
            default: {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus != nullptr ? focus : f_->window.get(),
                                Pick(2) ? Qt::Key_Tab : Qt::Key_Backtab);
                return QStringLiteral("tab");
            }
        }
    }

    // The invariants; an empty text when they hold, else what is broken. May click a cell of
    // the main window twice to see that it takes input.
    QString Broken() {
        if (!finding_.isEmpty()) {
            return finding_;
        }
        frmMain& main = *f_->window;
        if (!main.isVisible()) {
            return QStringLiteral("the main window closed without the window manager's close");
        }
        const Network& net = main.Net();
        const QString count = Box("Text2")->text();
        if (!count.isEmpty() && count != QString::number(net.PatternCount)) {
            return QStringLiteral("the stored-pattern box shows \"%1\" for %2 patterns")
                .arg(count)
                .arg(net.PatternCount);
        }
        if (count.isEmpty() != (net.PatternCount == 0)) {
            return QStringLiteral("the stored-pattern box is \"%1\" with %2 patterns")
                .arg(count)
                .arg(net.PatternCount);
        }
        for (int k = 0; k < NeuronCount; ++k) {
            const Colour expected = net.State[k] == 1 ? OnColour : OffColour;
            if (Cell(k)->ShownColour() != expected || main.Grid().CellColour(k) != expected) {
                return QStringLiteral("cell %1 does not show its state %2")
                    .arg(k)
                    .arg(net.State[k]);
            }
        }
        const QString noise = Box("Text3")->text();
        bool digits = noise.size() <= 2;
        for (const QChar c : noise) {
            digits = digits && c.isDigit() && c.unicode() < 128;
        }
        if (!digits || main.NoiseLevel() != (noise.isEmpty() ? 0 : noise.toInt())) {
            return QStringLiteral("the noise box holds \"%1\" with the level at %2")
                .arg(noise)
                .arg(main.NoiseLevel());
        }
        bool busy = false;
        if (const frmInspector* inspector = opener_->Inspector()) {
            if (inspector->Running() && !runStarted_) {
                return QStringLiteral("a run to rest goes on that nobody started");
            }
            if (inspector->Lesson().Playing() && !playStarted_) {
                return QStringLiteral("a script plays that nobody started");
            }
            busy = inspector->Running() || inspector->Lesson().Playing();
        }
        const bool dialogShown = main.SettingsCreated() && main.Settings().isVisible();
        if (dialogShown && (main.isEnabled() || !main.Settings().isEnabled())) {
            return QStringLiteral("with the dialog shown, the main window is not the one disabled");
        }
        if (!dialogShown && !main.isEnabled()) {
            return QStringLiteral("the main window stays disabled without the dialog");
        }
        // With nothing going on and nothing open over it, the main window takes a click.
        if (!busy && !dialogShown && QApplication::activePopupWidget() == nullptr &&
            QApplication::activeModalWidget() == nullptr) {
            const std::int16_t before = net.State[0];
            Click(Cell(0));
            const std::int16_t after = net.State[0];
            Click(Cell(0));
            if (after == before) {
                return QStringLiteral("the main window takes no clicks, though nothing goes on");
            }
        }
        return {};
    }

    // Stops whatever goes on; returns what is broken if a timer is left running.
    QString StopAll() {
        DismissAll();
        if (frmInspector* inspector = opener_->Inspector()) {
            inspector->StopRun();
            inspector->Lesson().Pause();
            runStarted_ = playStarted_ = false;
            if (inspector->Running() || inspector->Lesson().Playing()) {
                return QStringLiteral("a run or a script goes on after being stopped");
            }
        }
        return {};
    }

    // The named steps of the replayed findings; each does what a user does.
    QString Step(const QString& step) {
        if (step == "F2") {
            QTest::keyClick(Box("Text1"), Qt::Key_F2);
            return step;
        }
        if (step == "Settings") {
            f_->Press("Settings");
            return step;
        }
        if (step == "F2 in the settings dialog") {
            QTest::keyClick(&f_->window->Settings(), Qt::Key_F2);
            return step;
        }
        frmInspector* inspector = opener_->Inspector();
        if (inspector == nullptr) {
            return QStringLiteral("%1: no inspector").arg(step);
        }
        if (step.startsWith("play ")) {
            LessonPanel& lesson = inspector->Lesson();
            lesson.LoadScriptText(step.mid(5).toStdString() + "\n", QStringLiteral("named"));
            lesson.SetTickInterval(0);
            lesson.Play();
            playStarted_ = lesson.Playing();
            QElapsedTimer waited;
            waited.start();
            while (lesson.Playing() && waited.elapsed() < 5000) {
                QTest::qWait(1);
            }
            playStarted_ = lesson.Playing();
            return step;
        }
        if (step == "right-click the energy plot") {
            RightClick(Find<QAbstractScrollArea>(*inspector, "energy plot")->viewport());
            return step;
        }
        if (step == "Open memory\u2026 is not offered") {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            for (QAction* action : menu != nullptr ? menu->actions() : QList<QAction*>()) {
                if (action->text() == QStringLiteral("Open memory\u2026") && action->isEnabled()) {
                    finding_ = QStringLiteral("Open memory\u2026 offered while it cannot run");
                }
            }
            return step;
        }
        if (step == "Open memory\u2026 with the most draws") {
            inspector->Lesson().ChooseOpenFile();
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                finding_ = QStringLiteral("Open memory\u2026 asked for no file");
                return step;
            }
            AnswerFileDialog(dialog,
                             static_cast<int>(answers_->Files().indexOf(answers_->FarDrawn())));
            if (f_->random.Draws != session::MostRandomDraws) {
                finding_ = QStringLiteral("the memory with the most draws did not open");
            }
            return step;
        }
        if (step == "close the inspector") {
            return CloseAWindow(1);
        }
        if (step == "close the main window") {
            return CloseAWindow(0);
        }
        return QStringLiteral("%1: no such step").arg(step);
    }

  private:
    // One run of the program, as main() makes it: a fresh network, the main window with its
    // real message box, and the inspector's opener.
    void Start() {
        ++starts_;
        // A save dialog left at its first folder saves in the working folder: the answers'.
        QDir::setCurrent(answers_->Folder());
        f_ = std::make_unique<MainWindowFixture>();
        f_->window.reset();
        f_->window =
            std::make_unique<frmMain>(*f_->net, f_->random, MessageSink{}, ShippedPatternFile());
        f_->window->show();
        if (!QTest::qWaitForWindowActive(f_->window.get())) {
            qWarning("main window did not become active");
        }
        opener_ = std::make_unique<InspectorOpener>(*f_->window);
        // The controls, found once: looking them up by name for every action costs more
        // than the actions.
        for (int k = 0; k < NeuronCount; ++k) {
            cells_[static_cast<std::size_t>(k)] = f_->CellAt(k);
        }
        boxes_.clear();
        for (const char* name : {"Text1", "Text2", "Text3", "Text4", "Text5"}) {
            boxes_.insert(QString::fromLatin1(name), f_->Box(name));
        }
        scroll_ = f_->Scroll();
        runStarted_ = playStarted_ = false;
    }
    // The program's end, as main() ends it: the opener goes first, then the main window.
    void End() {
        opener_.reset();
        f_.reset();
    }

    // The main window has closed: the inspector must be closed and idle; then the program ends
    // and starts again.
    QString Restart() {
        QString broken;
        if (frmInspector* inspector = opener_->Inspector()) {
            broken = QStringLiteral("; but the inspector stayed open");
            if (inspector->Running() || inspector->Lesson().Playing()) {
                broken += QStringLiteral(" and goes on running");
            }
        }
        if (!broken.isEmpty()) {
            finding_ = QStringLiteral("the main window closed") + broken;
        }
        DismissAll();
        Events(3);
        End();
        Start();
        return QStringLiteral("; the program started again");
    }

    // While a message box is up: now and then the window manager's close of a window the box
    // blocks (every other window for the main window's modal box, the inspector for its own
    // questions), which must be refused.
    void WhileABoxIsUp() {
        if (Pick(4) != 0 || f_ == nullptr) {
            return;
        }
        QWidget* windows[] = {f_->window.get(), opener_->Inspector()};
        QWidget* window = windows[Pick(2)];
        const QWidget* box = QApplication::activeModalWidget();
        if (window != nullptr && window->isVisible() && BlockedBy(window, box) &&
            WindowManagerClose(window)) {
            finding_ = QStringLiteral("%1 closed under a message box").arg(window->objectName());
        }
    }

    // The window manager's close of the main window (0), the inspector (1) or the settings
    // dialog (2), whatever is open over it.
    QString CloseAWindow(int which) {
        frmMain& main = *f_->window;
        QWidget* window = which == 0               ? static_cast<QWidget*>(&main)
                          : which == 1             ? static_cast<QWidget*>(opener_->Inspector())
                          : main.SettingsCreated() ? static_cast<QWidget*>(&main.Settings())
                                                   : nullptr;
        if (window == nullptr || !window->isVisible()) {
            return QStringLiteral("close a window that is not open");
        }
        const QString name = window->objectName();
        const bool closed = WindowManagerClose(window);
        if (which == 1 && closed) {
            runStarted_ = playStarted_ = false;
        }
        QString text = QStringLiteral("window manager's close of %1: %2")
                           .arg(name, closed ? "closed" : "refused");
        if (which == 0 && closed) {
            text += Restart();
        }
        return text;
    }

    // A context menu asked for on a random part of a random window that is open.
    QString RightClickSomewhere() {
        std::vector<QWidget*> windows = {f_->window.get()};
        if (f_->window->SettingsCreated() && f_->window->Settings().isVisible()) {
            windows.push_back(&f_->window->Settings());
        }
        if (opener_->Inspector() != nullptr && opener_->Inspector()->isVisible()) {
            windows.push_back(opener_->Inspector());
        }
        QWidget* window = windows[static_cast<std::size_t>(Pick(static_cast<int>(windows.size())))];
        QList<QWidget*> parts = {window};
        for (QWidget* part : window->findChildren<QWidget*>()) {
            if (part->isVisible() && part->window() == window) {
                parts << part;
            }
        }
        QWidget* part = parts[Pick(static_cast<int>(parts.size()))];
        RightClick(part);
        return QStringLiteral("right-click on %1 in %2")
            .arg(part->objectName().isEmpty() ? QString::fromLatin1(part->metaObject()->className())
                                              : part->objectName(),
                 window->objectName());
    }

    static void RightClick(QWidget* target) {
        const QPoint at = target->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
    }

    // A menu that is open: an entry chosen, or Escape.
    QString OnMenu(QMenu* menu) {
        if (menu == nullptr) {
            QApplication::activePopupWidget()->close();
            return QStringLiteral("a popup closed");
        }
        QList<QAction*> entries;
        for (QAction* action : menu->actions()) {
            if (action->isEnabled() && !action->isSeparator() && action->menu() == nullptr) {
                entries << action;
            }
        }
        if (entries.isEmpty() || Pick(3) == 0) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return QStringLiteral("Escape in a menu");
        }
        QAction* entry = entries[Pick(static_cast<int>(entries.size()))];
        const QString text = entry->text();
        // As a click on the entry: the menu closes, then the entry acts.
        menu->close();
        entry->trigger();
        return QStringLiteral("menu entry \"%1\"").arg(text);
    }

    // A file dialog that is open: answered with one of the files (`choice` below their number),
    // Escape, or the dialog left open.
    QString AnswerFileDialog(QFileDialog* dialog, int choice) {
        const QStringList& files = answers_->Files();
        if (choice == files.size()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return QStringLiteral("Escape in a file dialog");
        }
        if (choice > files.size()) {
            return CloseAWindow(Pick(3));
        }
        const QString file = files[choice];
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();  // as its Open or Save button
        if (const frmInspector* inspector = opener_->Inspector()) {
            // "Play script…" plays what it opened.
            playStarted_ = playStarted_ || inspector->Lesson().Playing();
        }
        if (dialog->acceptMode() == QFileDialog::AcceptSave) {
            // A file saved where none was would spoil the answers that follow: afresh.
            answers_ = std::make_unique<AnswerFiles>();
            QDir::setCurrent(answers_->Folder());
        }
        return QStringLiteral("file dialog answered with %1").arg(QFileInfo(file).fileName());
    }

    ui::Cell* Cell(int k) const { return cells_[static_cast<std::size_t>(k)]; }
    QLineEdit* Box(const QString& name) const { return boxes_.value(name); }

    // Lets the event loop run `n` times, so that a run's or a script's timer ticks as often,
    // the same in every run of a seed.
    static void Events(int n) {
        for (; n > 0; --n) {
            QCoreApplication::processEvents();
        }
    }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    // A short script of lines the lab knows, now and then a malformed one.
    std::string RandomScript() {
        static const char* const lines[] = {"letter A",        "letter B",
                                            "letter",          "letter a",
                                            "learn",           "noise 20",
                                            "noise 99",        "update",
                                            "update 3",        "settle",
                                            "settle 5",        "toggle 7",
                                            "clear",           "reset",
                                            "mode continuous", "mode discrete",
                                            "timing parallel", "timing sequential",
                                            "timestep 0.5",    "print rest",
                                            "print overlaps",  "print energy",
                                            "# a caption",     "update lots",
                                            "bogus",           "save /never/written"};
        std::string script;
        for (int k = 1 + Pick(8); k > 0; --k) {
            script += lines[Pick(static_cast<int>(std::size(lines)))];
            script += '\n';
        }
        return script;
    }

    QString ActOnInspector() {
        if (opener_->Inspector() == nullptr) {
            if (Pick(2) == 0) {
                QTest::keyClick(Box("Text1"), Qt::Key_F2);
            } else {
                opener_->Open();
            }
            return QStringLiteral("open the inspector");
        }
        frmInspector& inspector = *opener_->Inspector();
        LessonPanel& lesson = inspector.Lesson();
        switch (Pick(10)) {
            case 0:
                inspector.Step();
                return QStringLiteral("inspector: Step");
            case 1:
            case 2:
                inspector.SetTickInterval(0);
                inspector.RunToRest();
                runStarted_ = inspector.Running();
                Events(Pick(15));
                return QStringLiteral("inspector: Run to rest, or its stop");
            case 3:
                inspector.StopRun();
                runStarted_ = false;
                return inspector.Running() ? QStringLiteral("inspector: a run that did not stop")
                                           : QStringLiteral("inspector: stop the run");
            case 4:
                lesson.LoadScriptText(RandomScript(), QStringLiteral("random"));
                lesson.SetTickInterval(0);
                lesson.Play();
                playStarted_ = lesson.Playing();
                Events(Pick(15));
                return QStringLiteral("lesson: a script loaded and played");
            case 5:
                lesson.Pause();
                playStarted_ = false;
                return QStringLiteral("lesson: pause");
            case 6:
                lesson.StepLine();
                return QStringLiteral("lesson: step a line");
            case 7:
                lesson.Stop();
                playStarted_ = false;
                return QStringLiteral("lesson: stop");
            case 8:
                QTest::keyClick(&inspector, Qt::Key_Escape);
                runStarted_ = inspector.Running();
                playStarted_ = lesson.Playing();
                return QStringLiteral("inspector: Escape");
            default:
                return CloseAWindow(1);
        }
    }

    QString ActOnDialog() {
        frmSettings& dialog = f_->window->Settings();
        switch (Pick(9)) {
            case 0: {
                static const char* const options[] = {"OptionDiscrete",   "OptionContinous",
                                                      "OptionSequential", "OptionParallel",
                                                      "OptionHebb",       "Option2"};
                const char* name = options[Pick(6)];
                Click(Find<QRadioButton>(dialog, name));
                return QStringLiteral("dialog: %1").arg(name);
            }
            case 1:
            case 2: {
                const bool up = Pick(2) == 0;
                ClickArrow(Find<ScrollBar>(dialog, "TSVScroll"), up);
                return QStringLiteral("dialog: time-step arrow %1").arg(up ? "up" : "down");
            }
            case 3:
                Wheel(Find<ScrollBar>(dialog, "TSVScroll"), Pick(5) - 2);
                return QStringLiteral("dialog: time-step wheel");
            case 4:
                QTest::keyClick(&dialog, Qt::Key_Escape);
                return QStringLiteral("dialog: Escape");
            case 5: {
                QString text = CloseAWindow(0);
                if (!text.endsWith("refused")) {
                    finding_ = QStringLiteral("the main window closed while the dialog is shown");
                }
                return text;
            }
            case 6:
                dialog.close();
                return QStringLiteral("dialog: window manager's close");
            case 7:
                Click(Cell(Pick(NeuronCount)));  // disabled: nothing happens
                return QStringLiteral("click a cell of the disabled main window");
            default:
                Click(Find<QAbstractButton>(dialog, "OK"));
                return QStringLiteral("dialog: OK");
        }
    }

    // Some text of every kind a user may produce: digits, letters, blanks, signs, control
    // characters, now and then a long run.
    QString RandomText() {
        static const QString pieces[] = {"A", "Z", "q",  "7",    "42",   "07", "99",   "-", ".",
                                         " ", "%", "\t", "\x01", "\x1b", "\r", "\xe9", "AB"};
        QString text;
        const int n = Pick(20) == 0 ? 200 + Pick(20000) : 1 + Pick(4);
        while (text.size() < n) {
            text += pieces[Pick(static_cast<int>(std::size(pieces)))];
        }
        return text.left(n);
    }

    QString TypeInto(const char* name) {
        QLineEdit* box = Box(name);
        Click(box);
        switch (Pick(8)) {
            case 0:
                QTest::keyClick(box, Qt::Key_Backspace);
                return QStringLiteral("backspace in %1").arg(name);
            case 1:
                QTest::keyClick(box, Qt::Key_Return);
                return QStringLiteral("Enter in %1").arg(name);
            case 2:
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                return QStringLiteral("Ctrl+A in %1").arg(name);
            case 3: {
                // A control character (Ctrl+A .. Ctrl+Z) or Escape.
                const int letter = Pick(27);
                if (letter == 26) {
                    QTest::keyClick(box, Qt::Key_Escape);
                } else {
                    QTest::keyClick(box, static_cast<Qt::Key>(Qt::Key_A + letter),
                                    Qt::ControlModifier);
                }
                return QStringLiteral("control key %1 in %2").arg(letter).arg(name);
            }
            case 4: {
                // A character beyond ASCII, as a keyboard layout would send it.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier,
                                QStringLiteral("\u00e9"));
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Eacute, Qt::NoModifier,
                                  QStringLiteral("\u00e9"));
                QApplication::sendEvent(box, &press);
                QApplication::sendEvent(box, &release);
                return QStringLiteral("type e acute into %1").arg(name);
            }
            default: {
                static const char printable[] = "AZq709 -.%,";
                QString text;
                for (int k = 1 + Pick(3); k > 0; --k) {
                    text += QLatin1Char(printable[Pick(static_cast<int>(sizeof printable) - 1)]);
                }
                QTest::keyClicks(box, text);
                return QStringLiteral("type \"%1\" into %2").arg(text, name);
            }
        }
    }

    QString PasteInto(const char* name) {
        QLineEdit* box = Box(name);
        Click(box);
        const QString text = RandomText();
        QGuiApplication::clipboard()->setText(text);
        // The title box takes 32767 characters; pasted over rather than into, it does not grow
        // to where every key costs a layout of the whole line.
        if (box->maxLength() > 2 && box->text().size() > 2000) {
            box->selectAll();
        }
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        return QStringLiteral("paste %1 characters into %2").arg(text.size()).arg(name);
    }

    static void Wheel(QWidget* w, int steps) {
        const QPointF at = QPointF(w->rect().center());
        QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
    }

    std::mt19937 random_;
    std::unique_ptr<AnswerFiles> answers_ = std::make_unique<AnswerFiles>();
    std::unique_ptr<BoxAnswerer> answerer_;
    std::unique_ptr<MainWindowFixture> f_;
    std::unique_ptr<InspectorOpener> opener_;
    std::array<ui::Cell*, NeuronCount> cells_{};
    QHash<QString, QLineEdit*> boxes_;
    ScrollBar* scroll_ = nullptr;
    bool runStarted_ = false;
    bool playStarted_ = false;
    int starts_ = 0;
    QString finding_;  // what broke inside an event loop, where a test cannot fail yet
};

}  // namespace

class RandomUseTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QuietOffscreenNotes();
        InstallFontSubstitutions();
    }

    void Run_data() {
        QTest::addColumn<int>("seed");
        for (const int seed : SeedsToRun()) {
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
        }
    }
    void Run() {
        QFETCH(int, seed);
        RandomUse use(seed);
        std::deque<QString> last;
        const int actions = Actions();
        for (int n = 1; n <= actions; ++n) {
            last.push_back(use.Act());
            if (last.size() > 20) {
                last.pop_front();
            }
            if (n % 5 == 0 || n == actions) {
                const QString broken = use.Broken();
                if (!broken.isEmpty()) {
                    QString record;
                    for (const QString& a : last) {
                        record += "\n  " + a;
                    }
                    QFAIL(qPrintable(QStringLiteral("seed %1, action %2: %3; the last actions:%4")
                                         .arg(seed)
                                         .arg(n)
                                         .arg(broken, record)));
                }
            }
        }
        const QString left = use.StopAll();
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(left)));
        qInfo("seed %d: %d actions, %d message boxes answered, %d starts of the program", seed,
              actions, use.BoxesAnswered(), use.Starts());
    }

    // The findings of earlier random input, replayed: each failed before it was mended.
    void Findings_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("a script's last line leaves the main window deaf")
            << QStringList{"F2", "play learn"};
        QTest::newRow("a malformed line leaves the main window deaf")
            << QStringList{"F2", "play bogus"};
        QTest::newRow("the inspector closed under its menu")
            << QStringList{"F2", "right-click the energy plot", "close the inspector"};
        QTest::newRow("the main window closed under the inspector's menu")
            << QStringList{"F2", "right-click the energy plot", "close the main window"};
        QTest::newRow("a memory whose random source has drawn the most")
            << QStringList{"F2", "Open memory\u2026 with the most draws"};
        QTest::newRow("Open memory offered while the settings dialog is shown")
            << QStringList{"Settings", "F2 in the settings dialog", "right-click the energy plot",
                           "Open memory\u2026 is not offered"};
    }
    void Findings() {
        QFETCH(QStringList, steps);
        RandomUse use(1);
        // Each step runs from the event loop, so that when one opens something that waits in an
        // event loop of its own, the next runs inside that loop, as the user's next act would.
        std::deque<QString> pending(steps.begin(), steps.end());
        QStringList done;
        QString broken;
        std::function<void()> next = [&] {
            if (pending.empty() || !broken.isEmpty()) {
                return;
            }
            done << use.Step(pending.front());
            pending.pop_front();
            broken = use.Broken();
            QTimer::singleShot(0, next);
        };
        QTimer::singleShot(0, next);
        QTRY_VERIFY_WITH_TIMEOUT(pending.empty() || !broken.isEmpty(), 20000);
        QVERIFY2(broken.isEmpty(),
                 qPrintable(QStringLiteral("%1; the steps: %2").arg(broken, done.join(", "))));
        QVERIFY(use.StopAll().isEmpty());
    }
};

QTEST_MAIN(RandomUseTest)
#include "random_use_test.moc"
