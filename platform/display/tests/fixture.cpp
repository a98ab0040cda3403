#include "fixture.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "os2/pmres.h"
#include "os2/pmtemplates.h"

namespace displaytest {
namespace {

// Travels as a queue message without a window, so Run tells it from a window's own WM_USER + 10 by
// the zero hwnd.
constexpr ULONG kRunMsg = WM_USER + 10;

// PM measures y upwards from the bottom, so the larger y is higher on the screen: text at 44,
// field at 28, buttons at 4.
constexpr DlgControl kQuestionControls[] = {
    {.pszClass = WC_STATIC,
     .id = kIdQuestionText,
     .pszText = "Title of the disc:",
     .flStyle = WS_VISIBLE | SS_TEXT | DT_LEFT,
     .x = 6,
     .y = 44,
     .cx = 140,
     .cy = 8},
    {.pszClass = WC_ENTRYFIELD,
     .id = kIdField,
     .pszText = "",
     .flStyle = WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL,
     .x = 6,
     .y = 28,
     .cx = 140,
     .cy = 10},
    {.pszClass = WC_BUTTON,
     .id = DID_OK,
     .pszText = "~OK",
     .flStyle = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT,
     .x = 6,
     .y = 4,
     .cx = 40,
     .cy = 14},
    {.pszClass = WC_BUTTON,
     .id = DID_CANCEL,
     .pszText = "~Cancel",
     .flStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
     .x = 52,
     .y = 4,
     .cx = 40,
     .cy = 14},
};
// The button ends at 2 + 14 = 16, below the notebook's lower edge at 20.
constexpr DlgControl kBookControls[] = {
    {.pszClass = WC_NOTEBOOK,
     .id = kIdNotebook,
     .pszText = "",
     .flStyle = WS_VISIBLE | WS_TABSTOP | BKS_TABBEDDIALOG | BKS_MAJORTABTOP | BKS_BACKPAGESTR,
     .x = 4,
     .y = 20,
     .cx = 272,
     .cy = 184},
    {.pszClass = WC_BUTTON,
     .id = DID_OK,
     .pszText = "~OK",
     .flStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT,
     .x = 4,
     .y = 2,
     .cx = 40,
     .cy = 14},
};
constexpr DlgControl kBookPageControls[] = {
    {.pszClass = WC_STATIC,
     .id = kIdPageText,
     .pszText = "",
     .flStyle = WS_VISIBLE | SS_TEXT | DT_LEFT,
     .x = 8,
     .y = 120,
     .cx = 200,
     .cy = 8},
    {.pszClass = WC_BUTTON,
     .id = 1211,
     .pszText = "~Automatic priority",
     .flStyle = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
     .x = 8,
     .y = 100,
     .cx = 120,
     .cy = 10},
};
// DT_MNEMONIC makes the ~ in a label's text mark its mnemonic letter.
constexpr ULONG kLabel = WS_VISIBLE | WS_GROUP | SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC;
constexpr ULONG kField = WS_VISIBLE | WS_TABSTOP | WS_GROUP | ES_MARGIN | ES_AUTOSCROLL;
// The arguments run text, id, x, y, cx, cy, class, style. PM marks a mnemonic with ~ and takes &
// literally, whereas Qt gives & that meaning, so the two texts with & exercise the difference.
// Both sample values share id 0xFFFF, so that id does not tell them apart.
constexpr DlgControl kLabelsControls[] = {
    MakeDlgControl("~Network:", kIdNetwork, 4, 60, 200, 44, WC_STATIC,
                   WS_VISIBLE | SS_GROUPBOX | DT_MNEMONIC),
    MakeDlgControl("~Username:", kIdUserLabel, 12, 84, 60, 8, WC_STATIC, kLabel),
    MakeDlgControl("Sample value:", 0xFFFF, 12, 76, 60, 8, WC_STATIC, WS_VISIBLE | SS_TEXT),
    MakeDlgControl("", kIdUser, 77, 84, 120, 8, WC_ENTRYFIELD, kField),
    MakeDlgControl("Sector ~burst:", kIdBurstLabel, 12, 66, 60, 8, WC_STATIC, kLabel),
    MakeDlgControl("Sample value:", 0xFFFF, 12, 58, 60, 8, WC_STATIC, WS_VISIBLE | SS_TEXT),
    MakeDlgControl("", kIdBurst, 77, 66, 120, 8, WC_ENTRYFIELD, kField),
    MakeDlgControl("Other Filenames & Directories Options", kIdOther, 4, 34, 200, 22, WC_STATIC,
                   WS_VISIBLE | SS_GROUPBOX | DT_MNEMONIC),
    MakeDlgControl("Can read raw & cooked sectors:", kIdRaw, 12, 38, 150, 8, WC_STATIC, kLabel),
    MakeDlgControl("Song name:", kIdSong, 7, 24, 50, 6, WC_STATIC, WS_VISIBLE | WS_GROUP | SS_TEXT),
    MakeDlgControl("~OK", DID_OK, 6, 4, 40, 14, WC_BUTTON,
                   WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON | BS_DEFAULT),
    MakeDlgControl("~Cancel", DID_CANCEL, 52, 4, 40, 14, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON),
};
// Members left out are zero: the notebook page has no frame creation flags and sits at 0,0.
constexpr DlgTemplate kDialogs[] = {
    {.id = kDlgBook,
     .flStyle = FS_SIZEBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER,
     .pszTitle = "Settings",
     .x = 40,
     .y = 40,
     .cx = 280,
     .cy = 220,
     .pszFont = "9.WarpSans",
     .controls = kBookControls},
    {.id = kDlgBookPage,
     .flStyle = WS_CLIPSIBLINGS | WS_SAVEBITS,
     .pszTitle = "Page",
     .cx = 240,
     .cy = 150,
     .controls = kBookPageControls},
    {.id = kDlgLabels,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "Network",
     .x = 40,
     .y = 40,
     .cx = 212,
     .cy = 120,
     .pszFont = "9.WarpSans",
     .controls = kLabelsControls},
    {.id = kDlgQuestion,
     .flStyle = FS_DLGBORDER,
     .flCreateFlags = FCF_TITLEBAR | FCF_SYSMENU,
     .pszTitle = "Disc title",
     .x = 60,
     .y = 60,
     .cx = 152,
     .cy = 70,
     .pszFont = "9.WarpSans",
     .controls = kQuestionControls},
};
constexpr ImageColor kIconColours[] = {{'#', 0x0000C0}, {'.', 0xFFFFFF}, {' ', IMAGE_TRANSPARENT}};
// Each string is a pixel row and each character a palette key, so the rows must match the
// template: four strings of four characters for 4 x 4.
constexpr const char* kIconRows[] = {"####", "#..#", "#..#", "####"};
constexpr ImageTemplate kPointers[] = {
    {.id = kIcon, .cx = 4, .cy = 4, .palette = kIconColours, .rows = kIconRows},
};
// Toolbar pictures: a disc (normal) and the same pressed.
constexpr ImageColor kDiscColours[] = {{'#', 0x202020}, {'o', 0xC0C0C0}, {'.', 0xCCCCCC}, {'*', 0x2060C0}};
constexpr const char* kDiscRows[] = {
    "....######....", "..##oooooo##..", ".#oooooooooo#.", "#oooooo*ooooo#", "#ooooo***oooo#",
    "#oooooo*ooooo#", ".#oooooooooo#.", "..##oooooo##..", "....######....",
};
// The same disc one pixel lower: a background row, then the first eight rows of kDiscRows. The
// ninth is dropped to keep the height at 9.
constexpr const char* kDiscPressedRows[] = {
    "..............", "....######....", "..##oooooo##..", ".#oooooooooo#.", "#oooooo*ooooo#",
    "#ooooo***oooo#", "#oooooo*ooooo#", ".#oooooooooo#.", "..##oooooo##..",
};
constexpr ImageTemplate kBitmaps[] = {
    {.id = kBitmapDisc, .cx = 14, .cy = 9, .palette = kDiscColours, .rows = kDiscRows},
    {.id = kBitmapDiscPressed, .cx = 14, .cy = 9, .palette = kDiscColours, .rows = kDiscPressedRows},
};
// The separator takes up a position of its own, so Exit is the third entry, index 2, when the menu
// is read by position.
constexpr MenuItemTemplate kFile[] = {
    {.id = 505, .pszText = "~Settings...", .afStyle = MIS_TEXT},
    {.afStyle = MIS_SEPARATOR},
    {.id = 703, .pszText = "E~xit", .afStyle = MIS_TEXT},
};
constexpr MenuItemTemplate kHelp[] = {{.id = 700, .pszText = "~Product information", .afStyle = MIS_TEXT}};
constexpr MenuItemTemplate kBar[] = {
    {.id = 701, .pszText = "~File", .afStyle = MIS_TEXT | MIS_SUBMENU, .submenu = kFile},
    {.id = 704, .pszText = "~Help", .afStyle = MIS_TEXT | MIS_SUBMENU, .submenu = kHelp},
};
constexpr MenuItemTemplate kPopup[] = {
    {.id = 720, .pszText = "Detail View", .afStyle = MIS_TEXT, .afAttribute = MIA_CHECKED},
    {.id = 730, .pszText = "Icon View", .afStyle = MIS_TEXT},
    {.id = 707, .pszText = "MP3", .afStyle = MIS_TEXT, .afAttribute = MIA_DISABLED},
};
constexpr MenuTemplate kMenus[] = {{.id = kMenuBar, .items = kBar}, {.id = kMenuPopup, .items = kPopup}};
// Registered by address; static storage keeps it and the arrays it points to alive for the whole
// process.
constexpr Os2ResourceTable kTable = {
    .dialogs = kDialogs, .menus = kMenus, .pointers = kPointers, .bitmaps = kBitmaps};

// Guards gHeard, which program threads append to while the test's thread reads or clears it.
std::mutex gHeardMu;
std::vector<Heard> gHeard;

MRESULT StandInProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_COMMAND:
        case WM_CONTROL:
        case WM_SIZE:
        case WM_MOVE:
        case WM_CLOSE:
        case WM_BUTTON1DOWN:
        case WM_BUTTON1UP:
        case WM_CHAR:
        case WM_MENUEND:
        case WM_INITMENU: {
            // The lock ends with this case block, before WinDefWindowProc runs. Default processing
            // can send further messages to this procedure, and std::mutex cannot be locked twice
            // by one thread.
            std::lock_guard lk(gHeardMu);
            // Parameters are kept as 32-bit values. For WM_CONTROL, mp1 packs the id low and the
            // notification high: id 511 with code 1 gives 511 + 65536 = 66047.
            gHeard.push_back({hwnd, msg, ULONG(LONGFROMMP(mp1)), ULONG(LONGFROMMP(mp2))});
            break;
        }
        default:
            break;
    }
    // The stand-in ends only when its test says so.
    if (msg == WM_CLOSE) return nullptr;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void UseResources() {
    // The static initialiser registers the table once per process; later calls only check the
    // stored result again.
    static const bool done = [] { return Os2RegisterProgramResources(&kTable) == 0; }();
    ASSERT_TRUE(done);
}

// Returns a copy in order of arrival, so the caller can examine it without the lock while more
// messages come in.
std::vector<Heard> HeardBy(HWND hwnd) {
    std::lock_guard lk(gHeardMu);
    std::vector<Heard> out;
    for (const Heard& h : gHeard)
        if (h.hwnd == hwnd) out.push_back(h);
    return out;
}

std::vector<Heard> HeardOf(HWND hwnd, ULONG msg) {
    std::vector<Heard> out;
    // HeardBy takes gHeardMu itself, so this function must not hold it here.
    for (const Heard& h : HeardBy(hwnd))
        if (h.msg == msg) out.push_back(h);
    return out;
}

void ForgetHeard() {
    std::lock_guard lk(gHeardMu);
    gHeard.clear();
}

void RegisterStandIn(HAB hab) {
    WinRegisterClass(hab, kStandInClass, StandInProc, CS_SIZEREDRAW, 8);
}

HWND MakeFrame(const char* title, ULONG flags, HWND* client) {
    ULONG fcf = flags;
    // Style 0 leaves the frame hidden. kMenuBar and kIcon are both 101, so this single resource id
    // serves FCF_MENU and FCF_ICON alike.
    return WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, kStandInClass, title, 0, 0, kMenuBar, client);
}

Program::Program(std::function<std::vector<HWND>(HAB)> start) {
    // The thread starts in the constructor's body, not in the initialiser list: thread_ is
    // declared before the atomics, and Run needs them initialised.
    thread_ = std::thread([this, start = std::move(start)] { Run(start); });
}

void Program::Run(std::function<std::vector<HWND>(HAB)> start) {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    RegisterStandIn(hab);
    // Needs the queue and the registered class from the lines above, as the windows made here
    // belong to this thread.
    std::vector<HWND> windows = start(hab);
    // Stored before ready_, so whoever sees ready_ true also reads a valid queue handle and finds
    // what start() wrote.
    hmq_ = hmq;
    ready_ = true;
    QMSG m;
    while (WinGetMsg(hab, &m, 0, 0, 0)) {
        if (m.hwnd == 0 && m.msg == kRunMsg) {
            // Takes ownership of the copy that Call or Start allocated, freeing it after the run.
            std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(m.mp1));
            (*f)();
            // Set only after the function has returned, so a waiter that sees true also sees
            // everything the function wrote.
            if (m.mp2) static_cast<std::atomic<bool>*>(m.mp2)->store(true);
            continue;
        }
        WinDispatchMsg(hab, &m);
    }
    // Destroys the windows last to first, on the thread that made them and while its queue still
    // exists.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) WinDestroyWindow(*it);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

Program::~Program() {
    // Waits for start() first: the queue exists then.
    while (!ready_) std::this_thread::yield();
    // WM_QUIT makes WinGetMsg return false, which ends the loop and lets Run clean up before the
    // join.
    WinPostQueueMsg(hmq_, WM_QUIT, nullptr, nullptr);
    thread_.join();
}

void Program::Call(const std::function<void()>& f) {
    while (!ready_) std::this_thread::yield();
    std::atomic<bool> done{false};
    WinPostQueueMsg(hmq_, kRunMsg, new std::function<void()>(f), &done);
    // The program's thread may be waiting for nothing of the display, but
    // the display goes on meanwhile, as it would.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Each pass limits event processing to about 10 ms, so the flag and the 30-second deadline are
    // checked regularly.
    while (!done && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(done) << "the program's thread did not come back";
}

void Program::Start(const std::function<void()>& f) {
    while (!ready_) std::this_thread::yield();
    // Cleared before posting; clearing afterwards could wipe out the result of a function that had
    // already finished. All Start calls share this flag, so wait for Done() before starting
    // another.
    started_done_ = false;
    WinPostQueueMsg(hmq_, kRunMsg, new std::function<void()>(f), &started_done_);
}

void DisplayTest::SetUp() {
    displaytesting::UseQt();
    UseResources();
    ForgetHeard();
    // Created last, when Qt and the resources are in place and the previous test's messages are
    // gone.
    display = std::make_unique<os2::display::Display>();
}

void DisplayTest::TearDown() {
    // A Program local to the test body has already been joined by now, so its windows go before
    // the display does.
    display.reset();
}

bool DisplayTest::WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds guard) {
    return displaytesting::WaitFor(pred, guard);
}

QWidget* DisplayTest::WidgetFor(HWND hwnd) {
    QWidget* w = nullptr;
    // Pumps until the display has made a widget for the window; w stays null if the wait runs out.
    WaitFor([&] { return (w = display->WidgetOf(hwnd)) != nullptr; });
    return w;
}

QSize DisplayTest::Screenshot(QWidget* w, const std::string& name) {
    return displaytesting::Screenshot(w, "display", name);
}

}  // namespace displaytest
