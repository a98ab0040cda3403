/*
 * Describes two dialogs as constant data: each template in kDialogs carries a view of its own
 * control array, and ResDialogTable is a view of the templates. Nothing is copied on the way, so
 * the arrays need static storage, as they have here.
 */
#include "resources/dialog_templates.h"

#include "os2/pmwin.h"
#include "panelkit/panelkit.h"
#include "resources/dialog_ids.h"

// Positions and sizes are dialog units from the lower left corner; texts
// are the program's own, spelling included.
namespace {

// 205: the lookup's progress, and its Cancel.
const DlgControl kLookupControls[] = {
    {.pszClass = WC_BUTTON,
     .id = DID_CANCEL,
     .pszText = "~Cancel",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT,
     .x = 107,
     .y = 7,
     .cx = 56,
     .cy = 14},
    {.pszClass = WC_STATIC,
     .id = IDC_CDDB_STATUS,
     .pszText = "",
     .flStyle = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT | DT_TOP,
     .x = 8,
     .y = 26,
     .cx = 255,
     .cy = 8},
};

// 206: the matches the server offers; OK takes the selected one.
const DlgControl kMatchControls[] = {
    {.pszClass = WC_STATIC,
     .id = IDC_CDDB_MATCHGROUP,
     .pszText = "",
     .flStyle = WS_VISIBLE | SS_GROUPBOX,
     .x = 5,
     .y = 18,
     .cx = 194,
     .cy = 92},
    {.pszClass = WC_WINBUTTON,
     .id = DID_OK,
     .pszText = "~OK",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT,
     .x = 80,
     .y = 2,
     .cx = 40,
     .cy = 14},
    {.pszClass = WC_LISTBOX,
     .id = IDC_CDDB_MATCHLIST,
     .pszText = "",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP,
     .x = 11,
     .y = 21,
     .cx = 182,
     .cy = 80},
};

// Control positions count from the corner of their own dialog, so a size changed here has to be
// checked against the arrays above. In 206 the list spans 11 to 193 across, inside the group box's
// 5 to 199.
const DlgTemplate kDialogs[] = {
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
     .cy = 110,
     .controls = kMatchControls},
};

}  // namespace

// A const object has internal linkage by default; the extern declaration in the header is what
// lets other sources link to this one.
const std::span<const DlgTemplate> ResDialogTable = kDialogs;
