// The items of list boxes and combo boxes, the list messages both take,
// and the input calls on a list.
#include "pm/controls/listitems.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "pm/pminput.h"

namespace os2::pm {
namespace {

// Messages carry an item's index as a SHORT (IndexOf), so with this cap the last index, 32766,
// still fits.
constexpr size_t kMaxItems = 32767;

// The cast to UCHAR matters: std::tolower is undefined for a negative char, which a character
// above 0x7F can be.
char Lower(char c) {
    return char(std::tolower(UCHAR(c)));
}

// Sorted lists compare without regard to case.
int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = Lower(a[i]), y = Lower(b[i]);
        // Compared as UCHAR, so characters above 0x7F sort after the ASCII ones whether or not
        // char is signed.
        if (x != y) return UCHAR(x) < UCHAR(y) ? -1 : 1;
    }
    // With a common beginning the shorter text comes first: "Ab" against "abc" gives -1.
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Tests one item against the searched text, on lowered copies unless LSS_CASESENSITIVE is set.
// LSS_SUBSTRING wins when LSS_PREFIX is set too; with neither, the whole text must be equal. An
// empty text matches every item as a substring or prefix.
bool Matches(std::string_view item, std::string_view text, USHORT flags) {
    std::string a(item), b(text);
    if (!(flags & LSS_CASESENSITIVE)) {
        std::transform(a.begin(), a.end(), a.begin(), Lower);
        std::transform(b.begin(), b.end(), b.begin(), Lower);
    }
    if (flags & LSS_SUBSTRING) return a.find(b) != std::string::npos;
    if (flags & LSS_PREFIX) return a.compare(0, b.size(), b) == 0;
    return a == b;
}

MRESULT Answer(LONG n) {
    return MRFROMLONG(ULONG(n));
}

// The index a message names: a SHORT in the low word.
LONG IndexOf(MPARAM mp) {
    // The cast to SHORT brings the sign back: a low word of 0xFFFF becomes -1, not 65535, so
    // negative LIT_ codes compare equal to their constants.
    return SHORT(SHORT1FROMMP(mp));
}

}  // namespace

// Gives the index the item landed at, or LIT_MEMERROR for a full list and LIT_ERROR for a position
// outside it. The sorted positions scan from the front and stop at the first item that sorts after
// the text, so they rely on the list being in that order already. Ascending, "b" put into "a",
// "B", "c" passes the equal "B" and lands at 2.
LONG ItemList::Insert(LONG where, std::string_view text) {
    if (items.size() >= kMaxItems) return LIT_MEMERROR;
    size_t at;
    if (where == LIT_END) {
        at = items.size();
    } else if (where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING) {
        // After the items that sort with it, so equal texts keep the order they came in.
        int sign = where == LIT_SORTASCENDING ? 1 : -1;
        at = 0;
        while (at < items.size() && sign * CompareNoCase(items[at].text, text) <= 0) ++at;
    } else if (where >= 0 && size_t(where) <= items.size()) {
        at = size_t(where);
    } else {
        return LIT_ERROR;
    }
    items.insert(items.begin() + long(at), ListItem{std::string(text)});
    // An insertion at or before the cursor pushes its item down by one, and the cursor follows it.
    // The first item of an empty list is the exception: the cursor has to stay at 0.
    if (LONG(at) <= cursor && items.size() > 1) ++cursor;
    return LONG(at);
}

LONG ItemList::Delete(LONG index) {
    if (!Valid(index)) return LIT_ERROR;
    items.erase(items.begin() + index);
    // The cursor stays with its item when an earlier one goes, and steps back when the last item
    // goes from under it: with three items and the cursor at 2, deleting item 2 leaves it at 1. In
    // an emptied list it rests at 0.
    if (cursor > index || cursor >= Count()) cursor = std::max<LONG>(cursor - 1, 0);
    // The inner max keeps the upper bound at 0 for an empty list; std::clamp is undefined when its
    // upper bound is below its lower.
    top = std::clamp<LONG>(top, 0, std::max<LONG>(Count() - 1, 0));
    return Count();
}

void ItemList::Clear() {
    items.clear();
    top = cursor = 0;
}

// True when some item's selected flag really changed, which LockedListMessage uses to decide
// whether the owner is told. LIT_NONE with `on` false clears the whole selection.
bool ItemList::Select(LONG index, bool on) {
    if (index == LIT_NONE && !on) {
        bool any = FirstSelected() != LIT_NONE;
        for (ListItem& i : items) i.selected = false;
        return any;
    }
    if (!Valid(index)) return false;
    bool changed = items[size_t(index)].selected != on;
    // A list of one selection drops the others here, so callers need not clear first. Where
    // `multiple` is set they stay.
    if (on && !multiple) {
        for (size_t i = 0; i < items.size(); ++i)
            if (LONG(i) != index && items[i].selected) {
                items[i].selected = false;
                changed = true;
            }
    }
    items[size_t(index)].selected = on;
    if (on) cursor = index;
    return changed;
}

LONG ItemList::SelectedAfter(LONG after) const {
    // A negative `after` starts at item 0. Passing the last answer back walks the selection in
    // ascending order, as Selection() does.
    for (LONG i = std::max<LONG>(after + 1, 0); i < Count(); ++i)
        if (items[size_t(i)].selected) return i;
    return LIT_NONE;
}

// Starts behind `start` and wraps round, so `start` itself is tried last: with five items and
// start 3 the order is 4, 0, 1, 2, 3. In an empty list LIT_FIRST gives LIT_NONE, as the loop and
// its modulo never run.
LONG ItemList::Search(USHORT flags, LONG start, std::string_view text) const {
    if (start != LIT_FIRST && !Valid(start)) return LIT_ERROR;
    LONG n = Count();
    LONG from = start == LIT_FIRST ? 0 : start + 1;
    for (LONG k = 0; k < n; ++k) {
        LONG i = (from + k) % n;
        if (Matches(items[size_t(i)].text, text, flags)) return i;
    }
    return LIT_NONE;
}

LONG ItemList::ByFirstLetter(char ch) const {
    // From the cursor's item itself while it is not selected.
    LONG n = Count();
    // Beginning behind a selected item lets the same letter, pressed again, go on to the next
    // match. This may equal the count; the modulo below wraps it to 0.
    LONG from = Valid(cursor) && items[size_t(cursor)].selected ? cursor + 1 : cursor;
    for (LONG k = 0; k < n; ++k) {
        LONG i = (from + k) % n;
        const std::string& t = items[size_t(i)].text;
        if (!t.empty() && Lower(t[0]) == Lower(ch)) return i;
    }
    return LIT_NONE;
}

// Scrolls no further than needed: with 4 rows and top 0, item 6 sets top to 3, showing 3 to 6. An
// item already in view moves nothing.
void ItemList::ShowItem(LONG index, LONG rows) {
    if (!Valid(index)) return;
    rows = std::max<LONG>(rows, 1);
    if (index < top) top = index;
    if (index >= top + rows) top = index - rows + 1;
}

std::vector<std::string> ItemList::Texts() const {
    std::vector<std::string> t;
    for (const ListItem& i : items) t.push_back(i.text);
    return t;
}

std::vector<LONG> ItemList::Selection() const {
    std::vector<LONG> s;
    for (LONG i = FirstSelected(); i != LIT_NONE; i = SelectedAfter(i)) s.push_back(i);
    return s;
}

// Runs with the lock held and sends nothing itself: the answer tells the window procedure what to
// announce, so that it can notify the owner after releasing the lock, as ListBoxProc does.
ListAnswer LockedListMessage(ItemList& list, LONG rows, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ListAnswer a{true, nullptr, false};
    switch (msg) {
        case LM_QUERYITEMCOUNT:
            a.result = Answer(list.Count());
            break;
        case LM_INSERTITEM:
            a.result = Answer(mp2 ? list.Insert(IndexOf(mp1), static_cast<const char*>(PVOIDFROMMP(mp2)))
                                  : LONG(LIT_ERROR));
            break;
        case LM_DELETEITEM:
            a.result = Answer(list.Delete(IndexOf(mp1)));
            break;
        case LM_DELETEALL:
            list.Clear();
            a.result = MRFROMLONG(TRUE);
            break;
        case LM_SELECTITEM: {
            LONG index = IndexOf(mp1);
            bool on = SHORT1FROMMP(mp2) != 0;
            bool ok = list.Valid(index) || (index == LIT_NONE && !on);
            // `ok` and `selectionChanged` differ: selecting an item that is already selected
            // answers TRUE but reports no change, so the owner hears nothing. The user's own
            // choice of such an item does notify.
            a.selectionChanged = ok && list.Select(index, on);
            if (ok && on) list.ShowItem(index, rows);
            a.result = MRFROMLONG(ok);
            break;
        }
        case LM_QUERYSELECTION: {
            // A list of one selection gives it whatever the start; LIT_CURSOR
            // asks for the item the keyboard is at.
            LONG from = IndexOf(mp1);
            if (from == LIT_CURSOR)
                a.result = Answer(list.items.empty() ? LONG(LIT_NONE) : list.cursor);
            else
                a.result = Answer(list.multiple ? list.SelectedAfter(from) : list.FirstSelected());
            break;
        }
        case LM_SETITEMTEXT: {
            LONG index = IndexOf(mp1);
            bool ok = list.Valid(index) && mp2;
            if (ok) list.items[size_t(index)].text = static_cast<const char*>(PVOIDFROMMP(mp2));
            a.result = MRFROMLONG(ok);
            break;
        }
        case LM_QUERYITEMTEXTLENGTH: {
            LONG index = IndexOf(mp1);
            a.result =
                Answer(list.Valid(index) ? LONG(list.items[size_t(index)].text.size()) : LONG(LIT_ERROR));
            break;
        }
        case LM_QUERYITEMTEXT: {
            // At most the buffer's size - 1 characters and a NUL; the length
            // copied. A buffer for an item that is not there stays as it is.
            LONG index = IndexOf(mp1);
            USHORT cch = SHORT2FROMMP(mp1);
            auto* buf = static_cast<char*>(PVOIDFROMMP(mp2));
            if (!list.Valid(index) || !buf || cch == 0) {
                a.result = Answer(0);
                break;
            }
            const std::string& t = list.items[size_t(index)].text;
            // cch is at least 1 here, so the subtraction cannot wrap. "hello" with a cch of 4
            // copies "hel" and the NUL, and answers 3.
            size_t n = std::min<size_t>(t.size(), cch - 1u);
            std::memcpy(buf, t.data(), n);
            buf[n] = '\0';
            a.result = Answer(LONG(n));
            break;
        }
        case LM_SETITEMHANDLE: {
            LONG index = IndexOf(mp1);
            if (list.Valid(index)) list.items[size_t(index)].handle = LONGFROMMP(mp2);
            a.result = MRFROMLONG(list.Valid(index));
            break;
        }
        case LM_QUERYITEMHANDLE: {
            LONG index = IndexOf(mp1);
            a.result = MRFROMLONG(list.Valid(index) ? list.items[size_t(index)].handle : 0);
            break;
        }
        case LM_SEARCHSTRING:
            // The high word is the start, cast to SHORT so that a negative LIT_FIRST is
            // recognised.
            a.result = Answer(mp2 ? list.Search(SHORT1FROMMP(mp1), SHORT(SHORT2FROMMP(mp1)),
                                                static_cast<const char*>(PVOIDFROMMP(mp2)))
                                  : LONG(LIT_ERROR));
            break;
        case LM_SETTOPINDEX: {
            LONG index = IndexOf(mp1);
            if (list.Valid(index)) list.top = index;
            a.result = MRFROMLONG(list.Valid(index));
            break;
        }
        case LM_QUERYTOPINDEX:
            a.result = Answer(list.items.empty() ? LONG(LIT_NONE) : list.top);
            break;
        default:
            a.handled = false;
    }
    // Every handled message outside this list of queries counts as a change, even one that failed.
    // A new query has to be added here, or each use of it would announce a changed control.
    a.changed = a.handled && msg != LM_QUERYITEMCOUNT && msg != LM_QUERYSELECTION &&
                msg != LM_QUERYITEMTEXTLENGTH && msg != LM_QUERYITEMTEXT && msg != LM_QUERYITEMHANDLE &&
                msg != LM_SEARCHSTRING && msg != LM_QUERYTOPINDEX;
    return a;
}

// The selection comes first, so the owner of a list box gets LN_SELECT before the enter code. An
// index that UserSelects refuses sends neither.
bool ListControl::UserEnters(Window& w, LONG index) {
    if (!UserSelects(w, index)) return false;
    LockedNotifyOwner(w, enterCode_);
    return true;
}

// True means the position is valid, not that the list moved; scrolling to the current top notifies
// nobody.
bool ListControl::UserScrolls(Window& w, LONG top) {
    if (!list.Valid(top)) return false;
    if (top != list.top) {
        list.top = top;
        LockedNotify(w.handle, ChangeKind::ControlState);
        LockedNotifyOwner(w, scrollCode_);
    }
    return true;
}

namespace input {
namespace {

template <class F>
Event OnList(HWND hwnd, F f) {
    // `f` is captured by value, so the queued closure keeps its own copy and does not depend on
    // this call's frame.
    return QueueInput(hwnd, Reach::User, [f](Window& w) {
        // Casting to the shared base accepts each kind of list control. A window without state, or
        // with another kind, gives null and the input is answered with false.
        auto* s = dynamic_cast<ListControl*>(w.state.get());
        return s && f(*s, w);
    });
}

}  // namespace

Event SelectItem(HWND list, LONG index) {
    return OnList(list, [index](ListControl& s, Window& w) { return s.UserSelects(w, index); });
}

Event DoubleClickItem(HWND list, LONG index) {
    return OnList(list, [index](ListControl& s, Window& w) { return s.UserEnters(w, index); });
}

Event ScrollItems(HWND list, LONG top) {
    return OnList(list, [top](ListControl& s, Window& w) { return s.UserScrolls(w, top); });
}

}  // namespace input

}  // namespace os2::pm
