// The drives as the program meets them: DosOpen of "E:", DosDevIOCtl with
// the packets of the CD-ROM driver, over disc images made by the writer.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "cdrom_test_util.h"
#include "kernel/clock.h"

using namespace cdtest;

namespace {

// Track 1 at 150 (100 frames), track 2 after a 30-frame PREGAP at 280
// (80 frames), a data track at 360 (50 frames), lead-out 410.
DiscSpec ThreeTrackDisc() {
    DiscSpec d;
    // Pattern(80, 30) puts 30 frames of pregap before the track's start, so the starts follow from
    // the lengths: 150 + 100 + 30 = 280, 280 + 80 = 360, and 360 + 50 = 410 for the lead-out.
    // Sector and frame numbers throughout the tests rest on this sum, so changing a length here
    // breaks them.
    d.tracks = {Pattern(100), Pattern(80, 30), Data(50)};
    return d;
}

// Track 1 at 00:05:00 (375) after a hidden track, track 2 at 435, lead-out 475.
DiscSpec LateTrackOneDisc() {
    DiscSpec d;
    d.tracks = {Pattern(60), Pattern(40)};
    // 00:05:00 is 5 * 75 = 375, which leaves frames 150 to 374 as the hidden track. The starts
    // move with it: 375 + 60 = 435 and 435 + 40 = 475.
    d.track1StartFrame = 375;
    return d;
}

// The vectors starts and controls run in parallel: index t describes track t + 1, so a new case
// needs an entry in both for each of its tracks. Starts and leadOut are absolute frames, in which
// sector 0 of the disc is frame 150.
struct TocCase {
    const char* name;
    DiscSpec disc;
    std::vector<uint32_t> starts;
    std::vector<uint8_t> controls;
    uint32_t leadOut;
};

TEST(DriveToc, ReportsLeadInDataTracksLeadOutAndLateTrackOne) {
    auto dir = TestDir();
    const TocCase cases[] = {
        {"three tracks with pregap and data", ThreeTrackDisc(), {150, 280, 360}, {0x00, 0x00, 0x40}, 410},
        {"late track 1", LateTrackOneDisc(), {375, 435}, {0x00, 0x00}, 475},
    };
    for (const TocCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The scope lives for one pass of the loop, so each case is asked of a drive configured
        // for its own disc, and the drive is gone before the next disc is written.
        DriveScope drives("image:" + MakeDisc(dir, c.disc));
        OpenDrive e;
        ASSERT_EQ(e.rc, NO_ERROR);
        DiscInfoData di{};
        ASSERT_EQ(e.DiscInfo(&di), 0u);
        EXPECT_EQ(di.lowestTrack, 1);
        EXPECT_EQ(di.highestTrack, c.starts.size());
        EXPECT_EQ(AbsFrame(di.leadOut), c.leadOut);
        EXPECT_EQ(di.leadOut.reserved, 0);
        for (size_t t = 0; t < c.starts.size(); ++t) {
            TrackInfoData ti{};
            ASSERT_EQ(e.TrackInfo(static_cast<uint8_t>(t + 1), &ti), 0u);
            EXPECT_EQ(AbsFrame(ti.start), c.starts[t]) << "track " << t + 1;
            EXPECT_EQ(ti.control, c.controls[t]) << "track " << t + 1;
        }
        TrackInfoData ti{};
        // Track numbers run from 1 to the highest track. The number just after the last one and
        // the number 0 are the two nearest wrong values, and both are refused as bad parameters,
        // not answered with the lead-out or the lead-in.
        EXPECT_EQ(e.TrackInfo(static_cast<uint8_t>(c.starts.size() + 1), &ti), kRcBadParameter);
        EXPECT_EQ(e.TrackInfo(0, &ti), kRcBadParameter);

        SigParm sig{{'C', 'D', '0', '1'}};
        uint32_t size = 0;
        ASSERT_EQ(Ioctl(e.h, kCatCdrom, kCdVolumeSize, &sig, sizeof sig, &size, sizeof size), 0u);
        // The volume size counts sectors from sector 0, not absolute frames, hence the 150 taken
        // off: 410 gives 260 and 475 gives 325. The hidden track before a late track 1 is part of
        // the size.
        EXPECT_EQ(size, c.leadOut - 150);
    }
}

TEST(DriveRead, ReadLongDeliversTheFramesTheTocNames) {
    auto dir = TestDir();
    DriveScope drives("image:" + MakeDisc(dir, LateTrackOneDisc()));
    OpenDrive e;
    ASSERT_EQ(e.rc, NO_ERROR);
    std::vector<uint8_t> buf;
    // HSG sector s is absolute frame s + 150, whatever track 1's start.
    ASSERT_EQ(e.ReadHsg(375 - 150, 3, &buf), 0u);
    // PatternBytes takes the track, the absolute frame of the first sector and the number of
    // sectors, while ReadHsg takes a sector number; the two differ by 150 for the same place on
    // the disc.
    EXPECT_EQ(buf, PatternBytes(1, 375, 3));
    // 435 - 150 + 39 is sector 324, absolute frame 474: the last one before the lead-out at 475,
    // so the read must succeed right up to the end of the disc.
    ASSERT_EQ(e.ReadHsg(435 - 150 + 39, 1, &buf), 0u);
    EXPECT_EQ(buf, PatternBytes(2, 474, 1));
    // Sector 0 lies in the hidden track before track 1.
    ASSERT_EQ(e.ReadHsg(0, 2, &buf), 0u);
    // The hidden track's frames carry the pattern of track number 0, and they count up from frame
    // 150 like those of other tracks.
    EXPECT_EQ(buf, PatternBytes(0, 150, 2));

    // Red Book addressing names the same frames.
    ReadLongParm p{{'C', 'D', '0', '1'}, kAddrRedBook, 2, 0, 0, 0, 0};
    // Frame 436 is 5 seconds and 61 frames, so this is the address 00:05:61. The packet has one
    // four-byte start field for both ways of addressing; the Red Book form is copied into it byte
    // for byte, as the mode field tells the driver how to read those bytes.
    RedBookAddr at = ToRedBook(436);
    std::memcpy(&p.start, &at, 4);
    buf.assign(2 * kRawSectorBytes, 0);
    ASSERT_EQ(Ioctl(e.h, kCatCdrom, kCdReadLong, &p, sizeof p, buf.data(), static_cast<ULONG>(buf.size())),
              0u);
    EXPECT_EQ(buf, PatternBytes(2, 436, 2));
}

TEST(DriveRead, PregapIsSilenceAndTheDataTrackIsRaw) {
    auto dir = TestDir();
    DriveScope drives("image:" + MakeDisc(dir, ThreeTrackDisc()));
    OpenDrive e;
    std::vector<uint8_t> buf;
    // Sector 100 is absolute frame 250, and 30 sectors take the read to frame 279. That is exactly
    // the pregap between track 1 and track 2, so no byte of either track may show up in it.
    ASSERT_EQ(e.ReadHsg(250 - 150, 30, &buf), 0u);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == 0; }));
    // Frame 249 is the last of track 1. Reading it on its own shows that the silence starts at 250
    // and does not swallow the end of the track.
    ASSERT_EQ(e.ReadHsg(249 - 150, 1, &buf), 0u);
    EXPECT_EQ(buf, PatternBytes(1, 249, 1));
    ASSERT_EQ(e.ReadHsg(360 - 150, 1, &buf), 0u);
    // A raw data sector opens with this sync mark of 12 bytes, then three bytes of address and one
    // of mode. Finding it at offset 0 shows that the data track is delivered as whole 2352-byte
    // sectors and not as user data alone.
    const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(std::memcmp(buf.data(), sync, 12), 0);
    EXPECT_EQ(buf[12], 0x00);  // minute 0, BCD
    EXPECT_EQ(buf[13], 0x04);  // 360 = 00:04:60
    EXPECT_EQ(buf[14], 0x60);
}

TEST(DriveRead, RefusesBadPacketsAndSectorsPastTheLeadOut) {
    auto dir = TestDir();
    DriveScope drives("image:" + MakeDisc(dir, ThreeTrackDisc()));
    OpenDrive e;
    // One READ LONG packet with the two lengths given to the driver. The lead-out at 410 makes
    // sector 259 the last readable one. The lengths sit right at their limits: 14 is the full
    // parameter packet and 13 is one byte short; two sectors need 2 * 2352 = 4704 bytes, so 4703
    // is one too few.
    struct Case {
        const char* name;
        ReadLongParm parm;
        ULONG parmLen;
        ULONG dataLen;
        APIRET expect;
    } cases[] = {
        {"last sector", {{'C', 'D', '0', '1'}, 0, 1, 259, 0, 0, 0}, 14, 2352, 0},
        {"lead-out", {{'C', 'D', '0', '1'}, 0, 1, 260, 0, 0, 0}, 14, 2352, kRcSectorNotFound},
        {"runs into the lead-out", {{'C', 'D', '0', '1'}, 0, 2, 259, 0, 0, 0}, 14, 4704, kRcSectorNotFound},
        {"no sectors", {{'C', 'D', '0', '1'}, 0, 0, 0, 0, 0, 0}, 14, 2352, kRcBadParameter},
        {"data packet too small", {{'C', 'D', '0', '1'}, 0, 2, 0, 0, 0, 0}, 14, 4703, kRcBadParameter},
        {"no signature", {{'C', 'D', '0', '2'}, 0, 1, 0, 0, 0, 0}, 14, 2352, kRcBadParameter},
        {"short parameter packet", {{'C', 'D', '0', '1'}, 0, 1, 0, 0, 0, 0}, 13, 2352, kRcBadParameter},
        {"addressing mode 2", {{'C', 'D', '0', '1'}, 2, 1, 0, 0, 0, 0}, 14, 2352, kRcBadParameter},
    };
    for (auto& c : cases) {
        // The buffer is 16 bytes longer than the length the driver is told. These guard bytes
        // start as 0xEE, so a write beyond dataLen changes at least one of them unless it happens
        // to write the same value.
        std::vector<uint8_t> buf(c.dataLen + 16, 0xEE);
        EXPECT_EQ(Ioctl(e.h, kCatCdrom, kCdReadLong, &c.parm, c.parmLen, buf.data(), c.dataLen), c.expect)
            << c.name;
        // Nothing is written past the packet the caller gave.
        EXPECT_TRUE(std::all_of(buf.end() - 16, buf.end(), [](uint8_t b) { return b == 0xEE; })) << c.name;
    }
    // An unknown function is recognised before its packets matter: with no packets at all the
    // answer is still the unknown command code and not the bad parameter one.
    EXPECT_EQ(Ioctl(e.h, kCatCdrom, 0x7F, nullptr, 0, nullptr, 0), kRcUnknownCommand);
}

TEST(DriveImage, SingleBinFilePerTrackAndWaveFilesReadAlike) {
    auto dir = TestDir();
    const discwriter::FileLayout layouts[] = {discwriter::FileLayout::SingleBin,
                                              discwriter::FileLayout::BinPerTrack,
                                              discwriter::FileLayout::WavPerTrack};
    for (auto layout : layouts) {
        SCOPED_TRACE(static_cast<int>(layout));
        DiscSpec d = ThreeTrackDisc();
        d.layout = layout;
        // Each layout writes its files to a directory of its own, so one pass cannot read a track
        // file left over by the pass before.
        fs::path sub = dir / std::to_string(static_cast<int>(layout));
        fs::create_directories(sub);
        DriveScope drives("image:" + MakeDisc(sub, d));
        OpenDrive e;
        TrackInfoData ti{};
        ASSERT_EQ(e.TrackInfo(2, &ti), 0u);
        EXPECT_EQ(AbsFrame(ti.start), 280u);
        ASSERT_EQ(e.TrackInfo(3, &ti), 0u);
        // The control byte comes from the sheet's track type and so must survive each layout,
        // including the one that stores its tracks as WAVE files.
        EXPECT_EQ(ti.control, 0x40);
        std::vector<uint8_t> buf;
        // Across the end of track 1's file, the pregap and into track 2.
        ASSERT_EQ(e.ReadHsg(248 - 150, 27, &buf), 0u);
        std::vector<uint8_t> expect = PatternBytes(1, 248, 2);
        expect.resize(32 * kRawSectorBytes, 0);
        auto t2 = PatternBytes(2, 280, 2);
        expect.insert(expect.end(), t2.begin(), t2.end());
        expect.resize(27 * kRawSectorBytes);
        EXPECT_EQ(buf, std::vector<uint8_t>(expect.begin(), expect.end()));
    }
}

// A WAVE file whose data chunk follows a LIST chunk and whose last frame
// is short: the samples start after the LIST chunk, the rest is silence.
TEST(DriveImage, WaveDataChunkIsFoundBehindOtherChunks) {
    auto dir = TestDir();
    std::vector<uint8_t> pcm = PatternBytes(7, 0, 3);
    // Three frames are 3 * 2352 = 7056 bytes; without the last 100 there are 6956. The last frame
    // is thus incomplete, which is the case under test.
    pcm.resize(pcm.size() - 100);
    // RIFF stores its sizes with the lowest byte first, so the value is written byte by byte and
    // the result does not depend on the byte order of the machine.
    auto put32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows the size field itself: 4 for WAVE, 8 + 16 = 24 for the fmt
    // chunk, 8 + 6 = 14 for the LIST chunk with its padding, 8 for the header of the data chunk,
    // then the samples. Here that is 50 + 6956 = 7006.
    put32(wav, static_cast<uint32_t>(4 + 24 + 14 + 8 + pcm.size()));
    for (char c : std::string("WAVEfmt ")) wav.push_back(static_cast<uint8_t>(c));
    put32(wav, 16);
    // The format of CD audio: PCM, 2 channels, 44100 samples a second (0xAC44), 176400 bytes a
    // second (0x2B110), 4 bytes for a sample of both channels, 16 bits.
    const uint8_t fmt[16] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    wav.insert(wav.end(), fmt, fmt + 16);
    for (char c : std::string("LIST")) wav.push_back(static_cast<uint8_t>(c));
    put32(wav, 5);  // odd size: padded to 6
    // The last 0 is the padding byte. It is not counted in the chunk size of 5, so a reader that
    // skips just 5 bytes lands on it and misses the data chunk that begins one byte later.
    wav.insert(wav.end(), {'I', 'N', 'F', 'O', 'x', 0});
    for (char c : std::string("data")) wav.push_back(static_cast<uint8_t>(c));
    put32(wav, static_cast<uint32_t>(pcm.size()));
    wav.insert(wav.end(), pcm.begin(), pcm.end());
    {
        // Both streams are temporaries that are closed at the end of their statement, so the files
        // are complete on disk before the drive is configured from them.
        std::ofstream(dir / "t.wav", std::ios::binary).write(reinterpret_cast<char*>(wav.data()), wav.size());
        std::ofstream(dir / "t.cue")
            << "TITLE \"x\"\nFILE \"t.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    }
    DriveScope drives("image:" + (dir / "t.cue").string());
    OpenDrive e;
    DiscInfoData di{};
    ASSERT_EQ(e.DiscInfo(&di), 0u);
    // 150 + 3: the incomplete third frame counts as a whole one. Rounding down would give 152 and
    // lose the samples that are there.
    EXPECT_EQ(AbsFrame(di.leadOut), 153u);
    std::vector<uint8_t> buf;
    ASSERT_EQ(e.ReadHsg(0, 3, &buf), 0u);
    // The expected bytes are the shortened samples filled up with zeros to 7056, so the test
    // checks both the offset of the first sample and the 100 bytes of silence at the end.
    pcm.resize(3 * kRawSectorBytes, 0);
    EXPECT_EQ(buf, pcm);
}

TEST(DriveImage, AFileCutShortAfterTheDiscWentInIsAReadErrorWithItsReason) {
    // The file holds track 1 (frames 0-99), track 2 (100-179) and the data
    // track (180-229); cut to 150 frames, absolute frame 330 is gone.
    auto dir = TestDir();
    DriveScope drives("image:" + MakeDisc(dir, ThreeTrackDisc()));
    // The order matters: the drive has already taken in the disc at its full length, and only then
    // does the file shrink. The PREGAP is not stored in the file, so absolute frame 330, which is
    // 50 frames into track 2, is file frame 100 + 50 = 150, the first one cut off.
    fs::resize_file(dir / "disc.bin", 150 * kRawSectorBytes);
    DiagLines diag;
    OpenDrive e;
    std::vector<uint8_t> buf;
    const std::vector<std::string> reason = {"cdrom: read: the file is shorter than when the disc went in (" +
                                             (dir / "disc.bin").string() + ")"};
    EXPECT_EQ(e.ReadHsg(330 - 150, 1, &buf), kRcSectorNotFound);
    // The same failure again returns the same code but adds no second line to the diagnostics, so
    // a program that keeps trying does not flood them.
    EXPECT_EQ(e.ReadHsg(330 - 150, 1, &buf), kRcSectorNotFound);
    EXPECT_EQ(diag.Take(), reason) << "once while the reads keep failing";
    // A successful read ends the run of failures. After it the next failure counts as new and is
    // reported once more. Sector 0 still lies within the 150 frames that are left.
    ASSERT_EQ(e.ReadHsg(0, 1, &buf), 0u);
    EXPECT_EQ(buf, PatternBytes(1, 150, 1));
    EXPECT_EQ(e.ReadHsg(330 - 150, 1, &buf), kRcSectorNotFound);
    EXPECT_EQ(diag.Take(), reason) << "again after a read that worked";
}

TEST(DriveFaults, FailingSectorsAnswerTheirCodeThenSucceed) {
    auto dir = TestDir();
    std::string cue = MakeDisc(dir, ThreeTrackDisc());
    // The same fault from the test API and from an OS2_CDROM option.
    for (bool fromOption : {false, true}) {
        SCOPED_TRACE(fromOption ? "option" : "api");
        // The option reads first-last:code:times, and its four numbers are the same, in the same
        // order, as those given to InjectReadFault below: sectors 10 to 12 fail with code 8 for
        // two reads.
        DriveScope drives("image:" + cue + (fromOption ? "?fail=10-12:8:2" : ""));
        if (!fromOption) {
            ASSERT_TRUE(InjectReadFault('E', {10, 12, 8, 2}));
        }
        OpenDrive e;
        std::vector<uint8_t> buf;
        EXPECT_EQ(e.ReadHsg(0, 10, &buf), 0u);  // ends just before the range
        // A read fails if any of its sectors lies in the range, even though this one starts at 5,
        // before it. It uses up one of the two failures, whatever the number of sectors it
        // touches.
        EXPECT_EQ(e.ReadHsg(5, 27, &buf), kRcSectorNotFound);
        // Sector 12 is the last of the range and still belongs to it. This is the second failure,
        // so the next read over the same sectors succeeds.
        EXPECT_EQ(e.ReadHsg(12, 1, &buf), kRcSectorNotFound);
        ASSERT_EQ(e.ReadHsg(5, 27, &buf), 0u);
        EXPECT_EQ(buf, PatternBytes(1, 155, 27));
        auto c = QueryCounters('E');
        ASSERT_TRUE(c);
        // Requests count whether they succeed or fail, while sectors count only for reads that
        // succeeded: 10 from the first and 27 from the last make 37. A failed read adds none, not
        // even for the sectors before the faulty one.
        EXPECT_EQ(c->readRequests, 4u);
        EXPECT_EQ(c->failedReads, 2u);
        EXPECT_EQ(c->sectorsRead, 37u);
    }
}

TEST(DriveFaults, EveryTimeFaultAndOtherCodes) {
    auto dir = TestDir();
    // Two faults are joined by an ampersand. A times value of 0 means that the fault never wears
    // out, so sector 50 fails on each read until the faults are cleared, while the fault on 60-61
    // is gone after one read.
    DriveScope drives("image:" + MakeDisc(dir, ThreeTrackDisc()) + "?fail=50-50:16:0&fail=60-61:2:1");
    OpenDrive e;
    std::vector<uint8_t> buf;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e.ReadHsg(50, 1, &buf), kRcUncertainMedia);
    EXPECT_EQ(e.ReadHsg(61, 1, &buf), kRcNotReady);
    EXPECT_EQ(e.ReadHsg(61, 1, &buf), 0u);
    // Clearing is the only step between the failing reads of sector 50 and the one that succeeds;
    // the fault had no count that could have run out.
    ASSERT_TRUE(ClearFaults('E'));
    EXPECT_EQ(e.ReadHsg(50, 1, &buf), 0u);
}

TEST(DriveFaults, BusyDriveAnswers13ButReportsItsStatus) {
    auto dir = TestDir();
    DriveScope drives("image:" + MakeDisc(dir, ThreeTrackDisc()) + "?busy");
    OpenDrive e;
    ASSERT_EQ(e.rc, NO_ERROR);
    // The packets are valid, so the busy code can only come from the state of the drive. The play
    // request covers sectors 0 to 100, well within the disc.
    PlayParm play{{'C', 'D', '0', '1'}, kAddrHsg, 0, 100};
    SigParm stop{{'C', 'D', '0', '1'}};
    std::vector<uint8_t> buf;
    EXPECT_EQ(Ioctl(e.h, kCatAudio, kAudioStop, &stop, sizeof stop, nullptr, 0), kRcBusy);
    EXPECT_EQ(Ioctl(e.h, kCatAudio, kAudioPlay, &play, sizeof play, nullptr, 0), kRcBusy);
    EXPECT_EQ(e.ReadHsg(0, 1, &buf), kRcBusy);
    uint32_t st = 0;
    EXPECT_EQ(e.Status(&st), 0u);
    // The play that was refused as busy must not have started. The status request gets through
    // because it is how a program learns about a drive that is occupied.
    EXPECT_FALSE(st & kStPlaying);
    ASSERT_TRUE(SetBusy('E', 0));
    EXPECT_EQ(Ioctl(e.h, kCatAudio, kAudioStop, &stop, sizeof stop, nullptr, 0), 0u);
}

// A held read waits, in real time, until a hold past its sectors or none
// lets it go; reads that end before the held sector pass, the drive
// answers other requests meanwhile, and a re-configuration ends it.
TEST(DriveFaults, AHoldKeepsTheReadsThatReachItsSectorUntilItIsLifted) {
    auto dir = TestDir();
    DriveScope drives("image:" + MakeDisc(dir, ThreeTrackDisc()));
    // The number of reads waiting at this moment. It falls back to zeroed counters when there is
    // no drive E, so the lambda can be called whatever the drives are configured to be.
    auto heldReads = [] { return QueryCounters('E').value_or(DriveCounters{}).heldReads; };
    // Polls until a read is held or the reader has finished. Without the check of done, a read
    // that is wrongly let through would leave the loop spinning forever instead of failing the
    // test.
    auto waitUntilHeld = [&](const std::atomic<bool>& done) {
        while (heldReads() == 0 && !done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return heldReads() == 1;
    };
    OpenDrive e;
    ASSERT_EQ(e.rc, NO_ERROR);
    ASSERT_TRUE(HoldReads('E', 10));
    std::vector<uint8_t> before;
    EXPECT_EQ(e.ReadHsg(0, 10, &before), 0u) << "sectors 0 to 9 end before the hold";
    std::atomic<bool> done{false};
    // rc is a plain variable shared with the reader threads. That is sound only because the main
    // thread looks at it after join; done, which is looked at while a thread still runs, has to be
    // atomic. The value 99 stands for a read that has not answered.
    APIRET rc = 99;
    std::thread reader([&] {
        std::vector<uint8_t> buf;
        rc = e.ReadHsg(5, 10, &buf);  // sectors 5 to 14
        done = true;
    });
    ASSERT_TRUE(waitUntilHeld(done)) << "the read reaching sector 10 went on";
    uint32_t st = 0;
    EXPECT_EQ(e.Status(&st), 0u);
    // The hold moves while the read is waiting. The read covers sectors 5 to 14, so a hold at 14
    // still catches its last sector; a hold at 15 lies past it and lets it go.
    ASSERT_TRUE(HoldReads('E', 14));
    EXPECT_TRUE(waitUntilHeld(done)) << "a hold at its last sector let it go";
    EXPECT_FALSE(done);
    ASSERT_TRUE(HoldReads('E', 15));
    reader.join();
    EXPECT_EQ(rc, 0u);
    EXPECT_EQ(heldReads(), 0u);

    ASSERT_TRUE(HoldReads('E', 0));
    // The flag must be reset before the next thread starts. Left true from the read before, it
    // would end the polling at once, perhaps before the new read is held.
    done = false;
    std::thread second([&] {
        std::vector<uint8_t> buf;
        rc = e.ReadHsg(0, 1, &buf);
        done = true;
    });
    ASSERT_TRUE(waitUntilHeld(done));
    // An empty value lifts the hold altogether. A hold at 0 cannot be escaped by any read, because
    // none ends before sector 0.
    ASSERT_TRUE(HoldReads('E', std::nullopt));
    second.join();
    EXPECT_EQ(rc, 0u);

    ASSERT_TRUE(HoldReads('E', 0));
    done = false;
    std::thread third([&] {
        std::vector<uint8_t> buf;
        rc = e.ReadHsg(0, 1, &buf);
        done = true;
    });
    ASSERT_TRUE(waitUntilHeld(done));
    // Replacing the configuration wakes the waiting read with an error. Otherwise the thread would
    // wait for a drive that nobody can release any more, and the join below would never return.
    ASSERT_EQ(ConfigureDrives("none"), "");
    third.join();
    EXPECT_EQ(rc, kRcDriveNotReady) << "the drive has gone from under the read";
}

TEST(DriveFaults, NoDiscAndNoCdda) {
    auto dir = TestDir();
    std::string cue = MakeDisc(dir, ThreeTrackDisc());
    {
        DriveScope drives("image:" + cue + "?nodisc");
        HFILE h;
        // Without a disc the open itself fails, so a program cannot get a handle to an empty drive
        // this way. The rest of the block mounts a disc first, opens the drive, and only then
        // takes the disc out.
        EXPECT_EQ(OpenDevice("E:", &h), ERROR_NOT_READY);
        ASSERT_EQ(MountImage('E', cue), "");
        OpenDrive e;
        ASSERT_EQ(e.rc, NO_ERROR);
        // The disc goes while the handle is open.
        ASSERT_TRUE(RemoveDisc('E'));
        uint32_t st = 0;
        ASSERT_EQ(e.Status(&st), 0u);
        // The status still answers without a disc and tells an empty drive from an open one:
        // RemoveDisc empties the drive but does not open its tray, so only the first of the two
        // bits is set.
        EXPECT_TRUE(st & kStNoDisc);
        EXPECT_FALSE(st & kStDoorOpen);
        std::vector<uint8_t> buf;
        // The same missing disc has two codes, depending on the request: the read answers
        // kRcNotReady and the disc info kRcDriveNotReady. Programs may tell them apart, so the two
        // must not be merged.
        EXPECT_EQ(e.ReadHsg(0, 1, &buf), kRcNotReady);
        DiscInfoData di;
        EXPECT_EQ(e.DiscInfo(&di), kRcDriveNotReady);
    }
    {
        DriveScope drives("image:" + cue + "?nocdda");
        OpenDrive e;
        uint32_t st = 0;
        ASSERT_EQ(e.Status(&st), 0u);
        EXPECT_FALSE(st & kStCdda);
        EXPECT_FALSE(st & kStNoDisc);
        std::vector<uint8_t> buf;
        // A drive that cannot deliver raw sectors treats READ LONG as a command it does not know,
        // although the disc is present. The status bit kStCdda announces this beforehand, and both
        // change together when the ability is given back on the same handle.
        EXPECT_EQ(e.ReadHsg(0, 1, &buf), kRcUnknownCommand);
        ASSERT_TRUE(SetNoCdda('E', false));
        ASSERT_EQ(e.Status(&st), 0u);
        EXPECT_TRUE(st & kStCdda);
    }
}

TEST(DriveFaults, SlowDriveWaitsOnThePlatformClock) {
    auto dir = TestDir();
    DriveScope drives("image:" + MakeDisc(dir, ThreeTrackDisc()) + "?slow=400");
    // With the virtual clock time stands still until the test moves it. The delay of 400 ms can
    // then be checked to the millisecond, and the test does not really wait.
    os2::kernel::ClockUseVirtual(1000);
    {
        OpenDrive e;
        std::atomic<bool> done{false};
        APIRET rc = 99;
        std::thread reader([&] {
            std::vector<uint8_t> buf;
            rc = e.ReadHsg(0, 1, &buf);
            done = true;
        });
        // While the read waits, its drive still answers other requests.
        uint32_t st = 0;
        EXPECT_EQ(e.Status(&st), 0u);
        // Waits until one thread sleeps on the clock and gives false if the read finished instead.
        // This must come before the clock is advanced: time that passes before the read has begun
        // to wait would not count toward its delay.
        auto waits = [&] { return os2::kernel::ClockAwaitWaiters(1, [&] { return done.load(); }); };
        ASSERT_TRUE(waits());
        // After 399 ms the read must still be waiting, and one more millisecond releases it: 1000
        // + 399 + 1 = 1400.
        os2::kernel::ClockAdvanceMs(399);
        EXPECT_TRUE(waits()) << "the read ended before its delay";
        os2::kernel::ClockAdvanceMs(1);
        reader.join();
        EXPECT_EQ(rc, 0u);
        EXPECT_EQ(os2::kernel::ClockNowMs(), 1400);
    }
    // The clock belongs to the whole process, so a virtual one left in place would stop time for
    // the tests that run after this one.
    os2::kernel::ClockUseReal();
}

TEST(DriveDoor, LockOutlivesTheHandleAndHoldsTheTray) {
    auto dir = TestDir();
    DriveScope drives("image:" + MakeDisc(dir, ThreeTrackDisc()));
    {
        // The handle closes at the end of this block. The next block opens another one to see that
        // the lock is a state of the drive and not of the handle that set it.
        OpenDrive e;
        ASSERT_EQ(e.DoorLock(1), 0u);
    }
    {
        OpenDrive e;
        uint32_t st = 0;
        ASSERT_EQ(e.Status(&st), 0u);
        EXPECT_FALSE(st & kStDoorUnlocked);
    }
    // Command 2 ejects and command 3 loads. The locked door refuses the eject before anything
    // moves, which the tray state on the next line confirms.
    EXPECT_EQ(UnitRequest(kDiskEjectLoad, 2, 'E'), kRcDriveLocked);
    EXPECT_FALSE(QueryCounters('E')->trayOpen);
    {
        OpenDrive e;
        ASSERT_EQ(e.DoorLock(0), 0u);
        uint32_t st = 0;
        ASSERT_EQ(e.Status(&st), 0u);
        EXPECT_TRUE(st & kStDoorUnlocked);
        // DoorLock knows only 0 and 1. The refused value 2 changes nothing and is not counted
        // either, as the single unlock in the counters at the end shows.
        EXPECT_EQ(e.DoorLock(2), kRcBadParameter);
    }
    EXPECT_EQ(UnitRequest(kDiskEjectLoad, 2, 'E'), 0u);
    auto c = QueryCounters('E');
    EXPECT_TRUE(c->trayOpen);
    // While the tray is open the drive reports no disc, even though the disc still lies in it, and
    // opening the drive fails as it does for an empty one.
    EXPECT_FALSE(c->discPresent);
    HFILE h;
    EXPECT_EQ(OpenDevice("E:", &h), ERROR_NOT_READY);
    // Loading closes the tray; the disc is still in it.
    EXPECT_EQ(UnitRequest(kDiskEjectLoad, 3, 'E'), 0u);
    OpenDrive e;
    EXPECT_EQ(e.rc, NO_ERROR);
    c = QueryCounters('E');
    EXPECT_EQ(c->doorLocks, 1u);
    EXPECT_EQ(c->doorUnlocks, 1u);
    // Only the eject that moved the tray counts. The earlier one, refused by the lock, left no
    // trace in the counters.
    EXPECT_EQ(c->ejects, 1u);
    EXPECT_EQ(c->loads, 1u);
}

// Only a tray that an eject opened moves on a load; a load of a shut tray,
// with a disc or without, is refused and counts as no load.
TEST(DriveDoor, ALoadClosesOnlyATrayThatIsOpen) {
    auto dir = TestDir();
    const std::string cue = MakeDisc(dir, ThreeTrackDisc());
    {
        DriveScope drives("image:" + cue);
        EXPECT_EQ(UnitRequest(kDiskEjectLoad, 3, 'E'), kRcGeneralFailure);
        EXPECT_EQ(QueryCounters('E')->loads, 0u);
        ASSERT_EQ(UnitRequest(kDiskEjectLoad, 2, 'E'), 0u);
        EXPECT_EQ(UnitRequest(kDiskEjectLoad, 3, 'E'), 0u);
        EXPECT_EQ(UnitRequest(kDiskEjectLoad, 3, 'E'), kRcGeneralFailure) << "closed by the load before";
        auto c = QueryCounters('E');
        EXPECT_EQ(c->loads, 1u);
        EXPECT_FALSE(c->trayOpen);
        EXPECT_TRUE(c->discPresent);
        // A disc put in by the test control closes the tray with it.
        ASSERT_EQ(UnitRequest(kDiskEjectLoad, 2, 'E'), 0u);
        ASSERT_EQ(MountImage('E', cue), "");
        EXPECT_EQ(UnitRequest(kDiskEjectLoad, 3, 'E'), kRcGeneralFailure);
    }
    DriveScope empty("image:" + cue + "?nodisc");
    EXPECT_EQ(UnitRequest(kDiskEjectLoad, 3, 'E'), kRcGeneralFailure);
    ASSERT_EQ(UnitRequest(kDiskEjectLoad, 2, 'E'), 0u);
    EXPECT_EQ(UnitRequest(kDiskEjectLoad, 3, 'E'), 0u);
    // Closing the tray of an empty drive succeeds, since the tray did move, but it does not make a
    // disc appear.
    EXPECT_FALSE(QueryCounters('E')->discPresent);
}

TEST(DriveDoor, VolumeLockBelongsToOneHandle) {
    auto dir = TestDir();
    DriveScope drives("image:" + MakeDisc(dir, ThreeTrackDisc()));
    uint8_t zero = 0;
    {
        // Both handles are open at the same time, so the refusal shows that the lock belongs to
        // one handle and not to the program. Closing them ends the lock, unlike the door lock, and
        // the handle opened after the block can take it.
        OpenDrive a, b;
        EXPECT_EQ(Ioctl(a.h, kCatDisk, kDiskLockVolume, &zero, 1, nullptr, 0), 0u);
        EXPECT_EQ(Ioctl(b.h, kCatDisk, kDiskLockVolume, &zero, 1, nullptr, 0), kRcDriveLocked);
    }
    OpenDrive c;
    EXPECT_EQ(Ioctl(c.h, kCatDisk, kDiskLockVolume, &zero, 1, nullptr, 0), 0u);
}

TEST(DrivePlay, PlayMovesTheHeadWithTheClockAndEnds) {
    auto dir = TestDir();
    DriveScope drives("image:" + MakeDisc(dir, ThreeTrackDisc()));
    os2::kernel::ClockUseVirtual(0);
    OpenDrive e;
    PlayParm play{{'C', 'D', '0', '1'}, kAddrRedBook, 0, 0};
    // The play covers frames 280 to 360, which is track 2 with its 80 frames. At 75 frames a
    // second it lasts a little over one second, so the first step of the clock lands inside it and
    // the second beyond it.
    RedBookAddr from = ToRedBook(280), to = ToRedBook(360);
    std::memcpy(&play.start, &from, 4);
    std::memcpy(&play.end, &to, 4);
    ASSERT_EQ(Ioctl(e.h, kCatAudio, kAudioPlay, &play, sizeof play, nullptr, 0), 0u);
    auto head = [&] {
        // The packet is built by hand: four bytes of signature, the way of addressing, and two
        // bytes of zero. The addressing byte decides the form of the answer, here a Red Book
        // address and further down a sector number.
        uint8_t parm[7] = {'C', 'D', '0', '1', kAddrRedBook, 0, 0};
        RedBookAddr at{};
        EXPECT_EQ(Ioctl(e.h, kCatCdrom, kCdHeadLocation, parm, sizeof parm, &at, sizeof at), 0u);
        return AbsFrame(at);
    };
    uint32_t st = 0;
    ASSERT_EQ(e.Status(&st), 0u);
    EXPECT_TRUE(st & kStPlaying);
    EXPECT_EQ(head(), 280u);
    os2::kernel::ClockAdvanceMs(1000);
    // 1000 ms at 75 frames a second: 280 + 75 = 355.
    EXPECT_EQ(head(), 355u);
    os2::kernel::ClockAdvanceMs(1000);
    // Another second would carry the head to 430, but it stops at the end of the play, 360. The
    // playing bit falls by the clock alone, without a stop request.
    EXPECT_EQ(head(), 360u);
    ASSERT_EQ(e.Status(&st), 0u);
    EXPECT_FALSE(st & kStPlaying);

    // Stop ends a play where the head stands; HSG addressing plays too.
    PlayParm hsg{{'C', 'D', '0', '1'}, kAddrHsg, 0, 100};
    ASSERT_EQ(Ioctl(e.h, kCatAudio, kAudioPlay, &hsg, sizeof hsg, nullptr, 0), 0u);
    // 400 ms are 400 * 75 / 1000 = 30 frames. From sector 0, absolute frame 150, the head reaches
    // 180.
    os2::kernel::ClockAdvanceMs(400);
    SigParm stop{{'C', 'D', '0', '1'}};
    ASSERT_EQ(Ioctl(e.h, kCatAudio, kAudioStop, &stop, sizeof stop, nullptr, 0), 0u);
    // Time goes on after the stop to show that the head no longer follows it: without the stop it
    // would now stand at 210.
    os2::kernel::ClockAdvanceMs(400);
    EXPECT_EQ(head(), 180u);
    ASSERT_EQ(e.Status(&st), 0u);
    EXPECT_FALSE(st & kStPlaying);
    uint8_t hsgParm[7] = {'C', 'D', '0', '1', kAddrHsg, 0, 0};
    uint32_t sector = 0;
    ASSERT_EQ(Ioctl(e.h, kCatCdrom, kCdHeadLocation, hsgParm, sizeof hsgParm, &sector, sizeof sector), 0u);
    // The same place as frame 180 above, now as a sector number: 180 - 150 = 30.
    EXPECT_EQ(sector, 30u);
    // The lead-out is sector 260, so an end of 261 lies beyond the disc. The whole play is refused
    // although its start at 200 is readable.
    PlayParm beyond{{'C', 'D', '0', '1'}, kAddrHsg, 200, 261};
    EXPECT_EQ(Ioctl(e.h, kCatAudio, kAudioPlay, &beyond, sizeof beyond, nullptr, 0), kRcSectorNotFound);
    // The counter includes the refused play: two that ran and one that did not.
    EXPECT_EQ(QueryCounters('E')->plays, 3u);
    os2::kernel::ClockUseReal();
}

TEST(DriveSeek, SeekAnswersZeroOrSectorNotFound) {
    auto dir = TestDir();
    DriveScope drives("image:" + MakeDisc(dir, ThreeTrackDisc()));
    OpenDrive e;
    SeekParm in{{'C', 'D', '0', '1'}, kAddrHsg, 150};
    SeekParm out{{'C', 'D', '0', '1'}, kAddrHsg, 260};
    EXPECT_EQ(Ioctl(e.h, kCatCdrom, kCdSeek, &in, sizeof in, nullptr, 0), 0u);
    EXPECT_EQ(Ioctl(e.h, kCatCdrom, kCdSeek, &out, sizeof out, nullptr, 0), kRcSectorNotFound);
    // Both seeks count, the failed one too. The counters of ejects and loads behave differently
    // and leave out what was refused.
    EXPECT_EQ(QueryCounters('E')->seeks, 2u);
    RemoveDisc('E');
    EXPECT_EQ(Ioctl(e.h, kCatCdrom, kCdSeek, &in, sizeof in, nullptr, 0), kRcDriveNotReady);
}

// The requests that name the medium, each sent once on a handle.
struct MediumRequest {
    const char* name;
    std::function<APIRET(OpenDrive&)> send;
};
// Each request has to be valid on the disc of ThreeTrackDisc, because the test that uses the list
// expects 0 from each of them once the change has been told. A new request with a sector of 260 or
// above, or a track above 3, would fail there for the wrong reason.
std::vector<MediumRequest> MediumRequests() {
    return {
        {"READ LONG",
         [](OpenDrive& e) {
             std::vector<uint8_t> buf;
             return e.ReadHsg(0, 1, &buf);
         }},
        {"seek",
         [](OpenDrive& e) {
             SeekParm p{{'C', 'D', '0', '1'}, kAddrHsg, 10};
             return Ioctl(e.h, kCatCdrom, kCdSeek, &p, sizeof p, nullptr, 0);
         }},
        {"disc info",
         [](OpenDrive& e) {
             DiscInfoData di{};
             return e.DiscInfo(&di);
         }},
        {"track info",
         [](OpenDrive& e) {
             TrackInfoData ti{};
             return e.TrackInfo(1, &ti);
         }},
        {"session info",
         [](OpenDrive& e) {
             SigParm p{{'C', 'D', '0', '1'}};
             SessionInfoData si{};
             return Ioctl(e.h, kCatAudio, kAudioSessionInfo, &p, sizeof p, &si, sizeof si);
         }},
        {"play",
         [](OpenDrive& e) {
             // This play is still running when later requests of the list are sent on the same
             // handle, so they must also answer 0 while the drive plays.
             PlayParm p{{'C', 'D', '0', '1'}, kAddrHsg, 0, 20};
             return Ioctl(e.h, kCatAudio, kAudioPlay, &p, sizeof p, nullptr, 0);
         }},
        {"head location",
         [](OpenDrive& e) {
             uint8_t p[7] = {'C', 'D', '0', '1', kAddrRedBook, 0, 0};
             RedBookAddr at{};
             return Ioctl(e.h, kCatCdrom, kCdHeadLocation, p, sizeof p, &at, sizeof at);
         }},
        {"volume size",
         [](OpenDrive& e) {
             SigParm p{{'C', 'D', '0', '1'}};
             uint32_t size = 0;
             return Ioctl(e.h, kCatCdrom, kCdVolumeSize, &p, sizeof p, &size, sizeof size);
         }},
    };
}

TEST(DriveMedia, AfterTheDiscChangedTheFirstRequestOfTheMediumAnswersUncertainMedia) {
    auto dir = TestDir();
    const std::string first = MakeDisc(dir, ThreeTrackDisc(), "first.cue");
    const std::string other = MakeDisc(dir, LateTrackOneDisc(), "other.cue");
    // What happens between two handles, whether it counts as a change of disc, and how many tracks
    // the disc has afterwards. Loading the very same image again counts as a change, since the
    // drive cannot know that the disc is the same; a refused load does not, because nothing moved.
    struct Case {
        const char* name;
        std::function<void()> happen;
        bool changed;
        uint8_t tracksAfter;
    } cases[] = {
        {"nothing", [] {}, false, 3},
        {"another disc loaded", [&] { EXPECT_EQ(MountImage('E', other), ""); }, true, 2},
        {"the same disc loaded again", [&] { EXPECT_EQ(MountImage('E', first), ""); }, true, 3},
        {"taken out, then another put in",
         [&] {
             EXPECT_TRUE(RemoveDisc('E'));
             EXPECT_EQ(MountImage('E', other), "");
         },
         true, 2},
        {"the program's eject and load",
         [] {
             EXPECT_EQ(UnitRequest(kDiskEjectLoad, 2, 'E'), 0u);
             EXPECT_EQ(UnitRequest(kDiskEjectLoad, 3, 'E'), 0u);
         },
         true, 3},
        {"a load with the tray closed",
         [] { EXPECT_EQ(UnitRequest(kDiskEjectLoad, 3, 'E'), kRcGeneralFailure); }, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriveScope drives("image:" + first);
        DiscInfoData di{};
        {
            // The first disc info answers 0, so a freshly configured drive has no change to tell.
            // The handle closes before the disc changes, and the next one still hears of it: the
            // drive remembers the change, not the handle.
            OpenDrive e;
            ASSERT_EQ(e.DiscInfo(&di), 0u);
        }
        c.happen();
        OpenDrive e;
        ASSERT_EQ(e.rc, NO_ERROR);
        // What says nothing of the medium says nothing of the change.
        uint32_t st = 0;
        EXPECT_EQ(e.Status(&st), 0u);
        // Unlocking the door and asking for the status must not use up the notice either. If one
        // of them did, the disc info that follows would answer 0 in the cases with a change.
        EXPECT_EQ(e.DoorLock(0), 0u);
        EXPECT_EQ(e.DiscInfo(&di), c.changed ? kRcUncertainMedia : 0u);
        // The notice is given once. The same request sent again is carried out and describes the
        // disc that is in the drive now.
        ASSERT_EQ(e.DiscInfo(&di), 0u);
        EXPECT_EQ(di.highestTrack, c.tracksAfter);
    }
}

TEST(DriveMedia, EveryRequestOfTheMediumTellsOfTheChangeAndOnlyTheFirstDoes) {
    auto dir = TestDir();
    const std::string cue = MakeDisc(dir, ThreeTrackDisc());
    for (const MediumRequest& r : MediumRequests()) {
        SCOPED_TRACE(r.name);
        // The notice is used up by the first request that meets it, so each request gets a newly
        // configured drive and a change of its own.
        DriveScope drives("image:" + cue);
        OpenDrive e;
        ASSERT_EQ(MountImage('E', cue), "");
        // The counters restart after the mount, so what they show below comes from the single
        // request that follows.
        ResetCounters('E');
        EXPECT_EQ(r.send(e), kRcUncertainMedia);
        // The request was not carried out.
        auto c = QueryCounters('E');
        EXPECT_EQ(c->sectorsRead, 0u);
        EXPECT_FALSE(c->playing);
        EXPECT_EQ(r.send(e), 0u);
        // After the one notice the whole list passes on the same handle, so the drive keeps one
        // notice for the change and not one for each kind of request.
        for (const MediumRequest& later : MediumRequests()) EXPECT_EQ(later.send(e), 0u) << later.name;
    }
}

TEST(DriveMedia, AChangeWithoutADiscIsToldByTheNextDisc) {
    auto dir = TestDir();
    const std::string cue = MakeDisc(dir, ThreeTrackDisc());
    DriveScope drives("image:" + cue);
    OpenDrive e;
    ASSERT_TRUE(RemoveDisc('E'));
    std::vector<uint8_t> buf;
    // Without a disc the answer is that the drive is not ready, and the change stays pending.
    // Neither of the two requests uses it up, so the first read after the mount still answers
    // kRcUncertainMedia.
    EXPECT_EQ(e.ReadHsg(0, 1, &buf), kRcNotReady);
    DiscInfoData di{};
    EXPECT_EQ(e.DiscInfo(&di), kRcDriveNotReady);
    ASSERT_EQ(MountImage('E', cue), "");
    EXPECT_EQ(e.ReadHsg(0, 1, &buf), kRcUncertainMedia);
    EXPECT_EQ(e.ReadHsg(0, 1, &buf), 0u);
    EXPECT_EQ(buf, PatternBytes(1, 150, 1));
}

TEST(DriveMedia, AnImageTellsWhereItsLastSessionBeginsAndItsGapHoldsNoSector) {
    auto dir = TestDir();
    DiscSpec enhanced;
    enhanced.tracks = {Pattern(100), Pattern(80), InNextSession(Data(50))};
    // The two audio tracks end at 150 + 100 + 80 = 330. The gap between the sessions takes 11400
    // frames, so the data track starts at 11730.
    const uint32_t dataStart = 330 + 11400;
    struct Case {
        const char* name;
        DiscSpec disc;
        uint8_t multisession;
        uint32_t lastSession;
    } cases[] = {
        {"audio, then data in a session of its own", enhanced, 1, dataStart},
        {"one session", ThreeTrackDisc(), 0, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first three letters of the case name make the file name, aud.cue or one.cue, so the
        // names must go on differing there to keep the sheets apart.
        DriveScope drives("image:" + MakeDisc(dir, c.disc, std::string(c.name).substr(0, 3) + ".cue"));
        OpenDrive e;
        SigParm p{{'C', 'D', '0', '1'}};
        SessionInfoData si{};
        ASSERT_EQ(Ioctl(e.h, kCatAudio, kAudioSessionInfo, &p, sizeof p, &si, sizeof si), 0u);
        // With a single session the flag is 0 and the last session is the first one, which begins
        // at frame 150.
        EXPECT_EQ(si.multisession, c.multisession);
        EXPECT_EQ(AbsFrame(si.lastSession), c.lastSession);
        EXPECT_EQ(si.lastSession.reserved, 0);
    }
    DriveScope drives("image:" + MakeDisc(dir, enhanced));
    OpenDrive e;
    TrackInfoData ti{};
    ASSERT_EQ(e.TrackInfo(3, &ti), 0u);
    EXPECT_EQ(AbsFrame(ti.start), dataStart);
    DiscInfoData di{};
    ASSERT_EQ(e.DiscInfo(&di), 0u);
    EXPECT_EQ(AbsFrame(di.leadOut), dataStart + 50);
    // The audio reads to its end, the gap not at all, the data session again.
    std::vector<uint8_t> buf;
    // Sectors 153 to 179 are absolute frames 303 to 329, the last 27 of track 2. The gap begins
    // with the very next sector.
    ASSERT_EQ(e.ReadHsg(180 - 27, 27, &buf), 0u);
    EXPECT_EQ(buf, PatternBytes(2, 330 - 27, 27));
    // Sector 179 can be read but 180 lies in the gap, and a read that touches the gap fails as a
    // whole, just like one that runs into the lead-out.
    EXPECT_EQ(e.ReadHsg(179, 2, &buf), kRcSectorNotFound);
    // 180 + 11399 = 11579 is the last sector of the gap. The data track begins at the next one,
    // 11730 - 150 = 11580, which the read after this one gets.
    EXPECT_EQ(e.ReadHsg(180 + 11399, 1, &buf), kRcSectorNotFound);
    EXPECT_EQ(e.ReadHsg(dataStart - 150, 1, &buf), 0u);
    // Byte 15 is the mode: it follows 12 bytes of sync and 3 of address.
    EXPECT_EQ(buf[15], 1) << "a mode 1 data sector";
}

TEST(DriveManager, CountFirstLetterAndUnitRequests) {
    auto dir = TestDir();
    std::string cue = MakeDisc(dir, ThreeTrackDisc());
    DriveScope drives("E=image:" + cue + ";F=image:" + cue + "?nodisc");
    HFILE m;
    ASSERT_EQ(OpenDevice("CD-ROM2$", &m, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY), NO_ERROR);
    ManagerCountData c{};
    ASSERT_EQ(Ioctl(m, kCatManager, kManagerDriveCount, nullptr, 0, &c, sizeof c), 0u);
    // EXPECT_EQ takes its arguments by reference; the unary plus hands it a promoted copy of the
    // value instead of the structure's field itself.
    EXPECT_EQ(+c.driveCount, 2);
    // Drives are numbered from A as 0, so E is 4.
    EXPECT_EQ(+c.firstDrive, 4);  // E:
    // This changes only the number that the manager reports. The drives stay E and F, and G is
    // still refused as an invalid drive below.
    SetReportedDriveCount(3);
    ASSERT_EQ(Ioctl(m, kCatManager, kManagerDriveCount, nullptr, 0, &c, sizeof c), 0u);
    EXPECT_EQ(+c.driveCount, 3);
    DosClose(m);

    // Device parameters mark both drives (with or without a disc) as CD-ROM.
    for (char letter : {'E', 'F'}) {
        DeviceParamsData dp{};
        ASSERT_EQ(UnitRequest(kDiskDeviceParams, 0, letter, &dp, sizeof dp), 0u) << letter;
        EXPECT_EQ(dp.deviceType, 7);
        EXPECT_EQ(+dp.deviceAttributes, 6);
        EXPECT_EQ(+dp.heads, 1);
        EXPECT_EQ(+dp.sectorsPerTrack, 0xFFFF);
        // The byte starts as 0xEE, so a 0 afterwards must have been written by the driver. A start
        // value of 0 would let a request that writes nothing pass.
        uint8_t removable = 0xEE;
        EXPECT_EQ(UnitRequest(kDiskRemovable, 0, letter, &removable, 1), 0u);
        EXPECT_EQ(removable, 0);
    }
    DeviceParamsData dp{};
    EXPECT_EQ(UnitRequest(kDiskDeviceParams, 0, 'G', &dp, sizeof dp), kRcInvalidDrive);
    EXPECT_EQ(UnitRequest(kDiskDeviceParams, 0, 'C', &dp, sizeof dp), kRcInvalidDrive);

    SetDeviceManagerAbsent(true);
    EXPECT_NE(OpenDevice("CD-ROM2$", &m, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY), NO_ERROR);
}

// The driver's own request 82h/6Fh: why a drive's disc cannot be read, in
// the words of the sheet's reader. A drive whose image could not be read,
// at its configuration or at a load, holds no disc it can read and says
// why; a drive with a disc, an empty one and one whose tray is open know
// of no reason.
TEST(DriveManager, ADriveTellsWhyItsDiscCannotBeRead) {
    // The drives are set up here by a direct call to ConfigureDrives and not by a DriveScope, so
    // this destructor does the clearing up. It also runs when an ASSERT leaves the test early.
    struct Reset {
        ~Reset() { ResetForTests(); }
    } reset;
    auto dir = TestDir();
    std::string good = MakeDisc(dir, ThreeTrackDisc());
    std::string broken = (dir / "broken.cue").string();
    std::ofstream(broken) << "FILE \"missing.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    // The file name holds an accented letter as two bytes of UTF-8. The sheet is broken in its
    // first line, a TRACK without a FILE before it, so mounting it fails and the message has to
    // contain the name.
    std::ofstream(dir / "t\xC3\xA9.cue") << "TRACK 01 AUDIO\n";
    std::string accented = (dir / "t\xC3\xA9.cue").string();
    const std::string why = broken + ":1: missing.bin: cannot open: No such file or directory";
    // One broken image does not stop the others: the call returns the reason, and still three
    // drives exist, E with a disc, F with the broken one and G empty.
    EXPECT_EQ(ConfigureDrives("image:" + good + ";image:" + broken + ";image:" + good + "?nodisc"), why);
    EXPECT_EQ(DriveCount(), 3);
    HFILE h;
    EXPECT_EQ(OpenDevice("F:", &h), ERROR_NOT_READY);

    HFILE m;
    ASSERT_EQ(OpenDevice("CD-ROM2$", &m, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY), NO_ERROR);
    // Asks the manager for a drive's reason. It calls DosDevIOCtl itself because it needs the
    // length that comes back, which counts the closing NUL. The text is changed only on success,
    // so after an error it keeps the value of the call before.
    auto ask = [&](char letter, std::string* text, ULONG size = 256) {
        DiscProblemParm p{{'C', 'D', '0', '1'}, static_cast<uint8_t>(letter - 'A')};
        // Filled with letters, so the NUL that ends the text must come from the driver; the buffer
        // has none of its own.
        std::vector<char> data(size, 'x');
        ULONG pl = sizeof p, dl = size;
        APIRET rc =
            DosDevIOCtl(m, kCatManager, kManagerDiscProblem, &p, sizeof p, &pl, data.data(), size, &dl);
        if (rc == 0) {
            EXPECT_EQ(dl, std::strlen(data.data()) + 1);
            *text = data.data();
        }
        return rc;
    };
    std::string text = "unset";
    EXPECT_EQ(ask('E', &text), 0u);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ask('F', &text), 0u);
    EXPECT_EQ(text, why);
    EXPECT_EQ(ask('G', &text), 0u);
    EXPECT_EQ(text, "");
    // Cut to the data packet, with its NUL.
    EXPECT_EQ(ask('F', &text, 12), 0u);
    // 12 bytes hold 11 characters and the NUL.
    EXPECT_EQ(text, why.substr(0, 11));
    EXPECT_EQ(ask('H', &text), kRcInvalidDrive);
    EXPECT_EQ(ask('C', &text), kRcInvalidDrive);
    // Unit 5 is F, the drive that does have a reason. The refusals here are therefore due to the
    // packets: a wrong signature, a parameter length of 4 that ends before the unit byte, and a
    // data packet with no room even for a NUL.
    DiscProblemParm unsigned_{{'X', 'X', '0', '1'}, 5};
    char data[8];
    EXPECT_EQ(Ioctl(m, kCatManager, kManagerDiscProblem, &unsigned_, sizeof unsigned_, data, sizeof data),
              kRcBadParameter);
    DiscProblemParm p{{'C', 'D', '0', '1'}, 5};
    EXPECT_EQ(Ioctl(m, kCatManager, kManagerDiscProblem, &p, 4, data, sizeof data), kRcBadParameter);
    EXPECT_EQ(Ioctl(m, kCatManager, kManagerDiscProblem, &p, sizeof p, data, 0), kRcBadParameter);

    // The reason lasts while the broken disc is in the drive: an open tray
    // holds none, and it is back when the tray closes on it again.
    ASSERT_EQ(UnitRequest(kDiskEjectLoad, 2, 'F', nullptr, 0), 0u);
    EXPECT_EQ(ask('F', &text), 0u);
    EXPECT_EQ(text, "");
    ASSERT_EQ(UnitRequest(kDiskEjectLoad, 3, 'F', nullptr, 0), 0u);
    EXPECT_EQ(ask('F', &text), 0u);
    EXPECT_EQ(text, why);
    // A good disc put in ends it; a broken one loaded later brings its own,
    // in the process code page.
    EXPECT_EQ(MountImage('F', good), "");
    EXPECT_EQ(ask('F', &text), 0u);
    EXPECT_EQ(text, "");
    EXPECT_NE(MountImage('E', accented), "");
    EXPECT_EQ(ask('E', &text), 0u);
    // The two bytes C3 A9 of the file name come back as the single byte E9. The 3 added to the
    // length of the directory stands for the slash, the t and that byte.
    EXPECT_EQ(text.substr(0, dir.string().size() + 3), dir.string() + "/t\xE9");
    EXPECT_NE(text.find(".cue:1: "), std::string::npos) << text;
    ASSERT_TRUE(RemoveDisc('E'));
    EXPECT_EQ(ask('E', &text), 0u);
    EXPECT_EQ(text, "");
    DosClose(m);
}

TEST(DriveManager, NoDriveReportsCountZero) {
    DriveScope drives("none");
    HFILE m;
    ASSERT_EQ(OpenDevice("CD-ROM2$", &m, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY), NO_ERROR);
    // Both fields start as 9 so that a count of 0 is seen to come from the driver. With no drives
    // the manager can still be opened and answers the request; it is E: that cannot be opened.
    ManagerCountData c{9, 9};
    ASSERT_EQ(Ioctl(m, kCatManager, kManagerDriveCount, nullptr, 0, &c, sizeof c), 0u);
    EXPECT_EQ(+c.driveCount, 0);
    DosClose(m);
    HFILE h;
    EXPECT_NE(OpenDevice("E:", &h), NO_ERROR);
}

TEST(DriveManager, TestcfgGivesOneInquiryRecordPerDriveThatFits) {
    auto dir = TestDir();
    std::string cue = MakeDisc(dir, ThreeTrackDisc());
    std::string spec;
    // Six drives take the letters E to J, one more than the data packet used below has room for.
    for (int i = 0; i < 6; ++i) spec += "image:" + cue + ";";
    DriveScope drives(spec);
    ASSERT_TRUE(SetInquiry('E', "AB", "DRIVE", "1.0"));
    // Each text is longer than its field. The fields hold 8, 16 and 4 characters without a closing
    // NUL, so longer texts are cut and shorter ones, as for E, are filled with blanks.
    ASSERT_TRUE(SetInquiry('F', "VENDORXXLONG", "PRODUCT-IS-SIXTEEN+", "REVISION"));
    HFILE t;
    ASSERT_EQ(OpenDevice("TESTCFG$", &t, OPEN_FLAGS_NOINHERIT | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE),
              NO_ERROR);
    TestcfgParm p{0, 5};
    // The driver is told of 200 bytes, and the 36 behind them would take one more record. They
    // keep their 0xEE only if the sixth drive is left out.
    std::vector<uint8_t> data(200 + 36, 0xEE);
    ASSERT_EQ(Ioctl(t, kCatCdrom, kCdInquiry, &p, sizeof p, data.data(), 200), 0u);
    InquiryRecord rec;
    // The records begin after two bytes and follow each other every 36. Five of them end at 2 + 5
    // * 36 = 182; a sixth would need 218. Copying a record out avoids reading it through a pointer
    // into the byte buffer.
    std::memcpy(&rec, data.data() + 2, sizeof rec);
    EXPECT_EQ(std::string(rec.vendor, 8), "AB      ");
    EXPECT_EQ(std::string(rec.product, 16), "DRIVE           ");
    EXPECT_EQ(std::string(rec.revision, 4), "1.0 ");
    EXPECT_EQ(rec.peripheral, 5);
    std::memcpy(&rec, data.data() + 2 + 36, sizeof rec);
    EXPECT_EQ(std::string(rec.vendor, 8), "VENDORXX");
    EXPECT_EQ(std::string(rec.product, 16), "PRODUCT-IS-SIXTE");
    EXPECT_EQ(std::string(rec.revision, 4), "REVI");
    // Index 4 is drive I, for which no inquiry text was set, so it shows the default vendor,
    // filled up with a blank.
    std::memcpy(&rec, data.data() + 2 + 4 * 36, sizeof rec);
    EXPECT_EQ(std::string(rec.vendor, 8), "RIPWELL ");
    // Five records fill the 200 bytes; the sixth drive is not written.
    EXPECT_TRUE(std::all_of(data.begin() + 200, data.end(), [](uint8_t b) { return b == 0xEE; }));
    TestcfgParm wrongType{0, 4};
    EXPECT_EQ(Ioctl(t, kCatCdrom, kCdInquiry, &wrongType, sizeof wrongType, data.data(), 200),
              kRcBadParameter);
    DosClose(t);
    SetTestcfgAbsent(true);
    EXPECT_NE(OpenDevice("TESTCFG$", &t, OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE), NO_ERROR);
}

TEST(DriveConfig, HandleOfAReplacedDriveAnswersNotReady) {
    auto dir = TestDir();
    std::string cue = MakeDisc(dir, ThreeTrackDisc());
    DriveScope drives("image:" + cue);
    OpenDrive e;
    ASSERT_EQ(e.rc, NO_ERROR);
    // The new configuration is the same text as the old one, and still the open handle no longer
    // works: it belongs to the drive that was replaced and not to the letter E. Only a handle
    // opened afterwards reaches the new drive.
    ASSERT_EQ(ConfigureDrives("image:" + cue), "");
    uint32_t st = 0;
    EXPECT_EQ(e.Status(&st), kRcDriveNotReady);
    OpenDrive again;
    EXPECT_EQ(again.Status(&st), 0u);
}

TEST(DriveThreads, ReadersAndStatusQueriesOnSeveralThreads) {
    auto dir = TestDir();
    DiscSpec d;
    d.tracks = {Pattern(300)};
    DriveScope drives("image:" + MakeDisc(dir, d));
    // The threads only count what went wrong, and the count is checked once after all of them have
    // been joined. It is atomic because all four may add to it at the same time.
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            OpenDrive e;
            std::vector<uint8_t> buf;
            // The threads start at sectors 0 to 3 and step by 27, so their reads overlap without
            // being the same. The condition keeps the last read inside the 300 sectors of the
            // track; thread 3, for example, ends with sectors 273 to 299.
            for (uint32_t s = t; s + 27 <= 300; s += 27) {
                if (e.ReadHsg(s, 27, &buf) != 0 || buf != PatternBytes(1, 150 + s, 27)) ++bad;
                uint32_t st;
                // The step of 27 is odd, so s changes between even and odd and each thread locks
                // and unlocks the door in turn. A door lock set by one thread must not disturb the
                // reads of the others.
                if (e.Status(&st) != 0 || e.DoorLock(s & 1) != 0) ++bad;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad, 0);
}

}  // namespace
