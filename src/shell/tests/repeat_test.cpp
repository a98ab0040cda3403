// Commands that come again: before the first has ended, as when one was
// queued twice before the program got to it (a second lookup or write while
// one runs does nothing, two rescans list each track once), and again and
// again (the About box leaves nothing behind).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cddb/cddblookup.h"
#include "cddb_server/peers.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

class RepeatTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        UsedBefore();
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& r : TrackList().records) names.push_back(r.text);
        return names;
    }
    // The frame takes input again and no window of the program's is up
    // over it.
    static bool Settled() {
        return pmtest::Info(Frame()).reachable && FindDialog(IDD_WRITING) == 0 &&
               FindDialog(IDD_CDDB_LOOKUP) == 0 && pmtest::FindMessageBox() == 0;
    }
};

TEST_F(RepeatTest, ALookupCommandWhileALookupRunsDoesNothing) {
    fs::create_directories(dir_ / "cache");
    fs::create_directories(dir_ / "db");
    // The entry's reply waits until the test lets it come, so that the
    // first lookup still runs when the second command comes.
    const fs::path released = dir_ / "released";
    cddbpeers::CddbServer server(dir_ / "server", dir_ / "db",
                                 R"({"faults": {"read": {"until": ")" + released.string() + R"("}}})");
    ASSERT_TRUE(server.Running());
    SetText(SK_CDDB_SERVER, "127.0.0.1");
    SetNumber(SK_CDDB_PORT, server.CddbpPort());
    SetNumber(SK_CDDB_USEHTTP, 0);
    SetText(SK_CDDB_DIRECTORY, rwtest::Os2PathOf(dir_ / "cache"));
    UseDisc(Disc({Pattern(300), Pattern(450)}));
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(2));
    char id[9];
    std::snprintf(id, sizeof id, "%08x", unsigned(CurrentDiscId));
    cddbpeers::WriteEntry(
        dir_ / "db", "rock", id,
        {"# xmcd", std::string("DISCID=") + id, "DTITLE=A Band / An Album", "TTITLE0=One", "TTITLE1=Two"});

    Command(CMD_CDDB_LOOKUP);
    Command(CMD_CDDB_LOOKUP);
    // The thread takes a click on the lookup dialog only once no posted
    // message waits: the second command has been handled then.
    HWND lookup = 0;
    EXPECT_TRUE(pmtest::WaitUntil([&] {
        lookup = FindDialog(IDD_CDDB_LOOKUP);
        return lookup != 0 && pmtest::Info(lookup).reachable;
    }));
    EXPECT_TRUE(pmtest::ClickWindow(WinWindowFromID(lookup, IDC_CDDB_STATUS))) << pmtest::Tree();
    std::ofstream(released) << "";
    EXPECT_TRUE(pmtest::WaitUntil([&] {
        return Names() == std::vector<std::string>{"One", "Two"};
    })) << StatusText()
        << pmtest::Tree();
    EXPECT_TRUE(pmtest::WaitUntil(Settled)) << pmtest::Tree();
    int hellos = 0;
    for (const cddbpeers::LoggedRequest& r : server.Requests())
        if (r.line.rfind("cddb hello", 0) == 0) ++hellos;
    EXPECT_EQ(hellos, 1) << "lookups made";
    EXPECT_EQ(CloseProgram(), 0);
}

TEST_F(RepeatTest, AWriteCommandWhileAWriteRunsDoesNothing) {
    UseDisc(Disc({Pattern(750), Pattern(900)}));
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(2));
    Command(CMD_SELECT_ALL);
    ASSERT_TRUE(pmtest::WaitUntil([&] {
        for (const auto& r : TrackList().records)
            if (!(r.attributes & CRA_SELECTED)) return false;
        return true;
    }));
    // The drive holds the first write in its first track until the second
    // command has been handled: the thread takes a click on the writing
    // dialog only once no posted message waits.
    ASSERT_TRUE(os2::cdrom::HoldReads('E', 100));
    Command(CMD_WRITE_SELECTED);
    Command(CMD_WRITE_SELECTED);
    EXPECT_TRUE(pmtest::WaitUntil([] { return os2::cdrom::QueryCounters('E')->heldReads == 1; }));
    HWND writing = 0;
    EXPECT_TRUE(pmtest::WaitUntil([&] {
        writing = FindDialog(IDD_WRITING);
        return writing != 0 && pmtest::Info(writing).reachable;
    }));
    EXPECT_TRUE(pmtest::ClickWindow(WinWindowFromID(writing, IDC_WRITE_SONG))) << pmtest::Tree();
    ASSERT_TRUE(os2::cdrom::HoldReads('E', std::nullopt));
    // A second write would have asked whether to overwrite what the first
    // wrote, and held the window under its box.
    EXPECT_TRUE(pmtest::WaitUntil([&] {
        return fs::exists(out_ / "01 - Audio - Track  1.WAV") &&
               fs::exists(out_ / "02 - Audio - Track  2.WAV") && Settled();
    })) << pmtest::Tree();
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(out_)) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"01 - Audio - Track  1.WAV", "02 - Audio - Track  2.WAV"}));
    EXPECT_EQ(CloseProgram(), 0);
}

TEST_F(RepeatTest, TwoRescansBeforeTheFirstsTracksAreListedListEachTrackOnce) {
    UseDisc(Disc({Pattern(300), Pattern(450), Pattern(600)}));
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(3));
    // A title of the list before, which a rescan's records do not have.
    char* title = static_cast<char*>(std::malloc(7));
    std::memcpy(title, "Before", 7);
    WinPostMsg(Client(), WM_CDDB_TRACKTITLE, MPFROMLONG(0), title);
    const std::vector<std::string> fresh = {"Audio - Track  1", "Audio - Track  2", "Audio - Track  3"};
    ASSERT_TRUE(pmtest::WaitUntil([&] { return !Names().empty() && Names()[0] == "Before"; }));
    // The second rescan runs before the first's tracks arrive; both lists
    // come after it.
    Command(CMD_RESCAN);
    Command(CMD_RESCAN);
    ASSERT_TRUE(pmtest::WaitUntil([&] { return Names() == fresh; })) << pmtest::Tree(Tracks());
    // The first list is in, so the second waits behind it: a command posted
    // now comes when both are in.
    Command(CMD_VIEW_ICON);
    ASSERT_TRUE(pmtest::WaitUntil([&] { return TrackList().view == CV_ICON; }));
    EXPECT_EQ(Names(), fresh);
    EXPECT_EQ(CloseProgram(), 0);
}

TEST_F(RepeatTest, TheAboutBoxOpenedAndClosedAgainAndAgainLeavesNoPictureBehind) {
    UseDisc(Disc({Pattern(300)}));
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(1));
    auto openAndClose = [&] {
        Command(CMD_ABOUT);
        HWND about = WaitForDialog(IDD_ABOUT);
        ASSERT_NE(about, 0u);
        // Its modal loop runs once the frame is disabled; a click ends it.
        ASSERT_TRUE(pmtest::WaitUntil([&] { return !pmtest::Info(Frame()).reachable; }));
        ASSERT_TRUE(pmtest::ClickWindow(about));
        ASSERT_TRUE(pmtest::WaitForGone(about));
    };
    openAndClose();
    const size_t before = pmtest::LiveBitmaps();
    for (int i = 0; i < 5; ++i) {
        openAndClose();
        EXPECT_EQ(pmtest::LiveBitmaps(), before) << "opening " << i + 2;
    }
    EXPECT_EQ(CloseProgram(), 0);
}

}  // namespace
}  // namespace shelltest
