/*
 * Builds the settings dialog as a view of state_, the session's record of the choices. A change to
 * a mode, timing or time step control goes to a session function that updates the record, and for
 * the mode and time step also receives the network; ShowState then writes the record back to the
 * controls and Changed is emitted. Choices therefore take effect at once, and OK merely ends the
 * dialog. The dialog is not modal: the main window is disabled while it is shown, and OK_Click is
 * the step that enables it again.
 */
#include "ui/frm_settings.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include "ui/classic_controls.h"
#include "ui/platform.h"
#include "ui/window_size.h"
#include "ui/zoom.h"

namespace mnemora::ui {

// No Qt parent is passed, so whoever creates the dialog owns it; mainWindow may be null and is
// tested before use. The window flags ask for a title bar without a close button, which leaves OK
// as the way out.
frmSettings::frmSettings(Network& net, QWidget* mainWindow)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      net_(net),
      mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Settings"));
    setModal(false);
    // The classic default font for controls without a font of their own.
    setFont(SansSerif(8.25, false));
    if (mainWindow != nullptr) {
        setWindowIcon(mainWindow->windowIcon());
    }

    Frame1 = new QGroupBox(QStringLiteral("Update Mode"), this);
    Name(Frame1, QStringLiteral("Frame1"), false);
    Place(Frame1, 240, 120, 4095, 2175);

    OptionDiscrete = new QRadioButton(QStringLiteral("discrete"), Frame1);
    Name(OptionDiscrete, QStringLiteral("OptionDiscrete"), false);
    // Positions are relative to the container: 240, 240 inside Frame1, itself at 240, 120, lies at
    // 480, 360 in the dialog.
    Place(OptionDiscrete, 240, 240, 1095, 495);

    OptionContinous = new QRadioButton(QStringLiteral("continous "), Frame1);
    Name(OptionContinous, QStringLiteral("OptionContinous"), false);
    Place(OptionContinous, 240, 720, 1215, 495);

    TSLabel = new QLabel(QStringLiteral("time step: "), Frame1);
    Name(TSLabel, QStringLiteral("TSLabel"), false);
    Place(TSLabel, 1440, 600, 1095, 375);
    TSLabel->setAlignment(Qt::AlignCenter);
    TSLabel->setFont(SansSerif(9.75, false));
    // Without auto-fill the label would not paint the grey set as its Window colour.
    TSLabel->setAutoFillBackground(true);
    {
        QPalette pal = TSLabel->palette();
        pal.setColor(QPalette::Window, ToQColor(0x00C0C0C0u));
        // Disabled, the caption stays legible on the grey: dark grey rather than the
        // style's light one.
        pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
        TSLabel->setPalette(pal);
    }

    TSText = new TextBox(Frame1);
    Name(TSText, QStringLiteral("TSText"), true);
    TSText->setAccessibleDescription(QStringLiteral("time step"));
    Place(TSText, 2520, 480, 495, 420);
    // The text comes from the record through ShowState; the user changes the step with TSVScroll.
    TSText->setReadOnly(true);
    TSText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TSText->setMaxLength(3);
    TSText->setFont(SansSerif(12, true));
    {
        QPalette pal = TSText->palette();
        pal.setColor(QPalette::Base, ToQColor(0x00FFFFFFu));
        TSText->setPalette(pal);
    }

    // A scroll bar holds whole numbers, so it counts tenths of the time step. It starts at the
    // record's value.
    TSVScroll =
        new ScrollBar(Frame1, session::TimeStepBarMin, session::TimeStepBarMax, state_.TimeStepBar);
    Name(TSVScroll, QStringLiteral("TSVScroll"), true);
    TSVScroll->setAccessibleDescription(QStringLiteral("time step in tenths"));
    Place(TSVScroll, 3120, 480, 615, 495);

    Frame3 = new QGroupBox(Frame1);
    Name(Frame3, QStringLiteral("Frame3"), false);
    // Fills the lower left corner of Frame1: 1080 + 1095 = 2175, the height of Frame1.
    Place(Frame3, 0, 1080, 2055, 1095);

    OptionSequential = new QRadioButton(QStringLiteral("sequential"), Frame3);
    Name(OptionSequential, QStringLiteral("OptionSequential"), false);
    Place(OptionSequential, 240, 240, 1215, 255);

    OptionParallel = new QRadioButton(QStringLiteral("parallel"), Frame3);
    Name(OptionParallel, QStringLiteral("OptionParallel"), false);
    Place(OptionParallel, 240, 600, 1095, 375);

    Frame2 = new QGroupBox(QStringLiteral("Training Rule"), this);
    Name(Frame2, QStringLiteral("Frame2"), false);
    Place(Frame2, 240, 2640, 1815, 1215);

    OptionHebb = new QRadioButton(QStringLiteral("Hebb"), Frame2);
    Name(OptionHebb, QStringLiteral("OptionHebb"), false);
    Place(OptionHebb, 240, 240, 735, 375);
    // Set here because ShowState does not touch the training rule. With Option2 disabled below,
    // the user cannot change it.
    OptionHebb->setChecked(true);

    Option2 = new QRadioButton(QStringLiteral("Diterich-Opper"), Frame2);
    Name(Option2, QStringLiteral("Option2"), false);
    Place(Option2, 240, 720, 1455, 375);
    Option2->setEnabled(false);

    OK = new QPushButton(QStringLiteral("OK"), this);
    Name(OK, QStringLiteral("OK"), false);
    Place(OK, 4200, 3360, 1095, 495);
    OK->setFont(SansSerif(12, true));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed in
    // another control would then trigger OK.
    OK->setAutoDefault(false);
    OK->setDefault(false);

    // One exclusive group per container. Qt's automatic exclusivity would take the timing
    // buttons, which stand inside Frame1's frame Frame3, into the mode group as well.
    for (const auto& [first, second] :
         {std::pair{OptionDiscrete, OptionContinous}, std::pair{OptionSequential, OptionParallel},
          std::pair{OptionHebb, Option2}}) {
        // Owned by the dialog, so the group stays in force after the loop ends.
        auto* group = new QButtonGroup(this);
        group->setExclusive(true);
        group->addButton(first);
        group->addButton(second);
    }

    // Focus order: OK, the mode, the training rule, the time step, the timing.
    QWidget* order[] = {OK,        OptionDiscrete, OptionContinous,  OptionHebb,    Option2,
                        TSVScroll, TSText,         OptionSequential, OptionParallel};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }

    // The controls show the dialog's initial state, which the session's record holds.
    ShowState();
    // A button that becomes selected runs its steps in the session.
    for (const auto& [button, mode] : {std::pair{OptionDiscrete, UpdateMode::Discrete},
                                       std::pair{OptionContinous, UpdateMode::Continuous}}) {
        // Connected after ShowState, so the initial selection does not count as a click. A change
        // of choice fires toggled twice, with false for the button left and true for the one
        // chosen; testing `on` runs the step once.
        connect(button, &QRadioButton::toggled, this, [this, mode = mode](bool on) {
            if (on) {
                OptionMode_Click(mode);
            }
        });
    }
    for (const auto& [button, timing] : {std::pair{OptionSequential, UpdateTiming::Sequential},
                                         std::pair{OptionParallel, UpdateTiming::Parallel}}) {
        // The init capture copies the value into the lambda, which outlives the loop variable; a
        // plain capture of a structured binding is not allowed before C++20.
        connect(button, &QRadioButton::toggled, this, [this, timing = timing](bool on) {
            if (on) {
                OptionTiming_Click(timing);
            }
        });
    }
    connect(TSVScroll, &ScrollBar::Change, this, &frmSettings::TSVScroll_Change);
    connect(OK, &QPushButton::clicked, this, &frmSettings::OK_Click);

    // Left 2655, top 1725; 5655 by 4050 outside. The margin for a grown client area is the
    // one at its left edge.
    move(Twips(2655), Twips(1725));
    new OuterSize(this,  // owned by the window
                  QSize(5655, 4050), 240);
}

frmSettings::~frmSettings() = default;

// One button of the pair is always selected once the constructor has run ShowState, so false means
// sequential.
bool frmSettings::ParallelSelected() const {
    return OptionParallel->isChecked();
}

bool frmSettings::DiscreteSelected() const {
    return OptionDiscrete->isChecked();
}

// OK gets the focus on the first showing; later ones keep the focus where the user left it.
void frmSettings::ShowSettings() {
    if (!shownBefore_) {
        shownBefore_ = true;
        OK->setFocus();
    }
    // winId forces the native window into being; before that windowHandle() may be null. The same
    // is done for the main window, so that the dialog can be tied to it before it appears and stay
    // above it.
    winId();
    if (mainWindow_ != nullptr && windowHandle() != nullptr) {
        mainWindow_->winId();
        windowHandle()->setTransientParent(mainWindow_->windowHandle());
    }
    RequestTitleOnlyFrame(this);
    SkipTaskbar(this);
    show();
    raise();
    activateWindow();
}

// Escape in a QDialog ends here, as does closing a visible one. Hiding the dialog at this point
// would leave the main window disabled, so nothing is done and the dialog stays open until OK.
void frmSettings::reject() {}

// Does not check percent itself; frmMain passes on a zoom it has already accepted.
void frmSettings::SetZoom(int percent) {
    ZoomWindow(this, percent);
}

void frmSettings::changeEvent(QEvent* event) {
    // The dialog has no minimise button, but some window managers offer one anyway; a
    // minimised dialog would leave the main window disabled with nothing to click.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // Clears just the minimised bit and keeps the other states. The call raises another state
        // change, but the bit is gone by then, so it does not repeat.
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    QDialog::changeEvent(event);
}

// The whole record is shown again, not just the mode, because the time step controls are enabled
// or disabled from it as well.
void frmSettings::OptionMode_Click(UpdateMode mode) {
    session::ClickMode(state_, net_, mode);
    ShowState();
    emit Changed();
}

void frmSettings::OptionTiming_Click(UpdateTiming timing) {
    session::ClickTiming(state_, timing);
    ShowState();
    emit Changed();
}

// ShowState sets the bar from the record afterwards, so bar and text agree with what the session
// stored.
void frmSettings::TSVScroll_Change() {
    session::MoveTimeStepBar(state_, net_, TSVScroll->Value());
    ShowState();
    emit Changed();
}

// Handlers can call this without starting themselves again: setChecked on the selected button and
// SetValue with the current value emit nothing. Only setChecked(true) is used, since an exclusive
// group deselects the other button itself and does not let its selected one be switched off.
void frmSettings::ShowState() {
    (state_.Mode == UpdateMode::Discrete ? OptionDiscrete : OptionContinous)->setChecked(true);
    (state_.Timing == UpdateTiming::Parallel ? OptionParallel : OptionSequential)->setChecked(true);
    TSLabel->setEnabled(state_.TimeStepEnabled);
    TSText->setText(QString::fromStdString(state_.TimeStepText));
    TSText->setEnabled(state_.TimeStepEnabled);
    TSVScroll->setEnabled(state_.TimeStepEnabled);
    TSVScroll->SetValue(state_.TimeStepBar);
}

// The main window is enabled before the dialog hides, so that it can become active in its place.
// Dismissed comes last because its handler sets the focus in that window. The dialog is only
// hidden and keeps its state for the next showing.
void frmSettings::OK_Click() {
    if (mainWindow_ != nullptr) {
        mainWindow_->setEnabled(true);
    }
    hide();
    emit Dismissed();
}

}  // namespace mnemora::ui
