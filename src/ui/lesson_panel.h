// The inspector's lessons: a script in the mnemora-lab language played in the window, line by
// line, through the same session commands the buttons run, and memories saved and opened.
//
// A thin view over the session's Playback (session/playback.h): each line plays on the main
// window's session and both windows then show their records; the lesson's headline, the line
// playing with its caption (the line's comment), the line that plays next, what its prints show
// (as prose, with a small picture where they show a grid) and its messages are shown as it
// plays. The lessons that come with Mnemora are listed under their headlines
// (session/lessons.h).
//
// A script starts from the program as it opens (session::StartClean), so that the windows show
// what `mnemora-lab run` prints for it: the first line played after a script is chosen or
// stopped starts it so. When that would lose stored patterns or a drawn grid, the panel asks
// first, offering to save the memory, to start afresh, or to play from here. "Play from here"
// plays the script on what the windows hold, as `mnemora-lab run --memory FILE` does.
//
// While a script plays, the user's input to the main window and the settings dialog is held
// off, as during a run to rest; Escape there pauses it. Whatever ends playing (the last line, a
// malformed line, Pause, Stop, Escape, the inspector closed, the main window gone) lifts that
// hold, in one place.
//
// Its questions and file dialogs open without waiting (no event loop of their own on the
// stack, see frm_main.h): the answer comes later, when the command may no longer be possible,
// and then says why instead of doing nothing.
#pragma once

#include <QGroupBox>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <vector>

#include "session/lessons.h"
#include "session/playback.h"
#include "ui/zoom.h"

class QComboBox;
class QDialog;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;

namespace mnemora::ui {

class frmMain;
class InputBlock;
class WrappedLabel;

class LessonPanel : public QGroupBox, public Zoomable {
    Q_OBJECT
  public:
    /// The actions a second that play unless told otherwise.
    static constexpr int DefaultPace = 2;
    /// The most print lines the panel keeps.
    static constexpr int MostPrints = 200;

    /// A panel that plays on `main`; `busy` tells whether something else drives the main
    /// window now (a run to rest), when nothing may start here. Lists the lessons found in the
    /// first of `lessonFolders` that exists (session::LessonFolders).
    LessonPanel(frmMain& main, std::function<bool()> busy,
                std::vector<std::filesystem::path> lessonFolders, QWidget* parent);
    ~LessonPanel() override;

    /// The lessons listed, in their order.
    const std::vector<session::Lesson>& Lessons() const { return lessons_; }
    /// Plays the lesson at `path` (one of Lessons(), or any script) from its start, as
    /// "Play script…" does with the file chosen and the context menu's Lessons entries do.
    /// (Choosing a lesson in the list only loads it, ready for Play.)
    void ChooseLesson(const std::filesystem::path& path);
    /// Adds an entry for each listed lesson to `menu`, which plays it (ChooseLesson).
    void AddLessonEntries(QMenu* menu);

    /// "Play script…": asks for a script file; once one is chosen, plays it from its start.
    /// Returns at once; the file dialog answers later. It opens in the folder of the last
    /// script chosen, or in the lessons' folder before the first.
    void ChooseScript();
    /// The folder "Play script…" opens in.
    std::filesystem::path ScriptFolder() const { return scriptFolder_; }
    void SetScriptFolder(std::filesystem::path folder) { scriptFolder_ = std::move(folder); }

    /// Reads the script at `path` and makes it the one played, from its first line, paused.
    /// Returns false, saying why through the main window's messages, when it cannot be read.
    bool LoadScript(const std::filesystem::path& path);
    /// The same for a script's text, which messages call `name`.
    void LoadScriptText(const std::string& text, const QString& name);

    /// Plays from the line it stands at, at the pace set; pausing keeps that line. At the first
    /// line it starts the script clean (asking first when that would lose something). Pause
    /// also ends playing when the script has ended or stopped, lifting the hold on the windows.
    void Play();
    void Pause();
    /// Plays the one line it stands at; at the first line it starts the script clean first, as
    /// Play does.
    void StepLine();
    /// "Play from here": plays the script from its first line on what the windows hold.
    void PlayFromHere();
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
    /// The file dialog or question that is waiting for an answer, or null.
    QFileDialog* Dialog() const;
    QDialog* Question() const;
    /// Closes a file dialog or question that is waiting, unanswered.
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

    /// The prints' list and pictures follow the window's zoom.
    void Zoomed(int percent) override;

    /// The first and the last of its controls in the order of the Tab key.
    QWidget* FirstInOrder() const;
    QWidget* LastInOrder() const;

    /// Called after every Update a line presses (ScriptControl::Updated), with the inspector's
    /// way of taking a point for it; none by default.
    std::function<void()> OnUpdate;

  signals:
    /// Playing has started or stopped.
    void PlayingChanged(bool playing);

  private:
    // What to do once the script has begun: play on, or play one line.
    enum class Then { Play, StepOne };

    void Tick();
    void PlayOne();
    void ShowPlayback();
    void ShowPrints();
    void Block(bool on);
    bool Usable() const;
    std::string WhyNot() const;
    void Begin(Then then);
    void BeginNow(session::LessonStart start, Then then);
    void AskBeforeCleanStart(const std::string& loss, Then then);
    void Go(Then then);
    void AskForFile(const QString& caption, const QString& filter, bool save,
                    const std::filesystem::path& folder,
                    std::function<void(const QString&)> answer);

    frmMain& main_;
    std::function<bool()> busy_;
    std::vector<session::Lesson> lessons_;
    std::filesystem::path scriptFolder_;
    session::Playback playback_;
    QString scriptName_;
    QTimer timer_;
    InputBlock* blocker_ = nullptr;
    QPointer<QFileDialog> dialog_;
    QPointer<QDialog> question_;
    bool begun_ = false;  // the script has been started (clean or from here) since loaded
    bool playing_ = false;
    bool playingLine_ = false;
    bool abandoned_ = false;

    QComboBox* lessonList_;
    QPushButton* choose_;
    QPushButton* play_;
    QPushButton* step_;
    QPushButton* stop_;
    QPushButton* fromHere_;
    QSpinBox* pace_;
    WrappedLabel* headline_;
    QLineEdit* line_;
    WrappedLabel* caption_;
    QLineEdit* next_;
    QListWidget* printed_;
    QPushButton* save_;
    QPushButton* open_;
};

}  // namespace mnemora::ui
