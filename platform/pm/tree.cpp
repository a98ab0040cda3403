// The window tree: parents, children in z-order and owners as PM's
// queries walk them, and what is shown and reachable up to the desktop.
#include <algorithm>
#include <mutex>

#include "pm/core.h"

namespace os2::pm {

Window* LockedTopLevel(Window* w) {
    for (Window* c = w; c;) {
        Window* p = LockedFind(c->parent);
        if (!p) return nullptr;
        if (p->handle == HWND_DESKTOP || p->handle == HWND_OBJECT) return c;
        c = p;
    }
    return nullptr;
}

bool LockedIsWithin(HWND hwnd, HWND ancestor) {
    for (Window* c = LockedFind(hwnd); c; c = LockedFind(c->parent))
        if (c->handle == ancestor) return true;
    return false;
}

bool LockedVisible(const Window* w) {
    for (const Window* c = w; c; c = LockedFind(c->parent)) {
        if (!(c->style & WS_VISIBLE)) return false;
        if (c->handle == HWND_DESKTOP || c->handle == HWND_OBJECT) return c->handle == HWND_DESKTOP;
    }
    return false;
}

bool LockedReachable(const Window* w) {
    for (const Window* c = w; c; c = LockedFind(c->parent)) {
        if (!(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) return false;
        if (c->handle == HWND_DESKTOP || c->handle == HWND_OBJECT) return c->handle == HWND_DESKTOP;
    }
    return false;
}

}  // namespace os2::pm

using namespace os2::pm;

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    std::lock_guard lk(TheCore().mu);
    Window* p = LockedFind(hwndParent);
    if (!p) return 0;
    for (HWND c : p->children) {
        Window* w = LockedFind(c);
        if (w && w->id == id) return c;
    }
    return 0;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return 0;
    switch (cmd) {
        case QW_PARENT:
            return w->parent;
        case QW_OWNER:
        case QW_FRAMEOWNER:
            return w->owner;
        case QW_TOP:
            return w->children.empty() ? 0 : w->children.front();
        case QW_BOTTOM:
            return w->children.empty() ? 0 : w->children.back();
        case QW_NEXT:
        case QW_PREV:
        case QW_NEXTTOP:
        case QW_PREVTOP: {
            Window* p = LockedFind(w->parent);
            if (!p) return 0;
            auto it = std::find(p->children.begin(), p->children.end(), hwnd);
            if (it == p->children.end()) return 0;
            if (cmd == QW_NEXT || cmd == QW_NEXTTOP) return it + 1 == p->children.end() ? 0 : *(it + 1);
            return it == p->children.begin() ? 0 : *(it - 1);
        }
        default:
            return 0;
    }
}

BOOL WinIsWindowVisible(HWND hwnd) {
    std::lock_guard lk(TheCore().mu);
    return LockedVisible(LockedFind(hwnd)) ? TRUE : FALSE;
}
