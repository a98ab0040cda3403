// The main window: its client (class "Ripwell_Main"), the frame's
// subclass, the children's ids and the values start-up leaves for the
// window's life. Its pop-up menus are in popups.h, its commands in
// maincmd.h.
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

struct TrackPointerSet {
    HPOINTER audio;  // 800: an audio track, and the pointer of a drag
    HPOINTER data;   // 805
};
extern TrackPointerSet TrackPointers;

// Set by start-up: the toolbar, and the frame's own procedure.
extern HWND ToolbarWindow;
extern PFNWP OldFrameProc;

MRESULT MainWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MainFrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MainOnToolbarNotify(HWND client, MPARAM mp1, MPARAM mp2);

// The client's track container.
HWND MainTracks(HWND client);
