// The program's messages to the user. Every message goes through one MessageSink, so the
// windows never open a box themselves: the program passes a sink that shows the modal box,
// tests pass one that records the texts.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace mnemora::ui {

/// Shows `text` to the user and returns when the user has taken note of it.
using MessageSink = std::function<void(const QString& text)>;

/// The program's message box: modal over `parent`, titled "Mnemora", holding only the text and
/// one OK button, without icon, at the zoom of `parent`'s window (zoom.h). Returns when the
/// user has dismissed it.
void ShowMessageBox(QWidget* parent, const QString& text);

/// A sink that shows every message in ShowMessageBox over `parent`.
MessageSink MessageBoxSink(QWidget* parent);

}  // namespace mnemora::ui
