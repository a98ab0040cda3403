#include "fixture.h"

#include <mutex>

#include "os2/pmres.h"
#include "os2/pmtemplates.h"

namespace {

constexpr DlgControl kCloseControls[] = {
    {.pszClass = WC_BUTTON,
     .id = DID_CANCEL,
     .pszText = "~Cancel",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT,
     .x = 10,
     .y = 4,
     .cx = 50,
     .cy = 14},
    {.pszClass = WC_STATIC,
     .id = kIdStatus,
     .pszText = "",
     .flStyle = WS_VISIBLE | SS_TEXT,
     .x = 8,
     .y = 26,
     .cx = 120,
     .cy = 8},
    {.pszClass = WC_ENTRYFIELD,
     .id = kIdEntry,
     .pszText = "",
     .flStyle = WS_VISIBLE | WS_TABSTOP | ES_MARGIN,
     .x = 8,
     .y = 40,
     .cx = 100,
     .cy = 8},
};
constexpr DlgControl kChooserControls[] = {
    {.pszClass = WC_BUTTON,
     .id = DID_OK,
     .pszText = "~OK",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT,
     .x = 80,
     .y = 2,
     .cx = 40,
     .cy = 14},
    {.pszClass = WC_ENTRYFIELD,
     .id = kIdEntry,
     .pszText = "",
     .flStyle = WS_VISIBLE | WS_TABSTOP,
     .x = 11,
     .y = 21,
     .cx = 182,
     .cy = 8},
};
constexpr DlgControl kAboutControls[] = {
    {.pszClass = WC_STATIC,
     .id = kIdPicture,
     .pszText = "#1403",
     .flStyle = WS_VISIBLE | SS_BITMAP | SS_AUTOSIZE,
     .x = 10,
     .y = 30,
     .cx = 1,
     .cy = 1},
    {.pszClass = WC_STATIC,
     .id = 462,
     .pszText = "Ripwell",
     .flStyle = WS_VISIBLE | SS_TEXT | DT_CENTER,
     .x = 2,
     .y = 14,
     .cx = 100,
     .cy = 8},
    {.pszClass = WC_STATIC,
     .id = 463,
     .pszText = "A CD ripper",
     .flStyle = WS_VISIBLE | SS_TEXT | DT_CENTER,
     .x = 2,
     .y = 4,
     .cx = 100,
     .cy = 8},
};
constexpr DlgControl kInfoControls[] = {
    {.pszClass = WC_STATIC,
     .id = 65535,
     .pszText = "About Drive",
     .flStyle = WS_VISIBLE | SS_GROUPBOX,
     .x = 4,
     .y = 20,
     .cx = 200,
     .cy = 100},
    {.pszClass = WC_STATIC,
     .id = 401,
     .pszText = "Can read raw & cooked sectors:",
     .flStyle = WS_VISIBLE | SS_TEXT | DT_LEFT,
     .x = 8,
     .y = 100,
     .cx = 150,
     .cy = 8},
    {.pszClass = WC_STATIC,
     .id = 418,
     .pszText = "",
     .flStyle = WS_VISIBLE | SS_BITMAP,
     .x = 170,
     .y = 100,
     .cx = 8,
     .cy = 8},
    {.pszClass = WC_STATIC,
     .id = 400,
     .pszText = "CD-ROM",
     .flStyle = WS_VISIBLE | SS_TEXT | DT_CENTER,
     .x = 8,
     .y = 110,
     .cx = 150,
     .cy = 8},
    {.pszClass = WC_STATIC,
     .id = 409,
     .pszText = "Support CDDA transfer",
     .flStyle = WS_VISIBLE | SS_TEXT | DT_RIGHT,
     .x = 8,
     .y = 90,
     .cx = 150,
     .cy = 8},
    {.pszClass = WC_STATIC,
     .id = 410,
     .pszText = "Now playing audio",
     .flStyle = WS_VISIBLE | WS_DISABLED | SS_TEXT | DT_LEFT,
     .x = 8,
     .y = 30,
     .cx = 150,
     .cy = 8},
};
constexpr DlgControl kPageControls[] = {
    {.pszClass = WC_BUTTON,
     .id = 1211,
     .pszText = "~Automatic priority",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_CHECKBOX,
     .x = 4,
     .y = 120,
     .cx = 100,
     .cy = 10},
    {.pszClass = WC_BUTTON,
     .id = 1212,
     .pszText = "~Use de-jittering",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX,
     .x = 4,
     .y = 108,
     .cx = 100,
     .cy = 10},
    {.pszClass = WC_STATIC,
     .id = 65535,
     .pszText = "Filenames case",
     .flStyle = WS_VISIBLE | SS_GROUPBOX,
     .x = 2,
     .y = 60,
     .cx = 90,
     .cy = 44},
    {.pszClass = WC_BUTTON,
     .id = 1124,
     .pszText = "Don't change",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
     .x = 4,
     .y = 86,
     .cx = 80,
     .cy = 10},
    {.pszClass = WC_BUTTON,
     .id = 1125,
     .pszText = "Lower case",
     .flStyle = WS_VISIBLE | BS_AUTORADIOBUTTON,
     .x = 4,
     .y = 76,
     .cx = 80,
     .cy = 10},
    {.pszClass = WC_BUTTON,
     .id = 1126,
     .pszText = "Upper case",
     .flStyle = WS_VISIBLE | BS_AUTORADIOBUTTON,
     .x = 4,
     .y = 66,
     .cx = 80,
     .cy = 10},
    {.pszClass = WC_STATIC,
     .id = 108,
     .pszText = "Directories names case",
     .flStyle = WS_VISIBLE | SS_GROUPBOX,
     .x = 100,
     .y = 60,
     .cx = 90,
     .cy = 44},
    {.pszClass = WC_BUTTON,
     .id = 1127,
     .pszText = "Don't change",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
     .x = 104,
     .y = 86,
     .cx = 80,
     .cy = 10},
    {.pszClass = WC_BUTTON,
     .id = 1128,
     .pszText = "Lower case",
     .flStyle = WS_VISIBLE | BS_AUTORADIOBUTTON,
     .x = 104,
     .y = 76,
     .cx = 80,
     .cy = 10},
    {.pszClass = WC_BUTTON,
     .id = 1129,
     .pszText = "Upper case",
     .flStyle = WS_VISIBLE | BS_AUTORADIOBUTTON,
     .x = 104,
     .y = 66,
     .cx = 80,
     .cy = 10},
    {.pszClass = WC_ENTRYFIELD,
     .id = 910,
     .pszText = "Sample",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | ES_MARGIN | ES_AUTOSCROLL,
     .x = 4,
     .y = 40,
     .cx = 50,
     .cy = 8},
    {.pszClass = WC_ENTRYFIELD,
     .id = 916,
     .pszText = "C:\\RIP",
     .flStyle = WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_READONLY,
     .x = 4,
     .y = 28,
     .cx = 100,
     .cy = 8},
    {.pszClass = WC_BUTTON,
     .id = 501,
     .pszText = "~Test",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON,
     .x = 4,
     .y = 4,
     .cx = 40,
     .cy = 14},
    {.pszClass = WC_BUTTON,
     .id = 514,
     .pszText = "~Find",
     .flStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT,
     .x = 50,
     .y = 4,
     .cx = 40,
     .cy = 14},
};
constexpr DlgControl kMatchesControls[] = {
    {.pszClass = WC_STATIC,
     .id = 65535,
     .pszText = "",
     .flStyle = WS_VISIBLE | SS_GROUPBOX,
     .x = 5,
     .y = 18,
     .cx = 194,
     .cy = 92},
    {.pszClass = WC_BUTTON,
     .id = DID_OK,
     .pszText = "~OK",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON,
     .x = 80,
     .y = 2,
     .cx = 40,
     .cy = 14},
    {.pszClass = WC_LISTBOX,
     .id = kIdMatchList,
     .pszText = "",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP,
     .x = 11,
     .y = 21,
     .cx = 182,
     .cy = 80},
};
constexpr ULONG kSpinStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | SPBS_MASTER;
constexpr DlgControl kListsControls[] = {
    {.pszClass = WC_MLE,
     .id = kIdHelpText,
     .pszText = kHelpText,
     .flStyle = WS_VISIBLE | MLS_READONLY,
     .x = 4,
     .y = 100,
     .cx = 232,
     .cy = 48},
    {.pszClass = WC_COMBOBOX,
     .id = 600,
     .pszText = "Searching...",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST,
     .x = 48,
     .y = 40,
     .cx = 130,
     .cy = 62},
    {.pszClass = WC_SPINBUTTON,
     .id = 1301,
     .pszText = "",
     .flStyle = kSpinStyle | SPBS_NUMERICONLY | SPBS_JUSTLEFT,
     .x = 4,
     .y = 20,
     .cx = 40,
     .cy = 12},
    {.pszClass = WC_SPINBUTTON,
     .id = 1300,
     .pszText = "",
     .flStyle = kSpinStyle | SPBS_NUMERICONLY,
     .x = 50,
     .y = 20,
     .cx = 42,
     .cy = 12},
    {.pszClass = WC_SPINBUTTON,
     .id = 1311,
     .pszText = "",
     .flStyle = kSpinStyle | SPBS_READONLY,
     .x = 100,
     .y = 20,
     .cx = 36,
     .cy = 12},
    {.pszClass = WC_SPINBUTTON,
     .id = 1314,
     .pszText = "",
     .flStyle = kSpinStyle | SPBS_READONLY | SPBS_NUMERICONLY | SPBS_JUSTRIGHT,
     .x = 140,
     .y = 20,
     .cx = 36,
     .cy = 12},
    {.pszClass = WC_ENTRYFIELD,
     .id = 910,
     .pszText = "Sample",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | ES_MARGIN,
     .x = 4,
     .y = 4,
     .cx = 100,
     .cy = 11},
};
constexpr DlgTemplate kDialogs[] = {
    {.id = kDlgClose,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "Close test",
     .x = 10,
     .y = 10,
     .cx = 140,
     .cy = 60,
     .controls = kCloseControls},
    {.id = kDlgChooser,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = kChooserTitle,
     .x = 96,
     .y = 41,
     .cx = 203,
     .cy = 110,
     .controls = kChooserControls},
    {.id = kDlgAbout,
     .flStyle = FS_DLGBORDER | WS_CLIPSIBLINGS | WS_SAVEBITS,
     .x = 100,
     .y = 100,
     .cx = 104,
     .cy = 50,
     .controls = kAboutControls},
    {.id = kDlgInfo,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "CD-ROM Info",
     .x = 20,
     .y = 20,
     .cx = 210,
     .cy = 130,
     .pszFont = "8.Helv",
     .controls = kInfoControls},
    {.id = kDlgPage,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "Settings page",
     .x = 20,
     .y = 20,
     .cx = 200,
     .cy = 136,
     .controls = kPageControls},
    {.id = kDlgMatches,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = kChooserTitle,
     .x = 96,
     .y = 41,
     .cx = 203,
     .cy = 122,
     .controls = kMatchesControls},
    {.id = kDlgLists,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "Lists page",
     .x = 20,
     .y = 20,
     .cx = 240,
     .cy = 160,
     .controls = kListsControls},
};
constexpr ImageColor kTwoColours[] = {{'#', 0x000000}, {'.', 0xFFFFFF}};
constexpr const char* kPictureRows[] = {"##..##", "#....#", "#....#", "##..##"};
constexpr const char* kLightRows[] = {"#.", ".#"};
constexpr ImageTemplate kBitmaps[] = {
    {.id = kBitmapPicture, .cx = 6, .cy = 4, .palette = kTwoColours, .rows = kPictureRows},
    {.id = kBitmapLight, .cx = 2, .cy = 2, .palette = kTwoColours, .rows = kLightRows},
};
constexpr MenuItemTemplate kFile[] = {
    {.id = 505, .pszText = "~Settings...", .afStyle = MIS_TEXT},
    {.afStyle = MIS_SEPARATOR},
    {.id = 703, .pszText = "E~xit", .afStyle = MIS_TEXT},
};
constexpr MenuItemTemplate kHelp[] = {{.id = 700, .pszText = "~Product information", .afStyle = MIS_TEXT}};
constexpr MenuItemTemplate kBar[] = {
    {.id = 701, .pszText = "", .afStyle = MIS_TEXT | MIS_SUBMENU, .submenu = kFile},
    {.id = 704, .pszText = "", .afStyle = MIS_TEXT | MIS_SUBMENU, .submenu = kHelp},
};
constexpr MenuItemTemplate kPopup[] = {
    {.id = 720, .pszText = "Detail View", .afStyle = MIS_TEXT, .afAttribute = MIA_CHECKED},
    {.id = 730, .pszText = "Icon View", .afStyle = MIS_TEXT},
    {.id = 707, .pszText = "MP3", .afStyle = MIS_TEXT, .afAttribute = MIA_DISABLED},
};
constexpr MenuTemplate kMenus[] = {{.id = kMenuBar, .items = kBar}, {.id = kMenuPopup, .items = kPopup}};
constexpr Os2ResourceTable kTable = {.dialogs = kDialogs, .menus = kMenus, .bitmaps = kBitmaps};

std::mutex gReceivedMu;
std::vector<Received> gReceived;

MRESULT RecorderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER || msg == WM_COMMAND || msg == WM_CONTROL || msg == WM_TIMER || msg == WM_MENUEND ||
        msg == WM_INITMENU || msg == WM_SIZE || msg == WM_ENABLE || msg == WM_DESTROY || msg == WM_USER + 1 ||
        msg == WM_ACTIVATE || msg == WM_SETFOCUS || msg == WM_BUTTON1DOWN || msg == WM_BUTTON1UP ||
        msg == WM_CHAR) {
        std::lock_guard lk(gReceivedMu);
        gReceived.push_back({hwnd, msg, LONGFROMMP(mp1)});
    }
    if (msg == WM_USER + 1) return MRFROMLONG(LONGFROMMP(mp1) * 2);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void UseTestResources() {
    static const bool done = [] { return Os2RegisterProgramResources(&kTable) == 0; }();
    ASSERT_TRUE(done);
}

void RegisterRecorder(HAB hab) {
    ASSERT_TRUE(WinRegisterClass(hab, kRecorderClass, RecorderProc, 0, 8));
}

std::vector<Received> ReceivedBy(HWND hwnd) {
    std::lock_guard lk(gReceivedMu);
    std::vector<Received> out;
    for (const Received& r : gReceived)
        if (r.hwnd == hwnd) out.push_back(r);
    return out;
}

void PmTest::SetUp() {
    UseTestResources();
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, 0u);
    RegisterRecorder(hab);
}

void PmTest::TearDown() {
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

bool PmTest::PumpUntil(const std::function<bool()>& pred) {
    QMSG q;
    while (!pred()) {
        if (!WinGetMsg(hab, &q, 0, 0, 0)) return false;
        WinDispatchMsg(hab, &q);
    }
    return true;
}
