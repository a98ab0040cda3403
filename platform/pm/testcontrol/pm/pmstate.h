// The window manager's state as a display or a test driver reads it, and
// the settings of the desktop (its size and installed fonts).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "os2/pmwin.h"
#include "pm/pmcontrols.h"

namespace os2::pm {

struct WindowInfo {
    HWND hwnd = 0;
    std::string cls;  // as ClassName gives it: WC_BUTTON ("#3") or the registered name
    ULONG id = 0;
    std::string text;
    ULONG style = 0;
    HWND parent = 0;
    HWND owner = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    bool visible = false;    // visible up to the desktop
    bool reachable = false;  // visible and enabled up to the desktop
    bool dialog = false;
    bool messageBox = false;
    HPOINTER icon = 0;  // a frame's icon (FCF_ICON)
    // The moves and sizes of the user's (TrackMove, TrackRect, TrackSize)
    // the frame has handled: a display that knows how many it reported
    // tells a state the frame had before it took them in from a later one.
    uint32_t tracked = 0;
    ControlSnapshot control;  // the control's own state (std::monostate for other windows)
    std::string state;        // the same as the dump shows it (Describe)
};

// The name a class is known by: a standard class as its WC_* text ("#3"
// for WC_BUTTON), also when given as its number dressed as a pointer
// (0xFFFF0003, the form PM programs pass); else the registered name.
std::string ClassName(PCSZ pszClass);

// Every window, parents before their children, in z-order.
std::vector<WindowInfo> SnapshotWindows();
// The control's own state, taken under the lock (std::monostate for a
// window that is no control, or is gone).
ControlSnapshot ControlStateOf(HWND hwnd);
// One line per window below root (root included unless it is the
// desktop), indented by depth, line breaks and tabs of its text written
// as \n, \r and \t:
//   #3 id=2 "~Cancel" style=0x80030000 pos=108,1,50x14 visible enabled checked=0
std::string DumpWindowTree(HWND root = HWND_DESKTOP);

// What was drawn on the window since it was created or the log was
// cleared: the last kPaintLogLimit drawing calls, oldest first.
inline constexpr size_t kPaintLogLimit = 1024;
std::vector<std::string> PaintLogOf(HWND hwnd);
void ClearPaintLog(HWND hwnd);
// WinAlarm calls so far.
std::vector<ULONG> AlarmsSoFar();
// Bitmaps loaded (GpiLoadBitmap, a bitmap static's own picture) and not
// yet deleted.
size_t LiveBitmapCount();

// Bumped on every change to the window tree. WaitForChange returns when
// the count differs from `seen` or after `limit` (real time).
uint64_t ChangeCount();
void WaitForChange(uint64_t seen, std::chrono::milliseconds limit);

void SetDesktopSize(LONG cx, LONG cy);
// --- for a display -----------------------------------------------------------
// A colour as the window manager takes it (a CLR_* index, SYSCLR_* value,
// CLR_DEFAULT) as 0xRRGGBB; an RGB value when rgb is true (the presentation
// space's colour table is LCOLF_RGB), where system colours still count.
LONG RgbOfColor(LONG color, bool rgb = false);
void SetInstalledFaces(const std::vector<std::string>& faces);

// The scripted driver (testing/script.h) sets its start here, from a
// static initializer of a program that links it (os2pmscript). When the
// window manager starts in a process whose OS2_PM_SCRIPT names a script,
// it calls start once with that name, on the thread that starts it, after
// the desktop exists. Without a driver such a process ends there with a
// message and exit code 97, the code of a failed script.
void SetScriptDriver(void (*start)(const char* scriptPath));

}  // namespace os2::pm
