// Message boxes, the alarm and the pointer position.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pm/controls/control.h"
#include "pm/core.h"
#include "pm/dialog.h"
#include "pm/frame.h"

namespace os2::pm {
namespace {

// Builds a message box as an ordinary dialog frame, runs it modally and returns the id of the
// button that ended it. WinMessageBox sizes the frame from the text and button set, adds the
// controls, then puts MessageBoxProc in charge before the modal loop starts. From there each
// WM_COMMAND or WM_CLOSE ends in WinDismissDlg or leaves the box open. The alarm and pointer calls
// stand apart and touch only the core's shared state, under its lock.
struct BoxButton {
    ULONG id;
    const char* text;
};

// The low four bits of the style choose the set, and an unlisted value gives a single OK. The
// order counts: it is the order on screen, and MB_DEFBUTTON2 and 3 pick by position. Each id
// serves both as the button's window id and as the box's answer.
std::vector<BoxButton> ButtonsOf(ULONG style) {
    switch (style & 0x000F) {
        case MB_OKCANCEL:
            return {{MBID_OK, "~OK"}, {MBID_CANCEL, "~Cancel"}};
        case MB_RETRYCANCEL:
            return {{MBID_RETRY, "~Retry"}, {MBID_CANCEL, "~Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{MBID_ABORT, "~Abort"}, {MBID_RETRY, "~Retry"}, {MBID_IGNORE, "~Ignore"}};
        case MB_YESNO:
            return {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}};
        case MB_YESNOCANCEL:
            return {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}, {MBID_CANCEL, "~Cancel"}};
        case MB_CANCEL:
            return {{MBID_CANCEL, "~Cancel"}};
        case MB_ENTER:
            return {{MBID_ENTER, "~Enter"}};
        case MB_ENTERCANCEL:
            return {{MBID_ENTER, "~Enter"}, {MBID_CANCEL, "~Cancel"}};
        default:
            return {{MBID_OK, "~OK"}};
    }
}

bool IsButtonOf(HWND box, USHORT id) {
    HWND h = WinWindowFromID(box, id);
    std::lock_guard lk(TheCore().mu);
    // The handle is looked up again under the lock, so a button that went in the meantime gives
    // false. The push button test keeps the ids of the icon and text statics from counting as
    // answers.
    Window* w = LockedFind(h);
    return w && w->state && (w->state->DialogCode(*w) & kDlgPushButton);
}

// Closing answers Cancel where the box offers it, and OK for a box with
// one OK button; other boxes need a button.
void CloseBox(HWND hwnd) {
    // A Yes/No or Abort/Retry/Ignore box matches neither branch and stays open.
    if (WinWindowFromID(hwnd, MBID_CANCEL))
        WinDismissDlg(hwnd, MBID_CANCEL);
    else if (WinWindowFromID(hwnd, MBID_OK) && !WinWindowFromID(hwnd, MBID_YES))
        WinDismissDlg(hwnd, MBID_OK);
}

MRESULT MessageBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CLOSE:
            CloseBox(hwnd);
            return nullptr;
        case WM_COMMAND: {
            // A box answers only with one of its buttons: Escape (Cancel
            // from the default dialog handling) is a close.
            USHORT id = SHORT1FROMMP(mp1);
            if (IsButtonOf(hwnd, id))
                WinDismissDlg(hwnd, id);
            else
                CloseBox(hwnd);
            return nullptr;
        }
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace
}  // namespace os2::pm

using namespace os2::pm;

ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle) {
    EnsureStarted();
    {
        // The lock is held for this check only, because the mutex is not recursive and later steps
        // lock it again. Without a queue the thread could not run a modal loop.
        std::lock_guard lk(TheCore().mu);
        if (!LockedThreadQueue()) return MBID_ERROR;
    }
    std::string text = pszText ? pszText : "";
    std::string caption = pszCaption ? pszCaption : "Error";
    std::vector<BoxButton> buttons = ButtonsOf(flStyle);
    LONG lines = 1 + LONG(std::count(text.begin(), text.end(), '\n'));
    size_t longest = 0, start = 0;
    // The loop runs one step past the end so that the last line is measured too. For "ab\ncde" it
    // finds 2 at index 2 and 3 at index 6.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    }
    const LONG bcx = 10 * FONT_CELL_CX, bcy = FONT_CELL_CY + 8, gap = 8;
    // Text counts for at most 80 cells, and the 40 pixels for an icon and its gap are reserved
    // even without one. The button row can force a wider box.
    LONG width = std::max<LONG>(LONG(std::min<size_t>(longest, 80)) * FONT_CELL_CX + 2 * gap + 40,
                                LONG(buttons.size()) * (bcx + gap) + gap);
    // The 32-pixel icon of a box that has one stands beside the text: the
    // box is as tall as the taller of the two.
    const LONG iconCy = (flStyle & 0x00F0) ? 32 : 0;
    LONG height = TITLEBAR_CY + 2 * DLGBORDER_CX + std::max(lines * FONT_CELL_CY, iconCy) + bcy + 3 * gap;
    SWP desk{};
    WinQueryWindowPos(HWND_DESKTOP, &desk);
    HWND parent = (hwndParent && WinIsWindow(0, hwndParent)) ? hwndParent : HWND_DESKTOP;
    HWND owner = (hwndOwner && WinIsWindow(0, hwndOwner)) ? hwndOwner : 0;
    HWND box =
        CreateWindowIn(parent, WC_FRAME, caption.c_str(),
                       FS_DLGBORDER | ((flStyle & MB_SYSTEMMODAL) ? FS_SYSMODAL : 0), (desk.cx - width) / 2,
                       (desk.cy - height) / 2, width, height, owner, HWND_TOP, idWindow, nullptr, nullptr);
    if (!box) return MBID_ERROR;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(box);
        w->isDialog = true;
        w->isMessageBox = true;
    }
    CreateFrameControls(box, FCF_TITLEBAR | ((flStyle & MB_MOVEABLE) ? FCF_SYSMENU : 0), caption.c_str(), 0,
                        0);
    ULONG icon = flStyle & 0x00F0;
    if (icon) {
        static const char* const kIconNames[] = {"", "#question", "#warning", "#information", "#error"};
        // The icon bits become an index: 0x20 gives 2, "#warning", and anything above 0x40 is held
        // at 4, "#error".
        CreateWindowIn(box, WC_STATIC, kIconNames[std::min<ULONG>(icon >> 4, 4)], WS_VISIBLE | SS_SYSICON,
                       gap, bcy + 2 * gap, 32, 32, box, HWND_BOTTOM, 0xFFFF, nullptr, nullptr);
    }
    CreateWindowIn(box, WC_STATIC, text.c_str(), WS_VISIBLE | SS_TEXT | DT_LEFT | DT_WORDBREAK,
                   gap + (icon ? 40 : 0), bcy + 2 * gap, width - 2 * gap - (icon ? 40 : 0),
                   lines * FONT_CELL_CY, box, HWND_BOTTOM, 0xFFFE, nullptr, nullptr);
    size_t def = (flStyle & MB_DEFBUTTON3) ? 2 : (flStyle & MB_DEFBUTTON2) ? 1 : 0;
    // A default beyond the row falls back to the first button, as with MB_DEFBUTTON3 on an
    // OK/Cancel box.
    if (def >= buttons.size()) def = 0;
    // The buttons stand in a row centred in the box, as PM places them.
    const LONG row = LONG(buttons.size()) * (bcx + gap) - gap;
    const LONG first = (width - row) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        ULONG st =
            WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (i == def ? BS_DEFAULT : 0) | (i == 0 ? WS_GROUP : 0);
        // HWND_BOTTOM puts each button behind the one before, so the z-order follows the order of
        // the set.
        CreateWindowIn(box, WC_BUTTON, buttons[i].text, st, first + LONG(i) * (bcx + gap), gap, bcx, bcy, box,
                       HWND_BOTTOM, buttons[i].id, nullptr, nullptr);
    }
    FormatFrame(box);
    WinSubclassWindow(box, MessageBoxProc);
    ULONG result = RunDialog(box, false);
    // Dismissing only ends the modal loop, so the window is destroyed here once the answer is
    // held.
    WinDestroyWindow(box);
    return result == DID_ERROR ? MBID_ERROR : result;
}

BOOL WinAlarm(HWND, ULONG rgfType) {
    std::lock_guard lk(TheCore().mu);
    // The alarm is only recorded by type, and the window argument is ignored.
    TheCore().alarms.push_back(rgfType);
    LockedTouch();
    return TRUE;
}

BOOL WinQueryPointerPos(HWND, PPOINTL pptl) {
    if (!pptl) return FALSE;
    std::lock_guard lk(TheCore().mu);
    *pptl = TheCore().pointer;
    return TRUE;
}
