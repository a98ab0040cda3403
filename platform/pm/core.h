// The window table: the record of every window, the classes and the
// process-wide state of the window manager (the table and its lookups are
// core.cpp's; the helpers below say where they live). One
// mutex guards all of it; no window procedure ever runs while it is held
// (read what is needed, unlock, call). Functions named Locked... expect it
// held.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "os2/pmwin.h"
#include "pm/handles.h"
#include "pm/pmcontrols.h"
#include "pm/pmobserver.h"

namespace os2::pm {

struct Queue;
struct Window;

// The class of the desktop and the object window.
inline constexpr char kDesktopClass[] = "#32766";

// What a control made of a user's action.
enum class Handled {
    No,      // not for this control: the window gets the plain message (WM_CHAR, WM_BUTTON1DOWN)
    Yes,     // taken: the state changed and what the control notifies is posted
    PassOn,  // a click goes through to the window below (statics)
};

// The state of a standard control, kept in its window record so that the
// display, the test driver and the control's window procedure all work on
// the same thing. Each class derives its own (controls/<class>.cpp); the
// input interface reaches it through these hooks. Every hook runs with the
// lock held: a user's action's when the window's thread takes it (the
// input calls queue it there), SetTextFromThread on the thread that sets
// the text. It may change the state and post (LockedPost,
// LockedNotifyOwner), never call a window procedure or wait.
struct ControlState {
    virtual ~ControlState() = default;
    // The window has just been made, before its WM_CREATE.
    virtual void Created(Window&) {}
    // WinSetWindowText from a thread that is not the window's. By default
    // the text is stored as it is.
    virtual void SetTextFromThread(Window& w, std::string_view text);
    // The user typed text in place of what the control holds; false: refused.
    virtual bool Type(Window&, std::string_view) { return false; }
    // A key pressed in the control (VK_* with KC_VIRTUALKEY, or a character).
    virtual Handled Key(Window&, USHORT /*vk*/, char /*ch*/) { return Handled::No; }
    // Mouse button 1 pressed and released at a point of the window.
    virtual Handled Click(Window&, POINTL) { return Handled::No; }
    // What the control is to its dialog (the DLGC_* bits of controls/control.h).
    virtual ULONG DialogCode(const Window&) const { return 0; }
    // The typed, read-only copy of the state.
    virtual ControlSnapshot Snapshot(const Window&) const { return {}; }
};

struct ClassInfo {
    std::string name;      // as ClassName gives it
    PFNWP proc = nullptr;  // the class's window procedure
    ULONG style = 0;       // CS_* (CS_FRAME marks the frame class)
    ULONG cbWords = 0;     // window words of each window
    std::unique_ptr<ControlState> (*makeState)() =
        nullptr;  // a standard control's state, made with each window
};

struct Window {
    HWND handle = 0;                             // slot and generation (HandleSlots)
    std::string cls;                             // class name, as ClassName gives it
    PFNWP proc = nullptr;                        // window procedure, after subclassing
    ULONG classStyle = 0;                        // CS_* of the class
    HWND parent = 0;                             // 0 only for the desktop and the object window
    HWND owner = 0;                              // hears of notifications; 0 for none
    ULONG id = 0;                                // QWS_ID
    ULONG style = 0;                             // QWL_STYLE: WS_* and the class's own bits
    std::string text;                            // window text
    LONG x = 0, y = 0, cx = 0, cy = 0;           // PM coordinates: lower left in the parent
    std::vector<HWND> children;                  // z-order, top first
    std::vector<uint8_t> words;                  // window words (QWL_USER and the class's)
    std::map<LONG, void*> ptrWords;              // full pointers stored with WinSetWindowPtr
    std::map<ULONG, std::vector<uint8_t>> pres;  // presentation parameters by PP_* id
    HMQ hmq = 0;                                 // the queue of the thread that made it
    HAB hab = 0;                                 // that thread's anchor block
    std::thread::id thread;                      // that thread
    bool minimized = false;                      // WS_MINIMIZED
    bool maximized = false;                      // WS_MAXIMIZED
    RECTL restore{};            // restore rectangle of non-frame windows (frames keep it in their words)
    bool updateEnabled = true;  // WinEnableWindowUpdate
    bool invalid = false;       // waits for WM_PAINT
    std::deque<std::string> paintLog;     // the last kPaintLogLimit drawing calls
    bool isFrame = false;                 // of the frame class (CS_FRAME)
    bool isDialog = false;                // made from a template or a message box
    bool isMessageBox = false;            // made by WinMessageBox
    bool dismissed = false;               // WinDismissDlg called; ends the modal loop
    ULONG result = 0;                     // the dismissal's result
    bool destroying = false;              // WinDestroyWindow under way
    HMODULE module = 0;                   // resources the window's template came from
    HPOINTER icon = 0;                    // a frame's FCF_ICON
    uint32_t tracked = 0;                 // a frame's moves and sizes of the user's, handled
    HWND activeBefore = 0;                // a dialog's: the active window and focus before it took the focus
    HWND focusBefore = 0;                 //   (put back when its modal loop ends)
    std::unique_ptr<ControlState> state;  // a standard control's own state
};

struct Core {
    std::mutex mu;                                 // guards everything here
    std::condition_variable changed;               // any window change, for waiting test drivers
    std::condition_variable inputSettled;          // an input event was taken, dropped or withdrawn
    uint64_t generation = 0;                       // bumped with every change (ChangeCount)
    std::vector<std::unique_ptr<Window>> slots;    // by HandleSlots::SlotOf
    HandleSlots handles;                           // hands out the handles of new windows
    std::map<HMQ, std::unique_ptr<Queue>> queues;  // every thread's queue
    std::map<std::thread::id, HAB> anchors;        // WinInitialize per thread
    std::map<std::string, ClassInfo> classes;      // registered classes by name
    HAB nextHab = 2;                               // 1 is the desktop's
    HMQ nextHmq = 1;
    ULONG nextTimerId = 0x8000;  // ids of timers without a window
    LONG desktopCx = 1024;       // the desktop's size
    LONG desktopCy = 768;
    HWND focus = 0;             // the focus window (0: none)
    HWND active = 0;            // the active top-level window (0: none)
    POINTL pointer{0, 0};       // the pointer, desktop coordinates
    std::vector<ULONG> alarms;  // WinAlarm calls so far
    std::vector<std::string> faces{"WarpSans", "Helv", "Tms Rmn", "Courier", "System Proportional"};
};

Core& TheCore();
// Makes sure the desktop and the standard classes exist.
void EnsureStarted();

// --- with the lock held ------------------------------------------------------
// The table's own (core.cpp).
Window* LockedFind(HWND hwnd);
ClassInfo* LockedClass(const std::string& name);
// Only a frame keeps its restore rectangle in its words.
bool LockedIsFrameWords(const Window* w);
// A window changed: wakes drivers waiting for a change.
void LockedTouch();
// The same, and tells the observer what changed.
void LockedNotify(HWND hwnd, ChangeKind change);
// The tree (tree.cpp).
// The window below the desktop (or the object window) that holds w: the
// frame or dialog of a client, a page or a control; w itself at the top.
Window* LockedTopLevel(Window* w);
// hwnd is ancestor or lies inside it.
bool LockedIsWithin(HWND hwnd, HWND ancestor);
// Visible up to the desktop: it shows, and paints, enabled or not.
bool LockedVisible(const Window* w);
// Enabled and visible up to the desktop: the user can reach it.
bool LockedReachable(const Window* w);
// Stores a window's text (a frame's also in its title bar) and tells of it
// (text.cpp).
void LockedStoreText(Window& w, std::string_view text);

// --- without the lock ---------------------------------------------------------
void StoreText(HWND hwnd, const char* text);  // text.cpp
// Creation and the classes (window.cpp).
HWND CreateWindowIn(HWND parent, const std::string& cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                    LONG cy, HWND owner, HWND behind, ULONG id, PVOID ctlData, PVOID presParams);
// Registers a class of the platform; makeState gives a control's state.
void RegisterStdClass(const char* name, PFNWP proc, ULONG style, ULONG cbWords,
                      std::unique_ptr<ControlState> (*makeState)() = nullptr);

// Control state of a window, when it is of type T.
template <class T>
T* StateOf(Window* w) {
    return w ? dynamic_cast<T*>(w->state.get()) : nullptr;
}

}  // namespace os2::pm
