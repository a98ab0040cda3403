// List boxes (WC_LISTBOX): a list of texts with one selected item, or
// several with LS_MULTIPLESEL or LS_EXTENDEDSEL. The owner hears LN_SELECT
// whenever the selection changes, by the user or by the program
// (LM_SELECTITEM), and LN_ENTER on a double click or Enter. Enter goes on
// to the dialog as well, so that a dialog with a list ends with Enter as
// its other controls do.
#include <algorithm>

#include "os2/pmgpi.h"
#include "pm/controls/listitems.h"

namespace os2::pm {
namespace {

// An item is a character cell high.
constexpr LONG kItemCy = FONT_CELL_CY;

struct ListBoxState final : ListControl {
    ListBoxState() : ListControl(LN_ENTER, LN_SCROLL) {}

    LONG Rows(const Window& w) const { return std::max<LONG>(w.cy / kItemCy, 1); }
    bool Toggles(const Window& w) const { return (w.style & LS_MULTIPLESEL) != 0; }

    // The user's choice of an item: one more in a list that toggles, the
    // only one in the others. The owner hears of it even when that item was
    // selected already: the user chose it again.
    bool UserSelects(Window& w, LONG index) override {
        if (!list.Valid(index)) return false;
        if (Toggles(w)) {
            list.Select(index, !list.items[size_t(index)].selected);
        } else {
            if (list.multiple) list.Select(LIT_NONE, false);
            list.Select(index, true);
        }
        list.cursor = index;
        list.ShowItem(index, Rows(w));
        LockedNotify(w.handle, ChangeKind::ControlState);
        LockedNotifyOwner(w, LN_SELECT);
        return true;
    }
    // The cursor moves to an item; but in a list that toggles, the
    // selection follows it.
    void MoveTo(Window& w, LONG index) {
        index = std::clamp<LONG>(index, 0, list.Count() - 1);
        if (index == list.cursor && (Toggles(w) || list.items[size_t(index)].selected)) return;
        if (Toggles(w)) {
            list.cursor = index;
            list.ShowItem(index, Rows(w));
            LockedNotify(w.handle, ChangeKind::ControlState);
        } else {
            UserSelects(w, index);
        }
    }

    void Created(Window& w) override { list.multiple = (w.style & (LS_MULTIPLESEL | LS_EXTENDEDSEL)) != 0; }
    Handled Key(Window& w, USHORT vk, char ch) override {
        if (vk == VK_ENTER || vk == VK_NEWLINE) {
            if (!list.items.empty()) LockedNotifyOwner(w, LN_ENTER);
            return Handled::No;  // and on to the dialog
        }
        if (list.items.empty()) return Handled::No;
        LONG rows = Rows(w);
        // The first key in a list of one selection without one selects the
        // item the cursor is at.
        if ((vk == VK_UP || vk == VK_DOWN) && !Toggles(w) && list.FirstSelected() == LIT_NONE) {
            MoveTo(w, list.cursor);
            return Handled::Yes;
        }
        switch (vk) {
            case VK_UP:
                MoveTo(w, list.cursor - 1);
                return Handled::Yes;
            case VK_DOWN:
                MoveTo(w, list.cursor + 1);
                return Handled::Yes;
            case VK_PAGEUP:
                MoveTo(w, list.cursor - rows);
                return Handled::Yes;
            case VK_PAGEDOWN:
                MoveTo(w, list.cursor + rows);
                return Handled::Yes;
            case VK_HOME:
                MoveTo(w, 0);
                return Handled::Yes;
            case VK_END:
                MoveTo(w, list.Count() - 1);
                return Handled::Yes;
            case VK_SPACE:
                if (!Toggles(w)) return Handled::No;
                UserSelects(w, list.cursor);
                return Handled::Yes;
            case 0:
                break;
            default:
                return Handled::No;
        }
        // A character goes to the next item that begins with it.
        if (UCHAR(ch) <= 0x20) return Handled::No;
        if (LONG i = list.ByFirstLetter(ch); i != LIT_NONE) MoveTo(w, i);
        return Handled::Yes;
    }
    // The item under the point, the first one shown at the top.
    Handled Click(Window& w, POINTL at) override {
        LONG index = list.top + std::max<LONG>(w.cy - 1 - at.y, 0) / kItemCy;
        if (at.y < w.cy && list.Valid(index)) UserSelects(w, index);
        return Handled::Yes;
    }
    ControlSnapshot Snapshot(const Window& w) const override {
        ListBoxSnapshot s;
        s.items = list.Texts();
        s.selected = list.FirstSelected();
        s.selection = list.Selection();
        s.top = list.top;
        s.cursor = list.cursor;
        s.rows = Rows(w);
        return s;
    }
};

MRESULT ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ListAnswer a;
    WithState<ListBoxState>(hwnd, [&](ListBoxState& s, Window& w) {
        a = LockedListMessage(s.list, s.Rows(w), msg, mp1, mp2);
        if (a.changed) LockedNotify(w.handle, ChangeKind::ControlState);
    });
    if (!a.handled) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    // The program's own selection: its owner hears of it as of the user's.
    if (a.selectionChanged) NotifyOwner(hwnd, LN_SELECT);
    return a.result;
}

}  // namespace

void RegisterListBoxClass() {
    RegisterControlClass<ListBoxState>(WC_LISTBOX, ListBoxProc);
}

}  // namespace os2::pm
