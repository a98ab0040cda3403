#include "fixture.h"

#include "os2/pmres.h"
#include "os2/pmtemplates.h"
#include "panelkit/panelkit.h"

namespace {

constexpr ImageColor kColours[] = {{'#', 0x000000}, {'.', 0xFFFFFF}};
constexpr const char* kRows3[] = {"#.#", ".#."};
constexpr const char* kRows4[] = {"#..#", ".##."};
constexpr const char* kRows5[] = {"#...#", ".###."};
constexpr const char* kRows6[] = {"#....#", ".####."};
constexpr const char* kRows7[] = {"#.....#", ".#####."};
constexpr ImageTemplate kBitmaps[] = {
    {.id = kBitmapRescan, .cx = 3, .cy = 2, .palette = kColours, .rows = kRows3},
    {.id = kBitmapWrite, .cx = 4, .cy = 2, .palette = kColours, .rows = kRows4},
    {.id = kBitmapSearch, .cx = 5, .cy = 2, .palette = kColours, .rows = kRows5},
    {.id = kBitmapSettings, .cx = 6, .cy = 2, .palette = kColours, .rows = kRows6},
    {.id = kBitmapPressed, .cx = 7, .cy = 2, .palette = kColours, .rows = kRows7},
};

constexpr DlgPresParam kBlack[] = {{.id = PP_FOREGROUNDCOLORINDEX, .ulValue = ULONG(CLR_BLACK)}};
constexpr DlgControl kWritingControls[] = {
    {.pszClass = WC_WINBUTTON,
     .id = DID_CANCEL,
     .pszText = "~Cancel",
     .flStyle = 0x80030040,
     .x = 108,
     .y = 1,
     .cx = 50,
     .cy = 14},
    {.pszClass = WC_STATIC,
     .id = kIdSector,
     .pszText = "",
     .flStyle = 0x80010001,
     .x = 57,
     .y = 60,
     .cx = 100,
     .cy = 6,
     .presParams = kBlack},
    {.pszClass = WC_PROGRESSBAR,
     .id = kIdProgress,
     .pszText = "",
     .flStyle = 0x80010012,
     .x = 7,
     .y = 23,
     .cx = 243,
     .cy = 10},
};
constexpr DlgPresParam kBold[] = {{.id = PP_FONTNAMESIZE, .pszText = "8.Helv Bold"}};
constexpr DlgControl kInfoControls[] = {
    {.pszClass = WC_STATUS,
     .id = kIdDescription,
     .pszText = "",
     .flStyle = WS_VISIBLE,
     .x = 10,
     .y = 146,
     .cx = 180,
     .cy = 10,
     .presParams = kBold},
    {.pszClass = WC_WINBUTTON,
     .id = DID_OK,
     .pszText = "~OK",
     .flStyle = 0x80030040,
     .x = 75,
     .y = 4,
     .cx = 50,
     .cy = 14},
};
constexpr BYTE kToolbarData[] = {6, 0, 15, 0, 0xF4, 0x01};
constexpr DlgControl kEachClassControls[] = {
    {.pszClass = WC_TOOLBAR,
     .id = 1500,
     .pszText = "Ripwell Tools",
     .flStyle = 0x80808800,
     .x = 0,
     .y = 60,
     .cx = 200,
     .cy = 20,
     .ctlData = kToolbarData},
    {.pszClass = WC_STATUS,
     .id = 428,
     .pszText = "Ready",
     .flStyle = 0x8000000F,
     .x = 0,
     .y = 0,
     .cx = 200,
     .cy = 10},
    {.pszClass = WC_WINBUTTON,
     .id = 505,
     .pszText = "#5003#5103\t",
     .flStyle = 0x80000041,
     .x = 4,
     .y = 40,
     .cx = 15,
     .cy = 15},
    {.pszClass = WC_PROGRESSBAR,
     .id = kIdProgress,
     .pszText = "",
     .flStyle = 0x80010012,
     .x = 4,
     .y = 20,
     .cx = 190,
     .cy = 10},
};
constexpr DlgControl kEveryControl[] = {
    {.pszClass = WC_STATIC,
     .id = 10,
     .pszText = "Label:",
     .flStyle = WS_VISIBLE | SS_TEXT | DT_LEFT,
     .x = 4,
     .y = 180,
     .cx = 40,
     .cy = 8},
    {.pszClass = WC_STATIC,
     .id = 11,
     .pszText = "Group",
     .flStyle = WS_VISIBLE | SS_GROUPBOX,
     .x = 2,
     .y = 120,
     .cx = 130,
     .cy = 58},
    {.pszClass = WC_STATIC,
     .id = 12,
     .pszText = "#5000",
     .flStyle = WS_VISIBLE | SS_BITMAP,
     .x = 140,
     .y = 180,
     .cx = 6,
     .cy = 4},
    {.pszClass = WC_BUTTON,
     .id = 20,
     .pszText = "~Push",
     .flStyle = WS_VISIBLE | BS_PUSHBUTTON,
     .x = 4,
     .y = 160,
     .cx = 40,
     .cy = 12},
    {.pszClass = WC_BUTTON,
     .id = 21,
     .pszText = "~Check",
     .flStyle = WS_VISIBLE | BS_AUTOCHECKBOX,
     .x = 50,
     .y = 160,
     .cx = 50,
     .cy = 10},
    {.pszClass = WC_BUTTON,
     .id = 22,
     .pszText = "~One",
     .flStyle = WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON,
     .x = 4,
     .y = 146,
     .cx = 40,
     .cy = 10},
    {.pszClass = WC_BUTTON,
     .id = 23,
     .pszText = "~Two",
     .flStyle = WS_VISIBLE | BS_AUTORADIOBUTTON,
     .x = 50,
     .y = 146,
     .cx = 40,
     .cy = 10},
    {.pszClass = WC_ENTRYFIELD,
     .id = 30,
     .pszText = "%a - %t",
     .flStyle = WS_VISIBLE | WS_GROUP | ES_LEFT | ES_MARGIN | ES_AUTOSCROLL,
     .x = 4,
     .y = 130,
     .cx = 100,
     .cy = 11},
    {.pszClass = WC_MLE,
     .id = 31,
     .pszText = "line one\nline two",
     .flStyle = WS_VISIBLE | MLS_READONLY,
     .x = 140,
     .y = 130,
     .cx = 100,
     .cy = 40},
    {.pszClass = WC_LISTBOX,
     .id = 40,
     .pszText = "",
     .flStyle = WS_VISIBLE,
     .x = 4,
     .y = 80,
     .cx = 80,
     .cy = 36},
    {.pszClass = WC_COMBOBOX,
     .id = 41,
     .pszText = "",
     .flStyle = WS_VISIBLE | CBS_DROPDOWN,
     .x = 90,
     .y = 80,
     .cx = 80,
     .cy = 36},
    {.pszClass = WC_SPINBUTTON,
     .id = 42,
     .pszText = "",
     .flStyle = WS_VISIBLE | SPBS_MASTER | SPBS_NUMERICONLY | SPBS_JUSTLEFT,
     .x = 180,
     .y = 104,
     .cx = 40,
     .cy = 12},
    {.pszClass = WC_CONTAINER,
     .id = 50,
     .pszText = "",
     .flStyle = WS_VISIBLE | CCS_EXTENDSEL,
     .x = 4,
     .y = 40,
     .cx = 120,
     .cy = 36},
    {.pszClass = WC_NOTEBOOK,
     .id = 60,
     .pszText = "",
     .flStyle = WS_VISIBLE | 0x0844,
     .x = 130,
     .y = 40,
     .cx = 110,
     .cy = 36},
    {.pszClass = WC_TOOLBAR,
     .id = 1500,
     .pszText = "Tools",
     .flStyle = WS_VISIBLE,
     .x = 4,
     .y = 28,
     .cx = 236,
     .cy = 10},
    {.pszClass = WC_STATUS,
     .id = 428,
     .pszText = "Ready",
     .flStyle = WS_VISIBLE,
     .x = 4,
     .y = 16,
     .cx = 150,
     .cy = 10},
    {.pszClass = WC_WINBUTTON,
     .id = 505,
     .pszText = "#5003#5103\t",
     .flStyle = 0x80000041,
     .x = 160,
     .y = 16,
     .cx = 15,
     .cy = 10},
    {.pszClass = WC_PROGRESSBAR,
     .id = kIdProgress,
     .pszText = "",
     .flStyle = 0x80010012,
     .x = 4,
     .y = 4,
     .cx = 236,
     .cy = 10},
};
constexpr DlgTemplate kDialogs[] = {
    {.id = kDlgEachClass,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR,
     .pszTitle = "Each class",
     .x = 10,
     .y = 10,
     .cx = 200,
     .cy = 100,
     .controls = kEachClassControls},
    {.id = kDlgEveryControl,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR,
     .pszTitle = "Every control",
     .x = 10,
     .y = 10,
     .cx = 250,
     .cy = 205,
     .controls = kEveryControl},
    {.id = kDlgWriting,
     .flStyle = 0x94000080,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "Writing track",
     .x = 10,
     .y = 66,
     .cx = 260,
     .cy = 76,
     .controls = kWritingControls},
    {.id = kDlgInfo,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "CD-ROM Info",
     .x = 20,
     .y = 20,
     .cx = 200,
     .cy = 176,
     .pszFont = "8.Helv",
     .controls = kInfoControls},
};
constexpr Os2ResourceTable kTable = {.dialogs = kDialogs, .bitmaps = kBitmaps};

std::mutex gHeardMu;
std::vector<Heard> gHeard;

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND || msg == WM_CONTROL) {
        Heard h{hwnd, msg, LONGFROMMP(mp1), ULONG(reinterpret_cast<uintptr_t>(mp2))};
        if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == TBN_LAYOUTCHANGED && mp2) {
            // As the program does: it answers for the side it was told of.
            auto* info = static_cast<ToolbarNotifyInfo*>(mp2);
            h.hasNotice = true;
            h.left = info->rclArea.xLeft;
            h.bottom = info->rclArea.yBottom;
            h.right = info->rclArea.xRight;
            h.top = info->rclArea.yTop;
            h.flags = info->flags;
            if (info->flags & TBF_VERTICAL)
                info->fbLayout |= TBNL_VERTICAL;
            else
                info->fbLayout &= BYTE(~TBNL_VERTICAL);
        }
        std::lock_guard lk(gHeardMu);
        gHeard.push_back(h);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

std::vector<Heard> HeardBy(HWND hwnd) {
    std::lock_guard lk(gHeardMu);
    std::vector<Heard> out;
    for (const Heard& h : gHeard)
        if (h.hwnd == hwnd) out.push_back(h);
    return out;
}

void PanelkitTest::SetUp() {
    static const bool registered = Os2RegisterProgramResources(&kTable) == 0;
    ASSERT_TRUE(registered);
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_NE(hmq, 0u);
    ASSERT_TRUE(PanelkitRegisterClasses(hab));
    ASSERT_TRUE(WinRegisterClass(hab, kOwnerClass, OwnerProc, 0, 8));
}

void PanelkitTest::TearDown() {
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

void PanelkitTest::Pump() {
    QMSG q;
    while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
}

bool PanelkitTest::PumpUntil(const std::function<bool()>& pred) {
    QMSG q;
    while (!pred()) {
        if (!WinGetMsg(hab, &q, 0, 0, 0)) return false;
        WinDispatchMsg(hab, &q);
    }
    return true;
}
