// Containers (WC_CONTAINER): what the user does. The input calls queue the
// action; the container takes it on its own thread (PMM_CNRACTION), where
// it reads and writes the program's records and tells the owner.
#include <algorithm>
#include <cstring>

#include "pm/controls/container.h"
#include "pm/pminput.h"

namespace os2::pm {
namespace cnr {
namespace {

// control.h gives this id as a plain number, while BeginEdit creates the window with CID_MLE. If
// the two drifted apart, code that knows the edit window by kContainerEditId would no longer
// recognise it.
static_assert(CID_MLE == kContainerEditId, "the edit window is the MLE the container makes");

// Half-open on the right and top, so a point on a border shared by two records belongs to just one
// of them: with xLeft 0 and xRight 10, x = 9 is inside and x = 10 is not.
bool Contains(const RECTL& r, POINTL p) {
    return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop;
}

POINTL Middle(const RECTL& r) {
    return POINTL{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
}

// The field may lie at an offset the program chose for a column, so it need not be aligned for a
// pointer. Copying the bytes works at any address, where a plain dereference might not.
PSZ ReadText(PSZ* field) {
    PSZ p;
    std::memcpy(&p, field, sizeof p);
    return p;
}

// The record an action names and where the pointer is: the point given,
// or the middle of the record named. Not `ok` when the record named has
// gone meanwhile.
struct Target {
    bool ok = true;
    bool inView = true;  // among the records, not in the titles above them
    // Null with `ok` still true means empty space or no particular record, which the actions
    // accept.
    RECORDCORE* rec = nullptr;
    bool hasPoint = false;
    POINTL at{};  // window coordinates
    RECTL rect{};
};

// Call with the lock held. The rectangles in the layout run parallel to s.items, so one index
// serves both. A point takes precedence over a record in the action.
Target LockedTarget(const ContainerState& s, const Window& w, const Action& a) {
    Target t;
    Layout l = s.Lay(w);
    if (a.byPoint) {
        t.hasPoint = true;
        t.at = a.at;
        t.inView = Contains(l.viewport, a.at);
        // A scrolled record's rectangle can reach beyond the viewport, so records are tried only
        // for points inside it; otherwise a click on the titles could hit a record hidden beneath
        // them.
        if (t.inView)
            for (size_t i = 0; i < s.items.size(); ++i)
                if (Contains(l.rects[i], a.at)) {
                    t.rec = s.items[i].p;
                    t.rect = l.rects[i];
                    break;
                }
        return t;
    }
    if (!a.rec) return t;
    // The action waited in the queue and the program may have removed the record since, so the
    // pointer is only looked up here and not followed until it is found.
    long i = s.IndexOf(a.rec);
    if (i < 0) {
        t.ok = false;
        return t;
    }
    t.rec = s.items[size_t(i)].p;
    t.rect = l.rects[size_t(i)];
    t.hasPoint = true;
    t.at = Middle(t.rect);
    return t;
}

// Moves the pointer to a point of the container; gives it in desktop
// coordinates.
POINTL MovePointer(HWND cnr, POINTL at) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(cnr);
    // With the window gone the pointer stays where it was and the point comes back unconverted.
    if (!w) return at;
    POINTL d = LockedToDesktop(*w, at);
    TheCore().pointer = d;
    return d;
}

long LockedCursor(const ContainerState& s) {
    for (size_t i = 0; i < s.items.size(); ++i)
        if (s.items[i].p->flRecordAttr & CRA_CURSORED) return long(i);
    return -1;
}

// Records losing their selection are told of first.
std::vector<Change> Ordered(const ContainerState& s, const std::vector<ULONG>& now) {
    std::vector<Change> lose, rest;
    for (size_t i = 0; i < s.items.size(); ++i) {
        ULONG was = s.items[i].p->flRecordAttr;
        if (was == now[i]) continue;
        ((was & CRA_SELECTED) && !(now[i] & CRA_SELECTED) ? lose : rest)
            .push_back(Change{s.items[i].p, now[i]});
    }
    lose.insert(lose.end(), rest.begin(), rest.end());
    return lose;
}

// Mouse button 1 on a record (or on empty space), as the selection kind
// of the container takes it.
void Select(HWND cnr, RECORDCORE* rec, USHORT keys) {
    // The new flags are worked out in full under the lock and compared with the old ones at the
    // end, so a record that is cleared and then set again produces no change. ApplyEmphasis runs
    // after the lock is released because it calls the owner.
    std::vector<Change> changes;
    WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        ULONG kind = SelectionOf(w.style);
        std::vector<ULONG> now;
        for (const Drawn& d : s.items) now.push_back(d.p->flRecordAttr);
        auto set = [&](size_t i, bool on) { now[i] = on ? now[i] | CRA_SELECTED : now[i] & ~CRA_SELECTED; };
        auto setAll = [&](bool on) {
            for (size_t i = 0; i < now.size(); ++i) set(i, on);
        };
        // A record that has gone since the target was found gives -1 and is treated like empty
        // space. The cursor then stays where it is.
        long at = rec ? s.IndexOf(rec) : -1;
        if (at < 0) {
            // Empty space clears an extended selection.
            if (kind == CCS_EXTENDSEL && !(keys & (KC_CTRL | KC_SHIFT))) setAll(false);
        } else {
            size_t i = size_t(at);
            if (kind == CCS_SINGLESEL) {
                setAll(false);
                set(i, true);
                s.anchor = rec;
            } else if (kind == CCS_MULTIPLESEL) {
                set(i, !(now[i] & CRA_SELECTED));
                s.anchor = rec;
            } else if (keys & KC_SHIFT) {
                // Shift selects from the anchor to the record and leaves the anchor in place, so
                // the range can be redrawn: with the anchor at 2, a click at 5 selects 2 to 5, and
                // a following click at 0 selects 0 to 2.
                long from = s.IndexOf(s.anchor);
                // No anchor yet, or its record has been removed: the range shrinks to the clicked
                // record, which becomes the anchor.
                if (from < 0) {
                    from = at;
                    s.anchor = rec;
                }
                // With Ctrl held as well, the range is added to what is already selected.
                if (!(keys & KC_CTRL)) setAll(false);
                for (long k = std::min(from, at); k <= std::max(from, at); ++k) set(size_t(k), true);
            } else if (keys & KC_CTRL) {
                set(i, !(now[i] & CRA_SELECTED));
                s.anchor = rec;
            } else {
                setAll(false);
                set(i, true);
                s.anchor = rec;
            }
            // The cursor is cleared everywhere first, which keeps it on at most one record.
            for (size_t k = 0; k < now.size(); ++k) now[k] &= ~CRA_CURSORED;
            now[i] |= CRA_CURSORED;
        }
        changes = Ordered(s, now);
    });
    ApplyEmphasis(cnr, std::move(changes));
}

void SelectAll(HWND cnr, bool on) {
    std::vector<Change> changes;
    WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        // A single selection can't hold all records, so the change list stays empty and
        // ApplyEmphasis does nothing. Deselecting is ignored there too.
        if (SelectionOf(w.style) == CCS_SINGLESEL) return;
        std::vector<ULONG> now;
        for (const Drawn& d : s.items)
            now.push_back(on ? d.p->flRecordAttr | CRA_SELECTED : d.p->flRecordAttr & ~CRA_SELECTED);
        changes = Ordered(s, now);
    });
    ApplyEmphasis(cnr, std::move(changes));
}

// `rec` may be null, when Enter is pressed with no cursor or the double click hit no record. `key`
// tells the owner whether the keyboard or the mouse asked.
void Enter(HWND cnr, RECORDCORE* rec, bool key) {
    NOTIFYRECORDENTER n{cnr, ULONG(key), rec};
    TellOwner(cnr, CN_ENTER, &n, sizeof n);
}

// Scrolls until the record shows whole.
void ScrollIntoView(HWND cnr, const RECORDCORE* rec) {
    // The distance is measured under the lock and scrolled after it, since Scroll tells the owner.
    // With a viewport from 0 to 100 and a record from -30 to -10, dy is 30. For a record
    // overlapping both edges the bottom edge decides.
    LONG dy = 0;
    WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        long i = s.IndexOf(rec);
        if (i < 0) return;
        Layout l = s.Lay(w);
        const RECTL& r = l.rects[size_t(i)];
        if (r.yTop > l.viewport.yTop) dy = l.viewport.yTop - r.yTop;
        if (r.yBottom < l.viewport.yBottom) dy = l.viewport.yBottom - r.yBottom;
    });
    // A record below the view shows when the view scrolls down.
    if (dy) Scroll(cnr, CMA_VERTICAL, dy);
}

// The cursor keys move the cursor; in a single or extended selection the
// selection goes with it.
void MoveCursor(HWND cnr, USHORT vk) {
    RECORDCORE* to = nullptr;
    bool multiple = false;
    std::vector<Change> cursorOnly;
    WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        long n = long(s.items.size());
        if (!n) return;
        Layout l = s.Lay(w);
        // Only the icon view places records side by side. The row length is the number of records
        // whose top is level with the first one's; elsewhere Up and Down step by one.
        long perRow = 1;
        if (l.view == CV_ICON)
            perRow = long(std::count_if(l.rects.begin(), l.rects.end(),
                                        [&](const RECTL& r) { return r.yTop == l.rects[0].yTop; }));
        // At least 1, because the page size below divides by it.
        LONG rowCy = std::max<LONG>(l.rects[0].yTop - l.rects[0].yBottom, 1);
        // Whole rows that fit, and at least one, so Page Up and Page Down still move in a very low
        // window. A view 100 high with rows of 18 gives 5 rows, times the records in a row.
        long page = std::max<long>((l.viewport.yTop - l.viewport.yBottom) / rowCy, 1) * perRow;
        long cur = LockedCursor(s), next = cur;
        switch (vk) {
            case VK_UP:
                // Without a cursor, Up and Down begin at the first record. Otherwise they move a
                // full row: with 4 icons in a row, Down from record 5 goes to 9.
                next = cur < 0 ? 0 : cur - perRow;
                break;
            case VK_DOWN:
                next = cur < 0 ? 0 : cur + perRow;
                break;
            case VK_LEFT:
                next = l.view == CV_ICON ? cur - 1 : cur;
                break;
            case VK_RIGHT:
                next = l.view == CV_ICON ? cur + 1 : cur;
                break;
            case VK_HOME:
                next = 0;
                break;
            case VK_END:
                next = n - 1;
                break;
            case VK_PAGEUP:
                next = cur - page;
                break;
            case VK_PAGEDOWN:
                next = cur + page;
                break;
            default:
                break;
        }
        // Moves past either end stop at the first or last record: with 10 icons in rows of 4, Down
        // from 7 asks for 11 and lands on 9. This also turns the -1 of a missing cursor into a
        // valid index.
        next = std::clamp<long>(next, 0, n - 1);
        to = s.items[size_t(next)].p;
        multiple = SelectionOf(w.style) == CCS_MULTIPLESEL;
        // Select would toggle the record in a multiple selection, so the two cursor flags are
        // changed directly here and the selection is left alone. If the cursor doesn't move, the
        // list stays empty.
        if (multiple && next != cur) {
            if (cur >= 0)
                cursorOnly.push_back(
                    Change{s.items[size_t(cur)].p, s.items[size_t(cur)].p->flRecordAttr & ~CRA_CURSORED});
            cursorOnly.push_back(Change{to, to->flRecordAttr | CRA_CURSORED});
        }
    });
    // Still null when the container has no records or its window is gone.
    if (!to) return;
    if (multiple)
        ApplyEmphasis(cnr, std::move(cursorOnly));
    else
        Select(cnr, to, 0);
    ScrollIntoView(cnr, to);
}

void PerformKey(HWND cnr, USHORT vk, char ch) {
    RECORDCORE* cursor = nullptr;
    bool editing = false;
    ULONG kind = 0;
    WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        editing = s.edit.rec != nullptr;
        long i = LockedCursor(s);
        cursor = i < 0 ? nullptr : s.items[size_t(i)].p;
        kind = SelectionOf(w.style);
    });
    // During an edit the container acts only on Enter and Escape; other keys are dropped here so
    // that they don't move the cursor or the selection behind the edit window.
    if (editing) {
        if (vk == VK_ENTER || vk == VK_NEWLINE) EndEdit(cnr, true);
        if (vk == VK_ESC) EndEdit(cnr, false);
        return;
    }
    if (vk == VK_ENTER || vk == VK_NEWLINE) {
        Enter(cnr, cursor, true);
    } else if (vk == VK_SPACE || (!vk && ch == ' ')) {
        // KC_CTRL makes Select toggle this one record in an extended selection instead of clearing
        // the others; a multiple selection toggles in any case. In a single selection Space does
        // nothing.
        if (cursor && kind != CCS_SINGLESEL) Select(cnr, cursor, KC_CTRL);
    } else {
        MoveCursor(cnr, vk);
    }
}

// Relies on PM numbering Page Up, Page Down, End, Home and the four arrow keys consecutively, in
// the range from VK_PAGEUP to VK_DOWN.
bool Navigates(USHORT vk) {
    return vk >= VK_PAGEUP && vk <= VK_DOWN;
}

// The text goes to the edit window's own state through its Type hook. If the edit has closed by
// the time the action is performed, the text is dropped.
void TypeIntoEdit(HWND cnr, const std::string& text) {
    std::lock_guard lk(TheCore().mu);
    auto* s = StateOf<ContainerState>(LockedFind(cnr));
    Window* e = s ? LockedFind(s->edit.window) : nullptr;
    if (e && e->state) e->state->Type(*e, text);
}

}  // namespace

// Each window's position is relative to its parent, so the offsets add up on the way to the
// desktop: point (3, 4) in a child at (10, 5) of a frame at (100, 200) becomes (113, 209). The
// lock must be held for the walk.
POINTL LockedToDesktop(const Window& w, POINTL at) {
    for (const Window* c = &w; c && c->handle != HWND_DESKTOP; c = LockedFind(c->parent)) {
        at.x += c->x;
        at.y += c->y;
    }
    return at;
}

// Each Change carries the record's complete new flag word, not a mask. The flags are written and
// the notifications collected under the lock; the owner hears of them afterwards, when it can call
// back into the container.
void ApplyEmphasis(HWND cnr, std::vector<Change> changes) {
    if (changes.empty()) return;
    std::vector<NOTIFYRECORDEMPHASIS> told;
    WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        for (const Change& c : changes) {
            long i = s.IndexOf(c.rec);
            // The lock was released after the changes were computed, so a record may be gone by
            // now. This test has to come before c.rec is followed.
            if (i < 0) continue;
            // Only these three flags are reported, and only those that differ: going from selected
            // and cursored to cursored alone reports CRA_SELECTED.
            ULONG diff = (c.rec->flRecordAttr ^ c.attr) & (CRA_SELECTED | CRA_CURSORED | CRA_INUSE);
            c.rec->flRecordAttr = c.attr;
            // The container draws from its own reading of the record, which has to follow the new
            // flags.
            s.Read(s.items[size_t(i)]);
            if (diff) told.push_back(NOTIFYRECORDEMPHASIS{cnr, c.rec, diff});
        }
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
    WinInvalidateRect(cnr, nullptr, FALSE);
    for (NOTIFYRECORDEMPHASIS& n : told) TellOwner(cnr, CN_EMPHASIS, &n, sizeof n);
}

bool BeginEdit(HWND cnr, RECORDCORE* rec, FIELDINFO* field) {
    // Just one edit can be open, so an earlier one is closed first with its text kept. This tells
    // the owner, so the record is checked only afterwards.
    EndEdit(cnr, true);
    std::string text;
    RECTL at{};
    PSZ* target = nullptr;
    ULONG id = 0;
    bool ok = WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        long i = s.IndexOf(rec);
        // s.edit.rec can still be set here: EndEdit returns at once when that edit is already
        // ending, for example when the owner asks for a new edit while being told of the old one.
        if (i < 0 || s.edit.rec || (w.style & CCS_READONLY) || (rec->flRecordAttr & CRA_RECORDREADONLY))
            return false;
        Layout l = s.Lay(w);
        auto* base = reinterpret_cast<std::byte*>(rec);
        if (field) {
            // A text column of the detail view that is not read-only.
            long j = -1;
            for (size_t k = 0; k < s.columns.size(); ++k)
                if (s.columns[k].p == field) j = long(k);
            if (j < 0 || l.view != CV_DETAIL) return false;
            const Column& c = s.columns[size_t(j)];
            if (!(c.flData & CFA_STRING) || (c.flData & (CFA_BITMAPORICON | CFA_FIREADONLY | CFA_INVISIBLE)))
                return false;
            // The whole pointer must lie inside the record. With 8-byte pointers and a record of
            // 64 bytes, offset 56 passes and offset 60 fails. The first test keeps the subtraction
            // from going below zero.
            if (c.offStruct > s.records[rec].size || s.records[rec].size - c.offStruct < sizeof(PSZ))
                return false;
            target = reinterpret_cast<PSZ*>(base + c.offStruct);
            const RECTL& r = l.rects[size_t(i)];
            at = RECTL{l.colX[size_t(j)], r.yBottom, l.colX[size_t(j)] + l.colCx[size_t(j)], r.yTop};
            id = CID_LEFTDVWND;
        } else {
            // The name the view shows.
            if (l.view == CV_DETAIL) return false;
            // A mini record has pszIcon as its only text field; the others would lie beyond its
            // end, so this choice comes before the view's.
            target = s.miniRecords || l.view == CV_ICON ? &rec->pszIcon
                     : l.view == CV_NAME                ? &rec->pszName
                                                        : &rec->pszText;
            at = l.textRects[size_t(i)];
            id = w.id;
        }
        PSZ now = ReadText(target);
        text = now ? now : "";
        // Marks the edit as under way before its window exists, which is filled in below once it
        // has been created outside the lock.
        s.edit = Edit{rec, field, target, 0, false};
        LockedNotify(w.handle, ChangeKind::ControlState);
        return true;
    });
    if (!ok) return false;
    // The edit window is the container's own child and owned window: Enter
    // and Escape in it come back here.
    HWND e =
        WinCreateWindow(cnr, WC_MLE, text.c_str(), WS_VISIBLE, at.xLeft, at.yBottom, at.xRight - at.xLeft,
                        at.yTop - at.yBottom, cnr, HWND_TOP, CID_MLE, nullptr, nullptr);
    WinSendMsg(e, MLM_SETTEXTLIMIT, MPFROMLONG(kEditLimit), nullptr);
    WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        // The edit may have ended while the window was being created, so the handle is stored only
        // if the state still names this record.
        if (s.edit.rec == rec) s.edit.window = e;
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
    // The length counts the terminating zero: "abc" is given as 4.
    CNREDITDATA d{sizeof(CNREDITDATA), cnr, rec, field, target, ULONG(text.size() + 1), id};
    TellOwner(cnr, CN_BEGINEDIT, &d, sizeof d);
    return true;
}

// Works in steps with the lock released between them, because the owner is called twice. `e` is a
// copy, so the later steps don't depend on s.edit staying unchanged. CN_ENDEDIT is sent last,
// whether or not the text was kept.
void EndEdit(HWND cnr, bool accept) {
    Edit e;
    std::string text;
    ULONG id = 0;
    bool open = WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        if (!s.edit.rec || s.edit.ending) return false;
        // Stops a second call from ending the same edit again while the owner is being told or the
        // window destroyed.
        s.edit.ending = true;
        e = s.edit;
        if (const Window* m = LockedFind(e.window)) text = m->text;
        id = e.field ? CID_LEFTDVWND : w.id;
        return true;
    });
    if (!open) return;
    CNREDITDATA d{sizeof(CNREDITDATA), cnr, e.rec, e.field, e.target, ULONG(text.size() + 1), id};
    // If the owner answers zero, the new text is discarded and the field stays as it was.
    if (accept && TellOwner(cnr, CN_REALLOCPSZ, &d, sizeof d)) {
        // The owner made the field hold cbText bytes: the text goes there.
        WithState<ContainerState>(cnr, [&](ContainerState& s, Window&) {
            // The owner may have removed the record during the call, and e.target points into that
            // record.
            if (s.IndexOf(e.rec) < 0) return;
            // Read again here because the owner may have put a new buffer in the field. A null
            // field receives nothing.
            if (PSZ to = ReadText(e.target)) std::memcpy(to, text.c_str(), text.size() + 1);
        });
    }
    if (e.window) WinDestroyWindow(e.window);
    WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        s.edit = Edit{};
        long i = s.IndexOf(e.rec);
        // Takes the field's present text into what the container draws.
        if (i >= 0) s.Read(s.items[size_t(i)]);
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
    WinInvalidateRect(cnr, nullptr, FALSE);
    TellOwner(cnr, CN_ENDEDIT, &d, sizeof d);
}

bool Scroll(HWND cnr, ULONG direction, LONG amount) {
    LONG inc = 0;
    bool ok = WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        // A reference into the state, so the limit applied by ClampScroll shows in it. Horizontal
        // wins if both directions are given.
        LONG& at = (direction & CMA_HORIZONTAL) ? s.scrollX : s.scrollY;
        if (!(direction & (CMA_HORIZONTAL | CMA_VERTICAL))) return false;
        LONG was = at;
        at += amount;
        s.ClampScroll(w);
        // The distance really moved, which is what the owner is told: at 90 with a limit of 100,
        // an amount of 30 gives 10. At the limit it is 0, and nothing is redrawn or reported,
        // though the call still succeeds.
        inc = at - was;
        LockedNotify(w.handle, ChangeKind::ControlState);
        return true;
    });
    if (!ok) return false;
    if (inc) {
        WinInvalidateRect(cnr, nullptr, FALSE);
        NOTIFYSCROLL n{cnr, inc, direction & (CMA_HORIZONTAL | CMA_VERTICAL)};
        TellOwner(cnr, CN_SCROLL, &n, sizeof n);
    }
    return true;
}

// Finds the record under the pointer, asks the owner and returns its answer. The answer and target
// are also kept in the state while the drag is over the container; a leave or a drop clears them.
MRESULT DragMessage(HWND cnr, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
    USHORT code = msg == DM_DRAGLEAVE ? CN_DRAGLEAVE : msg == DM_DROP ? CN_DROP : CN_DRAGOVER;
    RECORDCORE* target = nullptr;
    bool known = WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        if (msg == DM_DRAGLEAVE) return;
        POINTL origin = LockedToDesktop(w, POINTL{0, 0});
        // The message packs desktop coordinates into 16 bits each. The SHORT cast restores the
        // sign, without which a point left of or below the desktop's origin would become a large
        // positive one.
        POINTL at{SHORT(SHORT1FROMMP(mp2)) - origin.x, SHORT(SHORT2FROMMP(mp2)) - origin.y};
        Layout l = s.Lay(w);
        long hit = -1;
        if (Contains(l.viewport, at))
            for (size_t i = 0; i < s.items.size() && hit < 0; ++i)
                if (Contains(l.rects[i], at)) hit = long(i);
        if (hit >= 0) target = s.items[size_t(hit)].p;
        // Ordered emphasis asks after which record a drop would go.
        if (msg == DM_DRAGOVER && (s.info.flWindowAttr & CA_ORDEREDTARGETEMPH) && l.view != CV_ICON) {
            code = CN_DRAGAFTER;
            if (hit < 0) {
                // Above the first record, or with no records, the owner gets CMA_FIRST in place of
                // a pointer, so it must compare before following it. Any other miss means after
                // the last record.
                bool above = s.items.empty() || at.y >= l.rects.front().yTop;
                target = above ? reinterpret_cast<RECORDCORE*>(uintptr_t(CMA_FIRST)) : s.items.back().p;
            }
        }
    });
    if (!known) return nullptr;
    CNRDRAGINFO c{info, target};
    MRESULT answer = TellOwner(cnr, code, &c, sizeof c);
    WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        s.dragOver = msg == DM_DRAGOVER;
        s.dragTarget = s.dragOver ? target : nullptr;
        s.dragAnswer = s.dragOver ? LONGFROMMR(answer) : 0;
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
    return answer;
}

void PerformAction(HWND cnr) {
    Action a;
    bool have = WithState<ContainerState>(cnr, [&](ContainerState& s, Window&) {
        if (s.actions.empty()) return false;
        a = std::move(s.actions.front());
        s.actions.pop_front();
        return true;
    });
    if (!have) return;
    switch (a.kind) {
        case Act::Type:
            TypeIntoEdit(cnr, a.text);
            return;
        case Act::EndEdit:
            EndEdit(cnr, a.accept);
            return;
        case Act::Key:
            PerformKey(cnr, a.keys, a.ch);
            return;
        case Act::BeginEdit:
            break;
        default:
            // Whatever else the user does ends an edit under way, keeping its text.
            EndEdit(cnr, true);
            break;
    }
    Target t;
    FIELDINFO* field = nullptr;
    WithState<ContainerState>(cnr, [&](ContainerState& s, Window& w) {
        t = LockedTarget(s, w, a);
        if (a.kind == Act::BeginEdit && !a.rec) {
            // The cursored record (the desktop's F2): its name, or in the
            // detail view its first column of text that can be edited.
            long c = LockedCursor(s);
            t.ok = c >= 0;
            if (c >= 0) t.rec = s.items[size_t(c)].p;
            if (s.Lay(w).view == CV_DETAIL && a.column < 0)
                for (const Column& col : s.columns)
                    if ((col.flData & CFA_STRING) &&
                        !(col.flData & (CFA_BITMAPORICON | CFA_FIREADONLY | CFA_INVISIBLE))) {
                        field = col.p;
                        break;
                    }
        }
        if (a.kind == Act::BeginEdit && a.column >= 0) {
            if (size_t(a.column) < s.columns.size())
                field = s.columns[size_t(a.column)].p;
            else
                t.ok = false;
        }
    });
    if (!t.ok) return;
    switch (a.kind) {
        case Act::Click:
            // A click on the titles leaves the selection.
            if (t.inView) Select(cnr, t.rec, a.keys);
            break;
        case Act::DoubleClick:
            if (t.inView) Select(cnr, t.rec, 0);
            Enter(cnr, t.rec, false);
            break;
        case Act::ContextMenu:
            if (t.hasPoint) MovePointer(cnr, t.at);
            TellOwner(cnr, CN_CONTEXTMENU, MPFROMP(t.rec));
            break;
        case Act::Drag: {
            POINTL from = t.hasPoint ? MovePointer(cnr, t.at) : POINTL{};
            CNRDRAGINIT d{cnr,
                          t.rec,
                          from.x,
                          from.y,
                          t.rec ? t.rect.xLeft - t.at.x : 0,
                          t.rec ? t.rect.yBottom - t.at.y : 0};
            TellOwner(cnr, CN_INITDRAG, &d, sizeof d);
            break;
        }
        case Act::SelectAll:
        case Act::DeselectAll:
            SelectAll(cnr, a.kind == Act::SelectAll);
            break;
        case Act::BeginEdit:
            if (t.rec) BeginEdit(cnr, t.rec, field);
            break;
        case Act::Scroll:
            if (a.dx) Scroll(cnr, CMA_HORIZONTAL, a.dx);
            if (a.dy) Scroll(cnr, CMA_VERTICAL, a.dy);
            break;
        default:
            break;
    }
}

// --- the hooks -------------------------------------------------------------------

bool ContainerState::Type(Window& w, std::string_view text) {
    // Typing goes to the edit under way, or about to open.
    bool opening =
        std::any_of(actions.begin(), actions.end(), [](const Action& a) { return a.kind == Act::BeginEdit; });
    // edit.rec is set only when the container's thread performs the BeginEdit, so the queue is
    // searched too. Otherwise text typed right after the request would be refused.
    if (!edit.rec && !opening) return false;
    Action a;
    a.kind = Act::Type;
    a.text = std::string(text);
    return Queue(w, std::move(a));
}

Handled ContainerState::Key(Window& w, USHORT vk, char ch) {
    bool opening =
        std::any_of(actions.begin(), actions.end(), [](const Action& a) { return a.kind == Act::BeginEdit; });
    bool editing = edit.rec || opening;
    // Escape is taken only for an edit, open or queued; without one it is reported as not handled.
    bool takes = vk == VK_ENTER || vk == VK_NEWLINE || vk == VK_SPACE || (!vk && ch == ' ') ||
                 Navigates(vk) || (vk == VK_ESC && editing);
    if (!takes) return Handled::No;
    Action a;
    a.kind = Act::Key;
    a.keys = vk;
    a.ch = ch;
    Queue(w, std::move(a));
    return Handled::Yes;
}

Handled ContainerState::Click(Window& w, POINTL at) {
    Action a;
    a.kind = Act::Click;
    a.byPoint = true;
    a.at = at;
    Queue(w, std::move(a));
    return Handled::Yes;
}

}  // namespace cnr

namespace input {
namespace {

// The container, when it takes the event, queues the action for itself
// (PMM_CNRACTION), where it reads the program's records.
Event QueueAction(HWND cnr, cnr::Action a) {
    return QueueInput(cnr, Reach::User, [a](Window& w) {
        auto* s = StateOf<cnr::ContainerState>(&w);
        return s && s->Queue(w, a);
    });
}

// A null record means no particular one; a click made this way counts as a click on empty space.
cnr::Action On(cnr::Act kind, const RECORDCORE* record) {
    cnr::Action a;
    a.kind = kind;
    a.rec = record;
    return a;
}

cnr::Action At(cnr::Act kind, LONG x, LONG y) {
    cnr::Action a;
    a.kind = kind;
    a.byPoint = true;
    a.at = POINTL{x, y};
    return a;
}

// A drag engine's message to the container (the point in its coordinates).
Event PostDrag(HWND cnr, ULONG msg, PDRAGINFO info, LONG x, LONG y) {
    return QueueInput(cnr, Reach::User, [=](Window& w) {
        if (!StateOf<cnr::ContainerState>(&w)) return false;
        POINTL d = cnr::LockedToDesktop(w, POINTL{x, y});
        return LockedPost(&w, msg, MPFROMP(info), MPFROM2SHORT(USHORT(SHORT(d.x)), USHORT(SHORT(d.y))));
    });
}

}  // namespace

Event ClickRecord(HWND cnr, const RECORDCORE* record, USHORT keys) {
    cnr::Action a = On(cnr::Act::Click, record);
    a.keys = keys & (KC_SHIFT | KC_CTRL);
    return QueueAction(cnr, std::move(a));
}

Event DoubleClickRecord(HWND cnr, const RECORDCORE* record) {
    return QueueAction(cnr, On(cnr::Act::DoubleClick, record));
}

Event DoubleClickAt(HWND cnr, LONG x, LONG y) {
    return QueueAction(cnr, At(cnr::Act::DoubleClick, x, y));
}

Event ContextMenuOnRecord(HWND cnr, const RECORDCORE* record) {
    return QueueAction(cnr, On(cnr::Act::ContextMenu, record));
}

Event ContextMenuAt(HWND cnr, LONG x, LONG y) {
    return QueueAction(cnr, At(cnr::Act::ContextMenu, x, y));
}

Event DragRecord(HWND cnr, const RECORDCORE* record) {
    return QueueAction(cnr, On(cnr::Act::Drag, record));
}

Event DragAt(HWND cnr, LONG x, LONG y) {
    return QueueAction(cnr, At(cnr::Act::Drag, x, y));
}

Event SelectAllRecords(HWND cnr) {
    return QueueAction(cnr, On(cnr::Act::SelectAll, nullptr));
}

Event DeselectAllRecords(HWND cnr) {
    return QueueAction(cnr, On(cnr::Act::DeselectAll, nullptr));
}

Event BeginRecordEdit(HWND cnr, const RECORDCORE* record, LONG column) {
    cnr::Action a = On(cnr::Act::BeginEdit, record);
    a.column = column;
    return QueueAction(cnr, std::move(a));
}

Event EndRecordEdit(HWND cnr, bool keep) {
    cnr::Action a = On(cnr::Act::EndEdit, nullptr);
    a.accept = keep;
    return QueueAction(cnr, std::move(a));
}

Event ScrollContainer(HWND cnr, LONG dx, LONG dy) {
    cnr::Action a = On(cnr::Act::Scroll, nullptr);
    a.dx = dx;
    a.dy = dy;
    return QueueAction(cnr, std::move(a));
}

Event DragOverContainer(HWND cnr, PDRAGINFO info, LONG x, LONG y) {
    return PostDrag(cnr, DM_DRAGOVER, info, x, y);
}

Event DragLeaveContainer(HWND cnr, PDRAGINFO info) {
    return PostDrag(cnr, DM_DRAGLEAVE, info, 0, 0);
}

Event DropOnContainer(HWND cnr, PDRAGINFO info, LONG x, LONG y) {
    return PostDrag(cnr, DM_DROP, info, x, y);
}

}  // namespace input
}  // namespace os2::pm
