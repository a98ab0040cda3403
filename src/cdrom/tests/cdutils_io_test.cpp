// Sector reads, the retry loop, tray and door, and play, against the
// driver stand-in's image drives (and a fake drive for the answers the
// stand-in cannot be made to give).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "cdutils_fixture.h"
#include "os2/dosfile.h"

using namespace cdutest;
namespace cd = os2::cdrom;
using namespace std::chrono_literals;

namespace {

// Opens E: for the length of a scope and closes it only if the open succeeded. A test checks rc
// before it uses h. The device is looked up at construction, so a FakeDrive has to be registered
// before this object is made.
struct DriveHandle {
    HFILE h = 0;
    APIRET rc;
    DriveHandle() {
        ULONG action = 0;
        rc = DosOpen("E:", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0xE040, nullptr);
    }
    ~DriveHandle() {
        if (rc == NO_ERROR) DosClose(h);
    }
};

// Turns a frame, second, minute address into an absolute frame, with 75 frames to the second and
// 4500 to the minute: {0, 7, 0} gives 525.
ULONG FrameOf(const BYTE* addr) {
    return addr[0] + 75u * addr[1] + 4500u * addr[2];
}

cd::DriveCounters Counters() {
    // A snapshot, so a caller that waits for a change must ask again. If there are no counters for
    // E:, the result is all defaults.
    return cd::QueryCounters('E').value_or(cd::DriveCounters{});
}

// The track whose pattern frames hold absFrame (0: the hidden track).
uint32_t TrackAt(uint32_t absFrame) {
    // The list runs in ascending order of start frames, so the last track that starts at or before
    // the frame wins. With tracks at 375 and 575, frame 574 gives 1, frame 575 gives 2, and frame
    // 374 stays 0.
    uint32_t track = 0, i = 0;
    for (const CdTrackNode* t = CduState.trackList; t; t = t->next, ++i)
        if (absFrame >= t->startFrame) track = i + 1;
    return track;
}

// The frames an image holds for count sectors from a sector number.
void ExpectPatternFrames(const std::vector<BYTE>& got, ULONG sector, ULONG count) {
    std::vector<BYTE> want(CDU_RAW_SECTOR);
    for (ULONG i = 0; i < count; ++i) {
        // Sector numbers count from the start of track 1: with track 1 at frame 375, sector 40 is
        // absolute frame 415. This reads the loaded table, so the check has to run before
        // _CduTerminate.
        uint32_t abs = CduState.firstTrackFrame + sector + i;
        discwriter::PatternFrame(TrackAt(abs), abs, want.data());
        ASSERT_EQ(std::memcmp(got.data() + i * CDU_RAW_SECTOR, want.data(), CDU_RAW_SECTOR), 0)
            << "sector " << sector + i << " (absolute frame " << abs << ")";
    }
}

struct ReadCase {
    const char* name;
    DiscSpec disc;
};

// Moves the start of track 1 to show that sector 0 follows the table and not a fixed frame 150.
// The starts are 150, 375 (5 * 75) and 4507 (4500 + 7).
TEST_F(CduTest, ReadLongDeliversTheFramesTheTableNames) {
    const ReadCase cases[] = {
        {"track 1 at 00:02:00", Disc({Pattern(200), Pattern(150)})},
        {"track 1 at 00:05:00 after a hidden track", Disc({Pattern(200), Pattern(150)}, 375)},
        {"track 1 at 01:00:07", Disc({Pattern(120), Pattern(90)}, 4507)},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadDisc(c.disc);
        DriveHandle drive;
        ASSERT_EQ(drive.rc, NO_ERROR);
        std::vector<BYTE> buf(CDU_MAX_SECTORS * CDU_RAW_SECTOR);
        // Each track's start, a burst across the track boundary, and the
        // last sectors before the lead-out.
        CdTrackNode* second = nullptr;
        ASSERT_EQ(_CduGetTrack(0, 1, &second), 0);
        // Track starts are absolute frames, while reads take sectors relative to track 1: in the
        // second case 575 - 375 = 200.
        ULONG secondStart = second->startFrame - CduState.firstTrackFrame;
        // With the second track at sector 200, the boundary burst covers 190 to 209. With 350
        // sectors in all, the last burst covers 345 to 349 and ends right before the lead-out.
        const ULONG bursts[][2] = {{0, CDU_MAX_SECTORS},
                                   {secondStart, CDU_MAX_SECTORS},
                                   {secondStart - 10, 20},
                                   {ULONG(CduState.leadOutSector) - 5, 5}};
        for (const auto& b : bursts) {
            // Filled anew for each burst, so frames left by the one before cannot pass as freshly
            // read.
            std::fill(buf.begin(), buf.end(), 0xAA);
            ASSERT_EQ(_CduReadLong(drive.h, b[0], b[1], buf.data()), NO_ERROR) << "sector " << b[0];
            ExpectPatternFrames(buf, b[0], b[1]);
        }
        EXPECT_EQ(CduState.reading, 0u);
        // The same through the drive index.
        std::fill(buf.begin(), buf.end(), 0xAA);
        ASSERT_EQ(_CduReadSectors(0, secondStart, 3, buf.data()), 0);
        ExpectPatternFrames(buf, secondStart, 3);
        _CduTerminate();
    }
}

TEST_F(CduTest, ReadLongOfASectorPast32BitsReadsNothing) {
    // Track 1 at 00:05:00: sector s is HSG s + 225. Sectors whose sum
    // passes 32 bits would wrap into the hidden track before track 1.
    LoadDisc(Disc({Pattern(200)}, 375));
    DriveHandle drive;
    ASSERT_EQ(drive.rc, NO_ERROR);
    // Adding 225 to the first three gives 0, 124 and 224 after the wrap, all inside the hidden
    // track. The last one just fits as 0xFFFFFFFF, but the second sector of its read would wrap,
    // so the count has to enter the check as well.
    const ULONG sectors[] = {0xFFFFFFFFu - 224, 0xFFFFFFFFu - 100, 0xFFFFFFFFu, 0xFFFFFFFFu - 225};
    std::vector<BYTE> buf(2 * CDU_RAW_SECTOR);
    for (ULONG sector : sectors) {
        cd::ResetCounters('E');
        std::fill(buf.begin(), buf.end(), 0xAA);
        EXPECT_EQ(_CduReadLong(drive.h, sector, 2, buf.data()), 19u) << sector;
        // The retry must hand back the same 19 without reading anything, though it is allowed
        // three attempts.
        EXPECT_EQ(_CduReadSectorsRetry(drive.h, sector, 2, buf.data(), 3, 0), 19u) << sector;
        EXPECT_EQ(Counters().sectorsRead, 0u) << sector;
        EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](BYTE b) { return b == 0xAA; })) << sector;
    }
    // The last sector of the disc is still read where the table says.
    ASSERT_EQ(_CduReadLong(drive.h, 199, 1, buf.data()), NO_ERROR);
    ExpectPatternFrames(buf, 199, 1);
}

TEST_F(CduTest, ReadSectorsChecksItsArguments) {
    std::string audio = MakeDisc(Disc({Pattern(300)}), "audio.cue");
    std::string data = MakeDisc(Disc({Data(300)}), "data.cue");
    std::vector<BYTE> buf(28 * CDU_RAW_SECTOR);
    // Asked before Drives() on purpose: the arguments are valid, so only the missing
    // initialisation can cause the error.
    EXPECT_EQ(_CduReadSectors(0, 0, 1, buf.data()), ERR_CDU_NOT_INIT);

    Drives("image:" + audio + ";image:" + audio + "?nocdda;image:" + data);
    // The module holds one table at a time. Only drive 0's is loaded here, which is why drive 1
    // gives ERR_CDU_NO_TOC in the cases below.
    ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
    const struct {
        const char* name;
        ULONG drive, sector, count;
        CduResult rc;
    } cases[] = {
        {"no sector", 0, 0, 0, ERR_CDU_INTERNAL},
        {"28 sectors", 0, 0, 28, ERR_CDU_INTERNAL},
        {"no such drive", 3, 0, 1, ERR_CDU_BAD_DRIVE},
        {"one past the lead-out", 0, 301, 1, ERR_CDU_NO_SECTOR},
        {"table of another drive", 1, 0, 1, ERR_CDU_NO_TOC},
        {"27 sectors", 0, 0, 27, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_CduReadSectors(c.drive, c.sector, c.count, buf.data()), c.rc) << c.name;
    // The lead-out itself passes the range test; the drive then refuses.
    EXPECT_EQ(_CduReadSectors(0, 300, 1, buf.data()), -1);

    // Loading drive 1's table gets past the check that gave ERR_CDU_NO_TOC above, so the missing
    // CD-DA support shows. For drive 2 the data disc is the reason given, both by the table call
    // and by the read after it.
    ASSERT_EQ(_CduReadTOC(1, nullptr), 0);
    EXPECT_EQ(_CduReadSectors(1, 0, 1, buf.data()), ERR_CDU_NO_CDDA);
    ASSERT_EQ(_CduReadTOC(2, nullptr), ERR_CDU_NO_AUDIO);
    EXPECT_EQ(_CduReadSectors(2, 0, 1, buf.data()), ERR_CDU_NO_AUDIO);
}

// The outcome of one retry run. Reads and seeks come from the drive's counters; waits are counted
// by the thread that moves the clock.
struct RetryRun {
    APIRET rc = 0;
    uint32_t reads = 0;
    uint32_t waits = 0;
    uint32_t seeks = 0;
};

// Whether the thread under test waits on the virtual clock, having seen
// its time; false once it is done instead.
bool WaitsOnTheClock(const std::atomic<bool>& done) {
    return os2::kernel::ClockAwaitWaiters(1, [&] { return done.load(); });
}

// Lets a wait of the thread under test pass, once it waits: the wait must
// hold the thread (moved() stays false) until the whole delay has passed
// on the virtual clock. A thread that ends without a wait passes none.
void PassWait(int64_t delayMs, const std::function<bool()>& moved, const std::atomic<bool>& done) {
    if (!WaitsOnTheClock(done)) return;
    os2::kernel::ClockAdvanceMs(delayMs - 1);
    EXPECT_TRUE(WaitsOnTheClock(done)) << "the wait ended before its delay";
    EXPECT_FALSE(moved()) << "the wait ended before its delay";
    os2::kernel::ClockAdvanceMs(1);
    while (!moved() && !done) std::this_thread::sleep_for(1ms);
}

// Runs the retry on a thread of its own under the virtual clock and lets
// each of its waits pass.
RetryRun RunRetry(HFILE h, ULONG sector, ULONG count, BYTE* buf, ULONG attempts) {
    constexpr ULONG delay = 1000;
    // The virtual clock has to be in place before the worker starts, or its first wait could run
    // on real time.
    os2::kernel::ClockUseVirtual();
    cd::ResetCounters('E');
    RetryRun run;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        run.rc = _CduReadSectorsRetry(h, sector, count, buf, attempts, delay);
        // Set after rc, so the loop below ends only once the call has returned.
        done = true;
    });
    while (!done) {
        cd::DriveCounters c = Counters();
        // Failed reads are one ahead of seeks only between a failed read and its seek. After the
        // first failure the counts are 1 and 0, and a wait is due. After the seek they are 1 and
        // 1, so the loop polls until the next failure makes them 2 and 1.
        if (c.failedReads != c.seeks + 1) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        // Between a failed read and its seek.
        PassWait(
            delay, [&] { return Counters().seeks != c.seeks; }, done);
        // A read that failed for good ends the retry at once: the thread
        // may be between its count and its end, with no wait begun.
        if (Counters().seeks != c.seeks) ++run.waits;
    }
    // The worker uses run and the caller's buffer by reference, and may still be on the virtual
    // clock, so it must have ended before the clock changes back and the results are read.
    worker.join();
    os2::kernel::ClockUseReal();
    // Asked again after the join, since the last snapshot in the loop may be older than the final
    // read or seek.
    cd::DriveCounters c = Counters();
    run.reads = c.readRequests;
    run.seeks = c.seeks;
    return run;
}

// One fault and what it should lead to. As the cases use it, a fault names a sector range, the
// error it gives and how often it strikes, where 0 means on every read.
struct RetryCase {
    const char* name;
    ULONG attempts;
    cd::ReadFault fault;
    APIRET rc;
    uint32_t reads, waits, seeks;
};

// Attempts count reads, and 0 still makes one. Error 8 is followed by a wait and a seek even after
// the last attempt, so 3 attempts give 3 of each. Another error, such as 2, ends the retry after
// one read with neither.
TEST_F(CduTest, RetryReadsWaitsAndSeeksAfterEachSectorNotFound) {
    const RetryCase cases[] = {
        {"always not found, 3 attempts", 3, {0, 400, 8, 0}, 8, 3, 3, 3},
        {"always not found, 0 attempts", 0, {0, 400, 8, 0}, 8, 1, 1, 1},
        {"always not found, 1 attempt", 1, {0, 400, 8, 0}, 8, 1, 1, 1},
        {"not found once", 3, {0, 400, 8, 1}, 0, 2, 1, 1},
        {"not ready", 5, {0, 400, 2, 0}, 2, 1, 0, 0},
        {"a fault elsewhere", 3, {350, 360, 8, 0}, 0, 1, 0, 0},
    };
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadDisc(Disc({Pattern(400)}, 375));
        // Injected after LoadDisc, which configures the drive anew for this case.
        ASSERT_TRUE(cd::InjectReadFault('E', c.fault));
        DriveHandle drive;
        ASSERT_EQ(drive.rc, NO_ERROR);
        std::vector<BYTE> buf(10 * CDU_RAW_SECTOR, 0xAA);
        RetryRun run = RunRetry(drive.h, 100, 10, buf.data(), c.attempts);
        EXPECT_EQ(run.rc, c.rc);
        EXPECT_EQ(run.reads, c.reads);
        EXPECT_EQ(run.waits, c.waits);
        EXPECT_EQ(run.seeks, c.seeks);
        // Compared only after success, and before _CduTerminate drops the table that the
        // comparison needs.
        if (c.rc == 0) ExpectPatternFrames(buf, 100, 10);
        _CduTerminate();
    }
}

TEST_F(CduTest, ACancelEndsTheRetriesAtTheNextWait) {
    // 999 reads with 999 ms before each retry: about 16 minutes of waits
    // when a cancel went unseen.
    constexpr ULONG attempts = 999, delay = 999;
    struct Case {
        const char* name;
        bool beforeTheRead;  // else once the first read has failed
        bool cancel;
    } cases[] = {
        {"cancelled before the read that fails", true, true},
        {"cancelled after the read failed, before or in its wait", false, true},
        {"a flag that is never set lets every retry run", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadDisc(Disc({Pattern(400)}));
        ASSERT_TRUE(cd::InjectReadFault('E', {0, 400, 8, 0}));
        DriveHandle drive;
        ASSERT_EQ(drive.rc, NO_ERROR);
        os2::kernel::ClockUseVirtual();
        cd::ResetCounters('E');
        std::atomic<ULONG> cancel{c.beforeTheRead ? 1u : 0u};
        std::atomic<bool> done{false};
        APIRET rc = 0;
        std::vector<BYTE> buf(5 * CDU_RAW_SECTOR);
        const ULONG tries = c.cancel ? attempts : 3;
        std::thread worker([&] {
            rc = _CduReadSectorsRetry(drive.h, 100, 5, buf.data(), tries, delay, &cancel);
            done = true;
        });
        while (Counters().failedReads == 0) std::this_thread::sleep_for(1ms);
        if (c.cancel) cancel = 1;
        // Time passes a millisecond at a time, each once the retry waits
        // again: a cancelled retry ends long before its wait would.
        for (ULONG advanced = 0; c.cancel && advanced < delay - 1 && WaitsOnTheClock(done); ++advanced)
            os2::kernel::ClockAdvanceMs(1);
        bool endedInTime = !WaitsOnTheClock(done);
        // A retry that went on is let run to its end.
        while (WaitsOnTheClock(done)) os2::kernel::ClockAdvanceMs(100000);
        worker.join();
        os2::kernel::ClockUseReal();
        EXPECT_EQ(endedInTime, c.cancel);
        EXPECT_EQ(rc, 8u);
        cd::DriveCounters counters = Counters();
        EXPECT_EQ(counters.readRequests, c.cancel ? 1u : 3u);
        EXPECT_EQ(counters.seeks, c.cancel ? 0u : 3u);
        _CduTerminate();
    }
}

TEST_F(CduTest, RetrySeeksToTheFirstTrackFrameAndStopsOnASeekError) {
    LoadDisc(Disc({Pattern(400)}, 375));
    // Registered after LoadDisc, so the table is the real disc's, and before the handle is opened,
    // so the handle's requests reach the fake. Each read fails with 8, which asks for a retry, and
    // each seek fails with 21.
    FakeDrive fake('E', [](FakeRequest& r) -> APIRET {
        if (r.category == 0x80 && r.function == 0x72) return 8;
        if (r.category == 0x80 && r.function == 0x50) return 21;
        return 0;
    });
    DriveHandle drive;
    ASSERT_EQ(drive.rc, NO_ERROR);
    std::vector<BYTE> buf(2 * CDU_RAW_SECTOR);
    // Five attempts are allowed, but the failed seek ends the loop after one read, and its error
    // 21 replaces the read's 8. With a delay of 0 no virtual clock is needed.
    EXPECT_EQ(_CduReadSectorsRetry(drive.h, 40, 2, buf.data(), 5, 0), 21u);
    auto reads = fake.Requests(0x80, 0x72);
    auto seeks = fake.Requests(0x80, 0x50);
    ASSERT_EQ(reads.size(), 1u);
    ASSERT_EQ(seeks.size(), 1u);

    // READ LONG: HSG, 2 sectors, and the sector the table names: track 1
    // starts at absolute frame 375, the driver's HSG sector 225, so
    // sector 40 is HSG 265.
    const BYTE read[14] = {'C', 'D', '0', '1', 0, 2, 0, 0x09, 0x01, 0, 0, 0, 0, 0};
    // Numbers are sent low byte first: the bytes 09 01 00 00 are 0x109, which is 265.
    ASSERT_EQ(reads[0].size(), 14u);
    EXPECT_EQ(std::memcmp(reads[0].data(), read, 14), 0);
    // The seek names firstTrackFrame (375) literally, not its HSG sector 225.
    const BYTE seek[9] = {'C', 'D', '0', '1', 0, 0x77, 0x01, 0, 0};
    // 77 01 00 00 is 0x177, which is 375.
    ASSERT_EQ(seeks[0].size(), 9u);
    EXPECT_EQ(std::memcmp(seeks[0].data(), seek, 9), 0);
}

TEST_F(CduTest, PrepareLocksTheDoorUntilRelease) {
    LoadDisc(Disc({Pattern(300)}));
    cd::ResetCounters('E');
    ASSERT_EQ(_CduPrepareDrive(0), 0);
    cd::DriveCounters c = Counters();
    EXPECT_EQ(c.loads, 0u) << "the tray was shut";
    EXPECT_EQ(c.doorLocks, 1u);
    EXPECT_TRUE(c.doorLocked) << "the lock outlives the handle";
    CdDriveNode* node = nullptr;
    ASSERT_EQ(_CduGetCDROM(0, &node), 0);
    EXPECT_EQ(node->deviceStatus & CDU_ST_DOOR_UNLOCKED, 0u) << "the status was read after locking";

    ASSERT_EQ(_CduReleaseDrive(0, 0), 0);
    c = Counters();
    EXPECT_FALSE(c.doorLocked);
    EXPECT_EQ(c.ejects, 0u);
    ULONG count = 0;
    EXPECT_EQ(_CduGetTrackCount(0, &count), 0) << "the table stays loaded";

    ASSERT_EQ(_CduPrepareDrive(0), 0);
    ASSERT_EQ(_CduReleaseDrive(0, 1), 0);
    c = Counters();
    EXPECT_EQ(c.ejects, 1u);
    EXPECT_TRUE(c.trayOpen);
    EXPECT_EQ(_CduGetTrackCount(0, &count), ERR_CDU_NO_TOC);
    EXPECT_EQ(CduState.trackCount, 0u);
    EXPECT_EQ(CduState.firstTrackFrame, 0u);
    EXPECT_EQ(CduState.queryLine, nullptr);

    // The next use closes the tray again.
    ASSERT_EQ(_CduPrepareDrive(0), 0);
    EXPECT_FALSE(Counters().trayOpen);
    EXPECT_EQ(Counters().loads, 1u);
    EXPECT_EQ(_CduReadTOC(0, nullptr), 0);
    EXPECT_EQ(_CduReleaseDrive(1, 0), ERR_CDU_BAD_DRIVE);
}

TEST_F(CduTest, PrepareWaitsForTheClosedTrayBeforeItOpensTheDrive) {
    LoadDisc(Disc({Pattern(300)}));
    // The tray is opened while the clock is still real and before the counters are reset, so the
    // loads and opens seen later come from _CduPrepareDrive only.
    ASSERT_EQ(_CduEjectMedia("E:"), NO_ERROR);
    os2::kernel::ClockUseVirtual();
    cd::ResetCounters('E');
    std::atomic<bool> done{false};
    std::atomic<CduResult> rc{99};
    std::thread worker([&] {
        rc = _CduPrepareDrive(0);
        done = true;
    });
    while (Counters().loads == 0) std::this_thread::sleep_for(1ms);
    // The load has been counted, so the worker's next step is its wait of 200 ms: opens must still
    // be 0 after 199 ms and may change only after the last one.
    PassWait(
        200, [] { return Counters().opens != 0; }, done);
    worker.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Counters().doorLocks, 1u);
}

// The driver refuses to load a tray that is shut already, and the
// module goes straight on to the drive: no wait for a tray that never
// moved, whether a disc is in it or not.
TEST_F(CduTest, PrepareOfAShutTrayDoesNotWait) {
    for (bool disc : {true, false}) {
        SCOPED_TRACE(disc ? "a disc in the drive" : "no disc");
        Drives("image:" + MakeDisc(Disc({Pattern(300)})) + (disc ? "" : "?nodisc"));
        os2::kernel::ClockUseVirtual();
        cd::ResetCounters('E');
        std::atomic<bool> done{false};
        std::atomic<CduResult> rc{99};
        std::thread worker([&] {
            rc = _CduPrepareDrive(0);
            done = true;
        });
        // The virtual clock stands still: a wait would hold the thread.
        EXPECT_FALSE(WaitsOnTheClock(done)) << "the prepare waited";
        while (WaitsOnTheClock(done)) os2::kernel::ClockAdvanceMs(200);
        worker.join();
        os2::kernel::ClockUseReal();
        EXPECT_EQ(rc, disc ? 0 : ERR_CDU_NO_DISC);
        EXPECT_EQ(Counters().loads, 0u);
        EXPECT_EQ(Counters().opens, disc ? 1u : 0u);
        _CduTerminate();
    }
}

TEST_F(CduTest, PrepareWithoutADiscGivesNoDisc) {
    Drives("image:" + MakeDisc(Disc({Pattern(300)})) + "?nodisc");
    cd::ResetCounters('E');
    EXPECT_EQ(_CduPrepareDrive(0), ERR_CDU_NO_DISC);
    EXPECT_EQ(Counters().loads, 0u);
    EXPECT_EQ(_CduReleaseDrive(0, 0), ERR_CDU_NO_DISC);
    EXPECT_EQ(Counters().doorUnlocks, 0u);
    // Flag 1 ejects even so.
    EXPECT_EQ(_CduReleaseDrive(0, 1), ERR_CDU_NO_DISC);
}

TEST_F(CduTest, PlaySendsTheTrackAddressesInRedBookForm) {
    Drives("image:" + MakeDisc(Disc({Pattern(100)})));
    // Two tracks at frames 150 and 15765 with the lead-out at 32440. The fake is registered after
    // Drives(), so only the table and the play requests go to it.
    FakeDrive fake('E', TocHandler(FakeToc::Of({150, 15765}, 32440)));
    ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
    // Track indexes count from 0, so this plays the second and last track, which ends at the
    // lead-out.
    ASSERT_EQ(_CduPlayTrack(0, 1), 0);
    ASSERT_EQ(fake.Requests(0x81, 0x51).size(), 1u) << "stop before play";
    auto plays = fake.Requests(0x81, 0x50);
    ASSERT_EQ(plays.size(), 1u);
    // 03:30:15 to the lead-out 07:12:40.
    const BYTE play[13] = {'C', 'D', '0', '1', 1, 15, 30, 3, 0, 40, 12, 7, 0};
    // Addresses go out as frame, second, minute: 15765 = 3 * 4500 + 30 * 75 + 15 gives 15, 30, 3,
    // and 32440 = 7 * 4500 + 12 * 75 + 40 gives 40, 12, 7.
    ASSERT_EQ(plays[0].size(), 13u);
    EXPECT_EQ(std::memcmp(plays[0].data(), play, 13), 0);
}

TEST_F(CduTest, PlayAndPlayStateOnTheDrive) {
    LoadDisc(Disc({Pattern(300), Pattern(300)}));
    os2::kernel::ClockUseVirtual();
    // The preset -5 shows whether the call wrote anything: it returns 0 even when nothing plays,
    // so a caller has to set the fields beforehand.
    CdPlayState state = {-5, -5, {}};
    ASSERT_EQ(_CduGetPlayState(0, &state), 0);
    EXPECT_EQ(state.state, -5) << "not playing: nothing written";

    ASSERT_EQ(_CduPlayTrack(0, 1), 0);
    cd::DriveCounters c = Counters();
    EXPECT_EQ(c.plays, 1u);
    EXPECT_TRUE(c.playing);
    os2::kernel::ClockAdvanceMs(1000);
    ASSERT_EQ(_CduGetPlayState(0, &state), 0);
    EXPECT_EQ(state.state, 1);
    EXPECT_EQ(state.trackIndex, 1);
    // Track 2 starts at 150 + 300 = 450, and one second of virtual time moves the head by 75
    // frames to 525.
    EXPECT_EQ(FrameOf(state.headPosition), 450u + 75u);

    ASSERT_EQ(_CduStopAudio(0), 0);
    EXPECT_FALSE(Counters().playing);
    ULONG size = 0;
    ASSERT_EQ(_CduGetVolumeSize(0, &size), 0);
    // The two tracks of 300 sectors; the 150 frames before track 1 are not counted.
    EXPECT_EQ(size, 600u);
    EXPECT_EQ(_CduGetVolumeSize(0, nullptr), ERR_CDU_INTERNAL);

    // While the drive is busy, play and stop both have to report ERR_CDU_BUSY and not a general
    // failure.
    ASSERT_TRUE(cd::SetBusy('E', 13));
    EXPECT_EQ(_CduPlayTrack(0, 0), ERR_CDU_BUSY);
    EXPECT_EQ(_CduStopAudio(0), ERR_CDU_BUSY);
}

TEST_F(CduTest, PlayStateWhileTheModuleReads) {
    LoadDisc(Disc({Pattern(300), Pattern(300)}), "?slow=1000");
    os2::kernel::ClockUseVirtual();
    std::vector<BYTE> buf(CDU_RAW_SECTOR);
    std::atomic<CduResult> rc{99};
    std::thread reader([&] { rc = _CduReadSectors(0, 0, 1, buf.data()); });
    while (std::atomic_ref<ULONG>(CduState.reading).load() != 1) std::this_thread::sleep_for(1ms);
    CdPlayState state = {-5, -5, {}};
    ASSERT_EQ(_CduGetPlayState(0, &state), 0);
    EXPECT_EQ(state.state, 2);
    while (os2::kernel::ClockAwaitWaiters(1, [&] { return rc != 99; })) os2::kernel::ClockAdvanceMs(1000);
    reader.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(CduState.reading, 0u);
}

TEST_F(CduTest, PlayAndTheVolumeSizeAfterADiscChangeAreNotLost) {
    LoadDisc(Disc({Pattern(300), Pattern(300)}));
    const std::string cue = MakeDisc(Disc({Pattern(300), Pattern(300)}), "again.cue");
    ASSERT_EQ(cd::MountImage('E', cue), "");
    cd::ResetCounters('E');
    ASSERT_EQ(_CduPlayTrack(0, 1), 0);
    EXPECT_TRUE(Counters().playing);
    EXPECT_EQ(Counters().plays, 2u) << "the play went out once more";
    ASSERT_EQ(cd::MountImage('E', cue), "");
    ULONG size = 0;
    ASSERT_EQ(_CduGetVolumeSize(0, &size), 0);
    EXPECT_EQ(size, 600u);
}

TEST_F(CduTest, EjectAndLoadNameTheDriveUnitByLetter) {
    LoadDisc(Disc({Pattern(300)}));
    cd::ResetCounters('E');
    // The letter is accepted in either case, and no open handle is needed.
    EXPECT_EQ(_CduEjectMedia("e:"), NO_ERROR);
    EXPECT_TRUE(Counters().trayOpen);
    EXPECT_EQ(_CduLoadMedia("E:"), NO_ERROR);
    cd::DriveCounters c = Counters();
    EXPECT_FALSE(c.trayOpen);
    EXPECT_EQ(c.ejects, 1u);
    EXPECT_EQ(c.loads, 1u);
    // A letter without a drive only has to fail with some error, while a name that is no letter,
    // or a null name, must give ERROR_INVALID_DRIVE.
    EXPECT_NE(_CduEjectMedia("Q:"), NO_ERROR);
    EXPECT_EQ(_CduEjectMedia("1:"), ERROR_INVALID_DRIVE);
    EXPECT_EQ(_CduLoadMedia(nullptr), ERROR_INVALID_DRIVE);
}

}  // namespace
