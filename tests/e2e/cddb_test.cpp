// A CDDB lookup against the project's test server (cddbp on 127.0.0.1):
// what it fills in, that the server's titles never put a file outside the
// output directory, and that a Cancel while the server is still sending its
// list of matches opens no chooser.
#include "served.h"

namespace e2e {
namespace {

using Cddb = ServedTest;

TEST_F(Cddb, ALookupNamesTheTracksFillsArtistAndTitleAndSelectsTheGenreOfTheCategory) {
    Disc disc = MakeDisc("disc", {300, 450, 375});
    UsedBefore();
    Serve(disc, "rock",
          {"DTITLE=The Band / Great Album", "DYEAR=1999", "TTITLE0=Opening", "TTITLE1=Middle Piece",
           "TTITLE2=The End", "EXTD=", "EXTT0=", "EXTT1=", "EXTT2=", "PLAYORDER="});
    ChildEnd e =
        Run("wait-items $cnr 3\n"
            "click $search\n"
            "wait-item $cnr 0 \"Opening\"\n"
            "wait-item $cnr 1 \"Middle Piece\"\n"
            "wait-item $cnr 2 \"The End\"\n"
            "wait-text $artist \"The Band\"\n"
            "wait-text $album \"Great Album\"\n"
            "wait-state $genre \"* selected=17 \\\"Rock\\\"*\"\n"
            // The names reach the files.
            "select-all $cnr\n" +
                HoldIn(disc, 0) +
                "click $write\n"
                "wait $dlg\n"
                "release E:\n"
                "wait-gone $dlg\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    EXPECT_EQ(FilesIn(out),
              (std::vector<std::string>{"01 - Opening.WAV", "02 - Middle Piece.WAV", "03 - The End.WAV"}));
    ExpectWholeWav(out / "02 - Middle Piece.WAV", disc.Pcm(1));
}

TEST_F(Cddb, HostileTitlesFromTheServerGiveFilesOnlyInsideTheOutputDirectory) {
    Disc disc = MakeDisc("disc", {300, 450, 375, 300});
    UsedBefore();
    // Files named by the title alone, in a subdirectory named by the artist.
    fs::path deep = dir / "a" / "b";
    out = deep / "out";
    fs::create_directories(out);
    ProfileText("Files", "Directory", rwtest::Os2PathOf(out));
    ProfileText("Files", "FilePattern", "%s");
    ProfileText("Files", "DirPattern", "%a");
    ProfileNumber("Files", "CreateDirs", 1);
    Serve(disc, "misc",
          {"DTITLE=.. / C:\\\\..\\\\up", "TTITLE0=../../../escaped", "TTITLE1=..", "TTITLE2=..\\\\..\\\\back",
           "TTITLE3=/etc/cron.d/x", "EXTD=", "EXTT0=", "EXTT1=", "EXTT2=", "EXTT3=", "PLAYORDER="});
    ChildEnd e =
        Run("wait-items $cnr 4\n"
            "click $search\n"
            "wait-item $cnr 3 \"/etc/cron.d/x\"\n"
            "wait-text $artist \"..\"\n"
            "select-all $cnr\n" +
                HoldIn(disc, 0) +
                "click $write\n"
                "wait $dlg\n"
                "release E:\n"
                "wait-gone $dlg\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    // Four tracks, all below the output directory, none anywhere else.
    std::vector<std::string> written = FilesBelow(out);
    EXPECT_EQ(written.size(), 4u) << ::testing::PrintToString(written);
    for (const std::string& f : written) EXPECT_EQ(fs::path(f).extension(), ".WAV") << f;
    EXPECT_EQ(FilesIn(deep), std::vector<std::string>{"out"});
    EXPECT_EQ(FilesIn(dir / "a"), std::vector<std::string>{"b"});
    for (const std::string& f : FilesBelow(dir)) {
        if (fs::path(f).extension() == ".WAV") {
            EXPECT_EQ(f.rfind("a/b/out/", 0), 0u) << f;
        }
    }
}

// The server sends the line that announces inexact matches and two of them,
// then nothing more: the user cancels while the list is still coming. The
// lookup ends, and no chooser opens after the cancel (the program would
// then wait for it to be answered).
TEST_F(Cddb, CancelWhileTheMatchesArriveOpensNoChooser) {
    Disc disc = MakeDisc("disc", {300, 450, 375});
    UsedBefore();
    fs::path stalled = dir / "stalled";
    std::string id = Hex(disc.DiscId());
    Serve(disc, "rock", {},
          R"({"inexact": {")" + id +
              R"(": ["rock 0badcafe A / B", "jazz 0badf00d C / D", "blues 00c0ffee E / F"]},)"
              R"( "faults": {"query": {"stall_after_lines": 3, "signal": ")" +
              stalled.string() + R"("}}})");
    ChildEnd e =
        Run("wait-items $cnr 3\n"
            "click $search\n"
            "wait-text $lookup-status \"Quering CD\"\n"
            "wait-file " +
                stalled.string() +
                "\n"
                "click $lookup-cancel\n"
                "wait-gone $lookup\n"
                "check-gone \"Found inexact matches, list follows:\"\n"
                "dump " +
                DumpPath("after.dump") +
                "\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    std::string dump = Dump("after.dump");
    EXPECT_EQ(DumpLine(dump, "Found inexact matches"), "") << dump;
    // Nothing was read, cached or named.
    for (const auto& r : server->Requests()) EXPECT_EQ(r.line.rfind("cddb read", 0), std::string::npos);
    EXPECT_TRUE(FilesIn(dir / "cache").empty());
    EXPECT_EQ(Records(dump).size(), 3u);
    for (const std::string& record : Records(dump))
        EXPECT_NE(record.find("Audio - Track"), std::string::npos) << record;
}

}  // namespace
}  // namespace e2e
