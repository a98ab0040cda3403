// The commands of the main window: menu bar, toolbar, the four pop-up
// menus, and the view and settings commands start-up sends.
#include "shell/maincmd.h"

#include <cstdio>

#include "cddb/cddblookup.h"
#include "cdrom/cdutils.h"
#include "common/ini.h"
#include "common/settings_access.h"
#include "os2/pmcnr.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"
#include "shell/mainwnd.h"
#include "shell/popups.h"
#include "shell/rescan.h"
#include "shell/startup.h"
#include "shell/trackcnr.h"
#include "shell/uicontrols.h"
#include "shell/writedlg.h"
#include "writer/mp3plugin.h"

namespace {

// The frame owns the modal dialogs opened here, so it is the window PM disables while one of them
// runs.
HWND MainFrameOf(HWND client) {
    return WinQueryWindow(client, QW_PARENT);
}

// The record under the last record menu, while it is still one of the
// track list's (a rescan since has freed it).
PTRACKRECORD MainMenuRecord(HWND client) {
    auto* record = static_cast<PTRACKRECORD>(WinQueryWindowPtr(client, QWL_USER));
    return TrackCnrHasRecord(MainTracks(client), record) ? record : nullptr;
}

// WinDlgBox returns only once the notebook is closed, so the plug-in is tested again with the
// settings as the user left them.
void MainRunSettings(HWND client) {
    WinDlgBox(HWND_DESKTOP, MainFrameOf(client), SettingsDlgProc, 0, IDD_SETTINGS, nullptr);
    MainEnableMenuItem(PopupMenus.format, CMD_FORMAT_MP3, Mp3PluginAvailable() ? TRUE : FALSE);
    // The notebook may have taken away the plug-in the output type needs.
    UiDropUnofferedMp3(client);
}

void MainOpenBitrateMenu(HWND client) {
    if (!Mp3PluginAvailable()) {
        MainEnableMenuItem(PopupMenus.format, CMD_FORMAT_MP3, FALSE);
    } else {
        MainEnableMenuItem(PopupMenus.format, CMD_FORMAT_MP3, TRUE);
        if (Mp3PluginSupportsVbr()) {
            HINI hini = IniOpen(INI_FILE_NAME);
            LONG useVbr = 0;
            if (SettingFind(hini, SK_MP3_USEVBR, &useVbr))
                MainEnableMenuItem(PopupMenus.bitrate, CMD_BITRATE_VBR,
                                   (useVbr & 0xFFFF) != 0 ? TRUE : FALSE);
            IniClose(hini);
        } else {
            MainEnableMenuItem(PopupMenus.bitrate, CMD_BITRATE_VBR, FALSE);
        }
    }
    MainPopupAtPointer(client, PopupMenus.bitrate);
}

void MainToggleMiniIcons(HWND client) {
    HWND tracks = MainTracks(client);
    ULONG view = MainQueryChecked(PopupMenus.container, CMD_VIEW_ICON) ? CMD_VIEW_ICON : CMD_VIEW_DETAIL;
    BOOL mini = MainQueryChecked(PopupMenus.container, CMD_VIEW_MINI) ? FALSE : TRUE;
    WinSendMsg(PopupMenus.container, MM_SETITEMATTR, MPFROM2SHORT(CMD_VIEW_MINI, TRUE),
               MPFROM2SHORT(MIA_CHECKED, mini ? MIA_CHECKED : 0));
    ULONG style = WinQueryWindowULong(tracks, QWL_STYLE);
    style = mini ? (style | CCS_MINIICONS) : (style & ~ULONG(CCS_MINIICONS));
    WinSetWindowULong(tracks, QWL_STYLE, style);
    TrackCnrSetView(tracks, view);
}

void MainSetBitrateText(HWND client, const char* text) {
    UiSetBitrate(client, text);
}

// A lookup or a write runs: its modal dialog is up, and the command that
// started it has not returned. One at a time: the dialogs share one
// request each (LookupArgs, WriteJob), which a second would overwrite.
bool MainJobRunning = false;

// Runs a lookup or a write; a command for one that arrives while one runs
// (queued before the dialog took the window from the user) does nothing.
template <class F>
void MainRunJob(F run) {
    if (MainJobRunning) return;
    MainJobRunning = true;
    run();
    MainJobRunning = false;
}

// The bitrate a command of menu 6662 names, 0 for none of the fourteen.
LONG MainBitrateOf(USHORT command) {
    // A command id is the base plus the rate, so CMD_BITRATE_BASE + 128 yields 128 if the table
    // lists that rate. The caller takes 0 as "not a bitrate command".
    for (LONG kbps : MP3_BITRATES)
        if (command == CMD_BITRATE_BASE + ULONG(kbps)) return kbps;
    return 0;
}

}  // namespace

MRESULT MainOnCommand(HWND client, MPARAM mp1, MPARAM mp2) {
    const USHORT command = SHORT1FROMMP(mp1);
    HWND tracks = MainTracks(client);
    switch (command) {
        case CMD_SETTINGS:
            MainRunSettings(client);
            break;
        case CMD_RESCAN:
            TrackListRescan(client, &CurrentDiscId);
            break;
        case CMD_WRITE_SELECTED:
            MainRunJob([&] {
                UiSaveFormatAndBitrate(client);
                WriteStart(tracks, WRITE_SELECTION, CurrentDiscId);
            });
            break;
        case CMD_CDDB_LOOKUP:
            MainRunJob([&] {
                if (TrackCnrRecordAt(tracks, 0) != nullptr)
                    WinDlgBox(HWND_DESKTOP, MainFrameOf(client), CddbLookupDlgProc, 0, IDD_CDDB_LOOKUP,
                              MPFROMHWND(client));
            });
            break;
        case CMD_OUTPUT_MENU:
            MainPopupAtPointer(client, PopupMenus.format);
            break;
        case CMD_PLAY_TRACK: {
            ULONG drive = IniGetSelectedDrive(INI_FILE_NAME);
            if (PTRACKRECORD record = MainMenuRecord(client))
                _CduPlayTrack(drive, TrackCnrIndexOf(tracks, record));
            break;
        }
        case CMD_BITRATE_MENU:
            MainOpenBitrateMenu(client);
            break;
        case CMD_WRITE_TRACK:
            MainRunJob([&] {
                PTRACKRECORD record = MainMenuRecord(client);
                if (record == nullptr) return;
                UiSaveFormatAndBitrate(client);
                WriteStart(tracks, LONG(TrackCnrIndexOf(tracks, record)), CurrentDiscId);
            });
            break;
        case CMD_ABOUT:
            WinDlgBox(HWND_DESKTOP, MainFrameOf(client), UiAboutDlgProc, 0, IDD_ABOUT, nullptr);
            break;
        case CMD_EXIT:
            WinPostMsg(client, WM_CLOSE, nullptr, nullptr);
            break;
        case CMD_FORMAT_RAW:
        case CMD_FORMAT_MP3:
        case CMD_FORMAT_WAV:
            UiSetOutputType(client, command);
            break;
        case CMD_SELECT_ALL:
            TrackCnrSelectAll(tracks);
            break;
        case CMD_VIEW_DETAIL:
        case CMD_VIEW_ICON:
            TrackCnrSetView(tracks, command);
            break;
        case CMD_VIEW_MINI:
            MainToggleMiniIcons(client);
            break;
        case CMD_BITRATE_VBR:
            MainSetBitrateText(client, "VBR");
            break;
        default: {
            LONG kbps = MainBitrateOf(command);
            if (kbps == 0) return WinDefWindowProc(client, WM_COMMAND, mp1, mp2);
            char text[8];
            std::snprintf(text, sizeof text, "%d", int(kbps));
            MainSetBitrateText(client, text);
            break;
        }
    }
    return MRFROMLONG(1);
}
