#include "common/ini.h"

#include <cstring>

#include "common/settings_access.h"
#include "os2/dosfile.h"
#include "os2/pmwin.h"
#include "os2/prf.h"

namespace {

// The five values of a window position, in the order they are written and read.
const char* const INI_POS_KEYS[5] = {KEY_POS_STATE, KEY_POS_X, KEY_POS_Y, KEY_POS_CX, KEY_POS_CY};

// A value of a window position under the window's application.
SettingKey IniPosKey(const char* app, int i) {
    return {.app = app, .key = INI_POS_KEYS[i], .form = SETTING_NUMBER};
}

}  // namespace

HINI IniOpen(const char* fileName) {
    return PrfOpenProfile(WinQueryAnchorBlock(HWND_DESKTOP), fileName);
}

BOOL IniExists(const char* fileName) {
    FILESTATUS3 status;
    return DosQueryPathInfo(fileName, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
           (status.attrFile & FILE_DIRECTORY) == 0;
}

LONG IniRead(HINI hini, const char* app, const char* key, void* buffer, ULONG size, BOOL isText) {
    if (isText) {
        char* text = static_cast<char*>(buffer);
        if (hini == 0) {
            if (size > 0) text[0] = '\0';
            return 0;
        }
        if (size == 0) return -1;
        ULONG got = PrfQueryProfileString(hini, app, key, "", text, size);
        if (got == 0) {
            text[0] = '\0';
            return -1;
        }
        return static_cast<LONG>(got) - 1;
    }
    if (hini == 0) return 0;
    ULONG stored = 0;
    if (!PrfQueryProfileSize(hini, app, key, &stored)) stored = 0;
    if (stored == 0 || stored != size) return 0;
    ULONG len = size;
    if (!PrfQueryProfileData(hini, app, key, buffer, &len) || len != size) return 0;
    return static_cast<LONG>(len);
}

BOOL IniWrite(HINI hini, const char* app, const char* key, const void* data, ULONG length) {
    if (hini == 0) return FALSE;
    if (length > 0) return PrfWriteProfileData(hini, app, key, data, length);
    const char* text = static_cast<const char*>(data);
    if (text == nullptr || *text == '\0') return PrfWriteProfileString(hini, app, key, nullptr);
    return PrfWriteProfileString(hini, app, key, text);
}

BOOL IniClose(HINI hini) {
    if (hini == 0) return FALSE;
    return PrfCloseProfile(hini);
}

ULONG IniQuerySize(HINI hini, const char* app, const char* key) {
    if (hini == 0) return 0;
    ULONG stored = 0;
    if (!PrfQueryProfileSize(hini, app, key, &stored)) return 0;
    return stored;
}

ULONG IniGetSelectedDrive(const char* fileName) {
    HINI hini = IniOpen(fileName);
    LONG drive = SettingNumber(hini, SK_GENERAL_CDROM);
    IniClose(hini);
    return static_cast<ULONG>(drive);
}

ULONG IniSaveWindowPos(HWND hwnd, const char* fileName, const char* app) {
    HINI hini = IniOpen(fileName);
    if (hini == 0) return 0;
    SWP swp{};
    if (!WinQueryWindowPos(hwnd, &swp)) {
        IniClose(hini);
        return 0;
    }
    LONG pos[5];
    if (swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE)) {
        pos[0] = (swp.fl & SWP_MINIMIZE) ? WINPOS_STATE_MINIMIZED : WINPOS_STATE_MAXIMIZED;
        // The restore x and y are signed: a window partly off the left or
        // bottom edge must not come back 65,000 pixels away.
        pos[1] = static_cast<SHORT>(WinQueryWindowUShort(hwnd, QWS_XRESTORE));
        pos[2] = static_cast<SHORT>(WinQueryWindowUShort(hwnd, QWS_YRESTORE));
        pos[3] = WinQueryWindowUShort(hwnd, QWS_CXRESTORE);
        pos[4] = WinQueryWindowUShort(hwnd, QWS_CYRESTORE);
    } else {
        pos[0] = WINPOS_STATE_NORMAL;
        pos[1] = swp.x;
        pos[2] = swp.y;
        pos[3] = swp.cx;
        pos[4] = swp.cy;
    }
    for (int i = 0; i < 5; ++i) SettingWriteNumber(hini, IniPosKey(app, i), pos[i]);
    IniClose(hini);
    return 1;
}

namespace {

// A stored rectangle that shows no pixel of the desktop is centred there
// instead, so a profile from a larger screen cannot hide the window.
void IniKeepOnDesktop(LONG* x, LONG* y, LONG cx, LONG cy) {
    SWP desk{};
    if (!WinQueryWindowPos(HWND_DESKTOP, &desk) || desk.cx <= 0 || desk.cy <= 0) return;
    bool outside = *x >= desk.cx || *y >= desk.cy || static_cast<int64_t>(*x) + cx <= 0 ||
                   static_cast<int64_t>(*y) + cy <= 0;
    if (!outside) return;
    // In 64 bits: a stored size may be anything, and half the difference
    // of two 32-bit values always fits in 32 bits again.
    *x = static_cast<LONG>((static_cast<int64_t>(desk.cx) - cx) / 2);
    *y = static_cast<LONG>((static_cast<int64_t>(desk.cy) - cy) / 2);
}

}  // namespace

ULONG IniRestoreWindowPos(HWND hwnd, const char* fileName, const char* app, BOOL show) {
    ULONG flags = SWP_MOVE | SWP_SIZE;
    if (show) flags |= SWP_SHOW;
    HINI hini = IniOpen(fileName);
    if (hini == 0) return 0;
    LONG pos[5] = {};
    int got = 0;
    while (got < 5 && SettingFind(hini, IniPosKey(app, got), &pos[got])) ++got;
    ULONG result = 0;
    if (got == 5) {
        // Only the two states the program writes reach the flags; any other
        // stored bits (hide, z-order, ...) count as the normal state.
        ULONG state = static_cast<ULONG>(pos[0]);
        if (state != WINPOS_STATE_MINIMIZED && state != WINPOS_STATE_MAXIMIZED) state = 0;
        IniKeepOnDesktop(&pos[1], &pos[2], pos[3], pos[4]);
        WinSetWindowPos(hwnd, NULLHANDLE, pos[1], pos[2], pos[3], pos[4], flags | state);
        result = 1;
    }
    IniClose(hini);
    return result;
}

std::atomic<ULONG> IniUnreadableTold{0};

void IniTellUnreadable(HWND owner) {
    // Once: every save after it would say the same.
    if (IniUnreadableTold.exchange(1) != 0) return;
    WinMessageBox(HWND_DESKTOP, owner, INI_UNREADABLE_TEXT, "Warning", 1000,
                  MB_OK | MB_WARNING | MB_MOVEABLE);
}
