// The ASPI router reads the same sectors as READ LONG, through the
// locked transfer buffer, and posts the registered semaphore.
#include <algorithm>

#include "cdrom_test_util.h"
#include "os2/dossem.h"

using namespace cdtest;

namespace {

// A router session: open the device, register the semaphore, then lock the buffer. Data arrives at
// the buffer's address, so a test must not resize the vector while the session lives. The 0xEE
// filling shows which bytes the router left alone.
struct Router {
    HFILE h = 0;
    HEV sem = 0;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kAspiBufferBytes, 0xEE);
    Router() {
        EXPECT_EQ(OpenDevice("aspirou$", &h, OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE), NO_ERROR);
        EXPECT_EQ(DosCreateEventSem(nullptr, &sem, DC_SEM_SHARED, FALSE), NO_ERROR);
        // Starting from 0xFFFF makes the 0 expected below proof that the driver wrote an answer.
        uint16_t answer = 0xFFFF;
        EXPECT_EQ(Ioctl(h, kCatAspi, kAspiRegisterSem, &sem, sizeof sem, &answer, 2), 0u);
        EXPECT_EQ(answer, 0);
        answer = 0xFFFF;
        EXPECT_EQ(Ioctl(h, kCatAspi, kAspiLockBuffer, buffer.data(), 4, &answer, 2), 0u);
        EXPECT_EQ(answer, 0);
    }
    ~Router() {
        DosClose(h);
        DosCloseEventSem(sem);
    }
    // One block serves as parameter and data packet. It is passed by value, so the caller's
    // request stays as it was and can be sent again.
    AspiSrb Send(AspiSrb srb) {
        EXPECT_EQ(Ioctl(h, kCatAspi, kAspiSendSrb, &srb, sizeof srb, &srb, sizeof srb), 0u);
        return srb;
    }
    // Polls without waiting, and resets the semaphore so that the next call sees only a newer
    // post.
    bool Posted() {
        ULONG n = 0;
        return DosWaitEventSem(sem, 0) == NO_ERROR && DosResetEventSem(sem, &n) == NO_ERROR;
    }
};

// The command block is copied to the front of cdb and must fit its 128 bytes; sense data comes
// back right behind it. Fields not set here stay zero.
AspiSrb Exec(uint8_t target, std::initializer_list<uint8_t> cdb, uint32_t dataLength, uint8_t flags) {
    AspiSrb srb{};
    srb.command = kSrbExecScsi;
    srb.flags = flags;
    srb.target = target;
    srb.dataLength = dataLength;
    srb.senseLength = 18;
    srb.cdbLength = static_cast<uint8_t>(cdb.size());
    std::copy(cdb.begin(), cdb.end(), srb.cdb);
    return srb;
}

TEST(Aspi, ReadCddaGivesTheSectorsOfReadLong) {
    auto dir = TestDir();
    DiscSpec d;
    d.tracks = {Pattern(100), Pattern(50)};
    d.track1StartFrame = 200;
    DriveScope drives("image:" + MakeDisc(dir, d) + ";image:" + MakeDisc(dir, d, "b.cue") + "?nodisc");
    Router r;
    // LBA 120 = absolute frame 270: track 1's frames 270 to 272.
    AspiSrb srb = r.Send(Exec(0, {0xD8, 0, 0, 0, 0, 120, 0, 0, 0, 3, 0, 0}, 3 * 2352, 0x09));
    // The flags 0x09 sent above are kSrbFlagPost with kSrbFlagDataIn, which is why a post is
    // expected next.
    EXPECT_EQ(srb.status, kSrbDone);
    EXPECT_TRUE(r.Posted());
    std::vector<uint8_t> got(r.buffer.begin(), r.buffer.begin() + 3 * 2352);
    EXPECT_EQ(got, PatternBytes(1, 270, 3));
    // The first byte after the 7056 requested is still the filling, so the router wrote no
    // further.
    EXPECT_EQ(r.buffer[3 * 2352], 0xEE);

    OpenDrive e;
    std::vector<uint8_t> viaReadLong;
    ASSERT_EQ(e.ReadHsg(120, 3, &viaReadLong), 0u);
    EXPECT_EQ(viaReadLong, got);

    // 28 sectors do not fit the transfer buffer.
    srb = r.Send(Exec(0, {0xD8, 0, 0, 0, 0, 0, 0, 0, 0, 28, 0, 0}, 28 * 2352, 0x09));
    // The request is for 65856 bytes against kAspiBufferBytes of 65535; 27 sectors, 63504 bytes,
    // would still fit.
    EXPECT_EQ(srb.status, kSrbDoneError);
    // An injected fault reaches the ASPI path as a medium error.
    ASSERT_TRUE(InjectReadFault('E', {0, 0, 8, 1}));
    srb = r.Send(Exec(0, {0xD8, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, 2352, 0x09));
    EXPECT_EQ(srb.status, kSrbDoneError);
    EXPECT_EQ(srb.cdb[12 + 2], 0x03);  // sense key behind the 12-byte command block
}

TEST(Aspi, InquiryTestUnitReadyAndHostAdapter) {
    auto dir = TestDir();
    DiscSpec d;
    d.tracks = {Pattern(20)};
    DriveScope drives("image:" + MakeDisc(dir, d) + ";image:" + MakeDisc(dir, d, "b.cue") + "?nodisc");
    ASSERT_TRUE(SetInquiry('E', "AB", "DRIVE", "1.0"));
    Router r;
    AspiSrb srb = r.Send(Exec(0, {0x12, 0, 0, 0, 96, 0}, 96, 0x09));
    EXPECT_EQ(srb.status, kSrbDone);
    EXPECT_TRUE(r.Posted());
    EXPECT_EQ(r.buffer[0], 5);
    // Vendor, product and revision are padded with spaces to 8, 16 and 4 bytes, 28 together from
    // offset 8.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.buffer.data()) + 8, 28), "AB      DRIVE           1.0 ");
    EXPECT_EQ(r.buffer[96], 0xEE);

    EXPECT_EQ(r.Send(Exec(0, {0, 0, 0, 0, 0, 0}, 0, 0x19)).status, kSrbDone);
    EXPECT_TRUE(r.Posted());
    srb = r.Send(Exec(1, {0, 0, 0, 0, 0, 0}, 0, 0x19));
    EXPECT_EQ(srb.status, kSrbDoneError);  // no disc in F:
    // This command block has 6 bytes, so the sense key, byte 2 of the sense data, is at 8 and not
    // at 14 as in the read test.
    EXPECT_EQ(srb.cdb[6 + 2], 0x02);       // NOT READY
    EXPECT_TRUE(r.Posted());
    EXPECT_EQ(r.Send(Exec(2, {0, 0, 0, 0, 0, 0}, 0, 0x19)).status, kSrbDoneError);  // no target 2
    EXPECT_TRUE(r.Posted());

    AspiSrb ha{};
    ha.command = kSrbHaInquiry;
    srb = r.Send(ha);
    EXPECT_EQ(srb.status, kSrbDone);
    EXPECT_FALSE(r.Posted());  // sent without posting
    AspiHaInquiry answer;
    // The answer lies over the start of the request block; its 58 bytes fit within the 192
    // returned.
    std::memcpy(&answer, &srb, sizeof answer);
    EXPECT_EQ(answer.adapterCount, 1);
    ha.hostAdapter = 1;
    EXPECT_EQ(r.Send(ha).status, kSrbInvalidAdapter);
}

}  // namespace
