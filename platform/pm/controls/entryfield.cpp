// Entry fields (WC_ENTRYFIELD): one line of text, cut at the field's limit
// however it comes (typed, set by the program, set from another thread).
#include <algorithm>
#include <string>

#include "pm/controls/control.h"

namespace os2::pm {
namespace {

struct EntryFieldState final : ControlState {
    ULONG limit = ENTRYFIELD_DEFAULT_LIMIT;  // characters it takes
    bool readOnly = false;                   // ES_READONLY, EM_SETREADONLY
    bool changed = false;                    // since the last EM_QUERYCHANGED
    USHORT selFirst = 0;                     // the selection (EM_SETSEL)
    USHORT selLast = 0;

    // Takes the text, cut at the limit; true when it differs.
    bool Take(Window& w, std::string_view text) {
        std::string t(text.substr(0, limit));
        changed = true;
        if (t == w.text) return false;
        w.text = std::move(t);
        LockedNotify(w.handle, ChangeKind::Text);
        return true;
    }

    void Created(Window& w) override {
        readOnly = (w.style & ES_READONLY) != 0;
        if (w.text.size() > limit) w.text.resize(limit);
        if ((w.style & ES_MARGIN) && (w.cx || w.cy)) {
            // The margin is drawn around the field: the field itself lies
            // that far inside the rectangle the program gives.
            w.x += ENTRYFIELD_MARGIN;
            w.y += ENTRYFIELD_MARGIN;
            w.cx = std::max<LONG>(w.cx - 2 * ENTRYFIELD_MARGIN, 0);
            w.cy = std::max<LONG>(w.cy - 2 * ENTRYFIELD_MARGIN, 0);
        }
    }
    // Another thread's text is cut as typing would be; the owner hears of
    // it through its queue.
    void SetTextFromThread(Window& w, std::string_view text) override {
        Take(w, text);
        LockedNotifyOwner(w, EN_CHANGE);
    }
    bool Type(Window& w, std::string_view text) override {
        if (readOnly) return false;
        Take(w, text);
        LockedNotifyOwner(w, EN_CHANGE);
        return true;
    }
    ULONG DialogCode(const Window&) const override { return kDlgEntryField; }
    ControlSnapshot Snapshot(const Window& w) const override {
        EntryFieldSnapshot s;
        s.limit = limit;
        s.readOnly = readOnly;
        s.changed = changed;
        s.selFirst = selFirst;
        s.selLast = selLast;
        s.align = w.style & (ES_CENTER | ES_RIGHT);
        return s;
    }
};

MRESULT EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_ADJUSTWINDOWPOS: {
            // The field lies inside the margin the program's rectangle holds.
            auto* swp = static_cast<PSWP>(mp1);
            if (!swp || !(WinQueryWindowULong(hwnd, QWL_STYLE) & ES_MARGIN)) return nullptr;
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
            if (!wp || !(wp->fsStatus & WPM_TEXT)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
            std::string_view text = wp->pszText ? wp->pszText : "";
            if (!WithState<EntryFieldState>(hwnd, [&](EntryFieldState& s, Window& w) { s.Take(w, text); }))
                return nullptr;
            NotifyOwner(hwnd, EN_CHANGE);
            return MRFROMLONG(TRUE);
        }
        case EM_SETTEXTLIMIT:
            return WithState<EntryFieldState>(hwnd, [&](EntryFieldState& s, Window& w) {
                s.limit = SHORT1FROMMP(mp1);
                LockedNotify(w.handle, ChangeKind::ControlState);
                return MRFROMLONG(TRUE);
            });
        case EM_QUERYCHANGED:
            return WithState<EntryFieldState>(hwnd, [](EntryFieldState& s, Window&) {
                bool c = s.changed;
                s.changed = false;
                return MRFROMLONG(c);
            });
        case EM_SETREADONLY:
            return WithState<EntryFieldState>(hwnd, [&](EntryFieldState& s, Window& w) {
                bool old = s.readOnly;
                s.readOnly = SHORT1FROMMP(mp1) != 0;
                LockedNotify(w.handle, ChangeKind::ControlState);
                return MRFROMLONG(old);
            });
        case EM_QUERYREADONLY:
            return WithState<EntryFieldState>(hwnd, [](EntryFieldState& s, Window&) { return MRFROMLONG(s.readOnly); });
        case EM_SETSEL:
            return WithState<EntryFieldState>(hwnd, [&](EntryFieldState& s, Window& w) {
                s.selFirst = SHORT1FROMMP(mp1);
                s.selLast = SHORT2FROMMP(mp1);
                LockedNotify(w.handle, ChangeKind::ControlState);
                return MRFROMLONG(TRUE);
            });
        case EM_QUERYSEL:
            return WithState<EntryFieldState>(
                hwnd, [](EntryFieldState& s, Window&) { return MRFROM2SHORT(s.selFirst, s.selLast); });
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace

void RegisterEntryFieldClass() {
    RegisterControlClass<EntryFieldState>(WC_ENTRYFIELD, EntryFieldProc);
}

}  // namespace os2::pm
