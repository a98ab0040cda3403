// The General page (300): the drive the program uses, the directory for
// temporary files and the names of the CDDB hello; and the CD-ROM Info
// dialog (203) that its "~Test" opens, which shows what the selected drive
// can do from its device status word.
#include <cstdint>
#include <cstdio>

#include "cdrom/cdutils.h"
#include "common/envfuncs.h"
#include "common/ini.h"
#include "common/pathfuncs.h"
#include "common/settings_access.h"
#include "common/uifuncs.h"
#include "os2/pmres.h"
#include "resources/resource_ids.h"
#include "settings/settings_pages.h"

namespace {

// What the user may type: as much as the readers of each key take, so that
// no stored value is cut when the page shows it and writes it back.
constexpr ULONG kTempDirLimit = PATH_BUFFER_SIZE - 1;
constexpr ULONG kNameLimit = 255;

// A capability of the drive: a bit of its status word and the bitmap
// control that shows it.
struct CdInfoMark {
    ULONG bit;
    ULONG bitmapId;
};
constexpr CdInfoMark kMarks[] = {
    {2, IDC_INFO_RAW_BMP},        {3, IDC_INFO_WRITE_BMP},    {4, IDC_INFO_PLAY_BMP},
    {5, IDC_INFO_INTERLEAVE_BMP}, {7, IDC_INFO_PREFETCH_BMP}, {8, IDC_INFO_CHANNELS_BMP},
    {9, IDC_INFO_REDBOOK_BMP},    {10, IDC_INFO_XA_BMP},      {30, IDC_INFO_CDDA_BMP},
};
constexpr ULONG kCddaBit = 30;
constexpr ULONG kStateTexts[] = {IDC_INFO_PLAYING, IDC_INFO_LOCKED, IDC_INFO_DOOROPEN, IDC_INFO_NODISC};

bool StatusBit(ULONG status, ULONG bit) {
    return ((status >> bit) & 1) != 0;
}

void CdInfoSetForeground(HWND dialog, ULONG id, LONG colourIndex) {
    WinSetPresParam(WinWindowFromID(dialog, id), PP_FOREGROUNDCOLORINDEX, sizeof colourIndex, &colourIndex);
}

// The selected item's position; -1 when there is none.
LONG GeneralPageSelection(HWND page) {
    return SHORT(SHORT1FROMMR(
        WinSendDlgItemMsg(page, IDC_GEN_DRIVES, LM_QUERYSELECTION, MPFROMSHORT(USHORT(LIT_FIRST)), nullptr)));
}

// The drive's description, or the empty text when it cannot be had.
void CdInfoDescription(ULONG drive, char* text, ULONG size) {
    text[0] = '\0';
    ULONG length = 0;
    if (_CduGetCDROMDescription(drive, nullptr, &length) != 0 || length + 2 > size) return;
    if (_CduGetCDROMDescription(drive, text, &length) != 0) text[0] = '\0';
    text[size - 1] = '\0';
}

}  // namespace

HBITMAP CdInfoBitmaps[CDINFO_BITMAP_COUNT] = {};

const char* GeneralPageDefaultTempDir() {
    return EnvQueryTempDir();
}

ULONG GeneralPageFillDrives(HWND page) {
    HWND list = WinWindowFromID(page, IDC_GEN_DRIVES);
    // The search is over: the line shows the selected drive, or nothing
    // when a stored drive is not in the list.
    WinSetWindowText(list, "");
    ULONG count = 0;
    _CduGetCDROMName(&count, nullptr);
    ULONG listed = 0;
    // Item positions are drive indexes: the first drive that cannot be
    // named ends the list, so that no later drive moves up into its place.
    for (ULONG drive = 0; drive < count; ++drive) {
        char name[CDU_DRIVE_NAME_SIZE] = "";
        ULONG index = drive;
        if (_CduGetCDROMName(&index, name) != 0) break;
        name[sizeof name - 1] = '\0';
        char description[CDU_DESCRIPTION_LEN + 2] = "";
        ULONG length = 0;
        if (_CduGetCDROMDescription(drive, nullptr, &length) != 0 || length + 2 > sizeof description) break;
        if (_CduGetCDROMDescription(drive, description, &length) != 0) break;
        description[sizeof description - 1] = '\0';
        char item[sizeof name + sizeof description + 4];
        std::snprintf(item, sizeof item, "(%s) %s", name, description);
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(item));
        ++listed;
    }
    if (listed == 0) {
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(GENERAL_NO_DRIVE_TEXT));
        return 0;
    }
    return 1;
}

void GeneralPageSetDefault(HWND page, ULONG id) {
    switch (id) {
        case IDC_GEN_DRIVES:
            WinSendDlgItemMsg(page, IDC_GEN_DRIVES, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
            break;
        case IDC_GEN_TEMPDIR: {
            const char* temp = GeneralPageDefaultTempDir();
            WinSetDlgItemText(page, IDC_GEN_TEMPDIR, temp != nullptr ? temp : "");
            break;
        }
        case IDC_GEN_USERNAME:
            WinSetDlgItemText(page, IDC_GEN_USERNAME, DEFAULT_USER_NAME);
            break;
        case IDC_GEN_HOSTNAME:
            WinSetDlgItemText(page, IDC_GEN_HOSTNAME, DEFAULT_HOST_NAME);
            break;
        default:
            break;
    }
}

void GeneralPageLoad(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) {
        for (ULONG id : {IDC_GEN_DRIVES, IDC_GEN_TEMPDIR, IDC_GEN_HOSTNAME, IDC_GEN_USERNAME})
            GeneralPageSetDefault(page, id);
        return;
    }
    LONG drive = 0;
    if (SettingFind(hini, SK_GENERAL_CDROM, &drive)) {
        // A position beyond the list (or -1) selects nothing.
        LONG items =
            LONG(LONGFROMMR(WinSendDlgItemMsg(page, IDC_GEN_DRIVES, LM_QUERYITEMCOUNT, nullptr, nullptr)));
        if (drive >= 0 && drive < items)
            WinSendDlgItemMsg(page, IDC_GEN_DRIVES, LM_SELECTITEM, MPFROMSHORT(USHORT(drive)),
                              MPFROMSHORT(TRUE));
    } else {
        GeneralPageSetDefault(page, IDC_GEN_DRIVES);
    }
    struct TextSetting {
        const SettingKey& key;
        ULONG id;
    };
    const TextSetting texts[] = {
        {SK_GENERAL_TEMPDIR, IDC_GEN_TEMPDIR},
        {SK_GENERAL_USERNAME, IDC_GEN_USERNAME},
        {SK_GENERAL_HOSTNAME, IDC_GEN_HOSTNAME},
    };
    for (const TextSetting& t : texts) {
        char text[SETTINGS_TEXT_BUFFER];
        if (SettingReadText(hini, t.key, text) > 0)
            WinSetDlgItemText(page, t.id, text);
        else
            GeneralPageSetDefault(page, t.id);
    }
    IniClose(hini);
}

void GeneralPageSave(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return;
    SettingWriteNumber(hini, SK_GENERAL_CDROM, GeneralPageSelection(page));
    PageWriteField(hini, SK_GENERAL_TEMPDIR, page, IDC_GEN_TEMPDIR);
    PageWriteField(hini, SK_GENERAL_USERNAME, page, IDC_GEN_USERNAME);
    PageWriteField(hini, SK_GENERAL_HOSTNAME, page, IDC_GEN_HOSTNAME);
    IniClose(hini);
}

ULONG GeneralPageCommand(HWND page, ULONG command) {
    switch (command) {
        case IDC_GEN_TEST: {
            // -1 (no selection) reaches the dialog as an index no drive has.
            LONG drive = GeneralPageSelection(page);
            WinDlgBox(HWND_DESKTOP, page, GeneralPageCdInfoDlgProc, NULLHANDLE, IDD_CDROM_INFO,
                      reinterpret_cast<PVOID>(static_cast<uintptr_t>(static_cast<ULONG>(drive))));
            return 1;
        }
        case IDC_GEN_BROWSE:
            PageRunDirChooser(page, IDC_GEN_TEMPDIR);
            return 0;
        default:
            return 0;
    }
}

MRESULT GeneralPageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            PageSetTextLimit(hwnd, IDC_GEN_TEMPDIR, kTempDirLimit);
            PageSetTextLimit(hwnd, IDC_GEN_USERNAME, kNameLimit);
            PageSetTextLimit(hwnd, IDC_GEN_HOSTNAME, kNameLimit);
            GeneralPageFillDrives(hwnd);
            GeneralPageLoad(hwnd);
            return nullptr;
        case WM_COMMAND:
            // Never to the default procedure: a command must not dismiss the page.
            GeneralPageCommand(hwnd, SHORT1FROMMP(mp1));
            return nullptr;
        case WM_SETTINGS_SAVE:
            GeneralPageSave(hwnd);
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

void GeneralPageCdInfoFill(HWND dialog, ULONG drive) {
    HPS hps = WinGetPS(dialog);
    CdInfoBitmaps[CDINFO_BITMAP_SET] = GpiLoadBitmap(hps, NULLHANDLE, IDB_CHECK, 0, 0);
    CdInfoBitmaps[CDINFO_BITMAP_CLEAR] = GpiLoadBitmap(hps, NULLHANDLE, IDB_CROSS, 0, 0);
    CdInfoBitmaps[CDINFO_BITMAP_UNKNOWN] = GpiLoadBitmap(hps, NULLHANDLE, IDB_UNKNOWN, 0, 0);
    WinReleasePS(hps);

    LONG background = SYSCLR_DIALOGBACKGROUND;
    WinSetPresParam(WinWindowFromID(dialog, IDC_INFO_DESCRIPTION), PP_BACKGROUNDCOLOR, sizeof background,
                    &background);

    ULONG status = 0;
    if (_CduGetDriveStatus(drive, &status) == 0) {
        for (const CdInfoMark& mark : kMarks) {
            HBITMAP shown = StatusBit(status, mark.bit) ? CdInfoBitmaps[CDINFO_BITMAP_SET]
                                                        : CdInfoBitmaps[CDINFO_BITMAP_CLEAR];
            WinSendDlgItemMsg(dialog, mark.bitmapId, SM_SETHANDLE, MPFROMLONG(shown), nullptr);
        }
        CdInfoSetForeground(dialog, IDC_INFO_CDDA_TEXT,
                            StatusBit(status, kCddaBit) ? CLR_DARKGREEN : CLR_RED);
        WinEnableWindow(WinWindowFromID(dialog, IDC_INFO_PLAYING), StatusBit(status, 12));
        WinEnableWindow(WinWindowFromID(dialog, IDC_INFO_LOCKED), !StatusBit(status, 1));
        WinEnableWindow(WinWindowFromID(dialog, IDC_INFO_DOOROPEN), StatusBit(status, 0));
        WinEnableWindow(WinWindowFromID(dialog, IDC_INFO_NODISC), StatusBit(status, 11));
    } else {
        for (const CdInfoMark& mark : kMarks)
            WinSendDlgItemMsg(dialog, mark.bitmapId, SM_SETHANDLE,
                              MPFROMLONG(CdInfoBitmaps[CDINFO_BITMAP_UNKNOWN]), nullptr);
        CdInfoSetForeground(dialog, IDC_INFO_CDDA_TEXT, CLR_BLACK);
        for (ULONG id : kStateTexts) UiSetHiddenStyle(WinWindowFromID(dialog, id), TRUE);
    }

    char description[CDU_DESCRIPTION_LEN + 2];
    CdInfoDescription(drive, description, sizeof description);
    WinSetDlgItemText(dialog, IDC_INFO_DESCRIPTION, description);
}

MRESULT GeneralPageCdInfoDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            UiCenterOnDesktop(hwnd);
            GeneralPageCdInfoFill(hwnd, ULONG(reinterpret_cast<uintptr_t>(PVOIDFROMMP(mp2))));
            return nullptr;
        case WM_DESTROY:
            for (HBITMAP& bitmap : CdInfoBitmaps) {
                GpiDeleteBitmap(bitmap);
                bitmap = NULLHANDLE;
            }
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
