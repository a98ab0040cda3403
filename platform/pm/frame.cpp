// The default window procedure, the frame window and its controls.
#include "pm/frame.h"

#include <algorithm>
#include <cstring>

#include "os2/pmres.h"
#include "pm/controls/menu.h"
#include "pm/core.h"
#include "pm/pmstate.h"
#include "pm/queue.h"

namespace os2::pm {
namespace {

// The size border wins when several bits are set: FS_SIZEBORDER with FS_DLGBORDER gives 4, not 3.
// FormatFrame and the tracking limits both take the width from here, so layout and minimum size
// agree.
LONG BorderOf(ULONG style) {
    if (style & FS_SIZEBORDER) return SIZEBORDER_CX;
    if (style & FS_DLGBORDER) return DLGBORDER_CX;
    if (style & FS_BORDER) return 1;
    return 0;
}

HWND Client(HWND frame) {
    return WinWindowFromID(frame, FID_CLIENT);
}

// Frames pass the commands and notifications of their controls (and of the
// windows they own) on to the client.
bool Forwarded(ULONG msg) {
    return msg == WM_COMMAND || msg == WM_CONTROL || msg == WM_HELP || msg == WM_INITMENU ||
           msg == WM_MENUSELECT || msg == WM_MENUEND;
}

// A move or size of the user's has been handled: a display that reported
// it takes the frame's state from here on as the answer to it.
void Tracked(HWND frame) {
    // Runs after the new position is set, and also when the limits left the frame as it was, so a
    // display whose drag was cut short still gets its answer. Count and notice share one lock, so
    // nobody sees the one without the other.
    std::lock_guard lk(TheCore().mu);
    if (Window* w = LockedFind(frame)) {
        ++w->tracked;
        LockedNotify(frame, ChangeKind::Moved);
    }
}

// Where a drag of the frame's border to x, y, cx, cy leaves it: the size
// within the frame's tracking limits and, when the limits change it, the
// edges the user did not drag where they were (the top unless he dragged
// it, the right when he dragged the left edge alone).
RECTL BorderDragged(HWND frame, LONG x, LONG y, LONG cx, LONG cy) {
    SWP was{};
    WinQueryWindowPos(frame, &was);
    TRACKINFO ti{};
    // The limits are asked of the window by message, so a procedure that answers differently has
    // its say. A zero reply leaves the rectangle as dragged.
    if (WinSendMsg(frame, WM_QUERYTRACKINFO, MPFROMLONG(TF_MOVE), &ti)) {
        // std::clamp is undefined when its upper bound lies below the lower one. Raising the
        // maximum to at least the minimum rules that out, and the minimum wins.
        LONG fitCx =
            std::clamp(cx, ti.ptlMinTrackSize.x, std::max(ti.ptlMinTrackSize.x, ti.ptlMaxTrackSize.x));
        LONG fitCy =
            std::clamp(cy, ti.ptlMinTrackSize.y, std::max(ti.ptlMinTrackSize.y, ti.ptlMaxTrackSize.y));
        // Both edge tests need the dragged cx and cy, so they come before the fitted sizes replace
        // them. Example: a frame at x 100, 200 wide, has its left edge dragged to x 280, cx 20,
        // with a minimum of 80. 280 + 20 is the old right edge 300, so x becomes 280 + 20 - 80 =
        // 220 and the right edge stays at 300.
        if (y + cy == was.y + was.cy) y += cy - fitCy;
        if (x != was.x && x + cx == was.x + was.cx) x += cx - fitCx;
        cx = fitCx;
        cy = fitCy;
    }
    return RECTL{x, y, x + cx, y + cy};
}

}  // namespace

// Works downwards, y counting from the bottom: top starts under the upper border and drops by the
// height of each bar found, and the client gets what is left. It can be called again at any size,
// since nothing is kept between calls.
void FormatFrame(HWND frame) {
    LONG cx, cy, b;
    {
        // The size and style are copied out so that the lock is free again before the controls are
        // moved, which can run window procedures.
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(frame);
        if (!w) return;
        cx = w->cx;
        cy = w->cy;
        b = BorderOf(w->style);
    }
    LONG top = cy - b;
    if (HWND t = WinWindowFromID(frame, FID_TITLEBAR)) {
        HWND sys = WinWindowFromID(frame, FID_SYSMENU);
        HWND mm = WinWindowFromID(frame, FID_MINMAX);
        // The system menu takes a square at the left and the min/max control two squares at the
        // right. With a border of 4 and cx 300 the title runs from 4 + TITLEBAR_CY to 296 - 2 *
        // TITLEBAR_CY; an absent control gives its room to the title.
        LONG left = b + (sys ? TITLEBAR_CY : 0), right = cx - b - (mm ? 2 * TITLEBAR_CY : 0);
        if (sys) WinSetWindowPos(sys, 0, b, top - TITLEBAR_CY, TITLEBAR_CY, TITLEBAR_CY, SWP_MOVE | SWP_SIZE);
        if (mm)
            WinSetWindowPos(mm, 0, right, top - TITLEBAR_CY, 2 * TITLEBAR_CY, TITLEBAR_CY,
                            SWP_MOVE | SWP_SIZE);
        WinSetWindowPos(t, 0, left, top - TITLEBAR_CY, std::max<LONG>(right - left, 0), TITLEBAR_CY,
                        SWP_MOVE | SWP_SIZE);
        top -= TITLEBAR_CY;
    }
    if (HWND m = WinWindowFromID(frame, FID_MENU)) {
        WinSetWindowPos(m, 0, b, top - MENUBAR_CY, std::max<LONG>(cx - 2 * b, 0), MENUBAR_CY,
                        SWP_MOVE | SWP_SIZE);
        top -= MENUBAR_CY;
    }
    // In a frame smaller than its borders and bars the differences go negative; the floor of 0
    // gives an empty client instead.
    if (HWND c = Client(frame))
        WinSetWindowPos(c, 0, b, b, std::max<LONG>(cx - 2 * b, 0), std::max<LONG>(top - b, 0),
                        SWP_MOVE | SWP_SIZE);
}

MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Comes before the switch, so the frame itself never acts on these messages; without a client
    // they end here with a zero result.
    if (Forwarded(msg)) {
        if (HWND c = Client(hwnd)) return WinSendMsg(c, msg, mp1, mp2);
        return nullptr;
    }
    switch (msg) {
        case WM_SYSCOMMAND:
            switch (SHORT1FROMMP(mp1)) {
                case SC_CLOSE: {
                    HWND c = Client(hwnd);
                    // Posted, so the close is handled after this command has returned. A frame
                    // without a client gets the WM_CLOSE itself.
                    WinPostMsg(c ? c : hwnd, WM_CLOSE, nullptr, nullptr);
                    return nullptr;
                }
                case SC_MINIMIZE:
                    WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MINIMIZE);
                    return nullptr;
                case SC_MAXIMIZE:
                    WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_MAXIMIZE);
                    return nullptr;
                case SC_RESTORE:
                    WinSetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_RESTORE);
                    return nullptr;
                default:
                    return nullptr;
            }
        case WM_CLOSE:
            // The client decides whether to close. Without one, the default procedure below posts
            // WM_QUIT.
            if (HWND c = Client(hwnd)) return WinSendMsg(c, WM_CLOSE, mp1, mp2);
            break;
        case WM_QUERYTRACKINFO: {
            auto* ti = static_cast<PTRACKINFO>(mp2);
            if (!ti) return nullptr;
            LONG b;
            {
                std::lock_guard lk(TheCore().mu);
                Window* w = LockedFind(hwnd);
                b = w ? BorderOf(w->style) : 0;
            }
            *ti = TRACKINFO{};
            ti->cxBorder = ti->cyBorder = b;
            ti->cxGrid = ti->cyGrid = 1;
            ti->cxKeyboard = ti->cyKeyboard = 8;
            // The least width is both borders plus three title bar heights: one for the system
            // menu and two for the min/max control, so the title may shrink to nothing. With a
            // size border that is 8 + 3 * TITLEBAR_CY.
            ti->ptlMinTrackSize = POINTL{2 * b + 3 * TITLEBAR_CY, 2 * b + TITLEBAR_CY};
            ti->ptlMaxTrackSize = POINTL{32767, 32767};
            ti->fs = LONGFROMMP(mp1);
            return MRFROMLONG(TRUE);
        }
        case WM_ADJUSTWINDOWPOS: {
            // Every resize of a normal frame, by the user or by a program,
            // keeps within the tracking limits the frame reports.
            auto* swp = static_cast<PSWP>(mp1);
            // Pure moves pass untouched, as do minimizing and maximizing, whose sizes are not held
            // to the tracking limits.
            if (!swp || !(swp->fl & SWP_SIZE) || (swp->fl & (SWP_MINIMIZE | SWP_MAXIMIZE))) return nullptr;
            TRACKINFO ti{};
            if (!WinSendMsg(hwnd, WM_QUERYTRACKINFO, MPFROMLONG(TF_MOVE), &ti)) return nullptr;
            // The caller's SWP is changed in place; that is how the fitted size gets back to it.
            // The position is not corrected here.
            swp->cx = std::clamp(swp->cx, ti.ptlMinTrackSize.x,
                                 std::max(ti.ptlMinTrackSize.x, ti.ptlMaxTrackSize.x));
            swp->cy = std::clamp(swp->cy, ti.ptlMinTrackSize.y,
                                 std::max(ti.ptlMinTrackSize.y, ti.ptlMaxTrackSize.y));
            return nullptr;
        }
        case PMM_TRACKSIZE: {
            SWP pos{};
            WinQueryWindowPos(hwnd, &pos);
            // Without SWP_MOVE the lower left corner stays where it is.
            WinSetWindowPos(hwnd, 0, pos.x, pos.y, LONG(LONGFROMMP(mp1)), LONG(LONGFROMMP(mp2)), SWP_SIZE);
            Tracked(hwnd);
            return nullptr;
        }
        case PMM_TRACKRECT: {
            // x and y go through SHORT to get their sign back: -5 is packed as 0xFFFB and comes
            // out as -5. The sizes need no such cast, as input::TrackRect refuses negative ones.
            RECTL r = BorderDragged(hwnd, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)),
                                    SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
            // The rectangle is already within the limits here. Left to WM_ADJUSTWINDOWPOS, the
            // size would be fitted but not the position, and the edge opposite the drag would
            // shift.
            WinSetWindowPos(hwnd, 0, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom,
                            SWP_MOVE | SWP_SIZE);
            Tracked(hwnd);
            return nullptr;
        }
        case PMM_TRACKMOVE:
            WinSetWindowPos(hwnd, 0, LONG(LONGFROMMP(mp1)), LONG(LONGFROMMP(mp2)), 0, 0, SWP_MOVE);
            Tracked(hwnd);
            return nullptr;
        case WM_WINDOWPOSCHANGED: {
            auto* swp = static_cast<PSWP>(mp1);
            // A plain move needs no new layout, since the controls are placed relative to the
            // frame. The default procedure still runs afterwards and sends WM_SIZE and WM_MOVE, so
            // the client is laid out by the time the frame hears WM_SIZE.
            if (swp && (swp->fl & (SWP_SIZE | SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE))) FormatFrame(hwnd);
            break;
        }
        default:
            break;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

namespace {

MRESULT TitleBarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// Has to run before the first WinCreateStdWindow, which creates windows of these classes by name.
void RegisterFrameClasses() {
    RegisterStdClass(WC_FRAME, FrameWndProc, CS_FRAME, FRAME_WINDOW_WORDS);
    RegisterStdClass(WC_TITLEBAR, TitleBarProc, 0, 8);
}

// Creates the frame controls that flCreate asks for.
HWND CreateFrameControls(HWND frame, ULONG flCreate, PCSZ title, HMODULE hmod, ULONG idResources) {
    // The controls are created with no size or place; FormatFrame finds them by their FID_* ids
    // and lays them out, so the ids must match.
    if (flCreate & FCF_TITLEBAR)
        CreateWindowIn(frame, WC_TITLEBAR, title, WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, FID_TITLEBAR,
                       nullptr, nullptr);
    if (flCreate & FCF_SYSMENU) {
        HWND sys = CreateWindowIn(frame, WC_MENU, nullptr, WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP,
                                  FID_SYSMENU, nullptr, nullptr);
        // The ids are the SC_* codes themselves. MIS_SYSCOMMAND makes a choice arrive as
        // WM_SYSCOMMAND, which FrameWndProc switches on, instead of a WM_COMMAND forwarded to the
        // client.
        static const struct {
            USHORT id;
            const char* text;
        } kItems[] = {{SC_RESTORE, "~Restore"},   {SC_MOVE, "~Move"},         {SC_SIZE, "~Size"},
                      {SC_MINIMIZE, "Mi~nimize"}, {SC_MAXIMIZE, "Ma~ximize"}, {SC_CLOSE, "~Close"}};
        for (const auto& item : kItems) {
            MENUITEM mi{MIT_END, MIS_TEXT | MIS_SYSCOMMAND, 0, item.id, 0, 0};
            WinSendMsg(sys, MM_INSERTITEM, &mi, MPFROMP(item.text));
        }
    }
    // Any of the three flags yields the same single control.
    if (flCreate & (FCF_MINMAX | FCF_CLOSEBUTTON | FCF_HIDEBUTTON))
        CreateWindowIn(frame, WC_MENU, nullptr, WS_VISIBLE, 0, 0, 0, 0, frame, HWND_TOP, FID_MINMAX, nullptr,
                       nullptr);
    HWND menu = 0;
    if (flCreate & FCF_MENU) {
        menu = CreateMenuFromTemplate(frame, frame, hmod, idResources);
        // The controls made so far are left to the caller, which destroys the frame and its
        // children with it.
        if (!menu) return 0;
    }
    if (flCreate & FCF_ICON) {
        // Loaded before the lock is taken, and the frame is then looked up afresh. The result is
        // not tested: a missing icon does not fail the frame, unlike a missing menu.
        HPOINTER icon = WinLoadPointer(HWND_DESKTOP, hmod, idResources);
        std::lock_guard lk(TheCore().mu);
        if (Window* w = LockedFind(frame)) w->icon = icon;
    }
    return frame;
}

// Bits are added and none removed, so FS_* bits the caller set in flStyle stay.
ULONG FrameStyleFrom(ULONG flStyle, ULONG flCreate) {
    if (flCreate & FCF_SIZEBORDER) flStyle |= FS_SIZEBORDER;
    if (flCreate & FCF_DLGBORDER) flStyle |= FS_DLGBORDER;
    if (flCreate & FCF_BORDER) flStyle |= FS_BORDER;
    if (flCreate & FCF_TASKLIST) flStyle |= FS_TASKLIST;
    if (flCreate & FCF_ICON) flStyle |= FS_ICON;
    if (flCreate & FCF_SHELLPOSITION) flStyle |= FS_SHELLPOSITION;
    if (flCreate & FCF_SYSMODAL) flStyle |= FS_SYSMODAL;
    return flStyle;
}

}  // namespace os2::pm

using namespace os2::pm;

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CLOSE: {
            std::lock_guard lk(TheCore().mu);
            // Closing ends the message loop of the window's thread; the window itself is not
            // destroyed here.
            if (Window* w = LockedFind(hwnd)) LockedPost(w, WM_QUIT, nullptr, nullptr);
            return nullptr;
        }
        case WM_PAINT: {
            RECTL r;
            // The begin and end pair validates the update region. Without it WM_PAINT would keep
            // coming back.
            HPS hps = WinBeginPaint(hwnd, 0, &r);
            WinEndPaint(hps);
            return nullptr;
        }
        case WM_SETWINDOWPARAMS: {
            auto* wp = static_cast<PWNDPARAMS>(mp1);
            if (!wp) return nullptr;
            if (wp->fsStatus & WPM_TEXT) StoreText(hwnd, wp->pszText);
            return MRFROMLONG(TRUE);
        }
        case WM_QUERYWINDOWPARAMS: {
            auto* wp = static_cast<PWNDPARAMS>(mp1);
            if (!wp) return nullptr;
            std::lock_guard lk(TheCore().mu);
            Window* w = LockedFind(hwnd);
            if (!w) return nullptr;
            // The test for cchText > 0 keeps cchText - 1 from wrapping around. A text of "Hello"
            // with cchText 4 copies "Hel", adds the terminator and reports 3. The full length is
            // reported only when no text was copied.
            if (wp->fsStatus & WPM_TEXT && wp->pszText && wp->cchText > 0) {
                size_t n = std::min<size_t>(w->text.size(), wp->cchText - 1);
                std::memcpy(wp->pszText, w->text.data(), n);
                wp->pszText[n] = '\0';
                wp->cchText = ULONG(n);
            } else if (wp->fsStatus & WPM_CCHTEXT) {
                wp->cchText = ULONG(w->text.size());
            }
            return MRFROMLONG(TRUE);
        }
        case WM_WINDOWPOSCHANGED: {
            auto* swp = static_cast<PSWP>(mp1);
            if (!swp) return nullptr;
            // swp[0] holds the new position and swp[1] the old one; WM_SIZE carries the old size
            // first, then the new.
            if (swp[0].cx != swp[1].cx || swp[0].cy != swp[1].cy)
                WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(USHORT(swp[1].cx), USHORT(swp[1].cy)),
                           MPFROM2SHORT(USHORT(swp[0].cx), USHORT(swp[0].cy)));
            if (swp[0].x != swp[1].x || swp[0].y != swp[1].y) WinSendMsg(hwnd, WM_MOVE, nullptr, nullptr);
            return nullptr;
        }
        case WM_CHAR:
        case WM_SYSCOMMAND: {
            // Keys that a window does not take go to its owner (a dialog
            // hears Escape and Enter from its controls); an owner on
            // another thread gets them posted, never waited for.
            HWND owner = WinQueryWindow(hwnd, QW_OWNER);
            // An owner that does not take the message either passes it on the same way, so it
            // climbs until a window handles it or has no owner.
            if (owner && owner != HWND_DESKTOP) return Notify(owner, msg, mp1, mp2);
            return nullptr;
        }
        default:
            return nullptr;
    }
}

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flStyleClient, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient) {
    // Cleared first, so each failure return leaves 0 and not a stale handle.
    if (phwndClient) *phwndClient = 0;
    ULONG fcf = pflCreateFlags ? *pflCreateFlags : 0;
    FRAMECDATA fcd{sizeof(FRAMECDATA), fcf, USHORT(hmod), USHORT(idResources)};
    LONG x = 0, y = 0, cx = 0, cy = 0;
    if (fcf & FCF_SHELLPOSITION) {
        SWP d{};
        WinQueryWindowPos(HWND_DESKTOP, &d);
        // A centred frame of three quarters of the desktop: 1024 x 768 gives position 128, 96 and
        // size 768 x 576.
        x = d.cx / 8;
        y = d.cy / 8;
        cx = d.cx * 3 / 4;
        cy = d.cy * 3 / 4;
    }
    // WS_VISIBLE is held back until the controls and client are in place, so the frame is not
    // shown half built.
    HWND frame =
        CreateWindowIn(hwndParent, WC_FRAME, pszTitle, FrameStyleFrom(flStyle & ~ULONG(WS_VISIBLE), fcf), x,
                       y, cx, cy, 0, HWND_TOP, 0, &fcd, nullptr);
    if (!frame) return 0;
    {
        std::lock_guard lk(TheCore().mu);
        if (Window* w = LockedFind(frame)) w->module = hmod;
    }
    if (!CreateFrameControls(frame, fcf, pszTitle, hmod, idResources)) {
        WinDestroyWindow(frame);
        return 0;
    }
    if (pszClientClass && *pszClientClass) {
        // The client lies at the bottom, behind the frame controls, and is created visible so that
        // it appears together with its frame.
        HWND client = CreateWindowIn(frame, ClassName(pszClientClass), nullptr, flStyleClient | WS_VISIBLE, 0,
                                     0, 0, 0, frame, HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
        if (!client) {
            WinDestroyWindow(frame);
            return 0;
        }
        if (phwndClient) *phwndClient = client;
    }
    // Needed even if the frame was sized at creation, because its controls and client did not
    // exist then.
    FormatFrame(frame);
    if (flStyle & WS_VISIBLE) WinShowWindow(frame, TRUE);
    return frame;
}
