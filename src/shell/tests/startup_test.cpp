// Start-up and shutdown: the first run's notebook and centred window, a
// saved position and view, the single-instance box, what the profile
// holds afterwards, the splash, and the year list.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include "kernel/clock.h"
#include "os2/dossem.h"
#include "os2/errors.h"
#include "shell/trackcnr.h"
#include "shell_fixture.h"
#include "writer/namepattern.h"

namespace shelltest {
namespace {

using StartupTest = ShellTest;

SWP PosOf(HWND hwnd) {
    SWP swp = {};
    WinQueryWindowPos(hwnd, &swp);
    return swp;
}

// An empty profile: the notebook opens while the splash is up and before
// anything is read from the disc; then the window comes up centred at
// 550 x 420 with the disc listed, and closing stores position and view.
TEST_F(StartupTest, FirstRunOpensTheNotebookBeforeTheRescanAndCentresTheWindow) {
    UseDisc(Disc({Pattern(750), Pattern(900)}));
    Start();
    HWND notebook = WaitForDialog(IDD_SETTINGS);
    ASSERT_NE(notebook, 0u) << pmtest::Tree();
    EXPECT_NE(FindDialog(IDD_ABOUT), 0u) << "the splash is up while the notebook runs";
    EXPECT_FALSE(pmtest::Info(Client()).visible) << "the main window is still hidden";
    EXPECT_TRUE(TrackList().records.empty());
    EXPECT_EQ(os2::cdrom::QueryCounters('E')->doorLocks, 0u)
        << "the disc is not touched before the notebook ends";

    ASSERT_TRUE(pmtest::ClickId(notebook, DID_CANCEL));
    ASSERT_NE(WaitForMain(), 0u);
    ASSERT_TRUE(WaitForTracks(2));
    EXPECT_EQ(FindDialog(IDD_ABOUT), 0u) << "the splash is gone once the window shows";
    SWP frame = PosOf(Frame());
    EXPECT_EQ(frame.x, 1024 / 2 - 275);
    EXPECT_EQ(frame.y, 768 / 2 - 210);
    EXPECT_EQ(frame.cx, 550);
    EXPECT_EQ(frame.cy, 420);
    EXPECT_EQ(TrackList().windowAttr, TRACK_VIEW_ICON) << "icon view, mini icons off";

    EXPECT_EQ(CloseProgram(), 0);
    EXPECT_EQ(Number(APP_POSITION, KEY_POS_X), frame.x);
    EXPECT_EQ(Number(APP_POSITION, KEY_POS_CY), 420);
    EXPECT_EQ(Number(SK_VIEW_VIEW), LONG(CMD_VIEW_ICON));
    EXPECT_EQ(Number(SK_VIEW_MINIICONS), 0);
}

// A saved position comes back, no notebook opens, and the stored view is
// shown and stored again.
TEST_F(StartupTest, ASavedPositionAndViewComeBack) {
    UseDisc(Disc({Pattern(750)}));
    SetPosition(100, 50, 600, 450);
    SetNumber(SK_VIEW_VIEW, CMD_VIEW_DETAIL);
    SetNumber(SK_VIEW_MINIICONS, MINIICONS_CHECKED);
    ASSERT_NE(StartAndWait(), 0u) << pmtest::Tree();
    EXPECT_EQ(FindDialog(IDD_SETTINGS), 0u);
    SWP frame = PosOf(Frame());
    EXPECT_EQ(frame.x, 100);
    EXPECT_EQ(frame.y, 50);
    EXPECT_EQ(frame.cx, 600);
    EXPECT_EQ(frame.cy, 450);
    ASSERT_TRUE(WaitForTracks(1));
    EXPECT_EQ(TrackList().windowAttr, TRACK_VIEW_DETAIL | CV_MINI);

    // Moved by the user: the new place is what is stored.
    WinSetWindowPos(Frame(), 0, 120, 60, 0, 0, SWP_MOVE);
    EXPECT_EQ(CloseProgram(), 0);
    EXPECT_EQ(Number(APP_POSITION, KEY_POS_X), 120);
    EXPECT_EQ(Number(APP_POSITION, KEY_POS_Y), 60);
    EXPECT_EQ(Number(SK_VIEW_VIEW), LONG(CMD_VIEW_DETAIL));
    EXPECT_EQ(Number(SK_VIEW_MINIICONS), LONG(MINIICONS_CHECKED));
}

// Only the two views the program stores are taken from "View"/"View"; any
// other number (a command id among them) gives the icon view and runs
// nothing.
TEST_F(StartupTest, TheStoredViewRunsNoOtherCommand) {
    struct Case {
        std::optional<LONG> stored;
        ULONG windowAttr;
    };
    const Case cases[] = {
        {std::nullopt, TRACK_VIEW_ICON},        {LONG(CMD_VIEW_DETAIL), TRACK_VIEW_DETAIL},
        {LONG(CMD_VIEW_ICON), TRACK_VIEW_ICON}, {LONG(CMD_EXIT), TRACK_VIEW_ICON},
        {LONG(CMD_ABOUT), TRACK_VIEW_ICON},     {0x10000 + LONG(CMD_VIEW_DETAIL), TRACK_VIEW_ICON},
    };
    UseDisc(Disc({Pattern(750)}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "missing");
        SetPosition(100, 50, 600, 450);
        HINI hini = IniOpen(INI_FILE_NAME);
        IniWrite(hini, SK_VIEW_VIEW.app, SK_VIEW_VIEW.key, nullptr, 0);
        IniClose(hini);
        if (c.stored) SetNumber(SK_VIEW_VIEW, *c.stored);
        ASSERT_NE(StartAndWait(), 0u) << pmtest::Tree();
        ASSERT_TRUE(WaitForTracks(1));
        EXPECT_EQ(TrackList().windowAttr, c.windowAttr);
        EXPECT_EQ(FindDialog(IDD_ABOUT), 0u);
        EXPECT_FALSE(program_->Ended());
        EXPECT_EQ(CloseProgram(), 0);
        program_.reset();
    }
}

// Another copy holds the name: the box says so and main ends with 1
// before it makes any window.
TEST_F(StartupTest, ASecondCopyShowsTheBoxAndEndsWithOne) {
    HEV held = 0;
    ASSERT_EQ(DosCreateEventSem("\\SEM32\\RIPWELL\\NOW_RUNNING", &held, 0, FALSE), 0u);
    Start();
    HWND box = pmtest::WaitForMessageBox("Ripwell Error!!!");
    ASSERT_NE(box, 0u) << pmtest::Tree();
    EXPECT_NE(pmtest::Tree(box).find("Another copy of Ripwell is runing!"), std::string::npos)
        << pmtest::Tree(box);
    EXPECT_EQ(Client(), 0u);
    ASSERT_TRUE(pmtest::AnswerMessageBox(box, MBID_OK));
    EXPECT_EQ(program_->Wait(), 1);
    DosCloseEventSem(held);
}

// The name is free again once the program has ended.
TEST_F(StartupTest, TheNameIsFreeAfterShutdown) {
    UseDisc(Disc({Pattern(750)}));
    SetPosition(100, 50, 600, 450);
    ASSERT_NE(StartAndWait(), 0u);
    HEV probe = 0;
    EXPECT_EQ(DosCreateEventSem("\\SEM32\\RIPWELL\\NOW_RUNNING", &probe, 0, FALSE), ERROR_DUPLICATE_NAME);
    EXPECT_EQ(CloseProgram(), 0);
    ASSERT_EQ(DosCreateEventSem("\\SEM32\\RIPWELL\\NOW_RUNNING", &probe, 0, FALSE), 0u);
    DosCloseEventSem(probe);
}

// Without a drive the window still comes up; the rescan says why the list
// is empty.
TEST_F(StartupTest, WithoutADriveTheWindowComesUpEmpty) {
    ASSERT_EQ(os2::cdrom::ConfigureDrives("none"), "");
    SetPosition(100, 50, 600, 450);
    ASSERT_NE(StartAndWait(), 0u) << pmtest::Tree();
    EXPECT_TRUE(pmtest::WaitUntil([&] { return StatusText().rfind("Error CDU", 0) == 0; })) << StatusText();
    EXPECT_TRUE(TrackList().records.empty());
    EXPECT_EQ(CloseProgram(), 0);
}

// The disc title and the artist hold as much as the write request does,
// typed or set by a lookup: a long artist from CDDB keeps its tail.
TEST_F(StartupTest, TheTitleAndArtistFieldsHoldWhatTheWriteRequestHolds) {
    ASSERT_EQ(os2::cdrom::ConfigureDrives("none"), "");
    SetPosition(100, 50, 600, 450);
    ASSERT_NE(StartAndWait(), 0u);
    const std::string longName(300, 'x');
    for (ULONG id : {IDW_DISC_TITLE, IDW_ARTIST}) {
        HWND field = WinWindowFromID(Client(), id);
        ASSERT_TRUE(pmtest::Type(field, longName)) << id;
        EXPECT_TRUE(pmtest::WaitUntil([&] {
            return pmtest::Info(field).text.size() == NAME_BUFFER_SIZE - 1;
        })) << id
            << ": " << pmtest::Info(field).text.size();
    }
    EXPECT_EQ(CloseProgram(), 0);
}

// The frame cannot be sized below 350 x 400.
TEST_F(StartupTest, TheWindowKeepsItsMinimumSize) {
    UseDisc(Disc({Pattern(750)}));
    SetPosition(100, 50, 600, 450);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(pmtest::ResizeFrame(Frame(), 200, 100));
    EXPECT_TRUE(pmtest::WaitUntil([&] {
        SWP f = PosOf(Frame());
        return f.cx == MAIN_MIN_CX && f.cy == MAIN_MIN_CY;
    })) << PosOf(Frame()).cx
        << " x " << PosOf(Frame()).cy;
    ASSERT_TRUE(pmtest::ResizeFrame(Frame(), 500, 410));
    EXPECT_TRUE(pmtest::WaitUntil([&] { return PosOf(Frame()).cx == 500 && PosOf(Frame()).cy == 410; }));
    EXPECT_EQ(CloseProgram(), 0);
}

// The menu bar's texts come from the program's tables, "~Help" set apart.
TEST_F(StartupTest, TheMenuBarHasItsTexts) {
    UseDisc(Disc({Pattern(750)}));
    SetPosition(100, 50, 600, 450);
    ASSERT_NE(StartAndWait(), 0u);
    auto bar = pmtest::Control<pmtest::MenuSnapshot>(WinWindowFromID(Frame(), FID_MENU));
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->items.size(), 2u);
    EXPECT_EQ(bar->items[0].text, "~File");
    EXPECT_EQ(bar->items[1].text, "~Help");
    EXPECT_TRUE(bar->items[1].style & MIS_BUTTONSEPARATOR);
    auto file = pmtest::Control<pmtest::MenuSnapshot>(bar->items[0].submenu);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->items[0].text, "~Settings");
    EXPECT_EQ(file->items[2].text, "~Exit");
    auto help = pmtest::Control<pmtest::MenuSnapshot>(bar->items[1].submenu);
    ASSERT_TRUE(help);
    EXPECT_EQ(help->items[0].text, "Help ~index");
    EXPECT_EQ(help->items[2].text, "~Product information...");
    EXPECT_EQ(pmtest::Text(Child(IDW_TITLE_LABEL)), "Title:");
    EXPECT_EQ(pmtest::Text(Child(IDW_ARTIST_LABEL)), "Artist:");
    EXPECT_EQ(CloseProgram(), 0);
}

// "~Exit" ends the program normally; "Help ~index" does nothing.
TEST_F(StartupTest, ExitEndsTheProgramAndHelpIndexDoesNothing) {
    UseDisc(Disc({Pattern(750)}));
    SetPosition(100, 50, 600, 450);
    ASSERT_NE(StartAndWait(), 0u);
    Command(CMD_HELP_INDEX);
    Command(CMD_VIEW_DETAIL);
    EXPECT_TRUE(pmtest::WaitUntil([&] { return TrackList().windowAttr == TRACK_VIEW_DETAIL; }));
    EXPECT_FALSE(program_->Ended());
    Command(CMD_EXIT);
    EXPECT_EQ(program_->Wait(), 0);
}

// The splash answers a click while the first-run notebook runs; start-up
// then goes on as before. The About box is the same picture, sized to it,
// and a click ends it.
TEST_F(StartupTest, TheSplashAndTheAboutBox) {
    UseDisc(Disc({Pattern(750)}));
    Start();
    HWND notebook = WaitForDialog(IDD_SETTINGS);
    ASSERT_NE(notebook, 0u);
    HWND splash = FindDialog(IDD_ABOUT);
    ASSERT_NE(splash, 0u);
    ASSERT_TRUE(pmtest::ClickWindow(splash));
    EXPECT_TRUE(pmtest::WaitUntil([&] { return !pmtest::Info(splash).visible; }));
    ASSERT_TRUE(pmtest::ClickId(notebook, DID_CANCEL));
    ASSERT_NE(WaitForMain(), 0u);
    ASSERT_TRUE(WaitForTracks(1));

    Command(CMD_ABOUT);
    HWND about = WaitForDialog(IDD_ABOUT);
    ASSERT_NE(about, 0u);
    HWND picture = WinWindowFromID(about, IDC_ABOUT_PICTURE);
    SWP box = PosOf(about), pic = PosOf(picture), line = PosOf(WinWindowFromID(about, IDC_ABOUT_LINE1));
    EXPECT_EQ(box.cx, pic.cx + 20);
    EXPECT_EQ(box.cy, pic.cy + 60);
    EXPECT_EQ(line.cx, pic.cx - line.x);
    EXPECT_EQ(line.cy, 16);
    EXPECT_EQ(pmtest::Text(WinWindowFromID(about, IDC_ABOUT_LINE1)), MAIN_TITLE);
    // The box shows as it loads; its modal loop then disables the owner.
    EXPECT_TRUE(pmtest::WaitUntil([&] { return !pmtest::Info(Frame()).reachable; }))
        << "the About box is modal";
    ASSERT_TRUE(pmtest::ClickWindow(about));
    EXPECT_TRUE(pmtest::WaitForGone(about));
    EXPECT_TRUE(pmtest::WaitUntil([&] { return pmtest::Info(Frame()).reachable; }));
    EXPECT_EQ(CloseProgram(), 0);
}

// ---- The year list ------------------------------------------------------

class YearListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        spin_ = WinCreateWindow(HWND_DESKTOP, WC_SPINBUTTON, "", WS_VISIBLE | SPBS_MASTER | SPBS_READONLY, 0,
                                0, 120, 24, 0, HWND_TOP, 1310, nullptr, nullptr);
        ASSERT_NE(spin_, 0u);
    }
    void TearDown() override {
        WinDestroyWindow(spin_);
        WinDestroyMsgQueue(hmq_);
        os2::kernel::ClockUseReal();
    }
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HWND spin_ = 0;
};

// In 2026 the list holds "None" and 1901 to 2026; a list made before New
// Year is freed whole after it.
TEST_F(YearListTest, HoldsNoneAndEveryYearToTheCurrentOne) {
    os2::kernel::ClockUseVirtual(0, 1781524800);  // 2026-06-15 12:00 UTC
    YearList list = UiCreateYearList(spin_);
    ASSERT_NE(list, nullptr);
    auto spin = pmtest::Control<pmtest::SpinButtonSnapshot>(spin_);
    ASSERT_TRUE(spin);
    ASSERT_EQ(spin->texts.size(), 127u);
    EXPECT_EQ(spin->texts.front(), "None");
    EXPECT_EQ(spin->texts[1], "1901");
    EXPECT_EQ(spin->texts.back(), "2026");
    EXPECT_EQ(spin->shown, "None");
    os2::kernel::ClockAdvanceMs(365LL * 24 * 3600 * 1000);
    WinDestroyWindow(spin_);
    spin_ = 0;
    UiFreeYearList(list);  // the sanitizer build checks that all 127 texts went
}

}  // namespace
}  // namespace shelltest
