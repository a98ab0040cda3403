// Frame windows: metrics, layout of the frame controls, the frame's window
// procedure (defined in frame.cpp).
#pragma once

#include "os2/pmwin.h"

namespace os2::pm {

// Messages of the platform itself, below WM_USER and clear of PM's own.
enum : ULONG {
    PMM_TRACKSIZE = 0x0FE0,  // mp1 = cx, mp2 = cy: the user sizes a frame
    PMM_TRACKMOVE = 0x0FE1,  // mp1 = x, mp2 = y: the user moves a frame
    PMM_TRACKRECT = 0x0FE2,  // mp1 = x, y, mp2 = cx, cy (16 bits each): the user drags a border
};

// Frame metrics (pixels) without a display.
inline constexpr LONG TITLEBAR_CY = FONT_CELL_CY + 4;
inline constexpr LONG MENUBAR_CY = FONT_CELL_CY + 4;
inline constexpr LONG SIZEBORDER_CX = 4;
inline constexpr LONG DLGBORDER_CX = 3;
inline constexpr LONG MINIMIZED_CX = 48;
// Dialog units in pixels (a quarter of FONT_CELL_CX, an eighth of FONT_CELL_CY).
inline constexpr LONG DLGUNIT_X = FONT_CELL_CX / 4;
inline constexpr LONG DLGUNIT_Y = FONT_CELL_CY / 8;

// Places title bar, menu and client inside the frame.
void FormatFrame(HWND frame);
MRESULT FrameWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void RegisterFrameClasses();
// Creates the frame controls that flCreate asks for; 0 when its menu
// cannot be loaded.
HWND CreateFrameControls(HWND frame, ULONG flCreate, PCSZ title, HMODULE hmod, ULONG idResources);
// The FS_* style bits that the FCF_* flags ask for.
ULONG FrameStyleFrom(ULONG flStyle, ULONG flCreate);

}  // namespace os2::pm
