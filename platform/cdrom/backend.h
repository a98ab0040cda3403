// What a drive is made of below the driver's packets: a backend that
// knows one medium (a disc image, a real drive). The driver front end
// (drive.h) decodes the requests, applies injected faults, keeps the
// counters and holds the drive's lock, so a backend is only ever called
// by one thread at a time.
//
// Positions are absolute frames (00:02:00 is frame 150). Every operation
// returns kRcOk or one of the driver's answers of packets.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os2/types.h"

namespace os2::cdrom {

struct TocEntry {
    uint32_t startFrame = 0;
    uint8_t control = 0;  // 0x40: data track
};

struct Toc {
    uint8_t firstTrack = 0;
    uint8_t lastTrack = 0;
    std::vector<TocEntry> tracks;  // tracks firstTrack..lastTrack
    uint32_t leadOutFrame = 0;
};

// Where the disc's last session begins. A disc of one session (or a
// drive that cannot tell) has multisession false.
struct SessionInfo {
    bool multisession = false;
    uint32_t lastSessionFrame = 0;  // the first frame of the last session's first track
};

struct MediaState {
    bool trayOpen = false;
    bool discPresent = false;
    bool doorLocked = false;
    bool playing = false;
};

struct InquiryText {
    std::string vendor;
    std::string product;
    std::string revision;
};

class DriveBackend {
  public:
    virtual ~DriveBackend() = default;
    // kRcOk when a disc can be read now, else kRcDriveNotReady.
    [[nodiscard]] virtual APIRET Ready() = 0;
    [[nodiscard]] virtual MediaState QueryMedia() = 0;
    [[nodiscard]] virtual APIRET ReadToc(Toc* toc) = 0;
    [[nodiscard]] virtual APIRET ReadSessions(SessionInfo* sessions) = 0;
    // Whether the medium may have been changed (ejected and loaded, or
    // replaced) since the last call; asking clears it. A drive that cannot
    // tell answers false.
    [[nodiscard]] virtual bool MediumChanged() = 0;
    // count raw 2,352-byte sectors from startFrame into out (count * 2352 bytes).
    [[nodiscard]] virtual APIRET ReadFrames(uint32_t startFrame, uint32_t count, std::span<uint8_t> out) = 0;
    [[nodiscard]] virtual APIRET Seek(uint32_t frame) = 0;
    [[nodiscard]] virtual APIRET SetDoorLock(bool lock) = 0;
    [[nodiscard]] virtual APIRET Eject() = 0;
    [[nodiscard]] virtual APIRET CloseTray() = 0;
    // Plays [startFrame, endFrame).
    [[nodiscard]] virtual APIRET Play(uint32_t startFrame, uint32_t endFrame) = 0;
    [[nodiscard]] virtual APIRET Stop() = 0;
    [[nodiscard]] virtual APIRET HeadLocation(uint32_t* frame) = 0;
    [[nodiscard]] virtual InquiryText Inquiry() = 0;
    // Whether the medium's audio can be read raw at all (status bit 30).
    [[nodiscard]] virtual bool DeliversCdda() = 0;
    // Why the disc in the drive cannot be read, in words ("file:line:
    // what"); "" when it can, when there is none, or when the drive
    // cannot tell.
    [[nodiscard]] virtual std::string DiscProblem() { return {}; }
};

// Backends are made by name from one table; "target" is the part after
// "name:" and before any "?options". On failure *err says why.
using BackendFactory =
    std::function<std::unique_ptr<DriveBackend>(std::string_view target, bool startEmpty, std::string* err)>;

struct BackendEntry {
    const char* name;
    BackendFactory make;
};

std::span<const BackendEntry> Backends();

// The image backend also takes new discs at run time. It is made whatever
// its sheet holds: a sheet that cannot be read leaves it without a disc
// it can read, which knows why (DiscProblem), and *err says so too.
std::unique_ptr<DriveBackend> MakeImageBackend(std::string_view cuePath, bool startEmpty, std::string* err);
// Inserts the disc of cuePath into an image drive (closing its tray), or
// empties it (an empty path). Returns "" or the parser's error, which the
// drive then gives as its disc's problem.
std::string ImageInsertDisc(DriveBackend* backend, std::string_view cuePath);

}  // namespace os2::cdrom
