// The track list as the user sees it: the disc's tracks with their times
// and sectors, a name edited in place, a disc change and a rescan, no disc.
#include "e2e.h"

namespace e2e {
namespace {

// Drives the program with scripts of user actions against image discs, then judges the exit code
// and, in most tests, the dumps or WAV files the run leaves behind. Each test makes its discs
// first, because the script and the drive setting are built from them, and calls UsedBefore ahead
// of Run. Dumps and files are read after Run has returned and the exit code has been asserted
// zero. The fixture adds one shared scenario, which two tests run under different display
// conditions.
class TrackList : public E2eTest {
  protected:
    void RenameAndWriteOnTheDisplay();
};

TEST_F(TrackList, ShowsEveryTrackWithItsTimeAndSectorsAndKeepsANameEditedInPlace) {
    // 4, 7, 16 and 61 seconds.
    Disc disc = MakeDisc("disc", {300, 525, 1200, 4575});
    // Seventy-five sectors make one second, so 300, 525, 1200 and 4575 give the four times above.
    UsedBefore();
    ChildEnd e =
        Run("wait-items $cnr 4\n"
            "dump " +
                DumpPath("listed.txt") +
                "\n"
                // The "Track name" column of the detail view, edited in place.
                "edit-cell $cnr 1 1 \"Second Song\"\n"
                "wait-item $cnr 1 \"Second Song\"\n"
                // The icon view, from the container's own menu, shows it too.
                "context-menu $cnr\n"
                "menu popup \"Icon View\"\n"
                "wait-state $cnr \"icon *\"\n"
                "dump " +
                DumpPath("renamed.txt") +
                "\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);

    std::vector<std::string> listed = Records(Dump("listed.txt"));
    // Fatal on purpose: the loop below indexes four records, and a shorter dump would be read past
    // its end.
    ASSERT_EQ(listed.size(), 4u) << Dump("listed.txt");
    // Columns are name, time, first sector and length in sectors. Each start is the sum of the
    // lengths before it: 300 + 525 = 825, and 825 + 1200 = 2025.
    const char* expected[] = {
        "\"Audio - Track  1\" | \"00:00:04\" | \"0\" | \"300\"",
        "\"Audio - Track  2\" | \"00:00:07\" | \"300\" | \"525\"",
        "\"Audio - Track  3\" | \"00:00:16\" | \"825\" | \"1200\"",
        "\"Audio - Track  4\" | \"00:01:01\" | \"2025\" | \"4575\"",
    };
    for (size_t i = 0; i < 4; ++i) EXPECT_NE(listed[i].find(expected[i]), std::string::npos) << listed[i];

    std::vector<std::string> renamed = Records(Dump("renamed.txt"));
    ASSERT_EQ(renamed.size(), 4u) << Dump("renamed.txt");
    // A result of 0 from rfind with position 0 means the record begins with this text, so the new
    // name must be the record's own title and not just a column.
    EXPECT_EQ(renamed[1].rfind("record 1 \"Second Song\"", 0), 0u) << renamed[1];
    EXPECT_NE(renamed[1].find("\"Second Song\" | \"00:00:07\""), std::string::npos) << renamed[1];
    // The neighbouring record must keep its default name, which shows that the edit reached one
    // row.
    EXPECT_EQ(renamed[0].rfind("record 0 \"Audio - Track  1\"", 0), 0u) << renamed[0];
}

// On the desktop display the script acts as it does headless: a track
// renamed in place and written.
void TrackList::RenameAndWriteOnTheDisplay() {
    Disc disc = MakeDisc("disc", {300, 450});
    UsedBefore();
    // Must be set before Run, which starts the program.
    display = "qt";
    ChildEnd e =
        Run("wait-items $cnr 2\n"
            "edit-cell $cnr 0 1 \"First Song\"\n"
            "wait-item $cnr 0 \"First Song\"\n"
            "select $cnr 0\n" +
                HoldIn(disc, 0) +
                "click $write\n"
                "wait $dlg\n"
                "release E:\n"
                "wait-gone $dlg\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    // Comparing the whole directory also proves that track 2, left unselected, was not written.
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"01 - First Song.WAV"});
    ExpectWholeWav(out / "01 - First Song.WAV", disc.Pcm(0));
}

TEST_F(TrackList, OnTheDesktopDisplayTheScriptRenamesATrackAndWritesItAsHeadless) {
    RenameAndWriteOnTheDisplay();
}

TEST_F(TrackList, OnAnXServerTheScriptRenamesATrackAndWritesItAsHeadless) {
    // The skip leaves the test body here, so the scenario does not run without a server.
    if (!StartXServer()) GTEST_SKIP() << "no X server (Xvfb) to show the windows on";
    RenameAndWriteOnTheDisplay();
}

TEST_F(TrackList, ADiscChangedAndRescannedShowsTheNewDiscAndNoDiscShowsWhy) {
    Disc first = MakeDisc("first", {300, 450});
    // Track counts go 2, 0, 3, so no wait can be met by the list from the step before.
    Disc second = MakeDisc("second", {600, 375, 750});
    UsedBefore();
    ChildEnd e =
        Run("wait-items $cnr 2\n"
            // Taken out: the rescan empties the list and says why.
            "eject E:\n"
            "click $rescan\n"
            "wait-text $status \"Error CDU001: No CD disk in drive\"\n"
            "wait-items $cnr 0\n"
            "load E: \"" +
                second.cue +
                "\"\n"
                "click $rescan\n"
                "wait-items $cnr 3\n"
                "dump " +
                DumpPath("second.txt") +
                "\n"
                "close $frame\n",
            ImageDrive(first));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    std::vector<std::string> records = Records(Dump("second.txt"));
    ASSERT_EQ(records.size(), 3u) << Dump("second.txt");
    // 600 sectors are 8 seconds; the later tracks start at 600 and at 600 + 375 = 975.
    EXPECT_NE(records[0].find("\"Audio - Track  1\" | \"00:00:08\" | \"0\" | \"600\""), std::string::npos);
    EXPECT_NE(records[1].find("\"Audio - Track  2\" | \"00:00:05\" | \"600\" | \"375\""), std::string::npos);
    EXPECT_NE(records[2].find("\"Audio - Track  3\" | \"00:00:10\" | \"975\" | \"750\""), std::string::npos);
}

TEST_F(TrackList, StartedWithoutADiscTheListIsEmptyAndTheStatusLineSaysSo) {
    Disc disc = MakeDisc("disc", {300});
    UsedBefore();
    // The status text is awaited before the count is checked, because a list not yet filled would
    // also hold zero items.
    ChildEnd e =
        Run("wait-text $status \"Error CDU001: No CD disk in drive\"\n"
            "check-items $cnr 0\n"
            "close $frame\n",
            ImageDrive(disc, "nodisc"));
    EXPECT_EQ(e.exitCode, 0) << Describe(e);
}

}  // namespace
}  // namespace e2e
