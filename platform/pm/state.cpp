// Reading the window tree and the desktop settings.
#include <cstdio>
#include <functional>

#include "pm/core.h"
#include "pm/pmstate.h"
#include "pm/resources/registry.h"

namespace os2::pm {
namespace {

// Needs TheCore().mu held and a non-null w. The fields are copied into the result, so the caller
// can read them after the lock is released.
WindowInfo LockedInfo(Window* w) {
    WindowInfo i;
    i.hwnd = w->handle;
    i.cls = w->cls;
    i.id = w->id;
    i.text = w->text;
    i.style = w->style;
    i.parent = w->parent;
    i.owner = w->owner;
    i.x = w->x;
    i.y = w->y;
    i.cx = w->cx;
    i.cy = w->cy;
    i.visible = LockedVisible(w);
    i.reachable = LockedReachable(w);
    i.dialog = w->isDialog;
    i.messageBox = w->isMessageBox;
    i.icon = w->icon;
    i.tracked = w->tracked;
    // A window without control state keeps the default std::monostate, from which Describe makes
    // "".
    if (w->state) i.control = w->state->Snapshot(*w);
    i.state = Describe(i.control);
    return i;
}

// Depth-first under the caller's lock: f sees a window before its children, whose depth is one
// greater. An unknown handle ends that branch silently.
void LockedWalk(HWND h, int depth, const std::function<void(Window*, int)>& f) {
    Window* w = LockedFind(h);
    if (!w) return;
    f(w, depth);
    // Iterates over a copy of the handles and looks each one up again, so the loop does not depend
    // on w or its list staying unchanged.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) LockedWalk(c, depth + 1, f);
}

}  // namespace

std::vector<WindowInfo> SnapshotWindows() {
    EnsureStarted();
    std::vector<WindowInfo> out;
    std::lock_guard lk(TheCore().mu);
    for (HWND root : {HWND(HWND_DESKTOP), HWND(HWND_OBJECT)})
        LockedWalk(root, 0, [&](Window* w, int depth) {
            // Depth 0 is the two roots themselves, which are left out of the list.
            if (depth > 0) out.push_back(LockedInfo(w));
        });
    return out;
}

std::string DumpWindowTree(HWND root) {
    EnsureStarted();
    std::string out;
    std::lock_guard lk(TheCore().mu);
    LockedWalk(root, 0, [&](Window* w, int depth) {
        // Skips only the line, not the subtree: the desktop's children still follow at depth 1,
        // indented by two spaces.
        if (w->handle == HWND_DESKTOP || w->handle == HWND_OBJECT) return;
        WindowInfo i = LockedInfo(w);
        char line[160];
        std::snprintf(line, sizeof line, " id=%u \"", i.id);
        // One line per window: a multi-line text shows its breaks as \n.
        std::string text;
        for (char c : i.text)
            text += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : std::string(1, c);
        // Class and text are appended as strings, so their length is not bound by line[160].
        out += std::string(size_t(depth) * 2, ' ') + i.cls + line + text;
        // These words come from the window's own style bits: a WS_VISIBLE child of a hidden parent
        // still prints "visible", though i.visible may be false.
        std::snprintf(line, sizeof line, "\" style=0x%08x pos=%d,%d,%dx%d %s %s", i.style, i.x, i.y, i.cx,
                      i.cy, (i.style & WS_VISIBLE) ? "visible" : "hidden",
                      (i.style & WS_DISABLED) ? "disabled" : "enabled");
        out += line;
        if (!i.state.empty()) out += " " + i.state;
        out += "\n";
    });
    return out;
}

ControlSnapshot ControlStateOf(HWND hwnd) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    return w && w->state ? w->state->Snapshot(*w) : ControlSnapshot{};
}

std::vector<std::string> PaintLogOf(HWND hwnd) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    return w ? std::vector<std::string>(w->paintLog.begin(), w->paintLog.end()) : std::vector<std::string>{};
}

void ClearPaintLog(HWND hwnd) {
    std::lock_guard lk(TheCore().mu);
    if (Window* w = LockedFind(hwnd)) w->paintLog.clear();
}

std::vector<ULONG> AlarmsSoFar() {
    std::lock_guard lk(TheCore().mu);
    return TheCore().alarms;
}

size_t LiveBitmapCount() {
    return LoadedBitmapCount();
}

// Read this before taking a snapshot and pass it to WaitForChange, so that a change made in
// between is not missed.
uint64_t ChangeCount() {
    std::lock_guard lk(TheCore().mu);
    return TheCore().generation;
}

void WaitForChange(uint64_t seen, std::chrono::milliseconds limit) {
    std::unique_lock lk(TheCore().mu);
    // The condition is tested before sleeping, so a count that already differs returns at once.
    // The mutex is released while waiting, which lets other threads make the change.
    TheCore().changed.wait_for(lk, limit, [&] { return TheCore().generation != seen; });
}

void SetDesktopSize(LONG cx, LONG cy) {
    EnsureStarted();
    std::lock_guard lk(TheCore().mu);
    TheCore().desktopCx = cx;
    TheCore().desktopCy = cy;
    LockedTouch();
}

void SetInstalledFaces(const std::vector<std::string>& faces) {
    std::lock_guard lk(TheCore().mu);
    TheCore().faces = faces;
}

}  // namespace os2::pm
