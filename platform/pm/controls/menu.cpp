// Menus (WC_MENU): menu bars, pop-up menus and system menus over a list
// of items; a submenu is a menu window of its own, a child of the menu that
// holds its item.
#include "pm/controls/menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pm/controls/control.h"
#include "pm/pminput.h"
#include "pm/resources/registry.h"

namespace os2::pm {
namespace {

// MENUITEM has no room for the text, so the entry keeps its own copy beside it. The entry's index
// in MenuState::items is its place in the menu, and item.iPosition repeats that index.
struct MenuEntry {
    MENUITEM item{};
    std::string text;
};

// The three popup fields join two sides. WinPopupMenu sets them up and waits on them, while
// ChooseMenuItem and DismissMenu fill them in from queued input. Each side touches them only with
// the lock held.
struct MenuState final : ControlState {
    std::vector<MenuEntry> items;
    bool popupActive = false;  // WinPopupMenu runs it now
    bool popupEnded = false;   // the user chose or dismissed: the pop-up's loop ends
    ULONG popupChoice = 0;     // 0: dismissed without a choice

    ULONG DialogCode(const Window&) const override { return kDlgMenu; }
    ControlSnapshot Snapshot(const Window&) const override {
        MenuSnapshot s;
        for (const MenuEntry& e : items)
            s.items.push_back(
                MenuItemSnapshot{e.item.id, e.text, e.item.afStyle, e.item.afAttribute, e.item.hwndSubMenu});
        s.popupActive = popupActive;
        return s;
    }
};

// A program may set any window as an item's submenu (MM_SETITEM), the
// menu itself or one above it included: the search goes no deeper than a
// template may nest.
HWND LockedMenuHoldingFrom(HWND menu, USHORT id, MenuEntry** entry, int depth) {
    auto* s = StateOf<MenuState>(LockedFind(menu));
    // The top menu counts as depth 1, as in AddItems, so every level a template can build is
    // reached. Submenus that lead back to each other end here too.
    if (!s || depth > OS2_MENU_MAX_DEPTH) return 0;
    // The menu's own items are all tried before any submenu, so an id used on both levels means
    // the outer item. The pointer given back points into the vector: it holds only under the lock
    // and until the next insertion.
    for (MenuEntry& e : s->items) {
        if (e.item.id == id) {
            if (entry) *entry = &e;
            return menu;
        }
    }
    for (MenuEntry& e : s->items)
        if (e.item.hwndSubMenu && e.item.hwndSubMenu != menu)
            if (HWND h = LockedMenuHoldingFrom(e.item.hwndSubMenu, id, entry, depth + 1)) return h;
    return 0;
}

// The item id in menu (or its submenus): the menu window holding it.
HWND LockedMenuHolding(HWND menu, USHORT id, MenuEntry** entry) {
    return LockedMenuHoldingFrom(menu, id, entry, 1);
}

// The entry for (id, include submenus) of an MM_* message.
MenuEntry* LockedEntry(HWND menu, MPARAM mp1) {
    // The low half of mp1 is the item's id. A high half other than zero extends the search to the
    // submenus.
    USHORT id = SHORT1FROMMP(mp1);
    bool deep = SHORT2FROMMP(mp1) != 0;
    MenuEntry* e = nullptr;
    if (deep) return LockedMenuHolding(menu, id, &e) ? e : nullptr;
    auto* s = StateOf<MenuState>(LockedFind(menu));
    if (!s) return nullptr;
    for (MenuEntry& m : s->items)
        if (m.item.id == id) return &m;
    return nullptr;
}

// Valid when the item and every menu above it up to the top are enabled.
bool LockedItemValid(HWND menu, USHORT id) {
    MenuEntry* e = nullptr;
    // The search here always includes submenus, and the window found is where the climb starts.
    HWND holder = LockedMenuHolding(menu, id, &e);
    if (!holder || (e->item.afAttribute & MIA_DISABLED)) return false;
    // Climbs by parent windows. For an item in submenu B of menu A, h starts as B, A's item that
    // opens B is checked, then h becomes A and the loop ends. A parent that is no menu, met before
    // the top, makes the item invalid.
    for (HWND h = holder; h != menu;) {
        Window* w = LockedFind(h);
        if (!w) return false;
        HWND parent = w->parent;
        auto* ps = StateOf<MenuState>(LockedFind(parent));
        if (!ps) return false;
        for (MenuEntry& pe : ps->items)
            if (pe.item.hwndSubMenu == h && (pe.item.afAttribute & MIA_DISABLED)) return false;
        h = parent;
    }
    return true;
}

// Takes the lock itself, so MenuProc and AddItems call it without holding it. The result is the
// index the item took, or MIT_ERROR when the window has no menu state.
SHORT InsertItem(HWND menu, const MENUITEM& mi, const char* text) {
    std::lock_guard lk(TheCore().mu);
    auto* s = StateOf<MenuState>(LockedFind(menu));
    if (!s) return MIT_ERROR;
    MenuEntry e{mi, (text && !(mi.afStyle & MIS_SEPARATOR)) ? text : ""};
    // A negative position, or one past the end, appends. With three items, 1 puts the new one
    // second, while 7 becomes 3.
    size_t pos =
        (mi.iPosition < 0 || size_t(mi.iPosition) > s->items.size()) ? s->items.size() : size_t(mi.iPosition);
    e.item.iPosition = SHORT(pos);
    s->items.insert(s->items.begin() + pos, e);
    // The items behind the new one have moved up by one, so all are renumbered.
    // MM_ITEMPOSITIONFROMID answers from iPosition and relies on this.
    for (size_t i = 0; i < s->items.size(); ++i) s->items[i].item.iPosition = SHORT(i);
    LockedNotify(menu, (ChangeKind::ControlState));
    return SHORT(pos);
}

// Each message that reads or changes the items holds the lock for its own case only.
// WinDefWindowProc is called without it.
MRESULT MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case MM_INSERTITEM: {
            auto* mi = static_cast<PMENUITEM>(mp1);
            if (!mi) return MRFROMSHORT(USHORT(MIT_ERROR));
            return MRFROMSHORT(USHORT(InsertItem(hwnd, *mi, static_cast<const char*>(mp2))));
        }
        case MM_QUERYITEM: {
            auto* out = static_cast<PMENUITEM>(mp2);
            std::lock_guard lk(TheCore().mu);
            MenuEntry* e = LockedEntry(hwnd, mp1);
            if (!e || !out) return MRFROMLONG(FALSE);
            *out = e->item;
            return MRFROMLONG(TRUE);
        }
        case MM_SETITEM: {
            auto* in = static_cast<PMENUITEM>(mp2);
            if (!in) return MRFROMLONG(FALSE);
            std::lock_guard lk(TheCore().mu);
            // The item is found by the id inside the structure; mp1 only says whether submenus are
            // searched.
            MenuEntry* e = LockedEntry(hwnd, MPFROM2SHORT(in->id, SHORT2FROMMP(mp1)));
            if (!e) return MRFROMLONG(FALSE);
            // The id and iPosition are left alone, so this message can't move an item or break the
            // numbering.
            e->item.afStyle = in->afStyle;
            e->item.afAttribute = in->afAttribute;
            e->item.hItem = in->hItem;
            // A zero handle keeps the submenu the item already has.
            if (in->hwndSubMenu) e->item.hwndSubMenu = in->hwndSubMenu;
            LockedNotify(hwnd, (ChangeKind::ControlState));
            return MRFROMLONG(TRUE);
        }
        case MM_SETITEMTEXT: {
            std::lock_guard lk(TheCore().mu);
            // The search always includes submenus, whatever the high half of mp1 holds. The text
            // queries below do the same, since there that half is the buffer's size or unused.
            MenuEntry* e = LockedEntry(hwnd, MPFROM2SHORT(SHORT1FROMMP(mp1), TRUE));
            if (!e) return MRFROMLONG(FALSE);
            e->text = mp2 ? static_cast<const char*>(mp2) : "";
            LockedNotify(hwnd, (ChangeKind::ControlState));
            return MRFROMLONG(TRUE);
        }
        case MM_QUERYITEMTEXT: {
            auto* buf = static_cast<char*>(mp2);
            SHORT cch = SHORT(SHORT2FROMMP(mp1));
            std::lock_guard lk(TheCore().mu);
            MenuEntry* e = LockedEntry(hwnd, MPFROM2SHORT(SHORT1FROMMP(mp1), TRUE));
            if (!buf || cch < 1) return nullptr;
            // The buffer is ended first, so an unknown id leaves the caller an empty string.
            buf[0] = '\0';
            if (!e) return nullptr;
            // One byte is kept for the ending null: with cch 5, "Options" gives "Opti" and the
            // result 4.
            size_t n = std::min<size_t>(e->text.size(), size_t(cch - 1));
            std::memcpy(buf, e->text.data(), n);
            buf[n] = '\0';
            return MRFROMSHORT(USHORT(n));
        }
        case MM_QUERYITEMTEXTLENGTH: {
            std::lock_guard lk(TheCore().mu);
            MenuEntry* e = LockedEntry(hwnd, MPFROM2SHORT(SHORT1FROMMP(mp1), TRUE));
            return e ? MRFROMSHORT(USHORT(e->text.size())) : nullptr;
        }
        case MM_SETITEMATTR: {
            USHORT mask = SHORT1FROMMP(mp2), value = SHORT2FROMMP(mp2);
            std::lock_guard lk(TheCore().mu);
            MenuEntry* e = LockedEntry(hwnd, mp1);
            if (!e) return MRFROMLONG(FALSE);
            // Only the bits in mask change. Attribute 5 with mask 3 and value 2 keeps 4 and
            // becomes 6.
            e->item.afAttribute = USHORT((e->item.afAttribute & ~mask) | (value & mask));
            LockedNotify(hwnd, (ChangeKind::ControlState));
            return MRFROMLONG(TRUE);
        }
        case MM_QUERYITEMATTR: {
            USHORT mask = SHORT1FROMMP(mp2);
            std::lock_guard lk(TheCore().mu);
            MenuEntry* e = LockedEntry(hwnd, mp1);
            return e ? MRFROMSHORT(USHORT(e->item.afAttribute & mask)) : nullptr;
        }
        case MM_ISITEMVALID: {
            std::lock_guard lk(TheCore().mu);
            MenuEntry* e = LockedEntry(hwnd, mp1);
            if (!e) return MRFROMLONG(FALSE);
            // LockedEntry has already applied the caller's choice about submenus, which
            // LockedItemValid doesn't know. Both try the menu's own items first, so they agree on
            // the item.
            return MRFROMLONG(LockedItemValid(hwnd, SHORT1FROMMP(mp1)) ? TRUE : FALSE);
        }
        case MM_QUERYITEMCOUNT: {
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<MenuState>(LockedFind(hwnd));
            return s ? MRFROMSHORT(USHORT(s->items.size())) : nullptr;
        }
        case MM_ITEMIDFROMPOSITION: {
            std::lock_guard lk(TheCore().mu);
            auto* s = StateOf<MenuState>(LockedFind(hwnd));
            SHORT pos = SHORT(SHORT1FROMMP(mp1));
            if (!s || pos < 0 || size_t(pos) >= s->items.size()) return MRFROMSHORT(USHORT(MIT_ERROR));
            return MRFROMSHORT(s->items[size_t(pos)].item.id);
        }
        case MM_ITEMPOSITIONFROMID: {
            std::lock_guard lk(TheCore().mu);
            // Submenus are left out, because a position means something only within the menu
            // asked.
            MenuEntry* e = LockedEntry(hwnd, MPFROM2SHORT(SHORT1FROMMP(mp1), FALSE));
            return MRFROMSHORT(USHORT(e ? e->item.iPosition : MIT_NONE));
        }
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Builds depth first: a submenu is filled before the item that opens it is inserted. On false the
// part already built stays, and CreateMenuFromTemplate destroys it with the top menu.
bool AddItems(HWND menu, HWND owner, std::span<const MenuItemTemplate> items, int depth) {
    if (depth > OS2_MENU_MAX_DEPTH) return false;
    for (const MenuItemTemplate& t : items) {
        MENUITEM mi{MIT_END, t.afStyle, t.afAttribute, USHORT(t.id), 0, 0};
        // Either sign is enough: the style without any items gives an empty submenu, and items
        // without the style get the style added below.
        if ((t.afStyle & MIS_SUBMENU) || !t.submenu.empty()) {
            // Making the submenu a child of this menu gives LockedItemValid the chain of parents
            // it climbs. The owner is the same on all levels.
            HWND sub = CreateWindowIn(menu, WC_MENU, nullptr, 0, 0, 0, 0, 0, owner, HWND_BOTTOM, t.id,
                                      nullptr, nullptr);
            if (!sub || !AddItems(sub, owner, t.submenu, depth + 1)) return false;
            mi.afStyle |= MIS_SUBMENU;
            mi.hwndSubMenu = sub;
        }
        if (InsertItem(menu, mi, t.pszText) == MIT_ERROR) return false;
    }
    return true;
}

}  // namespace

void RegisterMenuClass() {
    RegisterControlClass<MenuState>(WC_MENU, MenuProc);
}

HWND CreateMenuFromTemplate(HWND parent, HWND owner, HMODULE hmod, ULONG idMenu) {
    const MenuTemplate* t = FindMenuTemplate(hmod, idMenu);
    if (!t) return 0;
    // A menu bar shows with its frame; a pop-up only while it runs.
    bool bar = false;
    {
        std::lock_guard lk(TheCore().mu);
        Window* p = LockedFind(parent);
        bar = p && p->isFrame;
    }
    HWND menu = CreateWindowIn(parent, WC_MENU, nullptr, bar ? WS_VISIBLE : 0, 0, 0, 0, 0, owner, HWND_TOP,
                               FID_MENU, nullptr, nullptr);
    if (!menu) return 0;
    if (!AddItems(menu, owner, t->items, 1)) {
        WinDestroyWindow(menu);
        return 0;
    }
    return menu;
}

}  // namespace os2::pm

using namespace os2::pm;

HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu) {
    EnsureStarted();
    return CreateMenuFromTemplate(hwndFrame, hwndFrame, hmod, idMenu);
}

// Returns only when the pop-up has ended, and TRUE also when it was dismissed. The choice reaches
// the owner as a message, not as the result.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG, ULONG) {
    POINTL pt{x, y};
    WinMapWindowPoints(hwndParent, HWND_DESKTOP, &pt, 1);
    USHORT menuId;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwndMenu);
        auto* s = StateOf<MenuState>(w);
        // The loop below runs on the calling thread, so the menu must belong to it. A pop-up that
        // already runs is refused, as a second run would reset its fields.
        if (!s || s->popupActive || w->thread != std::this_thread::get_id()) return FALSE;
        // An owner passed in replaces the menu's owner for good; without a valid one the menu
        // keeps its own. Reading it back makes the messages below go to the owner in force.
        if (hwndOwner && LockedFind(hwndOwner)) w->owner = hwndOwner;
        hwndOwner = w->owner;
        // Set before the loop starts: input counts as a pop-up's only while popupActive is true,
        // and the cleared fields keep an earlier run from ending this one.
        s->popupActive = true;
        s->popupEnded = false;
        s->popupChoice = 0;
        menuId = USHORT(w->id);
        // The pop-up lies on the desktop at the point asked for.
        w->x = pt.x;
        w->y = pt.y;
        w->style |= WS_VISIBLE;
        LockedNotify(hwndMenu, (ChangeKind::Shown));
    }
    // Called with the lock let go, since an owner that answers by changing items sends MM_*
    // messages, which take the lock.
    if (hwndOwner) Notify(hwndOwner, WM_INITMENU, MPFROMSHORT(menuId), MPFROMHWND(hwndMenu));
    RunModalLoop(hwndMenu, [](Window& w) {
        auto* s = StateOf<MenuState>(&w);
        // A menu that loses its state while it runs ends the loop as well.
        return !s || s->popupEnded;
    });
    ULONG choice = 0;
    {
        std::lock_guard lk(TheCore().mu);
        // Looked up again, because the window may have been destroyed during the loop. The choice
        // then stays 0 and no command is posted.
        Window* w = LockedFind(hwndMenu);
        if (auto* s = StateOf<MenuState>(w)) {
            choice = s->popupChoice;
            s->popupActive = false;
            w->style &= ~ULONG(WS_VISIBLE);
            LockedNotify(hwndMenu, (ChangeKind::Hidden));
        }
    }
    if (hwndOwner && choice)
        WinPostMsg(hwndOwner, WM_COMMAND, MPFROMSHORT(USHORT(choice)), MPFROM2SHORT(CMDSRC_MENU, TRUE));
    if (hwndOwner) Notify(hwndOwner, WM_MENUEND, MPFROMSHORT(menuId), MPFROMHWND(hwndMenu));
    return TRUE;
}

namespace os2::pm::input {

// A pop-up that runs takes the choice and ends; a menu bar's item becomes a
// command posted to the menu's owner.
Event ChooseMenuItem(HWND menu, USHORT id) {
    // The function runs with the lock held, and false means the menu did not take the input. The
    // handle and id are captured by value, so they outlast this call.
    return QueueInput(menu, Reach::Any, [menu, id](Window& w) {
        auto* s = StateOf<MenuState>(&w);
        if (!s) return false;
        // This must come before e is used: true means the id was found, so the same search below
        // sets e.
        if (!LockedItemValid(menu, id)) return false;
        MenuEntry* e = nullptr;
        LockedMenuHolding(menu, id, &e);
        if (e->item.afStyle & (MIS_SUBMENU | MIS_SEPARATOR | MIS_STATIC)) return false;
        // The state is that of the menu passed in, so a choice in a submenu of a pop-up has to
        // name the pop-up's top menu.
        if (s->popupActive) {
            s->popupChoice = id;
            s->popupEnded = true;
            // The modal loop has to wake to test popupEnded again.
            LockedWake(&w);
            return true;
        }
        // Asked only of a menu that isn't running as a pop-up; the branch above has already
        // returned for one that is.
        if (!LockedReachable(&w)) return false;
        Window* o = LockedFind(w.owner);
        if (!o) return false;
        // MIS_SYSCOMMAND is tested first, so it wins when an item has both styles.
        ULONG msg = (e->item.afStyle & MIS_SYSCOMMAND) ? WM_SYSCOMMAND
                    : (e->item.afStyle & MIS_HELP)     ? WM_HELP
                                                       : WM_COMMAND;
        return LockedPost(o, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, TRUE));
    });
}

Event DismissMenu(HWND menu) {
    return QueueInput(menu, Reach::Any, [](Window& w) {
        auto* s = StateOf<MenuState>(&w);
        if (!s || !s->popupActive) return false;
        s->popupEnded = true;
        // Also drops a choice made just before that the loop has not yet picked up.
        s->popupChoice = 0;
        LockedWake(&w);
        return true;
    });
}

}  // namespace os2::pm::input
