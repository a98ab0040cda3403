// Position, size, z-order, visibility and the minimised and maximised
// states with their restore rectangle.
#include <algorithm>
#include <cstring>

#include "pm/core.h"
#include "pm/frame.h"
#include "pm/pmobserver.h"
#include "pm/queue.h"

namespace os2::pm {
namespace {

// A frame's restore rectangle lives in its window words at QWS_XRESTORE as x, y, cx, cy, and these
// win over w->restore, so a value written into the words decides where the frame returns to. Other
// windows have only the field. An x of -10 is stored as 65526 and SHORT turns it back into -10,
// while a width of 40000 stays unsigned and keeps its value.
RECTL LockedRestoreRect(Window* w) {
    if (!LockedIsFrameWords(w)) return w->restore;
    USHORT v[4];
    std::memcpy(v, w->words.data() + QWS_XRESTORE, sizeof v);
    // The words are unsigned 16-bit; positions left of or below the parent
    // come back through SHORT.
    LONG x = SHORT(v[0]), y = SHORT(v[1]);
    return RECTL{x, y, x + v[2], y + v[3]};
}

// Writes the field and, for a frame, the words too, because LockedRestoreRect reads only the words
// there. Positions from -32768 to 32767 and sizes up to 65535 survive the 16-bit form.
void LockedSetRestoreRect(Window* w, LONG x, LONG y, LONG cx, LONG cy) {
    w->restore = RECTL{x, y, x + cx, y + cy};
    if (!LockedIsFrameWords(w)) return;
    USHORT v[4] = {USHORT(x), USHORT(y), USHORT(cx), USHORT(cy)};
    std::memcpy(w->words.data() + QWS_XRESTORE, v, sizeof v);
}

// Gives the size a maximised window takes. A window directly under the desktop or the object
// window, or one whose parent is gone, gets the size of the desktop.
void LockedParentSize(Window* w, LONG* cx, LONG* cy) {
    Core& core = TheCore();
    Window* p = LockedFind(w->parent);
    if (!p || p->handle == HWND_DESKTOP || p->handle == HWND_OBJECT) {
        *cx = core.desktopCx;
        *cy = core.desktopCy;
    } else {
        *cx = p->cx;
        *cy = p->cy;
    }
}

// The parent's children run from topmost to bottommost. With children 10, 20, 30, placing 30
// behind 10 gives 10, 30, 20. A sibling that is not in the list counts as HWND_TOP.
void LockedZOrder(Window* w, HWND behind) {
    Window* p = LockedFind(w->parent);
    if (!p) return;
    // Taken out first, so the handle never stands in the list twice and the position found below
    // is valid for the insertion.
    std::erase(p->children, w->handle);
    if (behind == HWND_BOTTOM) {
        p->children.push_back(w->handle);
        return;
    }
    auto it = std::find(p->children.begin(), p->children.end(), behind);
    p->children.insert(behind == HWND_TOP || it == p->children.end() ? p->children.begin() : it + 1,
                       w->handle);
}

}  // namespace
}  // namespace os2::pm

using namespace os2::pm;

// Works in three steps: ask the window with the lock free, change the state under the lock, then
// report with the lock free again. Window procedures call back into functions that take the same
// mutex, so no message may be sent while it is held.
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
    SWP swp{fl, cy, cx, y, x, hwndInsertBehind, hwnd, 0, 0};
    bool here;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
        here = w->thread == std::this_thread::get_id();
    }
    // The window may correct the new position first (a frame enforces its
    // minimum tracking size there). Another thread's window is not asked:
    // the platform never waits for another thread.
    if (here && !(fl & SWP_NOADJUST) &&
        (fl & (SWP_SIZE | SWP_MOVE | SWP_MAXIMIZE | SWP_MINIMIZE | SWP_RESTORE)))
        WinSendMsg(hwnd, WM_ADJUSTWINDOWPOS, &swp, nullptr);
    SWP news[2]{};
    bool sized = false, moved = false, shown = false, hidden = false, any = false;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        // Looked up again, since the procedure may have destroyed the window while it handled
        // WM_ADJUSTWINDOWPOS.
        if (!w) return FALSE;
        SWP old{0, w->cy, w->cx, w->y, w->x, 0, hwnd, 0, 0};
        LONG nx = w->x, ny = w->y, ncx = w->cx, ncy = w->cy;
        // The procedure may have changed the flags as well as the numbers, so everything below
        // uses its version.
        fl = swp.fl;
        bool normal = !w->minimized && !w->maximized;
        // These two win over SWP_RESTORE, and SWP_MAXIMIZE wins over SWP_MINIMIZE when both are
        // given.
        if (fl & (SWP_MINIMIZE | SWP_MAXIMIZE)) {
            // A position given along with the state is where the window
            // returns to when restored.
            if (fl & (SWP_MOVE | SWP_SIZE)) {
                // A window at 100,50 of 200x100 that is maximised with SWP_SIZE and 300x150 keeps
                // its position and stores 100,50,400,200 to return to.
                RECTL r = normal ? RECTL{w->x, w->y, w->x + w->cx, w->y + w->cy} : LockedRestoreRect(w);
                LONG rx = (fl & SWP_MOVE) ? swp.x : r.xLeft, ry = (fl & SWP_MOVE) ? swp.y : r.yBottom;
                LONG rcx = (fl & SWP_SIZE) ? swp.cx : r.xRight - r.xLeft;
                LONG rcy = (fl & SWP_SIZE) ? swp.cy : r.yTop - r.yBottom;
                LockedSetRestoreRect(w, rx, ry, rcx, rcy);
            } else if (normal) {
                // Only a normal window's rectangle is worth keeping. Going from maximised to
                // minimised leaves the stored one alone, so a later restore still finds the normal
                // position.
                LockedSetRestoreRect(w, w->x, w->y, w->cx, w->cy);
            }
            if (fl & SWP_MAXIMIZE) {
                nx = 0;
                ny = 0;
                LockedParentSize(w, &ncx, &ncy);
                w->maximized = true;
                w->minimized = false;
            } else {
                nx = 0;
                ny = 0;
                ncx = MINIMIZED_CX;
                ncy = MINIMIZED_CX;
                w->minimized = true;
                w->maximized = false;
            }
        } else if ((fl & SWP_RESTORE) && !normal) {
            // Any position or size passed along with SWP_RESTORE is ignored here. On a window that
            // is already normal the flag falls through to the branch below, where they count.
            RECTL r = LockedRestoreRect(w);
            nx = r.xLeft;
            ny = r.yBottom;
            ncx = r.xRight - r.xLeft;
            ncy = r.yTop - r.yBottom;
            w->minimized = w->maximized = false;
        } else {
            if (fl & SWP_MOVE) {
                nx = swp.x;
                ny = swp.y;
            }
            if (fl & SWP_SIZE) {
                ncx = std::max<LONG>(swp.cx, 0);
                ncy = std::max<LONG>(swp.cy, 0);
            }
        }
        // The style bits are rebuilt from the two state flags on each call, so they cannot drift
        // apart.
        w->style = (w->style & ~ULONG(WS_MINIMIZED | WS_MAXIMIZED)) | (w->minimized ? WS_MINIMIZED : 0) |
                   (w->maximized ? WS_MAXIMIZED : 0);
        // Compared before the fields are overwritten. Asking for the place or size the window
        // already has therefore counts as no change.
        sized = ncx != w->cx || ncy != w->cy;
        moved = nx != w->x || ny != w->y;
        w->x = nx;
        w->y = ny;
        w->cx = ncx;
        w->cy = ncy;
        if (fl & SWP_ZORDER) LockedZOrder(w, swp.hwndInsertBehind);
        if ((fl & SWP_SHOW) && !(w->style & WS_VISIBLE)) {
            w->style |= WS_VISIBLE;
            shown = true;
        }
        if ((fl & SWP_HIDE) && (w->style & WS_VISIBLE)) {
            w->style &= ~ULONG(WS_VISIBLE);
            hidden = true;
        }
        // Only a top-level window can be the active one; PM ignores the flag
        // on a child (a dialog places its buttons with it).
        if ((fl & SWP_ACTIVATE) && LockedTopLevel(w) == w) TheCore().active = hwnd;
        if (shown || (sized && ((w->classStyle & CS_SIZEREDRAW) || w->isFrame))) w->invalid = true;
        // SWP_ACTIVATE alone is not in this list: it sets the active window but sends no message
        // from here.
        any = sized || moved || shown || hidden ||
              (fl & (SWP_ZORDER | SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE));
        // The receiver sees SWP_SIZE and SWP_MOVE only if the value really changed. A call with
        // both flags that alters just the width reports SWP_SIZE alone.
        ULONG done = fl & ~ULONG(SWP_NOADJUST);
        if (!sized) done &= ~ULONG(SWP_SIZE);
        if (!moved) done &= ~ULONG(SWP_MOVE);
        news[0] = SWP{done, w->cy, w->cx, w->y, w->x, swp.hwndInsertBehind, hwnd, 0, 0};
        news[1] = old;
        LockedWake(w);
        if (sized || moved || (fl & (SWP_ZORDER | SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE)))
            LockedNotify(hwnd, (ChangeKind::Moved));
        if (shown) LockedNotify(hwnd, (ChangeKind::Shown));
        if (hidden) LockedNotify(hwnd, (ChangeKind::Hidden));
    }
    if (!any) return TRUE;
    if (here) {
        if (shown || hidden) WinSendMsg(hwnd, WM_SHOW, MPFROMSHORT(shown ? TRUE : FALSE), nullptr);
        WinSendMsg(hwnd, WM_WINDOWPOSCHANGED, news, MPFROMLONG(0));
    } else {
        // WM_WINDOWPOSCHANGED carries a pointer to the local array, which is gone by the time
        // another thread reads its queue. That thread gets messages that hold the sizes by value
        // or carry no data.
        if (sized)
            WinPostMsg(hwnd, WM_SIZE, MPFROM2SHORT(USHORT(news[1].cx), USHORT(news[1].cy)),
                       MPFROM2SHORT(USHORT(news[0].cx), USHORT(news[0].cy)));
        if (moved) WinPostMsg(hwnd, WM_MOVE, nullptr, nullptr);
    }
    return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp) {
    if (!pswp) return FALSE;
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return FALSE;
    if (hwnd == HWND_DESKTOP) {
        *pswp = SWP{0, TheCore().desktopCy, TheCore().desktopCx, 0, 0, 0, hwnd, 0, 0};
        return TRUE;
    }
    ULONG fl = (w->minimized ? SWP_MINIMIZE : 0) | (w->maximized ? SWP_MAXIMIZE : 0) |
               ((w->style & WS_VISIBLE) ? SWP_SHOW : SWP_HIDE);
    // Names the sibling directly above, or HWND_TOP for the topmost. With children 10, 20, 30 a
    // query for 20 gives 10, and passing that back with SWP_ZORDER keeps the order.
    HWND behind = HWND_TOP;
    if (Window* p = LockedFind(w->parent)) {
        auto it = std::find(p->children.begin(), p->children.end(), hwnd);
        if (it != p->children.end() && it != p->children.begin()) behind = *(it - 1);
    }
    *pswp = SWP{fl, w->cy, w->cx, w->y, w->x, behind, hwnd, 0, 0};
    return TRUE;
}

// The rectangle is in the window's own coordinates, so its lower left corner is 0,0 wherever the
// window stands.
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl) {
    if (!prcl) return FALSE;
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return FALSE;
    if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
        *prcl = RECTL{0, 0, TheCore().desktopCx, TheCore().desktopCy};
    else
        *prcl = RECTL{0, 0, w->cx, w->cy};
    return TRUE;
}

namespace {

// Adds up the positions from the window to its root. A child at 10,20 in a frame at 100,50 gives
// 110,70. If the chain breaks before a root, it returns false and leaves out unset.
bool LockedOrigin(HWND hwnd, POINTL* out) {
    POINTL o{0, 0};
    for (Window* w = LockedFind(hwnd); w; w = LockedFind(w->parent)) {
        if (w->handle == HWND_DESKTOP || w->handle == HWND_OBJECT) {
            *out = o;
            return true;
        }
        o.x += w->x;
        o.y += w->y;
    }
    return false;
}

}  // namespace

// Shifts each point by the difference of the two origins. From an origin of 110,70 to one of
// 100,50, the point 5,5 becomes 15,25. Both origins are found before the first point is touched,
// so a failed call leaves the array as it was.
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt) {
    if (!prgptl || cwpt < 0) return FALSE;
    std::lock_guard lk(TheCore().mu);
    POINTL from, to;
    if (!LockedOrigin(hwndFrom, &from) || !LockedOrigin(hwndTo, &to)) return FALSE;
    for (LONG i = 0; i < cwpt; ++i) {
        prgptl[i].x += from.x - to.x;
        prgptl[i].y += from.y - to.y;
    }
    return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
    // Without SWP_MOVE, SWP_SIZE and SWP_ZORDER the zeros are not used. Showing a window that is
    // already visible returns TRUE and sends nothing.
    return WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, fShow ? SWP_SHOW : SWP_HIDE);
}
