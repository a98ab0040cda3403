// The window manager: anchor blocks, message queues, windows and classes,
// messages, timers, positions, texts, presentation parameters, dialogs and
// message boxes.
//
// Threading, as in PM: a window belongs to the thread that created it and
// its procedure runs only there. WinSendMsg to another thread's window
// blocks until that thread dispatches it (while the sender keeps handling
// what is sent to it); WinPostMsg works from any thread, also one without a
// queue. Every call given a handle that is not (or no longer) a window
// fails quietly with FALSE / 0.
//
// Including this header gives the whole PM API: standard controls
// (os2/pmstdctl.h, containers os2/pmcnr.h), menus (os2/pmmenu.h), graphics
// (os2/pmgpi.h) and direct manipulation (os2/pmdrag.h) and the file dialog
// (os2/pmstddlg.h).
#pragma once

#include <cstdint>

#include "os2/types.h"

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

struct POINTL {
    LONG x;
    LONG y;
};
using PPOINTL = POINTL*;

struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;  // exclusive
    LONG yTop;    // exclusive
};
using PRECTL = RECTL*;

struct SIZEL {
    LONG cx;
    LONG cy;
};
using PSIZEL = SIZEL*;

struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;  // milliseconds of the platform clock
    POINTL ptl;  // pointer position when the message was queued
    ULONG reserved;
};
using PQMSG = QMSG*;

// Window position record (WinSetWindowPos / WinQueryWindowPos, and mp1 of
// WM_ADJUSTWINDOWPOS and WM_WINDOWPOSCHANGED).
struct SWP {
    ULONG fl;  // SWP_*
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
};
using PSWP = SWP*;

// mp1 of WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS.
struct WNDPARAMS {
    ULONG fsStatus;  // WPM_*
    ULONG cchText;   // set: length with NUL; query: room (in) / length (out)
    PSZ pszText;
    ULONG cbPresParams;
    PVOID pPresParams;
    ULONG cbCtlData;
    PVOID pCtlData;
};
using PWNDPARAMS = WNDPARAMS*;

// mp2 of WM_QUERYTRACKINFO.
struct TRACKINFO {
    LONG cxBorder;
    LONG cyBorder;
    LONG cxGrid;
    LONG cyGrid;
    LONG cxKeyboard;
    LONG cyKeyboard;
    RECTL rclTrack;
    RECTL rclBoundary;
    POINTL ptlMinTrackSize;
    POINTL ptlMaxTrackSize;
    ULONG fs;  // TF_*
};
using PTRACKINFO = TRACKINFO*;

// mp2 of WM_CREATE.
struct CREATESTRUCT {
    PVOID pPresParams;
    PVOID pCtlData;
    ULONG id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    ULONG flStyle;
    PCSZ pszText;
    PCSZ pszClass;
    HWND hwndParent;
};
using PCREATESTRUCT = CREATESTRUCT*;

// Frame control data (mp1 of WM_CREATE for WC_FRAME windows).
struct FRAMECDATA {
    USHORT cb;
    ULONG flCreateFlags;
    USHORT hmodResources;
    USHORT idResources;
};
using PFRAMECDATA = FRAMECDATA*;

// Presentation parameters at creation (pPresParams of WinCreateWindow):
// cb bytes of PARAM entries follow, each 8 bytes of header and cb bytes of
// value.
struct PARAM {
    ULONG id;
    ULONG cb;
    BYTE ab[1];
};
struct PRESPARAMS {
    ULONG cb;
    PARAM aparam[1];
};
using PPRESPARAMS = PRESPARAMS*;

using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---------------------------------------------------------------------------
// Message parameter packing
// ---------------------------------------------------------------------------

inline MPARAM MPFROMLONG(uint32_t l) {
    return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(l));
}
inline MPARAM MPFROMSHORT(uint16_t s) {
    return MPFROMLONG(s);
}
inline MPARAM MPFROM2SHORT(uint16_t s1, uint16_t s2) {
    return MPFROMLONG(uint32_t(s1) | (uint32_t(s2) << 16));
}
inline MPARAM MPFROMHWND(HWND h) {
    return MPFROMLONG(h);
}
inline MPARAM MPFROMP(const void* p) {
    return const_cast<void*>(p);
}
inline MPARAM MPFROMCHAR(uint8_t c) {
    return MPFROMLONG(c);
}
inline ULONG LONGFROMMP(MPARAM mp) {
    return static_cast<ULONG>(reinterpret_cast<uintptr_t>(mp));
}
inline USHORT SHORT1FROMMP(MPARAM mp) {
    return static_cast<USHORT>(LONGFROMMP(mp) & 0xFFFF);
}
inline USHORT SHORT2FROMMP(MPARAM mp) {
    return static_cast<USHORT>(LONGFROMMP(mp) >> 16);
}
inline UCHAR CHAR1FROMMP(MPARAM mp) {
    return static_cast<UCHAR>(LONGFROMMP(mp) & 0xFF);
}
inline HWND HWNDFROMMP(MPARAM mp) {
    return LONGFROMMP(mp);
}
inline PVOID PVOIDFROMMP(MPARAM mp) {
    return mp;
}
inline MRESULT MRFROMLONG(uint32_t l) {
    return MPFROMLONG(l);
}
inline MRESULT MRFROMSHORT(uint16_t s) {
    return MPFROMLONG(s);
}
inline MRESULT MRFROM2SHORT(uint16_t s1, uint16_t s2) {
    return MPFROM2SHORT(s1, s2);
}
inline MRESULT MRFROMP(const void* p) {
    return const_cast<void*>(p);
}
inline ULONG LONGFROMMR(MRESULT mr) {
    return LONGFROMMP(mr);
}
inline USHORT SHORT1FROMMR(MRESULT mr) {
    return SHORT1FROMMP(mr);
}
inline USHORT SHORT2FROMMR(MRESULT mr) {
    return SHORT2FROMMP(mr);
}
inline PVOID PVOIDFROMMR(MRESULT mr) {
    return mr;
}

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Special window handles.
inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_OBJECT = 2;
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;
inline constexpr HWND HWND_THREADCAPTURE = 5;

// Messages. The platform's own private messages lie below WM_USER as well.
inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_CREATE = 0x0001;
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ENABLE = 0x0004;
inline constexpr ULONG WM_SHOW = 0x0005;
inline constexpr ULONG WM_MOVE = 0x0006;
inline constexpr ULONG WM_SIZE = 0x0007;
inline constexpr ULONG WM_ADJUSTWINDOWPOS = 0x0008;
inline constexpr ULONG WM_SETWINDOWPARAMS = 0x000A;
inline constexpr ULONG WM_QUERYWINDOWPARAMS = 0x000B;
inline constexpr ULONG WM_HITTEST = 0x000C;
inline constexpr ULONG WM_ACTIVATE = 0x000D;
inline constexpr ULONG WM_SETFOCUS = 0x000F;
inline constexpr ULONG WM_COMMAND = 0x0020;
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;
inline constexpr ULONG WM_HELP = 0x0022;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_TIMER = 0x0024;
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_PRESPARAMCHANGED = 0x002F;
inline constexpr ULONG WM_CONTROL = 0x0030;
inline constexpr ULONG WM_INITMENU = 0x0033;
inline constexpr ULONG WM_MENUSELECT = 0x0034;
inline constexpr ULONG WM_MENUEND = 0x0035;
inline constexpr ULONG WM_INITDLG = 0x003B;
inline constexpr ULONG WM_TRACKFRAME = 0x0045;
inline constexpr ULONG WM_MINMAXFRAME = 0x0046;
inline constexpr ULONG WM_QUERYTRACKINFO = 0x004C;
inline constexpr ULONG WM_WINDOWPOSCHANGED = 0x0055;
inline constexpr ULONG WM_MOUSEMOVE = 0x0070;
inline constexpr ULONG WM_BUTTON1DOWN = 0x0071;
inline constexpr ULONG WM_BUTTON1UP = 0x0072;
inline constexpr ULONG WM_BUTTON1DBLCLK = 0x0073;
inline constexpr ULONG WM_BUTTON2DOWN = 0x0074;
inline constexpr ULONG WM_BUTTON2UP = 0x0075;
inline constexpr ULONG WM_BUTTON2DBLCLK = 0x0076;
inline constexpr ULONG WM_CHAR = 0x007A;
inline constexpr ULONG WM_USER = 0x1000;

// WM_COMMAND mp2 low word: where the command came from.
inline constexpr USHORT CMDSRC_OTHER = 0;
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;
inline constexpr USHORT CMDSRC_MENU = 2;
inline constexpr USHORT CMDSRC_ACCELERATOR = 3;

// WM_SYSCOMMAND commands.
inline constexpr USHORT SC_SIZE = 0x8000;
inline constexpr USHORT SC_MOVE = 0x8001;
inline constexpr USHORT SC_MINIMIZE = 0x8002;
inline constexpr USHORT SC_MAXIMIZE = 0x8003;
inline constexpr USHORT SC_CLOSE = 0x8004;
inline constexpr USHORT SC_RESTORE = 0x8008;

// WM_CHAR: flags (mp1 low word) and virtual keys (mp2 high word).
inline constexpr USHORT KC_CHAR = 0x0001;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;
inline constexpr USHORT KC_SCANCODE = 0x0004;
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;
inline constexpr USHORT VK_BUTTON1 = 0x01;
inline constexpr USHORT VK_BUTTON2 = 0x02;
inline constexpr USHORT VK_BUTTON3 = 0x03;
inline constexpr USHORT VK_BACKSPACE = 0x05;
inline constexpr USHORT VK_TAB = 0x06;
inline constexpr USHORT VK_NEWLINE = 0x08;
inline constexpr USHORT VK_ESC = 0x0F;
inline constexpr USHORT VK_SPACE = 0x10;
inline constexpr USHORT VK_PAGEUP = 0x11;
inline constexpr USHORT VK_PAGEDOWN = 0x12;
inline constexpr USHORT VK_END = 0x13;
inline constexpr USHORT VK_HOME = 0x14;
inline constexpr USHORT VK_LEFT = 0x15;
inline constexpr USHORT VK_UP = 0x16;
inline constexpr USHORT VK_RIGHT = 0x17;
inline constexpr USHORT VK_DOWN = 0x18;
inline constexpr USHORT VK_DELETE = 0x1B;
inline constexpr USHORT VK_ENTER = 0x1E;

// Window styles.
inline constexpr ULONG WS_VISIBLE = 0x80000000u;
inline constexpr ULONG WS_DISABLED = 0x40000000u;
inline constexpr ULONG WS_CLIPCHILDREN = 0x20000000u;
inline constexpr ULONG WS_CLIPSIBLINGS = 0x10000000u;
inline constexpr ULONG WS_PARENTCLIP = 0x08000000u;
inline constexpr ULONG WS_SAVEBITS = 0x04000000u;
inline constexpr ULONG WS_SYNCPAINT = 0x02000000u;
inline constexpr ULONG WS_MINIMIZED = 0x01000000u;
inline constexpr ULONG WS_MAXIMIZED = 0x00800000u;
inline constexpr ULONG WS_ANIMATE = 0x00400000u;
inline constexpr ULONG WS_GROUP = 0x00010000u;
inline constexpr ULONG WS_TABSTOP = 0x00020000u;
inline constexpr ULONG WS_MULTISELECT = 0x00040000u;

// Class styles.
inline constexpr ULONG CS_MOVENOTIFY = 0x00000001u;
inline constexpr ULONG CS_SIZEREDRAW = 0x00000004u;
inline constexpr ULONG CS_HITTEST = 0x00000008u;
inline constexpr ULONG CS_PUBLIC = 0x00000010u;
inline constexpr ULONG CS_FRAME = 0x00000020u;
inline constexpr ULONG CS_CLIPCHILDREN = 0x20000000u;
inline constexpr ULONG CS_CLIPSIBLINGS = 0x10000000u;
inline constexpr ULONG CS_PARENTCLIP = 0x08000000u;
inline constexpr ULONG CS_SAVEBITS = 0x04000000u;
inline constexpr ULONG CS_SYNCPAINT = 0x02000000u;

// Frame creation flags (WinCreateStdWindow).
inline constexpr ULONG FCF_TITLEBAR = 0x00000001u;
inline constexpr ULONG FCF_SYSMENU = 0x00000002u;
inline constexpr ULONG FCF_MENU = 0x00000004u;
inline constexpr ULONG FCF_SIZEBORDER = 0x00000008u;
inline constexpr ULONG FCF_MINBUTTON = 0x00000010u;
inline constexpr ULONG FCF_MAXBUTTON = 0x00000020u;
inline constexpr ULONG FCF_MINMAX = 0x00000030u;
inline constexpr ULONG FCF_VERTSCROLL = 0x00000040u;
inline constexpr ULONG FCF_HORZSCROLL = 0x00000080u;
inline constexpr ULONG FCF_DLGBORDER = 0x00000100u;
inline constexpr ULONG FCF_BORDER = 0x00000200u;
inline constexpr ULONG FCF_SHELLPOSITION = 0x00000400u;
inline constexpr ULONG FCF_TASKLIST = 0x00000800u;
inline constexpr ULONG FCF_NOBYTEALIGN = 0x00001000u;
inline constexpr ULONG FCF_NOMOVEWITHOWNER = 0x00002000u;
inline constexpr ULONG FCF_ICON = 0x00004000u;
inline constexpr ULONG FCF_ACCELTABLE = 0x00008000u;
inline constexpr ULONG FCF_SYSMODAL = 0x00010000u;
inline constexpr ULONG FCF_HIDEBUTTON = 0x01000000u;
inline constexpr ULONG FCF_CLOSEBUTTON = 0x04000000u;
inline constexpr ULONG FCF_AUTOICON = 0x40000000u;
inline constexpr ULONG FCF_STANDARD = 0x0000CC3Fu;

// Frame styles.
inline constexpr ULONG FS_ICON = 0x00000001u;
inline constexpr ULONG FS_ACCELTABLE = 0x00000002u;
inline constexpr ULONG FS_SHELLPOSITION = 0x00000004u;
inline constexpr ULONG FS_TASKLIST = 0x00000008u;
inline constexpr ULONG FS_NOBYTEALIGN = 0x00000010u;
inline constexpr ULONG FS_NOMOVEWITHOWNER = 0x00000020u;
inline constexpr ULONG FS_SYSMODAL = 0x00000040u;
inline constexpr ULONG FS_DLGBORDER = 0x00000080u;
inline constexpr ULONG FS_BORDER = 0x00000100u;
inline constexpr ULONG FS_SCREENALIGN = 0x00000200u;
inline constexpr ULONG FS_MOUSEALIGN = 0x00000400u;
inline constexpr ULONG FS_SIZEBORDER = 0x00000800u;
inline constexpr ULONG FS_AUTOICON = 0x00001000u;
inline constexpr ULONG FS_STANDARD = 0x0000000Fu;

// Frame control ids.
inline constexpr ULONG FID_SYSMENU = 0x8002;
inline constexpr ULONG FID_TITLEBAR = 0x8003;
inline constexpr ULONG FID_MINMAX = 0x8004;
inline constexpr ULONG FID_MENU = 0x8005;
inline constexpr ULONG FID_VERTSCROLL = 0x8006;
inline constexpr ULONG FID_HORZSCROLL = 0x8007;
inline constexpr ULONG FID_CLIENT = 0x8008;

// WinSetWindowPos flags.
inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_NOREDRAW = 0x0020;
inline constexpr ULONG SWP_NOADJUST = 0x0040;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;
inline constexpr ULONG SWP_DEACTIVATE = 0x0100;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;

// WinQueryWindow.
inline constexpr LONG QW_NEXT = 0;
inline constexpr LONG QW_PREV = 1;
inline constexpr LONG QW_TOP = 2;
inline constexpr LONG QW_BOTTOM = 3;
inline constexpr LONG QW_OWNER = 4;
inline constexpr LONG QW_PARENT = 5;
inline constexpr LONG QW_NEXTTOP = 6;
inline constexpr LONG QW_PREVTOP = 7;
inline constexpr LONG QW_FRAMEOWNER = 8;

// Window word indexes. Non-negative indexes are byte offsets into the
// class's window words; the negative ones name the system's words.
inline constexpr LONG QWL_USER = 0;
inline constexpr LONG QWS_ID = -1;
inline constexpr LONG QWL_STYLE = -2;
inline constexpr LONG QWP_PFNWP = -3;
inline constexpr LONG QWL_HMQ = -4;
// A frame's own window words (frames and dialogs have FRAME_WINDOW_WORDS
// bytes; QWL_USER at 0 is the program's).
inline constexpr LONG QWS_FLAGS = 8;
inline constexpr LONG QWS_RESULT = 10;
inline constexpr LONG QWS_XRESTORE = 12;
inline constexpr LONG QWS_YRESTORE = 14;
inline constexpr LONG QWS_CXRESTORE = 16;
inline constexpr LONG QWS_CYRESTORE = 18;
inline constexpr LONG QWS_XMINIMIZE = 20;
inline constexpr LONG QWS_YMINIMIZE = 22;
inline constexpr LONG QWL_DEFBUTTON = 0x40;
inline constexpr ULONG FRAME_WINDOW_WORDS = 0x50;

// WinPeekMsg.
inline constexpr ULONG PM_NOREMOVE = 0;
inline constexpr ULONG PM_REMOVE = 1;

// WinBroadcastMsg.
inline constexpr ULONG BMSG_POST = 0x0000;
inline constexpr ULONG BMSG_SEND = 0x0001;
inline constexpr ULONG BMSG_POSTQUEUE = 0x0002;
inline constexpr ULONG BMSG_DESCENDANTS = 0x0004;
inline constexpr ULONG BMSG_FRAMEONLY = 0x0008;

// WNDPARAMS fsStatus.
inline constexpr ULONG WPM_TEXT = 0x0001;
inline constexpr ULONG WPM_CTLDATA = 0x0002;
inline constexpr ULONG WPM_PRESPARAMS = 0x0004;
inline constexpr ULONG WPM_CCHTEXT = 0x0008;
inline constexpr ULONG WPM_CBCTLDATA = 0x0010;
inline constexpr ULONG WPM_CBPRESPARAMS = 0x0020;

// TRACKINFO fs.
inline constexpr ULONG TF_LEFT = 0x0001;
inline constexpr ULONG TF_TOP = 0x0002;
inline constexpr ULONG TF_RIGHT = 0x0004;
inline constexpr ULONG TF_BOTTOM = 0x0008;
inline constexpr ULONG TF_MOVE = 0x000F;
inline constexpr ULONG TF_SETPOINTERPOS = 0x0010;
inline constexpr ULONG TF_GRID = 0x0020;
inline constexpr ULONG TF_STANDARD = 0x0040;
inline constexpr ULONG TF_ALLINBOUNDARY = 0x0080;

// Presentation parameters.
inline constexpr ULONG PP_FOREGROUNDCOLOR = 1;
inline constexpr ULONG PP_FOREGROUNDCOLORINDEX = 2;
inline constexpr ULONG PP_BACKGROUNDCOLOR = 3;
inline constexpr ULONG PP_BACKGROUNDCOLORINDEX = 4;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLOR = 5;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLORINDEX = 6;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLOR = 7;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLORINDEX = 8;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLOR = 9;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLORINDEX = 10;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLOR = 11;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLORINDEX = 12;
inline constexpr ULONG PP_BORDERCOLOR = 13;
inline constexpr ULONG PP_BORDERCOLORINDEX = 14;
inline constexpr ULONG PP_FONTNAMESIZE = 15;
inline constexpr ULONG PP_USER = 0x8000;
// WinQueryPresParam flags.
inline constexpr ULONG QPF_NOINHERIT = 0x0001;      // look at this window only, not its parents
inline constexpr ULONG QPF_ID1COLORINDEX = 0x0002;  // id1's value is a colour index: answer it as RGB
inline constexpr ULONG QPF_ID2COLORINDEX = 0x0004;  // the same for id2
inline constexpr ULONG QPF_PURERGBCOLOR = 0x0008;

// System colours (WinQuerySysColor; also accepted as colour values).
inline constexpr LONG SYSCLR_SHADOWHILITEBGND = -50;
inline constexpr LONG SYSCLR_SHADOWHILITEFGND = -49;
inline constexpr LONG SYSCLR_SHADOWTEXT = -48;
inline constexpr LONG SYSCLR_ENTRYFIELD = -47;
inline constexpr LONG SYSCLR_MENUDISABLEDTEXT = -46;
inline constexpr LONG SYSCLR_MENUHILITE = -45;
inline constexpr LONG SYSCLR_MENUHILITEBGND = -44;
inline constexpr LONG SYSCLR_PAGEBACKGROUND = -43;
inline constexpr LONG SYSCLR_FIELDBACKGROUND = -42;
inline constexpr LONG SYSCLR_BUTTONLIGHT = -41;
inline constexpr LONG SYSCLR_BUTTONMIDDLE = -40;
inline constexpr LONG SYSCLR_BUTTONDARK = -39;
inline constexpr LONG SYSCLR_BUTTONDEFAULT = -38;
inline constexpr LONG SYSCLR_TITLEBOTTOM = -37;
inline constexpr LONG SYSCLR_SHADOW = -36;
inline constexpr LONG SYSCLR_ICONTEXT = -35;
inline constexpr LONG SYSCLR_DIALOGBACKGROUND = -34;
inline constexpr LONG SYSCLR_HILITEFOREGROUND = -33;
inline constexpr LONG SYSCLR_HILITEBACKGROUND = -32;
inline constexpr LONG SYSCLR_INACTIVETITLETEXTBGND = -31;
inline constexpr LONG SYSCLR_ACTIVETITLETEXTBGND = -30;
inline constexpr LONG SYSCLR_INACTIVETITLETEXT = -29;
inline constexpr LONG SYSCLR_ACTIVETITLETEXT = -28;
inline constexpr LONG SYSCLR_OUTPUTTEXT = -27;
inline constexpr LONG SYSCLR_WINDOWSTATICTEXT = -26;
inline constexpr LONG SYSCLR_SCROLLBAR = -25;
inline constexpr LONG SYSCLR_BACKGROUND = -24;
inline constexpr LONG SYSCLR_ACTIVETITLE = -23;
inline constexpr LONG SYSCLR_INACTIVETITLE = -22;
inline constexpr LONG SYSCLR_MENU = -21;
inline constexpr LONG SYSCLR_WINDOW = -20;
inline constexpr LONG SYSCLR_WINDOWFRAME = -19;
inline constexpr LONG SYSCLR_MENUTEXT = -18;
inline constexpr LONG SYSCLR_WINDOWTEXT = -17;
inline constexpr LONG SYSCLR_TITLETEXT = -16;
inline constexpr LONG SYSCLR_ACTIVEBORDER = -15;
inline constexpr LONG SYSCLR_INACTIVEBORDER = -14;
inline constexpr LONG SYSCLR_APPWORKSPACE = -13;
inline constexpr LONG SYSCLR_HELPBACKGROUND = -12;
inline constexpr LONG SYSCLR_HELPTEXT = -11;
inline constexpr LONG SYSCLR_HELPHILITE = -10;

// Message box styles and results.
inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_OKCANCEL = 0x0001;
inline constexpr ULONG MB_RETRYCANCEL = 0x0002;
inline constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
inline constexpr ULONG MB_YESNO = 0x0004;
inline constexpr ULONG MB_YESNOCANCEL = 0x0005;
inline constexpr ULONG MB_CANCEL = 0x0006;
inline constexpr ULONG MB_ENTER = 0x0007;
inline constexpr ULONG MB_ENTERCANCEL = 0x0008;
inline constexpr ULONG MB_NOICON = 0x0000;
inline constexpr ULONG MB_ICONQUESTION = 0x0010;
inline constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
inline constexpr ULONG MB_ICONASTERISK = 0x0030;
inline constexpr ULONG MB_ICONHAND = 0x0040;
inline constexpr ULONG MB_QUERY = MB_ICONQUESTION;
inline constexpr ULONG MB_WARNING = MB_ICONEXCLAMATION;
inline constexpr ULONG MB_INFORMATION = MB_ICONASTERISK;
inline constexpr ULONG MB_CRITICAL = MB_ICONHAND;
inline constexpr ULONG MB_ERROR = MB_ICONHAND;
inline constexpr ULONG MB_DEFBUTTON1 = 0x0000;
inline constexpr ULONG MB_DEFBUTTON2 = 0x0100;
inline constexpr ULONG MB_DEFBUTTON3 = 0x0200;
inline constexpr ULONG MB_APPLMODAL = 0x0000;
inline constexpr ULONG MB_SYSTEMMODAL = 0x1000;
inline constexpr ULONG MB_HELP = 0x2000;
inline constexpr ULONG MB_MOVEABLE = 0x4000;
inline constexpr ULONG MB_NONMODAL = 0x8000;
inline constexpr ULONG MBID_OK = 1;
inline constexpr ULONG MBID_CANCEL = 2;
inline constexpr ULONG MBID_ABORT = 3;
inline constexpr ULONG MBID_RETRY = 4;
inline constexpr ULONG MBID_IGNORE = 5;
inline constexpr ULONG MBID_YES = 6;
inline constexpr ULONG MBID_NO = 7;
inline constexpr ULONG MBID_HELP = 8;
inline constexpr ULONG MBID_ENTER = 9;
inline constexpr ULONG MBID_ERROR = 0xFFFF;

// WinAlarm.
inline constexpr ULONG WA_WARNING = 0;
inline constexpr ULONG WA_NOTE = 1;
inline constexpr ULONG WA_ERROR = 2;

// Dialog results.
inline constexpr ULONG DID_OK = 1;
inline constexpr ULONG DID_CANCEL = 2;
inline constexpr ULONG DID_ERROR = 0xFFFF;

// ---------------------------------------------------------------------------
// Anchor blocks and queues
// ---------------------------------------------------------------------------

// One anchor block per thread; calling it again on the same thread returns
// the same one.
HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
// cmsg is the room asked for; 0 is the default. Queues do not fill up.
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
// Timers and unread messages of the queue go with it; windows the thread
// still owns stay in the table but receive nothing more.
BOOL WinDestroyMsgQueue(HMQ hmq);
// The anchor block of the window's thread. For HWND_DESKTOP (and on any
// thread, also one that never called WinInitialize) the calling thread's
// anchor block, or the desktop's when the thread has none.
HAB WinQueryAnchorBlock(HWND hwnd);

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

// Handles what other threads sent first, then the oldest posted message
// that passes the filter, then paint and timer messages; waits otherwise.
// FALSE when the message taken is WM_QUIT.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast, ULONG fl);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
// From any thread, with or without a queue; keeps order. FALSE for a
// window that does not exist or whose thread has no queue.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// To the children of hwndParent (BMSG_DESCENDANTS: all descendants).
BOOL WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf);

// ---------------------------------------------------------------------------
// Classes and windows
// ---------------------------------------------------------------------------

// cbWindowData bytes of window words, zeroed, from offset 0 (QWL_USER).
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
HWND WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle, LONG x, LONG y, LONG cx,
                     LONG cy, HWND hwndOwner, HWND hwndInsertBehind, ULONG id, PVOID pCtlData,
                     PVOID pPresParams);
// A frame with the controls that *pflCreateFlags asks for and, when
// pszClientClass is given, a client (FID_CLIENT) that gets WM_CREATE
// before this returns. FCF_MENU and FCF_ICON load id idResources of hmod.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass,
                        PCSZ pszTitle, ULONG flStyleClient, HMODULE hmod, ULONG idResources,
                        PHWND phwndClient);
// Sends WM_DESTROY to the window, then destroys its children and the
// windows it owns (each getting WM_DESTROY), then frees it.
BOOL WinDestroyWindow(HWND hwnd);
// Returns the old procedure (0 for a window that does not exist).
PFNWP WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
BOOL WinIsWindow(HAB hab, HWND hwnd);

ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
BOOL WinSetWindowUShort(HWND hwnd, LONG index, USHORT us);
// A pointer needs 4 bytes of window words at index (like a ULONG); the
// platform keeps the full 64-bit value beside them.
PVOID WinQueryWindowPtr(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);

// ---------------------------------------------------------------------------
// Position, state, text, focus
// ---------------------------------------------------------------------------

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
BOOL WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prcl);
BOOL WinMapWindowPoints(HWND hwndFrom, HWND hwndTo, PPOINTL prgptl, LONG cwpt);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
// WS_VISIBLE on the window and every parent up to the desktop.
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
// Copies at most cchBufferMax - 1 characters and a NUL; returns the count.
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer);
LONG WinQueryWindowTextLength(HWND hwnd);
BOOL WinSetFocus(HWND hwndDesktop, HWND hwndNewFocus);
HWND WinQueryFocus(HWND hwndDesktop);
BOOL WinSetActiveWindow(HWND hwndDesktop, HWND hwnd);
HWND WinQueryActiveWindow(HWND hwndDesktop);

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------

BOOL WinInvalidateRect(HWND hwnd, PRECTL prcl, BOOL fIncludeChildren);
BOOL WinUpdateWindow(HWND hwnd);
// FALSE holds back painting; TRUE lets it go on and repaints the window.
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL fEnable);
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
BOOL WinFillRect(HPS hps, PRECTL prcl, LONG lColor);
// DT_* flags in pmstdctl.h. Returns the number of characters drawn.
LONG WinDrawText(HPS hps, LONG cchText, PCSZ lpchText, PRECTL prcl, LONG clrFore, LONG clrBack, ULONG flCmd);

// ---------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------

// Periodic. Callable from any thread without waiting for the window's
// thread; starting a running timer again restarts its period. Returns
// the timer id (with hwnd 0, a new one), 0 on failure.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);

// ---------------------------------------------------------------------------
// Presentation parameters and colours
// ---------------------------------------------------------------------------

// Colours are 4 bytes: RGB 0x00RRGGBB for the PP_*COLOR ids (a negative
// SYSCLR_* value is taken as that system colour), a colour index for the
// PP_*COLORINDEX ids. Fonts are "size.face" texts with their NUL.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, PVOID pbParam);
// Looks for id1, then id2, on the window and (without QPF_NOINHERIT) on its
// parents. Returns the bytes copied (0: none found); *pulId names the id
// found.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf, ULONG fs);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);
// RGB of a system colour.
LONG WinQuerySysColor(HWND hwndDesktop, LONG clr, LONG lReserved);

// ---------------------------------------------------------------------------
// Dialogs
// ---------------------------------------------------------------------------

// Creates dialog idDlg of hmod (hidden unless its template has
// WS_VISIBLE), sends WM_INITDLG with pCreateParams and returns it.
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
// WinLoadDlg + WinProcessDlg + WinDestroyWindow. DID_ERROR when the dialog
// cannot be made.
ULONG WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
// Shows the dialog and runs its modal loop on the calling thread (the owner
// is disabled meanwhile) until WinDismissDlg; returns its result. A WM_QUIT
// taken by the loop ends it (result DID_ERROR unless dismissed) and is
// posted again, so that the thread's outer loop ends too; one addressed to
// the dialog itself goes with the dialog when it is destroyed, so a dialog
// that ends its own loop that way leaves its thread's later loops alone.
ULONG WinProcessDlg(HWND hwndDlg);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
// WM_COMMAND dismisses the dialog with the command id; WM_CLOSE first sends
// WM_COMMAND(DID_CANCEL) to the dialog's own procedure and then dismisses
// it with DID_CANCEL if it is still up; Escape is WM_COMMAND(DID_CANCEL),
// Enter the default push button.
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinQueryDlgItemShort(HWND hwndDlg, ULONG idItem, SHORT* pResult, BOOL fSigned);
BOOL WinSetDlgItemShort(HWND hwndDlg, ULONG idItem, USHORT usValue, BOOL fSigned);

// ---------------------------------------------------------------------------
// Message boxes, alarm, pointer position
// ---------------------------------------------------------------------------

// Runs a modal box on the calling thread (which needs a queue: else
// MBID_ERROR). caption NULL gives "Error". The owner is disabled while the
// box is up, unless it is the desktop.
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);
// Desktop coordinates.
BOOL WinQueryPointerPos(HWND hwndDesktop, PPOINTL pptl);

#include "os2/pmcnr.h"
#include "os2/pmdrag.h"
#include "os2/pmgpi.h"
#include "os2/pmmenu.h"
#include "os2/pmstdctl.h"
#include "os2/pmstddlg.h"
