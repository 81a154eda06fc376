// The inspector's readouts: read-only, frameless text boxes that a screen reader finds by
// their accessible name and reads like the main window's displays.
#pragma once

#include <QLabel>
#include <QString>
#include <string>

class QLineEdit;
class QWidget;

namespace mnemora::ui {

/// A readout in `parent`, named `accessibleName` for accessibility clients, described by
/// `description` (also its tooltip), showing nothing yet.
QLineEdit* NewReadout(QWidget* parent, const QString& accessibleName, const QString& description);

/// A label that wraps its text within a height of at least a given number of lines, without
/// asking its layout for a height that grows as the width shrinks: such a height would make the
/// whole inspector scroll where its least size fits the screen.
class WrappedLabel : public QLabel {
  public:
    WrappedLabel(const QString& text, int lines, QWidget* parent);
    /// The lines it has room for at least, in its font.
    void SetLines(int lines);
    bool hasHeightForWidth() const override { return false; }

  protected:
    /// A new font (the zoom) gives the lines a new height.
    void changeEvent(QEvent* event) override;

  private:
    int lines_;
};

/// Shows `text` in `readout` from its start; sets nothing when it shows that text already.
void SetReadout(QLineEdit* readout, const std::string& text);

}  // namespace mnemora::ui
