// frmMain, the main window: the grid of 156 cells, the commands and the displays.
//
// How an event flows through the window. Every handler runs to its end before the next
// event is taken; the engine never sees a widget, only the CellGrid and the values below.
//
// clang-format off
//   event                handler           engine / pattern call                then shown
//   -------------------  ----------------  -----------------------------------  ---------------
//   click on cell k      Picture1_Click    ToggleCell(net, grid, k)             cells
//   "learn"              Command1_Click    StorePattern(net, grid)              Text2, or the
//                                                                               full-memory note
//   "Reset"              Command2_Click    ResetNetwork(net), cells OffColour,  cells, Text2 "",
//                                          ElapsedTime 0                        Text5 "0"
//   "Update"             Command3_Click    the two option groups of frmSettings Text5, cells
//                                          -> UpdateStep(net, grid, time, ...)
//   "Apply Letter",      Command4_Click    ApplyLetter(net, grid, time,         Text1, Text5,
//   Enter in Text1                           letter text, pattern file)         cells, message
//   "apply noise",       Command5_Click    ApplyNoise(net, grid, time,          Text5, cells
//   Enter in Text3                           random, NoiseLevel)
//   "Settings"           Command6_Click    window disabled, frmSettings shown;  the dialog
//                                          its OK enables the window again
//   "Clear"              Command7_Click    ClearPattern(net, grid)              cells
//   key in Text3         Text3_KeyPress    the key filter                       "not a number"
//   change of Text3      Text3_Change      NoiseLevel, VScroll1                 (noise_entry.cpp)
//   change of VScroll1   VScroll1_Change   NoiseLevel                           Text3
// clang-format on
//
// "cells" means ShowGrid(): every cell widget takes the colour the CellGrid holds, so the
// window shows the grid's current colours once the event ends. Text5 always shows
// DisplayText(ElapsedTime). Messages go through the MessageSink given at construction.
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
#include "ui/messages.h"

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
    /// owns the cell grid, ElapsedTime, NoiseLevel, NoiseEntryOk and the settings dialog.
    /// `messages` receives every message for the user (empty: the program's message box);
    /// letters are read from `patternFile`.
    frmMain(Network& net, RandomSource& random, MessageSink messages = {},
            std::filesystem::path patternFile = PatternFile());
    ~frmMain() override;

    /// The model time since a pattern was last put on the grid.
    float ElapsedTime() const { return elapsedTime_; }
    /// The noise percentage that "apply noise" uses, 0 .. 99.
    std::uint8_t NoiseLevel() const { return noiseLevel_; }
    /// 1 while the noise box takes changes as input, 0 while the next change is to be undone.
    std::uint8_t NoiseEntryOk() const { return noiseEntryOk_; }
    /// The colours of the 156 cells.
    const CellGrid& Grid() const { return grid_; }

    /// The settings dialog, created hidden in its initial state on first use.
    frmSettings& Settings();
    /// Whether the settings dialog has been created yet.
    bool SettingsCreated() const { return settings_ != nullptr; }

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

    void ShowGrid();
    void ShowTime();
    void Settings_Dismissed();

    Network& net_;
    RandomSource& random_;
    MessageSink messages_;
    std::filesystem::path patternFile_;
    CellGrid grid_;
    float elapsedTime_ = 0.0f;
    std::uint8_t noiseLevel_ = 0;
    std::uint8_t noiseEntryOk_ = 0;
    std::unique_ptr<frmSettings> settings_;
    QPointer<QWidget> focusBeforeSettings_;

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
