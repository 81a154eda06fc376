// The inspector's lessons: a script in the mnemora-lab language played in the window, line by
// line, through the same session commands the buttons run, and memories saved and opened.
//
// A thin view over the session's Playback (session/playback.h): each line plays on the main
// window's session and both windows then show their records; the line, its caption (the
// line's comment), its prints and its messages are shown as it plays. While a script plays,
// the user's input to the main window and the settings dialog is held off, as during a run to
// rest; Escape there pauses it. Whatever ends playing (the last line, a malformed line, Pause,
// Stop, Escape, the inspector closed, the main window gone) lifts that hold, in one place.
//
// Its file dialogs open without waiting (no event loop of their own on the stack, see
// frm_main.h): the answer comes later, when the command may no longer be possible, and then
// says why instead of doing nothing.
#pragma once

#include <QGroupBox>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "session/playback.h"

class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace mnemora::ui {

class frmMain;
class InputBlock;

class LessonPanel : public QGroupBox {
    Q_OBJECT
  public:
    /// The actions a second that play unless told otherwise.
    static constexpr int DefaultPace = 2;

    /// A panel that plays on `main`; `busy` tells whether something else drives the main
    /// window now (a run to rest), when nothing may start here.
    LessonPanel(frmMain& main, std::function<bool()> busy, QWidget* parent);
    ~LessonPanel() override;

    /// "Play script…": asks for a script file; once one is chosen, plays it from its first
    /// line. Returns at once; the file dialog answers later.
    void ChooseScript();
    /// Reads the script at `path` and makes it the one played, from its first line, paused.
    /// Returns false, saying why through the main window's messages, when it cannot be read.
    bool LoadScript(const std::filesystem::path& path);
    /// The same for a script's text, which messages call `name`.
    void LoadScriptText(const std::string& text, const QString& name);

    /// Plays from the line it stands at, at the pace set; pausing keeps that line. Pause also
    /// ends playing when the script has ended or stopped, lifting the hold on the windows.
    void Play();
    void Pause();
    /// Plays the one line it stands at.
    void StepLine();
    /// Stops playing and goes back to the first line; the windows keep what was played.
    void Stop();
    /// Whether a script is playing: from Play until whatever ends it. The windows' input is
    /// held off exactly while this holds.
    bool Playing() const { return playing_; }
    /// The playback as it stands.
    const session::Playback& State() const { return playback_; }

    /// The actions a second while playing, 1 to 20.
    void SetPace(int actionsPerSecond);
    /// The time between two lines in milliseconds, overriding the pace (tests).
    void SetTickInterval(int milliseconds);

    /// "Save memory…" and "Open memory…": ask for a file, then save to or open it. Return at
    /// once; the file dialog answers later.
    void ChooseSaveFile();
    void ChooseOpenFile();
    /// The file dialog that is waiting for an answer, or null.
    QFileDialog* Dialog() const;
    /// Closes a file dialog that is waiting, unanswered.
    void CloseDialog();
    /// Saves everything the windows hold to `path`; a failure goes to the main window's
    /// messages. Returns whether it was saved.
    bool SaveMemoryTo(const std::filesystem::path& path);
    /// Opens the memory at `path` into the windows, which then show it; a damaged file changes
    /// nothing, and its message goes to the main window's messages. Returns whether it opened.
    bool OpenMemoryFrom(const std::filesystem::path& path);

    /// The main window is going: stops playing at once and never reaches it again.
    void Abandon();

    /// Shows which commands can be used now (after a command of the windows, a run's start or
    /// end, the main window enabled or disabled).
    void ShowCommands();

    /// Whether "Play script…", "Save memory…" and "Open memory…" can be used now, as their
    /// buttons show.
    bool CanChooseScript() const;
    bool CanSave() const;
    bool CanOpen() const;

  signals:
    /// Playing has started or stopped.
    void PlayingChanged(bool playing);

  private:
    void Tick();
    void PlayOne();
    void ShowPlayback();
    void Block(bool on);
    bool Usable() const;
    std::string WhyNot() const;
    void AskForFile(const QString& caption, const QString& filter, bool save,
                    std::function<void(const QString&)> answer);

    frmMain& main_;
    std::function<bool()> busy_;
    session::Playback playback_;
    QString scriptName_;
    QTimer timer_;
    InputBlock* blocker_ = nullptr;
    QPointer<QFileDialog> dialog_;
    bool playing_ = false;
    bool playingLine_ = false;
    bool abandoned_ = false;

    QPushButton* choose_;
    QPushButton* play_;
    QPushButton* step_;
    QPushButton* stop_;
    QSpinBox* pace_;
    QLineEdit* line_;
    QLabel* caption_;
    QPlainTextEdit* printed_;
    QPushButton* save_;
    QPushButton* open_;
};

}  // namespace mnemora::ui
