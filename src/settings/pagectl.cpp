// What the settings pages share: enabling groups of controls, check
// states, spin button values, and writing a field's text.
#include <cstring>

#include "common/ini.h"
#include "common/pathfuncs.h"
#include "common/settings_access.h"
#include "panelkit/panelkit.h"
#include "settings/settings_pages.h"

void PageEnableControls(HWND page, const ULONG* ids, ULONG count, BOOL enable) {
    for (ULONG i = 0; i < count; ++i) WinEnableWindow(WinWindowFromID(page, ids[i]), enable);
}

ULONG PageQueryCheck(HWND page, ULONG id) {
    return SHORT1FROMMR(WinSendDlgItemMsg(page, id, BM_QUERYCHECK, nullptr, nullptr));
}

void PageSetCheck(HWND page, ULONG id, ULONG state) {
    WinSendDlgItemMsg(page, id, BM_SETCHECK, MPFROMSHORT(USHORT(state)), nullptr);
}

ULONG PageFirstChecked(HWND page, ULONG first, ULONG last) {
    // Both ends count, so the ids of a group must be consecutive. A state of 2 passes as checked
    // just as 1 does, and when several buttons are checked the lowest id wins.
    for (ULONG id = first; id <= last; ++id) {
        if (PageQueryCheck(page, id) != 0) return id;
    }
    return 0;
}

LONG PageQuerySpinValue(HWND page, ULONG id) {
    LONG value = 0;
    // The zero length asks for the number itself, so the control writes a LONG through the pointer
    // instead of text. Since value starts at 0, the caller also gets 0 when nothing is written.
    WinSendDlgItemMsg(page, id, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
    return value;
}

void PageSetSpinValue(HWND page, ULONG id, LONG value) {
    WinSendDlgItemMsg(page, id, SPBM_SETCURRENTVALUE, MPFROMLONG(ULONG(value)), nullptr);
}

void PageSetTextLimit(HWND page, ULONG id, ULONG limit) {
    WinSendDlgItemMsg(page, id, EM_SETTEXTLIMIT, MPFROMSHORT(USHORT(limit)), nullptr);
}

void PageWriteField(HINI hini, const SettingKey& key, HWND page, ULONG id) {
    char text[SETTINGS_TEXT_BUFFER] = {};
    WinQueryDlgItemText(page, id, sizeof text, text);
    SettingWriteText(hini, key, text);
}

void PageRunDirChooser(HWND page, ULONG fieldId) {
    char current[PATH_BUFFER_SIZE] = {};
    WinQueryDlgItemText(page, fieldId, sizeof current, current);
    DirChooserRequest request;
    // The chooser's return value is not looked at, so szResult has to start as an empty text and
    // not as whatever the stack held.
    std::memset(&request, 0, sizeof request);
    request.pszCurrent = current;
    PanelkitDirChooser(1, page, &request);
    // Whatever the chooser answered, its result text is the field's text;
    // it is the library's, so it is ended here before it is used.
    request.szResult[sizeof request.szResult - 1] = '\0';
    WinSetDlgItemText(page, fieldId, request.szResult);
}
