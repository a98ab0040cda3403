// The window table and the window manager's process-wide start: the one
// Core with its lock, the desktop and the object window, the lookups of a
// window and a class, and the change count every change bumps.
#include "pm/core.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "pm/controls/control.h"
#include "pm/pmobserver.h"
#include "pm/pmstate.h"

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

}  // namespace os2::pm
