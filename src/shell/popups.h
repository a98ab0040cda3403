// The main window's pop-up menus: loaded when the client is created, kept
// for the window's life, and read and set by the commands and the track
// container as the user's view and output choices change.
#pragma once

#include "os2/pmwin.h"
#include "os2/types.h"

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

// The popup flags of every menu the main window opens.
inline constexpr ULONG MAIN_POPUP_FLAGS = 0x246;

// Opens a pop-up menu of the client at the pointer.
void MainPopupAtPointer(HWND client, HWND menu);
// Sets a menu item's enabled state (submenus searched too).
void MainEnableMenuItem(HWND menu, USHORT id, BOOL enable);
// The item's MIA_CHECKED bit (submenus searched too).
USHORT MainQueryChecked(HWND menu, USHORT id);
