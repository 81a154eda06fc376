// How the inspector is opened and closed: F2 in the main window or the settings dialog, and
// "Show inspector" in a context menu on the main window's background (not on a control). The
// inspector is made on first use; closing it hides it and stops what it runs, and the opener
// deletes it from the event loop once no popup menu and no modal dialog is open (the rule in
// frm_main.h), so the next use makes a new one. Closing the main window closes it too, so the
// program ends as before. Nothing here changes what the two windows do: it only watches their
// events from outside, and takes F2 away before any control sees it.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <vector>

namespace mnemora::ui {

class frmInspector;
class frmMain;

class InspectorOpener : public QObject {
    Q_OBJECT
  public:
    /// Watches `main` (which must outlive the opener) and the application's key presses.
    explicit InspectorOpener(frmMain& main);
    /// Closes an inspector that is still open.
    ~InspectorOpener() override;

    /// Shows the inspector, made now if there is none, and brings it to the front.
    frmInspector& Open();
    /// The inspector, or null when none is open.
    frmInspector* Inspector() const;
    /// The context menu that is showing, or null.
    QMenu* Menu() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool InOurWindows(const QObject* watched) const;
    bool OnBackground(const QPoint& position) const;
    void ShowMenu(const QPoint& globalPosition);
    void Retire(frmInspector* closed);
    void DeleteClosed();

    // How long a deletion waits while a menu or a modal dialog is open, in milliseconds.
    static constexpr int RetryDeletion = 50;

    frmMain& main_;
    QPointer<frmInspector> inspector_;
    QPointer<QMenu> menu_;
    std::vector<QPointer<frmInspector>> closed_;  // closed, not yet deleted
    std::filesystem::path scriptFolder_;          // where "Play script…" opened last
    QTimer deleteClosed_;
};

}  // namespace mnemora::ui
