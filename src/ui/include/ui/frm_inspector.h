// frmInspector, the inspector: a third window that follows the main window live and shows why
// the grid moves: the dynamics in force, the time and Updates, where the network stands, its
// energy, how near each stored pattern the state is, plots of energy and overlaps per Update,
// and the weights. It also steps the network: "Step" presses the main window's Update once,
// "Run to rest" presses it at a pace a class can follow until the network rests.
//
// A thin view over the session's Inspection (session/inspection.h): after every command of
// the main window or the settings dialog (their Changed signals) it refreshes the model from
// the network, the main window's record and the dialog's record, and shows it. It never changes
// what the other two windows do; it presses Update only through frmMain::PressUpdate, the
// button's own command. It reads the settings dialog only once that exists.
//
// While a run to rest goes on, the user's input to the main window and the settings dialog is
// held off (mouse, keys, wheel), so nothing can race it; Escape there or in the inspector, or a
// second press of the button, stops it. Step and Run to rest are unavailable while the settings
// dialog is shown (the main window is disabled then), and while a script plays.
//
// Its Lesson panel (lesson_panel.h) plays a script of the lab's language in the windows and
// saves and opens memories; its context menu offers the same.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "session/inspection.h"
#include "session/rest_run.h"
#include "ui/zoom.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace mnemora::ui {

class AdaptivePages;
class frmMain;
class InputBlock;
class InspectorPlots;
class LessonPanel;
class MemoryBox;
class NeuronWeights;
class PatternList;
class WeightMap;
class WrappedLabel;

class frmInspector : public QWidget, public Zoomable {
    Q_OBJECT
  public:
    /// The Updates a second a run to rest presses unless told otherwise.
    static constexpr int DefaultPace = 20;

    /// A hidden inspector on `main`, showing the moment of its creation. It watches the main
    /// window's cells for the pointer and the main window for being enabled; it owns nothing
    /// of `main`, which must outlive it or delete it (it goes when `main` is destroyed).
    explicit frmInspector(frmMain& main);
    ~frmInspector() override;

    /// Reads the network and both windows' records and shows them; the plots follow once the event
    /// loop runs again, at most ten times a second (PlotsPending). Runs after every command of
    /// either window; changes nothing outside the inspector.
    void Refresh();

    /// "Step": one Update, the main window's own command. Does nothing while a run goes on or
    /// the main window is disabled.
    void Step();
    /// "Run to rest": starts a run, or stops the run that goes on.
    void RunToRest();
    /// Stops the run that goes on, as the user does; nothing otherwise.
    void StopRun();
    /// Whether a run goes on: from its start until whatever ends it. The windows' input is held
    /// off exactly while this holds.
    bool Running() const;
    /// What the run is doing or why the last one stopped ("fixed point after 3 Updates"); empty
    /// before the first run.
    QString RunText() const;

    /// The pace of a run: `updatesPerSecond` (1 to 100) Updates a second, as the spin box
    /// "Updates a second" sets it.
    void SetPace(int updatesPerSecond);
    /// The time between two Updates of a run in milliseconds, overriding the pace (0: as fast
    /// as events allow; for tests and demonstrations).
    void SetTickInterval(int milliseconds);
    /// The time between two Updates of a run in milliseconds.
    int TickInterval() const { return timer_.interval(); }

    /// Shows the weights into neuron k (0 to 155) as a picture of the grid.
    void ShowNeuron(int k);
    /// The neuron whose weights are shown, or -1.
    int ShownNeuron() const;

    /// Whether the plots have yet to show the last refresh.
    bool PlotsPending() const { return plotsDue_.isActive(); }

    /// The model that the window shows.
    const session::Inspection& Model() const { return inspection_; }
    /// The readout of the n-th stored pattern (from 1), or null.
    QLineEdit* PatternReadout(int n) const;
    /// The lessons: a script played in the windows, memories saved and opened.
    LessonPanel& Lesson() const { return *lesson_; }
    /// The memory box: the rule the run's memory stores by, and its field.
    MemoryBox& Memory() const { return *memory_; }
    /// The plots of energy, overlaps and shares.
    InspectorPlots& Plots() const { return *plots_; }

    /// The context menu that is showing, or null.
    QMenu* Menu() const;

    /// The least sizes that come from texts, in the fonts of the window's zoom (zoom.h). The
    /// zoom itself is the main window's (frmMain::SetZoom); the inspector's Zoom box sets it,
    /// and the inspector follows it and goes beside the main window again.
    void Zoomed(int percent) override;

  signals:
    /// A run to rest has stopped; RunText says why.
    void RunStopped();
    /// The window has been closed: it is hidden, and whatever it ran has stopped. Whoever made
    /// it deletes it once that is safe (frm_main.h).
    void Closed();

  protected:
    /// Stops a run that goes on and a script that plays, closes a menu or file dialog of its
    /// own, and raises Closed; closing changes nothing else.
    void closeEvent(QCloseEvent* event) override;
    /// The main window's cells (pointer on a cell, a click) and its enabled state.
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// The first show puts the window beside the main window (inspector_placement.h).
    void showEvent(QShowEvent* event) override;

  private:
    void Tick();
    void EndRun();
    void LiftBlock();
    void ShowMenu(const QPoint& position);
    void ShowCommands();
    void WatchSettings();
    void PlaceBesideMain();
    void FollowZoom(int percent);
    void FrameCheck();
    bool BlocksInput(const QWidget* window) const;
    session::SettingsDialog Settings() const;

    frmMain& main_;
    session::Inspection inspection_;
    std::optional<session::RestRun> run_;
    QTimer timer_;                   // the run's pace
    QTimer plotsDue_;                // the plots, drawn after the command that changed them
    QElapsedTimer lastPlots_;        // since they were last drawn
    InputBlock* blocker_ = nullptr;  // holds off input while a run goes on
    QPointer<QMenu> menu_;           // the context menu while it shows
    QHash<const QObject*, int> cells_;
    bool settingsWatched_ = false;
    bool mainGone_ = false;
    bool placed_ = false;
    bool frameKnown_ = false;
    QMargins placedFrame_;  // the frame the last placement reckoned with
    int frameChecks_ = 0;

    QScrollArea* scroll_;
    QLineEdit* dynamics_;
    QLineEdit* time_;
    QLineEdit* updates_;
    QLineEdit* changedCells_;
    QLineEdit* rest_;
    QLineEdit* energy_;
    QLabel* energyLabel_;
    QLineEdit* energyChange_;
    QPushButton* step_;
    QPushButton* runButton_;
    QSpinBox* pace_;
    QComboBox* zoom_;
    QLineEdit* runText_;
    LessonPanel* lesson_;
    MemoryBox* memory_;
    PatternList* patterns_;
    InspectorPlots* plots_;
    AdaptivePages* pages_;
    WeightMap* weights_;
    NeuronWeights* neuron_;
    WrappedLabel* neuronCaption_;
};

}  // namespace mnemora::ui
