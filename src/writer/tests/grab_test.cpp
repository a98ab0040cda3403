// The grabbing engine writing WAV and RAW files from image drives: what the
// files hold (checked against the image and by sox), the bursts, aborts,
// read errors, the overwrite question and every early failure.
#include <gtest/gtest.h>

#include <cstring>

#include "writer_fixture.h"

using namespace wtest;

namespace {

// sox's sample count of a WAV file, or -1 when sox refuses it.
long SoxSamples(const fs::path& wav) {
    // Quoted keeps a path with blanks or shell characters one argument of the command line. The -s
    // option makes sox print the number of samples per channel and nothing else.
    ToolResult r = RunTool("sox --i -s " + Quoted(wav));
    if (r.status != 0) return -1;
    // Output that is no number comes back as 0, not -1. The callers expect counts above zero, so
    // either value fails their check.
    return std::strtol(r.output.c_str(), nullptr, 10);
}

// The header's two sizes.
void ExpectWavSizes(const std::vector<BYTE>& file, ULONG dataBytes) {
    // A failed ASSERT leaves this helper but not the test that called it. It keeps the memcpy
    // below from reading past the end of a short file.
    ASSERT_GE(file.size(), WAV_HEADER_SIZE);
    WavHeader h;
    std::memcpy(&h, file.data(), sizeof h);
    EXPECT_EQ(h.dataSize, dataBytes);
    // The RIFF size leaves out its own tag and size field, 8 bytes of the 44-byte header, so it is
    // the audio plus 36.
    EXPECT_EQ(h.riffSize, dataBytes + 36);
}

// Copies n bytes beginning at from. Nothing here checks the range, and iterators past the end are
// undefined behaviour, so a caller has to assert the size of the vector first, as the tests below
// do.
std::vector<BYTE> Bytes(const std::vector<BYTE>& v, size_t from, size_t n) {
    return std::vector<BYTE>(v.begin() + long(from), v.begin() + long(from + n));
}

struct DiscCase {
    const char* name;
    DiscSpec disc;
};

TEST_F(WriterTest, EveryTrackAsWavAndRawHoldsTheImagesAudio) {
    // Track lengths that are and are not multiples of the 27-sector burst,
    // a one-sector track, and discs whose track 1 starts late.
    const DiscCase cases[] = {
        {"track 1 at 00:02:00", Disc({Pattern(100), Pattern(61), Pattern(27), Pattern(1)})},
        {"a hidden track before track 1 at 00:05:00", Disc({Pattern(80), Pattern(53)}, 375)},
        {"track 1 at 01:00:07", Disc({Pattern(60), Pattern(45)}, 4507)},
    };
    // Numbers the cue files and, with the track index, the output names (d1t0, d1t1, d2t0). No
    // name comes up twice, so the overwrite question has no cause to appear and the check for no
    // boxes at the end can hold.
    int disc = 0;
    for (const DiscCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed ASSERT inside LoadDisc returns from LoadDisc alone. This wrapper ends the test
        // as well, before Track and Grab work on a disc that did not load.
        ASSERT_NO_FATAL_FAILURE(LoadDisc(c.disc, "", "disc" + std::to_string(++disc) + ".cue"));
        for (ULONG t = 0; t < CduState.trackCount; ++t) {
            SCOPED_TRACE("track index " + std::to_string(t));
            const CdTrackNode* node = Track(t);
            // endFrame is the frame after the last one, so the difference is the sector count
            // without adding 1. The one-sector track gives 1.
            const ULONG n = node->endFrame - node->startFrame;
            const std::vector<BYTE> audio = ImageFrames(node->startFrame, node->endFrame);
            const std::string name = "d" + std::to_string(disc) + "t" + std::to_string(t);

            ASSERT_EQ(Grab(t, GRAB_FORMAT_WAV, name), 0) << AllStatus();
            std::vector<BYTE> wav = ReadBytes(OutFile(name + ".WAV"));
            // For the 100-sector track this is 44 + 100 * 2352 = 235,244 bytes.
            ASSERT_EQ(wav.size(), WAV_HEADER_SIZE + size_t(n) * CDU_RAW_SECTOR);
            BYTE header[WAV_HEADER_SIZE];
            // The expected header comes from the engine's own function, so this shows that the
            // grab writes that header for n sectors. Whether its bytes are right is settled by the
            // fixed table in the next test.
            _CduMakeWavHeader(n, header);
            EXPECT_EQ(Bytes(wav, 0, WAV_HEADER_SIZE), std::vector<BYTE>(header, header + WAV_HEADER_SIZE));
            // Compared inside EXPECT_TRUE, because EXPECT_EQ would print the contents of both
            // vectors on a mismatch. The size assertion above keeps the slice inside the file.
            EXPECT_TRUE(Bytes(wav, WAV_HEADER_SIZE, audio.size()) == audio);
            // A sector holds 2352 / 4 = 588 stereo samples of 16 bits, so 100 sectors make 58,800.
            EXPECT_EQ(SoxSamples(OutFile(name + ".WAV")), long(n) * 588);

            ASSERT_EQ(Grab(t, GRAB_FORMAT_RAW, name), 0) << AllStatus();
            EXPECT_TRUE(ReadBytes(OutFile(name + ".RAW")) == audio);
        }
        _CduTerminate();
    }
    EXPECT_TRUE(g_seen.boxes.empty());
}

TEST_F(WriterTest, TheHeaderOfAWholeTrackIsTheFixedFormat) {
    BYTE h[WAV_HEADER_SIZE];
    // 1000 sectors are 2,352,000 bytes, a size that fills three bytes of each size field and so
    // shows a wrong byte order.
    ASSERT_EQ(_CduMakeWavHeader(1000, h), 0u);
    // Numbers are little-endian: 0x44 0xAC is 44,100 samples a second, 0x10 0xB1 2 is 176,400
    // bytes a second, and 4 is the bytes of one stereo sample.
    const BYTE want[WAV_HEADER_SIZE] = {'R', 'I', 'F',  'F',  0xA4, 0xE3, 0x23, 0x00, 'W',  'A',  'V',
                                        'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,    0,
                                        2,   0,   0x44, 0xAC, 0,    0,    0x10, 0xB1, 2,    0,    4,
                                        0,   16,  0,    'd',  'a',  't',  'a',  0x80, 0xE3, 0x23, 0x00};
    EXPECT_EQ(std::memcmp(h, want, sizeof want), 0);  // 2,352,036 and 2,352,000
}

// An enhanced CD ends its audio session with the gap before the data
// session, which the table counts to the last audio track and where no
// sector can be read. A data track in the same session has no such gap.
TEST_F(WriterTest, TheLastAudioTrackBeforeADataSessionEndsBeforeTheSessionGap) {
    // Both tracks of this disc are tried: the cut belongs to the last audio track, and the first
    // must stay whole. The 11410-sector track below is longer than the gap, so a cut made there by
    // mistake would still leave 10 sectors; the 300-sector one is shorter than the gap.
    const DiscSpec enhanced = Disc({Pattern(40), Pattern(300), InNextSession(Data(30))});
    struct Case {
        const char* name;
        DiscSpec disc;
        ULONG track;
        ULONG gap;  // frames left out at the end
    } cases[] = {
        {"an enhanced CD: the last audio track", enhanced, 1, 11400},
        {"an enhanced CD: the first track", enhanced, 0, 0},
        {"audio, audio, data in one session: the last audio track is whole",
         Disc({Pattern(40), Pattern(11410), Data(30)}), 1, 0},
        {"a short one too", Disc({Pattern(40), Pattern(300), Data(30)}), 1, 0},
        {"data, audio: mixed mode has no gap", Disc({Data(30), Pattern(50)}), 1, 0},
    };
    int disc = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(LoadDisc(c.disc, "", "disc" + std::to_string(++disc) + ".cue"));
        const CdTrackNode* node = Track(c.track);
        // The gap is taken off the end in the table, not off the image. With a gap of 0 the whole
        // track is expected.
        const ULONG end = node->endFrame - c.gap;
        const std::string name = "gap" + std::to_string(disc);
        ASSERT_EQ(Grab(c.track, GRAB_FORMAT_RAW, name), 0) << AllStatus();
        // The whole contents are compared, so a file that runs into the gap fails just as one that
        // stops too early does.
        EXPECT_TRUE(ReadBytes(OutFile(name + ".RAW")) == ImageFrames(node->startFrame, end));
        _CduTerminate();
    }
}

// Stops the grab once this many sectors are done.
std::atomic<ULONG> g_abortAt{0};
// The done count moves on in bursts, so the test is for reaching the mark, not for hitting it
// exactly. The return value is 0 either way: the stop is asked for through AbortWriteFlag alone.
LONG AbortingCallback(HWND, const GrabProgress* p) {
    if (p->done >= g_abortAt) AbortWriteFlag = 1;
    return 0;
}

TEST_F(WriterTest, AnAbortKeepsWhatWasWrittenAndTheWavHeaderSaysSo) {
    LoadDisc(Disc({Pattern(100)}));
    const CdTrackNode* node = Track(0);
    // Set during the callback before the third burst, which is still read;
    // the engine sees the flag before the fourth.
    g_abortAt = 54;
    // Three bursts of 27 sectors are on disk when the engine stops: 54 done at the callback that
    // sets the flag, plus the 27 read after it.
    const std::vector<BYTE> audio = ImageFrames(node->startFrame, node->startFrame + 81);

    EXPECT_EQ(Grab(0, GRAB_FORMAT_WAV, "a", 0, nullptr, AbortingCallback), ERR_CDU_CANCELLED);
    std::vector<BYTE> wav = ReadBytes(OutFile("a.WAV"));
    ASSERT_EQ(wav.size(), WAV_HEADER_SIZE + audio.size());
    // The header has to give the 81 sectors written and not the 100 of the track, or a player
    // would look for audio past the end of the file.
    ExpectWavSizes(wav, ULONG(audio.size()));
    EXPECT_TRUE(Bytes(wav, WAV_HEADER_SIZE, audio.size()) == audio);
    EXPECT_EQ(SoxSamples(OutFile("a.WAV")), 81 * 588);

    // The flag is still set from the first grab. Left so, the RAW grab would be cancelled before
    // it made a file, as the next test shows.
    AbortWriteFlag = 0;
    EXPECT_EQ(Grab(0, GRAB_FORMAT_RAW, "a", 0, nullptr, AbortingCallback), ERR_CDU_CANCELLED);
    EXPECT_TRUE(ReadBytes(OutFile("a.RAW")) == audio);
    EXPECT_TRUE(g_seen.boxes.empty());
    // A cancel in the middle of a track is told by the return code alone, with no box and no
    // status text.
    EXPECT_TRUE(g_seen.status.empty()) << AllStatus();
}

TEST_F(WriterTest, AnAbortBeforeTheGrabAsksNothingAndMakesNoFile) {
    LoadDisc(Disc({Pattern(30)}));
    // The path is relative, so it reaches the directory of OutFile only while the test's working
    // directory is the parent of out.
    std::ofstream("out/kept.WAV") << "old";
    // With Yes at hand, a question asked in spite of the flag would let the old file be replaced,
    // and the check of its contents would show it.
    answers_["File Exist"] = MBID_YES;
    AbortWriteFlag = 1;
    EXPECT_EQ(Grab(0, GRAB_FORMAT_WAV, "kept"), ERR_CDU_CANCELLED);
    EXPECT_EQ(Grab(0, GRAB_FORMAT_WAV, "new"), ERR_CDU_CANCELLED);
    EXPECT_TRUE(g_seen.boxes.empty());
    EXPECT_EQ(ReadBytes(OutFile("kept.WAV")), (std::vector<BYTE>{'o', 'l', 'd'}));
    EXPECT_FALSE(fs::exists(OutFile("new.WAV")));
}

// Each case puts a fault on sector 30 of a 100-sector track. The bursts cover sectors 0-26, 27-53
// and so on, so a lasting fault leaves the first burst, 27 sectors, in the file. A fault that
// passes within the retries leaves all 100.
TEST_F(WriterTest, ReadErrorsShowTheirBoxAndLeaveWhatWasRead) {
    struct Case {
        const char* name;
        APIRET code;
        uint32_t times;  // 0: always
        // Set as SK_ADVANCED_SECRETRY before the grab. Three retries do not get past a lasting
        // fault, while 20 are more than enough for one that fails twice.
        LONG secRetry;
        ULONG goodSectors;   // what the file then holds
        const char* reason;  // the box's description, none: no box
    } cases[] = {
        {"sector not found, plain read", 8, 0, 0, 27,
         "Sector not found:  The requested sector is not on the disc.\nData address cannot be found\nor if "
         "the "
         "minutes/seconds/frame address cannot be found."},
        {"sector not found on every retry", 8, 0, 3, 27,
         "Sector not found:  The requested sector is not on the disc.\nData address cannot be found\nor if "
         "the "
         "minutes/seconds/frame address cannot be found."},
        {"not ready", 2, 0, 20, 27,
         "Device not ready:  The drive is not ready, or the controller  does not respond."},
        {"busy is not one of the six", 13, 0, 20, 27, nullptr},
        {"two failures, then the retry reads it", 8, 2, 20, 100, nullptr},
    };
    answers_["Fatal Error"] = MBID_OK;
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes and status texts add up in g_seen, so what an earlier case showed would spoil the
        // box count of this one.
        g_seen = Seen{};
        LoadDisc(Disc({Pattern(100)}));
        SetNumber(SK_ADVANCED_SECRETRY, c.secRetry);
        // HSG sector 30 lies in the second burst.
        ASSERT_TRUE(os2::cdrom::InjectReadFault('E', {30, 30, c.code, c.times}));
        const CdTrackNode* node = Track(0);
        // A new name for each case keeps the overwrite question away, which would count as a box
        // too.
        const std::string name = "err" + std::to_string(++i);
        CduResult rc = Grab(0, GRAB_FORMAT_WAV, name);
        const bool complete = c.goodSectors == 100;
        // The grab returns the drive's own error code, 8, 2 or 13, unchanged.
        EXPECT_EQ(rc, complete ? 0 : CduResult(c.code));

        std::vector<BYTE> wav = ReadBytes(OutFile(name + ".WAV"));
        const std::vector<BYTE> audio = ImageFrames(node->startFrame, node->startFrame + c.goodSectors);
        // With 27 good sectors this is 44 + 63,504 = 63,548 bytes.
        ASSERT_EQ(wav.size(), WAV_HEADER_SIZE + audio.size());
        ExpectWavSizes(wav, ULONG(audio.size()));
        EXPECT_TRUE(Bytes(wav, WAV_HEADER_SIZE, audio.size()) == audio);
        EXPECT_EQ(SoxSamples(OutFile(name + ".WAV")), long(c.goodSectors) * 588);

        if (c.reason) {
            // Must be an ASSERT: the lines below index the first box, which is not there if the
            // list is empty.
            ASSERT_EQ(g_seen.boxes.size(), 1u);
            EXPECT_EQ(g_seen.boxes[0].text,
                      std::string("Fatal error on your CD-ROM (RIPWELL CD IMAGE DRIVE 1.0)\nDescription\n") +
                          c.reason);
            EXPECT_EQ(g_seen.boxes[0].id, 1000u);
            EXPECT_EQ(g_seen.boxes[0].owner, dialog_);
        } else {
            EXPECT_TRUE(g_seen.boxes.empty());
        }
        // The status text goes with each failed grab, also with code 13, which has no box. It must
        // be missing when the retry read the sector.
        EXPECT_EQ(StatusSaid("Fatal error. Drive RIPWELL CD IMAGE DRIVE 1.0 can not grabs the sectors"),
                  !complete)
            << AllStatus();
        _CduTerminate();
    }
}

TEST_F(WriterTest, AnExistingFileIsReplacedOnlyOnYes) {
    LoadDisc(Disc({Pattern(30)}));
    const CdTrackNode* node = Track(0);
    const std::string path = Os2Out() + "\\song.RAW";
    for (ULONG answer : {MBID_NO, MBID_YES}) {
        SCOPED_TRACE(answer == MBID_YES ? "Yes" : "No");
        g_seen = Seen{};
        // Written anew in each round, so both answers meet an old file with the same contents.
        std::ofstream(OutFile("song.RAW")) << "precious";
        answers_["File Exist"] = answer;
        CduResult rc = Grab(0, GRAB_FORMAT_RAW, "song");
        ASSERT_EQ(g_seen.boxes.size(), 1u);
        EXPECT_EQ(g_seen.boxes[0].text, "File " + path + " exist, Overwrite it?");
        EXPECT_EQ(g_seen.boxes[0].id, 1000u);
        EXPECT_EQ(g_seen.boxes[0].owner, dialog_);
        if (answer == MBID_YES) {
            EXPECT_EQ(rc, 0);
            EXPECT_TRUE(ReadBytes(OutFile("song.RAW")) == ImageFrames(node->startFrame, node->endFrame));
            EXPECT_TRUE(g_seen.status.empty()) << AllStatus();
        } else {
            EXPECT_EQ(rc, ERR_CDU_CANCELLED);
            EXPECT_EQ(ReadBytes(OutFile("song.RAW")),
                      (std::vector<BYTE>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
            EXPECT_EQ(g_seen.status,
                      std::vector<std::string>{"File " + path + " exist. User canceled acction"});
            // No progress was reported, so the question comes before the reading begins.
            EXPECT_TRUE(g_seen.progress.empty());
        }
    }
}

TEST_F(WriterTest, FailuresBeforeTheFileSayWhyAndWriteNothing) {
    struct Case {
        const char* name;
        std::string drives;  // OS2_CDROM form; %s is the disc
        // The drive is unsigned, so a stored -1 arrives as 0xFFFFFFFF and has to be refused as out
        // of range, just like drive 5.
        ULONG drive, track;
        std::function<void()> after;  // once the table is loaded
        CduResult result;
        std::string status;
    } cases[] = {
        {"no such drive",
         "image:%s",
         5,
         0,
         {},
         ERR_CDU_BAD_DRIVE,
         "Can not get inforation about CD-ROM (_CduGetCDROM rc=302)"},
        {"a stored -1 drive",
         "image:%s",
         0xFFFFFFFF,
         0,
         {},
         ERR_CDU_BAD_DRIVE,
         "Can not get inforation about CD-ROM (_CduGetCDROM rc=302)"},
        {"no such track",
         "image:%s",
         0,
         9,
         {},
         ERR_CDU_BAD_TRACK,
         "Can not get inforation about track 9 (_CduGetTrack rc=303)"},
        {"the table is another drive's",
         "image:%s;image:%s",
         1,
         0,
         {},
         ERR_CDU_NO_TOC,
         "Can not get inforation about track 0 (_CduGetTrack rc=306)"},
        {"no CD-DA", "image:%s?nocdda", 0, 0, {}, ERR_CDU_NO_CDDA, "Disk can not grab audio disks"},
        {"no disc", "image:%s", 0, 0, [] { os2::cdrom::RemoveDisc('E'); }, ERR_CDU_NO_DISC,
         "Fatal Error - No CD? (DosOpen rc=21 [cdutils at line 2219])"},
    };
    const std::string cue = MakeDisc(Disc({Pattern(30)}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_seen = Seen{};
        std::string spec = c.drives;
        // Puts the disc into each %s, twice for the case with two drives. The search starts from
        // the front every time, so a cue path that itself held %s would keep the loop running for
        // ever.
        for (size_t at; (at = spec.find("%s")) != std::string::npos;) spec.replace(at, 2, cue);
        ASSERT_EQ(os2::cdrom::ConfigureDrives(spec), "");
        ASSERT_EQ(_CduInit(), 0);
        // The table is always that of drive 0. This is what makes the grab from drive 1 fail,
        // although that drive holds the same disc.
        ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
        // Runs after the table is read, so the case without a disc gets as far as opening the
        // drive. The check is needed because calling an empty std::function throws.
        if (c.after) c.after();
        const std::string dir = Os2Out();
        // Calls the engine directly to pass the drive number of the case. The string dir is a
        // named variable so that the pointer from c_str() stays valid during the call.
        CduResult rc = OnWriterThread(
            [&] { return GrabTrackWav(c.drive, c.track, dir.c_str(), "x", WriteProgressCallback, dialog_); });
        EXPECT_EQ(rc, c.result);
        EXPECT_EQ(g_seen.status, std::vector<std::string>{c.status});
        EXPECT_TRUE(g_seen.progress.empty());
        EXPECT_FALSE(fs::exists(OutFile("x.WAV")));
        auto counters = os2::cdrom::QueryCounters('E');
        ASSERT_TRUE(counters.has_value());
        // A grab that fails early must not leave the door locked, or the user could not take the
        // disc out.
        EXPECT_FALSE(counters->doorLocked);
        _CduTerminate();
    }
}

TEST_F(WriterTest, APathThatDoesNotFitAndAFileThatCannotBeMadeAreReported) {
    LoadDisc(Disc({Pattern(30)}));
    // With the backslash and .RAW this makes 255 characters before the directory is added, which
    // takes it past the 260 that OS/2 allows for a path.
    const std::string longName(250, 'n');
    const std::string dir = Os2Out();
    CduResult rc = OnWriterThread(
        [&] { return GrabTrackRaw(0, 0, dir.c_str(), longName.c_str(), WriteProgressCallback, dialog_); });
    EXPECT_EQ(rc, CduResult(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(g_seen.status,
              std::vector<std::string>{"File name " + dir + "\\" + longName + ".RAW is too long"});

    g_seen = Seen{};
    // This directory is never made, so creating the file fails with the system's code 3, path not
    // found, which the status text carries.
    const std::string missing = dir + "\\missing";
    rc = OnWriterThread(
        [&] { return GrabTrackRaw(0, 0, missing.c_str(), "x", WriteProgressCallback, dialog_); });
    EXPECT_EQ(rc, ERR_CDU_NO_DISC);
    EXPECT_EQ(g_seen.status, std::vector<std::string>{"Can not create file " + missing + "\\x.RAW (rc=3)"});
    EXPECT_TRUE(g_seen.progress.empty());
    auto counters = os2::cdrom::QueryCounters('E');
    ASSERT_TRUE(counters.has_value());
    EXPECT_FALSE(counters->doorLocked);
    // Equal counts also catch a lock that was released twice, which the flag above would not show.
    EXPECT_EQ(counters->doorLocks, counters->doorUnlocks);
    // Holds the last path found under the output directory, a file under the writer's own
    // temporary name included. A path that is not empty fails the test and is printed with it.
    fs::path left;
    for (const auto& e : fs::recursive_directory_iterator(out_)) left = e.path();
    EXPECT_TRUE(left.empty()) << left;
}

}  // namespace
