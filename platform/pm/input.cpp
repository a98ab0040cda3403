// The input interface over the window table.
#include "pm/controls.h"
#include "pm/core.h"
#include "pm/pminput.h"

namespace os2::pm::input {
namespace {

bool Reachable(HWND hwnd) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    return w && LockedReachable(w);
}

bool Post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    return w && LockedReachable(w) && LockedPost(w, msg, mp1, mp2);
}

}  // namespace

bool Click(HWND button) {
    return Reachable(button) && ButtonClick(button);
}

bool ClickWindow(HWND hwnd) {
    POINTL at;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w) return false;
        at = POINTL{w->cx / 2, w->cy / 2};
    }
    MPARAM mp1 = MPFROM2SHORT(USHORT(at.x), USHORT(at.y));
    return Post(hwnd, WM_BUTTON1DOWN, mp1, nullptr) && Post(hwnd, WM_BUTTON1UP, mp1, nullptr);
}

bool Type(HWND field, const std::string& text) {
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(field);
        auto* s = StateOf<EntryFieldState>(w);
        if (!s || s->readOnly || !LockedReachable(w)) return false;
    }
    return EntryFieldSetTextAndPost(field, text.c_str());
}

bool Key(HWND hwnd, USHORT vk, char ch) {
    USHORT fs = vk ? KC_VIRTUALKEY : KC_CHAR;
    return Post(hwnd, WM_CHAR, MPFROM2SHORT(fs, 1), MPFROM2SHORT(UCHAR(ch), vk));
}

bool ChooseMenuItem(HWND menu, USHORT id) {
    return MenuChoose(menu, id);
}

bool DismissMenu(HWND menu) {
    return MenuDismiss(menu);
}

bool Close(HWND frame) {
    return Post(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_MENU, TRUE));
}

bool TrackSize(HWND frame, LONG cx, LONG cy) {
    if (cx < 0 || cy < 0) return false;
    return Post(frame, PMM_TRACKSIZE, MPFROMLONG(ULONG(cx)), MPFROMLONG(ULONG(cy)));
}

void SetPointerPos(LONG x, LONG y) {
    std::lock_guard lk(TheCore().mu);
    TheCore().pointer = POINTL{x, y};
}

}  // namespace os2::pm::input
