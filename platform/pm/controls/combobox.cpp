// Combo boxes (WC_COMBOBOX): an entry line above a list. CBS_SIMPLE shows
// its list always, CBS_DROPDOWN and CBS_DROPDOWNLIST drop it down below the
// entry line on demand, and a CBS_DROPDOWNLIST line shows the selected item
// only: the user cannot type into it, a character selects the next item
// that begins with it. The window is as high as the line and the list
// together; while the list is up the entry line is the top of the window,
// and while it is closed a click below the line goes through to what lies
// below.
//
// The entry line's text is the window text (WinQueryWindowText reads it).
// The limit (EM_SETTEXTLIMIT, 32 characters at first) bounds what the user
// types; an item's text or the program's is shown whole. The owner hears
// CBN_EFCHANGE once per change of the text, CBN_LBSELECT when the list's
// selection changes (by the user or by LM_SELECTITEM, which also puts the
// item's text into the line, and then CBN_EFCHANGE follows), CBN_SHOWLIST
// when the list drops down and CBN_ENTER on Enter or a double click.
#include <algorithm>

#include "os2/pmgpi.h"
#include "pm/controls/listitems.h"
#include "pm/controls/textedit.h"
#include "pm/pminput.h"

namespace os2::pm {
namespace {

constexpr LONG kItemCy = FONT_CELL_CY;
// The entry line: a character cell inside the field's margin.
constexpr LONG kEntryCy = FONT_CELL_CY + 2 * ENTRYFIELD_MARGIN;

ULONG KindOf(const Window& w) {
    ULONG kind = w.style & (CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST);
    return kind ? kind : CBS_SIMPLE;
}

struct ComboBoxState final : ListControl {
    ComboBoxState() : ListControl(CBN_ENTER, CBN_LBSCROLL) {}

    ULONG limit = ENTRYFIELD_DEFAULT_LIMIT;  // characters the user may type
    bool changed = false;                    // the text changed since the last EM_QUERYCHANGED
    bool listShown = false;                  // a drop-down list is down (CBS_SIMPLE: always)

    static LONG EntryCy(const Window& w) { return std::min(w.cy, kEntryCy); }
    static LONG Rows(const Window& w) { return std::max<LONG>((w.cy - EntryCy(w)) / kItemCy, 1); }
    static bool Drops(const Window& w) { return KindOf(w) != CBS_SIMPLE; }
    static bool Typed(const Window& w) { return KindOf(w) != CBS_DROPDOWNLIST; }

    // The entry line's text; true when it differs from what it was.
    bool TakeText(Window& w, std::string_view text) { return LockedTakeText(w, text, &changed); }
    // Selects an item and shows its text in the line: whether the
    // selection and whether the text changed.
    std::pair<bool, bool> Choose(Window& w, LONG index) {
        bool selection = list.Select(index, true);
        list.ShowItem(index, Rows(w));
        bool text = TakeText(w, list.items[size_t(index)].text);
        LockedNotify(w.handle, ChangeKind::ControlState);
        return {selection, text};
    }
    bool Show(Window& w, bool show) {
        if (!Drops(w) || show == listShown) return false;
        listShown = show;
        LockedNotify(w.handle, ChangeKind::ControlState);
        return show;
    }
    void UserTypes(Window& w, std::string_view text) {
        if (TakeText(w, text.substr(0, std::min<size_t>(text.size(), limit))))
            LockedNotifyOwner(w, CBN_EFCHANGE);
    }

    // The user's choice closes a drop-down list. The owner hears of it even
    // when that item was selected already: the user chose it again.
    bool UserSelects(Window& w, LONG index) override {
        if (!list.Valid(index)) return false;
        bool textChanged = Choose(w, index).second;
        Show(w, false);
        LockedNotifyOwner(w, CBN_LBSELECT);
        if (textChanged) LockedNotifyOwner(w, CBN_EFCHANGE);
        return true;
    }
    bool UserShows(Window& w, bool show) {
        if (!Drops(w)) return false;
        if (Show(w, show)) LockedNotifyOwner(w, CBN_SHOWLIST);
        return true;
    }

    void Created(Window& w) override { listShown = !Drops(w); }
    void SetTextFromThread(Window& w, std::string_view text) override {
        if (TakeText(w, text)) LockedNotifyOwner(w, CBN_EFCHANGE);
    }
    bool Type(Window& w, std::string_view text) override {
        if (!Typed(w)) return false;
        UserTypes(w, text);
        return true;
    }
    Handled Key(Window& w, USHORT vk, char ch) override;
    Handled Click(Window& w, POINTL at) override {
        LONG listTop = w.cy - EntryCy(w);
        if (at.y >= listTop) {
            // The line: its button drops the list down or closes it.
            UserShows(w, !listShown);
            return Handled::Yes;
        }
        if (!listShown) return Handled::PassOn;
        LONG index = list.top + std::max<LONG>(listTop - 1 - at.y, 0) / kItemCy;
        if (list.Valid(index)) UserSelects(w, index);
        return Handled::Yes;
    }
    ControlSnapshot Snapshot(const Window& w) const override {
        ComboBoxSnapshot s;
        s.kind = KindOf(w);
        s.items = list.Texts();
        s.selected = list.FirstSelected();
        s.listShown = listShown;
        s.limit = limit;
        s.changed = changed;
        s.top = list.top;
        s.entryCy = EntryCy(w);
        s.rows = Rows(w);
        return s;
    }
};

Handled ComboBoxState::Key(Window& w, USHORT vk, char ch) {
    LONG at = list.FirstSelected() != LIT_NONE ? list.FirstSelected() : list.cursor;
    switch (vk) {
        case VK_ENTER:
        case VK_NEWLINE:
            Show(w, false);
            LockedNotifyOwner(w, CBN_ENTER);
            return Handled::No;  // and on to the dialog
        case VK_ESC:
            // Closes a list that is down; else it is the dialog's.
            if (!Drops(w) || !listShown) return Handled::No;
            Show(w, false);
            return Handled::Yes;
        case VK_UP:
        case VK_DOWN: {
            LONG to = list.FirstSelected() == LIT_NONE ? 0 : at + (vk == VK_UP ? -1 : 1);
            if (list.Valid(to) && to != list.FirstSelected()) UserSelects(w, to);
            return Handled::Yes;
        }
        case VK_BACKSPACE:
            if (Typed(w) && !w.text.empty())
                UserTypes(w, std::string_view(w.text).substr(0, w.text.size() - 1));
            return Handled::Yes;
        case 0:
            break;
        default:
            return Handled::No;
    }
    if (UCHAR(ch) < 0x20) return Handled::No;
    if (Typed(w)) {
        if (w.text.size() < limit) UserTypes(w, w.text + ch);
    } else if (LONG i = list.ByFirstLetter(ch); i != LIT_NONE) {
        UserSelects(w, i);
    }
    return Handled::Yes;
}

MRESULT ComboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_SETWINDOWPARAMS: {
            std::optional<std::string_view> text = TextOfWindowParams(mp1);
            if (!text) return WinDefWindowProc(hwnd, msg, mp1, mp2);
            bool differs = false;
            if (!WithState<ComboBoxState>(
                    hwnd, [&](ComboBoxState& s, Window& w) { differs = s.TakeText(w, *text); }))
                return nullptr;
            if (differs) NotifyOwner(hwnd, CBN_EFCHANGE);
            return MRFROMLONG(TRUE);
        }
        case EM_SETTEXTLIMIT:
            return MRFROMLONG(WithState<ComboBoxState>(hwnd, [&](ComboBoxState& s, Window& w) {
                s.limit = SHORT1FROMMP(mp1);
                LockedNotify(w.handle, ChangeKind::ControlState);
            }));
        case EM_QUERYCHANGED:
            return WithState<ComboBoxState>(hwnd, [](ComboBoxState& s, Window&) {
                bool c = s.changed;
                s.changed = false;
                return MRFROMLONG(c);
            });
        case CBM_SHOWLIST: {
            bool shown = false;
            bool combo = WithState<ComboBoxState>(
                hwnd, [&](ComboBoxState& s, Window& w) { shown = s.Show(w, SHORT1FROMMP(mp1) != 0); });
            if (shown) NotifyOwner(hwnd, CBN_SHOWLIST);
            return MRFROMLONG(combo);
        }
        case CBM_ISLISTSHOWING:
            return WithState<ComboBoxState>(
                hwnd, [](ComboBoxState& s, Window&) { return MRFROMLONG(s.listShown); });
        default:
            break;
    }
    ListAnswer a;
    bool textChanged = false;
    WithState<ComboBoxState>(hwnd, [&](ComboBoxState& s, Window& w) {
        a = LockedListMessage(s.list, s.Rows(w), msg, mp1, mp2);
        // The item the program selects shows in the line.
        LONG index = SHORT(SHORT1FROMMP(mp1));
        if (a.selectionChanged && SHORT1FROMMP(mp2) && s.list.Valid(index))
            textChanged = s.TakeText(w, s.list.items[size_t(index)].text);
        if (a.changed) LockedNotify(w.handle, ChangeKind::ControlState);
    });
    if (!a.handled) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    if (a.selectionChanged) NotifyOwner(hwnd, CBN_LBSELECT);
    if (textChanged) NotifyOwner(hwnd, CBN_EFCHANGE);
    return a.result;
}

}  // namespace

namespace input {

Event ShowComboList(HWND combo, bool show) {
    return QueueInput(combo, Reach::User, [show](Window& w) {
        ComboBoxState* s = StateOf<ComboBoxState>(&w);
        return s && s->UserShows(w, show);
    });
}

}  // namespace input

void RegisterComboBoxClass() {
    RegisterControlClass<ComboBoxState>(WC_COMBOBOX, ComboBoxProc);
}

}  // namespace os2::pm
