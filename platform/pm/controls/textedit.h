// What the controls that hold a text the user edits share (entry fields,
// multi-line entry fields, combo boxes' entry lines, spin buttons' fields),
// defined in textedit.cpp. The text is the window's own (w.text).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pm/controls/control.h"

namespace os2::pm {

// Makes `text` the window's text, with the lock held. True, and *changed
// set, when it differs from what it was; the display then hears of it.
bool LockedTakeText(Window& w, std::string_view text, bool* changed = nullptr);

// The text a WM_SETWINDOWPARAMS (mp1) sets, "" for a null text; none when
// it sets no text, and the default window procedure takes it.
std::optional<std::string_view> TextOfWindowParams(MPARAM mp1);

// An edit of a text: `piece` in place of [first, last) (both within the
// text), as much of it as keeps the text within `room` characters.
struct Splice {
    std::string text;
    size_t put = 0;  // the characters of piece put in
};
Splice Spliced(std::string_view text, size_t first, size_t last, std::string_view piece, size_t room);

}  // namespace os2::pm
