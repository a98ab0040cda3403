// The CDDB client's dialogs: 205, the lookup's progress with its Cancel, and
// 206, the matches the server offers, of which OK takes the selected one.
#include "resources/resource_tables.h"
#include "resources/template_helpers.h"

namespace {

using namespace restpl;

constexpr DlgControl kLookupControls[] = {
    {.pszClass = WC_BUTTON,
     .id = DID_CANCEL,
     .pszText = "~Cancel",
     .flStyle = kFocusStyle | BS_PUSHBUTTON | BS_DEFAULT,
     .x = 107,
     .y = 7,
     .cx = 56,
     .cy = 14},
    Ltext("", IDC_CDDB_STATUS, 8, 26, 255),
};

// The dialog is 12 units taller than 110, as the writing dialog is, so that
// its title bar, drawn inside the frame's top, leaves the group box whole.
constexpr DlgControl kMatchControls[] = {
    GroupBox("", IDC_NONE, 5, 18, 194, 92),
    WinButton("~OK", DID_OK, 80, 2, 40, 14),
    {.pszClass = WC_LISTBOX,
     .id = IDC_CDDB_MATCHLIST,
     .pszText = "",
     .flStyle = kFocusStyle,
     .x = 11,
     .y = 21,
     .cx = 182,
     .cy = 80},
};

constexpr DlgTemplate kDialogs[] = {
    {.id = IDD_CDDB_LOOKUP,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "CDDB Connection...",
     .x = 92,
     .y = 115,
     .cx = 268,
     .cy = 62,
     .controls = kLookupControls},
    {.id = IDD_CDDB_MATCHES,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "Found inexact matches, list follows:",
     .x = 96,
     .y = 41,
     .cx = 203,
     .cy = 122,
     .controls = kMatchControls},
};

}  // namespace

const std::span<const DlgTemplate> ResCddbDialogs = kDialogs;
