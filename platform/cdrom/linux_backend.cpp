#include "cdrom/linux_backend.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "cdrom/door_guard.h"
#include "cdrom/packets.h"
#include "kernel/diag.h"

namespace os2::cdrom {
namespace {

// errno of a failed open or ioctl -> the driver's answer. A read failure
// that is not one of the named kinds is a sector that cannot be read,
// which lets the program's retry try again.
APIRET MapErrno(int err, bool isRead) {
    switch (err) {
        case ENOMEDIUM:
        case ENODEV:  // the drive is gone (a USB drive unplugged)
        case ENXIO:
        case ENOENT:
            return isRead ? kRcNotReady : kRcDriveNotReady;
        case EACCES:
        case EPERM:
            return kRcAccessDenied;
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

// Whether the driver's answer to err still tells the user what happened:
// no disc, a busy drive, a request the drive does not know. The others
// are reported with the host's reason.
bool AnswerSaysWhy(int err) {
    return err == ENOMEDIUM || err == EBUSY || err == EINVAL || err == ENOTTY || err == ENOSYS ||
           err == EOPNOTSUPP;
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
        // A drive that is no longer configured is no longer ours to keep
        // shut.
        if (fd_ >= 0 && locked_) (void)SetDoorLock(false);
        Forget();
    }

    APIRET Ready() override {
        int st = DriveStatus();
        if (st == CDS_DISC_OK) return kRcOk;
        return st == -EACCES || st == -EPERM ? kRcAccessDenied : kRcDriveNotReady;
    }

    MediaState QueryMedia() override {
        MediaState m;
        int st = DriveStatus();
        m.trayOpen = st == CDS_TRAY_OPEN;
        m.discPresent = st == CDS_DISC_OK;
        cdrom_subchnl sc{};
        sc.cdsc_format = CDROM_LBA;
        m.playing = m.discPresent && Call(CDROMSUBCHNL, &sc, "read the sub-channel") == 0 &&
                    sc.cdsc_audiostatus == CDROM_AUDIO_PLAY;
        m.doorLocked = locked_;
        return m;
    }

    // The program asks for the disc's info and then for each track's, and
    // every answer comes from the table: read from the drive each time,
    // one disc costs (tracks + 1) * (tracks + 2) ioctls. The table is kept
    // until the medium may have changed (the driver asks MediumChanged
    // before every request of the medium); a drive that cannot tell is
    // read every time.
    APIRET ReadToc(Toc* toc) override {
        if (!toc_) {
            // A failed read leaves no table, so the next request reads again.
            Toc t;
            if (APIRET rc = ReadTocFromDrive(&t); rc != kRcOk) return rc;
            toc_ = std::move(t);
        }
        *toc = *toc_;
        return kRcOk;
    }

    // The start of the last session as the kernel knows it from the
    // drive's session table: LBA 0 for a disc of one session (the first
    // track's offset is not given).
    APIRET ReadSessions(SessionInfo* sessions) override {
        cdrom_multisession ms{};
        ms.addr_format = CDROM_LBA;
        if (int rc = Call(CDROMMULTISESSION, &ms, "read the session table"); rc < 0)
            return MapErrno(-rc, false);
        sessions->multisession = ms.addr.lba > 0;
        sessions->lastSessionFrame = ms.addr.lba > 0 ? static_cast<uint32_t>(ms.addr.lba) + kLeadInFrames : 0;
        return kRcOk;
    }

    // The kernel answers from the drive's change events, which it already
    // polls, and clears the answer on asking. A drive without the call
    // says so (ENOSYS and the like) and keeps saying so; it cannot tell
    // of a change, so its table is read anew for every request.
    bool MediumChanged() override {
        if (!tellsOfChanges_) {
            toc_.reset();
            return false;
        }
        int rc = Call(CDROM_MEDIA_CHANGED, reinterpret_cast<void*>(static_cast<uintptr_t>(CDSL_CURRENT)),
                      "ask for a medium change");
        if (rc == -ENOSYS || rc == -EINVAL || rc == -ENOTTY || rc == -EOPNOTSUPP) tellsOfChanges_ = false;
        if (rc != 0) toc_.reset();
        return rc > 0;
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
            if (int rc = Call(CDROMREADAUDIO, &ra, "read audio"); rc < 0) return MapErrno(-rc, true);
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
        const uint8_t cmd[] = {GPCMD_SEEK,
                               0,
                               static_cast<uint8_t>(lba >> 24),
                               static_cast<uint8_t>(lba >> 16),
                               static_cast<uint8_t>(lba >> 8),
                               static_cast<uint8_t>(lba)};
        return SendCommand(cmd, "seek");
    }

    APIRET SetDoorLock(bool lock) override {
        int rc = Call(CDROM_LOCKDOOR, reinterpret_cast<void*>(static_cast<uintptr_t>(lock ? 1 : 0)),
                      lock ? "lock the door" : "unlock the door");
        if (rc < 0) return MapErrno(-rc, false);
        if (lock && !locked_ && sys_.unlockAtExit) GuardLockedDoor(fd_, sys_.unlockAtExit);
        if (!lock && locked_) ForgetLockedDoor(fd_);
        locked_ = lock;
        return kRcOk;
    }

    APIRET Eject() override {
        toc_.reset();
        int rc = Call(CDROMEJECT, nullptr, "eject");
        if (rc == -EBUSY && locked_) return kRcDriveLocked;
        return rc < 0 ? MapErrno(-rc, false) : kRcOk;
    }

    // A tray the drive says is shut (with or without a disc) is not moved
    // and the load is refused, as the image drive does; only a drive that
    // cannot tell is sent the close whatever its tray.
    APIRET CloseTray() override {
        int st = DriveStatus();
        if (st == CDS_NO_DISC || st == CDS_DISC_OK) return kRcGeneralFailure;
        toc_.reset();
        int rc = Call(CDROMCLOSETRAY, nullptr, "close the tray");
        return rc < 0 ? MapErrno(-rc, false) : kRcOk;
    }

    APIRET Play(uint32_t start, uint32_t end) override {
        if (start >= end) return kRcBadParameter;
        cdrom_msf m = ToMsfRange(start, end);
        int rc = Call(CDROMPLAYMSF, &m, "play");
        return rc < 0 ? MapErrno(-rc, false) : kRcOk;
    }

    // CDROMSTOP is START STOP UNIT, which spins the disc down, so the next
    // play or read first waits for it to spin up. The drive's STOP PLAY/SCAN
    // ends the play and leaves the disc turning.
    APIRET Stop() override {
        const uint8_t cmd[] = {GPCMD_STOP_PLAY_SCAN};
        return SendCommand(cmd, "stop play");
    }

    APIRET HeadLocation(uint32_t* frame) override {
        cdrom_subchnl sc{};
        sc.cdsc_format = CDROM_LBA;
        if (int rc = Call(CDROMSUBCHNL, &sc, "read the sub-channel"); rc < 0) return MapErrno(-rc, false);
        *frame = static_cast<uint32_t>(sc.cdsc_absaddr.lba + static_cast<int>(kLeadInFrames));
        return kRcOk;
    }

    // sysfs knows the drive by its kernel name (sr0), which a configured
    // /dev/cdrom only links to.
    InquiryText Inquiry() override {
        std::string device = path_;
        if (sys_.resolve) device = sys_.resolve(path_).value_or(path_);
        std::string name = device.substr(device.find_last_of('/') + 1);
        std::string dir = "/sys/block/" + name + "/device/";
        auto get = [&](const char* leaf) { return Trim(sys_.readText(dir + leaf).value_or("")); };
        return {get("vendor"), get("model"), get("rev")};
    }

    bool DeliversCdda() override { return true; }

  private:
    // An ioctl on the drive's descriptor, opened on first use; a
    // descriptor or -errno. A drive that was unplugged answers ENODEV or
    // ENXIO on its old descriptor for good, also once it is plugged in
    // again: the request then goes once more to a descriptor opened anew.
    // everyFailureLosesItsReason: the caller's answer is "not ready" for
    // any failure, so even a request the device does not know (ENOTTY: no
    // CD-ROM drive at all) is reported.
    int Call(unsigned long request, void* arg, const char* what, bool everyFailureLosesItsReason = false) {
        for (int attempt = 0;; ++attempt) {
            if (fd_ < 0) {
                int fd = sys_.open(path_, O_RDONLY | O_NONBLOCK);
                if (fd < 0) {
                    Report("open", -fd);
                    return fd;
                }
                Worked("open");
                fd_ = fd;
            }
            int rc = sys_.ioctl(fd_, request, arg);
            if ((rc == -ENODEV || rc == -ENXIO) && attempt == 0) {
                Forget();
                continue;
            }
            if (rc < 0 && (everyFailureLosesItsReason ? rc != -ENOMEDIUM : !AnswerSaysWhy(-rc)))
                Report(what, -rc);
            if (rc >= 0) Worked(what);
            return rc;
        }
    }

    // A command of the drive's own (MMC) without data.
    APIRET SendCommand(std::span<const uint8_t> cmd, const char* what) {
        cdrom_generic_command cgc{};
        std::memcpy(cgc.cmd, cmd.data(), std::min(cmd.size(), sizeof cgc.cmd));
        cgc.data_direction = CGC_DATA_NONE;
        cgc.quiet = 1;
        int rc = Call(CDROM_SEND_PACKET, &cgc, what);
        return rc < 0 ? MapErrno(-rc, false) : kRcOk;
    }

    // Closes the descriptor and forgets what belonged to the device it
    // named: a drive plugged in again is another device, with its door
    // unlocked and maybe another disc.
    void Forget() {
        if (fd_ >= 0) {
            if (locked_) ForgetLockedDoor(fd_);
            sys_.close(fd_);
        }
        fd_ = -1;
        locked_ = false;
        tellsOfChanges_ = true;
        toc_.reset();
    }

    // A failure the driver's answer loses the reason of goes to standard
    // error once, until a request of that kind works again; a drive polled
    // for its status would otherwise repeat it forever.
    void Report(const char* what, int err) {
        auto [it, fresh] = reported_.try_emplace(what, err);
        if (!fresh && it->second == err) return;
        it->second = err;
        os2::diag::HostError("cdrom", what, path_, err);
    }
    void Worked(const char* what) { reported_.erase(what); }

    // The drive's status (CDS_*), or -errno when it cannot be asked.
    int DriveStatus() {
        int st = Call(CDROM_DRIVE_STATUS, reinterpret_cast<void*>(static_cast<uintptr_t>(CDSL_CURRENT)),
                      "drive status", true);
        if (st != CDS_DISC_OK) toc_.reset();
        return st;
    }

    APIRET ReadTocFromDrive(Toc* toc) {
        cdrom_tochdr hdr{};
        if (int rc = Call(CDROMREADTOCHDR, &hdr, "read the table of contents"); rc < 0)
            return MapErrno(-rc, false);
        Toc t;
        t.firstTrack = hdr.cdth_trk0;
        t.lastTrack = hdr.cdth_trk1;
        if (t.firstTrack < 1 || t.lastTrack < t.firstTrack || t.lastTrack > 99) return kRcSectorNotFound;
        for (int n = t.firstTrack; n <= t.lastTrack + 1; ++n) {
            cdrom_tocentry e{};
            e.cdte_track = static_cast<uint8_t>(n > t.lastTrack ? CDROM_LEADOUT : n);
            e.cdte_format = CDROM_LBA;
            if (int rc = Call(CDROMREADTOCENTRY, &e, "read the table of contents"); rc < 0)
                return MapErrno(-rc, false);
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
    std::map<std::string_view, int> reported_;  // failures written out, by kind (a literal): their errno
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
    s.resolve = [](const std::string& path) -> std::optional<std::string> {
        char buf[PATH_MAX];
        if (!::realpath(path.c_str(), buf)) return std::nullopt;
        return std::string(buf);
    };
    s.unlockAtExit = [](int fd) { return ::ioctl(fd, CDROM_LOCKDOOR, 0); };
    return s;
}

std::unique_ptr<DriveBackend> MakeLinuxBackend(const std::string& devicePath, LinuxSyscalls sys) {
    return std::make_unique<LinuxBackend>(devicePath, std::move(sys));
}

}  // namespace os2::cdrom
