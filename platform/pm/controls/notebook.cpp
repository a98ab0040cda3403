// Notebooks (WC_NOTEBOOK): pages in book order, major and minor, each with
// a tab text, a status line text and a page window. The notebook makes
// itself the parent of each page window, lays it on its page area (sized
// to it with BKA_AUTOPAGESIZE, again whenever the notebook is sized) and
// shows only the page turned to. Its owner hears of every turn, the first
// page's insertion included, with BKN_PAGESELECTED naming the page left
// and the page turned to.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "pm/controls/control.h"
#include "pm/pminput.h"

namespace os2::pm {
namespace {

// The notebook's own message, below WM_USER: the user turned the notebook
// (mp1 the page left, mp2 the page turned to); the notebook's thread shows
// the page and tells the owner.
constexpr ULONG PMM_BOOK_TURNED = 0x0FE8;

// Frame of the notebook and the back pages of the classic look, in pixels.
constexpr LONG kBorder = 4;
constexpr LONG kBackPages = 6;

struct Page {
    ULONG id = 0;
    USHORT style = 0;  // BKA_*
    std::string tab;
    std::string status;
    HWND window = 0;
    ULONG data = 0;  // BKM_SETPAGEDATA
};

// Page ids are unique across all notebooks, so that an id of one notebook
// never names a page of another. Guarded by the window manager's lock.
ULONG gNextPageId = 0x00010001;

// The records of turns told to an owner on another thread: the message
// is read there later, so its record must stay. They stay for the
// process's life (owners on another thread are rare: dialogs own their
// notebooks). Guarded by the lock; a deque keeps their addresses.
std::deque<PAGESELECTNOTIFY> gAcrossThreads;

bool Empty(const RECTL& r) {
    return r.xRight <= r.xLeft || r.yTop <= r.yBottom;
}

bool Inside(const RECTL& r, POINTL p) {
    return p.x >= r.xLeft && p.x < r.xRight && p.y >= r.yBottom && p.y < r.yTop;
}

struct Layout {
    RECTL page{};
    RECTL status{};
    RECTL previous{};
    RECTL next{};
    std::vector<RECTL> tabs;  // by page index; empty: no tab shown
};

struct NotebookState final : ControlState {
    std::vector<Page> pages;
    ULONG top = 0;  // the page turned to
    SIZEL majorTab{80, 24};
    SIZEL minorTab{80, 24};
    SIZEL pageButton{21, 21};
    SIZEL lastArea{};  // the page area's size when the owner last heard of it

    int IndexOf(ULONG id) const {
        if (id == 0) return -1;
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i].id == id) return int(i);
        return -1;
    }
    Page* Find(ULONG id) {
        int i = IndexOf(id);
        return i < 0 ? nullptr : &pages[size_t(i)];
    }

    // Where everything lies in a notebook of this style and size.
    Layout Lay(ULONG style, LONG cx, LONG cy) const {
        Layout l;
        bool tabbed = (style & BKS_TABBEDDIALOG) != 0;
        ULONG side = (style & BKS_MAJORTABTOP)      ? BKS_MAJORTABTOP
                     : (style & BKS_MAJORTABBOTTOM) ? BKS_MAJORTABBOTTOM
                     : (style & BKS_MAJORTABLEFT)   ? BKS_MAJORTABLEFT
                                                    : BKS_MAJORTABRIGHT;
        // The status line and the arrows run along the bottom.
        LONG row = pageButton.cy;
        l.status =
            RECTL{kBorder, kBorder, std::max<LONG>(kBorder, cx - kBorder - 2 * pageButton.cx), kBorder + row};
        l.previous = RECTL{l.status.xRight, kBorder, l.status.xRight + pageButton.cx, kBorder + row};
        l.next = RECTL{l.previous.xRight, kBorder, l.previous.xRight + pageButton.cx, kBorder + row};
        RECTL r{kBorder, kBorder + row, cx - kBorder, cy - kBorder};
        if (!tabbed) {
            ULONG back = style & (BKS_BACKPAGESBR | BKS_BACKPAGESBL | BKS_BACKPAGESTR | BKS_BACKPAGESTL);
            if (!back) back = BKS_BACKPAGESBR;
            if (back & (BKS_BACKPAGESBR | BKS_BACKPAGESTR)) r.xRight -= kBackPages;
            if (back & (BKS_BACKPAGESBL | BKS_BACKPAGESTL)) r.xLeft += kBackPages;
            if (back & (BKS_BACKPAGESBR | BKS_BACKPAGESBL)) r.yBottom += kBackPages;
            if (back & (BKS_BACKPAGESTR | BKS_BACKPAGESTL)) r.yTop -= kBackPages;
            // Minor tabs stand across from the major ones' direction.
            if (side == BKS_MAJORTABTOP || side == BKS_MAJORTABBOTTOM)
                r.xRight -= minorTab.cx;
            else
                r.yBottom += minorTab.cy;
        }
        if (side == BKS_MAJORTABTOP) r.yTop -= majorTab.cy;
        if (side == BKS_MAJORTABBOTTOM) r.yBottom += majorTab.cy;
        if (side == BKS_MAJORTABLEFT) r.xLeft += majorTab.cx;
        if (side == BKS_MAJORTABRIGHT) r.xRight -= majorTab.cx;
        r.xRight = std::max(r.xRight, r.xLeft);
        r.yTop = std::max(r.yTop, r.yBottom);
        l.page = r;

        // The section of the page turned to: from its major page to the next.
        int topIndex = IndexOf(top);
        size_t sectionStart = 0, sectionEnd = pages.size();
        if (topIndex >= 0) {
            for (int i = topIndex; i >= 0; --i)
                if (pages[size_t(i)].style & BKA_MAJOR) {
                    sectionStart = size_t(i);
                    break;
                }
            for (size_t i = size_t(topIndex) + 1; i < pages.size(); ++i)
                if (pages[i].style & BKA_MAJOR) {
                    sectionEnd = i;
                    break;
                }
        }
        l.tabs.assign(pages.size(), RECTL{});
        LONG majors = 0, minors = 0;
        for (size_t i = 0; i < pages.size(); ++i) {
            const Page& p = pages[i];
            if (p.style & BKA_MAJOR) {
                LONG n = majors++;
                if (side == BKS_MAJORTABTOP)
                    l.tabs[i] = RECTL{r.xLeft + n * majorTab.cx, r.yTop, r.xLeft + (n + 1) * majorTab.cx,
                                      r.yTop + majorTab.cy};
                else if (side == BKS_MAJORTABBOTTOM)
                    l.tabs[i] = RECTL{r.xLeft + n * majorTab.cx, r.yBottom - majorTab.cy,
                                      r.xLeft + (n + 1) * majorTab.cx, r.yBottom};
                else if (side == BKS_MAJORTABLEFT)
                    l.tabs[i] = RECTL{r.xLeft - majorTab.cx, r.yTop - (n + 1) * majorTab.cy, r.xLeft,
                                      r.yTop - n * majorTab.cy};
                else
                    l.tabs[i] = RECTL{r.xRight, r.yTop - (n + 1) * majorTab.cy, r.xRight + majorTab.cx,
                                      r.yTop - n * majorTab.cy};
            } else if ((p.style & BKA_MINOR) && !tabbed && !p.tab.empty() && i >= sectionStart &&
                       i < sectionEnd) {
                LONG n = minors++;
                if (side == BKS_MAJORTABTOP || side == BKS_MAJORTABBOTTOM)
                    l.tabs[i] = RECTL{r.xRight, r.yTop - (n + 1) * minorTab.cy, r.xRight + minorTab.cx,
                                      r.yTop - n * minorTab.cy};
                else
                    l.tabs[i] = RECTL{r.xLeft + n * minorTab.cx, r.yBottom - minorTab.cy,
                                      r.xLeft + (n + 1) * minorTab.cx, r.yBottom};
            }
        }
        return l;
    }
    Layout Lay(const Window& w) const { return Lay(w.style, w.cx, w.cy); }

    // The user turns to a page: the state changes now; the notebook's
    // thread shows the page and tells the owner.
    bool UserTurns(Window& w, ULONG id) {
        if (IndexOf(id) < 0) return false;
        if (id == top) return true;
        ULONG old = top;
        top = id;
        LockedNotify(w.handle, ChangeKind::ControlState);
        LockedPost(&w, PMM_BOOK_TURNED, MPFROMLONG(old), MPFROMLONG(id));
        return true;
    }
    // The page before or after the one turned to, in book order (0: none).
    ULONG Neighbour(int step) const {
        int i = IndexOf(top) + step;
        return IndexOf(top) >= 0 && i >= 0 && size_t(i) < pages.size() ? pages[size_t(i)].id : 0;
    }

    Handled Click(Window& w, POINTL at) override {
        Layout l = Lay(w);
        for (size_t i = 0; i < pages.size(); ++i)
            if (!Empty(l.tabs[i]) && Inside(l.tabs[i], at)) {
                UserTurns(w, pages[i].id);
                return Handled::Yes;
            }
        if (Inside(l.previous, at) && Neighbour(-1)) UserTurns(w, Neighbour(-1));
        if (Inside(l.next, at) && Neighbour(1)) UserTurns(w, Neighbour(1));
        return Handled::Yes;
    }

    ControlSnapshot Snapshot(const Window& w) const override {
        Layout l = Lay(w);
        NotebookSnapshot s;
        for (size_t i = 0; i < pages.size(); ++i) {
            const Page& p = pages[i];
            s.pages.push_back(NotebookPageSnapshot{p.id, p.style, p.tab, p.status, p.window, l.tabs[i]});
        }
        s.current = top;
        s.pageArea = l.page;
        s.statusArea = l.status;
        s.previousButton = l.previous;
        s.nextButton = l.next;
        s.canPrevious = Neighbour(-1) != 0;
        s.canNext = Neighbour(1) != 0;
        s.majorTab = majorTab;
        s.minorTab = minorTab;
        s.pageButton = pageButton;
        return s;
    }
};

// Copies a text into a BOOKTEXT; its length when the record has no buffer.
MRESULT CopyText(const std::string& text, PBOOKTEXT bt) {
    if (!bt) return MRFROMLONG(ULONG(BOOKERR_INVALID_PARAMETERS));
    if (!bt->pString) return MRFROMLONG(ULONG(text.size()));
    if (bt->textLen == 0) return MRFROMLONG(0);
    size_t n = std::min<size_t>(text.size(), bt->textLen - 1);
    text.copy(bt->pString, n);
    bt->pString[n] = '\0';
    return MRFROMLONG(ULONG(n));
}

// Lays every page window on the page area and shows the page turned to
// only. Runs on the notebook's thread without the lock.
void ShowPages(HWND book) {
    struct Item {
        HWND window;
        bool autosize;
        bool shown;
    };
    std::vector<Item> items;
    RECTL area{};
    if (!WithState<NotebookState>(book, [&](NotebookState& s, Window& w) {
            area = s.Lay(w).page;
            for (const Page& p : s.pages)
                if (p.window) items.push_back({p.window, (p.style & BKA_AUTOPAGESIZE) != 0, p.id == s.top});
        }))
        return;
    // Hidden first, so two pages never show at once.
    std::stable_partition(items.begin(), items.end(), [](const Item& i) { return !i.shown; });
    for (const Item& i : items) {
        ULONG fl = SWP_MOVE | (i.autosize ? SWP_SIZE : 0) | (i.shown ? SWP_SHOW : SWP_HIDE);
        WinSetWindowPos(i.window, 0, area.xLeft, area.yBottom, area.xRight - area.xLeft,
                        area.yTop - area.yBottom, fl);
    }
}

// Tells the owner of a turn: sent on its own thread with the record on the
// stack, as PM does; posted with a record that stays to one elsewhere.
void TellSelected(HWND book, ULONG left, ULONG now) {
    HWND owner = 0;
    MPARAM mp1 = nullptr;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(book);
        Window* o = w ? LockedFind(w->owner) : nullptr;
        if (!o) return;
        mp1 = MPFROM2SHORT(USHORT(w->id), BKN_PAGESELECTED);
        if (o->thread != std::this_thread::get_id()) {
            gAcrossThreads.push_back(PAGESELECTNOTIFY{book, left, now});
            LockedPost(o, WM_CONTROL, mp1, &gAcrossThreads.back());
            return;
        }
        owner = o->handle;
    }
    PAGESELECTNOTIFY n{book, left, now};
    WinSendMsg(owner, WM_CONTROL, mp1, &n);
}

// The page area changed size: pages follow, and the owner hears of it.
void Relayout(HWND book) {
    bool resized = false;
    WithState<NotebookState>(book, [&](NotebookState& s, Window& w) {
        RECTL a = s.Lay(w).page;
        SIZEL now{a.xRight - a.xLeft, a.yTop - a.yBottom};
        resized = !s.pages.empty() && (now.cx != s.lastArea.cx || now.cy != s.lastArea.cy);
        s.lastArea = now;
        LockedNotify(w.handle, ChangeKind::ControlState);
    });
    ShowPages(book);
    if (resized) NotifyOwner(book, BKN_NEWPAGESIZE);
}

// Makes the notebook the parent of a page window.
void LockedAdopt(Window& book, HWND page) {
    Window* p = LockedFind(page);
    if (!p || p->parent == book.handle) return;
    if (Window* old = LockedFind(p->parent)) std::erase(old->children, page);
    p->parent = book.handle;
    book.children.push_back(page);
    LockedNotify(page, ChangeKind::Moved);
}

MRESULT InsertPage(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    ULONG ref = LONGFROMMP(mp1);
    USHORT style = SHORT1FROMMP(mp2), order = SHORT2FROMMP(mp2);
    bool first = false;
    ULONG id = WithState<NotebookState>(hwnd, [&](NotebookState& s, Window& w) -> ULONG {
        size_t at;
        if (order == BKA_FIRST) {
            at = 0;
        } else if (order == BKA_LAST) {
            at = s.pages.size();
        } else if (order == BKA_NEXT || order == BKA_PREV) {
            int i = s.IndexOf(ref);
            if (i < 0) return 0;
            at = size_t(i) + (order == BKA_NEXT ? 1 : 0);
        } else {
            return 0;
        }
        Page p;
        p.id = gNextPageId++;
        if (gNextPageId == 0) gNextPageId = 1;
        p.style = style;
        s.pages.insert(s.pages.begin() + long(at), p);
        first = s.top == 0;
        if (first) s.top = p.id;
        LockedNotify(w.handle, ChangeKind::ControlState);
        return p.id;
    });
    // The first page is the one shown: the owner hears of the turn to it.
    if (first) {
        Relayout(hwnd);
        TellSelected(hwnd, 0, id);
    }
    return MRFROMLONG(id);
}

MRESULT SetPageWindow(HWND hwnd, ULONG id, HWND page) {
    HWND old = 0;
    bool ok = WithState<NotebookState>(hwnd, [&](NotebookState& s, Window& w) {
        Page* p = s.Find(id);
        // A page window cannot hold its own notebook.
        if (!p || (page && (!LockedFind(page) || LockedIsWithin(hwnd, page)))) return false;
        old = p->window;
        p->window = page;
        if (page) LockedAdopt(w, page);
        for (const Page& q : s.pages)
            if (q.window == old) old = 0;  // still shown by another page
        LockedNotify(w.handle, ChangeKind::ControlState);
        return true;
    });
    if (!ok) return MRFROMLONG(FALSE);
    if (old) WinShowWindow(old, FALSE);
    ShowPages(hwnd);
    return MRFROMLONG(TRUE);
}

MRESULT TurnToPage(HWND hwnd, ULONG id) {
    ULONG old = 0;
    bool turned = false;
    bool ok = WithState<NotebookState>(hwnd, [&](NotebookState& s, Window& w) {
        if (s.IndexOf(id) < 0) return false;
        if (id != s.top) {
            old = s.top;
            s.top = id;
            turned = true;
            LockedNotify(w.handle, ChangeKind::ControlState);
        }
        return true;
    });
    if (turned) {
        ShowPages(hwnd);
        TellSelected(hwnd, old, id);
    }
    return MRFROMLONG(ok);
}

// BKM_QUERYPAGEID: the first, last, next, previous or top page, of a style
// or of any (0 when there is none).
MRESULT QueryPageId(HWND hwnd, ULONG ref, USHORT order, USHORT style) {
    return WithState<NotebookState>(hwnd, [&](NotebookState& s, Window&) {
        auto fits = [&](const Page& p) { return !style || (p.style & style & (BKA_MAJOR | BKA_MINOR)); };
        int n = int(s.pages.size());
        int from, step;
        switch (order) {
            case BKA_FIRST:
                from = 0, step = 1;
                break;
            case BKA_LAST:
                from = n - 1, step = -1;
                break;
            case BKA_NEXT:
            case BKA_PREV: {
                int i = s.IndexOf(ref);
                if (i < 0) return MRFROMLONG(ULONG(BOOKERR_INVALID_PARAMETERS));
                step = order == BKA_NEXT ? 1 : -1;
                from = i + step;
                break;
            }
            case BKA_TOP:
                return MRFROMLONG(s.top);
            default:
                return MRFROMLONG(ULONG(BOOKERR_INVALID_PARAMETERS));
        }
        for (int i = from; i >= 0 && i < n; i += step)
            if (fits(s.pages[size_t(i)])) return MRFROMLONG(s.pages[size_t(i)].id);
        return MRFROMLONG(0);
    });
}

// BKM_QUERYPAGECOUNT: the pages from a page (0: the first) up to the next
// major page (BKA_MAJOR), the next major or minor page (BKA_MINOR) or the
// end (BKA_END).
MRESULT QueryPageCount(HWND hwnd, ULONG id, USHORT kind) {
    return WithState<NotebookState>(hwnd, [&](NotebookState& s, Window&) {
        if (s.pages.empty() && id == 0) return MRFROMLONG(0);
        int start = id == 0 ? 0 : s.IndexOf(id);
        if (start < 0) return MRFROMLONG(ULONG(BOOKERR_INVALID_PARAMETERS));
        USHORT stop = kind & BKA_END     ? 0
                      : kind & BKA_MAJOR ? BKA_MAJOR
                      : kind & BKA_MINOR ? (BKA_MAJOR | BKA_MINOR)
                                         : 0;
        if (!(kind & (BKA_END | BKA_MAJOR | BKA_MINOR))) return MRFROMLONG(ULONG(BOOKERR_INVALID_PARAMETERS));
        ULONG count = 1;
        for (size_t i = size_t(start) + 1; i < s.pages.size(); ++i, ++count)
            if (stop && (s.pages[i].style & stop)) break;
        return MRFROMLONG(count);
    });
}

// BKM_CALCPAGERECT: the page area of a notebook rectangle (fPage TRUE), or
// the notebook rectangle that has this page area.
MRESULT CalcPageRect(HWND hwnd, PRECTL r, bool fromWindow) {
    if (!r) return MRFROMLONG(FALSE);
    return WithState<NotebookState>(hwnd, [&](NotebookState& s, Window& w) {
        // The margins around the page area do not depend on the size.
        RECTL a = s.Lay(w.style, 10000, 10000).page;
        LONG left = a.xLeft, bottom = a.yBottom, right = 10000 - a.xRight, top = 10000 - a.yTop;
        if (fromWindow)
            *r = RECTL{r->xLeft + left, r->yBottom + bottom, r->xRight - right, r->yTop - top};
        else
            *r = RECTL{r->xLeft - left, r->yBottom - bottom, r->xRight + right, r->yTop + top};
        return MRFROMLONG(TRUE);
    });
}

MRESULT NotebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    ULONG id = LONGFROMMP(mp1);
    auto onPage = [&](auto f) {
        return WithState<NotebookState>(hwnd, [&](NotebookState& s, Window& w) -> MRESULT {
            Page* p = s.Find(id);
            return p ? f(*p, s, w) : MRFROMLONG(ULONG(BOOKERR_INVALID_PARAMETERS));
        });
    };
    auto setText = [&](std::string Page::*field) {
        return WithState<NotebookState>(hwnd, [&](NotebookState& s, Window& w) {
            Page* p = s.Find(id);
            if (!p) return MRFROMLONG(FALSE);
            p->*field = mp2 ? static_cast<const char*>(mp2) : "";
            LockedNotify(w.handle, ChangeKind::ControlState);
            return MRFROMLONG(TRUE);
        });
    };
    switch (msg) {
        case BKM_INSERTPAGE:
            return InsertPage(hwnd, mp1, mp2);
        case BKM_SETPAGEWINDOWHWND:
            return SetPageWindow(hwnd, id, HWNDFROMMP(mp2));
        case BKM_QUERYPAGEWINDOWHWND:
            return onPage([](Page& p, NotebookState&, Window&) { return MRFROMLONG(p.window); });
        case BKM_TURNTOPAGE:
            return TurnToPage(hwnd, id);
        case BKM_QUERYPAGEID:
            return QueryPageId(hwnd, id, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
        case BKM_QUERYPAGECOUNT:
            return QueryPageCount(hwnd, id, SHORT1FROMMP(mp2));
        case BKM_QUERYPAGESTYLE:
            return onPage([](Page& p, NotebookState&, Window&) { return MRFROMLONG(p.style); });
        case BKM_SETTABTEXT:
            return setText(&Page::tab);
        case BKM_SETSTATUSLINETEXT:
            return setText(&Page::status);
        case BKM_QUERYTABTEXT:
            return onPage([&](Page& p, NotebookState&, Window&) { return CopyText(p.tab, PBOOKTEXT(mp2)); });
        case BKM_QUERYSTATUSLINETEXT:
            return onPage(
                [&](Page& p, NotebookState&, Window&) { return CopyText(p.status, PBOOKTEXT(mp2)); });
        case BKM_SETPAGEDATA:
            return onPage([&](Page& p, NotebookState&, Window&) {
                p.data = LONGFROMMP(mp2);
                return MRFROMLONG(TRUE);
            });
        case BKM_QUERYPAGEDATA:
            return onPage([](Page& p, NotebookState&, Window&) { return MRFROMLONG(p.data); });
        case BKM_SETDIMENSIONS: {
            SIZEL size{SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)};
            USHORT which = SHORT1FROMMP(mp2);
            bool ok = WithState<NotebookState>(hwnd, [&](NotebookState& s, Window& w) {
                SIZEL* target = which == BKA_MAJORTAB     ? &s.majorTab
                                : which == BKA_MINORTAB   ? &s.minorTab
                                : which == BKA_PAGEBUTTON ? &s.pageButton
                                                          : nullptr;
                if (!target || size.cx < 0 || size.cy < 0) return false;
                *target = size;
                LockedNotify(w.handle, ChangeKind::ControlState);
                return true;
            });
            if (ok) Relayout(hwnd);
            return MRFROMLONG(ok);
        }
        case BKM_CALCPAGERECT:
            return CalcPageRect(hwnd, static_cast<PRECTL>(mp1), SHORT1FROMMP(mp2) != 0);
        case PMM_BOOK_TURNED:
            ShowPages(hwnd);
            TellSelected(hwnd, LONGFROMMP(mp1), LONGFROMMP(mp2));
            return nullptr;
        case WM_SIZE:
            Relayout(hwnd);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// The user's turn, when the notebook can be reached.
template <class F>
input::Event UserTurn(HWND book, F pick) {
    return QueueInput(book, Reach::User, [pick](Window& w) {
        NotebookState* s = StateOf<NotebookState>(&w);
        if (!s) return false;
        ULONG id = pick(*s, w);
        return id && s->UserTurns(w, id);
    });
}

}  // namespace

void RegisterNotebookClass() {
    RegisterControlClass<NotebookState>(WC_NOTEBOOK, NotebookProc);
}

namespace input {

Event ClickNotebookTab(HWND book, ULONG pageId) {
    return UserTurn(book, [pageId](NotebookState& s, Window& w) -> ULONG {
        int i = s.IndexOf(pageId);
        return i >= 0 && !Empty(s.Lay(w).tabs[size_t(i)]) ? pageId : 0;
    });
}

Event NotebookNextPage(HWND book) {
    return UserTurn(book, [](NotebookState& s, Window&) { return s.Neighbour(1); });
}

Event NotebookPreviousPage(HWND book) {
    return UserTurn(book, [](NotebookState& s, Window&) { return s.Neighbour(-1); });
}

}  // namespace input
}  // namespace os2::pm
