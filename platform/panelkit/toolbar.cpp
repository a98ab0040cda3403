// The toolbar ("WC_TOOLBAR"): items (control windows and separators) in
// groups, laid out in its child window TOOLBAR_ITEMS_ID along the top of
// its parent or, once the user has moved it there, down its left side.
#include <algorithm>
#include <string>
#include <vector>

#include "panelkit/classes.h"
#include "panelkit/panelkit.h"
#include "pm/controls/control.h"
#include "pm/pminput.h"

namespace os2::panelkit {
namespace {

using namespace os2::pm;

constexpr char kAreaClass[] = "PanelkitToolbarArea";
// Pixels around the items, between two items of a row and between rows.
constexpr LONG kMargin = 5;
constexpr LONG kGap = 2;
constexpr LONG kRowGap = 2;
// What a toolbar takes without creation data.
constexpr LONG kDefaultSeparatorGap = 8;
constexpr ULONG kDefaultTooltipDelay = 500;
// Item sizes beyond this are no toolbar's.
constexpr ULONG kMaxItemSide = 4096;

struct Item {
    ULONG id = 0;
    bool separator = false;
    ULONG group = 0;
    LONG width = 0, height = 0;  // as added (a separator's are its gap)
    HWND window = 0;
    std::string tooltip;
    LONG x = 0, y = 0, cx = 0, cy = 0;  // where the last layout put it, in the area
};

struct ToolbarState final : ControlState {
    std::vector<Item> items;
    ULONG flags = 0;
    HWND area = 0;
    LONG separatorGap = kDefaultSeparatorGap;
    ULONG tooltipDelay = kDefaultTooltipDelay;
    // The record of TBN_LAYOUTCHANGED: the toolbar's own, filled anew for
    // each notification on the toolbar's thread.
    ToolbarNotifyInfo notice{};

    ControlSnapshot Snapshot(const Window&) const override {
        ToolbarSnapshot s;
        for (const Item& i : items)
            s.items.push_back(
                ToolbarItemSnapshot{i.id, i.separator, i.group, i.window, i.tooltip, i.x, i.y, i.cx, i.cy});
        s.flags = flags;
        s.area = area;
        s.separatorGap = separatorGap;
        s.tooltipDelay = tooltipDelay;
        return s;
    }
};

struct Placement {
    HWND window;
    LONG x, y, cx, cy;
};

// Lays the items out for a parent of parentCx x parentCy: fills each item's
// rectangle, gives the toolbar's own (in the parent) and the windows to
// move. Items go along the row (down the column when vertical) group by
// group; a group that does not fit in what is left of the row starts the
// next one.
std::vector<Placement> LockedLayout(ToolbarState& s, LONG parentCx, LONG parentCy, Placement* bar) {
    bool vertical = (s.flags & TBF_VERTICAL) != 0;
    LONG extent = vertical ? parentCy : parentCx;
    auto along = [&](const Item& i) {
        return i.separator ? s.separatorGap : (vertical ? i.height : i.width);
    };
    LONG thick = 0;
    for (const Item& i : s.items)
        if (!i.separator) thick = std::max(thick, vertical ? i.width : i.height);

    std::vector<LONG> rowOf(s.items.size()), posOf(s.items.size());
    LONG row = 0, pos = kMargin;
    for (size_t start = 0; start < s.items.size();) {
        size_t end = start;
        LONG run = 0;
        while (end < s.items.size() && s.items[end].group == s.items[start].group) {
            run += along(s.items[end]) + (end > start ? kGap : 0);
            ++end;
        }
        if (pos > kMargin && pos + run > extent - kMargin) {
            ++row;
            pos = kMargin;
        }
        for (size_t k = start; k < end; ++k) {
            rowOf[k] = row;
            posOf[k] = pos;
            pos += along(s.items[k]) + kGap;
        }
        start = end;
    }
    LONG rows = s.items.empty() ? 0 : row + 1;
    LONG total = 2 * kMargin + rows * thick + std::max<LONG>(rows - 1, 0) * kRowGap;

    std::vector<Placement> moves;
    for (size_t k = 0; k < s.items.size(); ++k) {
        Item& i = s.items[k];
        LONG a = along(i);
        LONG rowStart = kMargin + rowOf[k] * (thick + kRowGap);  // from the top, or from the left
        if (!vertical) {
            LONG rowTop = total - rowStart;
            i.x = posOf[k];
            i.cx = a;
            i.cy = i.separator ? thick : i.height;
            i.y = rowTop - thick + (thick - i.cy) / 2;
        } else {
            i.cx = i.separator ? thick : i.width;
            i.x = rowStart + (thick - i.cx) / 2;
            i.cy = a;
            i.y = extent - posOf[k] - a;
        }
        if (i.window) moves.push_back(Placement{i.window, i.x, i.y, i.cx, i.cy});
    }
    *bar =
        vertical ? Placement{0, 0, 0, total, parentCy} : Placement{0, 0, parentCy - total, parentCx, total};
    return moves;
}

// Sizes and places the toolbar and its items for its parent's size.
void Recalc(HWND hwnd) {
    HWND parent = WinQueryWindow(hwnd, QW_PARENT);
    SWP p{};
    if (!parent || !WinQueryWindowPos(parent, &p)) return;
    Placement bar{};
    std::vector<Placement> moves;
    if (!WithState<ToolbarState>(hwnd, [&](ToolbarState& s, Window& w) {
            moves = LockedLayout(s, p.cx, p.cy, &bar);
            LockedNotify(w.handle, ChangeKind::ControlState);
        }))
        return;
    WinSetWindowPos(hwnd, 0, bar.x, bar.y, bar.cx, bar.cy, SWP_MOVE | SWP_SIZE);
    for (const Placement& m : moves) WinSetWindowPos(m.window, 0, m.x, m.y, m.cx, m.cy, SWP_MOVE | SWP_SIZE);
}

MRESULT AddItem(HWND hwnd, const ToolbarItemDesc* desc, const ToolbarControlDesc* ctl) {
    if (!desc || desc->width > kMaxItemSide || desc->height > kMaxItemSide) return MRFROMLONG(FALSE);
    bool separator = (desc->flags & TBIF_SEPARATOR) == TBIF_SEPARATOR;
    if (!separator && (!ctl || !ctl->pszClass)) return MRFROMLONG(FALSE);
    HWND area = 0, owner = 0;
    WithState<ToolbarState>(hwnd, [&](ToolbarState& s, Window& w) {
        area = s.area;
        // The items' commands go where the toolbar's notifications go.
        owner = w.owner ? w.owner : w.parent;
    });
    if (!area) return MRFROMLONG(FALSE);
    Item item;
    item.id = desc->id;
    item.separator = separator;
    item.group = desc->group;
    item.width = LONG(desc->width);
    item.height = LONG(desc->height);
    if (!separator) {
        item.window = WinCreateWindow(area, ctl->pszClass, ctl->pszText, ctl->style, 0, 0, item.width,
                                      item.height, owner, HWND_BOTTOM, desc->id, nullptr, nullptr);
        if (!item.window) return MRFROMLONG(FALSE);
    }
    return MRFROMLONG(WithState<ToolbarState>(hwnd, [&](ToolbarState& s, Window& w) {
        size_t at = desc->position < 0 ? s.items.size() : std::min(size_t(desc->position), s.items.size());
        s.items.insert(s.items.begin() + long(at), std::move(item));
        LockedNotify(w.handle, ChangeKind::ControlState);
    }));
}

// The user moved the toolbar to the left side or to the top: lay it out
// there and tell the owner, with the toolbar's new area.
void Dock(HWND hwnd, bool vertical) {
    bool moved = false;
    WithState<ToolbarState>(hwnd, [&](ToolbarState& s, Window& w) {
        ULONG flags = vertical ? (s.flags | TBF_VERTICAL) : (s.flags & ~TBF_VERTICAL);
        moved = flags != s.flags;
        s.flags = flags;
        if (moved) LockedNotify(w.handle, ChangeKind::ControlState);
    });
    if (!moved) return;
    Recalc(hwnd);
    HWND owner = 0;
    ToolbarNotifyInfo* notice = nullptr;
    USHORT id = 0;
    WithState<ToolbarState>(hwnd, [&](ToolbarState& s, Window& w) {
        s.notice = ToolbarNotifyInfo{};
        s.notice.rclArea = RECTL{w.x, w.y, w.x + w.cx, w.y + w.cy};
        s.notice.flags = s.flags;
        notice = &s.notice;
        owner = w.owner;
        id = USHORT(w.id);
    });
    if (owner) Notify(owner, WM_CONTROL, MPFROM2SHORT(id, TBN_LAYOUTCHANGED), notice);
}

MRESULT ToolbarProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CREATE: {
            // Three 16-bit words: the record's size, the separators' gap and
            // the tool tips' delay.
            const auto* data = static_cast<const ToolbarCreateData*>(mp1);
            SWP me{};
            WinQueryWindowPos(hwnd, &me);
            HWND area = WinCreateWindow(hwnd, kAreaClass, "", WS_VISIBLE, 0, 0, me.cx, me.cy, hwnd, HWND_TOP,
                                        TOOLBAR_ITEMS_ID, nullptr, nullptr);
            if (!area) return MRFROMLONG(TRUE);
            WithState<ToolbarState>(hwnd, [&](ToolbarState& s, Window&) {
                s.area = area;
                if (data && data->cb >= sizeof(ToolbarCreateData)) {
                    s.separatorGap = std::min<LONG>(data->value1, LONG(kMaxItemSide));
                    s.tooltipDelay = data->value2;
                }
            });
            return nullptr;
        }
        case WM_SIZE: {
            HWND area = WinWindowFromID(hwnd, TOOLBAR_ITEMS_ID);
            if (area)
                WinSetWindowPos(area, 0, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2), SWP_MOVE | SWP_SIZE);
            return nullptr;
        }
        case TBM_RECALC:
            Recalc(hwnd);
            return MRFROMLONG(TRUE);
        case TBM_QUERYFLAGS:
            return WithState<ToolbarState>(hwnd,
                                           [](ToolbarState& s, Window&) { return MRFROMLONG(s.flags); });
        case TBM_ADDITEM:
            return AddItem(hwnd, static_cast<const ToolbarItemDesc*>(mp1),
                           static_cast<const ToolbarControlDesc*>(mp2));
        case TBM_SETTOOLTIP: {
            ULONG id = LONGFROMMP(mp1);
            const char* text = static_cast<const char*>(mp2);
            return WithState<ToolbarState>(hwnd, [&](ToolbarState& s, Window& w) {
                auto it =
                    std::find_if(s.items.begin(), s.items.end(), [&](const Item& i) { return i.id == id; });
                if (it == s.items.end()) return MRFROMLONG(FALSE);
                it->tooltip = text ? text : "";
                LockedNotify(w.handle, ChangeKind::ControlState);
                return MRFROMLONG(TRUE);
            });
        }
        case PKM_DOCK:
            Dock(hwnd, LONGFROMMP(mp1) != 0);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

MRESULT AreaProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void RegisterToolbarClasses() {
    RegisterControlClass<ToolbarState>(WC_TOOLBAR, ToolbarProc);
    RegisterStdClass(kAreaClass, AreaProc, 0, 0);
}

}  // namespace os2::panelkit

namespace os2::pm::input {

Event DockToolbar(HWND toolbar, bool vertical) {
    return QueueInput(toolbar, os2::pm::Reach::User, [vertical](Window& w) {
        if (!StateOf<os2::panelkit::ToolbarState>(&w)) return false;
        return LockedPost(&w, os2::panelkit::PKM_DOCK, MPFROMLONG(vertical ? TRUE : FALSE), nullptr);
    });
}

}  // namespace os2::pm::input
