/*
 * Plays scripts of user actions, among them the listed lessons, line by line on what the main
 * window holds. playback_ carries the loaded script, its position and its output: loading replaces
 * it, Begin and BeginNow start it, and Go either plays one line or starts timer_, whose Tick calls
 * PlayOne until the lines end or playing is paused. The flags begun_, playing_ and abandoned_
 * decide what a command may do, and ShowCommands turns them into enabled buttons. Dialogs are
 * answered later through callbacks, so most of these test the state again before they act.
 */
#include "lesson_panel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "input_block.h"
#include "readout.h"
#include "session/memory_file.h"
#include "ui/classic_controls.h"
#include "ui/frm_main.h"
#include "ui/frm_settings.h"
#include "weight_pictures.h"

namespace mnemora::ui {
namespace {

// The largest side of a print's picture, in pixels.
constexpr int PictureSide = 96;

QString ToQString(const std::string& s) {
    return QString::fromStdString(s);
}

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// The parent owns the button. The name becomes the object name, by which findChild can look it up;
// it is never shown, unlike the caption and the tip.
QPushButton* NewButton(QWidget* parent, const QString& caption, const QString& name,
                       const QString& tip) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    return button;
}

// A print's field of values as a picture: the grid's colours, or blue, white and red for the
// signed values of potentials and weights; each value a square of whole pixels, the whole at
// most PictureSide across.
QPixmap PictureOf(const session::PrintPicture& picture) {
    QImage image(picture.Columns, picture.Rows, QImage::Format_RGB32);
    // Values lies row by row: with 5 columns, row 2 and column 3 is element 2 * 5 + 3 = 13.
    for (int r = 0; r < picture.Rows; ++r) {
        for (int c = 0; c < picture.Columns; ++c) {
            const float v = picture.Values[static_cast<std::size_t>(r * picture.Columns + c)];
            QColor colour;
            if (picture.Scale == session::PictureScale::Signed) {
                colour = WeightColour(v);
            } else {
                // Outside the signed scale only the sign counts, not the size of the value;
                // exactly zero is neither on nor off and stays white.
                colour = v > 0.0f   ? ToQColor(OnColour)
                         : v < 0.0f ? ToQColor(OffColour)
                                    : QColor(Qt::white);
            }
            image.setPixel(c, r, colour.rgb());
        }
    }
    // The longer side decides the scale. With 7 rows and 5 columns each value gets 96 / 7 = 13
    // pixels, so the picture is 65 wide and 91 high. With 200 rows the scale bottoms out at 1 and
    // the height is cut to 96, so there values no longer have a whole pixel each.
    const int side = std::max(picture.Rows, picture.Columns);
    const int scale = std::max(1, PictureSide / std::max(side, 1));
    const int across = side * scale > PictureSide ? PictureSide : side * scale;
    // The fast transformation does no smoothing, which keeps the edges between neighbouring values
    // sharp when the picture is enlarged.
    return QPixmap::fromImage(image.scaled(across * picture.Columns / side,
                                           across * picture.Rows / side, Qt::KeepAspectRatio,
                                           Qt::FastTransformation));
}

}  // namespace

// The lesson folders are searched once, here, so a lesson added later does not appear until a new
// panel is made. The first folder found is also where the script dialog opens at first; without
// one the path is empty. The widgets are made before the layouts, the Tab order and the
// connections that use them, and the closing ShowPlayback brings texts and buttons in line with a
// playback that has no script yet.
LessonPanel::LessonPanel(frmMain& main, std::function<bool()> busy,
                         std::vector<std::filesystem::path> lessonFolders, QWidget* parent)
    : QGroupBox(QStringLiteral("Lesson"), parent),
      main_(main),
      busy_(std::move(busy)),
      lessons_(session::FindLessons(lessonFolders)),
      scriptFolder_(session::FirstFolder(lessonFolders).value_or(std::filesystem::path())) {
    setObjectName(QStringLiteral("Lesson"));
    lessonList_ = new QComboBox(this);
    lessonList_->setObjectName(QStringLiteral("Lessons"));
    lessonList_->setAccessibleName(QStringLiteral("lessons"));
    lessonList_->setToolTip(
        QStringLiteral("the lessons that come with Mnemora: choosing one "
                       "plays it from the program as it opens"));
    // The box is sized for 16 characters whatever the headlines are, so a long one cannot widen
    // the panel; each entry's tooltip carries the headline in full.
    lessonList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lessonList_->setMinimumContentsLength(16);
    // Entry 0 is this prompt, so lesson i stands at entry i + 1. The handler of activated and
    // LoadScript both convert by that offset and must change together with it.
    lessonList_->addItem(lessons_.empty() ? QStringLiteral("No lessons found")
                                          : QStringLiteral("Choose a lesson\u2026"));
    for (const session::Lesson& lesson : lessons_) {
        lessonList_->addItem(ToQString(lesson.Headline));
        lessonList_->setItemData(lessonList_->count() - 1, ToQString(lesson.Headline),
                                 Qt::ToolTipRole);
    }
    auto* lessonsLabel = new QLabel(QStringLiteral("Lessons:"), this);
    lessonsLabel->setBuddy(lessonList_);

    choose_ = NewButton(this, QStringLiteral("Play script\u2026"), QStringLiteral("PlayScript"),
                        QStringLiteral("opens a script of user actions, the language of "
                                       "mnemora-lab run, and plays it in the windows from the "
                                       "program as it opens"));
    play_ = NewButton(this, QStringLiteral("Play"), QStringLiteral("PlayPause"),
                      QStringLiteral("plays the script from the line it stands at, or pauses; "
                                     "from its first line, it starts from the program as it "
                                     "opens"));
    step_ = NewButton(this, QStringLiteral("Step line"), QStringLiteral("StepLine"),
                      QStringLiteral("plays the one line it stands at"));
    stop_ = NewButton(this, QStringLiteral("Stop"), QStringLiteral("StopScript"),
                      QStringLiteral("stops and goes back to the first line"));
    fromHere_ = NewButton(this, QStringLiteral("Play from here"), QStringLiteral("PlayFromHere"),
                          QStringLiteral("plays the script from its first line on what the "
                                         "windows hold now, as mnemora-lab run --memory does"));
    pace_ = new QSpinBox(this);
    pace_->setObjectName(QStringLiteral("ScriptPace"));
    pace_->setAccessibleName(QStringLiteral("actions a second"));
    // SetPace clamps to the same 1 to 20; the two ranges have to agree, because SetPace compares
    // the clamped value with the one this box holds.
    pace_->setRange(1, 20);
    pace_->setValue(DefaultPace);
    auto* paceLabel = new QLabel(QStringLiteral("Actions a second:"), this);
    paceLabel->setBuddy(pace_);

    headline_ = new WrappedLabel(QString(), 2, this);
    headline_->setObjectName(QStringLiteral("Headline"));
    headline_->setAccessibleName(QStringLiteral("headline"));
    {
        QFont font = headline_->font();
        font.setBold(true);
        headline_->setFont(font);
        headline_->SetLines(2);
    }
    line_ = NewReadout(this, QStringLiteral("script line"),
                       QStringLiteral("the line that played last, with its number, or why "
                                      "playing stopped"));
    caption_ = new WrappedLabel(QString(), 2, this);
    caption_->setObjectName(QStringLiteral("Caption"));
    caption_->setAccessibleName(QStringLiteral("caption"));
    {
        QFont font = caption_->font();
        font.setPointSizeF(font.pointSizeF() * 1.25);
        font.setBold(true);
        caption_->setFont(font);
        caption_->SetLines(2);
    }
    next_ = NewReadout(this, QStringLiteral("next line"),
                       QStringLiteral("the line that plays next, with its number"));
    printed_ = new QListWidget(this);
    printed_->setObjectName(QStringLiteral("Printed"));
    printed_->setAccessibleName(QStringLiteral("printed"));
    printed_->setSelectionMode(QAbstractItemView::NoSelection);
    printed_->setWordWrap(true);
    // Four lines at least (Zoomed); room beyond that goes to the plots below.
    printed_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    auto* printedLabel = new QLabel(QStringLiteral("What its print lines show:"), this);
    printedLabel->setBuddy(printed_);

    save_ = NewButton(this, QStringLiteral("Save memory\u2026"), QStringLiteral("SaveMemory"),
                      QStringLiteral("writes everything the windows hold to a file, to go on "
                                     "from later"));
    open_ = NewButton(this, QStringLiteral("Open memory\u2026"), QStringLiteral("OpenMemory"),
                      QStringLiteral("goes on from a saved memory"));

    auto* lessonsRow = new QHBoxLayout;
    lessonsRow->addWidget(lessonsLabel);
    lessonsRow->addWidget(lessonList_, 1);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(choose_), static_cast<QWidget*>(play_),
                       static_cast<QWidget*>(step_), static_cast<QWidget*>(stop_)}) {
        buttons->addWidget(w);
    }
    buttons->addStretch(1);
    auto* more = new QHBoxLayout;
    more->addWidget(fromHere_);
    more->addSpacing(8);
    more->addWidget(paceLabel);
    more->addWidget(pace_);
    more->addStretch(1);
    auto* memory = new QHBoxLayout;
    memory->addWidget(save_);
    memory->addWidget(open_);
    memory->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->addLayout(lessonsRow);
    layout->addLayout(buttons);
    layout->addLayout(more);
    layout->addWidget(headline_);
    layout->addWidget(line_);
    layout->addWidget(caption_);
    layout->addWidget(next_);
    layout->addWidget(printedLabel);
    layout->addWidget(printed_, 1);
    layout->addLayout(memory);
    // The Tab key in the order they stand.
    QWidget* order[] = {lessonList_, choose_, play_,    step_, stop_,
                        fromHere_,   pace_,   printed_, save_, open_};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }

    // Gives the print list its picture size and least height now, before any change of zoom is
    // reported. It needs printed_ to exist already.
    Zoomed(DesignZoom);

    // The pace box got its value before valueChanged was connected, so SetPace has not run and the
    // timer needs its first interval set here.
    timer_.setInterval(1000 / DefaultPace);
    connect(&timer_, &QTimer::timeout, this, &LessonPanel::Tick);
    // Choosing a lesson loads it, ready to play: the arrow keys go through the list without
    // starting one lesson after another.
    connect(lessonList_, &QComboBox::activated, this, [this](int index) {
        // Entry 0 is the prompt and loads nothing. The activated signal comes from the user's
        // choice only, not from setCurrentIndex, so LoadScript can move the list's selection
        // without loading again.
        if (index >= 1 && index <= static_cast<int>(lessons_.size()) && !playing_ &&
            LoadScript(lessons_[static_cast<std::size_t>(index - 1)].Path)) {
            ShowCommands();
        }
    });
    connect(choose_, &QPushButton::clicked, this, &LessonPanel::ChooseScript);
    connect(play_, &QPushButton::clicked, this, [this] { Playing() ? Pause() : Play(); });
    connect(step_, &QPushButton::clicked, this, &LessonPanel::StepLine);
    connect(stop_, &QPushButton::clicked, this, &LessonPanel::Stop);
    connect(fromHere_, &QPushButton::clicked, this, &LessonPanel::PlayFromHere);
    connect(pace_, &QSpinBox::valueChanged, this, &LessonPanel::SetPace);
    connect(save_, &QPushButton::clicked, this, &LessonPanel::ChooseSaveFile);
    connect(open_, &QPushButton::clicked, this, &LessonPanel::ChooseOpenFile);
    ShowPlayback();
}

// A block still in place is deleted at once, since its callbacks hold a pointer to this panel and
// must not outlive it.
LessonPanel::~LessonPanel() {
    timer_.stop();
    delete blocker_;
}

// The least height is four lines of the list's own font plus a small margin that scales with the
// zoom, so it has to be worked out again whenever the font or the zoom changes.
void LessonPanel::Zoomed(int percent) {
    const int side = ZoomedPixels(PictureSide, percent);
    printed_->setIconSize(QSize(side, side));
    printed_->setMinimumHeight(printed_->fontMetrics().height() * 4 + ZoomedPixels(8, percent));
}

QWidget* LessonPanel::FirstInOrder() const {
    return lessonList_;
}

QWidget* LessonPanel::LastInOrder() const {
    return open_;
}

// Says whether the windows are free, not whether a script is playing: callers that must not
// interrupt one test that themselves. An empty busy_ counts as never busy.
bool LessonPanel::Usable() const {
    return !abandoned_ && main_.isEnabled() && !(busy_ && busy_());
}

// For when the main window has closed. The flag is set first, so that whatever closing the dialogs
// sets off, such as the question's finished signal calling ShowCommands, finds it and returns
// early. Playing is ended by hand and not through Pause, so no readout is refreshed and
// PlayingChanged is not emitted.
void LessonPanel::Abandon() {
    abandoned_ = true;
    playing_ = false;
    timer_.stop();
    Block(false);
    CloseDialog();
}

// An empty answer means go ahead; otherwise it is a clause without a full stop, to be put after a
// text such as "The script was not played: ". The abandoned case comes first, so that neither
// busy_ nor the main window is asked once that window has closed. Unlike Usable, it also refuses
// while a script plays.
std::string LessonPanel::WhyNot() const {
    if (abandoned_) {
        return "the main window has closed";
    }
    if (playing_) {
        return "a script is playing; pause it first";
    }
    if (busy_ && busy_()) {
        return "a run to rest goes on; stop it first";
    }
    // A disabled main window is taken as the sign that the settings dialog is open, here and in
    // Usable.
    if (!main_.isEnabled()) {
        return "the settings dialog is open; press its OK first";
    }
    return {};
}

// Like CanSave and CanOpen, this reads the button's own state, so the rules stand in one place,
// ShowCommands, and the answer is as fresh as its last call.
bool LessonPanel::CanChooseScript() const {
    return choose_->isEnabled();
}

bool LessonPanel::CanSave() const {
    return save_->isEnabled();
}

bool LessonPanel::CanOpen() const {
    return open_->isEnabled();
}

// Has to run after every change to playing_, question_, playback_ or the windows' being busy, as
// nothing else updates the buttons. While the clean start question is open, the three commands
// that would start a line are off, but loading, saving and opening are not barred by it.
void LessonPanel::ShowCommands() {
    if (abandoned_) {
        return;
    }
    // Playing counts as usable, so that the button that now reads Pause stays within reach
    // whatever the windows are doing.
    const bool usable = Usable() || Playing();
    const bool loaded = !playback_.Lines.empty();
    const bool asking = question_ != nullptr;
    lessonList_->setEnabled(usable && !Playing() && !lessons_.empty());
    choose_->setEnabled(usable && !Playing());
    play_->setEnabled(usable && !asking && session::CanPlay(playback_));
    play_->setText(Playing() ? QStringLiteral("Pause") : QStringLiteral("Play"));
    step_->setEnabled(usable && !asking && !Playing() && session::CanPlay(playback_));
    // Stop is offered only when there is something to go back from: a script in play, a position
    // past the first line, or a problem that halted it. It does not depend on the windows being
    // free, since rewinding changes the playback alone.
    stop_->setEnabled(loaded && (Playing() || playback_.Next > 0 || !playback_.Problem.empty()));
    fromHere_->setEnabled(usable && !asking && !Playing() && loaded);
    save_->setEnabled(usable && !Playing());
    open_->setEnabled(usable && !Playing());
}

// Shows the playback's texts and then the buttons, so callers that changed playback_ need no
// ShowCommands of their own. An empty headline gives up its place in the layout, while an empty
// caption keeps its own and the rows below do not jump as captions come and go.
void LessonPanel::ShowPlayback() {
    headline_->setText(ToQString(playback_.Headline));
    headline_->setVisible(!playback_.Headline.empty());
    SetReadout(line_,
               session::PlayedLineReadout(playback_, scriptName_.toStdString(), !lessons_.empty()));
    caption_->setText(ToQString(playback_.Caption));
    SetReadout(next_, session::NextLineReadout(playback_, scriptName_.toStdString()));
    ShowCommands();
}

// Appends whatever Printed holds at each call, so it must run once per played line; a second call
// for the same line would list its prints twice.
void LessonPanel::ShowPrints() {
    for (const session::PrintText& print : playback_.Printed) {
        auto* item = new QListWidgetItem(ToQString(print.Prose), printed_);
        if (print.Picture) {
            item->setIcon(QIcon(PictureOf(*print.Picture)));
        }
    }
    // takeItem hands the item over to the caller, hence the delete. Item 0 is the oldest, so the
    // latest MostPrints stay.
    while (printed_->count() > MostPrints) {
        delete printed_->takeItem(0);
    }
    if (!playback_.Printed.empty()) {
        printed_->scrollToBottom();
    }
}

// Calls may repeat: switching on twice keeps the one block, and switching off without one does
// nothing.
void LessonPanel::Block(bool on) {
    if (on && blocker_ == nullptr) {
        // The first function picks out the main window and the settings window, asking for the
        // latter only once it has been created; the second pauses the script.
        blocker_ = new InputBlock(
            [this](const QWidget* window) {
                return window == &main_ ||
                       (main_.SettingsCreated() &&
                        window == static_cast<const QWidget*>(&main_.Settings()));
            },
            [this] { Pause(); });
    } else if (!on && blocker_ != nullptr) {
        // Possibly from inside the block's own filter (Escape): lifted now, deleted later.
        blocker_->Lift();
        // The pointer is cleared at once, so playing can start again with a new block before the
        // event loop has deleted this one.
        blocker_->deleteLater();
        blocker_ = nullptr;
    }
}

// Returns before the user has chosen. The answer runs later, with a file name that is not empty,
// and not at all if the dialog is cancelled or the panel abandoned; since the state may have
// changed by then, an answer that depends on it must check again. If a dialog is open already, the
// new request and its answer are dropped.
void LessonPanel::AskForFile(const QString& caption, const QString& filter, bool save,
                             const std::filesystem::path& folder,
                             std::function<void(const QString&)> answer) {
    if (abandoned_) {
        return;
    }
    if (dialog_ != nullptr) {
        // One question at a time: the one asked already comes forward.
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    // Opened without waiting for it, so that no event loop of its own runs on this panel's
    // stack; a child of the panel, it goes when the inspector goes.
    auto* dialog = new QFileDialog(this, caption, PathText(folder), filter);
    dialog->setObjectName(QStringLiteral("FileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save) {
        dialog->selectFile(QStringLiteral("lesson.memory"));
    }
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, answer = std::move(answer)](const QString& file) {
                if (!file.isEmpty() && !abandoned_) {
                    answer(file);
                }
            });
    dialog_ = dialog;
    dialog->open();
}

QFileDialog* LessonPanel::Dialog() const {
    return dialog_;
}

QDialog* LessonPanel::Question() const {
    return question_;
}

// Both are rejected and not accepted, so the file dialog reports no file and its answer does not
// run.
void LessonPanel::CloseDialog() {
    if (dialog_ != nullptr) {
        dialog_->reject();
    }
    if (question_ != nullptr) {
        question_->reject();
    }
}

// Loads and plays in one go, for menu entries and files chosen in the dialog. A refusal is told to
// the user, whereas Play by itself just returns. Play may still stop to ask before a clean start.
void LessonPanel::ChooseLesson(const std::filesystem::path& path) {
    if (const std::string why = WhyNot(); !why.empty()) {
        main_.Say(ToQString("The script was not played: " + why + "."));
        return;
    }
    if (LoadScript(path)) {
        Play();
    }
}

// Whether the submenu is enabled is settled as the menu is filled and not updated afterwards;
// ChooseLesson checks again when an entry is triggered. Each action keeps its own copy of the
// path.
void LessonPanel::AddLessonEntries(QMenu* menu) {
    QMenu* lessons = menu->addMenu(QStringLiteral("Lessons"));
    lessons->setEnabled(CanChooseScript() && !lessons_.empty());
    for (const session::Lesson& lesson : lessons_) {
        const std::filesystem::path path = lesson.Path;
        connect(lessons->addAction(ToQString(lesson.Headline)), &QAction::triggered, this,
                [this, path] { ChooseLesson(path); });
    }
}

void LessonPanel::ChooseScript() {
    AskForFile(QStringLiteral("Play script"),
               QStringLiteral("Scripts (*.txt *.script);;All files (*)"), false, scriptFolder_,
               [this](const QString& file) {
                   const std::filesystem::path path = file.toStdString();
                   // The folder is remembered even if the script then fails to load, so the next
                   // dialog opens where the user last looked.
                   scriptFolder_ = path.parent_path();
                   ChooseLesson(path);
               });
}

// Reads into a local playback first: if that fails, the script loaded before, its position and its
// prints stay as they were, and the user is told why.
bool LessonPanel::LoadScript(const std::filesystem::path& path) {
    session::Playback loaded;
    if (const session::Message problem = session::LoadPlayback(loaded, path)) {
        main_.Say(ToQString(*problem));
        return false;
    }
    // Ends any playing of the old script, lifting the hold on the windows, before its playback is
    // replaced.
    Stop();
    playback_ = std::move(loaded);
    begun_ = false;
    scriptName_ = QString::fromStdString(path.filename().string());
    printed_->clear();
    // Paths are compared as written, so a listed lesson reached by another spelling of its path
    // shows the prompt. The third lesson, at index 2, selects entry 3.
    const auto listed = std::find_if(lessons_.begin(), lessons_.end(),
                                     [&](const session::Lesson& l) { return l.Path == path; });
    lessonList_->setCurrentIndex(
        listed == lessons_.end() ? 0 : 1 + static_cast<int>(listed - lessons_.begin()));
    ShowPlayback();
    return true;
}

// Takes the script from memory instead of a file; the name serves only the readouts and the
// question. No listed lesson matches such a text, so the list goes back to its prompt.
void LessonPanel::LoadScriptText(const std::string& text, const QString& name) {
    Stop();
    playback_ = session::PlaybackOf(text);
    begun_ = false;
    scriptName_ = name;
    printed_->clear();
    lessonList_->setCurrentIndex(0);
    ShowPlayback();
}

// begun_ tells a first start from going on after a pause: only the first goes through Begin, which
// resets the windows or asks; the other carries on at the next line. The tests repeat those of the
// button because ChooseLesson calls this directly.
void LessonPanel::Play() {
    if (playing_ || !Usable() || question_ != nullptr || !session::CanPlay(playback_)) {
        return;
    }
    if (!begun_) {
        Begin(Then::Play);
        return;
    }
    Go(Then::Play);
}

// Stepping onto the first line is a start like any other, so it too goes through Begin, which
// passes StepOne along until the one line can be played.
void LessonPanel::StepLine() {
    if (playing_ || !Usable() || question_ != nullptr || !session::CanPlay(playback_)) {
        return;
    }
    if (!begun_) {
        Begin(Then::StepOne);
        return;
    }
    PlayOne();
}

// Asks only that there are lines, not that the playback can go on, because BeginNow takes it back
// to the first line; a script that has ended can thus be started again. Nothing is cleared from
// the windows, so there is no loss to ask about.
void LessonPanel::PlayFromHere() {
    if (playing_ || !Usable() || question_ != nullptr || playback_.Lines.empty()) {
        return;
    }
    BeginNow(session::LessonStart::FromHere, Then::Play);
}

// CleanStartLoss gives a text if a clean start would lose something, and then the user decides;
// with nothing to lose, the script starts at once.
void LessonPanel::Begin(Then then) {
    if (const auto loss = session::CleanStartLoss(main_.State())) {
        AskBeforeCleanStart(*loss, then);
        return;
    }
    BeginNow(session::LessonStart::Clean, then);
}

// begun_ is set before Go, so that a pause after the first lines resumes and does not start over.
// The windows are refreshed before any line plays, to show what the start itself changed.
void LessonPanel::BeginNow(session::LessonStart start, Then then) {
    session::Session session = main_.Session();
    session::StartPlayback(playback_, session, start);
    begun_ = true;
    printed_->clear();
    main_.Refresh();
    ShowPlayback();
    Go(then);
}

void LessonPanel::AskBeforeCleanStart(const std::string& loss, Then then) {
    if (question_ != nullptr) {
        question_->raise();
        question_->activateWindow();
        return;
    }
    auto* box = new QMessageBox(
        QMessageBox::NoIcon, QStringLiteral("Mnemora"),
        ToQString(session::CleanStartQuestion(playback_, scriptName_.toStdString(), loss)),
        QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("CleanStartQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* save =
        box->addButton(QStringLiteral("Save memory first\u2026"), QMessageBox::ActionRole);
    QPushButton* afresh = box->addButton(QStringLiteral("Start afresh"), QMessageBox::AcceptRole);
    QPushButton* here = box->addButton(QStringLiteral("Play from here"), QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(afresh);
    // Enter starts afresh, while Escape cancels and leaves the windows and the script untouched.
    box->setEscapeButton(cancel);
    // Answered later, without a loop waiting here; by then the windows may be busy.
    connect(box, &QMessageBox::buttonClicked, this, [=, this](QAbstractButton* clicked) {
        if (clicked == cancel || abandoned_) {
            return;
        }
        if (const std::string why = WhyNot(); !why.empty()) {
            main_.Say(ToQString("The script was not played: " + why + "."));
            return;
        }
        if (clicked == afresh) {
            BeginNow(session::LessonStart::Clean, then);
        } else if (clicked == here) {
            BeginNow(session::LessonStart::FromHere, then);
        } else if (clicked == save) {
            // The clean start follows only if the file was really written; a cancelled dialog or a
            // failed save leaves everything as it is. The state is tested once more because time
            // has passed again while the file was being chosen.
            AskForFile(QStringLiteral("Save memory"),
                       QStringLiteral("Mnemora memories (*.memory);;All files (*)"), true, {},
                       [this, then](const QString& file) {
                           if (const std::string why = WhyNot(); !why.empty()) {
                               main_.Say(ToQString("The script was not played: " + why + "."));
                           } else if (SaveMemoryTo(file.toStdString())) {
                               BeginNow(session::LessonStart::Clean, then);
                           }
                       });
        }
    });
    connect(box, &QDialog::finished, this, [this] { ShowCommands(); });
    question_ = box;
    box->open();
    ShowCommands();
}

// A single step neither blocks the windows nor starts the timer. Playing does both, and its first
// line comes one interval later, not at once. Unlike Play, this does not test question_, as the
// question's own answer leads here.
void LessonPanel::Go(Then then) {
    if (then == Then::StepOne) {
        PlayOne();
        return;
    }
    if (playing_ || !Usable() || !session::CanPlay(playback_)) {
        return;
    }
    playing_ = true;
    Block(true);
    timer_.start();
    ShowCommands();
    // Emitted last, so that listeners find the flag, the block and the buttons already in their
    // new state.
    emit PlayingChanged(true);
}

void LessonPanel::Pause() {
    // Every way playing ends comes here: the hold on the windows is lifted with it.
    if (!playing_) {
        return;
    }
    // Cleared before anything else, because a PlayOne still waiting on a message box looks at it
    // afterwards and then leaves the timer stopped.
    playing_ = false;
    timer_.stop();
    Block(false);
    ShowPlayback();
    emit PlayingChanged(false);
}

// Goes back to the first line but does not undo what the played lines did to the windows, and the
// prints stay listed. With begun_ cleared, the next Play counts as a new start.
void LessonPanel::Stop() {
    Pause();
    session::Rewind(playback_);
    begun_ = false;
    ShowPlayback();
}

// The state is tested before the line, as the windows may have closed or been disabled since the
// last tick, and again after it, so that playing ends right with the last line and not one
// interval later.
void LessonPanel::Tick() {
    if (abandoned_ || !main_.isEnabled() || !session::CanPlay(playback_)) {
        Pause();
        return;
    }
    // PlayOne may show a message box during which the panel is deleted; the guarded pointer then
    // turns null and no member is touched.
    QPointer<LessonPanel> alive(this);
    PlayOne();
    if (alive != nullptr && !session::CanPlay(playback_)) {
        Pause();
    }
}

void LessonPanel::PlayOne() {
    if (abandoned_ || playingLine_ || !session::CanPlay(playback_)) {
        return;
    }
    // A message box shown below runs an event loop of its own: no tick may start another line
    // meanwhile.
    playingLine_ = true;
    // The timer runs again only once the line is done, so the interval is the pause between lines
    // and a slow line does not make ticks pile up.
    timer_.stop();
    session::ScriptControl control = session::WindowLineControl();
    control.Updated = OnUpdate;
    session::Session session = main_.Session();
    session::PlayNextLine(playback_, session, control);
    main_.Refresh();
    // Prints and readouts are brought up to date before any message, so the user sees the line's
    // result while the box is open.
    ShowPrints();
    ShowPlayback();
    // The main window's message box waits for the user in an event loop of its own; this panel
    // may be gone when it returns.
    QPointer<LessonPanel> alive(this);
    for (const std::string& message : playback_.Messages) {
        main_.Say(ToQString(message));
        // Leaves without even resetting playingLine_, which has gone with the panel.
        if (alive == nullptr) {
            return;
        }
    }
    playingLine_ = false;
    // The user may have paused or stopped while a message was up, so whether to go on is asked
    // afresh.
    if (playing_ && session::CanPlay(playback_)) {
        timer_.start();
    }
    ShowCommands();
}

// A value out of range goes through the box first: 50 becomes 20, setValue calls back with 20,
// which now equals the box's value, and the interval becomes 1000 / 20 = 50 ms. Whole division
// rounds down, so 3 actions a second give 333 ms.
void LessonPanel::SetPace(int actionsPerSecond) {
    const int pace = std::clamp(actionsPerSecond, 1, 20);
    if (pace_->value() != pace) {
        pace_->setValue(pace);  // comes back here through valueChanged
        return;
    }
    timer_.setInterval(1000 / pace);
}

// Sets the interval past the pace box, which goes on showing its old value; the next change of
// pace overrides it. Negative values count as 0, with which the timer fires as soon as the event
// loop has nothing else to do.
void LessonPanel::SetTickInterval(int milliseconds) {
    timer_.setInterval(std::max(0, milliseconds));
}

void LessonPanel::ChooseSaveFile() {
    AskForFile(QStringLiteral("Save memory"),
               QStringLiteral("Mnemora memories (*.memory);;All files (*)"), true, {},
               [this](const QString& file) { SaveMemoryTo(file.toStdString()); });
}

void LessonPanel::ChooseOpenFile() {
    AskForFile(QStringLiteral("Open memory"),
               QStringLiteral("Mnemora memories (*.memory);;All files (*)"), false, {},
               [this](const QString& file) {
                   // Opening replaces what the windows hold, so it is refused if a script or a run
                   // to rest has begun while the dialog was open.
                   if (const std::string why = WhyNot(); !why.empty()) {
                       main_.Say(ToQString("The memory was not opened: " + why + "."));
                       return;
                   }
                   OpenMemoryFrom(file.toStdString());
               });
}

// True only if the file was written; the clean start after "Save memory first" relies on that.
// Problems are told to the user here, so callers need not report them.
bool LessonPanel::SaveMemoryTo(const std::filesystem::path& path) {
    if (abandoned_) {
        return false;
    }
    if (const session::Message problem = session::SaveMemory(main_.Session(), path)) {
        main_.Say(ToQString(*problem));
        return false;
    }
    return true;
}

// Returns false without a word if a script plays or the windows are not free, but tells the user
// when the file itself cannot be opened. The loaded script keeps its position, so one already
// begun goes on from its next line with the opened memory.
bool LessonPanel::OpenMemoryFrom(const std::filesystem::path& path) {
    if (Playing() || !Usable()) {
        return false;
    }
    session::Session session = main_.Session();
    if (const session::Message problem = session::OpenMemory(session, path)) {
        main_.Say(ToQString(*problem));
        return false;
    }
    main_.Refresh();
    return true;
}

}  // namespace mnemora::ui
