#include "ui/frm_inspector.h"

#include <QAction>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "input_block.h"
#include "inspector_plots.h"
#include "lesson_panel.h"
#include "pattern_list.h"
#include "readout.h"
#include "ui/frm_main.h"
#include "ui/frm_settings.h"
#include "weight_pictures.h"

namespace mnemora::ui {
namespace {

// The least time between two drawings of the plots, in milliseconds.
constexpr qint64 PlotsEvery = 100;

const QString EnergyDescription = QStringLiteral(
    "the energy E = -1/2 \u03a3i \u03a3j State(i) \u00b7 Weights(i, j) \u00b7 State(j), summed "
    "over all 156 \u00d7 156 pairs of neurons i and j, the self-weights on the diagonal "
    "included; it reads the states and the weights only, so in continuous mode it is the "
    "energy of the signs, not of the potentials");

const QString NeuronHint = QStringLiteral(
    "Point at a cell of the main window's grid, or at a row of the map, to see the weights "
    "into that neuron.");

QString NeuronCaption(int k) {
    return QStringLiteral("The weights into neuron %1 (row %2, column %3), from each cell:")
        .arg(k)
        .arg(k / GridColumns + 1)
        .arg(k % GridColumns + 1);
}

}  // namespace

frmInspector::frmInspector(frmMain& main) : QWidget(nullptr), main_(main) {
    setObjectName(QStringLiteral("frmInspector"));
    setWindowTitle(QStringLiteral("Inspector"));
    setWindowIcon(main.windowIcon());
    // The main window alone keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Everything stands in a scroll area, so that the window also fits a small screen.
    auto* content = new QWidget;
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    auto* now = new QGroupBox(QStringLiteral("The network now"), content);
    auto* form = new QFormLayout(now);
    auto addReadout = [&](const QString& caption, const QString& name, const QString& description) {
        QLineEdit* readout = NewReadout(now, name, description);
        readout->setMinimumWidth(readout->fontMetrics().horizontalAdvance(QString(26, u'0')));
        auto* label = new QLabel(caption, now);
        label->setBuddy(readout);
        label->setToolTip(description);
        form->addRow(label, readout);
        return readout;
    };
    dynamics_ = addReadout(QStringLiteral("Dynamics:"), QStringLiteral("dynamics"),
                           QStringLiteral("the dynamics that Update runs: mode, timing and "
                                          "time step"));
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
    commands->addSpacing(8);
    commands->addWidget(paceLabel);
    commands->addWidget(pace_);
    commands->addStretch(1);

    patterns_ = new PatternList(content);
    auto* patternsLabel = new QLabel(
        QStringLiteral("Stored patterns, in the order learned (the nearest framed):"), content);
    patternsLabel->setBuddy(patterns_);

    lesson_ = new LessonPanel(
        main_, [this] { return Running(); }, content);

    auto* left = new QVBoxLayout;
    left->addWidget(now);
    left->addLayout(commands);
    left->addWidget(runText_);
    left->addWidget(lesson_);
    left->addWidget(patternsLabel);
    left->addWidget(patterns_, 1);

    plots_ = new InspectorPlots(content);

    weights_ = new WeightMap(content);
    weights_->setObjectName(QStringLiteral("WeightMap"));
    weights_->setAccessibleName(QStringLiteral("weight matrix"));
    weights_->setToolTip(
        QStringLiteral("row i: the weights into neuron i; column j: the weights from neuron j"));
    auto* mapRow = new QHBoxLayout;
    mapRow->addWidget(weights_);
    mapRow->addWidget(new WeightScale(content));
    mapRow->addStretch(1);
    neuron_ = new NeuronWeights(content);
    neuron_->setObjectName(QStringLiteral("NeuronWeights"));
    neuronCaption_ = new QLabel(NeuronHint, content);
    neuronCaption_->setWordWrap(true);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("The weights, 156 \u00d7 156:"), content));
    right->addLayout(mapRow);
    right->addWidget(neuronCaption_);
    right->addWidget(neuron_);
    right->addStretch(1);

    auto* layout = new QHBoxLayout(content);
    layout->addLayout(left, 0);
    layout->addWidget(plots_, 1);
    layout->addLayout(right, 0);
    scroll_->setWidget(content);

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
    // The context menu offers the lessons too.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const auto& [caption, slot] :
         {std::pair{QStringLiteral("Play script\u2026"), &LessonPanel::ChooseScript},
          std::pair{QStringLiteral("Save memory\u2026"), &LessonPanel::ChooseSaveFile},
          std::pair{QStringLiteral("Open memory\u2026"), &LessonPanel::ChooseOpenFile}}) {
        auto* action = new QAction(caption, this);
        connect(action, &QAction::triggered, lesson_, slot);
        addAction(action);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        StopRun();
        lesson_->Pause();
    });

    connect(&main_, &frmMain::Changed, this, &frmInspector::Refresh);
    connect(&main_, &QObject::destroyed, this, [this] {
        // The main window is gone: nothing more may reach it.
        mainGone_ = true;
        lesson_->Abandon();
        timer_.stop();
        plotsDue_.stop();
        if (run_) {
            run_->Cancel();
        }
        if (blocker_ != nullptr) {
            blocker_->Lift();
            blocker_->deleteLater();
            blocker_ = nullptr;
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
    Refresh();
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
    inspection_.Refresh(net, window, Settings());
    const session::Readouts& t = inspection_.Texts();
    SetReadout(dynamics_, t.Dynamics);
    SetReadout(time_, t.Time);
    SetReadout(updates_, t.Updates);
    SetReadout(changedCells_, t.ChangedCells);
    SetReadout(rest_, t.Rest);
    SetReadout(energy_, t.Energy);
    SetReadout(energyChange_, t.EnergyChange);
    patterns_->ShowPatterns(window.Stored, t.Patterns, inspection_.Nearest().Index);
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
    run_.emplace(session::DefaultRestLimit);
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
        timer_.stop();
        return;
    }
    if (!main_.isEnabled()) {
        run_->Cancel();
        EndRun();
        return;
    }
    if (!run_->Beat(main_.Net(), Settings(), [this] { main_.PressUpdate(); })) {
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

void frmInspector::EndRun() {
    timer_.stop();
    if (blocker_ != nullptr) {
        // Possibly called from inside the block's own filter (Escape): lifted now, deleted later.
        blocker_->Lift();
        blocker_->deleteLater();
        blocker_ = nullptr;
    }
    SetReadout(runText_, run_->Text());
    ShowCommands();
    emit RunStopped();
}

bool frmInspector::Running() const {
    return timer_.isActive() || (run_ && !run_->Ended());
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
    StopRun();
    lesson_->Pause();
    event->accept();
}

void frmInspector::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        PlaceBesideMain();
    }
    QWidget::showEvent(event);
}

void frmInspector::PlaceBesideMain() {
    // Beside the main window, the tops of the two client areas level: on its first show a
    // window is placed by its client area, its frame not yet known.
    const QRect frame = main_.frameGeometry();
    QPoint at(frame.right() + 12, main_.geometry().top());
    // The whole content where the screen has room for it, less where it has not; the frame
    // that the window manager adds is taken to be as large as the main window's.
    const QSize border = frame.size() - main_.size();
    QSize size = scroll_->widget()->sizeHint();
    if (const QScreen* screen = main_.screen()) {
        const QRect free = screen->availableGeometry();
        size = size.boundedTo(free.size() - border);
        at.setX(std::max(free.left(),
                         std::min(at.x(), free.right() + 1 - size.width() - border.width())));
        at.setY(std::max(free.top(),
                         std::min(at.y(), free.bottom() + 1 - size.height() - border.height())));
    }
    resize(size);
    move(at);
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
