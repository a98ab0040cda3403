// Acting on the items of a window: a list's or combo box's items, a
// container's records, a notebook's tabs and page arrows.
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "pm/testing/pmtest.h"
#include "pm/testing/script_runner.h"

namespace os2::pm::script {

// Finds one item of the named window and hands it to the callback that fits: onRecord for a
// container, onItem for a window that is not one. Select and DoubleClick pass both callbacks; the
// container verbs pass a null onItem, and that is how they turn down other windows. The lambda
// returns true once the callback has done its work, else false with the reason in *why.
std::string Runner::ActOnItem(const Name& n, const Arg& item, bool (*onItem)(HWND, LONG),
                              const std::function<bool(HWND, const RECORDCORE*)>& onRecord) {
    return Act(n, [&](const WindowInfo& w, std::string* why) {
        // cnr is null for a window that is no container, and the rest of the lambda uses it as
        // that flag.
        const auto* cnr = std::get_if<ContainerSnapshot>(&w.control);
        if ((cnr && !onRecord) || (!cnr && !onItem)) {
            *why = n.source + (onItem ? " is no list or combo box" : " is no container");
            return false;
        }
        auto items = ItemsOf(w.control);
        if (!items) {
            *why = n.source + " holds no items";
            return false;
        }
        // -1 means not found, in both branches.
        LONG index = -1;
        // The parser lets no negative index through for an item, so the upper bound is the one
        // check needed. With 3 items, index 3 leaves -1 and the message says "holds no item 3 (3
        // items)".
        if (item.isNumber) {
            if (size_t(item.number) < items->size()) index = LONG(item.number);
        } else {
            // The loop stops at the first match: of "Alpha", "Beta" and "Bravo", the pattern "B*"
            // takes index 1.
            for (size_t i = 0; i < items->size() && index < 0; ++i)
                if (Matches(item.pattern, (*items)[i])) index = LONG(i);
        }
        if (index < 0) {
            *why = n.source + " holds no item " +
                   (item.isNumber ? std::to_string(item.number) : item.pattern.source) + " (" +
                   std::to_string(items->size()) + " items)";
            return false;
        }
        // The index was found in the list from ItemsOf but is used here on cnr->records, so
        // ItemsOf must list a container's records in the same order and number.
        if (cnr ? onRecord(w.hwnd, cnr->records[size_t(index)].record) : onItem(w.hwnd, index)) return true;
        *why = n.source + " refused item " + std::to_string(index);
        return false;
    });
}

std::string Runner::EditRecord(const Name& n, const Arg& item, LONG column, const std::string& text) {
    // The null onItem limits this to containers. Each step runs only if the one before it
    // succeeded, so nothing is typed unless the edit has opened.
    return ActOnItem(n, item, nullptr, [&](HWND cnr, const RECORDCORE* r) {
        return pmtest::BeginRecordEdit(cnr, r, column) && pmtest::Type(cnr, text) &&
               pmtest::EndRecordEdit(cnr, true);
    });
}

// A list's or combo box's item, or a container's record, clicked.
std::string Runner::Select(const std::vector<Arg>& a) {
    // ClickRecord also takes a key argument (see SelectMore), so a lambda gives it the
    // two-argument shape that onRecord wants.
    return ActOnItem(a[0].name, a[1], pmtest::SelectItem,
                     [](HWND cnr, const RECORDCORE* r) { return pmtest::ClickRecord(cnr, r); });
}

std::string Runner::DoubleClick(const std::vector<Arg>& a) {
    return ActOnItem(a[0].name, a[1], pmtest::DoubleClickItem, pmtest::DoubleClickRecord);
}

// Containers: Ctrl and Shift with the click, all records, the pop-up
// menu, a drag, an edit in place.
std::string Runner::SelectMore(const std::vector<Arg>& a) {
    return ActOnItem(a[0].name, a[1], nullptr,
                     [](HWND cnr, const RECORDCORE* r) { return pmtest::ClickRecord(cnr, r, KC_CTRL); });
}

std::string Runner::SelectRange(const std::vector<Arg>& a) {
    return ActOnItem(a[0].name, a[1], nullptr,
                     [](HWND cnr, const RECORDCORE* r) { return pmtest::ClickRecord(cnr, r, KC_SHIFT); });
}

std::string Runner::SelectAll(const std::vector<Arg>& a) {
    // No item is named here, so this goes to Act directly and has to make the container check that
    // ActOnItem makes for the others.
    return Act(a[0].name, [&](const WindowInfo& w, std::string* why) {
        if (!std::holds_alternative<ContainerSnapshot>(w.control)) {
            *why = a[0].name.source + " is no container";
            return false;
        }
        return pmtest::SelectAllRecords(w.hwnd);
    });
}

std::string Runner::ContextMenu(const std::vector<Arg>& a) {
    // The item may be left out. With one, ActOnItem finds the record; without one, a null record
    // goes in its place.
    if (a.size() > 1) return ActOnItem(a[0].name, a[1], nullptr, pmtest::ContextMenuOnRecord);
    return Act(a[0].name, [&](const WindowInfo& w, std::string* why) {
        if (!std::holds_alternative<ContainerSnapshot>(w.control)) {
            *why = a[0].name.source + " is no container";
            return false;
        }
        return pmtest::ContextMenuOnRecord(w.hwnd, nullptr);
    });
}

std::string Runner::Drag(const std::vector<Arg>& a) {
    return ActOnItem(a[0].name, a[1], nullptr, pmtest::DragRecord);
}

// The edit opens, takes the text and ends keeping it, in this order on
// the container's thread.
std::string Runner::Edit(const std::vector<Arg>& a) {
    // -1 goes where EditCell passes the column that the script gave.
    return EditRecord(a[0].name, a[1], -1, a[2].text);
}

std::string Runner::EditCell(const std::vector<Arg>& a) {
    return EditRecord(a[0].name, a[1], LONG(a[2].number), a[3].text);
}

// Notebooks: a tab by its page id or text, the page arrows.
std::string Runner::Tab(const std::vector<Arg>& a) {
    return Act(a[0].name, [&](const WindowInfo& w, std::string* why) {
        const auto* book = std::get_if<NotebookSnapshot>(&w.control);
        if (!book) {
            *why = a[0].name.source + " is no notebook";
            return false;
        }
        for (const NotebookPageSnapshot& p : book->pages) {
            // A bare number is compared with the page id, not with the page's position in the
            // book; a quoted text is matched as a pattern against the tab.
            bool named = a[1].isNumber ? p.id == ULONG(a[1].number) : Matches(a[1].pattern, p.tab);
            if (!named) continue;
            // The first page that fits decides: if its tab cannot be clicked, later pages that
            // would fit too are not tried.
            if (pmtest::ClickNotebookTab(w.hwnd, p.id)) return true;
            *why = "the tab of page " + std::to_string(p.id) + " cannot be clicked (a page without a tab?)";
            return false;
        }
        *why = a[0].name.source + " has no page " +
               (a[1].isNumber ? std::to_string(a[1].number) : a[1].pattern.source);
        return false;
    });
}

std::string Runner::NextPage(const std::vector<Arg>& a) {
    return ActWith(a, pmtest::NotebookNextPage);
}

std::string Runner::PreviousPage(const std::vector<Arg>& a) {
    return ActWith(a, pmtest::NotebookPreviousPage);
}

}  // namespace os2::pm::script
