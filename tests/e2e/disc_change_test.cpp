// Another disc put into the drive while tracks are written, as a user does
// it (the scripted driver's eject and load): between two tracks, and in
// the middle of one; and a Cancel while a bad burst is retried.
#include "e2e.h"

namespace e2e {
namespace {

class DiscChange : public E2eTest {};

const char kChanged[] = "The disc in drive E: was changed: writing stopped. Rescan the disc to write from it";

TEST_F(DiscChange, AnotherDiscBetweenTwoTracksEndsTheJobAndNoFileGetsAnythingOfIt) {
    Disc listed = MakeDisc("listed", {300, 450, 375, 300});
    Disc other = MakeDisc("other", {600, 525, 450});
    UsedBefore();
    // The third track's file is there already: the disc goes out and the
    // other one in while the writer asks whether to replace it.
    std::ofstream(out / "03 - Audio - Track  3.WAV") << "old";
    ChildEnd e =
        Run("wait-items $cnr 4\n"
            "select-all $cnr\n"
            "click $write\n"
            "wait-text $box-text \"File *03 - Audio - Track  3.WAV exist, Overwrite it?\"\n"
            "eject E:\n"
            "load E: \"" +
                other.cue +
                "\"\n"
                "answer msgbox yes\n"
                "wait-text $status \"" +
                kChanged +
                "\"\n"
                // Without a rescan the next job finds the same.
                "select-all $cnr\n"
                "click $write\n"
                "wait-text $box-text \"File *01 - Audio - Track  1.WAV exist, Overwrite it?\"\n"
                "answer msgbox yes\n"
                "close $frame\n",
            ImageDrive(listed));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    EXPECT_EQ(FilesIn(out),
              (std::vector<std::string>{"01 - Audio - Track  1.WAV", "02 - Audio - Track  2.WAV",
                                        "03 - Audio - Track  3.WAV"}));
    ExpectWholeWav(out / "01 - Audio - Track  1.WAV", listed.Pcm(0));
    ExpectWholeWav(out / "02 - Audio - Track  2.WAV", listed.Pcm(1));
    EXPECT_EQ(ReadBytes(out / "03 - Audio - Track  3.WAV"), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(DiscChange, AnotherDiscLookedUpInCddbButNotRescannedIsNotWrittenUnderTheListsNames) {
    Disc listed = MakeDisc("listed", {300, 450});
    Disc other = MakeDisc("other", {600, 525, 450});
    UsedBefore();
    // The lookup reads the table of the disc in the drive and refuses its
    // titles; the list still shows the first disc's tracks.
    ChildEnd e = Run(
        "wait-items $cnr 2\n"
        "load E: \"" +
            other.cue +
            "\"\n"
            "click $search\n"
            "wait-text $status \"The disc in the drive has changed: rescan it before the lookup\"\n"
            "select-all $cnr\n"
            "click $write\n"
            "wait-text $status \"The disc was changed since the track list was read: writing stopped.*\"\n"
            "close $frame\n",
        ImageDrive(listed));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    EXPECT_TRUE(FilesIn(out).empty());
}

TEST_F(DiscChange, AnotherDiscInTheMiddleOfATrackLeavesItTheFirstDiscsSectorsOnly) {
    Disc listed = MakeDisc("listed", {300, 450, 600});
    Disc other = MakeDisc("other", {450, 450, 450});
    UsedBefore();
    ChildEnd e =
        Run("wait-items $cnr 3\n"
            "select-all $cnr\n" +
                HoldIn(listed, 1) +
                "click $write\n"
                "wait-text $song \"02 - *\"\n"
                "wait-text $sectors \"*/450\"\n"
                "load E: \"" +
                other.cue +
                "\"\n"
                "release E:\n"
                // The driver's answer to the next read, in the engine's box.
                "wait-text $box-text \"Fatal error on your CD-ROM*Uncertain media.\"\n"
                "answer msgbox ok\n"
                "wait-gone $dlg\n"
                "wait-text $status \"" +
                kChanged +
                "\"\n"
                "close $frame\n",
            ImageDrive(listed));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    EXPECT_EQ(FilesIn(out),
              (std::vector<std::string>{"01 - Audio - Track  1.WAV", "02 - Audio - Track  2.WAV"}));
    ExpectWholeWav(out / "01 - Audio - Track  1.WAV", listed.Pcm(0));
    // The second holds the start of the listed disc's track and says so.
    std::vector<uint8_t> b = ReadBytes(out / "02 - Audio - Track  2.WAV");
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    EXPECT_EQ(Le32(b, 40), b.size() - 44);
    std::vector<uint8_t> pcm = listed.Pcm(1);
    EXPECT_LT(b.size() - 44, pcm.size());
    EXPECT_TRUE(std::equal(b.begin() + 44, b.end(), pcm.begin()));
    ToolResult s = RunTool("sox --i -s " + Quoted(out / "02 - Audio - Track  2.WAV"));
    EXPECT_EQ(s.status, 0) << s.output;
}

TEST_F(DiscChange, CancelWhileABadBurstIsRetriedEndsAtOnceWithoutAnErrorBox) {
    Disc disc = MakeDisc("disc", {300, 450});
    UsedBefore();
    // Every read of the second track's second burst fails; waited out,
    // 999 reads with 999 ms before each retry take over 16 minutes.
    ProfileNumber("Advanced", "SecRetry", 999);
    ProfileNumber("Advanced", "SpinDelay", 999);
    ChildEnd e =
        Run("wait-items $cnr 2\n"
            "select-all $cnr\n"
            "click $write\n"
            "wait-text $sectors \"27/450\"\n"
            "click $dlg-cancel\n"
            "wait-gone $dlg\n"
            "check-gone msgbox\n"
            "close $frame\n",
            ImageDrive(disc, "fail=330-330:8:0"));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    EXPECT_EQ(FilesIn(out),
              (std::vector<std::string>{"01 - Audio - Track  1.WAV", "02 - Audio - Track  2.WAV"}));
    ExpectWholeWav(out / "01 - Audio - Track  1.WAV", disc.Pcm(0));
    std::vector<uint8_t> pcm = disc.Pcm(1);
    pcm.resize(27 * 2352);
    ExpectWholeWav(out / "02 - Audio - Track  2.WAV", pcm);
}

}  // namespace
}  // namespace e2e
