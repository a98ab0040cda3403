// A drive that holds a disc image: the frames of a cue sheet, and a door,
// a tray, a lock and an audio output simulated as a drive has them. Play
// follows the platform clock, so a test with the virtual clock sees the
// head move only when it advances the time.
#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "cdrom/backend.h"
#include "cdrom/cue.h"
#include "cdrom/packets.h"
#include "cdrom/regular_file.h"
#include "kernel/clock.h"
#include "kernel/diag.h"

namespace os2::cdrom {

class ImageBackend final : public DriveBackend {
  public:
    std::string Insert(std::string_view cuePath) {
        StopPlay();
        disc_.reset();
        streams_.clear();
        trayOpen_ = false;
        problem_.clear();
        if (cuePath.empty()) return "";
        DiscImage img;
        std::string err;
        if (!ParseCueSheet(std::string(cuePath), &img, &err)) return problem_ = err;
        std::vector<RegularFile> files(img.files.size());
        for (size_t i = 0; i < files.size(); ++i)
            if (!files[i].Open(img.files[i].path, &err)) return problem_ = img.files[i].path + ": " + err;
        streams_ = std::move(files);
        failing_.clear();
        disc_ = std::move(img);
        head_ = kLeadInFrames;
        return "";
    }

    APIRET Ready() override { return HaveDisc() ? kRcOk : kRcDriveNotReady; }

    MediaState QueryMedia() override {
        UpdatePlay();
        return MediaState{trayOpen_, disc_.has_value() && !trayOpen_, locked_, play_.has_value()};
    }

    APIRET ReadToc(Toc* toc) override {
        if (!HaveDisc()) return kRcDriveNotReady;
        *toc = disc_->toc;
        return kRcOk;
    }

    APIRET ReadSessions(SessionInfo* sessions) override {
        if (!HaveDisc()) return kRcDriveNotReady;
        *sessions = disc_->sessions;
        return kRcOk;
    }

    bool MediumChanged() override { return std::exchange(changed_, false); }
    // A disc put in or taken out by the test control.
    void NoteChange() { changed_ = true; }

    APIRET ReadFrames(uint32_t start, uint32_t count, std::span<uint8_t> out) override {
        if (!HaveDisc()) return kRcNotReady;
        if (!InDisc(start) || !InDisc(start + count - 1)) return kRcSectorNotFound;
        StopPlay();
        // A burst is read as few runs as the segments allow: one read of the
        // file for the frames of one segment, as a drive reads them at once.
        for (uint32_t done = 0; done < count;) {
            uint32_t n = ReadRun(start + done, count - done, out.subspan(size_t(done) * kRawSectorBytes));
            if (n == 0) return kRcSectorNotFound;
            done += n;
        }
        head_ = start + count;
        return kRcOk;
    }

    APIRET Seek(uint32_t frame) override {
        if (!HaveDisc()) return kRcDriveNotReady;
        if (!InDisc(frame)) return kRcSectorNotFound;
        StopPlay();
        head_ = frame;
        return kRcOk;
    }

    APIRET SetDoorLock(bool lock) override {
        locked_ = lock;
        return kRcOk;
    }

    APIRET Eject() override {
        if (locked_) return kRcDriveLocked;
        StopPlay();
        trayOpen_ = true;
        return kRcOk;
    }

    // Only a tray that is out moves. A load with the tray shut moves
    // nothing and is refused, so the program does not wait for a tray
    // that never moved.
    APIRET CloseTray() override {
        if (!trayOpen_) return kRcGeneralFailure;
        // A tray that was open may have taken another disc.
        changed_ = true;
        trayOpen_ = false;
        return kRcOk;
    }

    APIRET Play(uint32_t start, uint32_t end) override {
        if (!HaveDisc()) return kRcDriveNotReady;
        if (start >= end) return kRcBadParameter;
        if (!InDisc(start) || end > disc_->toc.leadOutFrame) return kRcSectorNotFound;
        play_ = PlayState{start, end, kernel::ClockNowMs()};
        head_ = start;
        return kRcOk;
    }

    APIRET Stop() override {
        StopPlay();
        return kRcOk;
    }

    APIRET HeadLocation(uint32_t* frame) override {
        if (!HaveDisc()) return kRcDriveNotReady;
        UpdatePlay();
        *frame = play_ ? PlayHead() : head_;
        return kRcOk;
    }

    InquiryText Inquiry() override { return {"RIPWELL", "CD IMAGE DRIVE", "1.0"}; }
    bool DeliversCdda() override { return true; }
    // A sheet that could not be read is a disc the drive holds and cannot
    // read, until the tray opens.
    std::string DiscProblem() override { return trayOpen_ ? std::string() : problem_; }

  private:
    struct PlayState {
        uint32_t start;
        uint32_t end;
        int64_t startMs;
    };

    bool HaveDisc() const { return disc_.has_value() && !trayOpen_; }
    bool InDisc(uint32_t frame) const { return frame >= kLeadInFrames && frame < disc_->toc.leadOutFrame; }

    uint32_t PlayHead() const {
        int64_t elapsed = kernel::ClockNowMs() - play_->startMs;
        int64_t frame = play_->start + std::max<int64_t>(0, elapsed) * kFramesPerSecond / 1000;
        return static_cast<uint32_t>(std::min<int64_t>(frame, play_->end));
    }
    void UpdatePlay() {
        if (play_ && PlayHead() >= play_->end) {
            head_ = play_->end;
            play_.reset();
        }
    }
    void StopPlay() {
        if (!play_) return;
        head_ = PlayHead();
        play_.reset();
    }

    // Reads frames from `frame` on, as many of `count` as lie in the segment
    // that holds `frame`, into the start of out. Returns how many (0: failed).
    uint32_t ReadRun(uint32_t frame, uint32_t count, std::span<uint8_t> out) {
        const auto& segs = disc_->segments;
        auto it = std::upper_bound(segs.begin(), segs.end(), frame,
                                   [](uint32_t f, const ImageSegment& s) { return f < s.startFrame; });
        if (it == segs.begin()) return 0;
        const ImageSegment& s = *--it;
        uint32_t n = std::min(count, s.startFrame + s.frames - frame);
        if (n == 0) return 0;
        std::span<uint8_t> run = out.first(size_t(n) * kRawSectorBytes);
        if (s.fileIndex == kSessionGapSegment) return 0;
        if (s.fileIndex == kSilenceSegment) {
            std::fill(run.begin(), run.end(), 0);
            return n;
        }
        const ImageFile& f = disc_->files[s.fileIndex];
        uint64_t offset = uint64_t(s.fileFrame + (frame - s.startFrame)) * kRawSectorBytes;
        // What the file lacks (a short last frame) reads as silence.
        uint64_t have = offset < f.dataBytes ? std::min<uint64_t>(run.size(), f.dataBytes - offset) : 0;
        std::fill(run.begin() + have, run.end(), 0);
        if (have == 0) return n;
        int err = 0;
        if (streams_[s.fileIndex].ReadAt(f.dataOffset + offset, run.first(have), &err)) {
            failing_.erase(s.fileIndex);
            return n;
        }
        // The answer (sector not found) loses why; a file is reported once
        // until a read of it works again.
        if (failing_.insert(s.fileIndex).second)
            os2::diag::HostError(
                "cdrom", err ? "read" : "read: the file is shorter than when the disc went in", f.path, err);
        return 0;
    }

    std::optional<DiscImage> disc_;
    std::string problem_;  // why the sheet last inserted gave no disc
    std::vector<RegularFile> streams_;
    std::set<int32_t> failing_;  // files whose last read failed (reported)
    bool trayOpen_ = false;
    bool changed_ = false;  // since MediumChanged was last asked
    bool locked_ = false;
    std::optional<PlayState> play_;
    uint32_t head_ = kLeadInFrames;
};

std::unique_ptr<DriveBackend> MakeImageBackend(std::string_view cuePath, bool startEmpty, std::string* err) {
    auto b = std::make_unique<ImageBackend>();
    std::string why = b->Insert(startEmpty ? std::string_view() : cuePath);
    if (!why.empty() && err) *err = why;
    return b;
}

std::string ImageInsertDisc(DriveBackend* backend, std::string_view cuePath) {
    auto* image = dynamic_cast<ImageBackend*>(backend);
    if (!image) return "not an image drive";
    // Whatever was in the drive is gone, also when the new sheet fails.
    image->NoteChange();
    return image->Insert(cuePath);
}

}  // namespace os2::cdrom
