// Dialogs: creation from templates, the modal loop, the default dialog
// procedure and the dialog item helpers.
#include "pm/dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/diag.h"
#include "os2/pmres.h"
#include "pm/controls/control.h"
#include "pm/core.h"
#include "pm/frame.h"
#include "pm/pmstate.h"
#include "pm/queue.h"
#include "pm/resources/registry.h"

namespace os2::pm {

// Builds dialogs from templates, runs them modally and gives the default handling of their
// messages. CreateDialog makes a hidden frame, fills it with controls and sends WM_INITDLG;
// RunDialog then brackets the modal loop with BeginModal and EndModal, which disable the owner and
// later restore it along with activation and focus. The loop ends through the `dismissed` flag
// that WinDismissDlg sets in the window record. State is read or changed under the core lock,
// which is released before any call that can run a window procedure.
ModalOwner BeginModal(HWND modal, HWND owner) {
    ModalOwner before;
    HWND target = 0;
    {
        std::lock_guard lk(TheCore().mu);
        Core& core = TheCore();
        Window* w = LockedFind(modal);
        if (!w) return before;
        Window* o = LockedFind(owner);
        if (o && owner != HWND_DESKTOP && owner != HWND_OBJECT) {
            // The user reaches the owner through its top-level window: a
            // page's dialog, a client's frame. A modal window that lies
            // inside that window itself can only take its owner.
            Window* top = LockedTopLevel(o);
            // For a dialog on the desktop owned by a button in frame F, F is disabled. If the
            // modal window lies inside F, disabling F would block it too, so only the owner is
            // taken, and nothing at all if the modal window is inside the owner as well.
            if (top && !LockedIsWithin(modal, top->handle))
                target = top->handle;
            else if (!LockedIsWithin(modal, owner))
                target = owner;
            // Kept even when nothing gets disabled: EndModal falls back on it when the formerly
            // active window is gone.
            before.topLevel = top ? top->handle : 0;
        }
        // A dialog took the focus as it was made; what it took is kept in it.
        before.active = core.active && !LockedIsWithin(core.active, modal) ? core.active : w->activeBefore;
        before.focus = core.focus && !LockedIsWithin(core.focus, modal) ? core.focus : w->focusBefore;
    }
    // By flag in the table; an owner on another thread hears of it through
    // its queue, never through a blocking send.
    if (target && WinIsWindowEnabled(target)) {
        // Only a window that was enabled is recorded. With two nested dialogs over one frame, the
        // inner one finds it disabled already and leaves it so; the outer one enables it at its
        // end.
        WinEnableWindow(target, FALSE);
        before.disabled.push_back(target);
    }
    return before;
}

void EndModal(HWND modal, const ModalOwner& before) {
    // The owner is enabled before activation and focus are handed back, so they do not go to a
    // window that is still disabled.
    for (HWND h : before.disabled) WinEnableWindow(h, TRUE);
    HWND active = 0, focus = 0;
    {
        std::lock_guard lk(TheCore().mu);
        Core& core = TheCore();
        // A remembered window may have been destroyed during the loop, or be on its way out, or
        // belong to the dialog that is closing.
        auto usable = [&](HWND h) {
            Window* w = LockedFind(h);
            return w && !w->destroying && !LockedIsWithin(h, modal);
        };
        HWND activeTarget = usable(before.active)     ? before.active
                            : usable(before.topLevel) ? before.topLevel
                                                      : 0;
        // Activation and focus move only if they are unset or still inside the modal window; a
        // window the program activated in the meantime keeps them.
        if (!core.active || LockedIsWithin(core.active, modal)) active = activeTarget;
        if (!core.focus || LockedIsWithin(core.focus, modal))
            focus = usable(before.focus) ? before.focus : activeTarget;
    }
    if (active) WinSetActiveWindow(HWND_DESKTOP, active);
    if (focus) WinSetFocus(HWND_DESKTOP, focus);
}

namespace {

// Builds the PRESPARAMS block of a template control.
std::vector<uint8_t> PresBlock(std::span<const DlgPresParam> params) {
    // The first four bytes are held for the total length, which is known only at the end.
    std::vector<uint8_t> b(4, 0);
    for (const DlgPresParam& p : params) {
        std::vector<uint8_t> value;
        if (p.pszText) {
            value.assign(p.pszText, p.pszText + std::strlen(p.pszText) + 1);
        } else {
            value.resize(4);
            std::memcpy(value.data(), &p.ulValue, 4);
        }
        // Each entry is id, value length and value, with no padding. A single numeric parameter
        // gives 4 + 8 + 4 = 16 bytes, and the leading length says 12, as it does not count itself.
        ULONG head[2] = {p.id, ULONG(value.size())};
        b.insert(b.end(), reinterpret_cast<uint8_t*>(head), reinterpret_cast<uint8_t*>(head) + 8);
        b.insert(b.end(), value.begin(), value.end());
    }
    ULONG cb = ULONG(b.size() - 4);
    std::memcpy(b.data(), &cb, 4);
    return b;
}

// The letter a "~" marks in a control's text (0: none).
char MnemonicOf(const std::string& text) {
    // "~Save" gives 'S', while "Save~" gives 0. Only the first tilde counts.
    size_t at = text.find('~');
    return at == std::string::npos || at + 1 >= text.size() ? 0 : text[at + 1];
}

// A character that reached the dialog (typed with Alt, or where the focus
// takes no characters, as on a button) that is the mnemonic of one of its
// controls: a button is pressed as a click presses it; a static with
// DT_MNEMONIC (a field's label) gives the focus to the next control after
// it that takes input. False when no control has it.
bool MatchMnemonic(HWND dlg, char ch) {
    // The cast matters: isalnum and tolower are undefined for negative char values other than EOF.
    if (!std::isalnum(UCHAR(ch))) return false;
    HWND press = 0, focus = 0;
    bool pushButton = false;
    {
        std::lock_guard lk(TheCore().mu);
        Window* d = LockedFind(dlg);
        if (!d) return false;
        auto takes = [](const Window* w) {
            return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
        };
        const std::vector<HWND>& kids = d->children;
        // Children run in z-order, top first, and the first match ends the search, so of two
        // controls with the same letter the upper one wins.
        for (size_t i = 0; i < kids.size() && !press && !focus; ++i) {
            Window* w = LockedFind(kids[i]);
            if (!takes(w) || !w->state) continue;
            char m = MnemonicOf(w->text);
            if (!m || std::tolower(UCHAR(m)) != std::tolower(UCHAR(ch))) continue;
            ULONG code = w->state->DialogCode(*w);
            if (code & kDlgButton) {
                press = w->handle;
                pushButton = (code & kDlgPushButton) != 0;
            } else if ((code & kDlgStatic) && (w->style & DT_MNEMONIC)) {
                // The search starts after the label and skips other statics as well as hidden or
                // disabled controls.
                for (size_t j = i + 1; j < kids.size() && !focus; ++j) {
                    Window* next = LockedFind(kids[j]);
                    if (takes(next) && next->state && !(next->state->DialogCode(*next) & kDlgStatic))
                        focus = next->handle;
                }
                if (!focus) return false;
            }
        }
    }
    // The lock is released by now, as BM_CLICK runs the button's window procedure.
    if (press) {
        // A push button is pressed without moving the focus; other buttons take the focus first.
        if (!pushButton) WinSetFocus(HWND_DESKTOP, press);
        WinSendMsg(press, BM_CLICK, MPFROMSHORT(TRUE), nullptr);
        return true;
    }
    if (focus) WinSetFocus(HWND_DESKTOP, focus);
    return focus != 0;
}

// Walks the children from the top of the z-order and gives the first enabled one with WS_TABSTOP,
// or 0 if there is none.
HWND FirstTabStop(HWND dlg) {
    for (HWND c = WinQueryWindow(dlg, QW_TOP); c; c = WinQueryWindow(c, QW_NEXT)) {
        ULONG st = WinQueryWindowULong(c, QWL_STYLE);
        if ((st & WS_TABSTOP) && !(st & WS_DISABLED)) return c;
    }
    return 0;
}

}  // namespace

// Returns 0 if the frame or a control cannot be made, or if the dialog no longer exists after
// WM_INITDLG. On a failed control the half-built dialog is destroyed as a whole.
HWND CreateDialog(HWND parent, HWND owner, PFNWP proc, HMODULE hmod, const DlgTemplate& t, PVOID create) {
    ULONG fcf = t.flCreateFlags;
    // WS_VISIBLE is held back so that the dialog stays hidden until it is filled and initialized.
    // Template positions and sizes are in dialog units and are scaled here.
    HWND dlg =
        CreateWindowIn(parent ? parent : HWND_DESKTOP, WC_FRAME, t.pszTitle,
                       FrameStyleFrom(t.flStyle & ~ULONG(WS_VISIBLE), fcf), t.x * DLGUNIT_X, t.y * DLGUNIT_Y,
                       t.cx * DLGUNIT_X, t.cy * DLGUNIT_Y, owner, HWND_TOP, t.id, nullptr, nullptr);
    if (!dlg) return 0;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(dlg);
        w->isDialog = true;
        // Has to precede the controls: a static with a "#id" text reads its parent's module while
        // it is being created.
        w->module = hmod;
        if (t.pszFont) w->pres[PP_FONTNAMESIZE].assign(t.pszFont, t.pszFont + std::strlen(t.pszFont) + 1);
    }
    if (!CreateFrameControls(dlg, fcf & ~ULONG(FCF_MENU), t.pszTitle, hmod, t.id)) {
        WinDestroyWindow(dlg);
        return 0;
    }
    for (const DlgControl& c : t.controls) {
        std::vector<uint8_t> pres = PresBlock(c.presParams);
        // Placing each control at the bottom makes the z-order equal the template order, which the
        // tab stop and mnemonic searches follow. The dialog is also the owner, so it hears the
        // controls' notifications.
        HWND h = CreateWindowIn(dlg, ClassName(c.pszClass), c.pszText, c.flStyle, c.x * DLGUNIT_X,
                                c.y * DLGUNIT_Y, c.cx * DLGUNIT_X, c.cy * DLGUNIT_Y, dlg, HWND_BOTTOM, c.id,
                                c.ctlData.empty() ? nullptr : const_cast<BYTE*>(c.ctlData.data()),
                                c.presParams.empty() ? nullptr : pres.data());
        if (!h) {
            os2::diag::Problem("pm", "dialog " + std::to_string(t.id) + ": control " + std::to_string(c.id) +
                                         " of class " + ClassName(c.pszClass) + " could not be created");
            WinDestroyWindow(dlg);
            return 0;
        }
    }
    FormatFrame(dlg);
    // The dialog's procedure is installed only now, so by its first message the controls exist. A
    // null procedure means the default one.
    WinSubclassWindow(dlg, proc ? proc : WinDefDlgProc);
    {
        std::lock_guard lk(TheCore().mu);
        if (Window* w = LockedFind(dlg)) {
            // Noted before WM_INITDLG or the call below moves the focus; BeginModal uses these
            // once the dialog itself holds it.
            w->activeBefore = TheCore().active;
            w->focusBefore = TheCore().focus;
        }
    }
    HWND focus = FirstTabStop(dlg);
    // A nonzero answer to WM_INITDLG means the procedure has placed the focus itself, so the first
    // tab stop does not get it.
    if (!WinSendMsg(dlg, WM_INITDLG, MPFROMHWND(focus), create) && focus) WinSetFocus(HWND_DESKTOP, focus);
    // The procedure may have destroyed the dialog while handling WM_INITDLG.
    if (!WinIsWindow(0, dlg)) return 0;
    if (t.flStyle & WS_VISIBLE) WinShowWindow(dlg, TRUE);
    return dlg;
}

// With `again` false, a dismissal from before the loop counts as the result. With true, an earlier
// dismissal is cleared and the dialog runs once more.
ULONG RunDialog(HWND dlg, bool again) {
    HWND owner;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(dlg);
        if (!w) return DID_ERROR;
        // A dialog that ended itself while it was being made (in
        // WM_INITDLG) is over before it shows.
        if (!again && w->dismissed) return w->result;
        w->dismissed = false;
        owner = w->owner;
    }
    ModalOwner before = BeginModal(dlg, owner);
    WinShowWindow(dlg, TRUE);
    WinSetActiveWindow(HWND_DESKTOP, dlg);
    RunModalLoop(dlg, [](Window& w) { return w.dismissed; });
    // DID_ERROR stands if the window is gone after the loop or the loop ended without a dismissal.
    ULONG result = DID_ERROR;
    {
        std::lock_guard lk(TheCore().mu);
        if (Window* w = LockedFind(dlg); w && w->dismissed) result = w->result;
    }
    EndModal(dlg, before);
    return result;
}

}  // namespace os2::pm

using namespace os2::pm;

HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
    EnsureStarted();
    const DlgTemplate* t = FindDialogTemplate(hmod, idDlg);
    if (!t) return 0;
    return CreateDialog(hwndParent, hwndOwner, pfnDlgProc, hmod, *t, pCreateParams);
}

ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams) {
    HWND dlg = WinLoadDlg(hwndParent, hwndOwner, pfnDlgProc, hmod, idDlg, pCreateParams);
    if (!dlg) return DID_ERROR;
    ULONG r = RunDialog(dlg, false);
    // RunDialog has already restored the owner, so the dialog is destroyed when activation and
    // focus have left it.
    WinDestroyWindow(dlg);
    return r;
}

// Runs a dialog made earlier and does not destroy it; it can be run again until the caller
// destroys it.
ULONG WinProcessDlg(HWND hwndDlg) {
    return RunDialog(hwndDlg, true);
}

// Ends the modal loop but only hides the window, so the controls can still be queried until it is
// destroyed.
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult) {
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwndDlg);
        if (!w) return FALSE;
        w->dismissed = true;
        w->result = usResult;
        // A loop waiting on an empty queue would not notice the flag by itself. The result is
        // stored first, under the same lock.
        if (Queue* q = LockedQueueOf(w)) LockedWakeQueue(q);
    }
    WinShowWindow(hwndDlg, FALSE);
    return TRUE;
}

MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            // FALSE leaves it to CreateDialog to focus the first tab stop.
            return MRFROMLONG(FALSE);
        case WM_COMMAND:
            WinDismissDlg(hwndDlg, SHORT1FROMMP(mp1));
            return nullptr;
        case WM_CLOSE: {
            // The dialog's own procedure sees the close as Cancel first; what
            // it leaves standing is then ended here.
            WinSendMsg(hwndDlg, WM_COMMAND, MPFROM2SHORT(DID_CANCEL, CMDSRC_OTHER), MPFROMLONG(FALSE));
            bool up;
            {
                // The send may have dismissed or even destroyed the dialog, so its state is looked
                // up afresh.
                std::lock_guard lk(TheCore().mu);
                Window* w = LockedFind(hwndDlg);
                up = w && !w->dismissed;
            }
            if (up) WinDismissDlg(hwndDlg, DID_CANCEL);
            return nullptr;
        }
        case WM_CHAR: {
            USHORT fs = SHORT1FROMMP(mp1);
            USHORT vk = SHORT2FROMMP(mp2);
            // The release of a key is ignored, so one keystroke acts once.
            if (fs & KC_KEYUP) return nullptr;
            if (!(fs & KC_VIRTUALKEY))
                return MRFROMLONG((fs & KC_CHAR) && MatchMnemonic(hwndDlg, char(CHAR1FROMMP(mp2))));
            if (vk == VK_ESC) {
                WinSendMsg(hwndDlg, WM_COMMAND, MPFROM2SHORT(DID_CANCEL, CMDSRC_OTHER), MPFROMLONG(FALSE));
                return MRFROMLONG(TRUE);
            }
            if (vk == VK_ENTER || vk == VK_NEWLINE) {
                // The dialog's enabled default push button, else OK.
                ULONG id = DID_OK;
                {
                    std::lock_guard lk(TheCore().mu);
                    Window* d = LockedFind(hwndDlg);
                    // A disabled default button is passed over. If no enabled one is found, Enter
                    // sends DID_OK, whether or not a control with that id exists.
                    for (HWND c : d ? d->children : std::vector<HWND>{}) {
                        Window* w = LockedFind(c);
                        if (!w || !w->state || (w->style & WS_DISABLED)) continue;
                        ULONG code = w->state->DialogCode(*w);
                        if ((code & kDlgPushButton) && (code & kDlgDefault)) {
                            id = w->id;
                            break;
                        }
                    }
                }
                WinSendMsg(hwndDlg, WM_COMMAND, MPFROM2SHORT(USHORT(id), CMDSRC_PUSHBUTTON),
                           MPFROMLONG(FALSE));
                return MRFROMLONG(TRUE);
            }
            return nullptr;
        }
        default:
            return FrameWndProc(hwndDlg, msg, mp1, mp2);
    }
}

BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText) {
    HWND h = WinWindowFromID(hwndDlg, idItem);
    return h ? WinSetWindowText(h, pszText) : FALSE;
}

ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer) {
    // Cleared first, so the caller reads an empty string when the control does not exist.
    if (pchBuffer && cchBufferMax > 0) pchBuffer[0] = '\0';
    HWND h = WinWindowFromID(hwndDlg, idItem);
    return h ? ULONG(WinQueryWindowText(h, cchBufferMax, pchBuffer)) : 0;
}

// A missing control gives a null result, which looks the same as a null reply from the control.
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND h = WinWindowFromID(hwndDlg, idItem);
    return h ? WinSendMsg(h, msg, mp1, mp2) : nullptr;
}

// Returns FALSE and leaves *pResult untouched if the control is missing, its text is empty or the
// number is malformed or out of range.
BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, SHORT* pResult, BOOL fSigned) {
    if (!pResult) return FALSE;
    char buf[32];
    if (!WinQueryDlgItemText(hwndDlg, idItem, sizeof buf, buf)) return FALSE;
    char* end = nullptr;
    long v = std::strtol(buf, &end, 10);
    while (end && *end == ' ') ++end;
    // Trailing blanks are accepted, other trailing characters are not: "42 " gives 42, "12a"
    // fails. "-5" needs fSigned. "40000" fails when signed; unsigned it is stored with the same 16
    // bits, which read as -25536 through the SHORT.
    if (end == buf || (end && *end) || (!fSigned && v < 0) || v > (fSigned ? 32767 : 65535) || v < -32768)
        return FALSE;
    *pResult = SHORT(v);
    return TRUE;
}

// The same bits print differently: 0xFFFF becomes "-1" when signed and "65535" otherwise. The
// longest result, "-32768", fits the buffer easily.
BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned) {
    char buf[16];
    if (fSigned)
        std::snprintf(buf, sizeof buf, "%d", int(SHORT(usValue)));
    else
        std::snprintf(buf, sizeof buf, "%u", unsigned(usValue));
    return WinSetDlgItemText(hwndDlg, idItem, buf);
}
