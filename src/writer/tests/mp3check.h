// Independent readers of MP3 files for the tests: an MPEG-1 Layer III
// frame-header walk, mpg123's decoding and mutagen's ID3v1 reading.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "writer_fixture.h"

namespace wtest {

struct Mp3Frame {
    size_t offset;
    uint32_t kbps;
    uint32_t mode;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    bool crc, privateBit, copyright, original;
    bool infoTag;  // a Xing or Info frame (the VBR header)
};

struct Mp3Walk {
    std::vector<Mp3Frame> frames;
    bool clean = false;     // the frames fill the data without a gap
    bool cutShort = false;  // they do, but the last one is cut (a stream that was not flushed)
    bool hasTag = false;    // the last 128 bytes are an ID3v1 block
};

// Walks the frames of an MPEG-1 Layer III, 44.1 kHz stream up to the
// trailing ID3v1 block.
inline Mp3Walk WalkMp3(const std::vector<BYTE>& file) {
    static const uint32_t kKbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    Mp3Walk w;
    size_t end = file.size();
    if (end >= 128 && std::memcmp(file.data() + end - 128, "TAG", 3) == 0) {
        w.hasTag = true;
        end -= 128;
    }
    size_t at = 0;
    while (at + 4 <= end) {
        const BYTE* h = file.data() + at;
        // sync, MPEG-1, Layer III
        if (h[0] != 0xFF || (h[1] & 0xFE) != 0xFA) return w;
        uint32_t kbps = kKbps[h[2] >> 4];
        if (kbps == 0 || ((h[2] >> 2) & 3) != 0) return w;  // 44,100 Hz only
        size_t size = 144000 * kbps / 44100 + ((h[2] >> 1) & 1);
        Mp3Frame f{at,
                   kbps,
                   uint32_t(h[3] >> 6),
                   (h[1] & 1) == 0,
                   (h[2] & 1) != 0,
                   ((h[3] >> 3) & 1) != 0,
                   ((h[3] >> 2) & 1) != 0,
                   false};
        const size_t side = f.mode == 3 ? 17 : 32;
        const size_t tagAt = at + 4 + (f.crc ? 2 : 0) + side;
        if (tagAt + 4 <= end)
            f.infoTag = std::memcmp(file.data() + tagAt, "Xing", 4) == 0 ||
                        std::memcmp(file.data() + tagAt, "Info", 4) == 0;
        w.frames.push_back(f);
        at += size;
    }
    w.clean = at == end;
    w.cutShort = at > end;
    return w;
}

struct Decoded {
    bool ok = false;
    std::string messages;
    long samples = -1;  // per channel
    int channels = 0;
};

// Decodes with mpg123 into a WAV file and asks sox for its length.
inline Decoded DecodeWithMpg123(const fs::path& mp3) {
    Decoded d;
    fs::path wav = mp3;
    wav += ".decoded.wav";
    ToolResult r = RunTool("mpg123 -q -w " + Quoted(wav) + " " + Quoted(mp3));
    d.messages = r.output;
    if (r.status != 0) return d;
    ToolResult s = RunTool("sox --i -s " + Quoted(wav));
    ToolResult c = RunTool("sox --i -c " + Quoted(wav));
    if (s.status != 0 || c.status != 0) return d;
    d.samples = std::strtol(s.output.c_str(), nullptr, 10);
    d.channels = std::atoi(c.output.c_str());
    d.ok = true;
    fs::remove(wav);
    return d;
}

// mutagen's reading of the file: its MP3 information and the fields of
// the ID3v1 block, as key=value lines.
inline std::map<std::string, std::string> ReadWithMutagen(const std::string& python, const fs::path& mp3) {
    const char* script =
        "import sys\n"
        "from mutagen.mp3 import MP3\n"
        "from mutagen.id3 import ParseID3v1\n"
        "f = MP3(sys.argv[1])\n"
        "print('mode=' + str(int(f.info.bitrate_mode)))\n"
        "print('length=%.3f' % f.info.length)\n"
        "data = open(sys.argv[1], 'rb').read()[-128:]\n"
        "frames = ParseID3v1(data)\n"
        "for k in ('TIT2', 'TPE1', 'TALB', 'TDRC'):\n"
        "    print(k + '=' + (str(frames[k].text[0]) if k in frames else ''))\n"
        "print('TCON=' + (frames['TCON'].genres[0] if 'TCON' in frames else ''))\n"
        "comm = [v for k, v in frames.items() if k.startswith('COMM')]\n"
        "print('COMM=' + (str(comm[0].text[0]) if comm else ''))\n";
    fs::path file = mp3;
    file += ".py";
    std::ofstream(file) << script;
    ToolResult r = RunTool(python + " " + Quoted(file) + " " + Quoted(mp3));
    fs::remove(file);
    std::map<std::string, std::string> out;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    if (r.status != 0) out["error"] = r.output;
    return out;
}

}  // namespace wtest
