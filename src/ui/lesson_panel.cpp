#include "lesson_panel.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "input_block.h"
#include "readout.h"
#include "session/memory_file.h"
#include "ui/frm_main.h"
#include "ui/frm_settings.h"

namespace mnemora::ui {
namespace {

QString ToQString(const std::string& s) {
    return QString::fromStdString(s);
}

QPushButton* NewButton(QWidget* parent, const QString& caption, const QString& name,
                       const QString& tip) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    return button;
}

}  // namespace

LessonPanel::LessonPanel(frmMain& main, std::function<bool()> busy, QWidget* parent)
    : QGroupBox(QStringLiteral("Lesson"), parent), main_(main), busy_(std::move(busy)) {
    setObjectName(QStringLiteral("Lesson"));
    choose_ = NewButton(this, QStringLiteral("Play script\u2026"), QStringLiteral("PlayScript"),
                        QStringLiteral("opens a script of user actions, the language of "
                                       "mnemora-lab run, and plays it in the windows"));
    play_ = NewButton(this, QStringLiteral("Play"), QStringLiteral("PlayPause"),
                      QStringLiteral("plays the script from the line it stands at, or pauses"));
    step_ = NewButton(this, QStringLiteral("Step line"), QStringLiteral("StepLine"),
                      QStringLiteral("plays the one line it stands at"));
    stop_ = NewButton(this, QStringLiteral("Stop"), QStringLiteral("StopScript"),
                      QStringLiteral("stops and goes back to the first line"));
    pace_ = new QSpinBox(this);
    pace_->setObjectName(QStringLiteral("ScriptPace"));
    pace_->setAccessibleName(QStringLiteral("actions a second"));
    pace_->setRange(1, 20);
    pace_->setValue(DefaultPace);
    auto* paceLabel = new QLabel(QStringLiteral("Actions a second:"), this);
    paceLabel->setBuddy(pace_);

    line_ = NewReadout(this, QStringLiteral("script line"),
                       QStringLiteral("the line that plays next, with its number, or why "
                                      "playing stopped"));
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("Caption"));
    caption_->setAccessibleName(QStringLiteral("caption"));
    caption_->setWordWrap(true);
    {
        QFont font = caption_->font();
        font.setPointSizeF(font.pointSizeF() * 1.25);
        font.setBold(true);
        caption_->setFont(font);
    }
    caption_->setMinimumHeight(caption_->fontMetrics().height() * 2);
    printed_ = new QPlainTextEdit(this);
    printed_->setObjectName(QStringLiteral("Printed"));
    printed_->setAccessibleName(QStringLiteral("printed"));
    printed_->setReadOnly(true);
    printed_->setMaximumBlockCount(200);
    printed_->setFixedHeight(printed_->fontMetrics().height() * 5);

    save_ = NewButton(this, QStringLiteral("Save memory\u2026"), QStringLiteral("SaveMemory"),
                      QStringLiteral("writes everything the windows hold to a file, to go on "
                                     "from later"));
    open_ = NewButton(this, QStringLiteral("Open memory\u2026"), QStringLiteral("OpenMemory"),
                      QStringLiteral("goes on from a saved memory"));

    auto* buttons = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(choose_), static_cast<QWidget*>(play_),
                       static_cast<QWidget*>(step_), static_cast<QWidget*>(stop_),
                       static_cast<QWidget*>(paceLabel), static_cast<QWidget*>(pace_)}) {
        buttons->addWidget(w);
    }
    buttons->addStretch(1);
    auto* memory = new QHBoxLayout;
    memory->addWidget(save_);
    memory->addWidget(open_);
    memory->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(line_);
    layout->addWidget(caption_);
    layout->addWidget(new QLabel(QStringLiteral("What its print lines show:"), this));
    layout->addWidget(printed_);
    layout->addLayout(memory);

    timer_.setInterval(1000 / DefaultPace);
    connect(&timer_, &QTimer::timeout, this, &LessonPanel::Tick);
    connect(choose_, &QPushButton::clicked, this, &LessonPanel::ChooseScript);
    connect(play_, &QPushButton::clicked, this, [this] { Playing() ? Pause() : Play(); });
    connect(step_, &QPushButton::clicked, this, &LessonPanel::StepLine);
    connect(stop_, &QPushButton::clicked, this, &LessonPanel::Stop);
    connect(pace_, &QSpinBox::valueChanged, this, &LessonPanel::SetPace);
    connect(save_, &QPushButton::clicked, this, &LessonPanel::ChooseSaveFile);
    connect(open_, &QPushButton::clicked, this, &LessonPanel::ChooseOpenFile);
    ShowPlayback();
}

LessonPanel::~LessonPanel() {
    timer_.stop();
    delete blocker_;
}

bool LessonPanel::Usable() const {
    return !abandoned_ && main_.isEnabled() && !(busy_ && busy_());
}

void LessonPanel::Abandon() {
    abandoned_ = true;
    timer_.stop();
    Block(false);
}

void LessonPanel::ShowCommands() {
    if (abandoned_) {
        return;
    }
    const bool usable = Usable() || Playing();
    const bool loaded = !playback_.Lines.empty();
    choose_->setEnabled(usable && !Playing());
    play_->setEnabled(usable && session::CanPlay(playback_));
    play_->setText(Playing() ? QStringLiteral("Pause") : QStringLiteral("Play"));
    step_->setEnabled(usable && !Playing() && session::CanPlay(playback_));
    stop_->setEnabled(loaded && (Playing() || playback_.Next > 0 || !playback_.Problem.empty()));
    save_->setEnabled(usable && !Playing());
    open_->setEnabled(usable && !Playing());
}

void LessonPanel::ShowPlayback() {
    SetReadout(line_, session::PlaybackText(playback_, scriptName_.toStdString()));
    caption_->setText(ToQString(playback_.Caption));
    ShowCommands();
}

void LessonPanel::Block(bool on) {
    if (on && blocker_ == nullptr) {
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
        blocker_->deleteLater();
        blocker_ = nullptr;
    }
}

void LessonPanel::ChooseScript() {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Play script"), QString(),
                                     QStringLiteral("Scripts (*.txt *.script);;All files (*)"));
    if (!file.isEmpty() && LoadScript(file.toStdString())) {
        Play();
    }
}

bool LessonPanel::LoadScript(const std::filesystem::path& path) {
    session::Playback loaded;
    if (const session::Message problem = session::LoadPlayback(loaded, path)) {
        main_.Say(ToQString(*problem));
        return false;
    }
    Stop();
    playback_ = std::move(loaded);
    scriptName_ = QString::fromStdString(path.filename().string());
    printed_->clear();
    ShowPlayback();
    return true;
}

void LessonPanel::LoadScriptText(const std::string& text, const QString& name) {
    Stop();
    playback_ = session::PlaybackOf(text);
    scriptName_ = name;
    printed_->clear();
    ShowPlayback();
}

void LessonPanel::Play() {
    if (Playing() || !Usable() || !session::CanPlay(playback_)) {
        return;
    }
    Block(true);
    timer_.start();
    ShowCommands();
    emit PlayingChanged(true);
}

void LessonPanel::Pause() {
    if (!Playing()) {
        return;
    }
    timer_.stop();
    Block(false);
    ShowPlayback();
    emit PlayingChanged(false);
}

void LessonPanel::Stop() {
    Pause();
    session::Rewind(playback_);
    ShowPlayback();
}

void LessonPanel::StepLine() {
    if (!Playing() && Usable()) {
        PlayOne();
    }
}

void LessonPanel::Tick() {
    if (abandoned_ || !main_.isEnabled() || !session::CanPlay(playback_)) {
        Pause();
        return;
    }
    PlayOne();
    if (!session::CanPlay(playback_)) {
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
    const bool wasPlaying = Playing();
    timer_.stop();
    session::ScriptControl control = session::WindowLineControl();
    session::Session session = main_.Session();
    session::PlayNextLine(playback_, session, control);
    main_.Refresh();
    for (const std::string& print : playback_.Prints) {
        printed_->appendPlainText(ToQString(print));
    }
    ShowPlayback();
    for (const std::string& message : playback_.Messages) {
        main_.Say(ToQString(message));
    }
    playingLine_ = false;
    if (wasPlaying && session::CanPlay(playback_) && blocker_ != nullptr) {
        timer_.start();
    }
    ShowCommands();
}

void LessonPanel::SetPace(int actionsPerSecond) {
    const int pace = std::clamp(actionsPerSecond, 1, 20);
    if (pace_->value() != pace) {
        pace_->setValue(pace);  // comes back here through valueChanged
        return;
    }
    timer_.setInterval(1000 / pace);
}

void LessonPanel::SetTickInterval(int milliseconds) {
    timer_.setInterval(std::max(0, milliseconds));
}

void LessonPanel::ChooseSaveFile() {
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save memory"), QStringLiteral("lesson.memory"),
        QStringLiteral("Mnemora memories (*.memory);;All files (*)"));
    if (!file.isEmpty()) {
        SaveMemoryTo(file.toStdString());
    }
}

void LessonPanel::ChooseOpenFile() {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open memory"), QString(),
                                     QStringLiteral("Mnemora memories (*.memory);;All files (*)"));
    if (!file.isEmpty()) {
        OpenMemoryFrom(file.toStdString());
    }
}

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
