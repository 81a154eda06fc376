/*
 * Builds the main window in code and joins its controls to the session functions. A press, click
 * or key calls a handler, which hands net_ and main_ to the session, lets it change them, and then
 * copies the results back through the Show methods; main_ is the source of what the widgets
 * display, not the other way round. Commands that depend on the settings pass a Session, which
 * also carries the dialog's state. The dialog is created on first need, and the window stays
 * disabled from "Settings" until the dialog's OK. The controls must exist before Form_Load,
 * because the Show methods dereference them.
 */
#include "ui/frm_main.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "session/memory_choice.h"
#include "ui/classic_controls.h"
#include "ui/frm_settings.h"
#include "ui/window_size.h"
#include "ui/zoom.h"

namespace mnemora::ui {
namespace {

// The window's back colour, &H0080FFFF&: light yellow.
constexpr Colour BackColour = 0x0080FFFFu;

// The Qt parent owns the box, so the raw pointers the window keeps need no delete. A text box has
// no caption, hence the accessible name.
TextBox* NewTextBox(QWidget* parent, const QString& name, qreal points, bool bold) {
    auto* box = new TextBox(parent);
    Name(box, name, true);
    box->setFont(SansSerif(points, bold));
    return box;
}

QPushButton* NewButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    Name(button, name, false);
    button->setFont(SansSerif(12, true));
    button->setAutoDefault(false);
    return button;
}

// Callers pass the horizontal alignment; the top alignment is added here. Without auto-fill the
// label would not paint the Window colour set below.
QLabel* NewLabel(QWidget* parent, const QString& name, const QString& caption, qreal points,
                 Qt::Alignment alignment) {
    auto* label = new QLabel(caption, parent);
    Name(label, name, false);
    label->setFont(SansSerif(points, true));
    label->setAlignment(alignment | Qt::AlignTop);
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, ToQColor(BackColour));
    label->setPalette(pal);
    return label;
}

// Base is the palette role a line edit paints behind its text, so changing Window instead would
// leave the box as it was. The palette is copied, altered and set back to keep its other roles.
void SetBase(QWidget* w, Colour colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, ToQColor(colour));
    w->setPalette(pal);
}

QString ToQString(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

QIcon ProgramIcon() {
    return QIcon(QStringLiteral(":/mnemora/mnemora.png"));
}

// net and random are held by reference and must outlive the window. The body goes in a fixed
// order: controls, focus order, connections, then the first load.
frmMain::frmMain(Network& net, RandomSource& random, MessageSink messages,
                 std::filesystem::path patternFile)
    : QWidget(nullptr),
      net_(net),
      random_(random),
      messages_(std::move(messages)),
      patternFile_(std::move(patternFile)) {
    // Filled in here so that ShowMessage can call messages_ without testing it for emptiness.
    if (!messages_) {
        messages_ = MessageBoxSink(this);
    }
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Mnemora  Version 0.2"));
    setWindowIcon(ProgramIcon());
    // The classic default font for controls without a font of their own.
    setFont(SansSerif(8.25, false));
    setAutoFillBackground(true);
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ToQColor(BackColour));
        setPalette(pal);
    }

    Text4 = NewTextBox(this, QStringLiteral("Text4"), 18, true);
    // Lengths are in twips, 15 to a pixel at 100 % zoom: 600, 120, 6975 by 495 gives left 40, top
    // 8, 465 by 33 pixels.
    Place(Text4, 600, 120, 6975, 495);
    {
        // Replaces the sans serif font that NewTextBox has just set.
        QFont font(QStringLiteral("Garamond"));
        font.setPointSizeF(18);
        font.setBold(true);
        font.setItalic(true);
        Text4->setFont(font);
    }
    Text4->setText(QStringLiteral("Associative Memory a la Hopfield & Hebb"));
    // With no frame and the window's own colour as its base, the box looks like a heading rather
    // than an entry field.
    Text4->setFrame(false);
    SetBase(Text4, BackColour);

    Text2 = NewTextBox(this, QStringLiteral("Text2"), 18, true);
    Text2->setAccessibleDescription(QStringLiteral("stored patterns"));
    Place(Text2, 3960, 840, 615, 615);
    Text2->setAlignment(Qt::AlignCenter);
    Text2->setReadOnly(true);

    Label1 = NewLabel(this, QStringLiteral("Label1"), QStringLiteral(" stored pattern"), 12,
                      Qt::AlignHCenter);
    Place(Label1, 4800, 1080, 1815, 375);

    Text1 = NewTextBox(this, QStringLiteral("Text1"), 18, true);
    Text1->setAccessibleDescription(QStringLiteral("letter A to Z; Enter puts it on the grid"));
    Place(Text1, 3960, 1920, 615, 615);
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setMaxLength(1);

    Command4 = NewButton(this, QStringLiteral("Command4"), QStringLiteral("Apply Letter"));
    Place(Command4, 4800, 2040, 1815, 495);
    Command7 = NewButton(this, QStringLiteral("Command7"), QStringLiteral("Clear"));
    Place(Command7, 6960, 2040, 855, 495);

    Text3 = NewTextBox(this, QStringLiteral("Text3"), 18, true);
    Text3->setAccessibleDescription(
        QStringLiteral("noise level in percent, 0 to 99; Enter applies noise"));
    Place(Text3, 3960, 3000, 615, 615);
    Text3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Two characters hold at most 99, which matches the upper end of VScroll1.
    Text3->setMaxLength(2);
    SetBase(Text3, 0x00FFFFFFu);

    Label2 = NewLabel(this, QStringLiteral("Label2"), QStringLiteral("%"), 18, Qt::AlignLeft);
    Place(Label2, 4680, 3120, 375, 495);

    // Min is 99 and Max is 0, so the top of the bar is 99 and the up arrow raises the noise level.
    // The start value 0 puts the thumb at the bottom.
    VScroll1 = new ScrollBar(this, 99, 0, 0);
    Name(VScroll1, QStringLiteral("VScroll1"), true);
    VScroll1->setAccessibleDescription(QStringLiteral("noise level in percent"));
    Place(VScroll1, 5160, 3120, 615, 495);

    Command5 = NewButton(this, QStringLiteral("Command5"), QStringLiteral("apply noise"));
    Place(Command5, 5760, 3120, 2055, 495);
    Command6 = NewButton(this, QStringLiteral("Command6"), QStringLiteral("Settings"));
    Place(Command6, 6600, 4200, 1215, 495);

    Label4 =
        NewLabel(this, QStringLiteral("Label4"), QStringLiteral("Time:"), 12, Qt::AlignHCenter);
    Place(Label4, 600, 5400, 1095, 375);

    Text5 = NewTextBox(this, QStringLiteral("Text5"), 18, true);
    Text5->setAccessibleDescription(QStringLiteral("model time"));
    Place(Text5, 1680, 5280, 975, 555);
    Text5->setText(QStringLiteral("0"));
    Text5->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Text5->setReadOnly(true);

    Command1 = NewButton(this, QStringLiteral("Command1"), QStringLiteral("learn"));
    Place(Command1, 3240, 5280, 1095, 495);
    {
        QPalette pal = Command1->palette();
        // Packed as blue * 65536 + green * 256 + red, this is blue 255 with no green or red.
        pal.setColor(QPalette::Button, ToQColor(0x00FF0000u));
        Command1->setPalette(pal);
    }
    Command3 = NewButton(this, QStringLiteral("Command3"), QStringLiteral("Update"));
    Place(Command3, 4800, 5280, 1335, 495);
    Command2 = NewButton(this, QStringLiteral("Command2"), QStringLiteral("Reset"));
    Place(Command2, 6600, 5280, 1215, 495);

    // The cells in index order: a later cell lies on top where neighbours overlap.
    for (int k = 0; k < NeuronCount; ++k) {
        auto* cell = new Cell(this, k);
        Name(cell, QStringLiteral("Picture1_%1").arg(k), false);
        const int row = k / GridColumns;
        const int column = k % GridColumns;
        // Cells run row by row from the top left. The pitch is 240 by 360 but a cell measures 255
        // by 375, so neighbours share 15 twips, one pixel: column 0 ends at 615 while column 1
        // starts at 600.
        Place(cell, 360 + 240 * column, 720 + 360 * row, 255, 375);
        // The cell sends back the index k it was built with, so one slot serves the whole grid.
        connect(cell, &Cell::Click, this, &frmMain::Picture1_Click);
        Picture1[static_cast<std::size_t>(k)] = cell;
    }

    // Focus order: learn, Text1, Reset, Text2, the cells, Update, Text3, Apply Letter,
    // apply noise, Text4, VScroll1, Text5, Clear, Settings.
    std::vector<QWidget*> order = {Command1, Text1, Command2, Text2};
    order.insert(order.end(), Picture1.begin(), Picture1.end());
    // The casts give the list a single element type; with mixed pointer types it could not be
    // deduced.
    for (QWidget* w : {static_cast<QWidget*>(Command3), static_cast<QWidget*>(Text3),
                       static_cast<QWidget*>(Command4), static_cast<QWidget*>(Command5),
                       static_cast<QWidget*>(Text4), static_cast<QWidget*>(VScroll1),
                       static_cast<QWidget*>(Text5), static_cast<QWidget*>(Command7),
                       static_cast<QWidget*>(Command6)}) {
        order.push_back(w);
    }
    for (std::size_t i = 1; i < order.size(); ++i) {
        // Each call links one pair, and the next pair starts with the widget that ended the last.
        // Linking them out of sequence could break the chain.
        setTabOrder(order[i - 1], order[i]);
    }

    connect(Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmMain::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmMain::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmMain::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &frmMain::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &frmMain::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &frmMain::Command7_Click);
    Text1->OnKeyPress = [this](int code) { Text1_KeyPress(code); };
    Text3->OnKeyPress = [this](int code) { Text3_KeyPress(code); };
    connect(Text3, &QLineEdit::textChanged, this, &frmMain::Text3_Change);
    connect(VScroll1, &ScrollBar::Change, this, &frmMain::VScroll1_Change);

    // Left 555, top 1710; 8265 by 6300 outside.
    move(Twips(555), Twips(1710));
    new OuterSize(this,  // owned by the window
                  QSize(8265, 6300), 240);

    // Runs last because ShowGrid goes through every entry of Picture1.
    Form_Load();
    Command1->setFocus();
}

// Defined here, where frmSettings is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete the dialog.
frmMain::~frmMain() = default;

// The first call creates the dialog, still hidden, and later calls return the same one. It takes
// over the current zoom at once, since a SetZoom made earlier had no dialog to pass it to.
frmSettings& frmMain::Settings() {
    if (!settings_) {
        settings_ = std::make_unique<frmSettings>(net_, this);
        connect(settings_.get(), &frmSettings::Dismissed, this, &frmMain::Settings_Dismissed);
        settings_->SetZoom(zoom_);
    }
    return *settings_;
}

// An unsupported step or the current zoom is ignored, so ZoomChanged reports real changes only.
void frmMain::SetZoom(int percent) {
    if (!IsZoomStep(percent) || percent == zoom_) {
        return;
    }
    zoom_ = percent;
    ZoomWindow(this, percent);
    if (settings_) {
        settings_->SetZoom(percent);
    }
    emit ZoomChanged(percent);
}

// Command6_Click disables the window until the dialog's OK, so a disabled window refuses to close
// and the dialog is not left on its own. The dialog has no Qt parent, so it has to be closed
// explicitly.
void frmMain::closeEvent(QCloseEvent* event) {
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    if (settings_) {
        settings_->close();
    }
    event->accept();
}

void frmMain::Form_Load() {
    session::LoadMainWindow(net_, main_);
    ShowGrid();
}

// Uses SessionNow, so learning does not create the settings dialog. The count is updated before
// the message goes out, so it is current while the user reads the note.
void frmMain::Command1_Click() {
    session::Session run = SessionNow();
    const session::Message message = session::PressLearnWith(run);
    ShowCount();
    ShowMessage(message);
    emit Changed();
}

void frmMain::Command2_Click() {
    session::Session run = SessionNow();
    session::PressResetWith(run);
    ShowGrid();
    ShowCount();
    ShowTime();
    emit Changed();
}

// Uses Session, so the first update creates the hidden dialog if it does not exist yet. A returned
// message means refusal: the displays are left alone and Changed is not emitted.
void frmMain::Command3_Click() {
    session::Session run = Session();
    if (const session::Message refused = session::PressUpdateWith(run)) {
        // The memory cannot run it (a dense memory in continuous mode): nothing changed.
        ShowMessage(refused);
        return;
    }
    ShowTime();
    ShowGrid();
    emit Changed();
}

// A direct call to the handler bypasses the disabled button, so the window's state is tested here;
// while the settings dialog is open nothing happens.
void frmMain::PressUpdate() {
    if (isEnabled()) {
        Command3_Click();
    }
}

session::Session frmMain::Session() {
    frmSettings& settings = Settings();
    return session::Session{net_, random_, main_, settings.State(), patternFile_, &choices_};
}

session::Session frmMain::SessionNow() {
    if (settings_) {
        return Session();
    }
    initialSettings_ = session::SettingsDialog{};
    return session::Session{net_, random_, main_, initialSettings_, patternFile_, &choices_};
}

// Rewrites the displays from main_, for when it has changed other than through a handler. The
// noise entry is resumed first because SetValue and setText can fire VScroll1_Change and
// Text3_Change, just as user input does.
void frmMain::Refresh() {
    ShowGrid();
    ShowCount();
    ShowTime();
    Text1->setText(ToQString(main_.LetterText));
    session::ResumeNoiseEntry(main_);
    VScroll1->SetValue(main_.NoiseLevel);
    Text3->setText(ToQString(DisplayText(static_cast<int>(main_.NoiseLevel))));
    if (settings_) {
        settings_->Refresh();
    }
    emit Changed();
}

// PressApplyLetter gets the letter through main_, so the box is read before the call. It is
// written back afterwards because the session may have changed the text.
void frmMain::Command4_Click() {
    main_.LetterText = Text1->text().toStdString();
    const session::Message message = session::PressApplyLetter(net_, main_, patternFile_);
    Text1->setText(ToQString(main_.LetterText));
    ShowTime();
    ShowGrid();
    ShowMessage(message);
    emit Changed();
}

void frmMain::Command5_Click() {
    session::PressApplyNoise(net_, main_, random_);
    ShowGrid();
    ShowTime();
    emit Changed();
}

// The focus is noted before the window is disabled, since disabling takes it away from the focused
// control. Disabling the window is what blocks it, as the dialog itself is not modal.
void frmMain::Command6_Click() {
    focusBeforeSettings_ = focusWidget();
    setEnabled(false);
    Settings().ShowSettings();
}

// Relies on OK_Click having enabled the window before it emits Dismissed, since a disabled widget
// cannot take the focus. The pointer is null if nothing had the focus or that widget is gone.
void frmMain::Settings_Dismissed() {
    activateWindow();
    if (focusBeforeSettings_ != nullptr) {
        focusBeforeSettings_->setFocus(Qt::OtherFocusReason);
    }
}

void frmMain::Command7_Click() {
    session::PressClear(net_, main_);
    ShowGrid();
    emit Changed();
}

void frmMain::Picture1_Click(int k) {
    session::ClickCell(net_, main_, k);
    ShowGrid();
    emit Changed();
}

// Runs before the box handles the key. Typing A arrives as 65 and is passed over here, then enters
// the box; the Enter that follows arrives as 13 and applies the letter already there.
void frmMain::Text1_KeyPress(int code) {
    if (code == 13) {
        Command4_Click();
    }
}

// Goes through the whole grid even after a click on one cell; this stays cheap because SetColour
// repaints only on a change.
void frmMain::ShowGrid() {
    for (int k = 0; k < NeuronCount; ++k) {
        Picture1[static_cast<std::size_t>(k)]->SetColour(main_.Grid.CellColour(k));
    }
}

void frmMain::ShowCount() {
    Text2->setText(ToQString(main_.CountText));
}

void frmMain::ShowTime() {
    Text5->setText(ToQString(main_.TimeText));
    // A time longer than the box shows from its start ("0.800" of 0.8000001), not its end.
    Text5->setCursorPosition(0);
}

// An empty message means there is nothing to tell, so handlers can pass on a result untested.
void frmMain::ShowMessage(const session::Message& message) {
    if (message) {
        messages_(ToQString(*message));
    }
}

}  // namespace mnemora::ui
