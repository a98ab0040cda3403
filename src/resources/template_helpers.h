// Builders for the controls of the program's dialog templates, one per kind
// of control, with the arguments in the order of a resource script's
// statement: text, id, x, y, cx, cy (dialog units from the dialog's lower
// left corner). Each gives the styles that kind has throughout the
// program; a template adds WS_DISABLED or presentation parameters where a
// control needs them.
#pragma once

#include <span>

#include "os2/pmstdctl.h"
#include "os2/pmtemplates.h"
#include "os2/pmwin.h"
#include "panelkit/panelkit.h"
#include "resources/resource_ids.h"

namespace restpl {

// Every control but the second and later buttons of a radio group starts
// a group, so that a radio group ends where the next control begins.
inline constexpr ULONG kLabelStyle = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC;
inline constexpr ULONG kGroupBoxStyle = WS_VISIBLE | SS_GROUPBOX | DT_MNEMONIC;
inline constexpr ULONG kFocusStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP;
inline constexpr ULONG kEntryStyle = kFocusStyle | ES_LEFT | ES_MARGIN | ES_AUTOSCROLL;
// The bitmap push buttons of the controls library, as the writing dialog's
// Cancel is given: 0x80030040.
inline constexpr ULONG kWinButtonStyle = kFocusStyle | 0x0040;
static_assert(kWinButtonStyle == 0x80030040);
// Numeric spin buttons that own their own arrows.
inline constexpr ULONG kSpinStyle = kFocusStyle | SPBS_MASTER | SPBS_NUMERICONLY;

// The height of the entry line of a drop-down combo box; the rest of its
// window is the list that drops down below it.
inline constexpr SHORT kComboLineCy = 12;

constexpr DlgControl Ltext(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy = 8,
                           ULONG more = 0) {
    return MakeDlgControl(text, id, x, y, cx, cy, WC_STATIC, kLabelStyle | more);
}

constexpr DlgControl Ctext(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy = 8) {
    DlgControl c = Ltext(text, id, x, y, cx, cy);
    c.flStyle |= DT_CENTER;
    return c;
}

constexpr DlgControl GroupBox(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy,
                              ULONG more = 0) {
    return MakeDlgControl(text, id, x, y, cx, cy, WC_STATIC, kGroupBoxStyle | more);
}

// A static that shows a bitmap: "#<id>" loads it at creation, an empty
// text leaves it to the program (SM_SETHANDLE).
constexpr DlgControl Picture(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy,
                             ULONG more = 0) {
    return MakeDlgControl(text, id, x, y, cx, cy, WC_STATIC, WS_VISIBLE | SS_BITMAP | more);
}

// The rectangle is the text's line; the field's margin, 3 pixels on every
// side, lies around it.
constexpr DlgControl EntryField(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy = 8,
                                ULONG more = 0) {
    return MakeDlgControl(text, id, x, y, cx, cy, WC_ENTRYFIELD, kEntryStyle | more);
}

constexpr DlgControl PushButton(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy = 12) {
    return MakeDlgControl(text, id, x, y, cx, cy, WC_BUTTON, kFocusStyle | BS_PUSHBUTTON);
}

constexpr DlgControl WinButton(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy = 14) {
    return MakeDlgControl(text, id, x, y, cx, cy, WC_WINBUTTON, kWinButtonStyle);
}

// An automatic check box toggles itself; a plain one leaves that to the
// page, which toggles it on every notification.
constexpr DlgControl AutoCheckBox(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy = 10) {
    return MakeDlgControl(text, id, x, y, cx, cy, WC_BUTTON, kFocusStyle | BS_AUTOCHECKBOX);
}

constexpr DlgControl CheckBox(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy = 10) {
    return MakeDlgControl(text, id, x, y, cx, cy, WC_BUTTON, kFocusStyle | BS_CHECKBOX);
}

// The first button of a radio group starts the group and takes the tab.
constexpr DlgControl FirstRadio(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy = 10) {
    return MakeDlgControl(text, id, x, y, cx, cy, WC_BUTTON, kFocusStyle | BS_AUTORADIOBUTTON);
}

constexpr DlgControl Radio(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy = 10) {
    return MakeDlgControl(text, id, x, y, cx, cy, WC_BUTTON, WS_VISIBLE | BS_AUTORADIOBUTTON);
}

constexpr DlgControl SpinButton(ULONG id, SHORT x, SHORT y, SHORT cx, ULONG style = kSpinStyle,
                                SHORT cy = 12) {
    return MakeDlgControl("", id, x, y, cx, cy, WC_SPINBUTTON, style);
}

// A drop-down list: (x, y) is the lower left corner of the dropped list,
// cy the entry line and the list together.
constexpr DlgControl DropDownList(const char* text, ULONG id, SHORT x, SHORT y, SHORT cx, SHORT cy) {
    return MakeDlgControl(text, id, x, y, cx, cy, WC_COMBOBOX, kFocusStyle | CBS_DROPDOWNLIST);
}

constexpr DlgControl WithPresParams(DlgControl c, std::span<const DlgPresParam> params) {
    c.presParams = params;
    return c;
}

}  // namespace restpl
