// Windows made and destroyed: the classes, creation with its WM_CREATE,
// destruction with the children and owned windows it takes along, and
// subclassing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "pm/core.h"
#include "pm/paint.h"
#include "pm/pmobserver.h"
#include "pm/pmstate.h"
#include "pm/queue.h"

namespace os2::pm {

std::string ClassName(PCSZ pszClass) {
    if (pszClass == nullptr) return {};
    // PM programs pass a standard class as its number dressed as a
    // pointer, 0xFFFF0000 | n: no text lives at such an address.
    auto v = reinterpret_cast<uintptr_t>(pszClass);
    // For example 0xFFFF0003 becomes "#3". The upper bound keeps out a 64-bit pointer whose low
    // half merely looks like this, such as 0x7F12FFFF0003. The longest result, "#65535", takes 7
    // of the 8 bytes with its NUL.
    if ((v & 0xFFFF0000u) == 0xFFFF0000u && v <= 0xFFFFFFFFu) {
        char name[8];
        std::snprintf(name, sizeof name, "#%u", unsigned(v & 0xFFFF));
        return name;
    }
    return pszClass;
}

// Unlike WinRegisterClass this can give a makeState, which CreateWindowIn calls for each new
// window of the class. Registering a name again replaces the entry, but windows already made keep
// the procedure and style they copied.
void RegisterStdClass(const char* name, PFNWP proc, ULONG style, ULONG cbWords,
                      std::unique_ptr<ControlState> (*makeState)()) {
    std::lock_guard lk(TheCore().mu);
    TheCore().classes[name] = ClassInfo{name, proc, style, cbWords, makeState};
}

namespace {

// The block is a 4-byte count cb, then records of a 4-byte id, a 4-byte length and that many
// bytes. With cb = 12 and one 4-byte value, off goes from 4 to 16 and the loop ends. memcpy is
// used because a record after an odd length lies unaligned. A repeated id keeps its last value.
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
        // A record that claims more than the block holds ends the walk; those before it stay
        // applied.
        if (off + 8 + len > 4 + size_t(cb)) break;
        w->pres[id].assign(base + off + 8, base + off + 8 + len);
        off += 8 + len;
    }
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

}  // namespace

// Works in two phases: under core.mu the window is built and put in the table, then WM_CREATE and
// WM_SIZE are sent with the lock released, so that the window procedure can call Win* functions
// that take it.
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
        // Creation needs a message queue on the calling thread, a registered class and an existing
        // parent. An unknown owner is no failure: the window is made without one.
        if (!q || !ci || !p) return 0;
        if (owner && !LockedFind(owner)) owner = 0;
        HWND handle = core.handles.Allocate();
        if (!handle) return 0;
        size_t slot = HandleSlots::SlotOf(handle);
        // Growing the vector moves only the unique_ptrs, so Window pointers held elsewhere stay
        // good.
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
        // children runs from top to bottom. With {A, B, C} and behind = B the result is {A, B,
        // new, C}; a handle that is no sibling puts the window on top.
        if (behind == HWND_BOTTOM) {
            p->children.push_back(h);
        } else {
            auto it = std::find(p->children.begin(), p->children.end(), behind);
            p->children.insert(it == p->children.end() ? p->children.begin() : it + 1, h);
        }
        // The reference is taken before the move and stays valid, as only ownership passes to the
        // slot. Created runs with the lock held, when the window can already be found by its
        // handle.
        Window& made = *w;
        core.slots[slot] = std::move(w);
        if (made.state) made.state->Created(made);
        LockedNotify(h, ChangeKind::Created);
    }
    // The initializer follows the struct's order, with cy before cx and y before x. The null
    // stands for the class name, set just below to a local copy that lives through WM_CREATE.
    CREATESTRUCT cs{presParams, ctlData, id, behind, owner, cy, cx, y, x, style, text, nullptr, parent};
    std::string clsCopy = cls;
    cs.pszClass = clsCopy.c_str();
    // A non-null answer refuses the creation. The window is already in the table, so it goes
    // through the full WinDestroyWindow, WM_DESTROY included.
    if (CallProc(h, WM_CREATE, ctlData, &cs) != nullptr) {
        WinDestroyWindow(h);
        return 0;
    }
    if (cx != 0 || cy != 0) CallProc(h, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(USHORT(cx), USHORT(cy)));
    // The window procedure may have destroyed the window while handling either message, so the
    // handle is checked once more.
    return WinIsWindow(0, h) ? h : 0;
}

}  // namespace os2::pm

using namespace os2::pm;

// EnsureStarted comes first so that the standard classes are already there: a program's class of
// the same name then replaces the standard one, not the reverse. No makeState is given, so windows
// of such a class have no control state.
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

// Only the thread that created a window can destroy it. The order is: mark it, send WM_DESTROY,
// destroy children and owned windows, unlink. The mark makes a second call from inside WM_DESTROY
// return FALSE instead of recursing.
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
        // Looked up afresh, since the earlier pointer may have died while the lock was released
        // for WM_DESTROY. The same holds after the loop below.
        if (!w) return TRUE;
        // A copy, because each child that is destroyed erases itself from w->children.
        doomed = w->children;
        // Windows owned by this one but placed elsewhere in the tree go too. Children are skipped,
        // being in the list already, and so are other threads' windows, which this thread cannot
        // destroy; they lose their owner below.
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
        // Told before the unlinking, while the handle still finds its window.
        LockedNotify(hwnd, (ChangeKind::Destroyed));
        LockedUnlink(core, w);
    }
    return TRUE;
}

// Returns the old procedure so that the new one can pass messages on to it; null means that
// nothing was changed.
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w || !pfnwp || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return nullptr;
    PFNWP old = w->proc;
    w->proc = pfnwp;
    return old;
}

// Turns FALSE as soon as destruction begins, though LockedFind still finds the window until it is
// unlinked. That is why its words and text can still be read during WM_DESTROY.
BOOL WinIsWindow(HAB, HWND hwnd) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    return w && !w->destroying ? TRUE : FALSE;
}
