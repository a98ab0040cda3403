// The window manager's shared state. One mutex guards all of it; no window
// procedure ever runs while it is held (read what is needed, unlock, call).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os2/pmwin.h"
#include "pm/handles.h"
#include "pm/pmstate.h"

struct DlgTemplate;

namespace os2::pm {

// The class of the desktop and the object window.
inline constexpr char kDesktopClass[] = "#32766";

// Messages of the platform itself, below WM_USER and clear of PM's own.
enum : ULONG {
    PMM_TRACKSIZE = 0x0FE0,  // mp1 = cx, mp2 = cy: the user sizes a frame
};

struct Queue;

struct SentMessage {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = nullptr;
    MPARAM mp2 = nullptr;
    MRESULT result = nullptr;
    bool done = false;
    std::condition_variable* replyCv = nullptr;  // the sender's
};

struct Timer {
    HWND hwnd = 0;
    ULONG id = 0;
    int64_t periodMs = 0;
    int64_t dueMs = 0;
};

struct Queue {
    HMQ handle = 0;
    HAB hab = 0;
    std::thread::id thread;
    std::deque<QMSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    std::condition_variable cv;
    uint64_t events = 0;  // bumped on everything that may end a wait
};

// The state of a standard control: each standard class keeps one of these
// in its window record, and its window procedure works on it. Further
// classes plug in by deriving their own.
struct ControlState {
    virtual ~ControlState() = default;
    // One line of state for the window-tree dump ("" for none).
    virtual std::string Describe() const { return {}; }
};

struct ClassInfo {
    std::string name;
    PFNWP proc = nullptr;
    ULONG style = 0;
    ULONG cbWords = 0;
};

struct Window {
    HWND handle = 0;
    std::string cls;
    PFNWP proc = nullptr;
    ULONG classStyle = 0;
    HWND parent = 0;
    HWND owner = 0;
    ULONG id = 0;
    ULONG style = 0;
    std::string text;
    LONG x = 0, y = 0, cx = 0, cy = 0;
    std::vector<HWND> children;  // z-order, top first
    std::vector<uint8_t> words;
    std::map<LONG, void*> ptrWords;  // full pointers stored with WinSetWindowPtr
    std::map<ULONG, std::vector<uint8_t>> pres;
    HMQ hmq = 0;
    HAB hab = 0;
    std::thread::id thread;
    bool minimized = false;
    bool maximized = false;
    RECTL restore{};  // restore rectangle of non-frame windows (frames keep it in their words)
    bool updateEnabled = true;
    bool invalid = false;
    std::deque<std::string> paintLog;  // the last kPaintLogLimit drawing calls
    bool isFrame = false;
    bool isDialog = false;
    bool isMessageBox = false;
    bool dismissed = false;
    ULONG result = 0;
    bool destroying = false;
    HMODULE module = 0;     // resources the window's template came from
    HPOINTER icon = 0;      // a frame's FCF_ICON
    HWND activeBefore = 0;  // a dialog's: the active window and focus before it took the focus
    HWND focusBefore = 0;
    std::unique_ptr<ControlState> state;
};

struct PresSpace {
    HWND hwnd = 0;
    bool paint = false;
    LONG color = CLR_DEFAULT;
    LONG backColor = CLR_DEFAULT;
    POINTL pos{0, 0};
    bool rgb = false;  // GpiCreateLogColorTable(LCOLF_RGB)
};

struct Core {
    std::mutex mu;
    std::condition_variable changed;  // any window change, for waiting test drivers
    uint64_t generation = 0;
    std::vector<std::unique_ptr<Window>> slots;  // by HandleSlots::SlotOf
    HandleSlots handles;
    std::map<HMQ, std::unique_ptr<Queue>> queues;
    std::map<std::thread::id, HAB> anchors;
    std::map<std::string, ClassInfo> classes;
    std::map<HPS, PresSpace> spaces;
    HAB nextHab = 2;  // 1 is the desktop's
    HMQ nextHmq = 1;
    HPS nextHps = 1;
    ULONG nextTimerId = 0x8000;
    LONG desktopCx = 1024;
    LONG desktopCy = 768;
    HWND focus = 0;
    HWND active = 0;
    POINTL pointer{0, 0};
    std::vector<ULONG> alarms;
    std::vector<std::string> faces{"WarpSans", "Helv", "Tms Rmn", "Courier", "System Proportional"};
};

Core& TheCore();
// Makes sure the desktop and the standard classes exist; takes the lock.
void EnsureStarted();

// --- with the lock held ------------------------------------------------------
Window* LockedFind(HWND hwnd);
Queue* LockedQueueOf(const Window* w);
Queue* LockedThreadQueue();
ClassInfo* LockedClass(const std::string& name);
bool LockedIsFrameWords(const Window* w);
void LockedTouch();  // a window changed: wake drivers, tell the observer
void LockedNotify(HWND hwnd, int change);
bool LockedPost(Window* w, ULONG msg, MPARAM mp1, MPARAM mp2);
// The window below the desktop (or the object window) that holds w: the
// frame or dialog of a client, a page or a control; w itself at the top.
Window* LockedTopLevel(Window* w);
// hwnd is ancestor or lies inside it.
bool LockedIsWithin(HWND hwnd, HWND ancestor);
// Visible up to the desktop: it shows, and paints, enabled or not.
bool LockedVisible(const Window* w);
// Enabled and visible up to the desktop: the user can reach it.
bool LockedReachable(const Window* w);

// --- without the lock ---------------------------------------------------------
// Calls the window's procedure on the calling thread (0 for a window that
// is gone or belongs to another thread).
MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// WinSendMsg when the window is on this thread, WinPostMsg otherwise: the
// platform's own notifications never wait for another thread. The
// procedure's result, or 0 when posted.
MRESULT Notify(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Runs a modal loop on the calling thread until done() (checked under the
// lock) holds or the window is gone. A WM_QUIT taken ends it and is posted
// again; returns FALSE then.
template <class Done>
bool RunModalLoop(HWND hwnd, Done done);
bool RunModalLoopFn(HWND hwnd, bool (*done)(Window*, void*), void* ctx);
// What a modal window changed of its owner, to be put back at its end.
struct ModalOwner {
    std::vector<HWND> disabled;  // enabled again at the end
    HWND active = 0;             // active window and focus before the modal window took them
    HWND focus = 0;
    HWND topLevel = 0;  // the owner's top-level window: active when nothing else was
};
// Disables the top-level window that holds the owner of the modal window
// (the frame of a client, the dialog of a page) and keeps the active
// window and the focus from before it.
ModalOwner BeginModal(HWND modal, HWND owner);
// Enables what BeginModal disabled and, unless another window has been
// activated meanwhile, gives the activation and the focus back.
void EndModal(HWND modal, const ModalOwner& before);
void StoreText(HWND hwnd, const char* text);
HWND CreateWindowIn(HWND parent, const std::string& cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                    LONG cy, HWND owner, HWND behind, ULONG id, PVOID ctlData, PVOID presParams);
void AppendPaintLog(HWND hwnd, std::string entry);
LONG ColorToRgb(LONG color);
// Frame layout: places title bar, menu and client inside the frame.
void FormatFrame(HWND frame);
MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void RegisterStandardControls();
void RegisterStdClass(const char* name, PFNWP proc, ULONG style, ULONG cbWords);
HWND CreateMenuFromTemplate(HWND parent, HWND owner, HMODULE hmod, ULONG idMenu);
void RegisterFrameClasses();
HWND CreateDialog(HWND parent, HWND owner, PFNWP proc, HMODULE hmod, const DlgTemplate& t, PVOID create);
// Runs a dialog modally with its owner disabled; DID_ERROR unless dismissed.
// A dialog dismissed already returns its result at once, unless it runs
// again (WinProcessDlg of a dialog that was dismissed before).
ULONG RunDialog(HWND dlg, bool again);
bool MenuChoose(HWND menu, USHORT id);
bool MenuDismiss(HWND menu);
HWND CreateFrameControls(HWND frame, ULONG flCreate, PCSZ title, HMODULE hmod, ULONG idResources);
ULONG FrameStyleFrom(ULONG flStyle, ULONG flCreate);

template <class Done>
bool RunModalLoop(HWND hwnd, Done done) {
    return RunModalLoopFn(
        hwnd, [](Window* w, void* ctx) { return (*static_cast<Done*>(ctx))(w); }, &done);
}

// Control state of a window, when it is of type T.
template <class T>
T* StateOf(Window* w) {
    return w ? dynamic_cast<T*>(w->state.get()) : nullptr;
}

// Frame metrics (pixels) without a display.
inline constexpr LONG TITLEBAR_CY = FONT_CELL_CY + 4;
inline constexpr LONG MENUBAR_CY = FONT_CELL_CY + 4;
inline constexpr LONG SIZEBORDER_CX = 4;
inline constexpr LONG DLGBORDER_CX = 3;
inline constexpr LONG MINIMIZED_CX = 48;
// Dialog units in pixels (a quarter of FONT_CELL_CX, an eighth of FONT_CELL_CY).
inline constexpr LONG DLGUNIT_X = FONT_CELL_CX / 4;
inline constexpr LONG DLGUNIT_Y = FONT_CELL_CY / 8;

}  // namespace os2::pm
