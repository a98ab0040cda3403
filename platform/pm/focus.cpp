// The focus window and the active window, and what each hears of a change.
#include <mutex>

#include "pm/core.h"
#include "pm/queue.h"

using namespace os2::pm;

namespace {

// The active window changes: the one left and the new one hear of it
// (posted when they belong to another thread).
void NotifyActivation(HWND old, HWND now) {
    if (old == now) return;
    if (old) Notify(old, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(old));
    if (now) Notify(now, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(now));
}

}  // namespace

BOOL WinSetFocus(HWND, HWND hwndNewFocus) {
    HWND old, oldActive, active;
    {
        std::lock_guard lk(TheCore().mu);
        Core& core = TheCore();
        if (hwndNewFocus != 0 && hwndNewFocus != HWND_DESKTOP && !LockedFind(hwndNewFocus)) return FALSE;
        old = core.focus;
        if (old == hwndNewFocus) return TRUE;
        core.focus = hwndNewFocus == HWND_DESKTOP ? 0 : hwndNewFocus;
        // The top-level window that holds the focus is the active window.
        oldActive = core.active;
        if (Window* top = LockedTopLevel(LockedFind(core.focus)); top && top->parent == HWND_DESKTOP)
            core.active = top->handle;
        active = core.active;
        // A display shows the focus where the program puts it.
        LockedNotify(core.focus ? core.focus : HWND_DESKTOP, ChangeKind::Focus);
    }
    NotifyActivation(oldActive, active);
    if (old) Notify(old, WM_SETFOCUS, MPFROMHWND(hwndNewFocus), MPFROMSHORT(FALSE));
    if (hwndNewFocus) Notify(hwndNewFocus, WM_SETFOCUS, MPFROMHWND(old), MPFROMSHORT(TRUE));
    return TRUE;
}

HWND WinQueryFocus(HWND) {
    std::lock_guard lk(TheCore().mu);
    return TheCore().focus;
}

BOOL WinSetActiveWindow(HWND, HWND hwnd) {
    HWND old;
    {
        std::lock_guard lk(TheCore().mu);
        if (!LockedFind(hwnd)) return FALSE;
        old = TheCore().active;
        TheCore().active = hwnd;
        LockedTouch();
    }
    NotifyActivation(old, hwnd);
    return TRUE;
}

HWND WinQueryActiveWindow(HWND) {
    std::lock_guard lk(TheCore().mu);
    return TheCore().active;
}
