// The CDDB lookup from the main window against the project's CDDB test
// server: the titles rename the tracks, the artist and disc title fill the
// fields, the category chooses the genre; titles that would name other
// places give files inside the output directory; an empty list looks
// nothing up.
#include <gtest/gtest.h>

#include "cddb/cddblookup.h"
#include "cddb_server/peers.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

class LookupTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        UsedBefore();
        fs::create_directories(dir_ / "cache");
        fs::create_directories(dir_ / "db");
        server_.emplace(dir_ / "server", dir_ / "db");
        ASSERT_TRUE(server_->Running());
        SetText(SK_CDDB_SERVER, "127.0.0.1");
        SetNumber(SK_CDDB_PORT, server_->CddbpPort());
        SetNumber(SK_CDDB_USEHTTP, 0);
        SetText(SK_CDDB_DIRECTORY, rwtest::Os2PathOf(dir_ / "cache"));
    }
    void TearDown() override {
        ShellTest::TearDown();
        server_.reset();
    }
    static std::string Hex(ULONG id) {
        char text[9];
        std::snprintf(text, sizeof text, "%08x", unsigned(id));
        return text;
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& r : TrackList().records) names.push_back(r.text);
        return names;
    }
    std::optional<cddbpeers::CddbServer> server_;
};

TEST_F(LookupTest, TheServersEntryNamesTheTracksAndTheirFiles) {
    DiscSpec disc = Disc({Pattern(300), Pattern(450), Pattern(600)});
    UseDisc(disc);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(3));
    const std::string id = Hex(CurrentDiscId);
    cddbpeers::WriteEntry(dir_ / "db", "jazz", id,
                          {"# xmcd", "DISCID=" + id, "DTITLE=Some Band / Some Album", "TTITLE0=First",
                           "TTITLE1=..\\..\\up/and\\away", "TTITLE2=C:\\Windows\\evil"});

    ASSERT_TRUE(pmtest::Click(ToolbarButton(CMD_CDDB_LOOKUP)));
    const std::vector<std::string> titles = {"First", "..\\..\\up/and\\away", "C:\\Windows\\evil"};
    EXPECT_TRUE(pmtest::WaitUntil([&] { return Names() == titles; })) << StatusText() << pmtest::Tree();
    EXPECT_TRUE(pmtest::WaitForText(Child(IDW_ARTIST), "Some Band"));
    EXPECT_TRUE(pmtest::WaitForText(Child(IDW_DISC_TITLE), "Some Album"));
    EXPECT_TRUE(pmtest::WaitUntil(
        [&] { return pmtest::Control<pmtest::ComboBoxSnapshot>(Child(IDW_GENRE))->selected == 8; }));
    // The results reach the window while the lookup's dialog is still up;
    // it goes when the lookup's thread has ended, and then the window
    // takes input again.
    ASSERT_TRUE(pmtest::WaitUntil([] {
        return FindDialog(IDD_CDDB_LOOKUP) == 0 && pmtest::Info(Frame()).reachable;
    })) << pmtest::Tree();

    Command(CMD_SELECT_ALL);
    ASSERT_TRUE(pmtest::WaitUntil([&] {
        for (const auto& r : TrackList().records)
            if (!(r.attributes & CRA_SELECTED)) return false;
        return true;
    }));
    ASSERT_TRUE(pmtest::Click(ToolbarButton(CMD_WRITE_SELECTED)));
    ASSERT_TRUE(pmtest::WaitUntil([&] {
        size_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            n += e.is_regular_file() && e.path().extension() == ".WAV" ? 1 : 0;
        return n == 3 && FindDialog(IDD_WRITING) == 0;
    }));
    // Every file the titles named lies directly in the output directory.
    std::set<std::string> inOut;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
        if (!e.is_regular_file() || e.path().extension() != ".WAV") continue;
        EXPECT_EQ(e.path().parent_path(), out_) << e.path();
        inOut.insert(e.path().filename().string());
    }
    EXPECT_EQ(inOut.size(), 3u);
    EXPECT_TRUE(inOut.count("01 - First.WAV"));
    EXPECT_EQ(CloseProgram(), 0);
}

TEST_F(LookupTest, AnEmptyListLooksNothingUp) {
    ASSERT_EQ(os2::cdrom::ConfigureDrives("image:" + MakeDisc(Disc({Pattern(300)})) + "?nodisc"), "");
    ASSERT_NE(StartAndWait(), 0u);
    // Once the error is shown the rescan has failed, so the lookup below meets a list that stays
    // empty.
    EXPECT_TRUE(pmtest::WaitForText(Child(IDW_STATUS), "Error CDU001: No CD disk in drive"));
    Command(CMD_CDDB_LOOKUP);
    // The view change serves as a marker: when it shows, the lookup command given before it has
    // had its turn, so the two checks for nothing below don't pass merely by looking too early.
    Command(CMD_VIEW_ICON);
    ASSERT_TRUE(pmtest::WaitUntil([&] { return TrackList().view == CV_ICON; }));
    EXPECT_EQ(FindDialog(IDD_CDDB_LOOKUP), 0u);
    EXPECT_TRUE(server_->Requests().empty());
    EXPECT_EQ(CloseProgram(), 0);
}

}  // namespace
}  // namespace shelltest
