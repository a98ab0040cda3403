// Containers (WC_CONTAINER): the state, the layout and what the program
// asks of a container: records and columns given out, inserted, removed
// and freed, redraws, queries, the view. See container.h for why records
// are read only here, on the container's thread.
#include "pm/controls/container.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <unordered_set>

namespace os2::pm {
namespace cnr {
namespace {

// The most one CM_ALLOCRECORD gives out; beyond it the program gets none.
constexpr size_t kMaxAllocation = size_t(1) << 30;

// Maps a null pointer to an empty string, so record and column fields the program left unset can
// be read without a test at each call. The result is a copy, which keeps the drawn state
// independent of the program's own buffer.
std::string Str(const char* p) {
    return p ? std::string(p) : std::string();
}

// Pointer parameters here double as small command words such as CMA_FIRST and CMA_END. This
// compares the pointer's numeric value without dereferencing it, and must be asked before the
// value is treated as a record.
bool Is(const void* p, ULONG word) {
    return reinterpret_cast<uintptr_t>(p) == word;
}

// Width in the fixed-cell font, counted in bytes of the string: five bytes give 5 * FONT_CELL_CX,
// and an empty string gives 0.
LONG TextCx(const std::string& s) {
    return LONG(s.size()) * FONT_CELL_CX;
}

// Reduces the attribute bits to one view. The order of the tests settles combinations: CV_DETAIL
// together with CV_ICON yields CV_DETAIL, and no view bit at all yields CV_ICON.
ULONG ViewOf(ULONG attr) {
    if (attr & CV_DETAIL) return CV_DETAIL;
    if (attr & CV_ICON) return CV_ICON;
    if (attr & CV_NAME) return CV_NAME;
    if (attr & CV_TEXT) return CV_TEXT;
    return CV_ICON;
}

// The data type of a column.
ULONG TypeOf(ULONG flData) {
    // The first match wins when several type bits are set. 0 means a type that isn't drawn, for
    // which ValueOf returns an empty string.
    if (flData & CFA_BITMAPORICON) return CFA_BITMAPORICON;
    if (flData & CFA_STRING) return CFA_STRING;
    if (flData & CFA_ULONG) return CFA_ULONG;
    return 0;
}

// A column's value in a record of `size` bytes, as drawn. The data may
// stand at any offset the program chose.
std::string ValueOf(const RECORDCORE* rec, size_t size, const Column& c) {
    const auto* base = reinterpret_cast<const std::byte*>(rec);
    ULONG type = TypeOf(c.flData);
    size_t need = type == CFA_STRING ? sizeof(PSZ) : sizeof(ULONG);
    // Comparing offStruct with size first keeps the unsigned subtraction from wrapping. With a
    // size of 60 and an offset of 58, 2 bytes remain, fewer than the 4 a ULONG needs, so the value
    // is empty rather than read past the record.
    if (!type || c.offStruct > size || size - c.offStruct < need) return {};
    if (type == CFA_STRING) {
        PSZ p;
        // memcpy rather than a cast pointer, because the offset need not be aligned for the type.
        std::memcpy(&p, base + c.offStruct, sizeof p);
        return Str(p);
    }
    // Types other than strings end here, bitmap and icon columns included, and come back as a
    // decimal number.
    ULONG v;
    std::memcpy(&v, base + c.offStruct, sizeof v);
    return std::to_string(v);
}

// Takes the container's own copy of what a FIELDINFO says. Later changes by the program stay
// unseen until InvalidateFields copies again. A bitmap title leaves the text empty, since
// pTitleData then isn't a string pointer.
Column ColumnFrom(FIELDINFO* f) {
    Column c;
    c.p = f;
    c.title = (f->flTitle & CFA_BITMAPORICON) ? std::string() : Str(static_cast<const char*>(f->pTitleData));
    c.flData = f->flData;
    c.flTitle = f->flTitle;
    c.offStruct = f->offStruct;
    c.cxWidth = f->cxWidth;
    return c;
}

}  // namespace

// CCS_EXTENDSEL wins over CCS_MULTIPLESEL when both are set, and a style with neither counts as
// single selection. SetRecordEmphasis relies on this to decide whether selecting one record
// deselects the others.
ULONG SelectionOf(ULONG style) {
    if (style & CCS_EXTENDSEL) return CCS_EXTENDSEL;
    if (style & CCS_MULTIPLESEL) return CCS_MULTIPLESEL;
    return CCS_SINGLESEL;
}

// Delivers a WM_CONTROL notification from the container to its owner. An owner on the calling
// thread is called directly and its answer returned; an owner on another thread gets a posted
// message, and the caller sees null, as it does when there is no owner. A caller therefore can't
// tell a null answer from a posted notification. `bytes` is the size of what mp2 points to, or 0
// to pass mp2 as it stands.
MRESULT TellOwner(HWND cnr, USHORT code, MPARAM mp2, size_t bytes) {
    HWND owner;
    MPARAM mp1;
    {
        // The lock covers just the lookup and the posting. It is released before CallProc, because
        // the owner's procedure may well call back into the container, which would need the same
        // lock.
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(cnr);
        Window* o = w ? LockedFind(w->owner) : nullptr;
        if (!o) return nullptr;
        mp1 = MPFROM2SHORT(USHORT(w->id), code);
        if (o->thread != std::this_thread::get_id()) {
            // PM would send and wait; posted, the owner reads a copy of the
            // record that lives until it has handled the notification.
            if (bytes && mp2)
                LockedPostCopy(o, WM_CONTROL, mp1, mp2, bytes);
            else
                LockedPost(o, WM_CONTROL, mp1, mp2);
            return nullptr;
        }
        owner = o->handle;
    }
    return CallProc(owner, WM_CONTROL, mp1, mp2);
}

// --- the state ---------------------------------------------------------------

void ContainerState::Created(Window& w) {
    // The record kind is settled by the style at creation: AllocRecords sizes records by it and
    // Read decides by it which fields exist.
    miniRecords = (w.style & CCS_MINIRECORDCORE) != 0;
    info.cb = sizeof(CNRINFO);
    info.flWindowAttr = CV_ICON;
}

// Position of a record in items, or -1. The lookup table is rebuilt on the first question after
// the order changed, so a run of lookups costs one pass over items instead of one each. The
// argument is only compared as an address, so a freed or foreign pointer gives -1 without being
// dereferenced.
long ContainerState::IndexOf(const void* rec) const {
    if (whereStale) {
        where.clear();
        for (size_t i = 0; i < items.size(); ++i) where.emplace(items[i].p, i);
        whereStale = false;
    }
    auto it = where.find(rec);
    return it == where.end() ? -1 : long(it->second);
}

// Refreshes the drawn copy of one record from the program's memory. d.p must already be set and
// point to a live record. cols ends up with exactly one entry per column, in column order, which
// Lay depends on when it indexes cols by column number.
void ContainerState::Read(Drawn& d) const {
    const RECORDCORE* r = d.p;
    d.attr = r->flRecordAttr;
    d.icon = Str(r->pszIcon);
    d.hptr = r->hptrIcon;
    // A mini record has a single text, which stands in for icon, name and text alike. The fields
    // pszName, pszText and hptrMiniIcon don't belong to that kind, so they aren't read.
    if (miniRecords) {
        d.name = d.text = d.icon;
        d.hptrMini = 0;
    } else {
        d.name = Str(r->pszName);
        d.text = Str(r->pszText);
        d.hptrMini = r->hptrMiniIcon;
    }
    // The size recorded at allocation bounds the column reads. A record not found in the map gets
    // size 0, which makes its column values empty.
    auto b = records.find(r);
    size_t size = b == records.end() ? 0 : b->second.size;
    d.cols.clear();
    for (const Column& c : columns) d.cols.push_back(ValueOf(r, size, c));
}

// Rewrites the next pointers in the program's own structures to match the container's order,
// ending each chain with null. For items A, C, B the links become A to C, C to B, B to null. It
// writes through each pointer in items and columns, so entries whose memory was freed must be gone
// from both before it runs.
void ContainerState::Relink() {
    for (size_t i = 0; i < items.size(); ++i)
        items[i].p->preccNextRecord = i + 1 < items.size() ? items[i + 1].p : nullptr;
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i].p->pNextFieldInfo = i + 1 < columns.size() ? columns[i + 1].p : nullptr;
}

// Computes the whole geometry afresh from the items, columns, scroll position and window size;
// nothing is cached. Coordinates run upward from the window's lower left, so the first record lies
// at the top and later rows have smaller y values. rects and textRects run parallel to items, colX
// and colCx parallel to columns. Rectangles are already shifted by the scroll position, while
// viewport and workspace don't depend on it.
Layout ContainerState::Lay(const Window& w) const {
    Layout l;
    ULONG attr = info.flWindowAttr;
    l.view = ViewOf(attr);
    // Mini icons need both the view attribute and the window style; either alone leaves the normal
    // icon size.
    l.mini = (attr & CV_MINI) && (w.style & CCS_MINIICONS);
    if (l.mini) {
        l.iconCx = l.iconCy = kMiniIconCx;
    } else if (info.slBitmapOrIcon.cx > 0 && info.slBitmapOrIcon.cy > 0) {
        l.iconCx = info.slBitmapOrIcon.cx;
        l.iconCy = info.slBitmapOrIcon.cy;
    }
    l.titleCy = (attr & CA_CONTAINERTITLE) ? kTitleCy : 0;
    l.columnTitleCy = (l.view == CV_DETAIL && (attr & CA_DETAILSVIEWTITLES)) ? kTitleCy : 0;
    // The titles take their height off the top of the window, and what remains is the viewport.
    // Clamping at 0 keeps a window lower than its titles from giving a negative height.
    LONG top = std::max<LONG>(w.cy - l.titleCy - l.columnTitleCy, 0);
    l.viewport = RECTL{0, 0, w.cx, top};
    const size_t n = items.size();
    l.rects.resize(n);
    l.textRects.resize(n);

    // The detail view's columns, also for a display of another view.
    LONG x = 0;
    // Set only by an icon column that has some width, since a hidden one should not make the
    // detail rows taller.
    bool iconColumn = false;
    for (size_t j = 0; j < columns.size(); ++j) {
        const Column& c = columns[j];
        LONG cx = 0;
        // An invisible column keeps its slot with width 0, so that indexes into columns, colX and
        // colCx stay the same.
        if (c.flData & CFA_INVISIBLE) {
            cx = 0;
        } else if (c.cxWidth) {
            cx = LONG(c.cxWidth);
        } else if (TypeOf(c.flData) == CFA_BITMAPORICON) {
            cx = std::max(l.iconCx, TextCx(c.title)) + 2 * kGap;
        } else {
            // Without a width from the program, the column fits the wider of its title and its
            // longest value. A title of 4 bytes and a longest value of 9 give 9 * FONT_CELL_CX + 2
            // * kGap. This reads cols[j] of each item, so the items must have been read again
            // since the columns last changed.
            LONG widest = TextCx(c.title);
            for (const Drawn& d : items) widest = std::max(widest, TextCx(d.cols[j]));
            cx = widest + 2 * kGap;
        }
        if (TypeOf(c.flData) == CFA_BITMAPORICON && cx) iconColumn = true;
        l.colX.push_back(x - scrollX);
        l.colCx.push_back(cx);
        x += cx;
    }
    LONG detailCx = x;

    if (l.view == CV_ICON) {
        // A grid in item order, as wide as the window allows.
        LONG cellCx = std::max(kIconCellCx, l.iconCx + 2 * kGap);
        LONG cellCy = l.iconCy + FONT_CELL_CY + 2 * kGap;
        // At least one cell per row, even in a window narrower than a cell; otherwise the
        // divisions below would be by zero.
        LONG perRow = std::max<LONG>(1, w.cx / cellCx);
        for (size_t i = 0; i < n; ++i) {
            // With 3 cells per row, item 4 lands in column 1 of row 1. Scrolling down raises
            // scrollY, which moves the cells up.
            LONG col = LONG(i) % perRow, row = LONG(i) / perRow;
            LONG left = col * cellCx - scrollX, upper = top - row * cellCy + scrollY;
            l.rects[i] = RECTL{left, upper - cellCy, left + cellCx, upper};
            // The text occupies the lowest strip of the cell; QueryRecordRect takes the part above
            // it as the icon.
            l.textRects[i] = RECTL{left, upper - cellCy, left + cellCx, upper - cellCy + FONT_CELL_CY + kGap};
        }
        // Rounds up to whole rows: 7 items at 3 per row give (7 + 2) / 3 = 3, and no items give 0.
        // The width counts just the columns in use when the items don't fill the first row.
        LONG rows = (LONG(n) + perRow - 1) / perRow;
        l.workspace = SIZEL{std::min<LONG>(LONG(n), perRow) * cellCx, rows * cellCy};
        return l;
    }
    // One record a row.
    LONG rowCy = FONT_CELL_CY + kGap, textX = kGap, rowCx = detailCx;
    // The icon stands left of the name, so the text starts after it and a row is at least as high
    // as the icon.
    if (l.view == CV_NAME) {
        rowCy = std::max(l.iconCy, FONT_CELL_CY) + kGap;
        textX = l.iconCx + 2 * kGap;
    }
    if (l.view == CV_DETAIL && iconColumn) rowCy = std::max(l.iconCy, FONT_CELL_CY) + kGap;
    // Outside the detail view the rows share one width, set by the longest text among the items,
    // whether or not that item is in sight. The detail view keeps the summed width of its columns.
    if (l.view != CV_DETAIL) {
        LONG widest = 0;
        for (const Drawn& d : items) widest = std::max(widest, TextCx(l.view == CV_NAME ? d.name : d.text));
        rowCx = textX + widest + kGap;
    }
    for (size_t i = 0; i < n; ++i) {
        LONG upper = top - LONG(i) * rowCy + scrollY;
        l.rects[i] = RECTL{-scrollX, upper - rowCy, rowCx - scrollX, upper};
        l.textRects[i] =
            l.view == CV_DETAIL ? l.rects[i] : RECTL{textX - scrollX, upper - rowCy, rowCx - scrollX, upper};
    }
    l.workspace = SIZEL{rowCx, LONG(n) * rowCy};
    return l;
}

// Brings the scroll position back into range after the content, the view or the window size
// changed. With a workspace 500 high and a viewport 200 high, scrollY may be 0 to 300; when the
// workspace is the smaller one, the range shrinks to 0. It runs Lay, so each item's cols must
// match the columns before it is called.
void ContainerState::ClampScroll(const Window& w) {
    Layout l = Lay(w);
    LONG maxX = std::max<LONG>(l.workspace.cx - (l.viewport.xRight - l.viewport.xLeft), 0);
    LONG maxY = std::max<LONG>(l.workspace.cy - (l.viewport.yTop - l.viewport.yBottom), 0);
    scrollX = std::clamp<LONG>(scrollX, 0, maxX);
    scrollY = std::clamp<LONG>(scrollY, 0, maxY);
}

// Hands an action to the container's own thread: it is stored in the list and one PMM_CNRACTION is
// posted for it, which ContainerProc passes to PerformAction. False means nothing was queued.
bool ContainerState::Queue(Window& w, Action a) {
    if (!LockedReachable(&w)) return false;
    actions.push_back(std::move(a));
    if (LockedPost(&w, PMM_CNRACTION, nullptr, nullptr)) return true;
    // No message will come for this action, so it is taken off again. Left in the list, it would
    // be picked up by the message meant for a later one.
    actions.pop_back();
    return false;
}

// Copies what drawing needs into a value of its own. The texts come from the drawn copies made by
// Read, not from the program's records, so this doesn't touch record memory and shows each record
// as last read. The caller must hold the lock, as the lookup of the edit window requires.
ControlSnapshot ContainerState::Snapshot(const Window& w) const {
    Layout l = Lay(w);
    ContainerSnapshot s;
    s.windowAttr = info.flWindowAttr;
    s.view = l.view;
    s.miniIcons = l.mini;
    s.columnTitles = l.columnTitleCy > 0;
    s.titleCy = l.titleCy;
    s.columnTitleCy = l.columnTitleCy;
    s.title = title;
    s.selection = SelectionOf(w.style);
    s.readOnly = (w.style & CCS_READONLY) != 0;
    s.sourceEmphasis = sourceEmphasis;
    for (size_t j = 0; j < columns.size(); ++j) {
        const Column& c = columns[j];
        s.columns.push_back(ContainerColumnSnapshot{
            c.title, c.flData, c.flTitle, l.colX[j], l.colCx[j],
            TypeOf(c.flData) == CFA_STRING && !(c.flData & (CFA_FIREADONLY | CFA_INVISIBLE))});
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const Drawn& d = items[i];
        ContainerRecordSnapshot r;
        r.record = d.p;
        // The detail view falls into the last case with the icon view; its visible values travel
        // in r.columns.
        r.text = l.view == CV_NAME ? d.name : l.view == CV_TEXT ? d.text : d.icon;
        r.attributes = d.attr;
        // A record without a mini icon falls back to its normal one, even in the mini view.
        r.icon = l.mini && d.hptrMini ? d.hptrMini : d.hptr;
        r.columns = d.cols;
        r.rect = l.rects[i];
        r.textRect = l.textRects[i];
        s.records.push_back(std::move(r));
    }
    s.scrollX = scrollX;
    s.scrollY = scrollY;
    s.workspace = l.workspace;
    if (edit.rec) {
        s.editing = edit.rec;
        // With no field under edit, no column matches and editColumn keeps its initial value.
        for (size_t j = 0; j < columns.size(); ++j)
            if (columns[j].p == edit.field) s.editColumn = LONG(j);
        s.editLimit = kEditLimit;
        s.editWindow = edit.window;
        if (const Window* e = LockedFind(edit.window)) s.editText = e->text;
    }
    s.dragOver = dragOver;
    // dragTarget may hold the word CMA_FIRST in place of a record. The snapshot turns that into
    // null, so its readers never take the word for a pointer.
    s.dragTarget = Is(dragTarget, CMA_FIRST) ? nullptr : dragTarget;
    s.dragAnswer = dragAnswer;
    return s;
}

namespace {

// --- records -------------------------------------------------------------------

MRESULT AllocRecords(HWND hwnd, ULONG extra, USHORT count) {
    // Gives out `count` zero-filled records, linked through preccNextRecord so that the chain can
    // go straight to InsertRecords. The records map owns the memory; the program gets bare
    // pointers, which stay valid until the record is freed because moving the unique_ptr doesn't
    // move the block.
    return WithState<ContainerState>(hwnd, [&](ContainerState& s, Window&) -> MRESULT {
        size_t base = s.miniRecords ? sizeof(MINIRECORDCORE) : sizeof(RECORDCORE);
        size_t size = base + extra;
        // Every record is read as a RECORDCORE up to the fields its kind has.
        size_t room = std::max(size, sizeof(RECORDCORE));
        // Dividing the limit, rather than multiplying room by count, avoids an overflow in the
        // test. With a limit of 1000 and a count of 10, a room of 100 passes and 101 is refused.
        if (!count || room > kMaxAllocation / count) return nullptr;
        std::vector<RECORDCORE*> made;
        try {
            for (USHORT i = 0; i < count; ++i) {
                auto mem = std::make_unique<std::byte[]>(room);
                auto* r = reinterpret_cast<RECORDCORE*>(mem.get());
                r->cb = ULONG(base);
                if (!made.empty()) made.back()->preccNextRecord = r;
                made.push_back(r);
                // The block remembers `size`, what the program asked for, and not the possibly
                // larger room. ValueOf checks column offsets against it, so the padding behind a
                // mini record is never shown as data.
                s.records.emplace(r, Block{std::move(mem), size, false});
            }
        } catch (const std::bad_alloc&) {
            // All or nothing: the records made before memory ran out are released again, and the
            // program gets null instead of a shorter chain.
            for (RECORDCORE* r : made) s.records.erase(r);
            return nullptr;
        }
        return MRFROMP(made.front());
    });
}

MRESULT InsertRecords(HWND hwnd, RECORDCORE* first, const RECORDINSERT* ri) {
    bool redraw = false;
    // Works in two stages. Everything that can be refused is checked first, with plain returns
    // that leave the container as it was; records are marked inserted only after the position is
    // known. The result is the new number of records, or null on refusal.
    MRESULT r = WithState<ContainerState>(hwnd, [&](ContainerState& s, Window& w) -> MRESULT {
        // The size in cb is checked before the later fields are trusted to be there. A parent
        // record is refused, because the container holds a flat list.
        if (!first || !ri || ri->cb < sizeof(RECORDINSERT) || !ri->cRecordsInsert || ri->pRecordParent)
            return nullptr;
        // Only records of this container, not yet in it, each once.
        std::vector<RECORDCORE*> list;
        std::unordered_set<const void*> seen;
        RECORDCORE* p = first;
        for (ULONG k = 0; k < ri->cRecordsInsert; ++k) {
            auto b = s.records.find(p);
            // Membership is tested before p's link is followed, so a chain that ends early or
            // leads to a foreign address is refused without reading through it. `seen` catches a
            // chain that loops back on itself.
            if (!p || b == s.records.end() || b->second.inserted || !seen.insert(p).second) return nullptr;
            list.push_back(p);
            p = p->preccNextRecord;
        }
        size_t at;
        if (Is(ri->pRecordOrder, CMA_FIRST)) {
            at = 0;
        } else if (Is(ri->pRecordOrder, CMA_END)) {
            at = s.items.size();
        } else {
            // Otherwise pRecordOrder names the record to insert after. With A, B, C inserted and B
            // named, IndexOf gives 1 and the new ones go in at 2, between B and C.
            long after = s.IndexOf(ri->pRecordOrder);
            if (after < 0) return nullptr;
            at = size_t(after) + 1;
        }
        std::vector<Drawn> drawn;
        for (RECORDCORE* rec : list) {
            s.records[rec].inserted = true;
            Drawn d;
            d.p = rec;
            s.Read(d);
            drawn.push_back(std::move(d));
        }
        s.items.insert(s.items.begin() + long(at), std::make_move_iterator(drawn.begin()),
                       std::make_move_iterator(drawn.end()));
        // The insertion shifted later items, so cached positions no longer hold; this must come
        // before the next IndexOf.
        s.Moved();
        // The links of the inserted chain still describe the program's order. Relinking joins the
        // new records to their neighbours on both sides.
        s.Relink();
        s.ClampScroll(w);
        LockedNotify(w.handle, ChangeKind::ControlState);
        // Just noted here; the redraw is asked for after the callback has returned. A refused
        // insertion leaves it false.
        redraw = ri->fInvalidateRecord != 0;
        return MRFROMLONG(ULONG(s.items.size()));
    });
    if (redraw) WinInvalidateRect(hwnd, nullptr, FALSE);
    return r;
}

// The records an array names (count 0: all inserted records); false when
// one of them is not inserted.
bool LockedNamed(const ContainerState& s, RECORDCORE* const* array, USHORT count,
                 std::vector<RECORDCORE*>& out) {
    // `out` keeps the order of the array, with a record named twice entering once, so that callers
    // may free or change each entry without meeting it again. On false, `out` may be partly filled
    // and must not be used.
    out.clear();
    if (!count) {
        for (const Drawn& d : s.items) out.push_back(d.p);
        return true;
    }
    if (!array) return false;
    std::unordered_set<const void*> seen;
    for (USHORT i = 0; i < count; ++i) {
        if (s.IndexOf(array[i]) < 0) return false;
        if (seen.insert(array[i]).second) out.push_back(array[i]);
    }
    return true;
}

MRESULT RemoveRecords(HWND hwnd, RECORDCORE* const* array, USHORT count, USHORT flags) {
    // An edit of a record that goes ends first, keeping nothing.
    bool endEdit = false;
    // The first pass only finds out whether the edited record is among those named. EndEdit runs
    // outside the callback, and the container may have changed by the time it returns, so the
    // second pass resolves the array again instead of keeping the earlier list.
    WithState<ContainerState>(hwnd, [&](ContainerState& s, Window&) {
        std::vector<RECORDCORE*> named;
        endEdit = s.edit.rec && LockedNamed(s, array, count, named) &&
                  std::find(named.begin(), named.end(), s.edit.rec) != named.end();
    });
    if (endEdit) EndEdit(hwnd, false);
    MRESULT r = WithState<ContainerState>(hwnd, [&](ContainerState& s, Window& w) {
        std::vector<RECORDCORE*> named;
        // Failure is -1, because 0 is a proper answer: the container is empty now.
        if (!LockedNamed(s, array, count, named)) return MRFROMLONG(ULONG(-1));
        std::unordered_set<const void*> going(named.begin(), named.end());
        // The set makes this one pass over items, however many records go.
        std::erase_if(s.items, [&](const Drawn& d) { return going.count(d.p) != 0; });
        s.Moved();
        for (RECORDCORE* rec : named) {
            // Clears the link and the references held in the state before the memory may be
            // released below. An anchor or drag target left behind would point to a freed record.
            rec->preccNextRecord = nullptr;
            if (s.anchor == rec) s.anchor = nullptr;
            if (s.dragTarget == rec) s.dragTarget = nullptr;
            // With CMA_FREE the map entry goes, and the memory with it. Without it the record
            // still belongs to this container and may be inserted again or passed to FreeRecords.
            if (flags & CMA_FREE)
                s.records.erase(rec);
            else
                s.records[rec].inserted = false;
        }
        s.Relink();
        s.ClampScroll(w);
        LockedNotify(w.handle, ChangeKind::ControlState);
        return MRFROMLONG(ULONG(s.items.size()));
    });
    if (flags & CMA_INVALIDATE) WinInvalidateRect(hwnd, nullptr, FALSE);
    return r;
}

MRESULT FreeRecords(HWND hwnd, RECORDCORE* const* array, USHORT count) {
    return WithState<ContainerState>(hwnd, [&](ContainerState& s, Window&) {
        if (!array || !count) return MRFROMLONG(FALSE);
        // The whole array is checked before anything is released, so one unknown or still inserted
        // record means that none is freed. A record named twice is harmless: the second erase
        // finds nothing. Unlike in RemoveRecords, a count of 0 doesn't stand for all records but
        // is refused.
        for (USHORT i = 0; i < count; ++i) {
            auto b = s.records.find(array[i]);
            if (b == s.records.end() || b->second.inserted) return MRFROMLONG(FALSE);
        }
        for (USHORT i = 0; i < count; ++i) s.records.erase(array[i]);
        return MRFROMLONG(TRUE);
    });
}

MRESULT InvalidateRecords(HWND hwnd, RECORDCORE* const* array, USHORT count) {
    bool ok = false;
    WithState<ContainerState>(hwnd, [&](ContainerState& s, Window& w) {
        std::vector<RECORDCORE*> named;
        if (!(ok = LockedNamed(s, array, count, named))) return;
        // Only the named records are read again; the others keep the copies they had. New texts
        // can change the widths Lay computes, hence the clamp that follows.
        for (RECORDCORE* rec : named) s.Read(s.items[size_t(s.IndexOf(rec))]);
        s.ClampScroll(w);
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
    if (ok) WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMLONG(ok);
}

MRESULT QueryRecord(HWND hwnd, const void* rec, USHORT cmd) {
    // Turns the command into an index and checks its range in one place at the end. Stepping past
    // either end gives -1 or items.size(), and both answer null.
    return WithState<ContainerState>(hwnd, [&](ContainerState& s, Window&) -> MRESULT {
        if (s.items.empty()) return nullptr;
        long i = -1;
        switch (cmd) {
            case CMA_FIRST:
                i = 0;
                break;
            case CMA_LAST:
                i = long(s.items.size()) - 1;
                break;
            case CMA_NEXT:
                i = s.IndexOf(rec);
                // The test for -1 is needed: adding 1 to it would make an unknown record answer
                // with the first one.
                i = i < 0 ? -1 : i + 1;
                break;
            case CMA_PREV:
                i = s.IndexOf(rec);
                i = i < 0 ? -1 : i - 1;
                break;
            default:  // the tree's parents and children: there is no tree
                break;
        }
        return i >= 0 && size_t(i) < s.items.size() ? MRFROMP(s.items[size_t(i)].p) : nullptr;
    });
}

// The next record after `after` (or from the first) whose attributes hold
// all of `mask`, read from the records as they stand.
MRESULT QueryRecordEmphasis(HWND hwnd, const void* after, ULONG mask) {
    return WithState<ContainerState>(hwnd, [&](ContainerState& s, Window&) -> MRESULT {
        if (!mask) return nullptr;
        // An unknown record gives -1 + 1 = 0, the same index as a search from the start. The next
        // line tells the two apart and ends the search for the unknown one, while a known record
        // at index 2 starts the search at 3.
        long i = Is(after, CMA_FIRST) ? 0 : s.IndexOf(after) + 1;
        if (i <= 0 && !Is(after, CMA_FIRST)) return nullptr;
        for (; size_t(i) < s.items.size(); ++i)
            if ((s.items[size_t(i)].p->flRecordAttr & mask) == mask) return MRFROMP(s.items[size_t(i)].p);
        return nullptr;
    });
}

MRESULT SetRecordEmphasis(HWND hwnd, RECORDCORE* rec, bool on, ULONG bits) {
    std::vector<Change> changes;
    // Works out the new attributes without writing them: the list of changes is built here and
    // ApplyEmphasis carries it out after the callback. Bits the caller didn't name are kept.
    bool ok = WithState<ContainerState>(hwnd, [&](ContainerState& s, Window& w) {
        if (!rec) {
            // The container itself shows source emphasis (its own pop-up menu).
            if (!(bits & CRA_SOURCE)) return false;
            s.sourceEmphasis = on;
            LockedNotify(w.handle, ChangeKind::ControlState);
            return true;
        }
        if (s.IndexOf(rec) < 0) return false;
        bool single = SelectionOf(w.style) == CCS_SINGLESEL;
        // Visits every item and not just rec, since turning on the cursor, or the selection under
        // single selection, takes it from whichever record had it. Turning a bit off affects rec
        // alone.
        for (const Drawn& d : s.items) {
            ULONG attr = d.p->flRecordAttr, now = attr;
            if (d.p == rec) {
                now = on ? attr | bits : attr & ~bits;
            } else if (on) {
                // One record holds the cursor, one the selection of a single-selection container.
                if (bits & CRA_CURSORED) now &= ~CRA_CURSORED;
                if ((bits & CRA_SELECTED) && single) now &= ~CRA_SELECTED;
            }
            // Records whose attributes stay the same are left out, so setting emphasis already
            // shown gives an empty list and still answers TRUE.
            if (now != attr) changes.push_back(Change{d.p, now});
        }
        return true;
    });
    if (!ok) return MRFROMLONG(FALSE);
    ApplyEmphasis(hwnd, std::move(changes));
    return MRFROMLONG(TRUE);
}

// --- columns -------------------------------------------------------------------

MRESULT AllocFields(HWND hwnd, USHORT count) {
    // Follows the pattern of AllocRecords: zero-filled structures linked in a chain, owned by the
    // fields map, and withdrawn together when memory runs out.
    return WithState<ContainerState>(hwnd, [&](ContainerState& s, Window&) -> MRESULT {
        if (!count) return nullptr;
        std::vector<FIELDINFO*> made;
        try {
            for (USHORT i = 0; i < count; ++i) {
                auto mem = std::make_unique<std::byte[]>(sizeof(FIELDINFO));
                auto* f = reinterpret_cast<FIELDINFO*>(mem.get());
                f->cb = sizeof(FIELDINFO);
                if (!made.empty()) made.back()->pNextFieldInfo = f;
                made.push_back(f);
                s.fields.emplace(f, Block{std::move(mem), sizeof(FIELDINFO), false});
            }
        } catch (const std::bad_alloc&) {
            for (FIELDINFO* f : made) s.fields.erase(f);
            return nullptr;
        }
        return MRFROMP(made.front());
    });
}

// A linear search by address, giving -1 when the field isn't an inserted column. The pointer is
// compared, never followed.
long ColumnIndex(const ContainerState& s, const void* f) {
    for (size_t j = 0; j < s.columns.size(); ++j)
        if (s.columns[j].p == f) return long(j);
    return -1;
}

MRESULT InsertFields(HWND hwnd, FIELDINFO* first, const FIELDINFOINSERT* fi) {
    bool redraw = false;
    // As with records, the chain and the position are checked in full before the first field is
    // marked inserted, so a refusal changes nothing.
    MRESULT r = WithState<ContainerState>(hwnd, [&](ContainerState& s, Window& w) -> MRESULT {
        if (!first || !fi || fi->cb < sizeof(FIELDINFOINSERT) || !fi->cFieldInfoInsert) return nullptr;
        std::vector<FIELDINFO*> list;
        FIELDINFO* f = first;
        for (ULONG k = 0; k < fi->cFieldInfoInsert; ++k) {
            auto b = s.fields.find(f);
            // The address must be found in the fields map before its pNextFieldInfo is read. The
            // search through `list` refuses a field that comes up twice in the chain.
            if (!f || b == s.fields.end() || b->second.inserted ||
                std::find(list.begin(), list.end(), f) != list.end())
                return nullptr;
            list.push_back(f);
            f = f->pNextFieldInfo;
        }
        size_t at;
        if (Is(fi->pFieldInfoOrder, CMA_FIRST)) {
            at = 0;
        } else if (Is(fi->pFieldInfoOrder, CMA_END)) {
            at = s.columns.size();
        } else {
            long after = ColumnIndex(s, fi->pFieldInfoOrder);
            if (after < 0) return nullptr;
            at = size_t(after) + 1;
        }
        std::vector<Column> cols;
        for (FIELDINFO* c : list) {
            s.fields[c].inserted = true;
            cols.push_back(ColumnFrom(c));
        }
        s.columns.insert(s.columns.begin() + long(at), cols.begin(), cols.end());
        s.Relink();
        // Each item's cols must have one entry per column before ClampScroll, which calls Lay and
        // indexes them by column. In the other order Lay would read past the end of cols for the
        // new columns.
        s.ReadAll();
        s.ClampScroll(w);
        LockedNotify(w.handle, ChangeKind::ControlState);
        redraw = fi->fInvalidateFieldInfo != 0;
        return MRFROMLONG(ULONG(s.columns.size()));
    });
    if (redraw) WinInvalidateRect(hwnd, nullptr, FALSE);
    return r;
}

bool LockedNamedFields(const ContainerState& s, FIELDINFO* const* array, USHORT count,
                       std::vector<FIELDINFO*>& out) {
    // The counterpart of LockedNamed for columns: count 0 names all inserted ones, duplicates are
    // dropped, and one column not inserted makes the whole call fail.
    out.clear();
    if (!count) {
        for (const Column& c : s.columns) out.push_back(c.p);
        return true;
    }
    if (!array) return false;
    for (USHORT i = 0; i < count; ++i) {
        if (ColumnIndex(s, array[i]) < 0) return false;
        if (std::find(out.begin(), out.end(), array[i]) == out.end()) out.push_back(array[i]);
    }
    return true;
}

MRESULT RemoveFields(HWND hwnd, FIELDINFO* const* array, USHORT count, USHORT flags) {
    bool endEdit = false;
    // Only an edit in one of the columns that go is ended; an edit of a record's text outside the
    // columns has no field and carries on. The array is resolved again afterwards, since EndEdit
    // runs between the two callbacks.
    WithState<ContainerState>(hwnd, [&](ContainerState& s, Window&) {
        std::vector<FIELDINFO*> named;
        endEdit = s.edit.field && LockedNamedFields(s, array, count, named) &&
                  std::find(named.begin(), named.end(), s.edit.field) != named.end();
    });
    if (endEdit) EndEdit(hwnd, false);
    MRESULT r = WithState<ContainerState>(hwnd, [&](ContainerState& s, Window& w) {
        std::vector<FIELDINFO*> named;
        if (!LockedNamedFields(s, array, count, named)) return MRFROMLONG(ULONG(-1));
        for (FIELDINFO* f : named) {
            // The index is looked up anew for each field because every erase shifts the columns
            // behind it. Removing columns 0 and 1 of three erases index 0 twice.
            s.columns.erase(s.columns.begin() + ColumnIndex(s, f));
            f->pNextFieldInfo = nullptr;
            if (flags & CMA_FREE)
                s.fields.erase(f);
            else
                s.fields[f].inserted = false;
        }
        s.Relink();
        // Drops the values of the removed columns from the items. Without this the remaining
        // columns would show their neighbours' values, as cols is matched by position.
        s.ReadAll();
        s.ClampScroll(w);
        LockedNotify(w.handle, ChangeKind::ControlState);
        return MRFROMLONG(ULONG(s.columns.size()));
    });
    if (flags & CMA_INVALIDATE) WinInvalidateRect(hwnd, nullptr, FALSE);
    return r;
}

MRESULT FreeFields(HWND hwnd, FIELDINFO* const* array, USHORT count) {
    return WithState<ContainerState>(hwnd, [&](ContainerState& s, Window&) {
        if (!array || !count) return MRFROMLONG(FALSE);
        // Check first, release second: a single field that is unknown or still inserted leaves the
        // whole array untouched.
        for (USHORT i = 0; i < count; ++i) {
            auto b = s.fields.find(array[i]);
            if (b == s.fields.end() || b->second.inserted) return MRFROMLONG(FALSE);
        }
        for (USHORT i = 0; i < count; ++i) s.fields.erase(array[i]);
        return MRFROMLONG(TRUE);
    });
}

MRESULT QueryField(HWND hwnd, const void* field, USHORT cmd) {
    return WithState<ContainerState>(hwnd, [&](ContainerState& s, Window&) -> MRESULT {
        // With no columns, CMA_FIRST gives 0 and CMA_LAST gives -1, and both fail the range test
        // below. An unknown field stays at -1 for CMA_NEXT too, and so isn't mistaken for the
        // start.
        long j = -1, n = long(s.columns.size());
        if (cmd == CMA_FIRST) j = 0;
        if (cmd == CMA_LAST) j = n - 1;
        if (cmd == CMA_NEXT || cmd == CMA_PREV) {
            j = ColumnIndex(s, field);
            if (j >= 0) j += cmd == CMA_NEXT ? 1 : -1;
        }
        return j >= 0 && j < n ? MRFROMP(s.columns[size_t(j)].p) : nullptr;
    });
}

// The program changed its columns' titles, flags or widths.
MRESULT InvalidateFields(HWND hwnd) {
    WithState<ContainerState>(hwnd, [&](ContainerState& s, Window& w) {
        // Replaces each copy from its FIELDINFO. A changed type or offset alters the values as
        // well, so the records are read again before the layout is computed.
        for (Column& c : s.columns) c = ColumnFrom(c.p);
        s.ReadAll();
        s.ClampScroll(w);
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
    WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMLONG(TRUE);
}

// --- the view ------------------------------------------------------------------

MRESULT SetCnrInfo(HWND hwnd, const CNRINFO* p, ULONG mask) {
    if (!p) return MRFROMLONG(FALSE);
    // A new view ends an edit under way, keeping its text.
    bool viewChanges = false;
    WithState<ContainerState>(hwnd, [&](ContainerState& s, Window&) {
        // Compares the whole attribute word, so a change to the title bits alone also ends the
        // edit.
        viewChanges = (mask & CMA_FLWINDOWATTR) && p->flWindowAttr != s.info.flWindowAttr;
    });
    if (viewChanges) EndEdit(hwnd, true);
    // Takes over just the fields named in the mask; the others keep their earlier values.
    bool ok = WithState<ContainerState>(hwnd, [&](ContainerState& s, Window& w) {
        CNRINFO& i = s.info;
        if (mask & CMA_PSORTRECORD) i.pSortRecord = p->pSortRecord;
        if (mask & CMA_PFIELDINFOLAST) i.pFieldInfoLast = p->pFieldInfoLast;
        if (mask & CMA_PFIELDINFOOBJECT) i.pFieldInfoObject = p->pFieldInfoObject;
        if (mask & CMA_CNRTITLE) {
            i.pszCnrTitle = p->pszCnrTitle;
            // Drawing uses this copy of the text. The pointer in info is kept so that QueryCnrInfo
            // can hand back what the program set.
            s.title = Str(p->pszCnrTitle);
        }
        if (mask & CMA_FLWINDOWATTR) i.flWindowAttr = p->flWindowAttr;
        if (mask & CMA_PTLORIGIN) i.ptlOrigin = p->ptlOrigin;
        if (mask & CMA_DELTA) i.cDelta = p->cDelta;
        if (mask & CMA_SLBITMAPORICON) i.slBitmapOrIcon = p->slBitmapOrIcon;
        if (mask & CMA_LINESPACING) i.cyLineSpacing = p->cyLineSpacing;
        if (mask & CMA_XVERTSPLITBAR) i.xVertSplitbar = p->xVertSplitbar;
        s.ClampScroll(w);
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
    if (ok) WinInvalidateRect(hwnd, nullptr, FALSE);
    return MRFROMLONG(ok);
}

MRESULT QueryCnrInfo(HWND hwnd, CNRINFO* out, USHORT cb) {
    // The counts are filled into a local copy at the time of asking; those in the stored info
    // aren't kept up to date. At most cb bytes are written, so a caller with a shorter structure
    // gets its leading part, and the result says how many bytes that was.
    return WithState<ContainerState>(hwnd, [&](ContainerState& s, Window&) {
        if (!out) return MRFROMLONG(0);
        CNRINFO i = s.info;
        i.cb = sizeof(CNRINFO);
        i.cRecords = ULONG(s.items.size());
        i.cFields = ULONG(s.columns.size());
        size_t n = std::min<size_t>(cb, sizeof i);
        std::memcpy(out, &i, n);
        return MRFROMLONG(ULONG(n));
    });
}

MRESULT QueryRecordRect(HWND hwnd, RECTL* out, const QUERYRECORDRECT* q) {
    // The answer is in window coordinates with scrolling applied, and may lie outside the viewport
    // for a record out of sight.
    return WithState<ContainerState>(hwnd, [&](ContainerState& s, Window& w) {
        long i = q ? s.IndexOf(q->pRecord) : -1;
        if (!out || i < 0) return MRFROMLONG(FALSE);
        Layout l = s.Lay(w);
        RECTL whole = l.rects[size_t(i)], text = l.textRects[size_t(i)];
        // Text alone and icon alone are the special cases; both bits together, or neither, give
        // the whole record.
        if ((q->fsExtent & (CMA_ICON | CMA_TEXT)) == CMA_TEXT) {
            *out = text;
        } else if ((q->fsExtent & (CMA_ICON | CMA_TEXT)) == CMA_ICON) {
            // What is left of the record beside its text.
            *out = whole;
            // In the icon view the icon is above the text: a cell from 10 to 70 whose text ends at
            // 25 leaves 25 to 70. In the name view it is to the left. The other views have no
            // separate icon area, so the whole rectangle stays.
            if (l.view == CV_ICON) out->yBottom = text.yTop;
            if (l.view == CV_NAME) out->xRight = text.xLeft;
        } else {
            *out = whole;
        }
        return MRFROMLONG(TRUE);
    });
}

// Strict comparisons: rectangles that merely touch don't intersect. One from 0 to 10 and one from
// 10 to 20 fail at 10 < 10.
bool Intersect(const RECTL& a, const RECTL& b) {
    return a.xLeft < b.xRight && b.xLeft < a.xRight && a.yBottom < b.yTop && b.yBottom < a.yTop;
}
// Shared edges count as inside, so a rectangle lies within itself.
bool Within(const RECTL& a, const RECTL& outer) {
    return a.xLeft >= outer.xLeft && a.xRight <= outer.xRight && a.yBottom >= outer.yBottom &&
           a.yTop <= outer.yTop;
}

MRESULT QueryRecordFromRect(HWND hwnd, const void* after, const QUERYRECFROMRECT* q) {
    return WithState<ContainerState>(hwnd, [&](ContainerState& s, Window& w) -> MRESULT {
        if (!q) return nullptr;
        // The same start rule as in QueryRecordEmphasis: the search begins behind `after`, and an
        // unknown record ends it at once. Passing each answer back in as `after` walks through the
        // matches in item order.
        long i = Is(after, CMA_FIRST) ? 0 : s.IndexOf(after) + 1;
        if (i <= 0 && !Is(after, CMA_FIRST)) return nullptr;
        Layout l = s.Lay(w);
        for (; size_t(i) < s.items.size(); ++i) {
            const RECTL& r = l.rects[size_t(i)];
            if ((q->fsSearch & CMA_COMPLETE) ? Within(r, q->rect) : Intersect(r, q->rect))
                return MRFROMP(s.items[size_t(i)].p);
        }
        return nullptr;
    });
}

MRESULT QueryViewport(HWND hwnd, RECTL* out, USHORT kind) {
    return WithState<ContainerState>(hwnd, [&](ContainerState& s, Window& w) {
        if (!out) return MRFROMLONG(FALSE);
        Layout l = s.Lay(w);
        *out = l.viewport;
        if (kind & CMA_WORKSPACE) {
            // The part of the workspace shown, its origin at the workspace's lower left.
            LONG cx = l.viewport.xRight - l.viewport.xLeft, cy = l.viewport.yTop - l.viewport.yBottom;
            // scrollY counts down from the top of the workspace, while this answer counts up from
            // its bottom. A workspace 500 high scrolled by 100 puts the top at 400, and a viewport
            // 200 high reaches down to 200. With content shorter than the viewport the bottom is
            // negative.
            LONG top = l.workspace.cy - s.scrollY;
            *out = RECTL{s.scrollX, top - cy, s.scrollX + cx, top};
        }
        return MRFROMLONG(TRUE);
    });
}

bool Editing(HWND hwnd) {
    return WithState<ContainerState>(hwnd, [](ContainerState& s, Window&) { return s.edit.rec != nullptr; });
}

// Unpacks the message parameters and hands each request to its function; what isn't handled goes
// to WinDefWindowProc. The functions called here enter the state on their own, so no state is held
// across the switch.
MRESULT ContainerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Two readings of the same parameter, for the messages that pass an array. For other messages
    // mp1 means something else and these aren't used.
    auto records = static_cast<RECORDCORE* const*>(PVOIDFROMMP(mp1));
    auto fields = static_cast<FIELDINFO* const*>(PVOIDFROMMP(mp1));
    switch (msg) {
        case CM_ALLOCRECORD:
            return AllocRecords(hwnd, LONGFROMMP(mp1), SHORT1FROMMP(mp2));
        case CM_INSERTRECORD:
            return InsertRecords(hwnd, static_cast<RECORDCORE*>(PVOIDFROMMP(mp1)),
                                 static_cast<const RECORDINSERT*>(PVOIDFROMMP(mp2)));
        case CM_REMOVERECORD:
            return RemoveRecords(hwnd, records, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
        case CM_FREERECORD:
            return FreeRecords(hwnd, records, SHORT1FROMMP(mp2));
        case CM_INVALIDATERECORD:
            return InvalidateRecords(hwnd, records, SHORT1FROMMP(mp2));
        case CM_QUERYRECORD:
            return QueryRecord(hwnd, PVOIDFROMMP(mp1), SHORT1FROMMP(mp2));
        case CM_QUERYRECORDEMPHASIS:
            return QueryRecordEmphasis(hwnd, PVOIDFROMMP(mp1), SHORT1FROMMP(mp2));
        case CM_SETRECORDEMPHASIS:
            return SetRecordEmphasis(hwnd, static_cast<RECORDCORE*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2) != 0,
                                     SHORT2FROMMP(mp2));
        case CM_ALLOCDETAILFIELDINFO:
            return AllocFields(hwnd, SHORT1FROMMP(mp1));
        case CM_INSERTDETAILFIELDINFO:
            return InsertFields(hwnd, static_cast<FIELDINFO*>(PVOIDFROMMP(mp1)),
                                static_cast<const FIELDINFOINSERT*>(PVOIDFROMMP(mp2)));
        case CM_REMOVEDETAILFIELDINFO:
            return RemoveFields(hwnd, fields, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
        case CM_FREEDETAILFIELDINFO:
            return FreeFields(hwnd, fields, SHORT1FROMMP(mp2));
        case CM_QUERYDETAILFIELDINFO:
            return QueryField(hwnd, PVOIDFROMMP(mp1), SHORT1FROMMP(mp2));
        case CM_INVALIDATEDETAILFIELDINFO:
            return InvalidateFields(hwnd);
        case CM_SETCNRINFO:
            return SetCnrInfo(hwnd, static_cast<const CNRINFO*>(PVOIDFROMMP(mp1)), LONGFROMMP(mp2));
        case CM_QUERYCNRINFO:
            return QueryCnrInfo(hwnd, static_cast<CNRINFO*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
        case CM_ARRANGE:
            // The icon view always stands on its grid in item order.
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return MRFROMLONG(TRUE);
        case CM_QUERYRECORDRECT:
            return QueryRecordRect(hwnd, static_cast<RECTL*>(PVOIDFROMMP(mp1)),
                                   static_cast<const QUERYRECORDRECT*>(PVOIDFROMMP(mp2)));
        case CM_QUERYRECORDFROMRECT:
            return QueryRecordFromRect(hwnd, PVOIDFROMMP(mp1),
                                       static_cast<const QUERYRECFROMRECT*>(PVOIDFROMMP(mp2)));
        case CM_QUERYVIEWPORTRECT:
            return QueryViewport(hwnd, static_cast<RECTL*>(PVOIDFROMMP(mp1)), SHORT1FROMMP(mp2));
        case CM_SCROLLWINDOW:
            return MRFROMLONG(Scroll(hwnd, SHORT1FROMMP(mp1), LONGFROMMP(mp2)));
        case CM_OPENEDIT: {
            auto* d = static_cast<const CNREDITDATA*>(PVOIDFROMMP(mp1));
            return MRFROMLONG(d && BeginEdit(hwnd, d->pRecord, d->pFieldInfo));
        }
        // Closing by request keeps the text, as Enter does. It answers TRUE whether or not an edit
        // was open.
        case CM_CLOSEEDIT:
            EndEdit(hwnd, true);
            return MRFROMLONG(TRUE);
        case PMM_CNRACTION:
            PerformAction(hwnd);
            return nullptr;
        case WM_CONTROL:
            // The edit window: Enter ends the edit keeping its text; its
            // other news is the container's own business.
            if (SHORT1FROMMP(mp1) == CID_MLE) {
                if (SHORT2FROMMP(mp1) == kMleEditEnded) EndEdit(hwnd, true);
                return nullptr;
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_CHAR:
            // Escape, which the edit window passes on, ends the edit keeping nothing.
            if ((SHORT1FROMMP(mp1) & KC_VIRTUALKEY) && !(SHORT1FROMMP(mp1) & KC_KEYUP) &&
                SHORT2FROMMP(mp2) == VK_ESC && Editing(hwnd)) {
                EndEdit(hwnd, false);
                return MRFROMLONG(TRUE);
            }
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case DM_DRAGLEAVE:
        case DM_DRAGOVER:
        case DM_DROP:
            return DragMessage(hwnd, msg, mp1, mp2);
        case WM_PAINT:
            // Drawing reads every record as it stands.
            WithState<ContainerState>(hwnd, [](ContainerState& s, Window& w) {
                // Reading comes before clamping, because changed texts can change the size of the
                // workspace, and the notification comes last, so that it reports the finished
                // state.
                s.ReadAll();
                s.ClampScroll(w);
                LockedNotify(w.handle, ChangeKind::ControlState);
            });
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_SIZE:
            WithState<ContainerState>(hwnd, [](ContainerState& s, Window& w) {
                // A larger window lowers the furthest scroll position: with a workspace 500 high
                // and scrollY at 300, growing the viewport from 200 to 400 brings scrollY back to
                // 100. The records aren't read again here, as a new size doesn't change their
                // contents.
                s.ClampScroll(w);
                LockedNotify(w.handle, ChangeKind::ControlState);
            });
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

}  // namespace
}  // namespace cnr

// Ties the WC_CONTAINER class to its state type and procedure. It has to run before a window of
// that class is created.
void RegisterContainerClass() {
    RegisterControlClass<cnr::ContainerState>(WC_CONTAINER, cnr::ContainerProc);
}

}  // namespace os2::pm
