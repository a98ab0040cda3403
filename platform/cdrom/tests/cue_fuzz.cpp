// libFuzzer target: any cue sheet is either refused with a "name:line:
// reason" or gives a disc whose layout holds together: segments back to
// back from frame 150, each within its file, tracks in order inside the
// disc, the lead-out where the last segment ends, nothing past 99:59:74.
// The sheet's FILE lines find real files beside it: raw images of a few
// sizes and a WAVE file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cdrom/cue.h"

namespace {

namespace fs = std::filesystem;
using namespace os2::cdrom;

constexpr uint32_t kFrameBytes = 2352;

fs::path gDir;

void RemoveDir() {
    std::error_code ec;
    if (!gDir.empty()) fs::remove_all(gDir, ec);
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A 44,100 Hz, 16-bit stereo PCM WAVE file of the given frames.
std::string Wave(uint32_t frames) {
    uint32_t data = frames * kFrameBytes;
    return "RIFF" + Le(36 + data, 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(2, 2) + Le(44100, 4) +
           Le(44100 * 4, 4) + Le(4, 2) + Le(16, 2) + "data" + Le(data, 4) + std::string(data, '\1');
}

void Fail() {
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path base = ec ? fs::temp_directory_path() : exe.parent_path().parent_path() / "fuzz-work";
    gDir = base / ("cue_fuzz-" + std::to_string(::getpid()));
    fs::create_directories(gDir);
    std::atexit(RemoveDir);
    WriteFile(gDir / "demo.bin", std::string(size_t(900) * kFrameBytes, '\1'));
    WriteFile(gDir / "a.bin", std::string(size_t(100) * kFrameBytes, '\1'));
    WriteFile(gDir / "c.bin", std::string(size_t(40) * kFrameBytes + 1000, '\1'));
    WriteFile(gDir / "t.wav", Wave(60));
    WriteFile(gDir / "odd.wav", "RIFF" + Le(4, 4) + "WAVE");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    DiscImage img;
    std::string err;
    if (!ParseCueText(text, "fuzz.cue", gDir.string(), &img, &err)) {
        if (err.rfind("fuzz.cue:", 0) != 0) Fail();
        return 0;
    }
    uint32_t at = 150;
    for (const ImageSegment& s : img.segments) {
        if (s.startFrame != at || s.frames == 0) Fail();
        if (s.fileIndex >= 0) {
            if (static_cast<size_t>(s.fileIndex) >= img.files.size()) Fail();
            const ImageFile& f = img.files[size_t(s.fileIndex)];
            if (uint64_t(s.fileFrame) + s.frames > f.frames) Fail();
        }
        at += s.frames;
    }
    const Toc& toc = img.toc;
    if (toc.tracks.empty() || toc.firstTrack == 0 || toc.lastTrack < toc.firstTrack ||
        toc.tracks.size() != size_t(toc.lastTrack - toc.firstTrack + 1))
        Fail();
    if (toc.leadOutFrame != at || toc.leadOutFrame > kLastMsfFrame + 1) Fail();
    uint32_t previous = 0;
    for (const TocEntry& t : toc.tracks) {
        if (t.startFrame < 150 || t.startFrame < previous || t.startFrame >= toc.leadOutFrame) Fail();
        previous = t.startFrame;
    }
    return 0;
}
