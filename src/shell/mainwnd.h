// The main window: its client (class "Ripwell_Main"), the frame's
// subclass, the children's ids and the values start-up leaves for the
// window's life.
#pragma once

#include "os2/pmwin.h"
#include "os2/types.h"

inline constexpr char MAIN_CLASS_NAME[] = "Ripwell_Main";
inline constexpr char MAIN_TITLE[] = "Ripwell 2.0 (Release candidate #2.01)";

// Children of the client (the toolbar's buttons are children of its item
// area, TOOLBAR_ITEMS_ID).
enum : ULONG {
    IDW_TOOLBAR = 1500,
    IDW_STATUS = 428,
    IDW_TITLE_LABEL = 414,
    IDW_ARTIST_LABEL = 415,
    IDW_DISC_TITLE = 902,
    IDW_ARTIST = 903,
    IDW_CORNER = 429,
    IDW_GENRE = 603,
    IDW_YEAR = 1310,
    IDW_TRACKS = 1600,
    IDW_FORMAT_BUTTON = 510,   // the output type
    IDW_BITRATE_BUTTON = 512,  // the bitrate, shown for MP3 only
};

// The smallest frame the user can size the window to.
inline constexpr LONG MAIN_MIN_CX = 350;
inline constexpr LONG MAIN_MIN_CY = 400;
// The frame of a first run, centred on the desktop.
inline constexpr LONG MAIN_DEFAULT_CX = 550;
inline constexpr LONG MAIN_DEFAULT_CY = 420;

// The pop-up menus the client loads when it is created. Their check marks
// record the view and the mini-icon choice; the enabled state of 707 and
// 3501 whether MP3 and VBR are offered.
struct PopupMenuSet {
    HWND container;  // 6660: the track container's background
    HWND format;     // 6661: the output type
    HWND bitrate;    // 6662
    HWND track;      // 6663: a track record
};
extern PopupMenuSet PopupMenus;

struct TrackPointerSet {
    HPOINTER audio;  // 800: an audio track, and the pointer of a drag
    HPOINTER data;   // 805
};
extern TrackPointerSet TrackPointers;

// Set by start-up: the toolbar, and the frame's own procedure.
extern HWND ToolbarWindow;
extern PFNWP OldFrameProc;

// The popup flags of every menu the main window opens.
inline constexpr ULONG MAIN_POPUP_FLAGS = 0x246;

MRESULT MainWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MainFrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MainOnToolbarNotify(HWND client, MPARAM mp1, MPARAM mp2);
MRESULT MainOnCommand(HWND client, MPARAM mp1, MPARAM mp2);

// Opens a pop-up menu of the client at the pointer.
void MainPopupAtPointer(HWND client, HWND menu);
// Sets a menu item's enabled state (submenus searched too).
void MainEnableMenuItem(HWND menu, USHORT id, BOOL enable);
// The item's MIA_CHECKED bit (submenus searched too).
USHORT MainQueryChecked(HWND menu, USHORT id);
