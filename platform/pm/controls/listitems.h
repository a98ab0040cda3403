// What list boxes and combo boxes share (defined in listitems.cpp): the
// items with their selection, the LM_* messages on them, and the user's
// actions on a list, which the input interface reaches through ListControl
// whichever of the two classes the window is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pm/controls/control.h"

namespace os2::pm {

struct ListItem {
    std::string text;
    ULONG handle = 0;  // LM_SETITEMHANDLE
    bool selected = false;
};

// The items of a list and its selection. Indexes are SHORTs in the
// messages, so a list holds at most 32767 items.
struct ItemList {
    std::vector<ListItem> items;
    bool multiple = false;  // more than one item may be selected (LS_MULTIPLESEL, LS_EXTENDEDSEL)
    LONG top = 0;           // first item shown
    LONG cursor = 0;        // the item the keyboard is at

    bool Valid(LONG i) const { return i >= 0 && size_t(i) < items.size(); }
    LONG Count() const { return LONG(items.size()); }
    // At an index, LIT_END, LIT_SORTASCENDING or LIT_SORTDESCENDING; the
    // index it took, LIT_ERROR for an index outside the list, LIT_MEMERROR
    // for a full list.
    LONG Insert(LONG where, std::string_view text);
    // The items left, LIT_ERROR for an index outside the list.
    LONG Delete(LONG index);
    void Clear();
    // Selects or deselects an item (LIT_NONE with off: every item); one
    // item only unless multiple. True when the selection changed.
    bool Select(LONG index, bool on);
    // The first selected item after `after` (LIT_FIRST: from the start),
    // LIT_NONE when there is none.
    LONG SelectedAfter(LONG after) const;
    LONG FirstSelected() const { return SelectedAfter(LIT_FIRST); }
    // LM_SEARCHSTRING: from the item after `start` (LIT_FIRST: from the
    // first), round to `start` itself; LIT_NONE when nothing matches.
    LONG Search(USHORT flags, LONG start, std::string_view text) const;
    // The first item after the cursor (from the cursor while its item is
    // not selected) whose text begins with the character, case ignored,
    // round the list; LIT_NONE when none does.
    LONG ByFirstLetter(char ch) const;
    // The first item shown moves so that `index` is among `rows` shown.
    void ShowItem(LONG index, LONG rows);
    std::vector<std::string> Texts() const;
    std::vector<LONG> Selection() const;
};

// The answer to a list message both classes take the same way.
struct ListAnswer {
    bool handled = false;           // one of the LM_* messages of ItemList
    MRESULT result = nullptr;       // what the message gives
    bool changed = false;           // not a query: the display hears of it
    bool selectionChanged = false;  // LM_SELECTITEM changed the selection (the owner hears of it)
};
// With the lock held. LM_SELECTITEM shows the item selected within `rows`.
ListAnswer LockedListMessage(ItemList& list, LONG rows, ULONG msg, MPARAM mp1, MPARAM mp2);

// The state of a window that shows a list (a list box, a combo box), with
// the codes its owner hears on Enter (or a double click) and on scrolling.
// The user's actions, with the lock held: each changes the state and posts
// what the control notifies; false when the control does not take it.
struct ListControl : ControlState {
    ListControl(USHORT enterCode, USHORT scrollCode) : enterCode_(enterCode), scrollCode_(scrollCode) {}

    ItemList list;

    virtual bool UserSelects(Window& w, LONG index) = 0;
    // Selects the item, then tells of Enter.
    bool UserEnters(Window& w, LONG index);
    // The item shown first.
    bool UserScrolls(Window& w, LONG top);

  private:
    USHORT enterCode_;
    USHORT scrollCode_;
};

}  // namespace os2::pm
