// The linux backend's translation of the driver's requests into CD-ROM
// ioctls, against a fake drive behind the system-call table.
#include "cdrom/linux_backend.h"

#include <linux/cdrom.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <utility>

#include "cdrom/drive.h"
#include "cdrom_test_util.h"

using namespace cdtest;

namespace {

// lba counts from 0 at the first frame of the program area, which is absolute frame 150 (two
// seconds at 75 frames a second). ctrl is the control nibble as the kernel returns it, 0 for
// audio.
struct FakeTrack {
    int lba;
    int ctrl;
};

// A disc of n audio tracks, 1000 frames each from LBA 0.
std::vector<FakeTrack> AudioDisc(int n) {
    std::vector<FakeTrack> t;
    // AudioDisc(15) starts its last track at LBA 14000, so a caller must also set leadOutLba, to
    // 15000, or the lead-out would lie inside the disc.
    for (int i = 0; i < n; ++i) t.push_back({i * 1000, 0});
    return t;
}

// What the process does as it ends with a door locked: the fake's unlock
// can only make system calls, so it says which descriptor it unlocked on
// standard error, where a death test reads it.
int SayUnlocked(int fd) {
    char line[] = "door of descriptor 0 unlocked\n";
    // Index 19 is the 0 in the text, after the 19 characters of "door of descriptor ". Descriptor
    // 7 thus reads "descriptor 7"; only the last digit of a larger number would show.
    line[19] = static_cast<char>('0' + fd % 10);
    // write is used instead of stdio because this may run in a signal handler, where buffered
    // output is not allowed. The length leaves out the closing NUL.
    return ::write(STDERR_FILENO, line, sizeof line - 1) < 0 ? -1 : 0;
}

// A drive with two audio tracks (LBA 0 and 1000) and a data track (LBA
// 1500), lead-out at LBA 2000, unless a test puts in another disc. Audio
// frame f holds the pattern of track 9 at absolute frame f + 150. It can
// be unplugged: its descriptor then answers goneErrno for good, and a
// drive plugged in again opens as a new descriptor.
struct FakeDrive {
    std::vector<FakeTrack> tracks = {{0, 0}, {1000, 0}, {1500, CDROM_DATA_TRACK}};
    int leadOutLba = 2000;
    // What CDROM_MEDIA_CHANGED says next: whether the medium changed
    // since it was last asked (the kernel clears it on asking), or -errno.
    bool mediumChanged = false;
    int mediumChangedErrno = 0;
    int tocEntryErrno = 0;   // one failed CDROMREADTOCENTRY
    int lastSessionLba = 0;  // what CDROMMULTISESSION says: 0 for a disc of one session
    int multisessionErrno = 0;
    int status = CDS_DISC_OK;
    // The last argument of CDROM_LOCKDOOR: 1 locked, 0 unlocked, -1 while this device has not been
    // asked.
    int lockArg = -1;
    int audioStatus = CDROM_AUDIO_NO_STATUS;
    int subchannelLba = 0;
    int readErrno = 0;
    int ejectErrno = 0;
    std::vector<int> readSizes;
    // Both lists record each audio read before it can fail, so refused and oversized reads show up
    // in them too.
    std::vector<int> readLbas;
    // Requests that reached a live descriptor, in order. Those sent to a stale one are turned away
    // before being recorded.
    std::vector<unsigned long> calls;
    std::vector<std::vector<uint8_t>> packets;  // command blocks of CDROM_SEND_PACKET
    // The last sector a seek may reach. It does not follow leadOutLba, so a test that seeks on
    // another disc has to set it as well.
    int lastLba = 1999;
    cdrom_msf played{};
    std::map<std::string, std::string> sysfs;
    std::map<std::string, std::string> links;  // symbolic links to the device
    // Successful opens only; an attempt that fails leaves it as it was.
    int opens = 0;
    int openErrno = 0;  // what a failed open says
    int fd = 7;         // the descriptor of the plugged-in drive
    bool present = true;
    int goneErrno = ENODEV;
    std::vector<int> closed;
    bool spunDown = false;  // START STOP UNIT with Start 0 (CDROMSTOP)

    // The lambdas hold this, so the fake must stay at its address and outlive each backend made
    // from the table. Results follow the table's convention of a value or a negative errno, not -1
    // with errno set.
    LinuxSyscalls Syscalls() {
        LinuxSyscalls s;
        s.open = [this](const std::string& path, int) {
            // Links are resolved first, so /dev/cdrom opens the drive when links maps it to
            // /dev/sr1. An unplugged drive has no device node, hence ENOENT here, while its old
            // descriptor answers goneErrno.
            if (Resolve(path) != "/dev/sr1" || !present) return -ENOENT;
            if (openErrno) return -openErrno;
            ++opens;
            return fd;
        };
        s.close = [this](int fd) {
            closed.push_back(fd);
            return 0;
        };
        s.ioctl = [this](int fd, unsigned long req, void* arg) { return Ioctl(fd, req, arg); };
        s.readText = [this](const std::string& path) -> std::optional<std::string> {
            auto it = sysfs.find(path);
            if (it == sysfs.end()) return std::nullopt;
            return it->second;
        };
        s.resolve = [this](const std::string& path) -> std::optional<std::string> { return Resolve(path); };
        // A plain function, unlike the others: it has no access to the fake, so lockArg does not
        // show an unlock made at process exit.
        s.unlockAtExit = SayUnlocked;
        return s;
    }

    std::string Resolve(const std::string& path) const {
        auto it = links.find(path);
        // A path that is no link stands for itself, as a real path lookup would give for an
        // existing device.
        return it == links.end() ? path : it->second;
    }

    void Unplug(int err) {
        present = false;
        goneErrno = err;
    }
    void PlugIn() {
        present = true;
        // The old number no longer matches, so a driver that holds on to it keeps getting
        // goneErrno even though a drive is present again. It has to open the path anew.
        ++fd;
        lockArg = -1;  // a new device: its door is unlocked
    }

    int Ioctl(int fd, unsigned long req, void* arg) {
        if (fd != this->fd || !present) return -goneErrno;
        calls.push_back(req);
        switch (req) {
            case CDROM_DRIVE_STATUS:
                return status;
            case CDROM_MEDIA_CHANGED: {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(arg), uintptr_t(CDSL_CURRENT));
                if (mediumChangedErrno) return -mediumChangedErrno;
                return std::exchange(mediumChanged, false) ? 1 : 0;
            }
            case CDROMREADTOCHDR: {
                auto* h = static_cast<cdrom_tochdr*>(arg);
                h->cdth_trk0 = 1;
                h->cdth_trk1 = static_cast<uint8_t>(tracks.size());
                return 0;
            }
            case CDROMREADTOCENTRY: {
                auto* e = static_cast<cdrom_tocentry*>(arg);
                EXPECT_EQ(e->cdte_format, CDROM_LBA);
                if (tocEntryErrno) return -std::exchange(tocEntryErrno, 0);
                FakeTrack t{leadOutLba, 0};
                if (e->cdte_track != CDROM_LEADOUT) {
                    if (e->cdte_track < 1 || e->cdte_track > tracks.size()) return -EIO;
                    t = tracks[e->cdte_track - 1];
                }
                e->cdte_addr.lba = t.lba;
                e->cdte_ctrl = static_cast<uint8_t>(t.ctrl);
                return 0;
            }
            case CDROMMULTISESSION: {
                auto* ms = static_cast<cdrom_multisession*>(arg);
                EXPECT_EQ(ms->addr_format, CDROM_LBA);
                if (multisessionErrno) return -multisessionErrno;
                ms->addr.lba = lastSessionLba;
                ms->xa_flag = 1;  // a data session; says nothing of how many there are
                return 0;
            }
            case CDROMREADAUDIO: {
                auto* ra = static_cast<cdrom_read_audio*>(arg);
                EXPECT_EQ(ra->addr_format, CDROM_LBA);
                readSizes.push_back(ra->nframes);
                readLbas.push_back(ra->addr.lba);
                if (readErrno) return -readErrno;
                if (ra->nframes > 75) return -EINVAL;  // what the kernel allows at once
                for (int i = 0; i < ra->nframes; ++i)
                    discwriter::PatternFrame(9, static_cast<uint32_t>(ra->addr.lba + i + 150),
                                             ra->buf + i * 2352);
                return 0;
            }
            case CDROM_LOCKDOOR:
                lockArg = static_cast<int>(reinterpret_cast<uintptr_t>(arg));
                return 0;
            case CDROMEJECT:
                return ejectErrno ? -ejectErrno : (status = CDS_TRAY_OPEN, 0);
            case CDROMCLOSETRAY:
                status = CDS_DISC_OK;
                return 0;
            case CDROMPLAYMSF:
                played = *static_cast<cdrom_msf*>(arg);
                audioStatus = CDROM_AUDIO_PLAY;
                return 0;
            case CDROMSTOP:
                audioStatus = CDROM_AUDIO_COMPLETED;
                spunDown = true;
                return 0;
            case CDROMSEEK:
                // The kernel's CD-ROM layer has no seek for SCSI drives.
                return -ENOSYS;
            case CDROM_SEND_PACKET: {
                auto* cgc = static_cast<cdrom_generic_command*>(arg);
                packets.emplace_back(cgc->cmd, cgc->cmd + CDROM_PACKET_SIZE);
                if (cgc->data_direction != CGC_DATA_NONE) return -EINVAL;
                if (cgc->cmd[0] == GPCMD_STOP_PLAY_SCAN) {
                    audioStatus = CDROM_AUDIO_COMPLETED;
                    return 0;
                }
                if (cgc->cmd[0] != GPCMD_SEEK) return -EINVAL;
                uint32_t lba =
                    uint32_t(cgc->cmd[2]) << 24 | cgc->cmd[3] << 16 | cgc->cmd[4] << 8 | cgc->cmd[5];
                return lba > uint32_t(lastLba) ? -EIO : 0;  // a check condition
            }
            case CDROMSUBCHNL: {
                auto* sc = static_cast<cdrom_subchnl*>(arg);
                EXPECT_EQ(sc->cdsc_format, CDROM_LBA);
                sc->cdsc_audiostatus = static_cast<uint8_t>(audioStatus);
                sc->cdsc_absaddr.lba = subchannelLba;
                return 0;
            }
            default:
                return -ENOTTY;
        }
    }
};

// Joins a Drive to the fake it talks to and wraps the driver's requests. The order of the members
// matters: fake is built before drive takes its system calls, and destroyed after it, since the
// drive still unlocks and closes through them as it goes.
struct LinuxDrive {
    FakeDrive fake;
    Drive drive;
    explicit LinuxDrive(const std::string& path = "/dev/sr1", std::map<std::string, std::string> links = {})
        : fake(WithLinks(std::move(links))),
          drive('E', MakeLinuxBackend(path, fake.Syscalls()), DriveOptions{}) {}
    // The links have to be in place before the backend is made, in case it looks up the path then;
    // a test body that sets them later would be too late for that.
    static FakeDrive WithLinks(std::map<std::string, std::string> links) {
        FakeDrive f;
        f.links = std::move(links);
        return f;
    }

    APIRET Request(ULONG cat, ULONG fn, void* parm, ULONG parmLen, void* data, ULONG dataLen) {
        ULONG pl = parmLen, dl = dataLen;
        // All requests of one LinuxDrive carry the same first argument, this, so they come from a
        // single client. The returned lengths are dropped; the tests look at the data alone.
        return drive.HandleRequest(this, cat, fn, parm, parmLen, &pl, data, dataLen, &dl);
    }
    APIRET Status(uint32_t* st) {
        SigParm p{{'C', 'D', '0', '1'}};
        return Request(kCatCdrom, kCdDeviceStatus, &p, sizeof p, st, 4);
    }
    APIRET DiscInfo(DiscInfoData* di) {
        SigParm p{{'C', 'D', '0', '1'}};
        return Request(kCatAudio, kAudioDiscInfo, &p, sizeof p, di, sizeof *di);
    }
    APIRET TrackInfo(uint8_t track, TrackInfoData* ti) {
        TrackInfoParm p{{'C', 'D', '0', '1'}, track};
        return Request(kCatAudio, kAudioTrackInfo, &p, sizeof p, ti, sizeof *ti);
    }
    // Command 2 ejects and 3 loads. It goes through UnitRequest, the way in for requests that name
    // a unit rather than an open handle.
    APIRET EjectLoad(uint8_t command) {
        UnitParm up{command, 4};
        ULONG pl = 2, dl = 0;
        return drive.UnitRequest(kDiskEjectLoad, &up, 2, &pl, nullptr, 0, &dl);
    }
    size_t Sent(unsigned long request) const {
        return size_t(std::count(fake.calls.begin(), fake.calls.end(), request));
    }
    // A full table read costs one header, one entry for each track and one for the lead-out: 15
    // tracks make 17 calls.
    size_t TocCalls() const { return Sent(CDROMREADTOCHDR) + Sent(CDROMREADTOCENTRY); }
    APIRET Lock(uint8_t lock) {
        DoorLockParm p{{'C', 'D', '0', '1'}, lock};
        return Request(kCatCdrom, kCdDoorLock, &p, sizeof p, nullptr, 0);
    }
};

template <class T>
std::vector<uint8_t> AsBytes(const T& t) {
    // Comparing raw bytes covers each field of the answer at once, so two answers are equal only
    // if no byte the driver fills in differs.
    const auto* p = reinterpret_cast<const uint8_t*>(&t);
    return {p, p + sizeof t};
}

// What the program reads of a disc: its info, then each track's, as the
// bytes the driver hands back.
std::vector<uint8_t> ReadDiscAndTracks(LinuxDrive& d) {
    std::vector<uint8_t> out;
    DiscInfoData di{};
    // EXPECT rather than ASSERT, because an ASSERT can only return from a function that returns
    // void.
    EXPECT_EQ(d.DiscInfo(&di), 0u);
    out = AsBytes(di);
    // The counter is an int so that the loop would still end if highestTrack were 255, where a
    // uint8_t would wrap round to 0.
    for (int t = di.lowestTrack; t <= di.highestTrack; ++t) {
        TrackInfoData ti{};
        EXPECT_EQ(d.TrackInfo(static_cast<uint8_t>(t), &ti), 0u) << t;
        auto b = AsBytes(ti);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// The same answers made from the fake's table.
std::vector<uint8_t> ExpectedDiscAndTracks(const FakeDrive& f) {
    // The driver answers in absolute minutes, seconds and frames, 150 frames past the LBA. The
    // default lead-out at LBA 2000 becomes frame 2150, which is 28 seconds and 50 frames.
    DiscInfoData di{1, static_cast<uint8_t>(f.tracks.size()), ToRedBook(uint32_t(f.leadOutLba) + 150)};
    std::vector<uint8_t> out = AsBytes(di);
    for (const FakeTrack& t : f.tracks) {
        // The fake's nonzero control value stands in the low bits; the driver's answer has the
        // data flag in the upper nibble, as 0x40.
        auto b = AsBytes(TrackInfoData{ToRedBook(uint32_t(t.lba) + 150), uint8_t(t.ctrl ? 0x40 : 0x00)});
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

TEST(LinuxBackend, TocFromTheTocIoctls) {
    LinuxDrive d;
    SigParm sig{{'C', 'D', '0', '1'}};
    DiscInfoData di{};
    ASSERT_EQ(d.Request(kCatAudio, kAudioDiscInfo, &sig, sizeof sig, &di, sizeof di), 0u);
    EXPECT_EQ(di.lowestTrack, 1);
    EXPECT_EQ(di.highestTrack, 3);
    EXPECT_EQ(AbsFrame(di.leadOut), 2150u);
    // Start and control of tracks 1 to 3: the LBAs 0, 1000 and 1500 plus 150, the last being the
    // data track.
    const std::pair<uint32_t, uint8_t> expect[] = {{150, 0x00}, {1150, 0x00}, {1650, 0x40}};
    for (uint8_t t = 1; t <= 3; ++t) {
        TrackInfoParm p{{'C', 'D', '0', '1'}, t};
        TrackInfoData ti{};
        ASSERT_EQ(d.Request(kCatAudio, kAudioTrackInfo, &p, sizeof p, &ti, sizeof ti), 0u);
        EXPECT_EQ(AbsFrame(ti.start), expect[t - 1].first) << int(t);
        EXPECT_EQ(ti.control, expect[t - 1].second) << int(t);
    }
}

TEST(LinuxBackend, TheTableIsReadOnceForAllItsRequestsUnlessTheDriveCannotTellOfChanges) {
    // A drive that cannot say whether its medium changed is asked for the
    // whole table on every request, as a careful driver must.
    struct Case {
        int tracks;
        int mediumChangedErrno;
        size_t tocCalls;  // header + entries + lead-out, once or per request
    };
    // With 15 tracks the program makes 16 requests, one for the disc and 15 for the tracks. A
    // table kept between them costs 17 calls in all; one read again for each request costs 16 * 17
    // = 272. 99 tracks is the most a CD can have.
    const Case cases[] = {
        {15, 0, 17}, {99, 0, 101}, {15, ENOSYS, 16 * 17}, {15, EINVAL, 16 * 17}, {99, ENOSYS, 100 * 101}};
    for (const Case& c : cases) {
        LinuxDrive d;
        d.fake.tracks = AudioDisc(c.tracks);
        // One data track at the end makes the control values differ, so a mix-up of tracks shows
        // in the bytes.
        d.fake.tracks.back().ctrl = CDROM_DATA_TRACK;
        d.fake.leadOutLba = c.tracks * 1000;
        d.fake.mediumChangedErrno = c.mediumChangedErrno;
        std::string label =
            std::to_string(c.tracks) + " tracks, errno " + std::to_string(c.mediumChangedErrno);
        EXPECT_EQ(ReadDiscAndTracks(d), ExpectedDiscAndTracks(d.fake)) << label;
        EXPECT_EQ(d.TocCalls(), c.tocCalls) << label;
        // The driver may ask about a change at most once for each request, also when the answer is
        // an error.
        EXPECT_LE(d.Sent(CDROM_MEDIA_CHANGED), size_t(c.tracks) + 1) << label;
        // Reading it all again costs the same once more at most.
        EXPECT_EQ(ReadDiscAndTracks(d), ExpectedDiscAndTracks(d.fake)) << label;
        // A kept table adds no calls on the second pass, so the total stays put. Without change
        // reports the total doubles, for instance from 272 to 544.
        EXPECT_EQ(d.TocCalls(), c.mediumChangedErrno ? 2 * c.tocCalls : c.tocCalls) << label;
    }
}

TEST(LinuxBackend, ANewDiscIsReadWhenTheDriveMayHaveChangedIt) {
    struct Case {
        const char* event;
        std::function<void(LinuxDrive&)> happen;
        bool newDiscSeen;
        bool reported = false;  // by the kernel: the first request answers uncertain media
    };
    const Case cases[] = {
        // The fake swaps discs without telling, so only the event shows it.
        {"nothing", [](LinuxDrive&) {}, false},
        {"the drive reports a new medium", [](LinuxDrive& d) { d.fake.mediumChanged = true; }, true, true},
        {"eject and load",
         [](LinuxDrive& d) {
             EXPECT_EQ(d.EjectLoad(2), 0u);
             EXPECT_EQ(d.EjectLoad(3), 0u);
         },
         true},
        {"eject, tray pushed in by hand",
         [](LinuxDrive& d) {
             EXPECT_EQ(d.EjectLoad(2), 0u);
             d.fake.status = CDS_DISC_OK;
         },
         true},
        // The drive says its tray is shut: nothing moved, nothing to read anew.
        {"load with the tray shut", [](LinuxDrive& d) { EXPECT_EQ(d.EjectLoad(3), kRcGeneralFailure); },
         false},
        {"status: no disc",
         [](LinuxDrive& d) {
             uint32_t st = 0;
             d.fake.status = CDS_NO_DISC;
             EXPECT_EQ(d.Status(&st), 0u);
             d.fake.status = CDS_DISC_OK;
         },
         true},
        {"status: tray open",
         [](LinuxDrive& d) {
             d.fake.status = CDS_TRAY_OPEN;
             EXPECT_NE(d.drive.Open(), kRcOk);
             d.fake.status = CDS_DISC_OK;
         },
         true},
    };
    for (const Case& c : cases) {
        LinuxDrive d;
        std::vector<uint8_t> first = ExpectedDiscAndTracks(d.fake);
        EXPECT_EQ(ReadDiscAndTracks(d), first) << c.event;
        d.fake.tracks = AudioDisc(15);
        d.fake.leadOutLba = 15000;
        c.happen(d);
        d.fake.calls.clear();
        DiscInfoData di{};
        if (c.reported) {
            EXPECT_EQ(d.DiscInfo(&di), kRcUncertainMedia) << c.event;
        }
        EXPECT_EQ(ReadDiscAndTracks(d), c.newDiscSeen ? ExpectedDiscAndTracks(d.fake) : first) << c.event;
        EXPECT_EQ(d.TocCalls(), c.newDiscSeen ? 17u : 0u) << c.event;
    }
}

// A load asks the drive for its tray first: only an open tray is closed
// (and answers 0, which makes the program wait for it); a shut one is
// refused without a command; a drive that cannot tell gets the close, as
// a drive always did.
TEST(LinuxBackend, ALoadClosesOnlyATrayThatIsOpenOrThatTheDriveCannotTell) {
    const struct Case {
        const char* what;
        int status;  // what CDROM_DRIVE_STATUS answers: CDS_* or -errno
        APIRET answer;
        bool closed;  // CDROMCLOSETRAY sent
    } cases[] = {
        {"tray open", CDS_TRAY_OPEN, 0, true},
        {"disc in, tray shut", CDS_DISC_OK, kRcGeneralFailure, false},
        {"no disc, tray shut", CDS_NO_DISC, kRcGeneralFailure, false},
        {"the drive does not say", CDS_NO_INFO, 0, true},
        {"the drive is not ready", CDS_DRIVE_NOT_READY, 0, true},
        {"no status call", -ENOSYS, 0, true},
        {"the status call fails", -EIO, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinuxDrive d;
        d.fake.status = c.status;
        EXPECT_EQ(d.EjectLoad(3), c.answer);
        EXPECT_EQ(d.Sent(CDROM_DRIVE_STATUS), 1u);
        EXPECT_EQ(d.Sent(CDROMCLOSETRAY), c.closed ? 1u : 0u);
        EXPECT_EQ(d.drive.Counters().loads, c.closed ? 1u : 0u);
    }
}

TEST(LinuxBackend, TheKernelsReportOfANewMediumIsTheUncertainMediaOfTheFirstRequestOfTheMedium) {
    std::vector<uint8_t> buf(kRawSectorBytes);
    ReadLongParm read{{'C', 'D', '0', '1'}, kAddrHsg, 1, 0, 0, 0, 0};
    auto readLong = [&](LinuxDrive& d) {
        return d.Request(kCatCdrom, kCdReadLong, &read, sizeof read, buf.data(), ULONG(buf.size()));
    };
    {
        LinuxDrive d;
        d.fake.mediumChanged = true;
        // The status and the door are the drive's, not the medium's.
        uint32_t st = 0;
        EXPECT_EQ(d.Status(&st), kRcOk);
        EXPECT_EQ(d.Lock(1), kRcOk);
        EXPECT_EQ(readLong(d), kRcUncertainMedia);
        EXPECT_TRUE(d.fake.readLbas.empty()) << "nothing was read";
        EXPECT_EQ(readLong(d), kRcOk);
        EXPECT_EQ(buf, PatternBytes(9, 150, 1));
        DiscInfoData di{};
        EXPECT_EQ(d.DiscInfo(&di), kRcOk);
    }
    {
        // Reported while the tray is open, the change is told by the disc
        // that comes in.
        LinuxDrive d;
        d.fake.status = CDS_TRAY_OPEN;
        d.fake.mediumChanged = true;
        EXPECT_EQ(readLong(d), kRcNotReady);
        d.fake.status = CDS_DISC_OK;
        EXPECT_EQ(readLong(d), kRcUncertainMedia);
        EXPECT_EQ(readLong(d), kRcOk);
    }
    for (int err : {ENOSYS, EINVAL, ENOTTY}) {
        // A drive that cannot tell of changes never answers it.
        LinuxDrive d;
        d.fake.mediumChangedErrno = err;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(readLong(d), kRcOk) << err;
        EXPECT_EQ(d.Sent(CDROM_MEDIA_CHANGED), 1u) << err;
    }
}

TEST(LinuxBackend, TheLastSessionComesFromCdromMultisession) {
    struct Case {
        int lba;
        int err;
        APIRET rc;
        uint8_t multisession;
        uint32_t frame;
    };
    const Case cases[] = {
        {0, 0, kRcOk, 0, 150},
        {30000, 0, kRcOk, 1, 30150},
        {0, ENOSYS, kRcUnknownCommand, 0, 0},
        {0, EIO, kRcSectorNotFound, 0, 0},
    };
    for (const Case& c : cases) {
        DiagLines diag;
        LinuxDrive d;
        d.fake.lastSessionLba = c.lba;
        d.fake.multisessionErrno = c.err;
        SigParm p{{'C', 'D', '0', '1'}};
        SessionInfoData si{};
        EXPECT_EQ(d.Request(kCatAudio, kAudioSessionInfo, &p, sizeof p, &si, sizeof si), c.rc) << c.lba;
        if (c.rc != kRcOk) continue;
        EXPECT_EQ(si.multisession, c.multisession) << c.lba;
        EXPECT_EQ(AbsFrame(si.lastSession), c.frame) << c.lba;
        EXPECT_EQ(d.Sent(CDROMMULTISESSION), 1u);
    }
}

TEST(LinuxBackend, AFailedTableReadLeavesNoTableBehind) {
    LinuxDrive d;
    DiscInfoData di{};
    ASSERT_EQ(d.DiscInfo(&di), 0u);
    d.fake.tracks = AudioDisc(15);
    d.fake.leadOutLba = 15000;
    d.fake.mediumChanged = true;
    d.fake.tocEntryErrno = EIO;
    EXPECT_EQ(d.DiscInfo(&di), kRcUncertainMedia);
    EXPECT_EQ(d.DiscInfo(&di), kRcSectorNotFound);
    // The drive has told of its change once; the table must still be new.
    EXPECT_EQ(ReadDiscAndTracks(d), ExpectedDiscAndTracks(d.fake));
}

TEST(LinuxBackend, ReadLongGoesOutInPiecesOfAtMost75Frames) {
    LinuxDrive d;
    std::vector<uint8_t> buf(200 * kRawSectorBytes);
    // ReadSectors takes absolute frames: 160 is LBA 10. The 200 frames go out as 75, 75 and 50,
    // from LBA 10, 85 and 160.
    ASSERT_EQ(d.drive.ReadSectors(150 + 10, 200, buf), 0u);
    EXPECT_EQ(d.fake.readSizes, (std::vector<int>{75, 75, 50}));
    EXPECT_EQ(d.fake.readLbas, (std::vector<int>{10, 85, 160}));
    // Comparing the whole buffer shows that each piece landed right behind the one before it.
    EXPECT_EQ(buf, PatternBytes(9, 160, 200));

    // An HSG address is the LBA itself, so 500 reaches the drive unchanged and the data is that of
    // absolute frame 650. 27 sectors fit in one piece.
    ReadLongParm p{{'C', 'D', '0', '1'}, kAddrHsg, 27, 500, 0, 0, 0};
    std::vector<uint8_t> rl(27 * kRawSectorBytes);
    ASSERT_EQ(d.Request(kCatCdrom, kCdReadLong, &p, sizeof p, rl.data(), static_cast<ULONG>(rl.size())), 0u);
    EXPECT_EQ(d.fake.readLbas.back(), 500);
    EXPECT_EQ(rl, PatternBytes(9, 650, 27));
}

TEST(LinuxBackend, ErrnoBecomesTheDriversAnswerAndALostReasonIsWrittenOnce) {
    // Only a read error of the disc is retried by the program (8); a drive
    // the host refuses us and one that is gone say so, and the reason goes
    // to standard error where the answer loses it.
    struct Case {
        int err;
        APIRET expect;
        bool reported;
    };
    const Case cases[] = {{EIO, kRcSectorNotFound, true},   {ETIMEDOUT, kRcSectorNotFound, true},
                          {EACCES, kRcAccessDenied, true},  {EPERM, kRcAccessDenied, true},
                          {ENODEV, kRcNotReady, true},      {ENXIO, kRcNotReady, true},
                          {ENOMEDIUM, kRcNotReady, false},  {EBUSY, kRcInUse, false},
                          {EINVAL, kRcBadParameter, false}, {ENOTTY, kRcUnknownCommand, false}};
    for (const Case& c : cases) {
        DiagLines diag;
        LinuxDrive d;
        // The error sits in the read alone: the fake stays plugged in, so for ENODEV and ENXIO a
        // fresh open would succeed and the read on it fail again.
        d.fake.readErrno = c.err;
        std::vector<uint8_t> buf(kRawSectorBytes);
        // Three failures in a row must give the same answer each time but a single line of text,
        // for a program that retries would otherwise flood standard error.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(d.drive.ReadSectors(150, 1, buf), c.expect) << c.err;
        std::vector<std::string> want;
        // Where the answer already tells the reason, want stays empty and even the first failure
        // must be silent.
        if (c.reported) want.push_back(std::string("cdrom: read audio (/dev/sr1): ") + std::strerror(c.err));
        EXPECT_EQ(diag.Take(), want) << c.err;
        // Once a read works, the next failure is news again.
        d.fake.readErrno = 0;
        // The success is what arms the report again; without it the next failure would count as a
        // repeat.
        EXPECT_EQ(d.drive.ReadSectors(150, 1, buf), kRcOk);
        d.fake.readErrno = c.err;
        EXPECT_EQ(d.drive.ReadSectors(150, 1, buf), c.expect) << c.err;
        EXPECT_EQ(diag.Take(), want) << c.err;
    }
}

TEST(LinuxBackend, ADeviceThatCannotBeOpenedSaysWhy) {
    struct Case {
        int err;
        APIRET open;  // Drive::Open, what DosOpen of the letter reports
        APIRET read;
    };
    // A missing drive is kRcDriveNotReady to Open but kRcNotReady to a read, while a refused one
    // is kRcAccessDenied to both.
    const Case cases[] = {{EACCES, kRcAccessDenied, kRcAccessDenied},
                          {EPERM, kRcAccessDenied, kRcAccessDenied},
                          {ENXIO, kRcDriveNotReady, kRcNotReady},
                          {ENODEV, kRcDriveNotReady, kRcNotReady}};
    for (const Case& c : cases) {
        DiagLines diag;
        LinuxDrive d;
        d.fake.openErrno = c.err;
        std::vector<uint8_t> buf(kRawSectorBytes);
        uint32_t st = 0;
        EXPECT_EQ(d.drive.Open(), c.open) << c.err;
        EXPECT_EQ(d.drive.ReadSectors(150, 1, buf), c.read) << c.err;
        // A status request still succeeds without a device and says there is no disc, so a polling
        // program gets an answer instead of an error.
        EXPECT_EQ(d.Status(&st), kRcOk);
        EXPECT_TRUE(st & kStNoDisc);
        // Asked again and again (a status poll), the reason is written once.
        EXPECT_EQ(diag.Take(),
                  std::vector<std::string>{std::string("cdrom: open (/dev/sr1): ") + std::strerror(c.err)});
        d.fake.openErrno = 0;
        // The failure is not remembered: the next request tries the open again and works, with
        // nothing more written.
        EXPECT_EQ(d.drive.Open(), kRcOk) << c.err;
        EXPECT_EQ(d.drive.ReadSectors(150, 1, buf), kRcOk) << c.err;
        EXPECT_TRUE(diag.Take().empty());
    }
}

TEST(LinuxBackend, AProgramThatCannotUseTheDeviceLearnsWhyOnStandardError) {
    // Real system calls on paths that are no CD-ROM drive.
    auto dir = TestDir();
    { std::ofstream(dir / "file") << "x"; }
    // A missing path fails at the open. The directory and the plain file can be opened, but the
    // first CD-ROM ioctl on them fails with ENOTTY, so the line names the drive status instead.
    const std::pair<fs::path, int> cases[] = {{dir / "sr0", ENOENT}, {dir, ENOTTY}, {dir / "file", ENOTTY}};
    for (const auto& [path, err] : cases) {
        DiagLines diag;
        DriveScope drives("linux:" + path.string());
        HFILE h = 0;
        EXPECT_EQ(OpenDevice("E:", &h), ERROR_NOT_READY) << path;
        // The second try must fail alike and add no second line to the one expected below.
        EXPECT_EQ(OpenDevice("E:", &h), ERROR_NOT_READY) << path;
        const char* what = err == ENOENT ? "open" : "drive status";
        EXPECT_EQ(diag.Take(), std::vector<std::string>{"cdrom: " + std::string(what) + " (" + path.string() +
                                                        "): " + std::strerror(err)});
    }
}

TEST(LinuxBackend, ADriveUnpluggedAndPluggedInAgainIsOpenedAnew) {
    for (int gone : {ENODEV, ENXIO}) {
        DiagLines diag;
        LinuxDrive d;
        ASSERT_EQ(ReadDiscAndTracks(d), ExpectedDiscAndTracks(d.fake)) << gone;
        // Locked so that the later status check can tell whether the lock was wrongly carried over
        // to the new device.
        ASSERT_EQ(d.Lock(1), kRcOk);
        d.fake.Unplug(gone);
        std::vector<uint8_t> buf(kRawSectorBytes);
        DiscInfoData di{};
        EXPECT_EQ(d.drive.ReadSectors(150, 1, buf), kRcNotReady) << gone;
        EXPECT_EQ(d.DiscInfo(&di), kRcDriveNotReady) << gone;
        EXPECT_EQ(d.drive.Open(), kRcDriveNotReady) << gone;
        // Three requests failed, but the dead descriptor 7 was closed just once; after that only
        // opens were tried, and they failed.
        EXPECT_EQ(d.fake.closed, std::vector<int>{7}) << gone;

        // Plugged in again, with another disc.
        d.fake.PlugIn();
        d.fake.tracks = AudioDisc(15);
        d.fake.leadOutLba = 15000;
        EXPECT_EQ(d.drive.Open(), kRcOk) << gone;
        // The new disc's table must be read although the fake never set mediumChanged: a new
        // descriptor is reason enough to drop the old table.
        EXPECT_EQ(ReadDiscAndTracks(d), ExpectedDiscAndTracks(d.fake)) << gone;
        EXPECT_EQ(d.drive.ReadSectors(150, 1, buf), kRcOk) << gone;
        EXPECT_EQ(buf, PatternBytes(9, 150, 1));
        uint32_t st = 0;
        ASSERT_EQ(d.Status(&st), kRcOk);
        EXPECT_TRUE(st & kStDoorUnlocked) << "a new device has its door unlocked";
        // The first open and the one after plugging in. The failed tries in between are not
        // counted by the fake.
        EXPECT_EQ(d.fake.opens, 2) << gone;
        // The one line comes from the failed reopening, which finds no device node. The stale
        // descriptor's own error is not written.
        EXPECT_EQ(diag.Take(), std::vector<std::string>{"cdrom: open (/dev/sr1): No such file or directory"});

        // A descriptor that goes stale between two requests is replaced
        // within the request.
        d.fake.Unplug(gone);
        d.fake.PlugIn();
        EXPECT_EQ(d.drive.ReadSectors(150, 1, buf), kRcOk) << gone;
        EXPECT_EQ(d.fake.closed, (std::vector<int>{7, 8})) << gone;
    }
}

TEST(LinuxBackend, StopEndsThePlayWithoutSpinningTheDiscDown) {
    LinuxDrive d;
    PlayParm play{{'C', 'D', '0', '1'}, kAddrHsg, 0, 500};
    ASSERT_EQ(d.Request(kCatAudio, kAudioPlay, &play, sizeof play, nullptr, 0), 0u);
    SigParm stop{{'C', 'D', '0', '1'}};
    ASSERT_EQ(d.Request(kCatAudio, kAudioStop, &stop, sizeof stop, nullptr, 0), 0u);
    uint32_t st = 0;
    ASSERT_EQ(d.Status(&st), 0u);
    EXPECT_FALSE(st & kStPlaying);
    // CDROMSTOP would also end the play but spin the disc down, and the next read would have to
    // wait for it to spin up. Both the flag and the count of calls rule it out.
    EXPECT_FALSE(d.fake.spunDown);
    EXPECT_EQ(d.Sent(CDROMSTOP), 0u);
    ASSERT_EQ(d.fake.packets.size(), 1u);
    // The whole 12-byte block is compared: the operation code, then zeros.
    EXPECT_EQ(d.fake.packets[0],
              (std::vector<uint8_t>{GPCMD_STOP_PLAY_SCAN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(LinuxBackend, StatusLockEjectPlayAndPosition) {
    LinuxDrive d;
    uint32_t st = 0;
    ASSERT_EQ(d.Status(&st), 0u);
    EXPECT_TRUE(st & kStDoorUnlocked);
    EXPECT_TRUE(st & kStCdda);
    EXPECT_FALSE(st & (kStNoDisc | kStDoorOpen | kStPlaying));

    DoorLockParm lock{{'C', 'D', '0', '1'}, 1};
    ASSERT_EQ(d.Request(kCatCdrom, kCdDoorLock, &lock, sizeof lock, nullptr, 0), 0u);
    EXPECT_EQ(d.fake.lockArg, 1);
    ASSERT_EQ(d.Status(&st), 0u);
    EXPECT_FALSE(st & kStDoorUnlocked);
    // The kernel refuses to eject a locked drive.
    d.fake.ejectErrno = EBUSY;
    UnitParm eject{2, 4};
    ULONG pl = 2, dl = 0;
    // A busy error on eject is answered as a locked drive, whereas the same errno on a read gives
    // kRcInUse.
    EXPECT_EQ(d.drive.UnitRequest(kDiskEjectLoad, &eject, 2, &pl, nullptr, 0, &dl), kRcDriveLocked);
    lock.lock = 0;
    ASSERT_EQ(d.Request(kCatCdrom, kCdDoorLock, &lock, sizeof lock, nullptr, 0), 0u);
    EXPECT_EQ(d.fake.lockArg, 0);
    d.fake.ejectErrno = 0;
    EXPECT_EQ(d.drive.UnitRequest(kDiskEjectLoad, &eject, 2, &pl, nullptr, 0, &dl), 0u);
    ASSERT_EQ(d.Status(&st), 0u);
    // An open tray sets both bits, since no disc can be read then. A closed tray without a disc,
    // checked further down, sets only kStNoDisc.
    EXPECT_TRUE(st & kStDoorOpen);
    EXPECT_TRUE(st & kStNoDisc);
    EXPECT_EQ(d.drive.Open(), kRcDriveNotReady);
    UnitParm load{3, 4};
    EXPECT_EQ(d.drive.UnitRequest(kDiskEjectLoad, &load, 2, &pl, nullptr, 0, &dl), 0u);
    EXPECT_EQ(d.drive.Open(), kRcOk);
    d.fake.status = CDS_NO_DISC;
    ASSERT_EQ(d.Status(&st), 0u);
    EXPECT_TRUE(st & kStNoDisc);
    EXPECT_FALSE(st & kStDoorOpen);
    d.fake.status = CDS_DISC_OK;

    PlayParm play{{'C', 'D', '0', '1'}, kAddrRedBook, 0, 0};
    RedBookAddr from = ToRedBook(1150), to = ToRedBook(1650);
    // start and end hold the four bytes of a minute-second-frame address in this mode, so they are
    // copied as they lie and not converted to a number.
    std::memcpy(&play.start, &from, 4);
    std::memcpy(&play.end, &to, 4);
    ASSERT_EQ(d.Request(kCatAudio, kAudioPlay, &play, sizeof play, nullptr, 0), 0u);
    EXPECT_EQ(d.fake.played.cdmsf_min0, 0);
    // Frame 1150 is 15 * 75 + 25, so 15 seconds and 25 frames; frame 1650 is 22 * 75, so 22
    // seconds and 0 frames. The kernel's play request takes absolute times, with no 150 taken off.
    EXPECT_EQ(d.fake.played.cdmsf_sec0, 15);
    EXPECT_EQ(d.fake.played.cdmsf_frame0, 25);
    EXPECT_EQ(d.fake.played.cdmsf_sec1, 22);
    EXPECT_EQ(d.fake.played.cdmsf_frame1, 0);
    ASSERT_EQ(d.Status(&st), 0u);
    EXPECT_TRUE(st & kStPlaying);
    d.fake.subchannelLba = 1200;
    uint8_t hl[7] = {'C', 'D', '0', '1', kAddrRedBook, 0, 0};
    RedBookAddr at{};
    ASSERT_EQ(d.Request(kCatCdrom, kCdHeadLocation, hl, sizeof hl, &at, sizeof at), 0u);
    // The subchannel gives LBA 1200, and the answer in red book form is the absolute frame, 1200 +
    // 150.
    EXPECT_EQ(AbsFrame(at), 1350u);
    SigParm stop{{'C', 'D', '0', '1'}};
    ASSERT_EQ(d.Request(kCatAudio, kAudioStop, &stop, sizeof stop, nullptr, 0), 0u);
    ASSERT_EQ(d.Status(&st), 0u);
    EXPECT_FALSE(st & kStPlaying);
    EXPECT_EQ(d.fake.opens, 1);  // one descriptor for the drive's life
}

TEST(LinuxBackend, SeekIsTheDrivesSeekCommand) {
    // HSG sector 1000 is LBA 1000; a sector beyond the disc is not found.
    const std::pair<uint32_t, APIRET> cases[] = {{1000, kRcOk}, {0, kRcOk}, {2000, kRcSectorNotFound}};
    for (auto [sector, expect] : cases) {
        LinuxDrive d;
        SeekParm seek{{'C', 'D', '0', '1'}, kAddrHsg, sector};
        EXPECT_EQ(d.Request(kCatCdrom, kCdSeek, &seek, sizeof seek, nullptr, 0), expect) << sector;
        ASSERT_EQ(d.fake.packets.size(), 1u) << sector;
        // The command block is expected even for the failing seek: the driver leaves the range to
        // the drive. For 1000 the address bytes are 0, 0, 3 and 232.
        const std::vector<uint8_t> cdb = {GPCMD_SEEK,
                                          0,
                                          uint8_t(sector >> 24),
                                          uint8_t(sector >> 16),
                                          uint8_t(sector >> 8),
                                          uint8_t(sector),
                                          0,
                                          0,
                                          0,
                                          0,
                                          0,
                                          0};
        EXPECT_EQ(d.fake.packets[0], cdb) << sector;
    }
}

TEST(LinuxBackend, InquiryFromSysfsByTheDevicesOwnName) {
    // A configured /dev/cdrom links to the device; sysfs knows only sr1.
    const std::pair<const char*, std::map<std::string, std::string>> configs[] = {
        {"/dev/sr1", {}},
        {"/dev/cdrom", {{"/dev/cdrom", "/dev/sr1"}}},
        {"/dev/disk/by-id/usb-drive", {{"/dev/disk/by-id/usb-drive", "/dev/sr1"}}},
    };
    for (const auto& [path, links] : configs) {
        LinuxDrive d(path, links);
        // The text ends in a newline and may be padded with blanks, as sysfs gives it; the answers
        // below have both removed. The path uses sr1 in each case, so an unresolved link name
        // would find nothing.
        d.fake.sysfs["/sys/block/sr1/device/vendor"] = "HL-DT-ST\n";
        d.fake.sysfs["/sys/block/sr1/device/model"] = "DVDRAM GH24NSD1 \n";
        d.fake.sysfs["/sys/block/sr1/device/rev"] = "LG00\n";
        InquiryText t = d.drive.Inquiry();
        EXPECT_EQ(t.vendor, "HL-DT-ST") << path;
        EXPECT_EQ(t.product, "DVDRAM GH24NSD1") << path;
        EXPECT_EQ(t.revision, "LG00") << path;
    }
    // Without sysfs entries the inquiry yields empty text rather than failing.
    LinuxDrive none;
    EXPECT_EQ(none.drive.Inquiry().vendor, "");
}

TEST(LinuxBackend, ALockedDoorIsUnlockedWhenTheDriveGoes) {
    // The fake stands outside the block so that it can still be looked at after the drive is
    // destroyed.
    FakeDrive fake;
    {
        Drive drive('E', MakeLinuxBackend("/dev/sr1", fake.Syscalls()), DriveOptions{});
        DoorLockParm p{{'C', 'D', '0', '1'}, 1};
        ULONG pl = sizeof p, dl = 0;
        ASSERT_EQ(drive.HandleRequest(nullptr, kCatCdrom, kCdDoorLock, &p, sizeof p, &pl, nullptr, 0, &dl),
                  0u);
        EXPECT_EQ(fake.lockArg, 1);
    }
    // Nobody asked for the unlock, so it came from the drive's destruction. The descriptor was
    // closed once.
    EXPECT_EQ(fake.lockArg, 0);
    EXPECT_EQ(fake.closed, std::vector<int>{7});
}

// Locks the door of a drive in a child process of a death test, which
// then ends with end.
void LockAndEnd(void (*end)(), bool unlockFirst) {
    LinuxDrive d;
    // Codes 90 and 91 match no expected exit, so a failed setup cannot pass for success. _Exit
    // runs no exit handlers, so no unlock message appears either.
    if (d.Lock(1) != kRcOk) std::_Exit(90);
    if (unlockFirst && d.Lock(0) != kRcOk) std::_Exit(91);
    // end does not return. Neither std::exit nor a signal destroys the local d, so the unlock has
    // to come from what the backend arranged for the end of the process, not from a destructor.
    end();
}

// Only a lambda without captures converts to the plain function pointer LockAndEnd takes, so the
// signal number has to pass through a global.
int g_signal = 0;

TEST(LinuxBackendDeathTest, ALockedDoorIsUnlockedOnTheWaysOutThatRunCode) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LockAndEnd([] { std::exit(3); }, false), ::testing::ExitedWithCode(3),
                "door of descriptor 7 unlocked");
    // Signals whose default action ends the process (SIGPIPE and SIGXFSZ
    // end none of the platform's: it ignores them from the start).
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGABRT}) {
        SCOPED_TRACE(strsignal(sig));
        g_signal = sig;
        EXPECT_EXIT(LockAndEnd([] { std::raise(g_signal); }, false), ::testing::KilledBySignal(sig),
                    "door of descriptor 7 unlocked");
    }
    // A door unlocked in time is left alone.
    EXPECT_EXIT(LockAndEnd([] { std::exit(4); }, true), ::testing::ExitedWithCode(4), "^$");
}

TEST(LinuxBackend, MissingDeviceIsNotReady) {
    FakeDrive fake;
    // The fake opens only what resolves to /dev/sr1, so this path gives ENOENT. Making the backend
    // must not fail on that; the requests report it.
    Drive drive('E', MakeLinuxBackend("/dev/sr9", fake.Syscalls()), DriveOptions{});
    EXPECT_EQ(drive.Open(), kRcDriveNotReady);
    std::vector<uint8_t> buf(kRawSectorBytes);
    EXPECT_EQ(drive.ReadSectors(150, 1, buf), kRcNotReady);
}

}  // namespace
