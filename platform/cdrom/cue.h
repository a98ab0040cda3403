// Cue sheets as a drive sees them: the disc laid out in absolute frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cdrom/backend.h"

namespace os2::cdrom {

// The last frame a time can name, 99:59:74: no time in a sheet, no track
// and no lead-out lies beyond it (the Red Book minute has two digits).
constexpr uint32_t kLastMsfFrame = 99 * 4500 + 59 * 75 + 74;

// A time MM:SS:FF of a sheet as frames: each field digits only (no sign,
// no blank), minutes up to 99, seconds up to 59, frames up to 74.
std::optional<uint32_t> ParseMsf(std::string_view text);
// A number of decimal digits only up to max.
std::optional<uint32_t> ParseDecimal(std::string_view text, uint32_t max);

struct ImageFile {
    std::string path;  // Linux path
    bool wave = false;
    uint64_t dataOffset = 0;  // where the samples or sectors begin
    uint64_t dataBytes = 0;
    uint32_t frames = 0;  // dataBytes / 2352, a short last frame counted
};

// Between the last track of one session and the first of the next lie
// the session's lead-out (6,750 frames), the next session's lead-in
// (4,500) and the pregap of its first track (150).
constexpr uint32_t kSessionGapFrames = 11400;

// The fileIndex of segments that hold nothing: silence (a PREGAP that the
// sheet asks for but no file holds), or the gap between two sessions,
// where a drive finds no sector.
constexpr int32_t kSilenceSegment = -1;
constexpr int32_t kSessionGapSegment = -2;

// A run of frames of the disc: from a file, or one of the two above.
struct ImageSegment {
    uint32_t startFrame = 0;
    uint32_t frames = 0;
    int32_t fileIndex = kSilenceSegment;
    uint32_t fileFrame = 0;
};

struct DiscImage {
    std::vector<ImageFile> files;
    std::vector<ImageSegment> segments;  // in disc order, back to back from frame 150
    Toc toc;
    SessionInfo sessions;
};

// Reads a cue sheet. File names in it are relative to the sheet's
// directory. "REM SESSION nn" (01, 02, ... in turn) begins a session with
// the TRACK that follows; a later session lies kSessionGapFrames after
// the end of the one before it, before the first frame its first track
// has in its file (its INDEX 00 there, else its INDEX 01). On failure *err is "file:line: reason" (line 0 for
// the sheet as a whole).
bool ParseCueSheet(const std::string& cuePath, DiscImage* out, std::string* err);
// The same for a sheet held in memory; name is used in messages.
bool ParseCueText(std::string_view text, std::string_view name, const std::string& baseDir, DiscImage* out,
                  std::string* err);

// Finds the PCM data of a WAVE file; only 44,100 Hz, 16-bit, stereo PCM
// is accepted, and only from a regular file.
bool ProbeWave(const std::string& path, uint64_t* dataOffset, uint64_t* dataBytes, std::string* why);

}  // namespace os2::cdrom
