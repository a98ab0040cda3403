// Resource templates: dialogs, menus, string and message tables, pointers,
// icons and bitmaps, written as constant data.
//
// A program (module 0) or a loadable module declares its resources as
// tables of these aggregates, typically `constexpr` at namespace scope, and
// hands the platform one Os2ResourceTable (see os2/pmres.h for how it is
// registered or exported). The platform never copies or frees the tables:
// they must live as long as the module that carries them.
//
// The style, flag and presentation-parameter values (WS_*, FCF_*, MIS_*,
// MIA_*, PP_*, class names WC_*) are those of the window manager's own
// headers; this header only fixes the shapes of the data (and gives a
// builder for a control and one for a dialog).
#pragma once

#include <cstddef>
#include <span>

#include "os2/types.h"

// ---------------------------------------------------------------------------
// Dialog templates
// ---------------------------------------------------------------------------

// One presentation parameter of a control: a text (a font such as "8.Helv",
// for PP_FONTNAMESIZE) or a 32-bit value (an RGB colour 0x00RRGGBB or a
// colour index). With pszText set, the value is the text with its NUL;
// otherwise it is the 4 bytes of ulValue.
struct DlgPresParam {
    ULONG id = 0;                   // PP_*
    ULONG ulValue = 0;              // colours and indexes
    const char* pszText = nullptr;  // fonts; nullptr for a numeric value
};

// One control of a dialog. Position and size are in dialog units relative
// to the dialog's lower left corner.
struct DlgControl {
    // A standard class by its WC_* name (WC_BUTTON is the text "#3", so a
    // table that uses it stays `constexpr`), or a registered class name
    // ("WC_WINBUTTON"). The platform hands it to the window manager as is,
    // which also takes PM's numeric form (0xFFFF0003 dressed as a pointer).
    const char* pszClass = nullptr;
    ULONG id = 0;                   // window id (65535 for "no id")
    const char* pszText = nullptr;  // window text; "#1403" names a bitmap for SS_BITMAP statics
    ULONG flStyle = 0;              // WS_* | class styles
    SHORT x = 0, y = 0, cx = 0, cy = 0;
    std::span<const DlgPresParam> presParams = {};
    std::span<const BYTE> ctlData = {};  // passed to the control's WM_CREATE as control data
};

// A control in the order of a resource script's CONTROL statement: text,
// id, position and size, class, style; a table of them reads one control
// to a line.
constexpr DlgControl MakeDlgControl(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy,
                                    const char* cls, ULONG style,
                                    std::span<const DlgPresParam> presParams = {},
                                    std::span<const BYTE> ctlData = {}) {
    return {.pszClass = cls,
            .id = id,
            .pszText = text,
            .flStyle = style,
            .x = x,
            .y = y,
            .cx = cx,
            .cy = cy,
            .presParams = presParams,
            .ctlData = ctlData};
}

// A dialog: a frame window with its controls. Controls are created in
// table order, which is also the tab and z order (first is top).
struct DlgTemplate {
    ULONG id = 0;                        // resource id (the idDlg of WinLoadDlg / WinDlgBox)
    ULONG flStyle = 0;                   // frame style: WS_* | FS_*
    ULONG flCreateFlags = 0;             // FCF_* of the frame controls (title bar, system menu, ...)
    const char* pszTitle = nullptr;      // title bar text
    SHORT x = 0, y = 0, cx = 0, cy = 0;  // dialog units, origin lower left of the parent
    const char* pszFont = nullptr;       // PP_FONTNAMESIZE of the frame ("8.Helv"); nullptr: the system font
    std::span<const DlgControl> controls = {};
};

// A dialog in the order of a resource script's DIALOG statement: title,
// id, position and size, frame style and frame controls; then its controls
// and its font.
constexpr DlgTemplate MakeDlgTemplate(const char* title, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy,
                                      ULONG style, ULONG createFlags, std::span<const DlgControl> controls,
                                      const char* font = nullptr) {
    return {.id = id,
            .flStyle = style,
            .flCreateFlags = createFlags,
            .pszTitle = title,
            .x = x,
            .y = y,
            .cx = cx,
            .cy = cy,
            .pszFont = font,
            .controls = controls};
}

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------

// One menu item. A submenu item (MIS_SUBMENU) lists its items in `submenu`;
// the submenu window takes the item's id. Separators (MIS_SEPARATOR) carry
// no text.
struct MenuItemTemplate {
    ULONG id = 0;                   // command id (or submenu id)
    const char* pszText = nullptr;  // "~File"; may be empty, nullptr for separators
    USHORT afStyle = 0;             // MIS_*
    USHORT afAttribute = 0;         // MIA_* (MIA_CHECKED, MIA_DISABLED, ...)
    std::span<const MenuItemTemplate> submenu = {};
};

// A menu bar or pop-up menu, loaded by WinLoadMenu or FCF_MENU.
struct MenuTemplate {
    ULONG id = 0;
    std::span<const MenuItemTemplate> items = {};
};

// ---------------------------------------------------------------------------
// String and message tables
// ---------------------------------------------------------------------------

// One text of a string or message table (8-bit, in the module's code page).
struct ResTextEntry {
    ULONG id = 0;
    const char* text = nullptr;
};
using StringTableEntry = ResTextEntry;
using MessageTableEntry = ResTextEntry;

// ---------------------------------------------------------------------------
// Pointers, icons and bitmaps
// ---------------------------------------------------------------------------

// Pixel pictures are written as text: each row is a string of cx
// characters, one per pixel, and each character is looked up in the
// picture's palette. Rows run from the top of the picture down (the way
// the text reads); the platform turns them around where PM's bottom-up
// order matters. This keeps small generated pictures readable in source and
// gives a display everything it needs to draw them.

// Marks a palette entry as see-through (pointers and icons).
inline constexpr ULONG IMAGE_TRANSPARENT = 0xFF000000u;

struct ImageColor {
    char key = 0;   // the character that stands for this colour in the rows
    ULONG rgb = 0;  // 0x00RRGGBB, or IMAGE_TRANSPARENT
};

// A pointer, icon (both RT_POINTER) or bitmap (RT_BITMAP).
struct ImageTemplate {
    ULONG id = 0;
    USHORT cx = 0, cy = 0;              // pixels
    USHORT xHotspot = 0, yHotspot = 0;  // pointers: hot spot, from the lower left; 0 otherwise
    std::span<const ImageColor> palette = {};
    std::span<const char* const> rows = {};  // cy rows of cx characters, top row first
};

// ---------------------------------------------------------------------------
// The resource table of one module
// ---------------------------------------------------------------------------

// Bumped whenever the layout of any record above changes, so that a module
// built against another layout is refused instead of misread.
inline constexpr ULONG OS2_RESOURCE_TABLE_VERSION = 1;

// Every resource of one module. The first two fields are filled by their
// defaults; a module declares only the tables it has, e.g.
//
//   constexpr Os2ResourceTable kResources = {
//       .strings = kStrings,
//       .messages = kMessages,
//   };
//
// Layout (for a module built by other means): ULONG cb, ULONG version, then
// six (pointer, size_t count) pairs in the order below.
struct Os2ResourceTable {
    ULONG cb = sizeof(Os2ResourceTable);
    ULONG version = OS2_RESOURCE_TABLE_VERSION;
    std::span<const StringTableEntry> strings = {};
    std::span<const MessageTableEntry> messages = {};
    std::span<const DlgTemplate> dialogs = {};
    std::span<const MenuTemplate> menus = {};
    std::span<const ImageTemplate> pointers = {};  // pointers and icons
    std::span<const ImageTemplate> bitmaps = {};
};
