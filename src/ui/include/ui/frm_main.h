// frmMain, the main window: the grid of 156 cells, the commands and the displays.
//
// The window is a thin view over the session (session/main_window.h): each handler reads its
// controls, calls the session command that does the work, and shows what changed. The session
// holds the window's values (the cell grid, ElapsedTime, NoiseLevel, NoiseEntryOk and the texts
// of the displays) in one MainWindow record owned here; mnemora-lab drives the same commands.
// Only what needs a widget lives in this window: the controls of the noise-level entry, whose
// handlers' steps are the session's (noise_entry.cpp), the focus, the sizes and the message box.
// Every handler runs to its end before the next event is taken.
//
// clang-format off
//   event                handler           session command                      then shown
//   -------------------  ----------------  -----------------------------------  ---------------
//   click on cell k      Picture1_Click    ClickCell(net, main, k)              cells
//   "learn"              Command1_Click    PressLearnWith(session)              Text2, or the
//                                                                               full-memory note
//   "Reset"              Command2_Click    PressResetWith(session)              cells, Text2, Text5
//   "Update"             Command3_Click    PressUpdateWith(session, with the    Text5, cells, or
//                                          dialog's record, created on first    the memory's
//                                          need)                                refusal
//   "Apply Letter",      Command4_Click    main.LetterText = Text1,             Text1, Text5,
//   Enter in Text1                         PressApplyLetter(net, main, file)    cells, message
//   "apply noise",       Command5_Click    PressApplyNoise(net, main, random)   Text5, cells
//   Enter in Text3
//   "Settings"           Command6_Click    window disabled, frmSettings shown;  the dialog
//                                          its OK enables the window again
//   "Clear"              Command7_Click    PressClear(net, main)                cells
//   key in Text3         Text3_KeyPress    NoiseKeyOf(code), NoiseKeyRefused    "not a number"
//   change of Text3      Text3_Change      NoiseBoxChanged(main, text, view)    VScroll1, or the
//                                                                               box restored
//   change of VScroll1   VScroll1_Change   NoiseBarChanged(main, value, view)   Text3
// clang-format on
//
// "cells" means every cell widget takes the colour the record's CellGrid holds; Text2 and
// Text5 show the record's texts. Messages go through the MessageSink given at construction.
// learn, Reset and Update follow the run's chosen memory (session/memory_choice.h), which the
// window holds and the inspector chooses; with the default choice (Hebb, the rounded field)
// they are the window's own commands.
//
// Windows, nested event loops and closing. A menu shown with exec(), a dialog or message box
// shown with exec(), and the static file-dialog functions run an event loop of their own while
// the function that opened them waits on the stack; the whole program's events run in that
// loop, a window's close among them. Were the window deleted there, the waiting function would
// go on inside a deleted object. So every window follows one rule:
//   1. The main window and the settings dialog live until the program's event loop has ended
//      (main() owns the main window, which owns the dialog). Only they wait in loops of their
//      own: the modal message box (ShowMessageBox), which blocks every other window, and the
//      toolkit's own menus of their scroll bars. Code of another window that shows a message
//      through the main window (frmMain::Say) checks afterwards, with a guarded pointer, that
//      it still exists.
//   2. The other windows never wait: their context menus pop up (QMenu::popup) and answer
//      through their entries' signals, their file dialogs open without waiting
//      (QFileDialog::open) and answer through fileSelected. An answer comes when the command
//      may no longer be possible, and then says why; a menu offers only what can run now.
//      Controls whose own menus would wait (spin boxes, scroll bars) hand it to their window.
//   3. Closing such a window (the inspector) hides it and ends what it runs: a run to rest, a
//      playing script, its open menu and file dialog. Whoever made it deletes it later from the
//      event loop, and only while no popup menu and no modal dialog is open (InspectorOpener).
//   4. Whatever ends a run to rest or a playing script lifts the hold they put on the main
//      window's and the settings dialog's input, on every path (one end function for each).
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/network.h"
#include "patterns/noise.h"
#include "patterns/pattern_file.h"
#include "session/main_window.h"
#include "session/noise_entry.h"
#include "session/session.h"
#include "ui/messages.h"
#include "ui/zoom.h"

class QLabel;
class QPushButton;

namespace mnemora::ui {

class Cell;
class ScrollBar;
class TextBox;
class frmSettings;

class frmMain : public QWidget {
    Q_OBJECT
  public:
    /// Creates the window and runs its Load: TimeStep 1, NoiseEntryOk 1, the network's
    /// start-up. `net` and `random` belong to the program and outlive the window; the window
    /// owns its session record (the cell grid, ElapsedTime, NoiseLevel, NoiseEntryOk, the
    /// display texts) and the settings dialog.
    /// `messages` receives every message for the user (empty: the program's message box);
    /// letters are read from `patternFile`.
    frmMain(Network& net, RandomSource& random, MessageSink messages = {},
            std::filesystem::path patternFile = PatternFile());
    ~frmMain() override;

    /// The window's values and the texts of its displays, as the session keeps them.
    const session::MainWindow& State() const { return main_; }
    /// The model time since a pattern was last put on the grid.
    float ElapsedTime() const { return main_.ElapsedTime; }
    /// The noise percentage that "apply noise" uses, 0 .. 99.
    std::uint8_t NoiseLevel() const { return main_.NoiseLevel; }
    /// 1 while the noise box takes changes as input, 0 while the next change is to be undone.
    std::uint8_t NoiseEntryOk() const { return main_.NoiseEntryOk; }
    /// The colours of the 156 cells.
    const CellGrid& Grid() const { return main_.Grid; }

    /// The network the window works on (the program's).
    const Network& Net() const { return net_; }

    /// The settings dialog, created hidden in its initial state on first use.
    frmSettings& Settings();
    /// Whether the settings dialog has been created yet.
    bool SettingsCreated() const { return settings_ != nullptr; }

    /// Presses "Update" for someone other than the user (the inspector's Step and Run to
    /// rest): exactly what the button's Click does. Does nothing while the window is
    /// disabled, as the button would.
    void PressUpdate();

    /// Everything the window and its dialog hold, for whoever plays commands on them without
    /// the user (a script, a saved memory): the network, the random source, both records, the
    /// pattern file and the run's memory choices. Creates the settings dialog hidden if it does
    /// not exist yet. Call Refresh once done.
    session::Session Session();
    /// The same without creating the settings dialog: until it exists, a record in the
    /// dialog's initial state stands for its own. For reading, and for the commands that do
    /// not read the dialog (learn, Reset, a choice of memory).
    session::Session SessionNow();
    /// The run's memory choices (the rule and the field, or a dense memory), as the window's
    /// learn, Reset and Update follow them; the default ones until the inspector or a script
    /// chooses others.
    const session::LabChoices& Choices() const { return choices_; }
    /// Shows the records as they now are in every control of the window and of the settings
    /// dialog, then raises Changed. The noise box and its scroll bar take the noise level
    /// through their own Change events, as a move of the scroll bar would.
    void Refresh();
    /// Shows `text` to the user as the window shows its messages.
    void Say(const QString& text) { messages_(text); }

    /// The run's zoom (zoom.h), in percent; 100 until SetZoom.
    int Zoom() const { return zoom_; }
    /// Zooms the window and the settings dialog (now, or when it is made) to `percent`, a zoom
    /// step (IsZoomStep; any other value, or the zoom in force, does nothing), and then raises
    /// ZoomChanged for the other windows. Every control goes to its design rectangle times the
    /// zoom, every font to its design size times the zoom, the outer size to 8265 by 6300
    /// twips times the zoom; the window keeps its place unless it would then reach past the
    /// screen. Changes nothing of what the window holds or does: its values, texts, colours,
    /// focus and events stay as they are.
    void SetZoom(int percent);

  signals:
    /// A command of the window has run to its end and the window shows its result: learn,
    /// Reset, Update, a letter load, noise, Clear or a cell click. Noise-box typing and a
    /// message box alone raise nothing.
    void Changed();
    /// SetZoom has zoomed this window and the settings dialog to `percent`; the other windows
    /// follow (ZoomWindow).
    void ZoomChanged(int percent);

  protected:
    /// Closing is refused while the settings dialog is shown (the window is disabled then);
    /// otherwise it closes the settings dialog too.
    void closeEvent(QCloseEvent* event) override;

  private:
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Picture1_Click(int k);
    void Text1_KeyPress(int code);
    // The noise-level entry (noise_entry.cpp).
    void Text3_KeyPress(int code);
    void Text3_Change();
    void VScroll1_Change();
    session::NoiseEntryView NoiseView();

    void ShowGrid();
    void ShowCount();
    void ShowTime();
    void ShowMessage(const session::Message& message);
    void Settings_Dismissed();

    Network& net_;
    RandomSource& random_;
    MessageSink messages_;
    std::filesystem::path patternFile_;
    session::MainWindow main_;
    session::LabChoices choices_;
    session::SettingsDialog initialSettings_;
    std::unique_ptr<frmSettings> settings_;
    QPointer<QWidget> focusBeforeSettings_;
    int zoom_ = DesignZoom;

    TextBox* Text4;
    TextBox* Text2;
    QLabel* Label1;
    TextBox* Text1;
    QPushButton* Command4;
    QPushButton* Command7;
    TextBox* Text3;
    QLabel* Label2;
    ScrollBar* VScroll1;
    QPushButton* Command5;
    QPushButton* Command6;
    QLabel* Label4;
    TextBox* Text5;
    QPushButton* Command1;
    QPushButton* Command3;
    QPushButton* Command2;
    std::array<Cell*, NeuronCount> Picture1{};
};

/// The main window's icon: a small grid of red and grey cells, 32 by 32 pixels.
QIcon ProgramIcon();

}  // namespace mnemora::ui
