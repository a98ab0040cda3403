// The input interface over the window table: the actions every window
// takes. A control takes them through its ControlState hooks; what only one
// class of control takes (a menu choice, ...) is in that control's file.
#include "pm/core.h"
#include "pm/frame.h"
#include "pm/pminput.h"
#include "pm/queue.h"

namespace os2::pm::input {
namespace {

Window* LockedReachableWindow(HWND hwnd) {
    Window* w = LockedFind(hwnd);
    return w && LockedReachable(w) ? w : nullptr;
}

// Lookup and posting share one hold of the lock, so the window cannot go away between them. True
// means posted, not handled.
bool Post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedReachableWindow(hwnd);
    return w && LockedPost(w, msg, mp1, mp2);
}

}  // namespace

// Offers the click to the window's control, then works outwards. Handled::Yes ends it, Handled::No
// turns it into button messages, and any other answer passes it to the parent: 3,4 in a child at
// 10,20 becomes 13,24 there.
bool ClickAt(HWND hwnd, LONG x, LONG y) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedReachableWindow(hwnd);
    POINTL at{x, y};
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
        // Desktop and object window end the walk; a click that falls through to them counts as not
        // taken.
        if (w && (w->handle == HWND_DESKTOP || w->handle == HWND_OBJECT)) return false;
    }
    return false;
}

bool Click(HWND hwnd) {
    LONG cx, cy;
    {
        // ClickAt takes the lock itself, so it is released first; a window destroyed in between is
        // simply not found there.
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w) return false;
        cx = w->cx;
        cy = w->cy;
    }
    return ClickAt(hwnd, cx / 2, cy / 2);
}

bool ClickWindow(HWND hwnd) {
    return Click(hwnd);
}

bool Type(HWND field, const std::string& text) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedReachableWindow(field);
    // Text goes only to a control's hook: a window without control state gives false, and no
    // WM_CHAR is posted instead.
    return w && w->state && w->state->Type(*w, text);
}

bool Key(HWND hwnd, USHORT vk, char ch) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedReachableWindow(hwnd);
    if (!w) return false;
    // The control has first refusal; WM_CHAR is posted only for a key it leaves.
    if (w->state && w->state->Key(*w, vk, ch) == Handled::Yes) return true;
    // A nonzero vk marks a virtual key; the character travels along in mp2 either way.
    USHORT fs = vk ? KC_VIRTUALKEY : KC_CHAR;
    return LockedPost(w, WM_CHAR, MPFROM2SHORT(fs, 1), MPFROM2SHORT(UCHAR(ch), vk));
}

bool Close(HWND frame) {
    // Takes the same path as the menu's Close, so the client gets WM_CLOSE and may keep the frame
    // open.
    return Post(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

bool TrackSize(HWND frame, LONG cx, LONG cy) {
    if (cx < 0 || cy < 0) return false;
    return Post(frame, PMM_TRACKSIZE, MPFROMLONG(ULONG(cx)), MPFROMLONG(ULONG(cy)));
}

bool TrackMove(HWND frame, LONG x, LONG y) {
    return Post(frame, PMM_TRACKMOVE, MPFROMLONG(ULONG(x)), MPFROMLONG(ULONG(y)));
}

bool TrackRect(HWND frame, LONG x, LONG y, LONG cx, LONG cy) {
    // Positions and sizes of the desktop fit in 16 bits.
    if (cx < 0 || cy < 0 || cx > 0x7FFF || cy > 0x7FFF || x < -0x8000 || x > 0x7FFF || y < -0x8000 ||
        y > 0x7FFF)
        return false;
    // A negative position survives the 16 bits: -10 is sent as 0xFFF6, and FrameWndProc extends
    // the sign again.
    return Post(frame, PMM_TRACKRECT, MPFROM2SHORT(USHORT(x), USHORT(y)),
                MPFROM2SHORT(USHORT(cx), USHORT(cy)));
}

bool Minimize(HWND frame) {
    return Post(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

bool Maximize(HWND frame) {
    return Post(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MAXIMIZE), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

bool Restore(HWND frame) {
    return Post(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

void SetPointerPos(LONG x, LONG y) {
    std::lock_guard lk(TheCore().mu);
    TheCore().pointer = POINTL{x, y};
}

}  // namespace os2::pm::input
