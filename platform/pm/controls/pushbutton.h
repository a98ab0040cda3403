// What the standard button (controls/button.cpp) and the controls
// library's bitmap button share: the BM_* messages both take the same way.
#pragma once

#include <optional>

#include "pm/controls/control.h"

namespace os2::pm {

// BM_CLICK (the Click hook at the window's corner), BM_SETHILITE,
// BM_QUERYHILITE and BM_SETDEFAULT for a button whose state S keeps
// `hilite`; nothing for another message.
template <class S>
std::optional<MRESULT> ButtonMessage(HWND hwnd, ULONG msg, MPARAM mp1) {
    switch (msg) {
        case BM_CLICK:
            WithState<S>(hwnd, [](S& s, Window& w) { s.Click(w, POINTL{0, 0}); });
            return nullptr;
        case BM_SETHILITE:
            return WithState<S>(hwnd, [&](S& s, Window& w) {
                bool old = s.hilite;
                s.hilite = SHORT1FROMMP(mp1) != 0;
                LockedNotify(w.handle, ChangeKind::ControlState);
                return MRFROMLONG(old);
            });
        case BM_QUERYHILITE:
            return WithState<S>(hwnd, [](S& s, Window&) { return MRFROMLONG(s.hilite); });
        case BM_SETDEFAULT:
            return WithState<S>(hwnd, [&](S&, Window& w) {
                w.style = SHORT1FROMMP(mp1) ? (w.style | BS_DEFAULT) : (w.style & ~ULONG(BS_DEFAULT));
                LockedNotify(w.handle, ChangeKind::Style);
                return MRFROMLONG(TRUE);
            });
        default:
            return std::nullopt;
    }
}

}  // namespace os2::pm
