/*
 * Compares and stores window text, reads text out of window parameters and computes length-limited
 * replacements; Spliced works on a copy and changes no window.
 */
#include "pm/controls/textedit.h"

#include <algorithm>

namespace os2::pm {

bool LockedTakeText(Window& w, std::string_view text, bool* changed) {
    // Equal text leaves *changed untouched, so the caller must initialise it.
    if (text == w.text) return false;
    w.text = std::string(text);
    if (changed) *changed = true;
    LockedNotify(w.handle, ChangeKind::Text);
    return true;
}

std::optional<std::string_view> TextOfWindowParams(MPARAM mp1) {
    auto* wp = static_cast<PWNDPARAMS>(mp1);
    if (!wp || !(wp->fsStatus & WPM_TEXT)) return std::nullopt;
    return std::string_view(wp->pszText ? wp->pszText : "");
}

Splice Spliced(std::string_view text, size_t first, size_t last, std::string_view piece, size_t room) {
    Splice s{std::string(text), 0};
    s.text.erase(first, last - first);
    // Clamped because size_t would wrap: with room 5, 3 kept characters leave 2, and 8 leave 0.
    s.put = std::min(room - std::min(room, s.text.size()), piece.size());
    s.text.insert(first, piece.substr(0, s.put));
    return s;
}

}  // namespace os2::pm
