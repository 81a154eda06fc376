#include "ui/frm_inspector.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "adaptive_pages.h"
#include "engine/dense_memory.h"
#include "focus_mark.h"
#include "input_block.h"
#include "inspector_placement.h"
#include "inspector_plots.h"
#include "lesson_panel.h"
#include "memory_box.h"
#include "pattern_list.h"
#include "readout.h"
#include "session/lab_choices.h"
#include "session/lessons.h"
#include "session/memory_choice.h"
#include "session/neuron_numbers.h"
#include "ui/frm_main.h"
#include "ui/frm_settings.h"
#include "ui/zoom.h"
#include "weight_pictures.h"

namespace mnemora::ui {
namespace {

// The size the inspector takes where the screen has room for it: its plots grow with it.
constexpr QSize WantedSize(1400, 1000);

// How often, and how many times, the first show looks at the frame the window manager gives:
// for ten seconds, as a busy machine's window manager can take seconds to frame a new window,
// and can frame it once more when it has read all its hints.
constexpr int FrameCheckEvery = 100;
constexpr int FrameChecks = 100;

// The frame around a window's client area, as the toolkit reports it: none before the window
// manager has framed it. Asked of the native window, which follows the window manager's word:
// the widget's own frame changes only when the window next moves or resizes.
QMargins FrameOf(const QWidget& window) {
    if (const QWindow* native = window.windowHandle(); native != nullptr) {
        return native->frameMargins();
    }
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

// The least time between two drawings of the plots, in milliseconds.
constexpr qint64 PlotsEvery = 100;

const QString EnergyDescription = QStringLiteral(
    "the energy E = -1/2 \u03a3i \u03a3j State(i) \u00b7 Weights(i, j) \u00b7 State(j), summed "
    "over all 156 \u00d7 156 pairs of neurons i and j, the self-weights on the diagonal "
    "included; it reads the states and the weights only, so in continuous mode it is the "
    "energy of the signs, not of the potentials");

// The energy readout's caption and description under each memory.
struct EnergyWords {
    QString caption;
    QString description;
};

EnergyWords EnergyWordsOf(const session::LabChoices& choices) {
    if (!choices.Dense) {
        return {QStringLiteral("Energy:"), EnergyDescription};
    }
    switch (choices.Dense->Function) {
        case DenseFunction::Exponential:
            return {
                QStringLiteral("ln(−E):"),
                QStringLiteral("the dense exponential memory's energy E = −Σμ e^(b mμ) "
                               "runs far beyond what a number holds, so this is its scale ln(−E) = "
                               "ln Σμ e^(b mμ), mμ the overlap with pattern μ "
                               "(— with no pattern stored); its change is the log of the ratio")};
        case DenseFunction::Modern:
            return {QStringLiteral("Energy:"),
                    QStringLiteral("the modern memory's energy of its continuous state v: "
                                   "−(1/β) ln Σμ e^(β ξμ·v) + v·v/2 "
                                   "+ (1/β) ln P + N/2")};
        default:
            break;
    }
    return {QStringLiteral("Energy:"),
            QStringLiteral("the dense polynomial memory's energy E = −Σμ F(mμ), "
                           "F(x) = xⁿ (or max(x, 0)ⁿ rectified), mμ the overlap of "
                           "the grid with stored pattern μ, exact")};
}

const QString NeuronHint = QStringLiteral(
    "Point at a cell of the main window's grid, or at a row of the map, to see the weights "
    "into that neuron.");

QString NeuronCaption(int k) {
    return QStringLiteral("The weights into %1, from each cell:")
        .arg(QString::fromStdString(session::NeuronCaption(k)));
}

}  // namespace

frmInspector::frmInspector(frmMain& main) : QWidget(nullptr), main_(main) {
    setObjectName(QStringLiteral("frmInspector"));
    setWindowTitle(QStringLiteral("Inspector"));
    setWindowIcon(main.windowIcon());
    // The main window alone keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Everything stands in a scroll area, so that the window also fits a screen too small for
    // it at a large zoom; where it fits, nothing scrolls.
    auto* content = new QWidget;
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    auto* now = new QGroupBox(QStringLiteral("The network now"), content);
    auto* form = new QFormLayout(now);
    form->setVerticalSpacing(2);
    auto addReadout = [&](const QString& caption, const QString& name, const QString& description) {
        QLineEdit* readout = NewReadout(now, name, description);
        auto* label = new QLabel(caption, now);
        label->setBuddy(readout);
        label->setToolTip(description);
        form->addRow(label, readout);
        return readout;
    };
    {
        // The longest readout ("continuous, sequential, time step 0.1") stands under its label.
        const QString description =
            QStringLiteral("the dynamics that Update runs: mode, timing and time step");
        dynamics_ = NewReadout(now, QStringLiteral("dynamics"), description);
        auto* label = new QLabel(QStringLiteral("Dynamics:"), now);
        label->setBuddy(dynamics_);
        label->setToolTip(description);
        form->addRow(label);
        form->addRow(dynamics_);
    }
    time_ = addReadout(QStringLiteral("Time:"), QStringLiteral("time"),
                       QStringLiteral("the model time since the last letter, noise or Reset"));
    updates_ = addReadout(QStringLiteral("Updates:"), QStringLiteral("updates"),
                          QStringLiteral("the Updates since the last letter, noise or Reset"));
    changedCells_ = addReadout(QStringLiteral("Changed cells:"), QStringLiteral("changed cells"),
                               QStringLiteral("the cells that the last Update changed"));
    rest_ = addReadout(QStringLiteral("Where it stands:"), QStringLiteral("rest"),
                       QStringLiteral("at rest (fixed point) when one more Update would change "
                                      "nothing, 2-cycle when two would bring it back, moving "
                                      "otherwise; found on a copy of the network"));
    energy_ = addReadout(QStringLiteral("Energy:"), QStringLiteral("energy"), EnergyDescription);
    energyLabel_ = qobject_cast<QLabel*>(form->labelForField(energy_));
    energyChange_ = addReadout(QStringLiteral("Energy change:"), QStringLiteral("energy change"),
                               QStringLiteral("the energy after the last Update less the energy "
                                              "before it; \u2014 when it is not known"));

    step_ = new QPushButton(QStringLiteral("Step"), content);
    step_->setObjectName(QStringLiteral("Step"));
    step_->setToolTip(QStringLiteral("one Update, as the main window's Update button"));
    runButton_ = new QPushButton(QStringLiteral("Run to rest"), content);
    runButton_->setObjectName(QStringLiteral("RunToRest"));
    runButton_->setToolTip(QStringLiteral(
        "presses Update until a fixed point, a 2-cycle or 200 Updates; press again, or Escape, "
        "to stop"));
    pace_ = new QSpinBox(content);
    pace_->setObjectName(QStringLiteral("Pace"));
    pace_->setAccessibleName(QStringLiteral("Updates a second"));
    pace_->setRange(1, 100);
    pace_->setValue(DefaultPace);
    auto* paceLabel = new QLabel(QStringLiteral("Updates a second:"), content);
    paceLabel->setBuddy(pace_);
    runText_ = NewReadout(content, QStringLiteral("run"),
                          QStringLiteral("what Run to rest is doing, or why it stopped"));
    auto* commands = new QHBoxLayout;
    commands->addWidget(step_);
    commands->addWidget(runButton_);
    commands->addStretch(1);
    auto* pace = new QHBoxLayout;
    pace->addWidget(paceLabel);
    pace->addWidget(pace_);
    pace->addStretch(1);

    // The zoom of every window, for the back of the room (zoom.h).
    zoom_ = new QComboBox(content);
    zoom_->setObjectName(QStringLiteral("Zoom"));
    zoom_->setAccessibleName(QStringLiteral("zoom"));
    zoom_->setToolTip(
        QStringLiteral("draws all three windows larger, text, cells and plots "
                       "alike, for the run"));
    for (const int step : ZoomSteps) {
        zoom_->addItem(QStringLiteral("%1 %").arg(step), step);
    }
    zoom_->setCurrentIndex(zoom_->findData(main_.Zoom()));
    auto* zoomLabel = new QLabel(QStringLiteral("Zoom:"), content);
    zoomLabel->setBuddy(zoom_);
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(zoomLabel);
    zoomRow->addWidget(zoom_);
    zoomRow->addStretch(1);

    // The run's memory: its rule and field, beside the readouts that follow it.
    memory_ = new MemoryBox(main_, content);

    auto* left = new QVBoxLayout;
    left->addWidget(now);
    left->addLayout(commands);
    left->addLayout(pace);
    left->addWidget(runText_);
    left->addLayout(zoomRow);
    left->addWidget(memory_);
    left->addStretch(1);

    lesson_ = new LessonPanel(
        main_, [this] { return Running(); },
        session::LessonFolders(QCoreApplication::applicationDirPath().toStdString(),
                               MNEMORA_SOURCE_DIR),
        content);
    // Every Update of a line a point of the plots, not only the line's last.
    lesson_->OnUpdate = [this] {
        if (!mainGone_) {
            inspection_.Observe(main_.SessionNow());
        }
    };

    // Below them the pages, in tabs or side by side as the room allows.
    plots_ = new InspectorPlots(content);

    auto* patternsPage = new QWidget(content);
    patterns_ = new PatternList(patternsPage);
    auto* patternsLabel = new WrappedLabel(
        QStringLiteral("Stored patterns, in the order learned (the nearest framed):"), 1,
        patternsPage);
    patternsLabel->setBuddy(patterns_);
    auto* patternsLayout = new QVBoxLayout(patternsPage);
    patternsLayout->setContentsMargins(4, 4, 4, 4);
    patternsLayout->addWidget(patternsLabel);
    patternsLayout->addWidget(patterns_, 1);

    auto* weightsPage = new QWidget(content);
    weights_ = new WeightMap(weightsPage);
    weights_->setObjectName(QStringLiteral("WeightMap"));
    weights_->setAccessibleName(QStringLiteral("weight matrix"));
    weights_->setToolTip(
        QStringLiteral("row i: the weights into neuron i; column j: the weights from neuron j"));
    neuron_ = new NeuronWeights(weightsPage);
    neuron_->setObjectName(QStringLiteral("NeuronWeights"));
    neuronCaption_ = new WrappedLabel(NeuronHint, 4, weightsPage);

    neuronCaption_->setObjectName(QStringLiteral("NeuronCaption"));
    auto* neuronColumn = new QVBoxLayout;
    neuronColumn->addWidget(neuronCaption_);
    neuronColumn->addWidget(neuron_);
    neuronColumn->addStretch(1);
    auto* weightsLayout = new QGridLayout(weightsPage);
    weightsLayout->setContentsMargins(4, 4, 4, 4);
    weightsLayout->addWidget(
        new QLabel(QStringLiteral("The weights, 156 \u00d7 156:"), weightsPage), 0, 0, 1, 2);
    weightsLayout->addWidget(weights_, 1, 0);
    weightsLayout->addWidget(new WeightScale(weightsPage), 1, 1);
    weightsLayout->addLayout(neuronColumn, 1, 2);
    weightsLayout->setColumnStretch(2, 1);
    weightsLayout->setRowStretch(1, 1);

    pages_ = new AdaptivePages(content);
    pages_->AddPage(plots_, QStringLiteral("Plots"));
    pages_->AddPage(patternsPage, QStringLiteral("Stored patterns"));
    pages_->AddPage(weightsPage, QStringLiteral("Weights"));

    auto* top = new QHBoxLayout;
    top->addLayout(left, 0);
    top->addWidget(lesson_, 1);
    auto* layout = new QVBoxLayout(content);
    layout->addLayout(top, 0);
    layout->addWidget(pages_, 1);
    scroll_->setWidget(content);

    // The Tab key in the order the controls stand, and a mark a projector shows on the one
    // that has the focus.
    setTabOrder(step_, runButton_);
    setTabOrder(runButton_, pace_);
    setTabOrder(pace_, zoom_);
    setTabOrder(zoom_, memory_->FirstInOrder());
    setTabOrder(memory_->LastInOrder(), lesson_->FirstInOrder());
    setTabOrder(lesson_->LastInOrder(), pages_->Tabs()->tabBar());
    setTabOrder(pages_->Tabs()->tabBar(), patterns_);
    new FocusMark(content);

    plotsDue_.setSingleShot(true);
    plotsDue_.setInterval(0);
    connect(&plotsDue_, &QTimer::timeout, this, [this] {
        plots_->ShowTrace(inspection_);
        lastPlots_.start();
    });
    timer_.setInterval(1000 / DefaultPace);
    connect(&timer_, &QTimer::timeout, this, &frmInspector::Tick);
    connect(step_, &QPushButton::clicked, this, &frmInspector::Step);
    connect(runButton_, &QPushButton::clicked, this, &frmInspector::RunToRest);
    connect(pace_, &QSpinBox::valueChanged, this, &frmInspector::SetPace);
    connect(weights_, &WeightMap::Pointed, this, &frmInspector::ShowNeuron);
    connect(lesson_, &LessonPanel::PlayingChanged, this, &frmInspector::ShowCommands);
    // The context menu offers the lessons too; it pops up without waiting (frm_main.h). The
    // spin boxes' and scroll bars' own menus would wait in an event loop of their own: theirs is
    // this one.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &frmInspector::ShowMenu);
    for (QWidget* waiting : findChildren<QAbstractSpinBox*>()) {
        waiting->setContextMenuPolicy(Qt::NoContextMenu);
    }
    for (QWidget* waiting : findChildren<QScrollBar*>()) {
        waiting->setContextMenuPolicy(Qt::NoContextMenu);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        StopRun();
        lesson_->Pause();
    });

    connect(&main_, &frmMain::Changed, this, &frmInspector::Refresh);
    // The zoom is the main window's; this window follows it, and goes beside it again.
    connect(zoom_, &QComboBox::activated, this, [this](int index) {
        if (!mainGone_) {
            main_.SetZoom(zoom_->itemData(index).toInt());
        }
    });
    connect(&main_, &frmMain::ZoomChanged, this, &frmInspector::FollowZoom);
    connect(&main_, &QObject::destroyed, this, [this] {
        // The main window is gone: nothing more may reach it.
        mainGone_ = true;
        lesson_->Abandon();
        plotsDue_.stop();
        if (run_) {
            run_->Cancel();
        }
        LiftBlock();
        timer_.stop();
        if (menu_ != nullptr) {
            menu_->close();
        }
        hide();
        deleteLater();
    });
    main_.installEventFilter(this);
    for (int k = 0; k < NeuronCount; ++k) {
        if (QWidget* cell = main_.findChild<QWidget*>(QStringLiteral("Picture1_%1").arg(k))) {
            cell->installEventFilter(this);
            cells_.insert(cell, k);
        }
    }
    Zoomed(DesignZoom);
    ZoomWindow(this, main_.Zoom());
    Refresh();
}

void frmInspector::Zoomed(int) {
    // The least widths that come from the texts they must hold, in the fonts the zoom has set.
    for (QLineEdit* readout : {time_, updates_, changedCells_, rest_, energy_, energyChange_}) {
        readout->setMinimumWidth(readout->fontMetrics().horizontalAdvance(QString(22, u'0')));
    }
    dynamics_->setMinimumWidth(dynamics_->fontMetrics().horizontalAdvance(
                                   QStringLiteral("continuous, sequential, time step 0.1")) +
                               8);
    neuronCaption_->setMinimumWidth(neuron_->sizeHint().width() +
                                    neuronCaption_->fontMetrics().averageCharWidth() * 6);
}

void frmInspector::FollowZoom(int percent) {
    ZoomWindow(this, percent);
    const QSignalBlocker quiet(zoom_);
    zoom_->setCurrentIndex(zoom_->findData(percent));
    if (isVisible()) {
        scroll_->widget()->layout()->activate();
        PlaceBesideMain();
    }
}

frmInspector::~frmInspector() {
    timer_.stop();
    delete blocker_;
}

session::SettingsDialog frmInspector::Settings() const {
    // Before the dialog exists its record is the default one, which is how it comes into being.
    return main_.SettingsCreated() ? main_.Settings().State() : session::SettingsDialog{};
}

void frmInspector::WatchSettings() {
    if (!mainGone_ && !settingsWatched_ && main_.SettingsCreated()) {
        connect(&main_.Settings(), &frmSettings::Changed, this, &frmInspector::Refresh);
        settingsWatched_ = true;
    }
}

void frmInspector::Refresh() {
    if (mainGone_) {
        return;
    }
    WatchSettings();
    const Network& net = main_.Net();
    const session::MainWindow& window = main_.State();
    inspection_.Refresh(main_.SessionNow());
    memory_->ShowChoice();
    const EnergyWords words = EnergyWordsOf(main_.Choices());
    if (energyLabel_ != nullptr && energyLabel_->text() != words.caption) {
        energyLabel_->setText(words.caption);
    }
    if (energy_->toolTip() != words.description) {
        energy_->setToolTip(words.description);
        if (energyLabel_ != nullptr) {
            energyLabel_->setToolTip(words.description);
        }
    }
    const session::Readouts& t = inspection_.Texts();
    SetReadout(dynamics_, t.Dynamics);
    SetReadout(time_, t.Time);
    SetReadout(updates_, t.Updates);
    SetReadout(changedCells_, t.ChangedCells);
    SetReadout(rest_, t.Rest);
    SetReadout(energy_, t.Energy);
    SetReadout(energyChange_, t.EnergyChange);
    // The last run's text goes once a letter, noise, Reset or a new start has begun another
    // count of Updates.
    if (run_) {
        SetReadout(runText_, run_->ReadoutText(window));
    }
    patterns_->ShowPatterns(window.Stored, t.PatternNames, t.Patterns, inspection_.Nearest().Index);
    // The plots cost the most: drawn once the main window has shown the command's result, for
    // every refresh since in one go.
    if (!plotsDue_.isActive()) {
        // At most ten times a second: with many stored patterns the plots cost more than the
        // Updates of a fast run, and a later drawing shows every refresh since.
        const qint64 since = lastPlots_.isValid() ? lastPlots_.elapsed() : PlotsEvery;
        plotsDue_.start(static_cast<int>(std::max<qint64>(0, PlotsEvery - since)));
    }
    if (weights_->ShowWeights(net) && neuron_->Neuron() >= 0) {
        neuron_->ShowNeuron(net, neuron_->Neuron());
    }
    ShowCommands();
}

void frmInspector::ShowCommands() {
    const bool running = Running();
    const bool usable = !mainGone_ && main_.isEnabled() && !lesson_->Playing();
    step_->setEnabled(usable && !running);
    memory_->setEnabled(usable && !running);
    runButton_->setEnabled(running || usable);
    runButton_->setText(running ? QStringLiteral("Stop") : QStringLiteral("Run to rest"));
    if (!mainGone_) {
        lesson_->ShowCommands();
    }
}

void frmInspector::Step() {
    if (!mainGone_ && !Running() && main_.isEnabled() && !lesson_->Playing()) {
        main_.PressUpdate();
    }
}

bool frmInspector::BlocksInput(const QWidget* window) const {
    if (mainGone_) {
        return false;
    }
    return window == &main_ ||
           (main_.SettingsCreated() && window == static_cast<const QWidget*>(&main_.Settings()));
}

void frmInspector::RunToRest() {
    if (Running()) {
        StopRun();
        return;
    }
    if (mainGone_ || !main_.isEnabled() || lesson_->Playing()) {
        return;
    }
    if (const std::string refused = session::UpdateProblem(main_.SessionNow()); !refused.empty()) {
        // The chosen memory takes no Update now: the run says why instead of starting.
        SetReadout(runText_, refused);
        return;
    }
    run_.emplace(main_.State(), session::DefaultRestLimit);
    blocker_ = new InputBlock([this](const QWidget* window) { return BlocksInput(window); },
                              [this] { StopRun(); });
    ShowCommands();
    Tick();
    if (Running()) {
        timer_.start();
        ShowCommands();
    }
}

void frmInspector::Tick() {
    if (!run_ || run_->Ended() || mainGone_) {
        if (run_ && !run_->Ended()) {
            run_->Cancel();
        }
        if (run_) {
            EndRun();
        }
        timer_.stop();
        return;
    }
    if (!main_.isEnabled()) {
        run_->Cancel();
        EndRun();
        return;
    }
    if (!run_->Beat([this] { return session::RestWith(main_.SessionNow()); },
                    [this] { main_.PressUpdate(); })) {
        EndRun();
        return;
    }
    SetReadout(runText_, run_->Text());
}

void frmInspector::StopRun() {
    if (run_ && !run_->Ended()) {
        run_->Cancel();
        EndRun();
    }
}

void frmInspector::LiftBlock() {
    if (blocker_ != nullptr) {
        // Possibly called from inside the block's own filter (Escape): lifted now, deleted later.
        blocker_->Lift();
        blocker_->deleteLater();
        blocker_ = nullptr;
    }
}

void frmInspector::EndRun() {
    // Every way a run ends comes here: the hold on the windows is lifted with it.
    timer_.stop();
    const bool wasBlocking = blocker_ != nullptr;
    LiftBlock();
    if (mainGone_) {
        return;
    }
    SetReadout(runText_, run_->Text());
    ShowCommands();
    if (wasBlocking) {
        emit RunStopped();
    }
}

bool frmInspector::Running() const {
    return run_ && !run_->Ended();
}

QString frmInspector::RunText() const {
    return runText_->text();
}

void frmInspector::SetPace(int updatesPerSecond) {
    const int pace = std::clamp(updatesPerSecond, 1, 100);
    if (pace_->value() != pace) {
        pace_->setValue(pace);  // comes back here through valueChanged
        return;
    }
    timer_.setInterval(1000 / pace);
}

void frmInspector::SetTickInterval(int milliseconds) {
    timer_.setInterval(std::max(0, milliseconds));
}

void frmInspector::ShowNeuron(int k) {
    if (mainGone_ || k < 0 || k >= NeuronCount) {
        return;
    }
    neuron_->ShowNeuron(main_.Net(), k);
    neuronCaption_->setText(NeuronCaption(k));
}

int frmInspector::ShownNeuron() const {
    return neuron_->Neuron();
}

QLineEdit* frmInspector::PatternReadout(int n) const {
    return patterns_->Readout(n);
}

void frmInspector::closeEvent(QCloseEvent* event) {
    // Whatever the inspector runs or asks ends with it; the opener deletes it later.
    StopRun();
    lesson_->Pause();
    lesson_->CloseDialog();
    if (menu_ != nullptr) {
        menu_->close();
    }
    event->accept();
    emit Closed();
}

QMenu* frmInspector::Menu() const {
    return menu_;
}

void frmInspector::ShowMenu(const QPoint& position) {
    if (mainGone_) {
        return;
    }
    if (menu_ != nullptr) {
        menu_->close();
    }
    // Made for this request, with the entries that can run now, and popped up: the answer
    // comes through an entry's signal, never from a loop waiting here.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("InspectorContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    struct Entry {
        QString caption;
        bool enabled;
        void (LessonPanel::*slot)();
    };
    lesson_->AddLessonEntries(menu);
    for (const Entry& entry : {Entry{QStringLiteral("Play script\u2026"),
                                     lesson_->CanChooseScript(), &LessonPanel::ChooseScript},
                               Entry{QStringLiteral("Save memory\u2026"), lesson_->CanSave(),
                                     &LessonPanel::ChooseSaveFile},
                               Entry{QStringLiteral("Open memory\u2026"), lesson_->CanOpen(),
                                     &LessonPanel::ChooseOpenFile}}) {
        QAction* action = menu->addAction(entry.caption);
        action->setEnabled(entry.enabled);
        connect(action, &QAction::triggered, lesson_, entry.slot);
    }
    menu_ = menu;
    menu->popup(mapToGlobal(position));
}

void frmInspector::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        PlaceBesideMain();
        QTimer::singleShot(FrameCheckEvery, this, &frmInspector::FrameCheck);
    }
    QWidget::showEvent(event);
}

void frmInspector::PlaceBesideMain() {
    if (mainGone_) {
        return;  // nothing to stand beside
    }
    const QScreen* screen = main_.screen();
    if (screen == nullptr) {
        return;
    }
    PlacementInput input;
    input.Available = screen->availableGeometry();
    input.MainFrame = main_.frameGeometry();
    // Before the window manager has framed this window, its frame is taken to be the main
    // window's; once it has, the real one (frameKnown_).
    input.Frame = FrameOf(frameKnown_ ? static_cast<const QWidget&>(*this) : main_);
    placedFrame_ = input.Frame;
    // What must show without scrolling, and what it would like; the scroll area holds it.
    const QWidget& content = *scroll_->widget();
    input.Least = content.minimumSizeHint();
    // As much of the room beside the main window as a plot can use.
    input.Wanted = content.sizeHint().expandedTo(input.Least).expandedTo(WantedSize);
    const Placement placement = PlaceInspector(input);

    setGeometry(placement.Client);
}

void frmInspector::FrameCheck() {
    // The window manager frames the window some time after it is shown, and says so only by
    // the frame the toolkit then reports: looked at for a while, and placed again by each
    // frame other than the one the placement reckoned with. Once the main window is gone,
    // there is nothing to place it beside; a window maximized or full screen stays so.
    if (mainGone_) {
        return;
    }
    // While the window manager reparents the window, the toolkit can report for a moment a
    // frame smaller than the window, which is none.
    const QMargins frame = FrameOf(*this);
    if (frame != QMargins() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 &&
        frame.bottom() >= 0) {
        frameKnown_ = true;
        if (frame != placedFrame_ && !isMaximized() && !isFullScreen()) {
            PlaceBesideMain();
        }
    }
    if (++frameChecks_ < FrameChecks) {
        QTimer::singleShot(FrameCheckEvery, this, &frmInspector::FrameCheck);
    }
}

bool frmInspector::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &main_) {
        if (event->type() == QEvent::EnabledChange) {
            ShowCommands();
            // The Settings button disables the window just before it makes the dialog.
            QMetaObject::invokeMethod(this, &frmInspector::WatchSettings, Qt::QueuedConnection);
        }
        return false;
    }
    const auto cell = cells_.constFind(watched);
    if (cell != cells_.constEnd() &&
        (event->type() == QEvent::Enter || event->type() == QEvent::MouseButtonPress)) {
        ShowNeuron(cell.value());
    }
    return false;
}

}  // namespace mnemora::ui
