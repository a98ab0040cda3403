// Menus: menu bars and pop-up menus, their items and messages.
#pragma once

#include "os2/types.h"

struct MENUITEM {
    SHORT iPosition;
    USHORT afStyle;      // MIS_*
    USHORT afAttribute;  // MIA_*
    USHORT id;
    HWND hwndSubMenu;
    ULONG hItem;
};
using PMENUITEM = MENUITEM*;

enum : ULONG {
    MM_INSERTITEM = 0x0180,
    MM_DELETEITEM = 0x0181,
    MM_QUERYITEM = 0x0182,
    MM_SETITEM = 0x0183,
    MM_QUERYITEMCOUNT = 0x0184,
    MM_REMOVEITEM = 0x0188,
    MM_SELECTITEM = 0x0189,
    MM_QUERYSELITEMID = 0x018A,
    MM_QUERYITEMTEXT = 0x018B,
    MM_QUERYITEMTEXTLENGTH = 0x018C,
    MM_SETITEMTEXT = 0x018E,
    MM_ITEMPOSITIONFROMID = 0x018F,
    MM_ITEMIDFROMPOSITION = 0x0190,
    MM_QUERYITEMATTR = 0x0191,
    MM_SETITEMATTR = 0x0192,
    MM_ISITEMVALID = 0x0193,
};

enum : SHORT { MIT_END = -1, MIT_NONE = -1, MIT_ERROR = -1, MIT_FIRST = -2, MIT_LAST = -3 };

enum : USHORT {
    MIS_TEXT = 0x0001,
    MIS_BITMAP = 0x0002,
    MIS_SEPARATOR = 0x0004,
    MIS_OWNERDRAW = 0x0008,
    MIS_SUBMENU = 0x0010,
    MIS_MULTMENU = 0x0020,
    MIS_SYSCOMMAND = 0x0040,
    MIS_HELP = 0x0080,
    MIS_STATIC = 0x0100,
    MIS_BUTTONSEPARATOR = 0x0200,
    MIS_BREAK = 0x0400,
    MIS_BREAKSEPARATOR = 0x0800,
};

enum : USHORT {
    MIA_NODISMISS = 0x0020,
    MIA_FRAMED = 0x1000,
    MIA_CHECKED = 0x2000,
    MIA_DISABLED = 0x4000,
    MIA_HILITED = 0x8000,
};

// WinPopupMenu flags.
enum : ULONG {
    PU_NONE = 0x0000,
    PU_POSITIONONITEM = 0x0001,
    PU_HCONSTRAIN = 0x0002,
    PU_VCONSTRAIN = 0x0004,
    PU_MOUSEBUTTON1DOWN = 0x0008,
    PU_MOUSEBUTTON2DOWN = 0x0010,
    PU_SELECTITEM = 0x0020,
    PU_MOUSEBUTTON1 = 0x0040,
    PU_MOUSEBUTTON2 = 0x0080,
    PU_MOUSEBUTTON3 = 0x0100,
    PU_KEYBOARD = 0x0200,
};

// Loads menu idMenu of hmod as a menu window (id FID_MENU) whose parent and
// owner are hwndFrame. The window goes with hwndFrame.
HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
// Shows pop-up menu hwndMenu for hwndOwner and runs it on the calling
// thread until the user chooses or dismisses it: the owner gets
// WM_INITMENU first, the choice as WM_COMMAND (CMDSRC_MENU), and
// WM_MENUEND when the menu goes away. x, y are in hwndParent's coordinates.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem, ULONG fs);
