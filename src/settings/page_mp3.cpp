// The MP3 Options page (307): the encoder plug-in, chosen with the file
// dialog and checked at once, and what the program hands to it. A plug-in
// that validates is stored in "MP3"/"Plugin" as soon as it is chosen; the
// other settings wait for the notebook's OK.
#include <cstdio>
#include <cstring>

#include "common/ini.h"
#include "common/pathfuncs.h"
#include "common/settings_access.h"
#include "os2/dosmodule.h"
#include "os2/pmstddlg.h"
#include "resources/resource_ids.h"
#include "settings/settings_pages.h"
#include "writer/mp3plugin.h"

const char* const Mp3BitrateTexts[MP3_BITRATE_COUNT] = {"32",  "40",  "48",  "56",  "64",  "80",  "96",
                                                        "112", "128", "160", "192", "224", "256", "320"};

namespace {

constexpr ULONG kVbrControls[] = {IDC_MP3_VBRGROUP,   IDC_MP3_MINLABEL,   IDC_MP3_MAXLABEL,
                                  IDC_MP3_MINBITRATE, IDC_MP3_MAXBITRATE, IDC_MP3_VBRQUALITY,
                                  IDC_MP3_VBRQLABEL,  IDC_MP3_VBRHEADER};
constexpr ULONG kPluginControls[] = {IDC_MP3_MONO,      IDC_MP3_STEREO, IDC_MP3_JOINT,   IDC_MP3_ORIGINAL,
                                     IDC_MP3_COPYRIGHT, IDC_MP3_USEVBR, IDC_MP3_OPTGROUP};

constexpr ULONG kInfoBoxId = 1000;

// A plug-in that validates: its file name shown, and "Use variable
// bitrate" offered only when the plug-in encodes with a variable bitrate.
void Mp3PageShowPlugin(HWND page, const char* path, ULONG vbr) {
    char name[PATH_BUFFER_SIZE];
    PathCopyBaseName(path, name, sizeof name);
    WinSetDlgItemText(page, IDC_MP3_PLUGIN, name);
    WinEnableWindow(WinWindowFromID(page, IDC_MP3_USEVBR), vbr != 0);
}

// Why a chosen library did not validate, in the words the loader uses for
// the same faults.
void Mp3PageRefusal(const char* path, char* text, ULONG size) {
    std::snprintf(text, size, "%s", "Can not load MP3 plugin");
    // Only an absolute path is loaded: a bare name would be searched for.
    bool absolute = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                    path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    HMODULE module = 0;
    char failed[PATH_BUFFER_SIZE] = "";
    if (!absolute || DosLoadModule(failed, sizeof failed, path, &module) != NO_ERROR) return;
    for (const char* entry : {"beVersion", "bePortInformation"}) {
        PFN found = nullptr;
        if (DosQueryProcAddr(module, 0, entry, &found) != NO_ERROR || found == nullptr) {
            std::snprintf(text, size, "Function %s can not found", entry);
            break;
        }
    }
    DosFreeModule(module);
}

// "~Find": the file dialog, then the plug-in's check.
void Mp3PageFind(HWND page) {
    FILEDLG dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.cbSize = sizeof dialog;
    dialog.fl = FDS_OPEN_DIALOG | FDS_CENTER;
    dialog.pszTitle = MP3_FIND_TITLE;
    dialog.pszOKButton = MP3_FIND_BUTTON;
    std::snprintf(dialog.szFullFile, sizeof dialog.szFullFile, "%s", MP3_FIND_PATTERN);
    WinFileDlg(HWND_DESKTOP, page, &dialog);
    if (dialog.lReturn != DID_OK) return;
    dialog.szFullFile[sizeof dialog.szFullFile - 1] = '\0';
    const char* path = dialog.szFullFile;

    if (Mp3PluginValidate(page, path, FALSE)) {
        HINI hini = IniOpen(INI_FILE_NAME);
        if (hini != 0) {
            SettingWriteText(hini, SK_MP3_PLUGIN, path);
            IniClose(hini);
        }
        Mp3PageEnableControls(page, 1);
        Mp3PageShowPlugin(page, path, Mp3PluginQueryVbr(page, path));
        return;
    }
    // The plug-in stored before stays stored; the page tells the user why
    // the chosen one was not taken.
    WinSetDlgItemText(page, IDC_MP3_PLUGIN, "");
    Mp3PageEnableControls(page, 0);
    char why[128];
    Mp3PageRefusal(path, why, sizeof why);
    WinMessageBox(HWND_DESKTOP, page, why, MP3_FIND_TITLE, kInfoBoxId, MB_OK | MB_ERROR | MB_MOVEABLE);
}

// A bitrate spin button's entry as an index into the list; -1 when the
// text is none of the list's.
LONG Mp3PageBitrateIndex(HWND page, ULONG id) {
    char text[SETTINGS_TEXT_BUFFER] = "";
    WinSendDlgItemMsg(page, id, SPBM_QUERYVALUE, MPFROMP(text), MPFROM2SHORT(sizeof text, SPBQ_DONOTUPDATE));
    text[sizeof text - 1] = '\0';
    for (ULONG i = 0; i < MP3_BITRATE_COUNT; ++i) {
        if (std::strcmp(text, Mp3BitrateTexts[i]) == 0) return LONG(i);
    }
    return -1;
}

}  // namespace

void Mp3PageEnableVbr(HWND page, LONG flag) {
    PageEnableControls(page, kVbrControls, flag != 0);
}

void Mp3PageEnableControls(HWND page, LONG flag) {
    PageEnableControls(page, kPluginControls, flag != 0);
    Mp3PageEnableVbr(page, 0);
}

void Mp3PageLoad(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return;
    LONG channels = SK_MP3_CHANNELS.numDefault;
    SettingStored(hini, SK_MP3_CHANNELS, &channels);
    // The check is posted: it takes effect once WM_INITDLG has returned. A
    // stored id that names none of the three buttons checks none.
    static_assert(SK_MP3_CHANNELS.min == LONG(IDC_MP3_MONO) && SK_MP3_CHANNELS.max == LONG(IDC_MP3_JOINT));
    if (SettingWithin(SK_MP3_CHANNELS, channels))
        WinPostMsg(WinWindowFromID(page, ULONG(channels)), BM_SETCHECK, MPFROMSHORT(1), nullptr);
    LONG value = 0;
    if (SettingFind(hini, SK_MP3_PROTECTED, &value)) PageSetCheck(page, IDC_MP3_COPYRIGHT, USHORT(value));
    if (SettingFind(hini, SK_MP3_ORIGINAL, &value)) PageSetCheck(page, IDC_MP3_ORIGINAL, USHORT(value));
    if (SettingFind(hini, SK_MP3_USEVBR, &value)) {
        PageSetCheck(page, IDC_MP3_USEVBR, USHORT(value));
        Mp3PageEnableVbr(page, value);
    }
    if (SettingFind(hini, SK_MP3_CREATEVBRTAG, &value)) PageSetCheck(page, IDC_MP3_VBRHEADER, USHORT(value));

    char plugin[SETTINGS_TEXT_BUFFER];
    if (SettingReadText(hini, SK_MP3_PLUGIN, plugin) > 0 && Mp3PluginValidate(page, plugin, TRUE)) {
        ULONG vbr = Mp3PluginQueryVbr(page, plugin);
        Mp3PageEnableVbr(page, LONG(vbr));
        Mp3PageShowPlugin(page, plugin, vbr);
    } else {
        Mp3PageEnableControls(page, 0);
    }

    // An index outside the list names no bitrate: the entry stays as
    // WM_INITDLG set it ("32" for the minimum, "192" for the maximum).
    if (SettingFind(hini, SK_MP3_MINIMUMBITRATE, &value)) PageSetSpinValue(page, IDC_MP3_MINBITRATE, value);
    if (SettingFind(hini, SK_MP3_MAXIMUMBITRATE, &value)) PageSetSpinValue(page, IDC_MP3_MAXBITRATE, value);
    if (SettingFind(hini, SK_MP3_VBRQUALITY, &value)) PageSetSpinValue(page, IDC_MP3_VBRQUALITY, value);
    if (!SettingFind(hini, SK_MP3_ENCODERQUALITY, &value)) value = SK_MP3_ENCODERQUALITY.numDefault;
    PageSetSpinValue(page, IDC_MP3_ENCQUALITY, value);
    IniClose(hini);
}

void Mp3PageSave(HWND page) {
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return;
    SettingWriteNumber(hini, SK_MP3_CHANNELS, LONG(PageFirstChecked(page, IDC_MP3_MONO, IDC_MP3_JOINT)));
    SettingWriteNumber(hini, SK_MP3_ORIGINAL, LONG(PageQueryCheck(page, IDC_MP3_ORIGINAL)));
    SettingWriteNumber(hini, SK_MP3_PROTECTED, LONG(PageQueryCheck(page, IDC_MP3_COPYRIGHT)));
    SettingWriteNumber(hini, SK_MP3_CREATEVBRTAG, LONG(PageQueryCheck(page, IDC_MP3_VBRHEADER)));
    SettingWriteNumber(hini, SK_MP3_USEVBR, LONG(PageQueryCheck(page, IDC_MP3_USEVBR)));
    SettingWriteNumber(hini, SK_MP3_VBRQUALITY, PageQuerySpinValue(page, IDC_MP3_VBRQUALITY));
    SettingWriteNumber(hini, SK_MP3_ENCODERQUALITY, PageQuerySpinValue(page, IDC_MP3_ENCQUALITY));
    LONG index = Mp3PageBitrateIndex(page, IDC_MP3_MINBITRATE);
    if (index >= 0) SettingWriteNumber(hini, SK_MP3_MINIMUMBITRATE, index);
    index = Mp3PageBitrateIndex(page, IDC_MP3_MAXBITRATE);
    if (index >= 0) SettingWriteNumber(hini, SK_MP3_MAXIMUMBITRATE, index);
    IniClose(hini);
}

MRESULT Mp3PageDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            WinDefDlgProc(hwnd, msg, mp1, mp2);
            // The plug-in's file name as long as a path holds, not the
            // field's default 32 characters.
            PageSetTextLimit(hwnd, IDC_MP3_PLUGIN, PATH_BUFFER_SIZE - 1);
            for (ULONG id : {IDC_MP3_MINBITRATE, IDC_MP3_MAXBITRATE})
                WinSendDlgItemMsg(hwnd, id, SPBM_SETARRAY, MPFROMP(Mp3BitrateTexts),
                                  MPFROMSHORT(MP3_BITRATE_COUNT));
            WinSendDlgItemMsg(hwnd, IDC_MP3_VBRQUALITY, SPBM_SETLIMITS, MPFROMLONG(SK_MP3_VBRQUALITY.max),
                              MPFROMLONG(SK_MP3_VBRQUALITY.min));
            WinSendDlgItemMsg(hwnd, IDC_MP3_ENCQUALITY, SPBM_SETLIMITS, MPFROMLONG(SK_MP3_ENCODERQUALITY.max),
                              MPFROMLONG(SK_MP3_ENCODERQUALITY.min));
            PageSetSpinValue(hwnd, IDC_MP3_VBRQUALITY, SK_MP3_VBRQUALITY.numDefault);
            PageSetSpinValue(hwnd, IDC_MP3_ENCQUALITY, SK_MP3_ENCODERQUALITY.numDefault);
            PageSetSpinValue(hwnd, IDC_MP3_MAXBITRATE, SK_MP3_MAXIMUMBITRATE.numDefault);
            Mp3PageLoad(hwnd);
            return nullptr;
        case WM_CONTROL:
            if (SHORT1FROMMP(mp1) == IDC_MP3_USEVBR)
                Mp3PageEnableVbr(hwnd, LONG(PageQueryCheck(hwnd, IDC_MP3_USEVBR)));
            return nullptr;
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == IDC_MP3_FIND) Mp3PageFind(hwnd);
            return nullptr;
        case WM_SETTINGS_SAVE:
            Mp3PageSave(hwnd);
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}
