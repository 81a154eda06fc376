// frmSettings, the settings dialog: update mode (discrete or continuous, with the time step),
// timing (sequential or parallel) and the training rule (Hebb only).
//
// A thin view over the session's SettingsDialog record (session/settings_dialog.h), which it
// owns: a click on an option button or a move of the time-step scroll bar calls the session,
// which writes the record and Network::TimeStep, and the dialog shows the record. The main
// window hands the record to the session at every Update. The dialog is shown without blocking
// while the main window is disabled; OK enables the main window again and hides the dialog,
// keeping every setting. OK is its only way out: Escape and the window manager's close do
// nothing.
#pragma once

#include <QDialog>
#include <QPointer>

#include "engine/network.h"
#include "session/settings_dialog.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace mnemora::ui {

class ScrollBar;
class TextBox;

class frmSettings : public QDialog {
    Q_OBJECT
  public:
    /// A hidden dialog in its initial state: discrete, sequential, Hebb, time step box "1".
    /// It writes net.TimeStep and enables `mainWindow` on OK; it never owns either.
    frmSettings(Network& net, QWidget* mainWindow);
    ~frmSettings() override;

    /// The dialog's controls as the session keeps them: the run's choice of dynamics.
    const session::SettingsDialog& State() const { return state_; }
    /// The same, for whoever changes them without the user (a script, a saved memory), who
    /// then calls Refresh.
    session::SettingsDialog& State() { return state_; }
    /// Shows the record as it now is in every control, raising none of their events' steps.
    void Refresh() { ShowState(); }
    /// Whether the timing group has "parallel" selected (else sequential).
    bool ParallelSelected() const;
    /// Whether the mode group has "discrete" selected (else continuous).
    bool DiscreteSelected() const;

    /// Shows the dialog without waiting for it, in front of the main window and out of the
    /// task bar. The first show puts the focus on OK; later ones keep it where it was left.
    void ShowSettings();

    /// Zooms the dialog to `percent`, a zoom step (zoom.h; any other value does nothing): every
    /// control to its design rectangle times the zoom, every font to its design size times the
    /// zoom, the outer size to 5655 by 4050 twips times the zoom (grown where the frame leaves
    /// too little room, as at 100 %). The main window calls it; nothing else changes.
    void SetZoom(int percent);

    /// Refuses every way out but OK (Escape, the window manager's close).
    void reject() override;

  protected:
    /// Undoes a minimise that the window manager may offer although the dialog has no button.
    void changeEvent(QEvent* event) override;

  signals:
    /// OK has enabled the main window and hidden the dialog.
    void Dismissed();
    /// A click on an option button or a move of the time-step scroll bar has run to its end
    /// and the dialog shows its result.
    void Changed();

  private:
    void OptionMode_Click(UpdateMode mode);
    void OptionTiming_Click(UpdateTiming timing);
    void TSVScroll_Change();
    void OK_Click();
    void ShowState();

    Network& net_;
    session::SettingsDialog state_;
    QWidget* mainWindow_;
    bool shownBefore_ = false;

    QGroupBox* Frame1;
    QRadioButton* OptionDiscrete;
    QRadioButton* OptionContinous;
    QLabel* TSLabel;
    TextBox* TSText;
    ScrollBar* TSVScroll;
    QGroupBox* Frame3;
    QRadioButton* OptionSequential;
    QRadioButton* OptionParallel;
    QGroupBox* Frame2;
    QRadioButton* OptionHebb;
    QRadioButton* Option2;
    QPushButton* OK;
};

}  // namespace mnemora::ui
