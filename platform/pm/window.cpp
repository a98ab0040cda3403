// The window table: classes, creation and destruction, relations, window
// words, enabling, text and focus.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "pm/controls/control.h"
#include "pm/core.h"
#include "pm/paint.h"
#include "pm/pmobserver.h"
#include "pm/pmstate.h"
#include "pm/queue.h"

namespace os2::pm {

Core& TheCore() {
    static Core core;
    return core;
}

namespace {

MRESULT DesktopProc(HWND, ULONG, MPARAM, MPARAM) {
    return nullptr;
}

Window* MakeSpecial(Core& core, HWND h) {
    auto w = std::make_unique<Window>();
    w->handle = h;
    w->cls = kDesktopClass;
    w->proc = DesktopProc;
    w->style = WS_VISIBLE;
    Window* raw = w.get();
    core.slots[h] = std::move(w);
    return raw;
}

void LockedUnlink(Core& core, Window* w) {
    if (Window* p = LockedFind(w->parent)) std::erase(p->children, w->handle);
    for (auto& [h, q] : core.queues) {
        std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == w->handle; });
        std::erase_if(q->posted, [&](const Posted& p) { return p.m.hwnd == w->handle; });
        LockedDropInput(q.get(), w->handle);
        LockedWakeQueue(q.get());
    }
    LockedForgetSpaces(w->handle);
    if (core.focus == w->handle) core.focus = 0;
    if (core.active == w->handle) core.active = 0;
    HWND handle = w->handle;
    core.slots[HandleSlots::SlotOf(handle)].reset();
    core.handles.Free(handle);
}

// The scripted driver's start, when the program links it (os2pmscript).
constinit std::atomic<void (*)(const char*)> g_scriptDriver{nullptr};

void StartScriptDriver() {
    const char* script = std::getenv("OS2_PM_SCRIPT");
    if (!script || !*script) return;
    if (auto start = g_scriptDriver.load()) {
        start(script);
        return;
    }
    std::fprintf(stderr, "os2: OS2_PM_SCRIPT is set, but this program was built without the script driver\n");
    std::fflush(stderr);
    _exit(97);
}

}  // namespace

void EnsureStarted() {
    // Every thread that comes first waits here until the classes exist:
    // the desktop is published only after them, so no thread can make a
    // window of a standard class before it is registered.
    static std::once_flag started;
    std::call_once(started, [] {
        RegisterStandardControls();
        {
            Core& core = TheCore();
            std::lock_guard lk(core.mu);
            core.slots.resize(HandleSlots::kFirstSlot);
            MakeSpecial(core, HWND_DESKTOP);
            MakeSpecial(core, HWND_OBJECT);
        }
        StartScriptDriver();
    });
}

void SetScriptDriver(void (*start)(const char* scriptPath)) {
    g_scriptDriver.store(start);
}

Window* LockedFind(HWND hwnd) {
    Core& core = TheCore();
    if (hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT)
        return core.slots.size() > hwnd ? core.slots[hwnd].get() : nullptr;
    size_t slot = HandleSlots::SlotOf(hwnd);
    if (slot < HandleSlots::kFirstSlot || slot >= core.slots.size()) return nullptr;
    Window* w = core.slots[slot].get();
    if (!w || w->handle != hwnd) return nullptr;
    return w;
}

ClassInfo* LockedClass(const std::string& name) {
    auto it = TheCore().classes.find(name);
    return it == TheCore().classes.end() ? nullptr : &it->second;
}

// Only a frame keeps its restore rectangle in its words: another class's
// words are the program's, however many it asked for.
bool LockedIsFrameWords(const Window* w) {
    return w && w->isFrame && w->words.size() >= FRAME_WINDOW_WORDS;
}

void LockedTouch() {
    Core& core = TheCore();
    ++core.generation;
    core.changed.notify_all();
}

void LockedNotify(HWND hwnd, ChangeKind change) {
    LockedTouch();
    ObserverQueueChange(WindowChange{change, hwnd});
}

Window* LockedTopLevel(Window* w) {
    for (Window* c = w; c;) {
        Window* p = LockedFind(c->parent);
        if (!p) return nullptr;
        if (p->handle == HWND_DESKTOP || p->handle == HWND_OBJECT) return c;
        c = p;
    }
    return nullptr;
}

bool LockedIsWithin(HWND hwnd, HWND ancestor) {
    for (Window* c = LockedFind(hwnd); c; c = LockedFind(c->parent))
        if (c->handle == ancestor) return true;
    return false;
}

bool LockedVisible(const Window* w) {
    for (const Window* c = w; c; c = LockedFind(c->parent)) {
        if (!(c->style & WS_VISIBLE)) return false;
        if (c->handle == HWND_DESKTOP || c->handle == HWND_OBJECT) return c->handle == HWND_DESKTOP;
    }
    return false;
}

bool LockedReachable(const Window* w) {
    for (const Window* c = w; c; c = LockedFind(c->parent)) {
        if (!(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) return false;
        if (c->handle == HWND_DESKTOP || c->handle == HWND_OBJECT) return c->handle == HWND_DESKTOP;
    }
    return false;
}

std::string ClassName(PCSZ pszClass) {
    if (pszClass == nullptr) return {};
    // PM programs pass a standard class as its number dressed as a
    // pointer, 0xFFFF0000 | n: no text lives at such an address.
    auto v = reinterpret_cast<uintptr_t>(pszClass);
    if ((v & 0xFFFF0000u) == 0xFFFF0000u && v <= 0xFFFFFFFFu) {
        char name[8];
        std::snprintf(name, sizeof name, "#%u", unsigned(v & 0xFFFF));
        return name;
    }
    return pszClass;
}

void RegisterStdClass(const char* name, PFNWP proc, ULONG style, ULONG cbWords,
                      std::unique_ptr<ControlState> (*makeState)()) {
    std::lock_guard lk(TheCore().mu);
    TheCore().classes[name] = ClassInfo{name, proc, style, cbWords, makeState};
}

namespace {

void ApplyPresParams(Window* w, PVOID presParams) {
    if (!presParams) return;
    const auto* base = static_cast<const BYTE*>(presParams);
    ULONG cb;
    std::memcpy(&cb, base, 4);
    size_t off = 4;
    while (off + 8 <= 4 + size_t(cb)) {
        ULONG id, len;
        std::memcpy(&id, base + off, 4);
        std::memcpy(&len, base + off + 4, 4);
        if (off + 8 + len > 4 + size_t(cb)) break;
        w->pres[id].assign(base + off + 8, base + off + 8 + len);
        off += 8 + len;
    }
}

}  // namespace

HWND CreateWindowIn(HWND parent, const std::string& cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                    LONG cy, HWND owner, HWND behind, ULONG id, PVOID ctlData, PVOID presParams) {
    EnsureStarted();
    Core& core = TheCore();
    HWND h = 0;
    {
        std::lock_guard lk(core.mu);
        Queue* q = LockedThreadQueue();
        ClassInfo* ci = LockedClass(cls);
        Window* p = LockedFind(parent);
        if (!q || !ci || !p) return 0;
        if (owner && !LockedFind(owner)) owner = 0;
        HWND handle = core.handles.Allocate();
        if (!handle) return 0;
        size_t slot = HandleSlots::SlotOf(handle);
        if (slot >= core.slots.size()) core.slots.resize(slot + 1);
        auto w = std::make_unique<Window>();
        w->handle = handle;
        w->cls = cls;
        w->proc = ci->proc;
        w->classStyle = ci->style;
        w->parent = parent;
        w->owner = owner;
        w->id = id;
        w->style = style;
        w->text = text ? text : "";
        w->x = x;
        w->y = y;
        w->cx = cx;
        w->cy = cy;
        w->words.assign(ci->cbWords, 0);
        w->hmq = q->handle;
        w->hab = q->hab;
        w->thread = std::this_thread::get_id();
        w->isFrame = (ci->style & CS_FRAME) != 0;
        if (ci->makeState) w->state = ci->makeState();
        ApplyPresParams(w.get(), presParams);
        h = w->handle;
        if (behind == HWND_BOTTOM) {
            p->children.push_back(h);
        } else {
            auto it = std::find(p->children.begin(), p->children.end(), behind);
            p->children.insert(it == p->children.end() ? p->children.begin() : it + 1, h);
        }
        Window& made = *w;
        core.slots[slot] = std::move(w);
        if (made.state) made.state->Created(made);
        LockedNotify(h, ChangeKind::Created);
    }
    CREATESTRUCT cs{presParams, ctlData, id, behind, owner, cy, cx, y, x, style, text, nullptr, parent};
    std::string clsCopy = cls;
    cs.pszClass = clsCopy.c_str();
    if (CallProc(h, WM_CREATE, ctlData, &cs) != nullptr) {
        WinDestroyWindow(h);
        return 0;
    }
    if (cx != 0 || cy != 0) CallProc(h, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(USHORT(cx), USHORT(cy)));
    return WinIsWindow(0, h) ? h : 0;
}

}  // namespace os2::pm

using namespace os2::pm;

BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
    if (!pszClassName || !pfnWndProc) return FALSE;
    EnsureStarted();
    std::lock_guard lk(TheCore().mu);
    std::string name = ClassName(pszClassName);
    if (name.empty()) return FALSE;
    TheCore().classes[name] = ClassInfo{name, pfnWndProc, flStyle, cbWindowData};
    return TRUE;
}

HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                     LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                     PVOID pPresParams) {
    return CreateWindowIn(hwndParent, ClassName(pszClass), pszName, flStyle, x, y, cx, cy, hwndOwner,
                          hwndInsertBehind, id, pCtlData, pPresParams);
}

BOOL WinDestroyWindow(HWND hwnd) {
    Core& core = TheCore();
    {
        std::lock_guard lk(core.mu);
        Window* w = LockedFind(hwnd);
        if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT || w->destroying) return FALSE;
        if (w->thread != std::this_thread::get_id()) return FALSE;
        w->destroying = true;
    }
    // The window hears of its end before its children do, so that it can
    // still read them (the client reads its pop-up menus and controls).
    CallProc(hwnd, WM_DESTROY, nullptr, nullptr);
    std::vector<HWND> doomed;
    {
        std::lock_guard lk(core.mu);
        Window* w = LockedFind(hwnd);
        if (!w) return TRUE;
        doomed = w->children;
        for (auto& other : core.slots) {
            if (other && other->owner == hwnd && other->parent != hwnd &&
                other->thread == std::this_thread::get_id())
                doomed.push_back(other->handle);
        }
    }
    for (HWND c : doomed) WinDestroyWindow(c);
    {
        std::lock_guard lk(core.mu);
        Window* w = LockedFind(hwnd);
        if (!w) return TRUE;
        for (auto& other : core.slots)
            if (other && other->owner == hwnd) other->owner = 0;
        LockedNotify(hwnd, (ChangeKind::Destroyed));
        LockedUnlink(core, w);
    }
    return TRUE;
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w || !pfnwp || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return nullptr;
    PFNWP old = w->proc;
    w->proc = pfnwp;
    return old;
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
    std::lock_guard lk(TheCore().mu);
    Window* p = LockedFind(hwndParent);
    if (!p) return 0;
    for (HWND c : p->children) {
        Window* w = LockedFind(c);
        if (w && w->id == id) return c;
    }
    return 0;
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return 0;
    switch (cmd) {
        case QW_PARENT:
            return w->parent;
        case QW_OWNER:
        case QW_FRAMEOWNER:
            return w->owner;
        case QW_TOP:
            return w->children.empty() ? 0 : w->children.front();
        case QW_BOTTOM:
            return w->children.empty() ? 0 : w->children.back();
        case QW_NEXT:
        case QW_PREV:
        case QW_NEXTTOP:
        case QW_PREVTOP: {
            Window* p = LockedFind(w->parent);
            if (!p) return 0;
            auto it = std::find(p->children.begin(), p->children.end(), hwnd);
            if (it == p->children.end()) return 0;
            if (cmd == QW_NEXT || cmd == QW_NEXTTOP) return it + 1 == p->children.end() ? 0 : *(it + 1);
            return it == p->children.begin() ? 0 : *(it - 1);
        }
        default:
            return 0;
    }
}

BOOL WinIsWindow(HAB, HWND hwnd) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    return w && !w->destroying ? TRUE : FALSE;
}

// --- window words -----------------------------------------------------------

namespace {

template <class T>
bool ReadWord(Window* w, LONG index, T* out) {
    if (index < 0 || size_t(index) + sizeof(T) > w->words.size()) return false;
    std::memcpy(out, w->words.data() + index, sizeof(T));
    return true;
}

template <class T>
bool WriteWord(Window* w, LONG index, T value) {
    if (index < 0 || size_t(index) + sizeof(T) > w->words.size()) return false;
    std::memcpy(w->words.data() + index, &value, sizeof(T));
    // A pointer that overlaps the bytes written is no longer what is there.
    for (auto it = w->ptrWords.begin(); it != w->ptrWords.end();) {
        if (it->first < index + LONG(sizeof(T)) && index < it->first + 4)
            it = w->ptrWords.erase(it);
        else
            ++it;
    }
    return true;
}

void SetStyle(Window* w, ULONG style) {
    ULONG changed = w->style ^ style;
    w->style = style;
    if (changed) LockedNotify(w->handle, (ChangeKind::Style));
}

}  // namespace

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return 0;
    if (index == QWL_STYLE) return w->style;
    if (index == QWL_HMQ) return w->hmq;
    ULONG v = 0;
    return ReadWord(w, index, &v) ? v : 0;
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return FALSE;
    if (index == QWL_STYLE) {
        SetStyle(w, ul);
        return TRUE;
    }
    return WriteWord(w, index, ul) ? TRUE : FALSE;
}

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return 0;
    if (index == QWS_ID) return static_cast<USHORT>(w->id);
    USHORT v = 0;
    return ReadWord(w, index, &v) ? v : 0;
}

BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return FALSE;
    if (index == QWS_ID) {
        w->id = us;
        return TRUE;
    }
    return WriteWord(w, index, us) ? TRUE : FALSE;
}

PVOID WinQueryWindowPtr(HWND hwnd, LONG index) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return nullptr;
    if (index == QWP_PFNWP) return reinterpret_cast<PVOID>(w->proc);
    auto it = w->ptrWords.find(index);
    if (it != w->ptrWords.end()) return it->second;
    ULONG v = 0;
    return ReadWord(w, index, &v) ? reinterpret_cast<PVOID>(uintptr_t(v)) : nullptr;
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w) return FALSE;
    if (index == QWP_PFNWP) {
        if (!p) return FALSE;
        w->proc = reinterpret_cast<PFNWP>(p);
        return TRUE;
    }
    if (!WriteWord(w, index, static_cast<ULONG>(reinterpret_cast<uintptr_t>(p)))) return FALSE;
    w->ptrWords[index] = p;
    return TRUE;
}

// --- enabling, text, focus ----------------------------------------------------

BOOL WinEnableWindow(HWND hwnd, BOOL fEnable) {
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w || hwnd == HWND_DESKTOP) return FALSE;
        ULONG style = fEnable ? (w->style & ~ULONG(WS_DISABLED)) : (w->style | WS_DISABLED);
        if (style == w->style) return TRUE;
        SetStyle(w, style);
    }
    Notify(hwnd, WM_ENABLE, MPFROMSHORT(fEnable ? TRUE : FALSE), nullptr);
    return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WinIsWindowVisible(HWND hwnd) {
    std::lock_guard lk(TheCore().mu);
    return LockedVisible(LockedFind(hwnd)) ? TRUE : FALSE;
}

namespace os2::pm {

void LockedStoreText(Window& w, std::string_view text) {
    // A frame's text is its title: the title bar shows the same text.
    if (w.isFrame) {
        for (HWND c : w.children) {
            Window* child = LockedFind(c);
            if (child && child->id == FID_TITLEBAR && child->text != text) {
                child->text = text;
                LockedNotify(c, ChangeKind::Text);
            }
        }
    }
    if (text != w.text) {
        w.text = text;
        LockedNotify(w.handle, ChangeKind::Text);
    }
}

void StoreText(HWND hwnd, const char* text) {
    std::lock_guard lk(TheCore().mu);
    if (Window* w = LockedFind(hwnd)) LockedStoreText(*w, text ? text : "");
}

void ControlState::SetTextFromThread(Window& w, std::string_view text) {
    LockedStoreText(w, text);
}

}  // namespace os2::pm

BOOL WinSetWindowText(HWND hwnd, PCSZ pszText) {
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
        if (w->thread != std::this_thread::get_id()) {
            // Another thread's window: no blocking round trip; the text is
            // set as the window's own handling would (an entry field cuts
            // it at its limit and its owner hears of it through its queue).
            std::string_view text = pszText ? pszText : "";
            if (w->state)
                w->state->SetTextFromThread(*w, text);
            else
                LockedStoreText(*w, text);
            return TRUE;
        }
    }
    std::string t = pszText ? pszText : "";
    WNDPARAMS wp{WPM_TEXT, ULONG(t.size() + 1), t.data(), 0, nullptr, 0, nullptr};
    return WinSendMsg(hwnd, WM_SETWINDOWPARAMS, &wp, nullptr) ? TRUE : FALSE;
}

LONG WinQueryWindowTextLength(HWND hwnd) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    return w ? LONG(w->text.size()) : 0;
}

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer) {
    if (!pchBuffer || cchBufferMax < 1) return 0;
    pchBuffer[0] = '\0';
    bool here;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w) return 0;
        here = w->thread == std::this_thread::get_id();
        if (!here) {
            size_t n = std::min(w->text.size(), size_t(cchBufferMax - 1));
            std::memcpy(pchBuffer, w->text.data(), n);
            pchBuffer[n] = '\0';
            return LONG(n);
        }
    }
    WNDPARAMS wp{WPM_TEXT, ULONG(cchBufferMax), pchBuffer, 0, nullptr, 0, nullptr};
    WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, &wp, nullptr);
    pchBuffer[cchBufferMax - 1] = '\0';
    return LONG(std::strlen(pchBuffer));
}

namespace {

// The active window changes: the one left and the new one hear of it
// (posted when they belong to another thread).
void NotifyActivation(HWND old, HWND now) {
    if (old == now) return;
    if (old) Notify(old, WM_ACTIVATE, MPFROMSHORT(FALSE), MPFROMHWND(old));
    if (now) Notify(now, WM_ACTIVATE, MPFROMSHORT(TRUE), MPFROMHWND(now));
}

}  // namespace

BOOL WinSetFocus(HWND, HWND hwndNewFocus) {
    HWND old, oldActive, active;
    {
        std::lock_guard lk(TheCore().mu);
        Core& core = TheCore();
        if (hwndNewFocus != 0 && hwndNewFocus != HWND_DESKTOP && !LockedFind(hwndNewFocus)) return FALSE;
        old = core.focus;
        if (old == hwndNewFocus) return TRUE;
        core.focus = hwndNewFocus == HWND_DESKTOP ? 0 : hwndNewFocus;
        // The top-level window that holds the focus is the active window.
        oldActive = core.active;
        if (Window* top = LockedTopLevel(LockedFind(core.focus)); top && top->parent == HWND_DESKTOP)
            core.active = top->handle;
        active = core.active;
        // A display shows the focus where the program puts it.
        LockedNotify(core.focus ? core.focus : HWND_DESKTOP, ChangeKind::Focus);
    }
    NotifyActivation(oldActive, active);
    if (old) Notify(old, WM_SETFOCUS, MPFROMHWND(hwndNewFocus), MPFROMSHORT(FALSE));
    if (hwndNewFocus) Notify(hwndNewFocus, WM_SETFOCUS, MPFROMHWND(old), MPFROMSHORT(TRUE));
    return TRUE;
}

HWND WinQueryFocus(HWND) {
    std::lock_guard lk(TheCore().mu);
    return TheCore().focus;
}

BOOL WinSetActiveWindow(HWND, HWND hwnd) {
    HWND old;
    {
        std::lock_guard lk(TheCore().mu);
        if (!LockedFind(hwnd)) return FALSE;
        old = TheCore().active;
        TheCore().active = hwnd;
        LockedTouch();
    }
    NotifyActivation(old, hwnd);
    return TRUE;
}

HWND WinQueryActiveWindow(HWND) {
    std::lock_guard lk(TheCore().mu);
    return TheCore().active;
}
