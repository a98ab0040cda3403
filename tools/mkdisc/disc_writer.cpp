/*
 * Turns a DiscSpec into image files and the cue sheet that describes them. WriteDisc first checks
 * the whole request, measures the WAV sources and adds up the disc length, so that a bad request
 * is refused before any file is created. It then walks the tracks once, fills one 2,352-byte
 * buffer per frame from the track's generator or WAV stream and hands it to Output, which owns the
 * image file currently open. Two counters run side by side: the position on the disc and the
 * position in the current file. The sheet grows as text during the walk and is written last, after
 * the final image file has closed well.
 */
#include "mkdisc/disc_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "cdrom/cue.h"

namespace discwriter {
namespace {

constexpr uint32_t kFrameBytes = 2352;
// Two seconds at 75 frames a second: absolute time 00:02:00, where the first file's first frame
// lies.
constexpr uint32_t kLeadIn = 150;

// Writes byte by byte, low byte first, so the result does not depend on the host's byte order:
// 0x1234 becomes 34 12.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, static_cast<uint16_t>(v));
    Put16(p + 2, static_cast<uint16_t>(v >> 16));
}
// One decimal digit per nibble, so 59 becomes 0x59. Values must stay below 100; the minute does,
// since WriteDisc refuses a disc that ends after 99:59:74.
uint8_t Bcd(uint32_t v) {
    return static_cast<uint8_t>((v / 10) << 4 | (v % 10));
}

// 75 frames make a second and 4,500 a minute, so 225 gives 00:03:00. Minutes are not wrapped and
// would take more than two digits from 450,000 frames on.
std::string Msf(uint32_t frames) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", frames / 4500, frames / 75 % 60, frames % 75);
    return buf;
}

// A frame is 588 stereo samples of 4 bytes. The sample number counts from the start of the track,
// not of the frame (frame 1 begins at sample 588), so the sine runs on without a jump at frame
// borders.
void ToneFrame(double hz, uint32_t frameInTrack, uint8_t* out) {
    constexpr double kTwoPi = 6.283185307179586;
    for (uint32_t i = 0; i < 588; ++i) {
        double n = double(frameInTrack) * 588 + i;
        auto s = static_cast<int16_t>(std::lround(8000.0 * std::sin(kTwoPi * hz * n / 44100.0)));
        Put16(out + i * 4, static_cast<uint16_t>(s));
        Put16(out + i * 4 + 2, static_cast<uint16_t>(s));
    }
}

void DataFrame(uint32_t track, uint32_t absFrame, uint8_t* out) {
    std::memset(out, 0, kFrameBytes);
    std::memset(out + 1, 0xFF, 10);
    // The header carries the absolute disc time, not the place in the file: frame 450 gives the
    // bytes 00 06 00.
    out[12] = Bcd(absFrame / 4500);
    out[13] = Bcd(absFrame / 75 % 60);
    out[14] = Bcd(absFrame % 75);
    out[15] = 1;  // mode 1
    // The sum wraps at 256. Track 3 at frame 450 starts with 93 + 450 = 543, stored as 31, and
    // neighbouring frames are shifted by one.
    for (uint32_t i = 0; i < 2048; ++i) out[16 + i] = static_cast<uint8_t>(track * 31 + absFrame + i);
    // The EDC and ECC bytes stay 0: audio readers never look at them.
}

// One image file at a time, reused for each file of the disc. A WAV header needs the data length,
// which is known only at the end, so Open reserves 44 zero bytes and Close goes back to fill them.
class Output {
  public:
    bool Open(const std::string& path, bool wave, std::string* err) {
        // Has to come before the members change: closing a WAV file still needs the old wave_ and
        // bytes_ for its header.
        Close();
        path_ = path;
        wave_ = wave;
        out_.open(path, std::ios::binary | std::ios::trunc);
        if (!out_) {
            *err = path + ": cannot create";
            return false;
        }
        bytes_ = 0;
        if (wave_) {
            uint8_t header[44] = {};
            out_.write(reinterpret_cast<const char*>(header), sizeof header);
        }
        return true;
    }
    // Takes exactly kFrameBytes bytes and reports nothing itself: a failed write leaves the stream
    // in a failed state, which Close then finds.
    void Write(const uint8_t* frame) {
        out_.write(reinterpret_cast<const char*>(frame), kFrameBytes);
        bytes_ += kFrameBytes;
    }
    bool Close(std::string* err = nullptr) {
        // With nothing open this is a success, so WriteDisc can call Close ahead of its first
        // Open.
        if (!out_.is_open()) return true;
        if (wave_) {
            uint8_t h[44];
            // bytes_ leaves out the header. WriteDisc's limit of 449,999 frames keeps it near 1.06
            // GB at most, which fits 32 bits.
            WavHeader(static_cast<uint32_t>(bytes_), h);
            out_.seekp(0);
            out_.write(reinterpret_cast<const char*>(h), sizeof h);
        }
        out_.close();
        if (!out_ && err) {
            *err = path_ + ": write failed";
            return false;
        }
        return true;
    }
    // Static, so that WriteWav can build a header without an Output. The size at offset 4 leaves
    // out the first 8 of the 44 bytes, hence 36: one frame of data gives 2,388.
    static void WavHeader(uint32_t dataBytes, uint8_t* h) {
        std::memcpy(h, "RIFF", 4);
        Put32(h + 4, 36 + dataBytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        Put32(h + 16, 16);
        Put16(h + 20, 1);
        Put16(h + 22, 2);
        Put32(h + 24, 44100);
        Put32(h + 28, 44100 * 4);
        Put16(h + 32, 4);
        Put16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        Put32(h + 40, dataBytes);
    }

  private:
    std::string path_;
    bool wave_ = false;
    std::ofstream out_;
    uint64_t bytes_ = 0;
};

}  // namespace

// Track 2 at frame 70,000 starts with the samples 2, 4464 and 1, and 4464 + 1 * 65,536 gives the
// frame back. Sample 3 is 490,000 + 39 + 2,018, cut to 16 bits: 33,305.
void PatternFrame(uint32_t track, uint32_t absFrame, uint8_t* out) {
    for (uint32_t i = 0; i < kFrameBytes / 2; ++i) {
        uint16_t v;
        if (i == 0)
            v = static_cast<uint16_t>(track);
        else if (i == 1)
            v = static_cast<uint16_t>(absFrame);
        else if (i == 2)
            v = static_cast<uint16_t>(absFrame >> 16);
        else
            v = static_cast<uint16_t>(absFrame * 7 + i * 13 + track * 1009);
        Put16(out + i * 2, v);
    }
}

bool WriteWav(const std::string& path, const std::vector<uint8_t>& pcm, std::string* err) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    uint8_t h[44];
    Output::WavHeader(static_cast<uint32_t>(pcm.size()), h);
    out.write(reinterpret_cast<const char*>(h), sizeof h);
    out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
    // A file that could not be opened is reported here too, because the writes above then do
    // nothing and the stream stays failed.
    if (!out) {
        *err = path + ": cannot write";
        return false;
    }
    return true;
}

bool WriteDisc(const std::string& cuePath, const DiscSpec& spec, std::string* err) {
    namespace fs = std::filesystem;
    // Comes first because the checks below read tracks[0].
    if (spec.tracks.empty() || spec.tracks.size() > 99) {
        *err = "a disc has 1 to 99 tracks";
        return false;
    }
    if (spec.track1StartFrame < kLeadIn) {
        *err = "track 1 cannot start before 00:02:00";
        return false;
    }
    if (spec.tracks[0].beginsSession) {
        *err = "track 1 is in the first session";
        return false;
    }
    // The total further down would catch such a pregap as well; this check can name the track.
    for (size_t t = 0; t < spec.tracks.size(); ++t) {
        if (spec.tracks[t].pregapFrames > os2::cdrom::kLastMsfFrame) {
            *err = "the pregap of track " + std::to_string(t + 1) + " is longer than 99:59:74";
            return false;
        }
    }
    fs::path cue(cuePath);
    std::string stem = cue.stem().string();
    for (char c : stem) {
        // The stem is put between quotes on a FILE line, where a quote or a line break would end
        // the name early. Without the cast, bytes from 0x80 up could be negative as char and be
        // refused as control characters.
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) {
            *err = "the image name may not hold quotes or control characters";
            return false;
        }
    }
    fs::path dir = cue.parent_path();
    auto fileName = [&](size_t track, bool wave) {
        char suffix[24];  // "-" and up to 20 digits
        std::snprintf(suffix, sizeof suffix, "-%02zu", track + 1);
        return stem + (spec.layout == FileLayout::SingleBin ? "" : suffix) + (wave ? ".wav" : ".bin");
    };

    // Wav sources are read up front so their length is known.
    struct Source {
        std::ifstream in;
        uint64_t bytes = 0;
    };
    // Both vectors run parallel to spec.tracks. An entry of wavs stays null unless the track is a
    // Wav one, and only that case of the write loop uses it.
    std::vector<std::unique_ptr<Source>> wavs(spec.tracks.size());
    std::vector<uint32_t> lengths(spec.tracks.size());
    for (size_t t = 0; t < spec.tracks.size(); ++t) {
        const TrackSpec& ts = spec.tracks[t];
        lengths[t] = ts.frames;
        if (ts.kind == SourceKind::Wav) {
            uint64_t offset = 0, bytes = 0;
            std::string why;
            if (!os2::cdrom::ProbeWave(ts.wavPath, &offset, &bytes, &why)) {
                *err = ts.wavPath + ": " + why;
                return false;
            }
            auto s = std::make_unique<Source>();
            s->in.open(ts.wavPath, std::ios::binary);
            // The stream stays open and placed at the first audio byte, so the write loop can
            // simply read on frame by frame.
            s->in.seekg(static_cast<std::streamoff>(offset));
            s->bytes = bytes;
            // Rounds up to whole frames: 88,200 bytes are 37.5 frames and count as 38.
            lengths[t] = static_cast<uint32_t>((bytes + kFrameBytes - 1) / kFrameBytes);
            wavs[t] = std::move(s);
        }
        if (lengths[t] == 0) {
            *err = "track " + std::to_string(t + 1) + " holds no frame";
            return false;
        }
    }
    // No time of the sheet and no lead-out may pass 99:59:74, which a
    // reader would refuse; the sum is taken before anything is written.
    uint64_t leadOut = spec.track1StartFrame;
    bool sessions = false;
    for (size_t t = 0; t < spec.tracks.size(); ++t) {
        // Widened before adding, since 32-bit sums of a pregap and a length could wrap and slip
        // under the limit.
        leadOut += uint64_t(spec.tracks[t].pregapFrames) + lengths[t];
        if (spec.tracks[t].beginsSession) leadOut += os2::cdrom::kSessionGapFrames;
        sessions = sessions || spec.tracks[t].beginsSession;
    }
    // A lead-out at exactly 99:59:74 (449,999) is still accepted.
    if (leadOut > os2::cdrom::kLastMsfFrame) {
        *err = "the disc would end after 99:59:74 (" + std::to_string(leadOut) + " frames)";
        return false;
    }

    std::string sheet = "REM written by mkdisc\n";
    if (sessions) sheet += "REM SESSION 01\n";
    Output out;
    uint8_t frame[kFrameBytes];
    // abs is the place on the disc, gaps and pregaps included; fileFrame counts only frames
    // written to the current file. With track 1 at 225, two tracks of 75 frames and a third behind
    // a pregap of 75, the third starts at abs 450 but at fileFrame 225, so its sheet line says
    // INDEX 01 00:03:00.
    uint32_t abs = kLeadIn;
    uint32_t fileFrame = 0;
    uint32_t session = 1;
    for (size_t t = 0; t < spec.tracks.size(); ++t) {
        const TrackSpec& ts = spec.tracks[t];
        bool data = ts.kind == SourceKind::Data;
        if (ts.beginsSession) {
            char line[32];
            std::snprintf(line, sizeof line, "REM SESSION %02u\n", ++session);
            sheet += line;
            // Only abs moves, as no file holds the gap. It must match the sum taken above and
            // precede the pattern and data frames, which store abs.
            abs += os2::cdrom::kSessionGapFrames;
        }
        if (t == 0 || spec.layout != FileLayout::SingleBin) {
            bool wave = spec.layout == FileLayout::WavPerTrack && !data;
            std::string name = fileName(t, wave);
            // Closed here explicitly because the Close inside Open has no err to report through.
            if (!out.Close(err) || !out.Open((dir / name).string(), wave, err)) return false;
            sheet += "FILE \"" + name + "\" " + (wave ? "WAVE" : "BINARY") + "\n";
            fileFrame = 0;
        }
        if (t == 0) {
            // These frames go into track 1's file ahead of its INDEX 01, which therefore points
            // past them: a start at 225 gives 00:01:00.
            for (; abs < spec.track1StartFrame; ++abs, ++fileFrame) {
                PatternFrame(0, abs, frame);
                out.Write(frame);
            }
        }
        char line[64];
        std::snprintf(line, sizeof line, "  TRACK %02zu %s\n", t + 1, data ? "MODE1/2352" : "AUDIO");
        sheet += line;
        if (ts.pregapFrames) {
            sheet += "    PREGAP " + Msf(ts.pregapFrames) + "\n";
            abs += ts.pregapFrames;
        }
        sheet += "    INDEX 01 " + Msf(fileFrame) + "\n";
        for (uint32_t f = 0; f < lengths[t]; ++f, ++abs, ++fileFrame) {
            switch (ts.kind) {
                case SourceKind::Tone:
                    ToneFrame(ts.hz, f, frame);
                    break;
                case SourceKind::Pattern:
                    PatternFrame(static_cast<uint32_t>(t + 1), abs, frame);
                    break;
                case SourceKind::Data:
                    DataFrame(static_cast<uint32_t>(t + 1), abs, frame);
                    break;
                case SourceKind::Wav: {
                    std::memset(frame, 0, kFrameBytes);
                    wavs[t]->in.read(reinterpret_cast<char*>(frame), kFrameBytes);
                    break;
                }
            }
            out.Write(frame);
        }
    }
    // The last file has no following track to close it, so its header and its write errors are
    // dealt with here, before a sheet can refer to it.
    if (!out.Close(err)) return false;
    std::ofstream cueOut(cuePath, std::ios::binary | std::ios::trunc);
    cueOut << sheet;
    cueOut.close();
    if (!cueOut) {
        *err = cuePath + ": cannot write";
        return false;
    }
    return true;
}

}  // namespace discwriter
