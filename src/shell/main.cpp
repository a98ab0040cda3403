// The program's entry: start-up in its fixed order, the message loop, and
// shutdown in its fixed order. main runs on the thread that becomes the
// PM thread, whichever thread of the process that is.
#include <cstring>

#include "cddb/cddblookup.h"
#include "cdrom/cdutils.h"
#include "common/ini.h"
#include "common/settings_access.h"
#include "common/status.h"
#include "common/textcache.h"
#include "common/uifuncs.h"
#include "os2/dosproc.h"
#include "os2/dossem.h"
#include "os2/errors.h"
#include "os2/pmcnr.h"
#include "os2/pmwin.h"
#include "panelkit/panelkit.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "shell/mainwnd.h"
#include "shell/rescan.h"
#include "shell/startup.h"
#include "shell/trackcnr.h"
#include "shell/uicontrols.h"
#include "writer/namepattern.h"

namespace {

constexpr char kInstanceSemaphore[] = "\\SEM32\\RIPWELL\\NOW_RUNNING";

// Message ids of the start-up boxes (caption 2001).
enum : ULONG {
    MSG_CAPTION = 2001,
    MSG_NO_QUEUE = 2013,
    MSG_NO_CLASS = 2014,
    MSG_NO_WINDOW = 2015,
    MSG_ANOTHER_COPY = 2019,
};

// String ids of the menu bar and the field labels.
enum : ULONG {
    STR_MENU_FILE = 3003,
    STR_MENU_SETTINGS = 3004,
    STR_MENU_EXIT = 3006,
    STR_MENU_HELP = 3007,
    STR_MENU_HELP_INDEX = 3008,
    STR_MENU_ABOUT = 3009,
    STR_TITLE_LABEL = 3101,
    STR_ARTIST_LABEL = 3102,
};

constexpr ULONG kFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                              FCF_MAXBUTTON | FCF_DLGBORDER | FCF_TASKLIST | FCF_ICON | FCF_CLOSEBUTTON;
static_assert(kFrameFlags == 0x0400493F);

constexpr ULONG kToolbarStyle = 0x80808800;
constexpr ULONG kStatusStyle = 0x8000000F;
constexpr ULONG kCornerStyle = WS_VISIBLE | STS_SIZEGRIP;
constexpr ULONG kEntryStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | ES_MARGIN;
constexpr ULONG kGenreStyle = WS_VISIBLE | CBS_DROPDOWNLIST;
constexpr ULONG kYearStyle = WS_VISIBLE | SPBS_MASTER | SPBS_READONLY;
constexpr ULONG kTracksStyle = CCS_EXTENDSEL | CCS_AUTOPOSITION | CCS_MINIICONS;
static_assert(kCornerStyle == 0x80000800 && kEntryStyle == 0x80030008 && kGenreStyle == 0x80000004 &&
              kYearStyle == 0x80000012 && kTracksStyle == 0x809);

// The disc title and the artist go into the write request, and from there
// into directory and file names: each field holds what the request does.
constexpr LONG kNameFieldLimit = LONG(NAME_BUFFER_SIZE - 1);

const char* Text(ULONG id) {
    return MsgTableGet(TextCacheInstance, id, TRUE);
}

void SetMenuText(HWND menu, USHORT item, ULONG id) {
    WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(item), MPFROMP(Text(id)));
}

// The menu bar's texts come from the language texts; "~Help" becomes a
// button item set apart at the end of the bar.
void SetMenuTexts(HWND frame) {
    HWND menu = WinWindowFromID(frame, FID_MENU);
    SetMenuText(menu, MENU_FILE, STR_MENU_FILE);
    SetMenuText(menu, CMD_SETTINGS, STR_MENU_SETTINGS);
    SetMenuText(menu, CMD_EXIT, STR_MENU_EXIT);
    SetMenuText(menu, MENU_HELP, STR_MENU_HELP);
    MENUITEM item = {};
    if (WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(MENU_HELP, FALSE), MPFROMP(&item))) {
        item.afStyle |= MIS_BUTTONSEPARATOR;
        WinSendMsg(menu, MM_SETITEM, MPFROM2SHORT(0, FALSE), MPFROMP(&item));
    }
    SetMenuText(menu, CMD_HELP_INDEX, STR_MENU_HELP_INDEX);
    SetMenuText(menu, CMD_ABOUT, STR_MENU_ABOUT);
}

HWND CreateChild(HWND client, HWND frame, PCSZ cls, PCSZ text, ULONG style, ULONG id, PVOID data = nullptr) {
    return WinCreateWindow(client, cls, text, style, 0, 0, 0, 0, frame, HWND_TOP, id, data, nullptr);
}

// The client's children in the order of creation; the genre box is
// returned.
HWND CreateChildren(HWND client, HWND frame) {
    ToolbarCreateData toolbarData = {6, 15, 500};
    HWND toolbar =
        CreateChild(client, frame, WC_TOOLBAR, "Ripwell Tools", kToolbarStyle, IDW_TOOLBAR, &toolbarData);
    ToolbarWindow = toolbar;
    UiBuildToolbar(toolbar);
    WinSendMsg(toolbar, TBM_RECALC, nullptr, nullptr);
    CreateChild(client, frame, WC_STATUS, "", kStatusStyle, IDW_STATUS);
    CreateChild(client, frame, WC_STATUS, Text(STR_TITLE_LABEL), kStatusStyle, IDW_TITLE_LABEL);
    CreateChild(client, frame, WC_STATUS, Text(STR_ARTIST_LABEL), kStatusStyle, IDW_ARTIST_LABEL);
    HWND discTitle = CreateChild(client, frame, WC_ENTRYFIELD, "", kEntryStyle, IDW_DISC_TITLE);
    WinSendMsg(discTitle, EM_SETTEXTLIMIT, MPFROMSHORT(kNameFieldLimit), nullptr);
    HWND artist = CreateChild(client, frame, WC_ENTRYFIELD, "", kEntryStyle, IDW_ARTIST);
    WinSendMsg(artist, EM_SETTEXTLIMIT, MPFROMSHORT(kNameFieldLimit), nullptr);
    CreateChild(client, frame, WC_STATUS, "", kCornerStyle, IDW_CORNER);
    HWND genre = CreateChild(client, frame, WC_COMBOBOX, "", kGenreStyle, IDW_GENRE);
    CreateChild(client, frame, WC_SPINBUTTON, "", kYearStyle, IDW_YEAR);
    CreateChild(client, frame, WC_CONTAINER, nullptr, kTracksStyle, IDW_TRACKS);
    return genre;
}

void SetFont(HWND hwnd, BOOL preferred) {
    const char* font = preferred ? UI_FONT_PREFERRED : UI_FONT_FALLBACK;
    WinSetPresParam(hwnd, PP_FONTNAMESIZE, ULONG(std::strlen(font) + 1), const_cast<char*>(font));
}

void SetColoursAndFonts(HWND client, HWND frame) {
    LONG background = WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0);
    BOOL preferred = UiHasPreferredFont() > 0;
    SetFont(client, preferred);
    WinSetPresParam(client, PP_BACKGROUNDCOLOR, sizeof background, &background);
    WinSetPresParam(WinWindowFromID(client, IDW_STATUS), PP_BACKGROUNDCOLOR, sizeof background, &background);
    WinSetPresParam(WinWindowFromID(client, IDW_CORNER), PP_BACKGROUNDCOLOR, sizeof background, &background);
    SetFont(frame, preferred);
}

void SendCommand(HWND client, USHORT command) {
    WinSendMsg(client, WM_COMMAND, MPFROMSHORT(command), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
}

// Only the two views the program stores are taken from the profile: any
// other number there would run a command of its own at start-up.
void RestoreView(HWND client) {
    HINI hini = IniOpen(INI_FILE_NAME);
    LONG view = 0;
    bool haveView = SettingFind(hini, SK_VIEW_VIEW, &view);
    LONG mini = 0;
    bool haveMini = SettingFind(hini, SK_VIEW_MINIICONS, &mini);
    IniClose(hini);
    SendCommand(client, haveView && view == LONG(CMD_VIEW_DETAIL) ? CMD_VIEW_DETAIL : CMD_VIEW_ICON);
    if (!haveMini || mini == 0) SendCommand(client, CMD_VIEW_MINI);
}

}  // namespace

int main(int, char*[], char*[]) {
    // The program's dialogs, menus, pictures and texts, bound into it.
    ResRegisterProgramResources();

    TextCacheInstance = MsgTableCreate();
    HAB hab = WinInitialize(0);
    if (hab == 0) return 1;
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (hmq == 0) {
        StatusErrorBox(HWND_DESKTOP, MSG_CAPTION, MSG_NO_QUEUE);
        return 1;
    }
    // The name alone marks the running copy: it is never posted or waited on.
    HEV running = 0;
    APIRET semaphoreRc = DosCreateEventSem(kInstanceSemaphore, &running, 0, FALSE);
    if (semaphoreRc == ERROR_DUPLICATE_NAME) {
        StatusErrorBox(HWND_DESKTOP, MSG_CAPTION, MSG_ANOTHER_COPY);
        return 1;
    }
    if (!WinRegisterClass(hab, MAIN_CLASS_NAME, MainWndProc, CS_SYNCPAINT, 4)) {
        StatusErrorBox(HWND_DESKTOP, MSG_CAPTION, MSG_NO_CLASS);
        return 1;
    }
    PanelkitRegisterClasses(hab);

    ULONG frameFlags = kFrameFlags;
    HWND client = 0;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, 0, &frameFlags, MAIN_CLASS_NAME, MAIN_TITLE, 0, 0, IDR_MAIN,
                                    &client);
    HWND splash = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, UiAboutDlgProc, 0, IDD_ABOUT, nullptr);
    StatusShowMessage(ULONG(_CduInit()), FALSE);
    SetMenuTexts(frame);
    if (frame == 0) {
        StatusErrorBox(HWND_DESKTOP, MSG_CAPTION, MSG_NO_WINDOW);
        return 1;
    }

    // A profile that is there but cannot be read marks no first run: the
    // notebook would keep nothing of what it asks.
    HINI profile = IniOpen(INI_FILE_NAME);
    const BOOL profileReadable = profile != 0 ? TRUE : FALSE;
    IniClose(profile);
    BOOL firstRun = FALSE;
    if (!IniRestoreWindowPos(frame, INI_FILE_NAME, APP_POSITION, FALSE)) {
        SWP desktop = {};
        WinQueryWindowPos(HWND_DESKTOP, &desktop);
        WinSetWindowPos(frame, 0, desktop.cx / 2 - MAIN_DEFAULT_CX / 2, desktop.cy / 2 - MAIN_DEFAULT_CY / 2,
                        MAIN_DEFAULT_CX, MAIN_DEFAULT_CY, SWP_SIZE | SWP_MOVE | SWP_ACTIVATE);
        firstRun = profileReadable;
    }

    HWND genre = CreateChildren(client, frame);
    SetColoursAndFonts(client, frame);
    SWP toolbarPos = {};
    WinQueryWindowPos(ToolbarWindow, &toolbarPos);
    MainLayout(client, toolbarPos, 0);
    StatusSetWindow(WinWindowFromID(client, IDW_STATUS));
    OldFrameProc = WinSubclassWindow(frame, MainFrameWndProc);
    WinSetActiveWindow(HWND_DESKTOP, frame);
    if (semaphoreRc != NO_ERROR) {
        StatusErrorBox(HWND_DESKTOP, MSG_CAPTION, MSG_CAPTION);
        return 1;
    }
    DosError(FERR_DISABLEHARDERR);
    TrackCnrInitColumns(WinWindowFromID(client, IDW_TRACKS));
    RestoreView(client);
    if (firstRun) SendCommand(client, CMD_SETTINGS);
    if (!profileReadable) IniTellUnreadable(frame);
    YearList years = UiCreateYearList(WinWindowFromID(client, IDW_YEAR));
    TrackListRescan(client, &CurrentDiscId);
    UiFillGenreList(genre);
    WinDismissDlg(splash, 1);
    WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_SHOW);
    WinStartTimer(hab, client, STATUS_CLEAR_TIMER_ID, STATUS_CLEAR_TIMER_MS);

    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);

    WinStopTimer(hab, client, STATUS_CLEAR_TIMER_ID);
    IniSaveWindowPos(frame, INI_FILE_NAME, APP_POSITION);
    WinDestroyWindow(frame);
    // The splash was only hidden; it goes with the queue it belongs to.
    WinDestroyWindow(splash);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    _CduTerminate();
    DosCloseEventSem(running);
    UiFreeYearList(years);
    return 0;
}
