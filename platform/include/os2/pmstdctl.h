// Standard window classes and the messages, styles and notifications of
// the standard controls (buttons, statics, entry fields).
#pragma once

#include "os2/types.h"

// Standard class names. PM names its classes by small numbers ("#3"); a
// WC_* value is such a number dressed as a pointer, and the window manager
// accepts both forms.
#define OS2_WC(n) (reinterpret_cast<PCSZ>(static_cast<uintptr_t>(0xFFFF0000u | (n))))
#define WC_FRAME OS2_WC(0x0001)
#define WC_COMBOBOX OS2_WC(0x0002)
#define WC_BUTTON OS2_WC(0x0003)
#define WC_MENU OS2_WC(0x0004)
#define WC_STATIC OS2_WC(0x0005)
#define WC_ENTRYFIELD OS2_WC(0x0006)
#define WC_LISTBOX OS2_WC(0x0007)
#define WC_SCROLLBAR OS2_WC(0x0008)
#define WC_TITLEBAR OS2_WC(0x0009)
#define WC_MLE OS2_WC(0x000A)
#define WC_SPINBUTTON OS2_WC(0x0020)
#define WC_CONTAINER OS2_WC(0x0025)
#define WC_NOTEBOOK OS2_WC(0x0028)

// Buttons.
enum : ULONG {
    BS_PUSHBUTTON = 0x0000,
    BS_CHECKBOX = 0x0001,
    BS_AUTOCHECKBOX = 0x0002,
    BS_RADIOBUTTON = 0x0003,
    BS_AUTORADIOBUTTON = 0x0004,
    BS_3STATE = 0x0005,
    BS_AUTO3STATE = 0x0006,
    BS_USERBUTTON = 0x0007,
    BS_PRIMARYSTYLES = 0x000F,
    BS_BITMAP = 0x0040,
    BS_ICON = 0x0080,
    BS_HELP = 0x0100,
    BS_SYSCOMMAND = 0x0200,
    BS_DEFAULT = 0x0400,
    BS_NOPOINTERFOCUS = 0x0800,
    BS_NOBORDER = 0x1000,
    BS_AUTOSIZE = 0x4000,
};
enum : ULONG {
    BM_CLICK = 0x0120,
    BM_QUERYCHECKINDEX = 0x0121,
    BM_QUERYHILITE = 0x0122,
    BM_SETHILITE = 0x0123,
    BM_QUERYCHECK = 0x0124,
    BM_SETCHECK = 0x0125,
    BM_SETDEFAULT = 0x0126,
};
enum : USHORT { BN_CLICKED = 1, BN_DBLCLICKED = 2, BN_PAINT = 3 };

// Entry fields. A new field takes at most ENTRYFIELD_DEFAULT_LIMIT
// characters until EM_SETTEXTLIMIT; a longer text (typed or set) is cut.
enum : ULONG {
    ES_LEFT = 0x0000,
    ES_CENTER = 0x0001,
    ES_RIGHT = 0x0002,
    ES_AUTOSCROLL = 0x0004,
    ES_MARGIN = 0x0008,
    ES_AUTOTAB = 0x0010,
    ES_READONLY = 0x0020,
    ES_COMMAND = 0x0040,
    ES_UNREADABLE = 0x0080,
    ES_AUTOSIZE = 0x0200,
};
enum : ULONG {
    EM_QUERYCHANGED = 0x0140,
    EM_QUERYSEL = 0x0141,
    EM_SETSEL = 0x0142,
    EM_SETTEXTLIMIT = 0x0143,
    EM_QUERYREADONLY = 0x014A,
    EM_SETREADONLY = 0x014B,
};
enum : USHORT {
    EN_SETFOCUS = 0x0001,
    EN_KILLFOCUS = 0x0002,
    EN_CHANGE = 0x0004,
    EN_SCROLL = 0x0008,
    EN_OVERFLOW = 0x0020,
};
inline constexpr ULONG ENTRYFIELD_DEFAULT_LIMIT = 32;
// ES_MARGIN draws a border this many pixels outside the field's own
// rectangle; the field is moved in by it on creation, as PM does.
inline constexpr LONG ENTRYFIELD_MARGIN = 3;

// Static controls.
enum : ULONG {
    SS_TEXT = 0x0001,
    SS_GROUPBOX = 0x0002,
    SS_ICON = 0x0003,
    SS_BITMAP = 0x0004,
    SS_FGNDRECT = 0x0005,
    SS_HALFTONERECT = 0x0006,
    SS_BKGNDRECT = 0x0007,
    SS_FGNDFRAME = 0x0008,
    SS_HALFTONEFRAME = 0x0009,
    SS_BKGNDFRAME = 0x000A,
    SS_SYSICON = 0x000B,
    SS_AUTOSIZE = 0x0040,
};
enum : ULONG { SM_SETHANDLE = 0x0100, SM_QUERYHANDLE = 0x0101 };

// Text drawing flags (WinDrawText; also the alignment bits of SS_TEXT).
enum : ULONG {
    DT_LEFT = 0x0000,
    DT_QUERYEXTENT = 0x0002,
    DT_UNDERSCORE = 0x0010,
    DT_STRIKEOUT = 0x0020,
    DT_TEXTATTRS = 0x0040,
    DT_EXTERNALLEADING = 0x0080,
    DT_CENTER = 0x0100,
    DT_RIGHT = 0x0200,
    DT_TOP = 0x0000,
    DT_VCENTER = 0x0400,
    DT_BOTTOM = 0x0800,
    DT_HALFTONE = 0x1000,
    DT_MNEMONIC = 0x2000,
    DT_WORDBREAK = 0x4000,
    DT_ERASERECT = 0x8000,
};
