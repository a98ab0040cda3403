// Entry fields (WC_ENTRYFIELD): one line of text, cut at the field's limit
// however it comes (typed, set by the program, set from another thread).
#include <algorithm>
#include <string>

#include "os2/pmgpi.h"
#include "pm/controls/textedit.h"

namespace os2::pm {
namespace {

struct EntryFieldState final : ControlState {
    ULONG limit = ENTRYFIELD_DEFAULT_LIMIT;  // characters it takes
    bool readOnly = false;                   // ES_READONLY, EM_SETREADONLY
    bool changed = false;                    // the text changed since the last EM_QUERYCHANGED
    USHORT selFirst = 0;                     // the selection: first character and the one after the
    USHORT selLast = 0;                      // last; the cursor stands at selLast

    size_t SelFirst(const Window& w) const { return std::min<size_t>(selFirst, w.text.size()); }
    size_t SelLast(const Window& w) const { return std::min<size_t>(selLast, w.text.size()); }

    // Takes the text, cut at the limit, with the cursor at `cursor` (at
    // most its end); true when the text differs from what it was.
    bool Take(Window& w, std::string_view text, size_t cursor) {
        text = text.substr(0, limit);
        selFirst = selLast = USHORT(std::min(cursor, text.size()));
        LockedNotify(w.handle, ChangeKind::ControlState);
        return LockedTakeText(w, text, &changed);
    }
    // What the user does: the text changes and the owner hears of it
    // through its queue.
    bool UserTakes(Window& w, std::string_view text) {
        if (Take(w, text, text.size())) LockedNotifyOwner(w, EN_CHANGE);
        return true;
    }

    void Created(Window& w) override {
        readOnly = (w.style & ES_READONLY) != 0;
        if (w.text.size() > limit) w.text.resize(limit);
        if ((w.style & ES_MARGIN) && (w.cx || w.cy)) {
            // The margin is drawn around the rectangle the program gives:
            // the window takes it in, that much larger on every side.
            w.x -= ENTRYFIELD_MARGIN;
            w.y -= ENTRYFIELD_MARGIN;
            w.cx += 2 * ENTRYFIELD_MARGIN;
            w.cy += 2 * ENTRYFIELD_MARGIN;
        }
    }
    // Another thread's text is cut as typing would be; the owner hears of
    // it through its queue.
    void SetTextFromThread(Window& w, std::string_view text) override {
        if (Take(w, text, 0)) LockedNotifyOwner(w, EN_CHANGE);
    }
    bool Type(Window& w, std::string_view text) override { return !readOnly && UserTakes(w, text); }
    // A character goes in at the cursor, in place of the selection, while
    // the limit allows; backspace takes the selection or the character
    // before the cursor. Other keys are the dialog's (Enter, Escape, Tab).
    Handled Key(Window& w, USHORT vk, char ch) override {
        if (vk == VK_BACKSPACE) {
            if (readOnly) return Handled::Yes;
            size_t first = SelFirst(w), last = SelLast(w);
            if (first == last && first > 0) --first;
            if (Take(w, Spliced(w.text, first, last, "", limit).text, first)) LockedNotifyOwner(w, EN_CHANGE);
            return Handled::Yes;
        }
        if (vk || UCHAR(ch) < 0x20) return Handled::No;
        if (readOnly) return Handled::Yes;
        size_t first = SelFirst(w);
        Splice s = Spliced(w.text, first, SelLast(w), std::string_view(&ch, 1), limit);
        if (s.put && Take(w, s.text, first + 1)) LockedNotifyOwner(w, EN_CHANGE);
        return Handled::Yes;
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
        // ES_AUTOSCROLL keeps the cursor in view; without it the field
        // shows from its first character.
        LONG shown = std::max<LONG>(w.cx / FONT_CELL_CX, 1);
        if ((w.style & ES_AUTOSCROLL) && selLast > shown) s.firstShown = USHORT(selLast - shown);
        return s;
    }
};

MRESULT EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_ADJUSTWINDOWPOS: {
            // The margin lies around the program's rectangle: the window
            // grows by it on every side, and a query reports the larger
            // rectangle (a layout that places the next window from it
            // takes the margin off again).
            auto* swp = static_cast<PSWP>(mp1);
            if (!swp || !(WinQueryWindowULong(hwnd, QWL_STYLE) & ES_MARGIN)) return nullptr;
            if (swp->fl & SWP_MOVE) {
                swp->x -= ENTRYFIELD_MARGIN;
                swp->y -= ENTRYFIELD_MARGIN;
            }
            if (swp->fl & SWP_SIZE) {
                swp->cx += 2 * ENTRYFIELD_MARGIN;
                swp->cy += 2 * ENTRYFIELD_MARGIN;
            }
            return nullptr;
        }
        case WM_SETWINDOWPARAMS: {
            // The program's own text: the owner hears of a change at once.
            std::optional<std::string_view> text = TextOfWindowParams(mp1);
            if (!text) return WinDefWindowProc(hwnd, msg, mp1, mp2);
            bool differs = false;
            if (!WithState<EntryFieldState>(
                    hwnd, [&](EntryFieldState& s, Window& w) { differs = s.Take(w, *text, 0); }))
                return nullptr;
            if (differs) NotifyOwner(hwnd, EN_CHANGE);
            return MRFROMLONG(TRUE);
        }
        case EM_SETTEXTLIMIT: {
            // A field never holds more than it takes.
            bool cut = false;
            bool field = WithState<EntryFieldState>(hwnd, [&](EntryFieldState& s, Window& w) {
                s.limit = SHORT1FROMMP(mp1);
                cut = w.text.size() > s.limit && s.Take(w, w.text, s.selLast);
                LockedNotify(w.handle, ChangeKind::ControlState);
            });
            if (cut) NotifyOwner(hwnd, EN_CHANGE);
            return MRFROMLONG(field);
        }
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
            return WithState<EntryFieldState>(
                hwnd, [](EntryFieldState& s, Window&) { return MRFROMLONG(s.readOnly); });
        case EM_SETSEL:
            // First and last character + 1, within the text, in either order.
            return WithState<EntryFieldState>(hwnd, [&](EntryFieldState& s, Window& w) {
                USHORT a = USHORT(std::min<size_t>(SHORT1FROMMP(mp1), w.text.size()));
                USHORT b = USHORT(std::min<size_t>(SHORT2FROMMP(mp1), w.text.size()));
                s.selFirst = std::min(a, b);
                s.selLast = std::max(a, b);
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
