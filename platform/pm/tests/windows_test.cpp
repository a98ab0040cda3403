// Frames and their states, presentation parameters, painting, menus and
// the tree the driver reads.
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "fixture.h"
#include "pm/testing/pmtest.h"

namespace {

class Windows : public PmTest {};

// The tests look up FID_TITLEBAR and FID_MENU in frames made with these flags, so neither part can
// be left out.
constexpr ULONG kFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_MENU;

// The frame comes without WS_VISIBLE and without a place: a test that needs either sets it with
// WinSetWindowPos. The client's handle is returned through the pointer, and destroying the frame
// is left to the caller. The flags are copied because the call wants a pointer to a variable it
// may write.
HWND MakeFrame(HWND* client) {
    ULONG fcf = kFrameFlags;
    return WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, kRecorderClass, "Ripwell", 0, 0, kMenuBar, client);
}

// Four fields of one type leave no padding between them, which lets the test compare two of these
// with memcmp. Keep it so when adding a field.
struct Restore {
    USHORT x, y, cx, cy;
};
Restore RestoreWords(HWND frame) {
    return {WinQueryWindowUShort(frame, QWS_XRESTORE), WinQueryWindowUShort(frame, QWS_YRESTORE),
            WinQueryWindowUShort(frame, QWS_CXRESTORE), WinQueryWindowUShort(frame, QWS_CYRESTORE)};
}

TEST_F(Windows, MinimisedAndMaximisedFramesKeepTheirRestoreRectangle) {
    // The size a maximised frame is expected to take, 1024x768, comes from here.
    pmtest::SetDesktopSize(1024, 768);
    struct Case {
        const char* name;
        ULONG state;
        bool withRect;  // the rectangle given along with the state (a saved position restored)
        LONG cx, cy;    // size while in the state
    } cases[] = {
        {"maximised with its rectangle", SWP_MAXIMIZE, true, 1024, 768},
        {"minimised with its rectangle", SWP_MINIMIZE, true, 48, 48},
        {"maximised from where it is", SWP_MAXIMIZE, false, 1024, 768},
    };
    for (const Case& c : cases) {
        HWND client = 0;
        HWND frame = MakeFrame(&client);
        ASSERT_NE(frame, 0u);
        // The normal rectangle the frame has before its state changes. The case that gives no
        // rectangle of its own must get this one back.
        ASSERT_TRUE(WinSetWindowPos(frame, 0, 100, 50, 550, 420, SWP_MOVE | SWP_SIZE));
        // With a rectangle, one call both places the frame and changes its state: the frame must
        // take the size of the state and keep 120,60 600x450 for later. Without SWP_MOVE and
        // SWP_SIZE the zeros in the other call are ignored.
        if (c.withRect)
            WinSetWindowPos(frame, 0, 120, 60, 600, 450, SWP_MOVE | SWP_SIZE | SWP_SHOW | c.state);
        else
            WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_SHOW | c.state);
        SWP swp{};
        ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
        EXPECT_TRUE(swp.fl & c.state) << c.name;
        EXPECT_EQ(swp.cx, c.cx) << c.name;
        EXPECT_EQ(swp.cy, c.cy) << c.name;
        // Read while the frame is still minimised or maximised, when its actual position no longer
        // tells the normal one.
        Restore r = RestoreWords(frame);
        Restore want = c.withRect ? Restore{120, 60, 600, 450} : Restore{100, 50, 550, 420};
        EXPECT_EQ(std::memcmp(&r, &want, sizeof r), 0)
            << c.name << ": " << r.x << "," << r.y << " " << r.cx << "x" << r.cy;
        // No rectangle is given, so the frame can only go back to the one it kept.
        ASSERT_TRUE(WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_RESTORE));
        ASSERT_TRUE(WinQueryWindowPos(frame, &swp));
        EXPECT_FALSE(swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE)) << c.name;
        EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}),
                  (std::vector<LONG>{want.x, want.y, want.cx, want.cy}))
            << c.name;
        WinDestroyWindow(frame);
    }
}

TEST_F(Windows, AFramesTextIsItsTitleFromAnyThread) {
    HWND client = 0;
    HWND frame = MakeFrame(&client);
    ASSERT_NE(frame, 0u);
    HWND title = WinWindowFromID(frame, FID_TITLEBAR);
    ASSERT_NE(title, 0u);
    char text[64] = {};
    WinQueryWindowText(title, sizeof text, text);
    EXPECT_STREQ(text, "Ripwell");

    // Set from the frame's own thread first; the title bar is a separate window and is asked for
    // its text by itself.
    ASSERT_TRUE(WinSetWindowText(frame, "Disc one"));
    WinQueryWindowText(title, sizeof text, text);
    EXPECT_STREQ(text, "Disc one");

    // From a thread that does not own the frame the text is stored
    // directly; the title bar must follow all the same.
    std::thread([frame] { WinSetWindowText(frame, "Disc two"); }).join();
    // Nothing is dispatched between the join and this query, so the title bar's text must already
    // have changed when the other thread's call returned.
    WinQueryWindowText(title, sizeof text, text);
    EXPECT_STREQ(text, "Disc two");
    WinQueryWindowText(frame, sizeof text, text);
    EXPECT_STREQ(text, "Disc two");
    WinDestroyWindow(frame);
}

// A dialog places its buttons with flags that include SWP_ACTIVATE; only a
// top-level window can become the active one.
TEST_F(Windows, ActivatingAChildLeavesItsFrameTheActiveWindow) {
    HWND client = 0;
    HWND frame = MakeFrame(&client);
    ASSERT_NE(frame, 0u);
    HWND button = WinCreateWindow(client, WC_BUTTON, "~OK", WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 40, 20, client,
                                  HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(button, 0u);
    ASSERT_TRUE(WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE | SWP_SHOW));
    // Asserted first, because the check after the button is placed would mean nothing if the frame
    // had not been active to begin with.
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
    // Moving, sizing and showing must still work for the child; only the activation has no effect
    // on which window is active.
    ASSERT_TRUE(
        WinSetWindowPos(button, HWND_TOP, 10, 10, 50, 20, SWP_MOVE | SWP_SIZE | SWP_ACTIVATE | SWP_SHOW));
    EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), frame);
    WinDestroyWindow(frame);
}

TEST_F(Windows, AnotherClassKeepsAllItsWordsThroughMinimiseAndRestore) {
    // As many words as a frame has: they are still all the program's.
    ASSERT_TRUE(WinRegisterClass(hab, "ManyWords", WinDefWindowProc, 0, FRAME_WINDOW_WORDS + 16));
    // Not a frame, though it has the same number of words and more. The window's position here is
    // what the restore at the end must bring back.
    HWND w =
        WinCreateWindow(HWND_DESKTOP, "ManyWords", "", 0, 30, 40, 200, 100, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(w, 0u);
    // Fills the very words in which a frame keeps its restore rectangle. Offsets count bytes and a
    // USHORT takes two, hence the step of 2; the offset is part of the value, so that a word that
    // was swapped or overwritten is noticed.
    for (LONG i = QWS_XRESTORE; i <= QWS_CYRESTORE; i += 2)
        ASSERT_TRUE(WinSetWindowUShort(w, i, USHORT(0xA000 + i)));
    ASSERT_TRUE(WinSetWindowPos(w, 0, 0, 0, 0, 0, SWP_MINIMIZE));
    // A minimise that wrote the rectangle into these words, as it does for a frame, would destroy
    // the program's data.
    for (LONG i = QWS_XRESTORE; i <= QWS_CYRESTORE; i += 2)
        EXPECT_EQ(WinQueryWindowUShort(w, i), 0xA000 + i) << i;
    ASSERT_TRUE(WinSetWindowPos(w, 0, 0, 0, 0, 0, SWP_RESTORE));
    SWP swp{};
    ASSERT_TRUE(WinQueryWindowPos(w, &swp));
    // The position comes back although the words hold other values, so for such a class the
    // rectangle has to be kept elsewhere.
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<LONG>{30, 40, 200, 100}));
    WinDestroyWindow(w);
}

// The procedure MinSizeFrameProc passes messages on to. There is one for the whole file, so only
// one frame can be subclassed at a time, and a test must store it before it dispatches anything to
// the frame.
PFNWP gOldFrameProc = nullptr;
MRESULT MinSizeFrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The old procedure goes first, so that it fills in the tracking data and the minimum set
    // below is the last word. Called afterwards, it could overwrite that minimum.
    MRESULT r = gOldFrameProc(hwnd, msg, mp1, mp2);
    if (msg == WM_QUERYTRACKINFO) {
        auto* ti = static_cast<PTRACKINFO>(mp2);
        ti->ptlMinTrackSize = POINTL{350, 400};
    }
    return r;
}

TEST_F(Windows, UserResizeKeepsTheMinimumTrackingSizeOfAFrameSubclass) {
    HWND client = 0;
    HWND frame = MakeFrame(&client);
    WinSetWindowPos(frame, 0, 10, 10, 550, 420, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    gOldFrameProc = WinSubclassWindow(frame, MinSizeFrameProc);
    ASSERT_NE(gOldFrameProc, nullptr);
    SWP swp{};
    // Width and height are held to the minimum of 350x400 separately: 600x300 keeps its width and
    // becomes 600x400, while 700x500 passes unchanged.
    struct Case {
        LONG cx, cy, wantCx, wantCy;
    } cases[] = {{200, 100, 350, 400}, {600, 300, 600, 400}, {700, 500, 700, 500}};
    for (const Case& c : cases) {
        ASSERT_TRUE(pmtest::ResizeFrame(frame, c.cx, c.cy));
        // The new size is taken when this thread dispatches the frame's message, so the test has
        // to pump before it can compare.
        ASSERT_TRUE(PumpUntil([&] {
            WinQueryWindowPos(frame, &swp);
            return swp.cx == c.wantCx && swp.cy == c.wantCy;
        }));
    }
    // The client was laid out inside the frame and heard of it.
    SWP c{};
    WinQueryWindowPos(client, &c);
    EXPECT_GT(c.cx, 0);
    // The last case left the frame 500 high. The title bar, the menu and the borders take their
    // share, so the client must be lower than that.
    EXPECT_LT(c.cy, 500);
    bool sized = false;
    for (const Received& r : ReceivedBy(client)) sized |= r.msg == WM_SIZE;
    EXPECT_TRUE(sized);
    WinDestroyWindow(frame);
}

// A border dragged past the frame's minimum: the size stops there and the
// edges the user did not drag stay where they were, so that the window does
// not creep over the screen. Each move and size the frame has handled counts
// in its state, where a display sees which of its reports a state answers.
TEST_F(Windows, ABorderDraggedPastTheMinimumLeavesTheEdgesTheUserDidNotDragAndEachDragCounts) {
    HWND client = 0;
    HWND frame = MakeFrame(&client);
    gOldFrameProc = WinSubclassWindow(frame, MinSizeFrameProc);
    ASSERT_NE(gOldFrameProc, nullptr);
    // Finds the frame's count of handled moves and sizes in a fresh snapshot of the windows; 0 if
    // the frame is not among them.
    auto tracked = [&] {
        for (const os2::pm::WindowInfo& i : os2::pm::SnapshotWindows())
            if (i.hwnd == frame) return i.tracked;
        return uint32_t(0);
    };
    // The frame from 100 to 650 across, 50 to 470 up (its top).
    struct Case {
        const char* name;
        // Coordinates start at the lower left, so the top is y + cy. Comparing the dragged
        // rectangle with the starting one tells which edges moved: 370 + 100 is still 470, so
        // there the top stayed.
        LONG x, y, cx, cy;  // the rectangle the user dragged to
        // The size is raised to the minimum first and the origin then follows from the edge that
        // stays. Lower right corner: the top 470 less 400 gives y = 70. Upper left corner: the
        // right edge 450 + 200 = 650 less 350 gives x = 300.
        LONG wantX, wantY, wantCx, wantCy;
    } cases[] = {
        // The lower right corner up and left: the top and the left stay.
        {"lower right corner", 100, 370, 200, 100, 100, 70, 350, 400},
        // The upper left corner down and right: the bottom and the right stay.
        {"upper left corner", 450, 50, 200, 100, 300, 50, 350, 400},
        // The bottom edge up: the top stays.
        {"bottom edge", 100, 370, 550, 100, 100, 70, 550, 400},
        // The left edge right: the right stays.
        {"left edge", 500, 50, 150, 420, 300, 50, 350, 420},
        // Within the limits nothing is changed.
        {"within", 120, 40, 500, 410, 120, 40, 500, 410},
    };
    // The count is compared with its value here and not with zero, as the frame may have counted
    // something already.
    uint32_t before = tracked();
    for (const Case& c : cases) {
        // Puts the frame back to the same start for each case. This is the program's own move, and
        // the total at the end shows that it is not counted.
        ASSERT_TRUE(WinSetWindowPos(frame, 0, 100, 50, 550, 420, SWP_MOVE | SWP_SIZE | SWP_SHOW));
        // Taken here: the frame's message waits in this thread's queue.
        ASSERT_TRUE(pmtest::DragFrameBorder(frame, c.x, c.y, c.cx, c.cy)) << c.name;
        // Until this the drag is only queued, and the position read below would be the old one.
        Pump();
        SWP swp{};
        WinQueryWindowPos(frame, &swp);
        EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}),
                  (std::vector<LONG>{c.wantX, c.wantY, c.wantCx, c.wantCy}))
            << c.name;
    }
    ASSERT_TRUE(pmtest::MoveFrame(frame, 10, 20));
    ASSERT_TRUE(pmtest::ResizeFrame(frame, 500, 450));
    Pump();
    // Five drags, one move and one resize: seven more than before. The drag that needed no
    // correction counts like the others.
    EXPECT_EQ(tracked(), before + std::size(cases) + 2);
    WinDestroyWindow(frame);
}

// What a desktop reports of a frame: the user drags it, minimises,
// maximises and restores it; the frame takes each as its own system menu
// would, and the client hears of a change of size.
TEST_F(Windows, UserMovesMinimisesMaximisesAndRestoresAFrame) {
    pmtest::SetDesktopSize(1024, 768);
    HWND client = 0;
    HWND frame = MakeFrame(&client);
    ASSERT_TRUE(WinSetWindowPos(frame, 0, 100, 50, 550, 420, SWP_MOVE | SWP_SIZE | SWP_SHOW));
    // The cases run in order on one frame, each starting where the one before ended. After "top
    // edge" the top lies at -20 + 380 = 360, and dragging the bottom to -60 with a height of 420
    // leaves it at 360. Both restores must return to that last normal rectangle, 210,-60 550x420.
    struct Case {
        const char* name;
        std::function<bool()> act;
        LONG x, y, cx, cy;
        ULONG state;  // SWP_MINIMIZE, SWP_MAXIMIZE or 0
    } cases[] = {
        {"moved", [&] { return pmtest::MoveFrame(frame, 210, -20); }, 210, -20, 550, 420, 0},
        // Its top edge dragged down: the lower left stays, the top comes down.
        {"top edge", [&] { return pmtest::DragFrameBorder(frame, 210, -20, 550, 380); }, 210, -20, 550, 380,
         0},
        // Its bottom edge dragged down: the top stays.
        {"bottom edge", [&] { return pmtest::DragFrameBorder(frame, 210, -60, 550, 420); }, 210, -60, 550,
         420, 0},
        {"maximised", [&] { return pmtest::MaximizeFrame(frame); }, 0, 0, 1024, 768, SWP_MAXIMIZE},
        {"restored", [&] { return pmtest::RestoreFrame(frame); }, 210, -60, 550, 420, 0},
        {"minimised", [&] { return pmtest::MinimizeFrame(frame); }, 0, 0, 48, 48, SWP_MINIMIZE},
        {"restored again", [&] { return pmtest::RestoreFrame(frame); }, 210, -60, 550, 420, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.act()) << c.name;
        SWP swp{};
        // The wait has the frame's position as its condition, and swp keeps the last one read, so
        // a failure prints where the frame really ended.
        ASSERT_TRUE(PumpUntil([&] {
            WinQueryWindowPos(frame, &swp);
            return swp.x == c.x && swp.y == c.y && swp.cx == c.cx && swp.cy == c.cy;
        })) << c.name
            << ": " << swp.x << "," << swp.y << " " << swp.cx << "x" << swp.cy;
        // Compared for equality, so a restored frame must have lost both state flags and a
        // minimised one must not also count as maximised.
        EXPECT_EQ(swp.fl & (SWP_MINIMIZE | SWP_MAXIMIZE), c.state) << c.name;
    }
    bool sized = false;
    for (const Received& r : ReceivedBy(client)) sized |= r.msg == WM_SIZE;
    EXPECT_TRUE(sized);
    // A disabled frame (the owner of a modal dialog) takes none of it.
    WinEnableWindow(frame, FALSE);
    // These must be refused at once by their return value; no message is dispatched to find out.
    EXPECT_FALSE(pmtest::MoveFrame(frame, 0, 0));
    EXPECT_FALSE(pmtest::MaximizeFrame(frame));
    EXPECT_FALSE(pmtest::DragFrameBorder(frame, 0, 0, 600, 500));
    WinDestroyWindow(frame);
}

TEST_F(Windows, FrameForwardsCommandsOfItsControlsAndMenuToTheClient) {
    HWND client = 0;
    HWND frame = MakeFrame(&client);
    WinSetWindowPos(frame, 0, 10, 10, 550, 420, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    // A child of the client owned by the frame, as the main window's are.
    HWND button = WinCreateWindow(client, WC_BUTTON, "~Go", WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 40, 20, frame,
                                  HWND_TOP, 510, nullptr, nullptr);
    // Like the button, a child of the client but owned by the frame. What it reports goes to its
    // owner, so the client hears of it only if the frame passes it on.
    HWND check = WinCreateWindow(client, WC_BUTTON, "~Mini", WS_VISIBLE | BS_AUTOCHECKBOX, 0, 30, 40, 20,
                                 frame, HWND_TOP, 511, nullptr, nullptr);
    HWND menu = WinWindowFromID(frame, FID_MENU);
    ASSERT_NE(menu, 0u);
    ASSERT_TRUE(pmtest::Click(button));
    ASSERT_TRUE(pmtest::Click(check));
    ASSERT_TRUE(pmtest::ChooseMenuItem(menu, 505));
    // A disabled item cannot be chosen.
    WinSendMsg(menu, MM_SETITEMATTR, MPFROM2SHORT(703, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    // Also keeps the list below at three entries: a command 703 that got through would make the
    // comparison fail.
    EXPECT_FALSE(pmtest::ChooseMenuItem(menu, 703));
    auto got = [&] {
        std::vector<std::pair<ULONG, ULONG>> v;
        // Keeps only the commands and control notices, since the client also receives messages
        // that have nothing to do with the clicks.
        for (const Received& r : ReceivedBy(client))
            if (r.msg == WM_COMMAND || r.msg == WM_CONTROL) v.push_back({r.msg, r.mp1});
        return v;
    };
    // Waits for three messages and then compares the whole list, so the order of the clicks must
    // be kept as well. For WM_CONTROL the first parameter holds the id in its low half and the
    // code in its high half.
    ASSERT_TRUE(PumpUntil([&] { return got().size() >= 3; }));
    EXPECT_EQ(got(),
              (std::vector<std::pair<ULONG, ULONG>>{
                  {WM_COMMAND, 510}, {WM_CONTROL, 511 | (ULONG(BN_CLICKED) << 16)}, {WM_COMMAND, 505}}));
    // The click itself toggled the box: an automatic check box needs no help from its owner.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(check, BM_QUERYCHECK, nullptr, nullptr)), 1u);
    // Setting the check by program tells nobody.
    WinSendMsg(check, BM_SETCHECK, MPFROMSHORT(0), nullptr);
    QMSG q;
    // Looks in the queue without removing anything, and only for WM_CONTROL, so other waiting
    // messages do not disturb the check.
    EXPECT_FALSE(WinPeekMsg(hab, &q, 0, WM_CONTROL, WM_CONTROL, PM_NOREMOVE));
    // While disabled (as the owner of a modal dialog is), input does not get through.
    WinEnableWindow(frame, FALSE);
    EXPECT_FALSE(pmtest::Click(button));
    EXPECT_FALSE(pmtest::ChooseMenuItem(menu, 505));
    WinDestroyWindow(frame);
}

TEST_F(Windows, MenuItemsHoldTextsAttributesAndStyles) {
    HWND client = 0;
    HWND frame = MakeFrame(&client);
    HWND bar = WinWindowFromID(frame, FID_MENU);
    // Loaded for the client, so that destroying the frame, and the client with it, must also
    // destroy the popup. The last check relies on this.
    HWND popup = WinLoadMenu(client, 0, kMenuPopup);
    ASSERT_NE(popup, 0u);
    // Item 703 lies in a submenu, yet the text is set through the menu bar: this message searches
    // submenus without being asked to.
    EXPECT_TRUE(WinSendMsg(bar, MM_SETITEMTEXT, MPFROMSHORT(703), MPFROMP("~Exit")));
    char text[16];
    // The size of the buffer goes in with the id. The answer is the length without the terminating
    // zero, 5 for "~Exit".
    EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, MM_QUERYITEMTEXT, MPFROM2SHORT(703, sizeof text), text)), 5);
    EXPECT_STREQ(text, "~Exit");
    MENUITEM mi{};
    ASSERT_TRUE(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(704, FALSE), &mi));
    // The item is read whole, changed in one bit and written back whole, so that its other fields
    // stay as they were. The message that writes it carries 0 as the id; the item is named by the
    // structure.
    mi.afStyle |= MIS_BUTTONSEPARATOR;
    EXPECT_TRUE(WinSendMsg(bar, MM_SETITEM, MPFROM2SHORT(0, FALSE), &mi));
    MENUITEM again{};
    WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(704, FALSE), &again);
    EXPECT_TRUE(again.afStyle & MIS_BUTTONSEPARATOR);
    // Not searching submenus: 703 lies in the File submenu.
    EXPECT_FALSE(WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(703, FALSE), &mi));
    // The mask selects the bits that are answered. For 707 both bits are asked for and only
    // MIA_DISABLED comes back, so the item is disabled and not checked.
    struct Case {
        USHORT id;
        USHORT mask;
        USHORT want;
    } attrs[] = {{720, MIA_CHECKED, MIA_CHECKED},
                 {730, MIA_CHECKED, 0},
                 {707, MIA_DISABLED, MIA_DISABLED},
                 {707, MIA_CHECKED | MIA_DISABLED, MIA_DISABLED}};
    for (const Case& c : attrs)
        EXPECT_EQ(
            SHORT1FROMMR(WinSendMsg(popup, MM_QUERYITEMATTR, MPFROM2SHORT(c.id, TRUE), MPFROMSHORT(c.mask))),
            c.want)
            << c.id;
    EXPECT_FALSE(WinSendMsg(popup, MM_ISITEMVALID, MPFROM2SHORT(707, TRUE), nullptr));
    // The first word says which attributes to change and the second gives their new values: here
    // the disabled bit is cleared and the rest left alone.
    WinSendMsg(popup, MM_SETITEMATTR, MPFROM2SHORT(707, TRUE), MPFROM2SHORT(MIA_DISABLED, 0));
    EXPECT_TRUE(WinSendMsg(popup, MM_ISITEMVALID, MPFROM2SHORT(707, TRUE), nullptr));
    WinDestroyWindow(frame);
    EXPECT_FALSE(WinIsWindow(hab, popup)) << "a loaded menu goes with its window";
}

TEST_F(Windows, APopupMenuRunsUntilTheUserChoosesAndTheOwnerHearsOfIt) {
    HWND owner = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
    HWND popup = WinLoadMenu(owner, 0, kMenuPopup);
    pmtest::SetPointer(40, 30);
    // The call that shows the menu runs until the user has chosen, so the choice has to come from
    // another thread, started beforehand. It waits until the popup is visible, as there is nothing
    // to choose from earlier.
    std::thread user([&] {
        ASSERT_TRUE(pmtest::WaitUntil([&] { return pmtest::Info(popup).visible; }));
        EXPECT_FALSE(pmtest::ChooseMenuItem(popup, 707));  // disabled
        // Works only if the refused choice before it left the menu open.
        EXPECT_TRUE(pmtest::ChooseMenuItem(popup, 730));
    });
    POINTL at;
    WinQueryPointerPos(HWND_DESKTOP, &at);
    EXPECT_TRUE(WinPopupMenu(HWND_DESKTOP, owner, popup, at.x, at.y, 0,
                             PU_HCONSTRAIN | PU_VCONSTRAIN | PU_MOUSEBUTTON1 | PU_KEYBOARD));
    user.join();
    // Dispatches what the choice left in the queue before the owner's messages are looked at.
    Pump();
    std::vector<std::pair<ULONG, ULONG>> seen;
    for (const Received& r : ReceivedBy(owner))
        if (r.msg == WM_INITMENU || r.msg == WM_COMMAND || r.msg == WM_MENUEND)
            seen.push_back({r.msg, r.mp1});
    // The order is part of the check: the owner hears that the menu has ended before it gets the
    // command, so a command handler does not run while the menu is still up.
    EXPECT_EQ(seen, (std::vector<std::pair<ULONG, ULONG>>{
                        {WM_INITMENU, FID_MENU}, {WM_MENUEND, FID_MENU}, {WM_COMMAND, 730}}));
    EXPECT_FALSE(pmtest::Info(popup).visible);
    WinDestroyWindow(owner);
}

TEST_F(Windows, PresentationParametersAreInheritedFromParents) {
    HWND dlg = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 100, 100, 0, HWND_TOP, 1, nullptr,
                               nullptr);
    HWND text =
        WinCreateWindow(dlg, WC_STATIC, "", SS_TEXT, 0, 0, 10, 10, dlg, HWND_TOP, 431, nullptr, nullptr);
    HWND own =
        WinCreateWindow(dlg, WC_STATIC, "", SS_TEXT, 0, 0, 10, 10, dlg, HWND_TOP, 432, nullptr, nullptr);
    ULONG red = 0xFF0000;
    WinSetPresParam(dlg, PP_FOREGROUNDCOLOR, 4, &red);
    // The length counts the terminating zero: ten characters and one more. The query at the end of
    // the test must answer the same 11.
    WinSetPresParam(dlg, PP_FONTNAMESIZE, 11, const_cast<char*>("9.WarpSans"));
    LONG darkGreen = CLR_DARKGREEN;
    // The parent has a colour under the id that is asked for first, while this window has only the
    // index. Its own value must win, so both ids have to be looked up in a window before its
    // parent is tried.
    WinSetPresParam(own, PP_FOREGROUNDCOLORINDEX, 4, &darkGreen);
    // A system colour's index stored where an RGB value is expected. The query must answer the
    // colour it stands for, not the index.
    LONG dialogBack = SYSCLR_DIALOGBACKGROUND;
    WinSetPresParam(own, PP_BACKGROUNDCOLOR, 4, &dialogBack);
    struct Case {
        const char* name;
        HWND hwnd;
        ULONG id1, id2, fs;
        ULONG wantId;
        ULONG wantValue;  // for colours
    } cases[] = {
        {"child finds the parent's colour", text, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX,
         QPF_ID2COLORINDEX, PP_FOREGROUNDCOLOR, 0xFF0000},
        {"own index wins, answered as RGB", own, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX,
         QPF_ID2COLORINDEX, PP_FOREGROUNDCOLORINDEX, 0x008000},
        {"a system colour as RGB value", own, PP_BACKGROUNDCOLOR, 0, 0, PP_BACKGROUNDCOLOR,
         ULONG(WinQuerySysColor(HWND_DESKTOP, SYSCLR_DIALOGBACKGROUND, 0))},
        {"no inheritance asked", text, PP_FOREGROUNDCOLOR, 0, QPF_NOINHERIT, 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at 99, a value no case expects, so that the 0 of the case without inheritance
        // must have been written by the query.
        ULONG found = 99, value = 0;
        ULONG n = WinQueryPresParam(c.hwnd, c.id1, c.id2, &found, sizeof value, &value, c.fs);
        EXPECT_EQ(found, c.wantId) << c.name;
        EXPECT_EQ(n, c.wantId ? 4u : 0u) << c.name;
        if (c.wantId) {
            EXPECT_EQ(value, c.wantValue) << c.name;
        }
    }
    char font[32] = {};
    // The static text has no font of its own; this one comes from its parent.
    EXPECT_EQ(WinQueryPresParam(text, PP_FONTNAMESIZE, 0, nullptr, sizeof font, font, 0), 11u);
    EXPECT_STREQ(font, "9.WarpSans");
    WinDestroyWindow(dlg);
}

TEST_F(Windows, InstalledFacesDecideWhatGpiQueryFontsFinds) {
    HPS hps = WinGetPS(HWND_DESKTOP);
    // Asks for no metrics at all. The call then answers how many matching faces it did not return,
    // which is the usual way to find out whether a face exists.
    LONG none = 0;
    EXPECT_EQ(GpiQueryFonts(hps, QF_PUBLIC, "WarpSans", &none, sizeof(FONTMETRICS), nullptr), 1);
    pmtest::SetInstalledFaces({"Helv", "Courier"});
    EXPECT_EQ(GpiQueryFonts(hps, QF_PUBLIC, "WarpSans", &none, sizeof(FONTMETRICS), nullptr), 0);
    FONTMETRICS fm[2];
    // Room for both installed faces, so none remain and the answer is 0. The call writes back how
    // many it filled in.
    LONG want = 2;
    EXPECT_EQ(GpiQueryFonts(hps, QF_PUBLIC, nullptr, &want, sizeof(FONTMETRICS), fm), 0);
    EXPECT_EQ(want, 2);
    EXPECT_STREQ(fm[1].szFacename, "Courier");
    // The list of faces is not bound to the presentation space, so it is put back by hand, with
    // WarpSans in it again as the first query of this test expects.
    pmtest::SetInstalledFaces({"WarpSans", "Helv", "Tms Rmn", "Courier", "System Proportional"});
    WinReleasePS(hps);
}

MRESULT FramedPaintProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    RECTL r;
    // Gives the rectangle to be painted, which is what the fill then covers. WinEndPaint has to
    // close it on the same handle.
    HPS hps = WinBeginPaint(hwnd, 0, &r);
    WinFillRect(hps, &r, SYSCLR_DIALOGBACKGROUND);
    GpiSetColor(hps, CLR_BLACK);
    // The polyline starts from the current position, so GpiMove sets the first of the three points
    // and the array holds the other two. The log shows them as separate calls.
    POINTL start{10, 10}, line[2] = {{10, 50}, {90, 50}};
    GpiMove(hps, &start);
    GpiPolyLine(hps, 2, line);
    WinEndPaint(hps);
    return nullptr;
}

TEST_F(Windows, PaintingIsRecordedAndHeldBackWhileUpdatesAreOff) {
    ASSERT_TRUE(WinRegisterClass(hab, "FramedPaint", FramedPaintProc, CS_SYNCPAINT, 4));
    HWND w = WinCreateWindow(HWND_DESKTOP, "FramedPaint", "", WS_VISIBLE, 0, 0, 100, 60, 0, HWND_TOP, 1,
                             nullptr, nullptr);
    // Creating a visible window of this class may already have painted it; the log must hold
    // nothing but what follows.
    os2::pm::ClearPaintLog(w);
    WinEnableWindowUpdate(w, FALSE);
    WinInvalidateRect(w, nullptr, FALSE);
    Pump();
    // The invalidation is not lost, only held back: it leads to the painting checked below once
    // updates are on again.
    EXPECT_TRUE(pmtest::Painted(w).empty());
    WinEnableWindowUpdate(w, TRUE);  // repaints, at once for a CS_SYNCPAINT class
    // There is no Pump before this, so the painting must have happened inside the call that turned
    // updates on. Colours are logged as the numbers the program passed, without being resolved.
    EXPECT_EQ(pmtest::Painted(w),
              (std::vector<std::string>{"BeginPaint", "FillRect 0,0,100,60 color=-34", "SetColor -1",
                                        "Move 10,10", "PolyLine 10,50 90,50", "EndPaint"}));
    WinDestroyWindow(w);
}

MRESULT CountingPaintProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    RECTL r;
    HPS hps = WinBeginPaint(hwnd, 0, &r);
    char text[16];
    WinQueryWindowText(hwnd, sizeof text, text);
    // Draws the window's own text, so that a logged call tells which repaint it belongs to.
    WinDrawText(hps, -1, text, &r, CLR_BLACK, CLR_WHITE, DT_LEFT);
    WinEndPaint(hps);
    return nullptr;
}

TEST_F(Windows, ThePaintLogKeepsOnlyTheLatestCallsOfAWindowRepaintedForHours) {
    ASSERT_TRUE(WinRegisterClass(hab, "CountingPaint", CountingPaintProc, CS_SYNCPAINT, 0));
    HWND w = WinCreateWindow(HWND_DESKTOP, "CountingPaint", "", WS_VISIBLE, 0, 0, 100, 20, 0, HWND_TOP, 1,
                             nullptr, nullptr);
    ASSERT_NE(w, 0u);
    constexpr int kRepaints = 20'000;  // three calls each
    // The class paints synchronously, so each round is painted before the next begins. Otherwise
    // many invalidations could merge into one painting and the log might not fill.
    for (int i = 1; i <= kRepaints; ++i) {
        WinSetWindowText(w, std::to_string(i).c_str());
        WinInvalidateRect(w, nullptr, FALSE);
    }
    std::vector<std::string> log = pmtest::Painted(w);
    // 20,000 repaints of three calls make 60,000 entries, more than the log keeps. Its size must
    // be exactly the limit.
    EXPECT_EQ(log.size(), os2::pm::kPaintLogLimit);
    ASSERT_GE(log.size(), 3u);
    // The last three entries must be one complete repaint, the final one: it is the oldest calls
    // that are dropped, not the newest.
    EXPECT_EQ(log[log.size() - 3], "BeginPaint");
    EXPECT_NE(log[log.size() - 2].find("\"20000\""), std::string::npos) << log[log.size() - 2];
    EXPECT_EQ(log.back(), "EndPaint");
    WinDestroyWindow(w);
}

TEST_F(Windows, AMenuThatHoldsItselfAsASubmenuIsSearchedWithoutEnd) {
    struct Case {
        const char* name;
        bool twoMenus;  // each the other's submenu; else the menu its own
    } cases[] = {{"its own submenu", false}, {"two menus holding each other", true}};
    for (const Case& c : cases) {
        HWND owner = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", WS_VISIBLE, 0, 0, 100, 100, 0,
                                     HWND_TOP, 1, nullptr, nullptr);
        HWND a = WinCreateWindow(owner, WC_MENU, "", WS_VISIBLE, 0, 0, 100, 20, owner, HWND_TOP, FID_MENU,
                                 nullptr, nullptr);
        // With one menu, b is simply a second name for a, and the same code below then makes the
        // menu its own submenu.
        HWND b = c.twoMenus
                     ? WinCreateWindow(a, WC_MENU, "", 0, 0, 0, 0, 0, owner, HWND_TOP, 11, nullptr, nullptr)
                     : a;
        MENUITEM open{MIT_END, MIS_TEXT, 0, 505, 0, 0};
        ASSERT_NE(SHORT1FROMMR(WinSendMsg(a, MM_INSERTITEM, &open, MPFROMP("~Open"))), USHORT(MIT_ERROR));
        MENUITEM sub{MIT_END, MIS_TEXT | MIS_SUBMENU, 0, 11, b, 0};
        WinSendMsg(a, MM_INSERTITEM, &sub, MPFROMP("~More"));
        if (c.twoMenus) {
            // Closes the ring. Item 505 lies in a, so a search that starts at b can reach it only
            // through this item.
            MENUITEM back{MIT_END, MIS_TEXT | MIS_SUBMENU, 0, 12, a, 0};
            WinSendMsg(b, MM_INSERTITEM, &back, MPFROMP("~Back"));
        }
        MENUITEM mi{};
        // An id that exists nowhere forces a search through everything. Without a stop at menus
        // already visited it would go round the ring and not return.
        EXPECT_FALSE(WinSendMsg(a, MM_QUERYITEM, MPFROM2SHORT(999, TRUE), &mi)) << c.name;
        EXPECT_FALSE(WinSendMsg(a, MM_ISITEMVALID, MPFROM2SHORT(999, TRUE), nullptr)) << c.name;
        EXPECT_FALSE(WinSendMsg(b, MM_SETITEMTEXT, MPFROMSHORT(999), MPFROMP("x"))) << c.name;
        EXPECT_FALSE(pmtest::ChooseMenuItem(a, 999)) << c.name;
        // What is there is still found, also through the loop.
        EXPECT_TRUE(WinSendMsg(b, MM_QUERYITEM, MPFROM2SHORT(505, TRUE), &mi)) << c.name;
        // An item directly in the menu can still be chosen, ring or not.
        EXPECT_TRUE(pmtest::ChooseMenuItem(a, 505)) << c.name;
        // Takes the menus with it, so destroying them must come to an end in spite of the ring
        // too.
        WinDestroyWindow(owner);
    }
}

MRESULT DestroyOrderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// The ids of the windows in the order in which they got WM_DESTROY. The test clears it just before
// it destroys anything.
std::vector<ULONG> gDestroyed;
MRESULT DestroyOrderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_DESTROY) {
        gDestroyed.push_back(WinQueryWindowUShort(hwnd, QWS_ID));
        // The children are still there to be read.
        if (WinQueryWindowUShort(hwnd, QWS_ID) == 1) {
            EXPECT_NE(WinWindowFromID(hwnd, 2), 0u);
        }
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Windows, DestroyTellsTheWindowFirstThenItsChildrenAndOwnedWindows) {
    ASSERT_TRUE(WinRegisterClass(hab, "DestroyOrder", DestroyOrderProc, 0, 0));
    HWND top =
        WinCreateWindow(HWND_DESKTOP, "DestroyOrder", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    HWND child = WinCreateWindow(top, "DestroyOrder", "", 0, 0, 0, 0, 0, top, HWND_TOP, 2, nullptr, nullptr);
    WinCreateWindow(child, "DestroyOrder", "", 0, 0, 0, 0, 0, child, HWND_TOP, 3, nullptr, nullptr);
    // Its parent is the desktop and only its owner is the top window, so it is not found among the
    // children and has to be destroyed on account of the ownership.
    HWND owned =
        WinCreateWindow(HWND_DESKTOP, "DestroyOrder", "", 0, 0, 0, 0, 0, top, HWND_TOP, 4, nullptr, nullptr);
    gDestroyed.clear();
    ASSERT_TRUE(WinDestroyWindow(top));
    // Window 3 is a child of 2 and comes before 4: the whole tree of children is told before the
    // owned windows are.
    EXPECT_EQ(gDestroyed, (std::vector<ULONG>{1, 2, 3, 4}));
    EXPECT_FALSE(WinIsWindow(hab, owned));
}

TEST_F(Windows, TheTreeDumpShowsClassIdTextStyleAndState) {
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kDlgClose, nullptr);
    ASSERT_NE(dlg, 0u);
    std::string tree = pmtest::Tree(dlg);
    // Looks for single lines rather than comparing the whole dump, so other lines may change
    // without breaking this test. A failure prints the full tree.
    EXPECT_NE(tree.find("#1 id=900 \"Close test\""), std::string::npos) << tree;
    // The two leading spaces belong to the check: they show the button one level below the dialog.
    EXPECT_NE(tree.find("  #3 id=2 \"~Cancel\" style=0x80030400 pos=20,8,100x28 visible enabled checked=0"),
              std::string::npos)
        << tree;
    // The field's window takes in the margin around the template's rectangle.
    EXPECT_NE(tree.find("  #6 id=910 \"\" style=0x80020008 pos=13,77,206x22 visible enabled limit=32"),
              std::string::npos)
        << tree;
    EXPECT_NE(tree.find("hidden"), std::string::npos) << "a dialog without WS_VISIBLE waits to be shown";
    WinDestroyWindow(dlg);
}

}  // namespace
