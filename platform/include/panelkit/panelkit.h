// The controls library: toolbar, status line, bitmap button and progress
// bar window classes, and a directory chooser.
//
// This is what a program may rely on: the class names, the messages it
// sends and receives, the records that cross, and the two entry points
// (the library's ordinals 1 and 4). Records keep their field order and
// their non-pointer widths; pointer fields are pointer-sized on our
// 64-bit build, so only records without pointers keep 32-bit offsets.
#pragma once

#include <cstddef>

#include "os2/pmwin.h"
#include "os2/types.h"

// Window classes, registered by PanelkitRegisterClasses.
inline constexpr char WC_TOOLBAR[] = "WC_TOOLBAR";
inline constexpr char WC_STATUS[] = "WC_STATUS";
inline constexpr char WC_WINBUTTON[] = "WC_WINBUTTON";
inline constexpr char WC_PROGRESSBAR[] = "WC_PROGRESSBAR";

// Ordinal 1: registers the four classes for the anchor block. Called once,
// before the first window of those classes is created.
BOOL PanelkitRegisterClasses(HAB hab);

// The directory chooser's request: zeroed by the caller (all of it)
// before the call. The caller points pszCurrent at its current text (a
// 260-byte buffer) and, after every call, cancelled or not, copies
// szResult into its entry field.
//
// On the 32-bit system the pointer sat at offset 12 and the result text
// at 16. Here the pointer needs 8 aligned bytes, so it sits at 16 and the
// text at 24; the record keeps its 288 bytes, leaving the text 264 bytes,
// more than a full path.
struct DirChooserRequest {
    ULONG reserved[3];
    char* pszCurrent;
    char szResult[264];
};
static_assert(sizeof(DirChooserRequest) == 288);
static_assert(offsetof(DirChooserRequest, pszCurrent) == 16);
static_assert(offsetof(DirChooserRequest, szResult) == 24);

// Ordinal 4: runs the directory chooser modally for owner and returns when
// the user is done. mode is 1. The result is not meaningful to callers.
ULONG PanelkitDirChooser(ULONG mode, HWND owner, DirChooserRequest* request);

// --- Toolbar ("WC_TOOLBAR") -------------------------------------------------

// The toolbar lies along the top of its parent (or, once the user has
// moved it there, along its left side: TBF_VERTICAL) and lays its items
// out in rows (columns) of their groups: a group that does not fit where
// the row has room starts the next row. TBM_RECALC sizes and places the
// toolbar for its parent's size and places the items; the program queries
// the toolbar's position after it.
//
// Creation data: three 16-bit words (the program passes 6, 15, 500): the
// record's own size, the pixels a separator leaves, and the milliseconds
// before a tool tip shows.
#pragma pack(push, 1)
struct ToolbarCreateData {
    USHORT cb;
    USHORT value1;
    USHORT value2;
};
#pragma pack(pop)
static_assert(sizeof(ToolbarCreateData) == 6);

// Sent to the toolbar.
inline constexpr ULONG TBM_RECALC = WM_USER + 60;      // 0, 0: lay the items out again
inline constexpr ULONG TBM_QUERYFLAGS = WM_USER + 65;  // returns TBF_* flags
inline constexpr ULONG TBM_ADDITEM =
    WM_USER + 69;  // ToolbarItemDesc*, ToolbarControlDesc* or 0 for a separator
inline constexpr ULONG TBM_SETTOOLTIP = WM_USER + 70;  // item id, text

// Flags of TBM_QUERYFLAGS and of ToolbarNotifyInfo::flags.
inline constexpr ULONG TBF_VERTICAL = 4;

// ToolbarItemDesc::flags.
inline constexpr ULONG TBIF_CONTROL = 0x42;
inline constexpr ULONG TBIF_SEPARATOR = 0x4003;
inline constexpr LONG TBI_APPEND = -1;

// The toolbar's child window that holds the item windows.
inline constexpr USHORT TOOLBAR_ITEMS_ID = 0xFFF9;

// An item: six 32-bit words.
struct ToolbarItemDesc {
    LONG position;  // -1 appends
    ULONG group;    // 0 or 1
    ULONG flags;    // TBIF_CONTROL or TBIF_SEPARATOR
    ULONG width;
    ULONG height;  // 0 for a separator
    ULONG id;
};
static_assert(sizeof(ToolbarItemDesc) == 24);
static_assert(offsetof(ToolbarItemDesc, group) == 4 && offsetof(ToolbarItemDesc, flags) == 8 &&
              offsetof(ToolbarItemDesc, width) == 12 && offsetof(ToolbarItemDesc, height) == 16 &&
              offsetof(ToolbarItemDesc, id) == 20);

// The window of a control item: it becomes a child of the toolbar's
// TOOLBAR_ITEMS_ID window with this class, text and style and the item's id.
struct ToolbarControlDesc {
    const char* pszClass;
    const char* pszText;
    ULONG style;  // the program passes 0x80000041
    ULONG reserved1;
    ULONG reserved2;
};
static_assert(offsetof(ToolbarControlDesc, pszClass) < offsetof(ToolbarControlDesc, pszText) &&
              offsetof(ToolbarControlDesc, pszText) < offsetof(ToolbarControlDesc, style) &&
              offsetof(ToolbarControlDesc, style) < offsetof(ToolbarControlDesc, reserved1) &&
              offsetof(ToolbarControlDesc, reserved1) < offsetof(ToolbarControlDesc, reserved2));

// WM_CONTROL from the toolbar to its owner with this notification code: the
// user moved the toolbar to another side; the second parameter points to a
// ToolbarNotifyInfo, which belongs to the toolbar and holds its new area
// (in its parent's coordinates) and flags.
inline constexpr USHORT TBN_LAYOUTCHANGED = 8;

// The owner sets TBNL_VERTICAL in fbLayout when flags holds TBF_VERTICAL
// and clears it otherwise: it says that the owner has laid itself out for
// that side. The toolbar reads nothing from it.
inline constexpr BYTE TBNL_VERTICAL = 0x40;

struct ToolbarNotifyInfo {
    ULONG reserved0;
    ULONG reserved1;
    RECTL rclArea;  // the toolbar's area
    BYTE fbLayout;
    BYTE reserved2[3];
    ULONG flags;  // TBF_*
};
static_assert(offsetof(ToolbarNotifyInfo, rclArea) == 8 && offsetof(ToolbarNotifyInfo, fbLayout) == 24 &&
              offsetof(ToolbarNotifyInfo, flags) == 28 && sizeof(ToolbarNotifyInfo) == 32);

// --- Bitmap button ("WC_WINBUTTON") -----------------------------------------
// The text "#<bitmap id>" ended by a tab shows that bitmap of the program's
// own resources; "#5003#5103\t" names two: the normal picture and the
// pressed one. What follows the tab is shown beside the picture; a text
// without "#" ("~OK") makes a plain text button. A click posts WM_COMMAND
// with its id to its owner, as a push button does; BS_DEFAULT makes it
// what Enter presses in its dialog.

// --- Status line ("WC_STATUS") ----------------------------------------------
// Text through WinSetWindowText or WM_SETWINDOWPARAMS (WPM_TEXT), colours
// through PP_FOREGROUNDCOLOR and PP_BACKGROUNDCOLOR (or their index forms).
// A posted WM_SETWINDOWPARAMS is copied while the status line handles it:
// once its window procedure has returned, the record and its text are the
// sender's again.
inline constexpr ULONG STS_SIZEGRIP = 0x0800;  // a size grip without text (the corner box)

// --- Progress bar ("WC_PROGRESSBAR") ----------------------------------------
inline constexpr ULONG PBM_SETPERCENT = WM_USER + 16;  // percentage 0 to 100 (more counts as 100), 0
inline constexpr ULONG PBS_PERCENTTEXT = 0x0010;       // the bar shows its percentage as text
