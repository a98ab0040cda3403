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
// (os2/pmstdctl.h), menus (os2/pmmenu.h) and graphics (os2/pmgpi.h).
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

using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// ---------------------------------------------------------------------------
// Message parameter packing
// ---------------------------------------------------------------------------

inline MPARAM MPFROMLONG(uint32_t l) { return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(l)); }
inline MPARAM MPFROMSHORT(uint16_t s) { return MPFROMLONG(s); }
inline MPARAM MPFROM2SHORT(uint16_t s1, uint16_t s2) { return MPFROMLONG(uint32_t(s1) | (uint32_t(s2) << 16)); }
inline MPARAM MPFROMHWND(HWND h) { return MPFROMLONG(h); }
inline MPARAM MPFROMP(const void* p) { return const_cast<void*>(p); }
inline MPARAM MPFROMCHAR(uint8_t c) { return MPFROMLONG(c); }
inline ULONG LONGFROMMP(MPARAM mp) { return static_cast<ULONG>(reinterpret_cast<uintptr_t>(mp)); }
inline USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(LONGFROMMP(mp) & 0xFFFF); }
inline USHORT SHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>(LONGFROMMP(mp) >> 16); }
inline UCHAR CHAR1FROMMP(MPARAM mp) { return static_cast<UCHAR>(LONGFROMMP(mp) & 0xFF); }
inline HWND HWNDFROMMP(MPARAM mp) { return LONGFROMMP(mp); }
inline PVOID PVOIDFROMMP(MPARAM mp) { return mp; }
inline MRESULT MRFROMLONG(uint32_t l) { return MPFROMLONG(l); }
inline MRESULT MRFROMSHORT(uint16_t s) { return MPFROMLONG(s); }
inline MRESULT MRFROM2SHORT(uint16_t s1, uint16_t s2) { return MPFROM2SHORT(s1, s2); }
inline MRESULT MRFROMP(const void* p) { return const_cast<void*>(p); }
inline ULONG LONGFROMMR(MRESULT mr) { return LONGFROMMP(mr); }
inline USHORT SHORT1FROMMR(MRESULT mr) { return SHORT1FROMMP(mr); }
inline USHORT SHORT2FROMMR(MRESULT mr) { return SHORT2FROMMP(mr); }
inline PVOID PVOIDFROMMR(MRESULT mr) { return mr; }

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Special window handles.
enum : HWND {
    HWND_DESKTOP = 1,
    HWND_OBJECT = 2,
    HWND_TOP = 3,
    HWND_BOTTOM = 4,
    HWND_THREADCAPTURE = 5,
};

// Messages. The platform's own private messages lie below WM_USER as well.
enum : ULONG {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_ENABLE = 0x0004,
    WM_SHOW = 0x0005,
    WM_MOVE = 0x0006,
    WM_SIZE = 0x0007,
    WM_ADJUSTWINDOWPOS = 0x0008,
    WM_SETWINDOWPARAMS = 0x000A,
    WM_QUERYWINDOWPARAMS = 0x000B,
    WM_HITTEST = 0x000C,
    WM_ACTIVATE = 0x000D,
    WM_SETFOCUS = 0x000F,
    WM_COMMAND = 0x0020,
    WM_SYSCOMMAND = 0x0021,
    WM_HELP = 0x0022,
    WM_PAINT = 0x0023,
    WM_TIMER = 0x0024,
    WM_CLOSE = 0x0029,
    WM_QUIT = 0x002A,
    WM_PRESPARAMCHANGED = 0x002F,
    WM_CONTROL = 0x0030,
    WM_INITMENU = 0x0033,
    WM_MENUSELECT = 0x0034,
    WM_MENUEND = 0x0035,
    WM_INITDLG = 0x003B,
    WM_TRACKFRAME = 0x0045,
    WM_MINMAXFRAME = 0x0046,
    WM_QUERYTRACKINFO = 0x004C,
    WM_WINDOWPOSCHANGED = 0x0055,
    WM_MOUSEMOVE = 0x0070,
    WM_BUTTON1DOWN = 0x0071,
    WM_BUTTON1UP = 0x0072,
    WM_BUTTON1DBLCLK = 0x0073,
    WM_BUTTON2DOWN = 0x0074,
    WM_BUTTON2UP = 0x0075,
    WM_BUTTON2DBLCLK = 0x0076,
    WM_CHAR = 0x007A,
    WM_USER = 0x1000,
};

// WM_COMMAND mp2 low word: where the command came from.
enum : USHORT {
    CMDSRC_OTHER = 0,
    CMDSRC_PUSHBUTTON = 1,
    CMDSRC_MENU = 2,
    CMDSRC_ACCELERATOR = 3,
};

// WM_SYSCOMMAND commands.
enum : USHORT {
    SC_SIZE = 0x8000,
    SC_MOVE = 0x8001,
    SC_MINIMIZE = 0x8002,
    SC_MAXIMIZE = 0x8003,
    SC_CLOSE = 0x8004,
    SC_RESTORE = 0x8008,
};

// WM_CHAR: flags (mp1 low word) and virtual keys (mp2 high word).
enum : USHORT {
    KC_CHAR = 0x0001,
    KC_VIRTUALKEY = 0x0002,
    KC_SCANCODE = 0x0004,
    KC_SHIFT = 0x0008,
    KC_CTRL = 0x0010,
    KC_ALT = 0x0020,
    KC_KEYUP = 0x0040,
};
enum : USHORT {
    VK_BUTTON1 = 0x01,
    VK_BUTTON2 = 0x02,
    VK_BUTTON3 = 0x03,
    VK_BACKSPACE = 0x05,
    VK_TAB = 0x06,
    VK_NEWLINE = 0x08,
    VK_ESC = 0x0F,
    VK_SPACE = 0x10,
    VK_ENTER = 0x1E,
};

// Window styles.
enum : ULONG {
    WS_VISIBLE = 0x80000000u,
    WS_DISABLED = 0x40000000u,
    WS_CLIPCHILDREN = 0x20000000u,
    WS_CLIPSIBLINGS = 0x10000000u,
    WS_PARENTCLIP = 0x08000000u,
    WS_SAVEBITS = 0x04000000u,
    WS_SYNCPAINT = 0x02000000u,
    WS_MINIMIZED = 0x01000000u,
    WS_MAXIMIZED = 0x00800000u,
    WS_ANIMATE = 0x00400000u,
    WS_GROUP = 0x00010000u,
    WS_TABSTOP = 0x00020000u,
    WS_MULTISELECT = 0x00040000u,
};

// Class styles.
enum : ULONG {
    CS_MOVENOTIFY = 0x00000001u,
    CS_SIZEREDRAW = 0x00000004u,
    CS_HITTEST = 0x00000008u,
    CS_PUBLIC = 0x00000010u,
    CS_FRAME = 0x00000020u,
    CS_CLIPCHILDREN = 0x20000000u,
    CS_CLIPSIBLINGS = 0x10000000u,
    CS_PARENTCLIP = 0x08000000u,
    CS_SAVEBITS = 0x04000000u,
    CS_SYNCPAINT = 0x02000000u,
};

// Frame creation flags (WinCreateStdWindow).
enum : ULONG {
    FCF_TITLEBAR = 0x00000001u,
    FCF_SYSMENU = 0x00000002u,
    FCF_MENU = 0x00000004u,
    FCF_SIZEBORDER = 0x00000008u,
    FCF_MINBUTTON = 0x00000010u,
    FCF_MAXBUTTON = 0x00000020u,
    FCF_MINMAX = 0x00000030u,
    FCF_VERTSCROLL = 0x00000040u,
    FCF_HORZSCROLL = 0x00000080u,
    FCF_DLGBORDER = 0x00000100u,
    FCF_BORDER = 0x00000200u,
    FCF_SHELLPOSITION = 0x00000400u,
    FCF_TASKLIST = 0x00000800u,
    FCF_NOBYTEALIGN = 0x00001000u,
    FCF_NOMOVEWITHOWNER = 0x00002000u,
    FCF_ICON = 0x00004000u,
    FCF_ACCELTABLE = 0x00008000u,
    FCF_SYSMODAL = 0x00010000u,
    FCF_HIDEBUTTON = 0x01000000u,
    FCF_CLOSEBUTTON = 0x04000000u,
    FCF_AUTOICON = 0x40000000u,
    FCF_STANDARD = 0x0000CC3Fu,
};

// Frame styles.
enum : ULONG {
    FS_ICON = 0x00000001u,
    FS_ACCELTABLE = 0x00000002u,
    FS_SHELLPOSITION = 0x00000004u,
    FS_TASKLIST = 0x00000008u,
    FS_NOBYTEALIGN = 0x00000010u,
    FS_NOMOVEWITHOWNER = 0x00000020u,
    FS_SYSMODAL = 0x00000040u,
    FS_DLGBORDER = 0x00000080u,
    FS_BORDER = 0x00000100u,
    FS_SCREENALIGN = 0x00000200u,
    FS_MOUSEALIGN = 0x00000400u,
    FS_SIZEBORDER = 0x00000800u,
    FS_AUTOICON = 0x00001000u,
    FS_STANDARD = 0x0000000Fu,
};

// Frame control ids.
enum : ULONG {
    FID_SYSMENU = 0x8002,
    FID_TITLEBAR = 0x8003,
    FID_MINMAX = 0x8004,
    FID_MENU = 0x8005,
    FID_VERTSCROLL = 0x8006,
    FID_HORZSCROLL = 0x8007,
    FID_CLIENT = 0x8008,
};

// WinSetWindowPos flags.
enum : ULONG {
    SWP_SIZE = 0x0001,
    SWP_MOVE = 0x0002,
    SWP_ZORDER = 0x0004,
    SWP_SHOW = 0x0008,
    SWP_HIDE = 0x0010,
    SWP_NOREDRAW = 0x0020,
    SWP_NOADJUST = 0x0040,
    SWP_ACTIVATE = 0x0080,
    SWP_DEACTIVATE = 0x0100,
    SWP_MINIMIZE = 0x0400,
    SWP_MAXIMIZE = 0x0800,
    SWP_RESTORE = 0x1000,
};

// WinQueryWindow.
enum : LONG {
    QW_NEXT = 0,
    QW_PREV = 1,
    QW_TOP = 2,
    QW_BOTTOM = 3,
    QW_OWNER = 4,
    QW_PARENT = 5,
    QW_NEXTTOP = 6,
    QW_PREVTOP = 7,
    QW_FRAMEOWNER = 8,
};

// Window word indexes. Non-negative indexes are byte offsets into the
// class's window words; the negative ones name the system's words.
enum : LONG {
    QWL_USER = 0,
    QWS_ID = -1,
    QWL_STYLE = -2,
    QWP_PFNWP = -3,
    QWL_HMQ = -4,
};
// A frame's own window words (frames and dialogs have FRAME_WINDOW_WORDS
// bytes; QWL_USER at 0 is the program's).
enum : LONG {
    QWS_FLAGS = 8,
    QWS_RESULT = 10,
    QWS_XRESTORE = 12,
    QWS_YRESTORE = 14,
    QWS_CXRESTORE = 16,
    QWS_CYRESTORE = 18,
    QWS_XMINIMIZE = 20,
    QWS_YMINIMIZE = 22,
    QWL_DEFBUTTON = 0x40,
};
inline constexpr ULONG FRAME_WINDOW_WORDS = 0x50;

// WinPeekMsg.
enum : ULONG { PM_NOREMOVE = 0, PM_REMOVE = 1 };

// WinBroadcastMsg.
enum : ULONG {
    BMSG_POST = 0x0000,
    BMSG_SEND = 0x0001,
    BMSG_POSTQUEUE = 0x0002,
    BMSG_DESCENDANTS = 0x0004,
    BMSG_FRAMEONLY = 0x0008,
};

// WNDPARAMS fsStatus.
enum : ULONG {
    WPM_TEXT = 0x0001,
    WPM_CTLDATA = 0x0002,
    WPM_PRESPARAMS = 0x0004,
    WPM_CCHTEXT = 0x0008,
    WPM_CBCTLDATA = 0x0010,
    WPM_CBPRESPARAMS = 0x0020,
};

// TRACKINFO fs.
enum : ULONG {
    TF_LEFT = 0x0001,
    TF_TOP = 0x0002,
    TF_RIGHT = 0x0004,
    TF_BOTTOM = 0x0008,
    TF_MOVE = 0x000F,
    TF_SETPOINTERPOS = 0x0010,
    TF_GRID = 0x0020,
    TF_STANDARD = 0x0040,
    TF_ALLINBOUNDARY = 0x0080,
};

// Presentation parameters.
enum : ULONG {
    PP_FOREGROUNDCOLOR = 1,
    PP_FOREGROUNDCOLORINDEX = 2,
    PP_BACKGROUNDCOLOR = 3,
    PP_BACKGROUNDCOLORINDEX = 4,
    PP_HILITEFOREGROUNDCOLOR = 5,
    PP_HILITEFOREGROUNDCOLORINDEX = 6,
    PP_HILITEBACKGROUNDCOLOR = 7,
    PP_HILITEBACKGROUNDCOLORINDEX = 8,
    PP_DISABLEDFOREGROUNDCOLOR = 9,
    PP_DISABLEDFOREGROUNDCOLORINDEX = 10,
    PP_DISABLEDBACKGROUNDCOLOR = 11,
    PP_DISABLEDBACKGROUNDCOLORINDEX = 12,
    PP_BORDERCOLOR = 13,
    PP_BORDERCOLORINDEX = 14,
    PP_FONTNAMESIZE = 15,
    PP_USER = 0x8000,
};
// WinQueryPresParam flags.
enum : ULONG {
    QPF_NOINHERIT = 0x0001,      // look at this window only, not its parents
    QPF_ID1COLORINDEX = 0x0002,  // id1's value is a colour index: answer it as RGB
    QPF_ID2COLORINDEX = 0x0004,  // the same for id2
    QPF_PURERGBCOLOR = 0x0008,
};

// System colours (WinQuerySysColor; also accepted as colour values).
enum : LONG {
    SYSCLR_SHADOWHILITEBGND = -50,
    SYSCLR_SHADOWHILITEFGND = -49,
    SYSCLR_SHADOWTEXT = -48,
    SYSCLR_ENTRYFIELD = -47,
    SYSCLR_MENUDISABLEDTEXT = -46,
    SYSCLR_MENUHILITE = -45,
    SYSCLR_MENUHILITEBGND = -44,
    SYSCLR_PAGEBACKGROUND = -43,
    SYSCLR_FIELDBACKGROUND = -42,
    SYSCLR_BUTTONLIGHT = -41,
    SYSCLR_BUTTONMIDDLE = -40,
    SYSCLR_BUTTONDARK = -39,
    SYSCLR_BUTTONDEFAULT = -38,
    SYSCLR_TITLEBOTTOM = -37,
    SYSCLR_SHADOW = -36,
    SYSCLR_ICONTEXT = -35,
    SYSCLR_DIALOGBACKGROUND = -34,
    SYSCLR_HILITEFOREGROUND = -33,
    SYSCLR_HILITEBACKGROUND = -32,
    SYSCLR_INACTIVETITLETEXTBGND = -31,
    SYSCLR_ACTIVETITLETEXTBGND = -30,
    SYSCLR_INACTIVETITLETEXT = -29,
    SYSCLR_ACTIVETITLETEXT = -28,
    SYSCLR_OUTPUTTEXT = -27,
    SYSCLR_WINDOWSTATICTEXT = -26,
    SYSCLR_SCROLLBAR = -25,
    SYSCLR_BACKGROUND = -24,
    SYSCLR_ACTIVETITLE = -23,
    SYSCLR_INACTIVETITLE = -22,
    SYSCLR_MENU = -21,
    SYSCLR_WINDOW = -20,
    SYSCLR_WINDOWFRAME = -19,
    SYSCLR_MENUTEXT = -18,
    SYSCLR_WINDOWTEXT = -17,
    SYSCLR_TITLETEXT = -16,
    SYSCLR_ACTIVEBORDER = -15,
    SYSCLR_INACTIVEBORDER = -14,
    SYSCLR_APPWORKSPACE = -13,
    SYSCLR_HELPBACKGROUND = -12,
    SYSCLR_HELPTEXT = -11,
    SYSCLR_HELPHILITE = -10,
};

// Message box styles and results.
enum : ULONG {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_RETRYCANCEL = 0x0002,
    MB_ABORTRETRYIGNORE = 0x0003,
    MB_YESNO = 0x0004,
    MB_YESNOCANCEL = 0x0005,
    MB_CANCEL = 0x0006,
    MB_ENTER = 0x0007,
    MB_ENTERCANCEL = 0x0008,
    MB_NOICON = 0x0000,
    MB_ICONQUESTION = 0x0010,
    MB_ICONEXCLAMATION = 0x0020,
    MB_ICONASTERISK = 0x0030,
    MB_ICONHAND = 0x0040,
    MB_QUERY = MB_ICONQUESTION,
    MB_WARNING = MB_ICONEXCLAMATION,
    MB_INFORMATION = MB_ICONASTERISK,
    MB_CRITICAL = MB_ICONHAND,
    MB_ERROR = MB_ICONHAND,
    MB_DEFBUTTON1 = 0x0000,
    MB_DEFBUTTON2 = 0x0100,
    MB_DEFBUTTON3 = 0x0200,
    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_HELP = 0x2000,
    MB_MOVEABLE = 0x4000,
    MB_NONMODAL = 0x8000,
};
enum : ULONG {
    MBID_OK = 1,
    MBID_CANCEL = 2,
    MBID_ABORT = 3,
    MBID_RETRY = 4,
    MBID_IGNORE = 5,
    MBID_YES = 6,
    MBID_NO = 7,
    MBID_HELP = 8,
    MBID_ENTER = 9,
    MBID_ERROR = 0xFFFF,
};

// WinAlarm.
enum : ULONG { WA_WARNING = 0, WA_NOTE = 1, WA_ERROR = 2 };

// Dialog results.
enum : ULONG { DID_OK = 1, DID_CANCEL = 2, DID_ERROR = 0xFFFF };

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
// posted again, so that the thread's outer loop ends too.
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

#include "os2/pmgpi.h"
#include "os2/pmmenu.h"
#include "os2/pmstdctl.h"
