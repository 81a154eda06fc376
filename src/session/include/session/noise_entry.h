// The main window's noise-level entry without its widgets: the noise box Text3, its scroll bar
// VScroll1 and the box's key filter, as the steps of their three handlers.
//
// The view keeps the widgets and their editing (the caret, the selection, the box's limit of
// two characters) and raises the handlers below as its toolkit raises the events: KeyPress
// before a typed character goes in, Change after every change of the box's text or the bar's
// value, by the user or by the program. Setting a text or a value that a control already has
// raises nothing; the handlers set each other's control through NoiseEntryView, so the chains of
// nested Change events run exactly as in the window and end after at most three handlers.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "session/main_window.h"

namespace mnemora::session {

/// The message for a key in the noise box that is not a digit, backspace or Enter.
inline constexpr const char* NotANumberText = "not a number";

/// What a key typed into the noise box does, by its character code.
enum class NoiseKey {
    Accept,      ///< a digit or backspace: it goes into the box, or deletes, as usual
    ApplyNoise,  ///< Enter (13): the same as "apply noise"; the box's text stays
    Refuse,      ///< anything else: show NotANumberText, then NoiseKeyRefused
};

/// The key filter of the noise box: the KeyPress of a key with character code `code`.
NoiseKey NoiseKeyOf(int code);

/// After the user has dismissed the "not a number" message: the next change of the box's text
/// is to be undone (NoiseEntryOk 0). The key is not withdrawn; its character then goes into the
/// box if it has room, and so raises a Change.
void NoiseKeyRefused(MainWindow& window);

/// After a memory or a script has replaced the records: the noise box takes changes as input
/// again (NoiseEntryOk 1). The view then sets the scroll bar to NoiseLevel and the box to its
/// display text, through their Change events, as a move of the scroll bar would.
void ResumeNoiseEntry(MainWindow& window);

/// How the handlers set the other control. Each call stands for the program setting it: the
/// view sets the control and, when that changes its text or value, raises its Change at once.
struct NoiseEntryView {
    std::function<void(int value)> SetBar;
    std::function<void(const std::string& text)> SetBox;
};

/// The Change of the noise box, whose text is now `text`. While NoiseEntryOk is 1, nothing or
/// one or two digits set the noise level (and the scroll bar, unless the box is empty); after a
/// refused key, or for any other text (pasted, say), the box shows the last accepted level again
/// and NoiseEntryOk becomes 1.
void NoiseBoxChanged(MainWindow& window, std::string_view text, const NoiseEntryView& view);

/// The Change of the scroll bar, whose value is now `value` (0 to 99): the noise level, shown
/// in the box.
void NoiseBarChanged(MainWindow& window, int value, const NoiseEntryView& view);

}  // namespace mnemora::session
