// mkdisc: writes a cue/bin disc image for the CD-ROM driver stand-in.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "disc_writer.h"

namespace {

using discwriter::DiscSpec;
using discwriter::FileLayout;
using discwriter::SourceKind;
using discwriter::TrackSpec;

int Usage() {
    std::fprintf(
        stderr,
        "usage: mkdisc -o OUT.cue [--track1-start MM:SS:FF] [--pregap TRACK:FRAMES]...\n"
        "              [--files single|bin|wav]\n"
        "              (--tone SECONDS:HZ | --pattern SECONDS | --data SECONDS | --wav FILE.wav)...\n");
    return 2;
}

bool Seconds(const char* s, uint32_t* frames) {
    char* end = nullptr;
    double v = std::strtod(s, &end);
    if (end == s || (*end != 0 && *end != ':') || !(v > 0) || v > 80 * 60) return false;
    *frames = static_cast<uint32_t>(std::lround(v * 75));
    return *frames > 0;
}

}  // namespace

int main(int argc, char** argv) {
    DiscSpec spec;
    std::string out;
    std::vector<std::pair<unsigned, uint32_t>> pregaps;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return Usage();
        ++i;
        TrackSpec t;
        if (a == "-o") {
            out = v;
        } else if (a == "--track1-start") {
            unsigned m, s, f;
            if (std::sscanf(v, "%u:%u:%u", &m, &s, &f) != 3 || s >= 60 || f >= 75) return Usage();
            spec.track1StartFrame = m * 4500 + s * 75 + f;
        } else if (a == "--pregap") {
            unsigned track, frames;
            if (std::sscanf(v, "%u:%u", &track, &frames) != 2 || track < 1 || track > 99) return Usage();
            pregaps.emplace_back(track, frames);
        } else if (a == "--files") {
            std::string l = v;
            spec.layout = l == "single" ? FileLayout::SingleBin
                          : l == "bin"  ? FileLayout::BinPerTrack
                          : l == "wav"  ? FileLayout::WavPerTrack
                                        : (Usage(), std::exit(2), FileLayout::SingleBin);
        } else if (a == "--tone") {
            const char* colon = std::strchr(v, ':');
            if (!colon || !Seconds(v, &t.frames)) return Usage();
            t.kind = SourceKind::Tone;
            t.hz = std::strtod(colon + 1, nullptr);
            if (!(t.hz > 0 && t.hz < 22050)) return Usage();
            spec.tracks.push_back(t);
        } else if (a == "--pattern" || a == "--data") {
            if (!Seconds(v, &t.frames)) return Usage();
            t.kind = a == "--data" ? SourceKind::Data : SourceKind::Pattern;
            spec.tracks.push_back(t);
        } else if (a == "--wav") {
            t.kind = SourceKind::Wav;
            t.wavPath = v;
            spec.tracks.push_back(t);
        } else {
            return Usage();
        }
    }
    if (out.empty() || spec.tracks.empty()) return Usage();
    for (auto [track, frames] : pregaps) {
        if (track > spec.tracks.size()) {
            std::fprintf(stderr, "mkdisc: --pregap names track %u of %zu\n", track, spec.tracks.size());
            return 2;
        }
        spec.tracks[track - 1].pregapFrames = frames;
    }
    std::string err;
    if (!discwriter::WriteDisc(out, spec, &err)) {
        std::fprintf(stderr, "mkdisc: %s\n", err.c_str());
        return 1;
    }
    return 0;
}
