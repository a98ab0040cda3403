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
constexpr Os2ResourceTable kTable = {.dialogs = kDialogs, .menus = kMenus};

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
