#include "cdrom/linux_backend.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "cdrom/packets.h"

namespace os2::cdrom {
namespace {

// errno of a failed ioctl -> the driver's answer. A read failure that is
// not one of the named kinds is a sector that cannot be read, which lets
// the program's retry try again.
APIRET MapErrno(int err, bool isRead) {
    switch (err) {
        case ENOMEDIUM:
            return isRead ? kRcNotReady : kRcDriveNotReady;
        case EBUSY:
            return kRcInUse;
        case EINVAL:
            return kRcBadParameter;
        case ENOTTY:
        case ENOSYS:
        case EOPNOTSUPP:
            return kRcUnknownCommand;
        default:
            return kRcSectorNotFound;
    }
}

cdrom_msf ToMsfRange(uint32_t start, uint32_t end) {
    cdrom_msf m{};
    m.cdmsf_min0 = static_cast<uint8_t>(start / 4500);
    m.cdmsf_sec0 = static_cast<uint8_t>(start / 75 % 60);
    m.cdmsf_frame0 = static_cast<uint8_t>(start % 75);
    m.cdmsf_min1 = static_cast<uint8_t>(end / 4500);
    m.cdmsf_sec1 = static_cast<uint8_t>(end / 75 % 60);
    m.cdmsf_frame1 = static_cast<uint8_t>(end % 75);
    return m;
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

class LinuxBackend final : public DriveBackend {
  public:
    LinuxBackend(std::string path, LinuxSyscalls sys) : path_(std::move(path)), sys_(std::move(sys)) {}
    ~LinuxBackend() override {
        if (fd_ >= 0) sys_.close(fd_);
    }

    APIRET Ready() override { return DriveStatus() == CDS_DISC_OK ? kRcOk : kRcDriveNotReady; }

    MediaState QueryMedia() override {
        MediaState m;
        int st = DriveStatus();
        m.trayOpen = st == CDS_TRAY_OPEN;
        m.discPresent = st == CDS_DISC_OK;
        m.doorLocked = locked_;
        cdrom_subchnl sc{};
        sc.cdsc_format = CDROM_LBA;
        m.playing = m.discPresent && Call(CDROMSUBCHNL, &sc) == 0 && sc.cdsc_audiostatus == CDROM_AUDIO_PLAY;
        return m;
    }

    // The program asks for the disc's info and then for each track's, and
    // every answer comes from the table: read from the drive each time,
    // one disc costs (tracks + 1) * (tracks + 2) ioctls. The table is kept
    // until the medium may have changed; a drive that cannot tell is read
    // every time.
    APIRET ReadToc(Toc* toc) override {
        if (!MediumUnchanged()) toc_.reset();
        if (!toc_) {
            // A failed read leaves no table, so the next request reads again.
            Toc t;
            if (APIRET rc = ReadTocFromDrive(&t); rc != kRcOk) return rc;
            toc_ = std::move(t);
        }
        *toc = *toc_;
        return kRcOk;
    }

    APIRET ReadFrames(uint32_t start, uint32_t count, std::span<uint8_t> out) override {
        if (start < kLeadInFrames) return kRcSectorNotFound;
        for (uint32_t done = 0; done < count;) {
            uint32_t n = std::min(count - done, kLinuxMaxFramesPerRead);
            cdrom_read_audio ra{};
            ra.addr.lba = static_cast<int>(start + done - kLeadInFrames);
            ra.addr_format = CDROM_LBA;
            ra.nframes = static_cast<int>(n);
            ra.buf = out.data() + size_t(done) * kRawSectorBytes;
            if (int rc = Call(CDROMREADAUDIO, &ra); rc < 0) return MapErrno(-rc, true);
            done += n;
        }
        return kRcOk;
    }

    APIRET Seek(uint32_t frame) override {
        if (frame < kLeadInFrames) return kRcSectorNotFound;
        // The kernel's CD-ROM layer refuses CDROMSEEK for SCSI and ATAPI
        // drives, so the drive gets its own SEEK(10) command. A position
        // the drive cannot reach fails with EIO, a sector not found.
        uint32_t lba = frame - kLeadInFrames;
        cdrom_generic_command cgc{};
        cgc.cmd[0] = GPCMD_SEEK;
        cgc.cmd[2] = static_cast<uint8_t>(lba >> 24);
        cgc.cmd[3] = static_cast<uint8_t>(lba >> 16);
        cgc.cmd[4] = static_cast<uint8_t>(lba >> 8);
        cgc.cmd[5] = static_cast<uint8_t>(lba);
        cgc.data_direction = CGC_DATA_NONE;
        cgc.quiet = 1;
        int rc = Call(CDROM_SEND_PACKET, &cgc);
        return rc < 0 ? MapErrno(-rc, false) : kRcOk;
    }

    APIRET SetDoorLock(bool lock) override {
        int rc = Call(CDROM_LOCKDOOR, reinterpret_cast<void*>(static_cast<uintptr_t>(lock ? 1 : 0)));
        if (rc < 0) return MapErrno(-rc, false);
        locked_ = lock;
        return kRcOk;
    }

    APIRET Eject() override {
        toc_.reset();
        int rc = Call(CDROMEJECT, nullptr);
        if (rc == -EBUSY && locked_) return kRcDriveLocked;
        return rc < 0 ? MapErrno(-rc, false) : kRcOk;
    }

    APIRET CloseTray() override {
        toc_.reset();
        int rc = Call(CDROMCLOSETRAY, nullptr);
        return rc < 0 ? MapErrno(-rc, false) : kRcOk;
    }

    APIRET Play(uint32_t start, uint32_t end) override {
        if (start >= end) return kRcBadParameter;
        cdrom_msf m = ToMsfRange(start, end);
        int rc = Call(CDROMPLAYMSF, &m);
        return rc < 0 ? MapErrno(-rc, false) : kRcOk;
    }

    APIRET Stop() override {
        int rc = Call(CDROMSTOP, nullptr);
        return rc < 0 ? MapErrno(-rc, false) : kRcOk;
    }

    APIRET HeadLocation(uint32_t* frame) override {
        cdrom_subchnl sc{};
        sc.cdsc_format = CDROM_LBA;
        if (int rc = Call(CDROMSUBCHNL, &sc); rc < 0) return MapErrno(-rc, false);
        *frame = static_cast<uint32_t>(sc.cdsc_absaddr.lba + static_cast<int>(kLeadInFrames));
        return kRcOk;
    }

    InquiryText Inquiry() override {
        std::string name = path_.substr(path_.find_last_of('/') + 1);
        std::string dir = "/sys/block/" + name + "/device/";
        auto get = [&](const char* leaf) { return Trim(sys_.readText(dir + leaf).value_or("")); };
        return {get("vendor"), get("model"), get("rev")};
    }

    bool DeliversCdda() override { return true; }

  private:
    int Call(unsigned long request, void* arg) {
        if (fd_ < 0) {
            int fd = sys_.open(path_, O_RDONLY | O_NONBLOCK);
            if (fd < 0) return fd;
            fd_ = fd;
        }
        return sys_.ioctl(fd_, request, arg);
    }
    int DriveStatus() {
        int rc = Call(CDROM_DRIVE_STATUS, reinterpret_cast<void*>(static_cast<uintptr_t>(CDSL_CURRENT)));
        int st = rc < 0 ? CDS_NO_INFO : rc;
        if (st != CDS_DISC_OK) toc_.reset();
        return st;
    }

    // Whether the medium is the one the kept table was read from. The
    // kernel answers from the drive's change events, which it already
    // polls, and clears the answer on asking, so it is asked before every
    // read of the table as well. A drive without the call says so
    // (ENOSYS and the like) and keeps saying so.
    bool MediumUnchanged() {
        if (!tellsOfChanges_) return false;
        int rc = Call(CDROM_MEDIA_CHANGED, reinterpret_cast<void*>(static_cast<uintptr_t>(CDSL_CURRENT)));
        if (rc == -ENOSYS || rc == -EINVAL || rc == -ENOTTY || rc == -EOPNOTSUPP) tellsOfChanges_ = false;
        return rc == 0;
    }

    APIRET ReadTocFromDrive(Toc* toc) {
        cdrom_tochdr hdr{};
        if (int rc = Call(CDROMREADTOCHDR, &hdr); rc < 0) return MapErrno(-rc, false);
        Toc t;
        t.firstTrack = hdr.cdth_trk0;
        t.lastTrack = hdr.cdth_trk1;
        if (t.firstTrack < 1 || t.lastTrack < t.firstTrack || t.lastTrack > 99) return kRcSectorNotFound;
        for (int n = t.firstTrack; n <= t.lastTrack + 1; ++n) {
            cdrom_tocentry e{};
            e.cdte_track = static_cast<uint8_t>(n > t.lastTrack ? CDROM_LEADOUT : n);
            e.cdte_format = CDROM_LBA;
            if (int rc = Call(CDROMREADTOCENTRY, &e); rc < 0) return MapErrno(-rc, false);
            uint32_t frame = static_cast<uint32_t>(e.cdte_addr.lba + static_cast<int>(kLeadInFrames));
            if (n > t.lastTrack)
                t.leadOutFrame = frame;
            else
                t.tracks.push_back(
                    {frame, static_cast<uint8_t>((e.cdte_ctrl & CDROM_DATA_TRACK) ? 0x40 : 0x00)});
        }
        *toc = std::move(t);
        return kRcOk;
    }

    std::string path_;
    LinuxSyscalls sys_;
    int fd_ = -1;
    bool locked_ = false;
    bool tellsOfChanges_ = true;
    std::optional<Toc> toc_;  // the table of the medium in the drive; empty when it may have changed
};

}  // namespace

LinuxSyscalls RealLinuxSyscalls() {
    LinuxSyscalls s;
    s.open = [](const std::string& path, int flags) {
        int fd = ::open(path.c_str(), flags | O_CLOEXEC);
        return fd < 0 ? -errno : fd;
    };
    s.close = [](int fd) { return ::close(fd) < 0 ? -errno : 0; };
    s.ioctl = [](int fd, unsigned long request, void* arg) {
        int rc = ::ioctl(fd, request, arg);
        return rc < 0 ? -errno : rc;
    };
    s.readText = [](const std::string& path) -> std::optional<std::string> {
        std::ifstream in(path);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    return s;
}

std::unique_ptr<DriveBackend> MakeLinuxBackend(const std::string& devicePath, LinuxSyscalls sys) {
    return std::make_unique<LinuxBackend>(devicePath, std::move(sys));
}

}  // namespace os2::cdrom
