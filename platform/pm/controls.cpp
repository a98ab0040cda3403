// Standard controls: buttons, statics and entry fields. Each is a window
// procedure over its own state record in the window table.
#include "pm/controls.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os2/pmres.h"
#include "pm/core.h"
#include "pm/pmobserver.h"

namespace os2::pm {

// Buttons, statics and entry fields work through window messages: each procedure attaches a state
// record to its window at WM_CREATE, and later messages read or change that record under the core
// mutex. The Locked helpers are called with the mutex already held, while resource loading and
// direct notifications happen after it is released, so a window is looked up again afterwards.
// Clicks pass through ButtonClick and new entry field text through EntryFieldSetText, which update
// the state before the owner is told. The Describe methods turn a record into a short text.
std::string ButtonState::Describe() const {
    char b[48];
    std::snprintf(b, sizeof b, "checked=%u", checked);
    return b;
}

std::string StaticState::Describe() const {
    if (!handle) return {};
    char b[48];
    std::snprintf(b, sizeof b, "handle=%u", handle);
    return b;
}

// The "changed" mark shows the flag that EntryFieldSetText sets and EM_QUERYCHANGED clears: with a
// limit of 32 and a change not yet asked about, the result is "limit=32 changed".
std::string EntryFieldState::Describe() const {
    char b[64];
    std::snprintf(b, sizeof b, "limit=%u%s", limit, changed ? " changed" : "");
    return b;
}

namespace {

// Copies the owner and id under the lock and calls Notify only after the inner block has released
// it. The owner gets the id, cut to 16 bits, in the low word of mp1 and the code in the high word.
// A window that is gone or has no owner sends nothing.
void NotifyOwner(HWND hwnd, USHORT code) {
    HWND owner;
    ULONG id;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w) return;
        owner = w->owner;
        id = w->id;
    }
    if (owner) Notify(owner, WM_CONTROL, MPFROM2SHORT(USHORT(id), code), MPFROMHWND(hwnd));
}

// Keeps a record of type T that is already there, so values in it survive. It takes the mutex
// itself, so callers run it before taking their own lock.
template <class T>
void EnsureState(HWND hwnd) {
    std::lock_guard lk(TheCore().mu);
    if (Window* w = LockedFind(hwnd); w && !StateOf<T>(w)) w->state = std::make_unique<T>();
}

MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE:
            EnsureState<ButtonState>(hwnd);
            return nullptr;
        case BM_SETCHECK: {
            // Programs set the state without hearing of it: pages that set
            // the box of their own notification would loop otherwise.
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<ButtonState>(LockedFind(hwnd));
            if (!s) return nullptr;
            ULONG old = s->checked;
            s->checked = SHORT1FROMMP(mp1);
            // Observers are told even when the new value equals the old one; the owner is not.
            LockedNotify(hwnd, int(ChangeKind::ControlState));
            return MRFROMLONG(old);
        }
        case BM_QUERYCHECK: {
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<ButtonState>(LockedFind(hwnd));
            return s ? MRFROMLONG(s->checked) : nullptr;
        }
        // The index counts from 0 within the button's group, not among all of the parent's
        // children: with the second of three buttons checked, the answer is 1. -1 means that none
        // is checked or the window does not exist.
        case BM_QUERYCHECKINDEX: {
            std::lock_guard lk(TheCore().mu);
            Window* w = LockedFind(hwnd);
            if (!w) return MRFROMLONG(ULONG(-1));
            std::vector<HWND> group = LockedButtonGroup(w);
            for (size_t i = 0; i < group.size(); ++i)
                if (auto* s = StateOf<ButtonState>(LockedFind(group[i])); s && s->checked)
                    return MRFROMLONG(ULONG(i));
            return MRFROMLONG(ULONG(-1));
        }
        case BM_SETHILITE: {
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<ButtonState>(LockedFind(hwnd));
            if (!s) return nullptr;
            bool old = s->hilite;
            s->hilite = SHORT1FROMMP(mp1) != 0;
            return MRFROMLONG(old);
        }
        case BM_QUERYHILITE: {
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<ButtonState>(LockedFind(hwnd));
            return MRFROMLONG(s && s->hilite);
        }
        // The default mark is a style bit, not part of ButtonState, so only the window itself has
        // to exist.
        case BM_SETDEFAULT: {
            std::lock_guard lk(TheCore().mu);
            Window* w = LockedFind(hwnd);
            if (!w) return nullptr;
            w->style = SHORT1FROMMP(mp1) ? (w->style | BS_DEFAULT) : (w->style & ~ULONG(BS_DEFAULT));
            return MRFROMLONG(TRUE);
        }
        // The owner's message is posted, so this returns before the owner has handled the click.
        case BM_CLICK:
            ButtonClick(hwnd);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: {
            EnsureState<StaticState>(hwnd);
            HMODULE hmod = 0;
            ULONG style = 0;
            std::string text;
            HWND parent = 0;
            {
                std::lock_guard lk(TheCore().mu);
                Window* w = LockedFind(hwnd);
                if (!w) return nullptr;
                style = w->style;
                text = w->text;
                parent = w->parent;
                // The picture is looked for in the parent's module; hmod stays 0 when there is no
                // parent window.
                if (Window* p = LockedFind(parent)) hmod = p->module;
            }
            ULONG kind = style & 0x000F;
            // A lone "#" is too short to name a resource and stays plain text.
            if ((kind == SS_BITMAP || kind == SS_ICON) && text.size() > 1 && text[0] == '#') {
                ULONG id = ULONG(std::strtoul(text.c_str() + 1, nullptr, 10));
                ULONG handle = kind == SS_BITMAP ? GpiLoadBitmap(0, hmod, id, 0, 0)
                                                 : WinLoadPointer(HWND_DESKTOP, hmod, id);
                LONG cx = 0, cy = 0;
                if (kind == SS_BITMAP && handle) {
                    BITMAPINFOHEADER2 hdr{};
                    hdr.cbFix = 16;
                    if (GpiQueryBitmapInfoHeader(handle, &hdr)) {
                        cx = LONG(hdr.cx);
                        cy = LONG(hdr.cy);
                    }
                }
                {
                    // The lock was not held during loading, so the window is looked up again
                    // instead of reusing the earlier pointer.
                    std::lock_guard lk(TheCore().mu);
                    if (auto* s = StateOf<StaticState>(LockedFind(hwnd))) s->handle = handle;
                }
                // cx is above 0 only for a bitmap whose header could be read, so icons and failed
                // loads keep the size they were created with.
                if ((style & SS_AUTOSIZE) && cx > 0) WinSetWindowPos(hwnd, 0, 0, 0, cx, cy, SWP_SIZE);
            }
            return nullptr;
        }
        case SM_SETHANDLE: {
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<StaticState>(LockedFind(hwnd));
            if (!s) return nullptr;
            s->handle = LONGFROMMP(mp1);
            LockedNotify(hwnd, int(ChangeKind::ControlState));
            return MRFROMLONG(TRUE);
        }
        case SM_QUERYHANDLE: {
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<StaticState>(LockedFind(hwnd));
            return s ? MRFROMLONG(s->handle) : nullptr;
        }
        case WM_BUTTON1DOWN:
        case WM_BUTTON1UP:
        case WM_BUTTON1DBLCLK:
        case WM_BUTTON2DOWN:
        case WM_BUTTON2UP: {
            // Statics let the mouse through to what lies under them.
            HWND parent = WinQueryWindow(hwnd, QW_PARENT);
            // The parent's answer becomes the static's own. A static lying directly on the desktop
            // has nobody to pass the click to and returns null.
            if (parent && parent != HWND_DESKTOP) return Notify(parent, msg, mp1, mp2);
            return nullptr;
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: {
            EnsureState<EntryFieldState>(hwnd);
            std::lock_guard lk(TheCore().mu);
            Window* w = LockedFind(hwnd);
            auto* s = StateOf<EntryFieldState>(w);
            if (!s) return nullptr;
            s->readOnly = (w->style & ES_READONLY) != 0;
            // Creation text is cut to the limit without setting the changed flag, since nobody has
            // edited it yet.
            if (w->text.size() > s->limit) w->text.resize(s->limit);
            // Creation applies the margin here directly, as WM_ADJUSTWINDOWPOS does for later
            // moves and sizes. A field created with no size at all is left as it is.
            if ((w->style & ES_MARGIN) && (w->cx || w->cy)) {
                w->x += ENTRYFIELD_MARGIN;
                w->y += ENTRYFIELD_MARGIN;
                w->cx = std::max<LONG>(w->cx - 2 * ENTRYFIELD_MARGIN, 0);
                w->cy = std::max<LONG>(w->cy - 2 * ENTRYFIELD_MARGIN, 0);
            }
            return nullptr;
        }
        case WM_ADJUSTWINDOWPOS: {
            // The margin is drawn around the field: the field itself lies
            // that far inside the rectangle the program gives.
            auto* swp = static_cast<PSWP>(mp1);
            if (!swp || !(WinQueryWindowULong(hwnd, QWL_STYLE) & ES_MARGIN)) return nullptr;
            // Position and size are adjusted separately, each only when its flag is set, so a pure
            // resize does not shift the field. The size loses the margin on both sides and stops
            // at 0.
            if (swp->fl & SWP_MOVE) {
                swp->x += ENTRYFIELD_MARGIN;
                swp->y += ENTRYFIELD_MARGIN;
            }
            if (swp->fl & SWP_SIZE) {
                swp->cx = std::max<LONG>(swp->cx - 2 * ENTRYFIELD_MARGIN, 0);
                swp->cy = std::max<LONG>(swp->cy - 2 * ENTRYFIELD_MARGIN, 0);
            }
            return nullptr;
        }
        case WM_SETWINDOWPARAMS: {
            auto* wp = static_cast<PWNDPARAMS>(mp1);
            // Only text changes are handled here, so that the limit and the changed flag apply;
            // other parameters take the default path.
            if (!wp || !(wp->fsStatus & WPM_TEXT)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
            if (!EntryFieldSetText(hwnd, wp->pszText ? wp->pszText : "")) return nullptr;
            // The owner hears EN_CHANGE even when the new text equals the old one.
            NotifyOwner(hwnd, EN_CHANGE);
            return MRFROMLONG(TRUE);
        }
        case EM_SETTEXTLIMIT: {
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<EntryFieldState>(LockedFind(hwnd));
            if (!s) return nullptr;
            // The new limit governs texts set from now on; text already in the field is not
            // shortened here.
            s->limit = SHORT1FROMMP(mp1);
            LockedNotify(hwnd, int(ChangeKind::ControlState));
            return MRFROMLONG(TRUE);
        }
        case EM_QUERYCHANGED: {
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<EntryFieldState>(LockedFind(hwnd));
            if (!s) return nullptr;
            bool c = s->changed;
            // Asking resets the flag, so a second query answers FALSE until text is set again.
            s->changed = false;
            return MRFROMLONG(c);
        }
        case EM_SETREADONLY: {
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<EntryFieldState>(LockedFind(hwnd));
            if (!s) return nullptr;
            bool old = s->readOnly;
            s->readOnly = SHORT1FROMMP(mp1) != 0;
            return MRFROMLONG(old);
        }
        case EM_QUERYREADONLY: {
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<EntryFieldState>(LockedFind(hwnd));
            return MRFROMLONG(s && s->readOnly);
        }
        case EM_SETSEL: {
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<EntryFieldState>(LockedFind(hwnd));
            if (!s) return nullptr;
            s->selFirst = SHORT1FROMMP(mp1);
            s->selLast = SHORT2FROMMP(mp1);
            return MRFROMLONG(TRUE);
        }
        case EM_QUERYSEL: {
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<EntryFieldState>(LockedFind(hwnd));
            return s ? MRFROM2SHORT(s->selFirst, s->selLast) : nullptr;
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

// Walks back from w to the nearest WS_GROUP sibling, or to the first child if there is none, then
// forward to the next WS_GROUP. For children A (WS_GROUP), B, C and D (WS_GROUP), asking for C
// gives A, B, C. The caller must hold the mutex. Without a parent the result is empty.
std::vector<HWND> LockedButtonGroup(Window* w) {
    std::vector<HWND> group;
    Window* p = LockedFind(w->parent);
    if (!p) return group;
    auto& sib = p->children;
    auto it = std::find(sib.begin(), sib.end(), w->handle);
    if (it == sib.end()) return group;
    // A group runs from a WS_GROUP control to the next one.
    auto start = it;
    while (start != sib.begin()) {
        Window* s = LockedFind(*start);
        if (s && (s->style & WS_GROUP)) break;
        --start;
    }
    for (auto i = start; i != sib.end(); ++i) {
        Window* s = LockedFind(*i);
        if (!s) continue;
        // The starting control usually carries WS_GROUP itself, so it must not end its own group.
        if (i != start && (s->style & WS_GROUP)) break;
        // Controls of other classes inside the group are passed over without ending it.
        if (s->cls == WC_BUTTON) group.push_back(*i);
    }
    return group;
}

// Returns false only when the window has no button state or the post to the owner fails; a button
// without an owner still changes its state and returns true.
bool ButtonClick(HWND hwnd) {
    HWND owner = 0;
    ULONG id = 0, kind = 0, style = 0;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        auto* s = StateOf<ButtonState>(w);
        if (!s) return false;
        owner = w->owner;
        id = w->id;
        style = w->style;
        kind = style & BS_PRIMARYSTYLES;
        // Automatic boxes change before their owner hears of the click.
        if (kind == BS_AUTOCHECKBOX) s->checked = s->checked ? 0 : 1;
        // The state cycles 0, 1, 2 and back to 0.
        if (kind == BS_AUTO3STATE) s->checked = (s->checked + 1) % 3;
        if (kind == BS_AUTORADIOBUTTON) {
            // The group's automatic radio buttons are all cleared first, this one included, and
            // then this one is set. That order leaves exactly one checked, and the clicked button
            // is set even if the group comes back empty.
            for (HWND g : LockedButtonGroup(w)) {
                Window* gw = LockedFind(g);
                if (auto* gs = StateOf<ButtonState>(gw);
                    gs && (gw->style & BS_PRIMARYSTYLES) == BS_AUTORADIOBUTTON)
                    gs->checked = 0;
            }
            s->checked = 1;
        }
        LockedNotify(hwnd, int(ChangeKind::ControlState));
        if (!owner) return true;
        Window* o = LockedFind(owner);
        if (!o) return true;
        if (kind == BS_PUSHBUTTON || kind == BS_USERBUTTON) {
            // BS_SYSCOMMAND takes precedence when BS_HELP is set as well.
            ULONG msg = (style & BS_SYSCOMMAND) ? WM_SYSCOMMAND : (style & BS_HELP) ? WM_HELP : WM_COMMAND;
            return LockedPost(o, msg, MPFROMSHORT(USHORT(id)), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
        }
        return LockedPost(o, WM_CONTROL, MPFROM2SHORT(USHORT(id), BN_CLICKED), MPFROMHWND(hwnd));
    }
}

// The text must not be null, since it is copied into a std::string. With a limit of 4, "hello" is
// stored as "hell".
bool EntryFieldSetText(HWND hwnd, const char* text) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    auto* s = StateOf<EntryFieldState>(w);
    if (!s) return false;
    std::string t = text;
    if (t.size() > s->limit) t.resize(s->limit);
    // Set even when the text turns out to be the same, whereas observers are told only of a real
    // difference.
    s->changed = true;
    if (t != w->text) {
        w->text = std::move(t);
        LockedNotify(hwnd, int(ChangeKind::Text));
    }
    return true;
}

// Posts EN_CHANGE to the owner's queue, where the WM_SETWINDOWPARAMS path calls Notify directly.
// The mutex is taken again only after EntryFieldSetText has released it, so the window is looked
// up afresh.
bool EntryFieldSetTextAndPost(HWND hwnd, const char* text) {
    if (!EntryFieldSetText(hwnd, text)) return false;
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (Window* o = w ? LockedFind(w->owner) : nullptr)
        LockedPost(o, WM_CONTROL, MPFROM2SHORT(USHORT(w->id), EN_CHANGE), MPFROMHWND(hwnd));
    return true;
}

// These registrations name no state type, which is why each of the three procedures calls
// EnsureState in WM_CREATE.
void RegisterStandardControls() {
    RegisterFrameClasses();
    RegisterMenuClass();
    RegisterStdClass(WC_BUTTON, ButtonProc, 0, 8);
    RegisterStdClass(WC_STATIC, StaticProc, 0, 8);
    RegisterStdClass(WC_ENTRYFIELD, EntryFieldProc, 0, 8);
}

}  // namespace os2::pm
