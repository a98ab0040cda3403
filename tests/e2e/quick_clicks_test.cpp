// Two quick clicks on a toolbar button, the second queued before the
// program has handled the first: one lookup with one "CDDB Connection..."
// dialog, one writing dialog, and a rescan that lists each track once.
#include <cstdio>

#include "cddb_server/peers.h"
#include "e2e.h"

namespace e2e {
namespace {

class QuickClicks : public E2eTest {};

// The lines of a dump that hold the text.
size_t LinesWith(const std::string& dump, const std::string& what) {
    std::istringstream lines(dump);
    size_t n = 0;
    for (std::string line; std::getline(lines, line);) n += line.find(what) != std::string::npos ? 1 : 0;
    return n;
}

TEST_F(QuickClicks, TwoOnSearchInCddbBaseOpenOneDialogAndMakeOneLookup) {
    Disc disc = MakeDisc("disc", {300, 450, 375});
    UsedBefore();
    char id[9];
    std::snprintf(id, sizeof id, "%08x", unsigned(disc.DiscId()));
    cddbpeers::WriteEntry(dir / "db", "rock", id,
                          {"# xmcd", std::string("DISCID=") + id, "DTITLE=The Band / Great Album",
                           "TTITLE0=Opening", "TTITLE1=Middle Piece", "TTITLE2=The End"});
    // The entry comes once the window tree is written down: the dialog is up
    // when the second click is taken, and while the tree is written.
    const fs::path released = dir / "released";
    cddbpeers::CddbServer server(dir / "server", dir / "db",
                                 R"({"faults": {"read": {"until": ")" + released.string() + R"("}}})");
    ASSERT_TRUE(server.Running());
    fs::create_directories(dir / "cache");
    ProfileText("CDDB", "Server", "127.0.0.1");
    ProfileNumber("CDDB", "Port", server.CddbpPort());
    ProfileNumber("CDDB", "UseHTTP", 0);
    ProfileText("CDDB", "Directory", rwtest::Os2PathOf(dir / "cache"));
    // The clicks come while the program's thread waits for the drive in a
    // rescan; the tracks it lists come before them.
    auto child = Start(
        "wait-items $cnr 3\n"
        "click $rescan\n"
        "click-twice $search\n"
        "wait-text $lookup-status \"Quering CD\"\n"
        "dump " +
            DumpPath("looking.txt") +
            "\n"
            "wait-item $cnr 2 \"The End\"\n"
            "wait-gone $lookup\n"
            "close $frame\n",
        ImageDrive(disc));
    EXPECT_TRUE(WaitForFile(DumpPath("looking.txt")));
    std::ofstream(released) << "";
    ChildEnd e = child->Wait(kGuard);
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    EXPECT_EQ(LinesWith(Dump("looking.txt"), "#1 id=205 \"CDDB Connection...\""), 1u) << Dump("looking.txt");
    int hellos = 0;
    for (const cddbpeers::LoggedRequest& r : server.Requests())
        if (r.line.rfind("cddb hello", 0) == 0) ++hellos;
    EXPECT_EQ(hellos, 1) << "lookups made";
}

TEST_F(QuickClicks, TwoOnWriteTracksOpenOneWritingDialog) {
    Disc disc = MakeDisc("disc", {300, 450});
    UsedBefore();
    // A second writing dialog would ask to overwrite what the first wrote,
    // and its box would hold the frame.
    ChildEnd e =
        Run("wait-items $cnr 2\n"
            "select-all $cnr\n" +
                HoldIn(disc, 0) +
                "click-twice $write\n"
                "wait $dlg\n"
                "release E:\n"
                "wait-gone $dlg\n"
                "check-gone msgbox\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    EXPECT_EQ(FilesIn(out),
              (std::vector<std::string>{"01 - Audio - Track  1.WAV", "02 - Audio - Track  2.WAV"}));
    ExpectWholeWav(out / "01 - Audio - Track  1.WAV", disc.Pcm(0));
    ExpectWholeWav(out / "02 - Audio - Track  2.WAV", disc.Pcm(1));
}

TEST_F(QuickClicks, TwoOnRescanListEachTrackOnce) {
    Disc disc = MakeDisc("disc", {300, 450, 375});
    UsedBefore();
    // A name the rescanned list does not have; once both clicks are taken,
    // what the rescans posted comes before the Ctrl+/ that follows.
    ChildEnd e =
        Run("wait-items $cnr 3\n"
            "edit-cell $cnr 0 1 \"Before\"\n"
            "wait-item $cnr 0 \"Before\"\n"
            "click-twice $rescan\n"
            "select-all $cnr\n"
            "wait-state $cnr \"* records=3 selected=0,1,2*\"\n"
            "dump " +
                DumpPath("rescanned.txt") +
                "\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    std::vector<std::string> records = Records(Dump("rescanned.txt"));
    ASSERT_EQ(records.size(), 3u) << Dump("rescanned.txt");
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(records[i].rfind(
                      "record " + std::to_string(i) + " \"Audio - Track  " + std::to_string(i + 1) + "\"", 0),
                  0u)
            << records[i];
}

}  // namespace
}  // namespace e2e
