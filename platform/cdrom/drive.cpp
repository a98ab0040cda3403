/*
 * Turns request packets into calls on a drive's backend and the results into reply packets, with
 * injected faults and counters applied on the way. Requests on a handle enter through
 * HandleRequest, those by unit through UnitRequest, and direct sector reads through ReadSectors;
 * both kinds of read end in ReadLocked. One mutex guards the changeable state and the backend
 * calls, and methods ending in Locked, like Cdrom and Audio, expect it to be held. Held and
 * delayed reads wait before the request proper takes the lock, so other requests go on meanwhile.
 * Retire makes the drive refuse further work while open handles still keep the object.
 */
#include "cdrom/drive.h"

#include <algorithm>
#include <cstring>

#include "cdrom/packets.h"
#include "kernel/clock.h"

namespace os2::cdrom {
namespace {

// A packet of type T from the caller's bytes, or nullopt when it is too
// short or, when it needs the signature (the CD-ROM and audio categories;
// not the disk category), lacks "CD01".
template <class T>
std::optional<T> Take(std::span<const uint8_t> parm, ULONG* parmLen, bool needsSignature = true) {
    // A longer packet is accepted and its tail ignored. parmLen is written only once the packet
    // has passed both tests.
    if (parm.size() < sizeof(T)) return std::nullopt;
    if (needsSignature && std::memcmp(parm.data(), kSignature, 4) != 0) return std::nullopt;
    T t;
    // Copied out because the caller's buffer need not be aligned for T.
    std::memcpy(&t, parm.data(), sizeof(T));
    if (parmLen) *parmLen = sizeof(T);
    return t;
}

// A reply that does not fit is refused whole: neither data nor dataLen is written.
template <class T>
APIRET Give(const T& t, std::span<uint8_t> data, ULONG* dataLen) {
    if (data.size() < sizeof(T)) return kRcBadParameter;
    std::memcpy(data.data(), &t, sizeof(T));
    if (dataLen) *dataLen = sizeof(T);
    return kRcOk;
}

// An address of a packet as an absolute frame. HSG sector 0 is 00:02:00.
std::optional<uint32_t> Address(uint8_t mode, uint32_t raw) {
    if (mode == kAddrHsg) {
        // Tested before adding, so that a huge sector number cannot wrap to a small frame. Sector
        // 16 becomes frame 166, since two seconds of 75 frames are 150.
        if (raw > UINT32_MAX - kLeadInFrames) return std::nullopt;
        return raw + kLeadInFrames;
    }
    if (mode == kAddrRedBook) {
        RedBookAddr a;
        // The same four bytes hold the address fields in this mode. 00:02:00 gives frame 150, the
        // frame HSG sector 0 gives. The minute is not limited here.
        std::memcpy(&a, &raw, 4);
        if (a.frame >= 75 || a.second >= 60) return std::nullopt;
        return AbsFrame(a);
    }
    return std::nullopt;
}

// A null pointer becomes an empty span whatever length came with it, so the size tests in Take and
// Give also refuse null packets.
std::span<const uint8_t> Bytes(const void* p, ULONG n) {
    return p ? std::span<const uint8_t>(static_cast<const uint8_t*>(p), n) : std::span<const uint8_t>();
}
std::span<uint8_t> Bytes(void* p, ULONG n) {
    return p ? std::span<uint8_t>(static_cast<uint8_t*>(p), n) : std::span<uint8_t>();
}

}  // namespace

// The field gets no NUL. "ABC" in a field of 8 becomes ABC and five blanks; a text of 10 keeps its
// first 8 characters.
void PadField(char* field, size_t width, std::string_view s) {
    std::memset(field, ' ', width);
    std::memcpy(field, s.data(), std::min(width, s.size()));
}

void FillInquiry(const InquiryText& text, InquiryRecord* rec) {
    std::memset(rec, 0, sizeof *rec);
    rec->peripheral = 5;
    rec->removable = 0x80;
    rec->version = 2;
    rec->responseFormat = 2;
    // Counts the bytes after this field, which is the fifth: 36 - 5 = 31.
    rec->additionalLength = sizeof(InquiryRecord) - 5;
    PadField(rec->vendor, sizeof rec->vendor, text.vendor);
    PadField(rec->product, sizeof rec->product, text.product);
    PadField(rec->revision, sizeof rec->revision, text.revision);
}

Drive::Drive(char letter, std::unique_ptr<DriveBackend> backend, DriveOptions options)
    : letter_(letter), backend_(std::move(backend)) {
    // Each rule gets its own countdown, which starts at times; the rule itself stays as given.
    for (const ReadFault& f : options.faults) faults_.push_back({f, f.times});
    busy_ = options.busyCode;
    readDelayMs_ = options.readDelayMs;
    noCdda_ = options.noCdda;
    inquiry_ = std::move(options.inquiry);
}

APIRET Drive::Open() {
    std::lock_guard lk(mu_);
    if (retired_) return kRcDriveNotReady;
    // A drive that is not ready refuses the open with the backend's code, and only successful
    // opens are counted.
    APIRET rc = backend_->Ready();
    if (rc == kRcOk) ++counters_.opens;
    return rc;
}

void Drive::CloseHandle(const void* owner) {
    std::lock_guard lk(mu_);
    // The volume lock is the handle's; the door lock is the drive's and
    // outlives the handle.
    if (volumeOwner_ == owner) volumeOwner_ = nullptr;
}

// READ LONG passes through in two steps: first the wait for a hold and the delay, then the request
// itself under a fresh lock. Other requests go straight to the second step.
APIRET Drive::HandleRequest(const void* owner, ULONG category, ULONG function, void* parm, ULONG parmMax,
                            ULONG* parmLen, void* data, ULONG dataMax, ULONG* dataLen) {
    auto p = Bytes(static_cast<const void*>(parm), parmMax);
    auto d = Bytes(data, dataMax);
    if (category == kCatCdrom && function == kCdReadLong) {
        // Outside the lock: a slow or held drive must not stop other
        // threads from asking for its status while it reads. A packet
        // that does not parse is refused below.
        uint32_t delay;
        {
            std::unique_lock lk(mu_);
            // Only a look ahead: the null parmLen keeps it from reporting a length, and Cdrom
            // decodes the packet again.
            if (auto rl = Take<ReadLongParm>(p, nullptr))
                if (auto start = Address(rl->addrMode, rl->start)) AwaitHoldLocked(lk, *start, rl->sectors);
            // Copied under the lock, because the sleep that uses it runs without.
            delay = readDelayMs_;
        }
        if (delay) kernel::ClockSleepMs(delay);
    }
    std::lock_guard lk(mu_);
    // Tested after the wait, since Retire also wakes held reads and the drive may have been
    // retired meanwhile.
    if (retired_) return kRcDriveNotReady;
    switch (category) {
        case kCatCdrom:
            return Cdrom(owner, function, p, parmLen, d, dataLen);
        case kCatAudio:
            return Audio(function, p, parmLen, d, dataLen);
        case kCatDisk:
            if (function == kDiskLockVolume) {
                // The packet is a single command byte without a signature or unit, as the handle
                // already names the drive.
                auto cmd = Take<uint8_t>(p, parmLen, false);
                if (!cmd || *cmd != 0) return kRcBadParameter;
                // The owner may lock again and succeeds; another handle is refused until
                // CloseHandle clears the owner.
                if (volumeOwner_ && volumeOwner_ != owner) return kRcDriveLocked;
                volumeOwner_ = owner;
                return kRcOk;
            }
            return kRcUnknownCommand;
        default:
            return kRcUnknownCommand;
    }
}

// Builds the word from fixed abilities and the medium's present state. It does not look at the
// change notice, so polling the status never uses it up.
uint32_t Drive::StatusWordLocked() {
    MediaState m = backend_->QueryMedia();
    uint32_t st = kStRawCooked | kStPlaysAudio | kStRedBook;
    if (!noCdda_ && backend_->DeliversCdda()) st |= kStCdda;
    if (m.trayOpen) st |= kStDoorOpen;
    if (!m.doorLocked) st |= kStDoorUnlocked;
    if (!m.discPresent) st |= kStNoDisc;
    if (m.playing) st |= kStPlaying;
    return st;
}

// The flag is only ever raised here, so a later answer of no change from the backend does not
// erase one that is still to be reported.
void Drive::NoteMediumChangeLocked() {
    if (backend_->MediumChanged()) mediumChanged_ = true;
}

// A request of the medium after the disc was changed answers uncertain
// media once and does nothing, as an OS/2 CD-ROM driver does, so that a
// program learns that what it knew of the disc may be another disc's.
// Without a disc the request gives its own answer and the change waits
// for the next disc.
bool Drive::TakeMediumChangeLocked() {
    NoteMediumChangeLocked();
    if (!mediumChanged_ || backend_->Ready() != kRcOk) return false;
    mediumChanged_ = false;
    return true;
}

// Parameter packets are checked before TakeMediumChangeLocked, so a malformed one does not use up
// the single notice of a changed disc.
APIRET Drive::Cdrom(const void*, ULONG function, std::span<const uint8_t> p, ULONG* parmLen,
                    std::span<uint8_t> d, ULONG* dataLen) {
    switch (function) {
        case kCdDeviceStatus: {
            if (!Take<SigParm>(p, parmLen)) return kRcBadParameter;
            return Give<uint32_t>(StatusWordLocked(), d, dataLen);
        }
        case kCdReadLong: {
            auto rl = Take<ReadLongParm>(p, parmLen);
            if (!rl) return kRcBadParameter;
            auto start = Address(rl->addrMode, rl->start);
            if (!start || rl->sectors == 0) return kRcBadParameter;
            // Widened before multiplying, so the product is not computed in the packet field's
            // narrower type.
            size_t bytes = size_t(rl->sectors) * kRawSectorBytes;
            if (d.size() < bytes) return kRcBadParameter;
            if (TakeMediumChangeLocked()) return kRcUncertainMedia;
            APIRET rc = ReadLocked(*start, rl->sectors, d.first(bytes));
            if (rc == kRcOk && dataLen) *dataLen = static_cast<ULONG>(bytes);
            return rc;
        }
        case kCdSeek: {
            auto sk = Take<SeekParm>(p, parmLen);
            if (!sk) return kRcBadParameter;
            auto at = Address(sk->addrMode, sk->start);
            if (!at) return kRcBadParameter;
            // Counts seeks asked for, including those then answered by uncertain media or the busy
            // code.
            ++counters_.seeks;
            if (TakeMediumChangeLocked()) return kRcUncertainMedia;
            if (busy_) return busy_;
            return backend_->Seek(*at);
        }
        case kCdDoorLock: {
            auto dl = Take<DoorLockParm>(p, parmLen);
            if (!dl || dl->lock > 1) return kRcBadParameter;
            if (busy_) return busy_;
            APIRET rc = backend_->SetDoorLock(dl->lock == 1);
            // Unlike seeks, door requests count only when the backend carried them out. They
            // neither report nor use up a disc change.
            if (rc == kRcOk) ++(dl->lock ? counters_.doorLocks : counters_.doorUnlocks);
            return rc;
        }
        case kCdHeadLocation: {
            auto hl = Take<HeadLocationParm>(p, parmLen);
            if (!hl || hl->addrMode > kAddrRedBook) return kRcBadParameter;
            if (TakeMediumChangeLocked()) return kRcUncertainMedia;
            uint32_t frame = 0;
            if (APIRET rc = backend_->HeadLocation(&frame); rc != kRcOk) return rc;
            if (hl->addrMode == kAddrRedBook) return Give(ToRedBook(frame), d, dataLen);
            // Frames before sector 0 are reported as 0, since subtracting would wrap: frame 100
            // gives 0, frame 166 gives 16.
            return Give<uint32_t>(frame >= kLeadInFrames ? frame - kLeadInFrames : 0, d, dataLen);
        }
        case kCdVolumeSize: {
            if (!Take<SigParm>(p, parmLen)) return kRcBadParameter;
            if (TakeMediumChangeLocked()) return kRcUncertainMedia;
            Toc toc;
            if (APIRET rc = backend_->ReadToc(&toc); rc != kRcOk) return rc;
            // The lead-out follows the last sector, so its sector number is the size: a lead-out
            // at frame 15150 gives 15000 sectors.
            return Give<uint32_t>(toc.leadOutFrame - kLeadInFrames, d, dataLen);
        }
        default:
            return kRcUnknownCommand;
    }
}

// Works like Cdrom for the audio category, with the lock held and the parameter packet decoded
// first.
APIRET Drive::Audio(ULONG function, std::span<const uint8_t> p, ULONG* parmLen, std::span<uint8_t> d,
                    ULONG* dataLen) {
    switch (function) {
        case kAudioDiscInfo: {
            if (!Take<SigParm>(p, parmLen)) return kRcBadParameter;
            if (TakeMediumChangeLocked()) return kRcUncertainMedia;
            Toc toc;
            if (APIRET rc = backend_->ReadToc(&toc); rc != kRcOk) return rc;
            return Give(DiscInfoData{toc.firstTrack, toc.lastTrack, ToRedBook(toc.leadOutFrame)}, d, dataLen);
        }
        case kAudioTrackInfo: {
            auto ti = Take<TrackInfoParm>(p, parmLen);
            if (!ti) return kRcBadParameter;
            if (TakeMediumChangeLocked()) return kRcUncertainMedia;
            Toc toc;
            if (APIRET rc = backend_->ReadToc(&toc); rc != kRcOk) return rc;
            // The range can only be tested once the table is read, so a wrong track number is
            // noticed after a disc change is reported. The test also keeps the index below in
            // range.
            if (ti->track < toc.firstTrack || ti->track > toc.lastTrack) return kRcBadParameter;
            // The entries start at the first track, not at track 1: with firstTrack 3, track 5 is
            // entry 2.
            const TocEntry& e = toc.tracks[ti->track - toc.firstTrack];
            return Give(TrackInfoData{ToRedBook(e.startFrame), e.control}, d, dataLen);
        }
        case kAudioSessionInfo: {
            if (!Take<SigParm>(p, parmLen)) return kRcBadParameter;
            if (TakeMediumChangeLocked()) return kRcUncertainMedia;
            SessionInfo si;
            if (APIRET rc = backend_->ReadSessions(&si); rc != kRcOk) return rc;
            // A disc with one session gets flag 0 and the address 00:02:00, the start of sector 0.
            return Give(SessionInfoData{uint8_t(si.multisession ? 1 : 0),
                                        ToRedBook(si.multisession ? si.lastSessionFrame : kLeadInFrames)},
                        d, dataLen);
        }
        case kAudioPlay: {
            auto pl = Take<PlayParm>(p, parmLen);
            if (!pl) return kRcBadParameter;
            // Both ends are read in the packet's one address mode, and either being invalid
            // refuses the request before it is counted.
            auto from = Address(pl->addrMode, pl->start);
            auto to = Address(pl->addrMode, pl->end);
            if (!from || !to) return kRcBadParameter;
            ++counters_.plays;
            if (TakeMediumChangeLocked()) return kRcUncertainMedia;
            if (busy_) return busy_;
            return backend_->Play(*from, *to);
        }
        case kAudioStop: {
            if (!Take<SigParm>(p, parmLen)) return kRcBadParameter;
            // Stopping needs nothing known of the disc, so a pending change is left for a later
            // request to report.
            ++counters_.stops;
            if (busy_) return busy_;
            return backend_->Stop();
        }
        default:
            return kRcUnknownCommand;
    }
}

APIRET Drive::UnitRequest(ULONG function, void* parm, ULONG parmMax, ULONG* parmLen, void* data,
                          ULONG dataMax, ULONG* dataLen) {
    std::lock_guard lk(mu_);
    // By unit there is no handle to keep talking to, so a retired drive answers as UnitHandler
    // does when it finds none.
    if (retired_) return kRcInvalidDrive;
    auto up = Take<UnitParm>(Bytes(static_cast<const void*>(parm), parmMax), parmLen, false);
    if (!up) return kRcBadParameter;
    auto d = Bytes(data, dataMax);
    switch (function) {
        case kDiskDeviceParams: {
            if (up->command != 0) return kRcBadParameter;
            DeviceParamsData dp{};
            dp.bytesPerSector = 2048;
            dp.sectorsPerCluster = 1;
            dp.sectorsPerTrack = 0xFFFF;
            dp.heads = 1;
            // The table may be asked for here, so what the drive knows of a
            // change is taken in first and kept for the next request of
            // the medium.
            NoteMediumChangeLocked();
            Toc toc;
            // A table that cannot be read does not fail the request; largeSectors keeps the 0 from
            // the initialisation.
            if (backend_->ReadToc(&toc) == kRcOk) dp.largeSectors = toc.leadOutFrame - kLeadInFrames;
            dp.deviceType = 7;
            dp.deviceAttributes = 6;
            return Give(dp, d, dataLen);
        }
        case kDiskRemovable: {
            if (up->command != 0) return kRcBadParameter;
            return Give<uint8_t>(0, d, dataLen);  // 0: removable medium
        }
        // Ejecting and loading count only on success, and the injected busy code is not applied to
        // them.
        case kDiskEjectLoad: {
            APIRET rc;
            switch (up->command) {
                case 2:
                    rc = backend_->Eject();
                    if (rc == kRcOk) ++counters_.ejects;
                    return rc;
                case 3:
                    rc = backend_->CloseTray();
                    if (rc == kRcOk) ++counters_.loads;
                    return rc;
                default:
                    return kRcBadParameter;
            }
        }
        default:
            return kRcUnknownCommand;
    }
}

// The caller has checked that count is at least 1 and that out is large enough. The order of the
// tests decides which answer wins: busy, then not ready, then no audio data, then an injected
// fault, and only then the backend.
APIRET Drive::ReadLocked(uint32_t startFrame, uint32_t count, std::span<uint8_t> out) {
    ++counters_.readRequests;
    if (busy_) return busy_;
    // A drive the host refuses us says so; else READ LONG has its own
    // answer for a drive without a readable disc.
    if (APIRET rc = backend_->Ready(); rc != kRcOk) return rc == kRcAccessDenied ? rc : kRcNotReady;
    if (noCdda_ || !backend_->DeliversCdda()) return kRcUnknownCommand;
    // Frame 166 with count 4 covers sectors 16 to 19. Below the lead-in the subtraction wraps, so
    // the values are used only after the test that follows; such reads match no fault rule.
    uint64_t first = startFrame - kLeadInFrames, last = first + count - 1;
    if (startFrame >= kLeadInFrames) {
        for (Fault& f : faults_) {
            // Any overlap is enough: a rule for sectors 18 to 20 fails the whole read of 16 to 19.
            if (last < f.rule.firstSector || first > f.rule.lastSector) continue;
            // times 0 means without limit. With times 2 the rule fails two reads and is then
            // passed over, so a later rule may match. The first rule that applies ends the search,
            // and only its countdown moves.
            if (f.rule.times != 0 && f.left == 0) continue;
            if (f.rule.times != 0) --f.left;
            ++counters_.failedReads;
            return f.rule.code;
        }
    }
    APIRET rc = backend_->ReadFrames(startFrame, count, out);
    if (rc == kRcOk) counters_.sectorsRead += count;
    return rc;
}

// Must be called with lk locked and returns with it locked, though other threads may have changed
// the drive in between.
void Drive::AwaitHoldLocked(std::unique_lock<std::mutex>& lk, uint32_t startFrame, uint32_t count) {
    auto passes = [&] {
        // A read passes if it ends before the held sector. With a hold from sector 100 the limit
        // is frame 250: 10 frames from 240 pass, 11 wait. The sums are 64 bits wide so that they
        // cannot wrap.
        return retired_ || !holdFrom_ || uint64_t(startFrame) + count <= uint64_t(*holdFrom_) + kLeadInFrames;
    };
    if (passes()) return;
    // Raised only for a read that really waits, so a test can watch the counter to learn that a
    // read has been caught.
    ++counters_.heldReads;
    // The wait gives up the lock, which lets HoldReads, ClearFaults or Retire get in and change
    // what passes tests.
    holdChanged_.wait(lk, passes);
    --counters_.heldReads;
}

// Takes the same steps as READ LONG through HandleRequest, but neither reports nor uses up a disc
// change.
APIRET Drive::ReadSectors(uint32_t startFrame, uint32_t count, std::span<uint8_t> out) {
    uint32_t delay;
    {
        std::unique_lock lk(mu_);
        AwaitHoldLocked(lk, startFrame, count);
        delay = readDelayMs_;
    }
    if (delay) kernel::ClockSleepMs(delay);
    std::lock_guard lk(mu_);
    if (retired_) return kRcNotReady;
    // These callers have not been through Cdrom's checks, and ReadLocked relies on both
    // conditions.
    if (count == 0 || out.size() < size_t(count) * kRawSectorBytes) return kRcBadParameter;
    return ReadLocked(startFrame, count, out);
}

bool Drive::IsReady() {
    std::lock_guard lk(mu_);
    return !retired_ && backend_->Ready() == kRcOk;
}

std::string Drive::DiscProblem() {
    std::lock_guard lk(mu_);
    return retired_ ? std::string() : backend_->DiscProblem();
}

InquiryText Drive::Inquiry() {
    std::lock_guard lk(mu_);
    return inquiry_ ? *inquiry_ : backend_->Inquiry();
}

// Nothing sets the flag back, so retiring is final. It is changed under the lock so that a held
// read cannot miss it between testing and going to sleep.
void Drive::Retire() {
    {
        std::lock_guard lk(mu_);
        retired_ = true;
    }
    holdChanged_.notify_all();
}

// Swaps the disc under the lock, so no backend read is under way while it changes.
std::string Drive::InsertDisc(const std::string& cuePath) {
    std::lock_guard lk(mu_);
    return ImageInsertDisc(backend_.get(), cuePath);
}

void Drive::AddFault(const ReadFault& f) {
    std::lock_guard lk(mu_);
    // Added at the end, so rules already present that cover the same sectors are tried first.
    faults_.push_back({f, f.times});
}

// Ends the hold as well and wakes the reads waiting on it. Inquiry text set by a test stays.
void Drive::ClearFaults() {
    {
        std::lock_guard lk(mu_);
        faults_.clear();
        busy_ = 0;
        readDelayMs_ = 0;
        holdFrom_.reset();
        noCdda_ = false;
    }
    holdChanged_.notify_all();
}

void Drive::SetNoCdda(bool v) {
    std::lock_guard lk(mu_);
    noCdda_ = v;
}

// 0 turns it off. The code is returned by reads, seeks, door locks, play and stop; status and
// table requests still answer.
void Drive::SetBusy(APIRET code) {
    std::lock_guard lk(mu_);
    busy_ = code;
}

void Drive::SetReadDelayMs(uint32_t ms) {
    std::lock_guard lk(mu_);
    readDelayMs_ = ms;
}

// No value lifts the hold. After a move to another sector each waiting read tests again, so some
// may pass while others go on waiting.
void Drive::HoldReads(std::optional<uint32_t> fromSector) {
    {
        std::lock_guard lk(mu_);
        holdFrom_ = fromSector;
    }
    holdChanged_.notify_all();
}

void Drive::SetInquiry(InquiryText text) {
    std::lock_guard lk(mu_);
    inquiry_ = std::move(text);
}

DriveCounters Drive::Counters() {
    std::lock_guard lk(mu_);
    DriveCounters c = counters_;
    MediaState m = backend_->QueryMedia();
    // The medium's state is asked for now and put into the copy alone; counters_ does not keep it.
    c.doorLocked = m.doorLocked;
    c.trayOpen = m.trayOpen;
    c.discPresent = m.discPresent;
    c.playing = m.playing;
    return c;
}

void Drive::ResetCounters() {
    std::lock_guard lk(mu_);
    // The reads held now are state, not a count: they still wait.
    uint32_t held = counters_.heldReads;
    counters_ = DriveCounters{};
    // Each waiting read still takes one off when it wakes, so starting from 0 would carry the
    // counter below zero.
    counters_.heldReads = held;
}

}  // namespace os2::cdrom
