// The input interface over the window table: the actions every window
// takes. A control takes them through its ControlState hooks; what only one
// class of control takes (a menu choice, ...) is in that control's file.
// Each action is queued for the window's thread and routed when that
// thread takes it (QueueInput, queue.cpp).
#include "pm/core.h"
#include "pm/frame.h"
#include "pm/pminput.h"
#include "pm/queue.h"

namespace os2::pm::input {
namespace {

// A message the window would hear of from its own title bar, border or
// system menu.
Event Post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return QueueInput(hwnd, Reach::User, [=](Window& w) { return LockedPost(&w, msg, mp1, mp2); });
}

bool LockedClickAt(Window* w, POINTL at) {
    while (w) {
        Handled h = w->state ? w->state->Click(*w, at) : Handled::No;
        if (h == Handled::Yes) return true;
        if (h == Handled::No) {
            MPARAM mp1 = MPFROM2SHORT(USHORT(at.x), USHORT(at.y));
            return LockedPost(w, WM_BUTTON1DOWN, mp1, nullptr) && LockedPost(w, WM_BUTTON1UP, mp1, nullptr);
        }
        // Through to what lies below, in its coordinates.
        at.x += w->x;
        at.y += w->y;
        w = LockedFind(w->parent);
        if (w && (w->handle == HWND_DESKTOP || w->handle == HWND_OBJECT)) return false;
    }
    return false;
}

}  // namespace

Event ClickAt(HWND hwnd, LONG x, LONG y) {
    return QueueInput(hwnd, Reach::User, [x, y](Window& w) { return LockedClickAt(&w, POINTL{x, y}); });
}

Event Click(HWND hwnd) {
    // The middle as the window stands when the click is taken.
    return QueueInput(hwnd, Reach::User, [](Window& w) {
        return LockedClickAt(&w, POINTL{w.cx / 2, w.cy / 2});
    });
}

Event ClickWindow(HWND hwnd) {
    return Click(hwnd);
}

Event Type(HWND field, const std::string& text) {
    return QueueInput(field, Reach::User, [text](Window& w) {
        if (w.state && w.state->Type(w, text)) return true;
        // A display that showed the refused text shows the field's own again.
        LockedNotify(w.handle, ChangeKind::Text);
        return false;
    });
}

Event Key(HWND hwnd, USHORT vk, char ch) {
    return QueueInput(hwnd, Reach::User, [vk, ch](Window& w) {
        if (w.state && w.state->Key(w, vk, ch) == Handled::Yes) return true;
        USHORT fs = vk ? KC_VIRTUALKEY : KC_CHAR;
        return LockedPost(&w, WM_CHAR, MPFROM2SHORT(fs, 1), MPFROM2SHORT(UCHAR(ch), vk));
    });
}

Event Close(HWND frame) {
    return Post(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

Event TrackSize(HWND frame, LONG cx, LONG cy) {
    if (cx < 0 || cy < 0) return {};
    return Post(frame, PMM_TRACKSIZE, MPFROMLONG(ULONG(cx)), MPFROMLONG(ULONG(cy)));
}

Event TrackMove(HWND frame, LONG x, LONG y) {
    return Post(frame, PMM_TRACKMOVE, MPFROMLONG(ULONG(x)), MPFROMLONG(ULONG(y)));
}

Event TrackRect(HWND frame, LONG x, LONG y, LONG cx, LONG cy) {
    // Positions and sizes of the desktop fit in 16 bits.
    if (cx < 0 || cy < 0 || cx > 0x7FFF || cy > 0x7FFF || x < -0x8000 || x > 0x7FFF || y < -0x8000 ||
        y > 0x7FFF)
        return {};
    return Post(frame, PMM_TRACKRECT, MPFROM2SHORT(USHORT(x), USHORT(y)),
                MPFROM2SHORT(USHORT(cx), USHORT(cy)));
}

Event Minimize(HWND frame) {
    return Post(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

Event Maximize(HWND frame) {
    return Post(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

Event Restore(HWND frame) {
    return Post(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

void SetPointerPos(LONG x, LONG y) {
    std::lock_guard lk(TheCore().mu);
    TheCore().pointer = POINTL{x, y};
}

}  // namespace os2::pm::input
