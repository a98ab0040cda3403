// Window text: stored under the lock (a frame's also in its title bar),
// set and read through the window's own WM_SETWINDOWPARAMS and
// WM_QUERYWINDOWPARAMS on its thread, directly from another.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "pm/core.h"
#include "pm/queue.h"

namespace os2::pm {

void LockedStoreText(Window& w, std::string_view text) {
    // A frame's text is its title: the title bar shows the same text.
    if (w.isFrame) {
        for (HWND c : w.children) {
            Window* child = LockedFind(c);
            if (child && child->id == FID_TITLEBAR && child->text != text) {
                child->text = text;
                LockedNotify(c, ChangeKind::Text);
            }
        }
    }
    if (text != w.text) {
        w.text = text;
        LockedNotify(w.handle, ChangeKind::Text);
    }
}

void StoreText(HWND hwnd, const char* text) {
    std::lock_guard lk(TheCore().mu);
    if (Window* w = LockedFind(hwnd)) LockedStoreText(*w, text ? text : "");
}

void ControlState::SetTextFromThread(Window& w, std::string_view text) {
    LockedStoreText(w, text);
}

}  // namespace os2::pm

using namespace os2::pm;

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
        if (w->thread != std::this_thread::get_id()) {
            // Another thread's window: no blocking round trip; the text is
            // set as the window's own handling would (an entry field cuts
            // it at its limit and its owner hears of it through its queue).
            std::string_view text = pszText ? pszText : "";
            if (w->state)
                w->state->SetTextFromThread(*w, text);
            else
                LockedStoreText(*w, text);
            return TRUE;
        }
    }
    std::string t = pszText ? pszText : "";
    WNDPARAMS wp{WPM_TEXT, ULONG(t.size() + 1), t.data(), 0, nullptr, 0, nullptr};
    return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, &wp, nullptr) ? TRUE : FALSE;
}

LONG WinQueryWindowTextLength(HWND hwnd) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    return w ? LONG(w->text.size()) : 0;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer) {
    if (!pchBuffer || cchBufferMax < 1) return 0;
    pchBuffer[0] = '\0';
    bool here;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w) return 0;
        here = w->thread == std::this_thread::get_id();
        if (!here) {
            size_t n = std::min(w->text.size(), size_t(cchBufferMax - 1));
            std::memcpy(pchBuffer, w->text.data(), n);
            pchBuffer[n] = '\0';
            return LONG(n);
        }
    }
    WNDPARAMS wp{WPM_TEXT, ULONG(cchBufferMax), pchBuffer, 0, nullptr, 0, nullptr};
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &wp, nullptr);
    pchBuffer[cchBufferMax - 1] = '\0';
    return LONG(std::strlen(pchBuffer));
}
