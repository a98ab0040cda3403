/*
 * Defines the bitmaps and dialog templates the tests load, and a window procedure that records
 * what an owner window is told. The constant arrays build on one another up to kTable, which
 * PanelkitTest::SetUp registers once for the process. SetUp then runs the base class's setup and
 * registers the library's classes and the owner class. From there on, OwnerProc adds commands and
 * control notifications to gHeard, and HeardBy hands out those of one window.
 */
#include "fixture.h"

#include "os2/pmres.h"
#include "os2/pmtemplates.h"
#include "panelkit/panelkit.h"

namespace {

constexpr ImageColor kColours[] = {{'#', 0x000000}, {'.', 0xFFFFFF}};
// A string is one row of pixels and a character one pixel, looked up in kColours. Three characters
// in two strings give the 3 x 2 bitmap, so cx and cy in kBitmaps must agree with these arrays.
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
// The arguments are text, id, x, y, width, height, class and style, then optional presentation
// parameters and creation data. As y counts upwards from the bottom, "~Cancel" at 1 lies below the
// progress bar at 23.
constexpr DlgControl kWritingControls[] = {
    MakeDlgControl("~Cancel", DID_CANCEL, 108, 1, 50, 14, WC_WINBUTTON, 0x80030040),
    MakeDlgControl("", kIdSector, 57, 60, 100, 6, WC_STATIC, 0x80010001, kBlack),
    MakeDlgControl("", kIdProgress, 7, 23, 243, 10, WC_PROGRESSBAR, 0x80010012),
};
constexpr DlgPresParam kBold[] = {{.id = PP_FONTNAMESIZE, .pszText = "8.Helv Bold"}};
constexpr DlgControl kInfoControls[] = {
    MakeDlgControl("", kIdDescription, 10, 146, 180, 10, WC_STATUS, WS_VISIBLE, kBold),
    MakeDlgControl("~OK", DID_OK, 75, 4, 50, 14, WC_WINBUTTON, 0x80030040),
};
// Three 16-bit values, low byte first: 6, 15 and 500, the last being 0xF4 + 0x01 * 256 = 244 +
// 256. The toolbar's tests pass the same three in a ToolbarCreateData.
constexpr BYTE kToolbarData[] = {6, 0, 15, 0, 0xF4, 0x01};
// The empty braces in the toolbar's entry stand for no presentation parameters, so that
// kToolbarData lands in the argument for creation data.
constexpr DlgControl kEachClassControls[] = {
    MakeDlgControl("Ripwell Tools", 1500, 0, 60, 200, 20, WC_TOOLBAR, 0x80808800, {}, kToolbarData),
    MakeDlgControl("Ready", 428, 0, 0, 200, 10, WC_STATUS, 0x8000000F),
    MakeDlgControl("#5003#5103\t", 505, 4, 40, 15, 15, WC_WINBUTTON, 0x80000041),
    MakeDlgControl("", kIdProgress, 4, 20, 190, 10, WC_PROGRESSBAR, 0x80010012),
};
// WS_GROUP on 22 and again on 30 bounds the radio group to 22 and 23. Moving an entry between
// them, or dropping a flag, changes which buttons switch each other off.
constexpr DlgControl kEveryControl[] = {
    MakeDlgControl("Label:", 10, 4, 180, 40, 8, WC_STATIC, WS_VISIBLE | SS_TEXT | DT_LEFT),
    MakeDlgControl("Group", 11, 2, 120, 130, 58, WC_STATIC, WS_VISIBLE | SS_GROUPBOX),
    MakeDlgControl("#5000", 12, 140, 180, 6, 4, WC_STATIC, WS_VISIBLE | SS_BITMAP),
    MakeDlgControl("~Push", 20, 4, 160, 40, 12, WC_BUTTON, WS_VISIBLE | BS_PUSHBUTTON),
    MakeDlgControl("~Check", 21, 50, 160, 50, 10, WC_BUTTON, WS_VISIBLE | BS_AUTOCHECKBOX),
    MakeDlgControl("~One", 22, 4, 146, 40, 10, WC_BUTTON, WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON),
    MakeDlgControl("~Two", 23, 50, 146, 40, 10, WC_BUTTON, WS_VISIBLE | BS_AUTORADIOBUTTON),
    MakeDlgControl("%a - %t", 30, 4, 130, 100, 11, WC_ENTRYFIELD,
                   WS_VISIBLE | WS_GROUP | ES_LEFT | ES_MARGIN | ES_AUTOSCROLL),
    MakeDlgControl("line one\nline two", 31, 140, 130, 100, 40, WC_MLE, WS_VISIBLE | MLS_READONLY),
    MakeDlgControl("", 40, 4, 80, 80, 36, WC_LISTBOX, WS_VISIBLE),
    MakeDlgControl("", 41, 90, 80, 80, 36, WC_COMBOBOX, WS_VISIBLE | CBS_DROPDOWN),
    MakeDlgControl("", 42, 180, 104, 40, 12, WC_SPINBUTTON,
                   WS_VISIBLE | SPBS_MASTER | SPBS_NUMERICONLY | SPBS_JUSTLEFT),
    MakeDlgControl("", 50, 4, 40, 120, 36, WC_CONTAINER, WS_VISIBLE | CCS_EXTENDSEL),
    MakeDlgControl("", 60, 130, 40, 110, 36, WC_NOTEBOOK, WS_VISIBLE | 0x0844),
    MakeDlgControl("Tools", 1500, 4, 28, 236, 10, WC_TOOLBAR, WS_VISIBLE),
    MakeDlgControl("Ready", 428, 4, 16, 150, 10, WC_STATUS, WS_VISIBLE),
    MakeDlgControl("#5003#5103\t", 505, 160, 16, 15, 10, WC_WINBUTTON, 0x80000041),
    MakeDlgControl("", kIdProgress, 4, 4, 236, 10, WC_PROGRESSBAR, 0x80010012),
};
constexpr DlgTemplate kDialogs[] = {
    MakeDlgTemplate("Each class", kDlgEachClass, 10, 10, 200, 100, FS_DLGBORDER, FCF_TITLEBAR,
                    kEachClassControls),
    MakeDlgTemplate("Every control", kDlgEveryControl, 10, 10, 250, 205, FS_DLGBORDER, FCF_TITLEBAR,
                    kEveryControl),
    MakeDlgTemplate("Writing track", kDlgWriting, 10, 66, 260, 76, 0x94000080, FCF_TITLEBAR | FCF_SYSMENU,
                    kWritingControls),
    MakeDlgTemplate("CD-ROM Info", kDlgInfo, 20, 20, 200, 176, FS_DLGBORDER, FCF_TITLEBAR | FCF_SYSMENU,
                    kInfoControls, "8.Helv"),
};
constexpr Os2ResourceTable kTable = {.dialogs = kDialogs, .bitmaps = kBitmaps};

// Global because a window procedure has no fixture object to write to. The window handle in an
// entry tells the owners apart.
os2test::Journal<Heard> gHeard;

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND || msg == WM_CONTROL) {
        // A pointer in mp2 is narrowed to a plain number here, so what it points to has to be
        // copied below, while the sender's call is still running.
        Heard h{hwnd, msg, LONGFROMMP(mp1), ULONG(reinterpret_cast<uintptr_t>(mp2))};
        // The high word of mp1 is the notification code and the low word the control's id. mp2 is
        // tested before it is used as a record.
        if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == TBN_LAYOUTCHANGED && mp2) {
            // As the program does: it answers for the side it was told of.
            auto* info = static_cast<ToolbarNotifyInfo*>(mp2);
            h.hasNotice = true;
            h.left = info->rclArea.xLeft;
            h.bottom = info->rclArea.yBottom;
            h.right = info->rclArea.xRight;
            h.top = info->rclArea.yTop;
            h.flags = info->flags;
            // The answer goes back through the sender's own record, as the return value is null
            // either way. Just the one bit changes; the others in fbLayout stay as they came.
            if (info->flags & TBF_VERTICAL)
                info->fbLayout |= TBNL_VERTICAL;
            else
                info->fbLayout &= BYTE(~TBNL_VERTICAL);
        }
        gHeard.Add(h);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// Returns the window's entries from the start, not just the new ones. A caller that wants the new
// ones keeps count, as Toolbar::Heard_ does.
std::vector<Heard> HeardBy(HWND hwnd) {
    return gHeard.By(hwnd);
}

void PanelkitTest::SetUp() {
    // A local static runs its initialiser once, though SetUp runs before each test. The result is
    // kept, so a failed registration fails the later tests too.
    static const bool registered = Os2RegisterProgramResources(&kTable) == 0;
    ASSERT_TRUE(registered);
    PmThreadTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone. Without this check the
    // registrations below would run with a hab that may not be ready.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PanelkitRegisterClasses(hab));
    ASSERT_TRUE(WinRegisterClass(hab, kOwnerClass, OwnerProc, 0, 8));
}
