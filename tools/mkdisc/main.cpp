// mkdisc: writes a cue/bin disc image for the CD-ROM driver stand-in.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cdrom/cue.h"
#include "mkdisc/disc_writer.h"

namespace {

using discwriter::DiscSpec;
using discwriter::FileLayout;
using discwriter::SourceKind;
using discwriter::TrackSpec;

int Usage() {
    std::fprintf(
        stderr,
        "usage: mkdisc -o OUT.cue [--track1-start MM:SS:FF] [--pregap TRACK:FRAMES]...\n"
        "              [--session TRACK]... [--files single|bin|wav]\n"
        "              (--tone SECONDS:HZ | --pattern SECONDS | --data SECONDS | --wav FILE.wav)...\n");
    return 2;
}

// A failed option: says which and why, exits as for a bad command line.
int Bad(const std::string& option, const char* value, const char* want) {
    std::fprintf(stderr, "mkdisc: %s \"%s\": %s\n", option.c_str(), value, want);
    return 2;
}

// A positive decimal number, all of text (no blank, no sign, no junk).
bool Number(std::string_view text, double* v) {
    // strtod alone would skip leading blanks and take signs, "inf" and "nan"; asking for a digit
    // or a point first shuts these out.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
    // strtod needs a terminated string, which a piece cut out of "1:440" is not.
    std::string s(text);
    char* end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    // The end pointer must reach the end of the text, which refuses "440x"; isfinite refuses a
    // number too large for a double, such as 1e999.
    return end == s.c_str() + s.size() && std::isfinite(*v) && *v > 0;
}

// A length in seconds as frames: more than 0 and no more than a disc holds.
bool Seconds(std::string_view text, uint32_t* frames) {
    double v;
    // Compared as a double, before rounding, so that a huge value never reaches the conversion to
    // an integer. The 150 frames before the first file frame are taken off the room.
    if (!Number(text, &v) || v * 75 > os2::cdrom::kLastMsfFrame - 150) return false;
    *frames = static_cast<uint32_t>(std::lround(v * 75));
    // A tiny length can round to nothing: 0.001 s is 0.075 frames, so 0, and is refused, while 0.2
    // s gives 15.
    return *frames > 0;
}

}  // namespace

int main(int argc, char** argv) {
    DiscSpec spec;
    std::string out;
    // Kept aside until all arguments are read, because --pregap and --session may stand before the
    // track they name.
    std::vector<std::pair<unsigned, uint32_t>> pregaps;
    std::vector<unsigned> sessionStarts;  // tracks that begin the next session
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Every option takes a value, so arguments are used up in pairs and a last option without
        // one gets the usage text.
        if (!v) return Usage();
        ++i;
        // Fresh for each option, so nothing carries over from one track to the next; only the
        // source options add it to the disc.
        TrackSpec t;
        if (a == "-o") {
            out = v;
        } else if (a == "--track1-start") {
            auto start = os2::cdrom::ParseMsf(v);
            if (!start) return Bad(a, v, "wants MM:SS:FF up to 99:59:74");
            spec.track1StartFrame = *start;
        } else if (a == "--pregap") {
            std::string_view pv = v;
            size_t colon = pv.find(':');
            auto track = os2::cdrom::ParseDecimal(pv.substr(0, colon), 99);
            // Without a colon, colon + 1 would wrap to 0 and the whole text would be read a second
            // time as the frame count.
            std::string_view fv = colon == std::string_view::npos ? std::string_view() : pv.substr(colon + 1);
            auto frames = os2::cdrom::ParseDecimal(fv, os2::cdrom::kLastMsfFrame);
            if (!track || *track < 1 || !frames)
                return Bad(a, v, "wants TRACK:FRAMES, a track of 1 to 99 and up to 449999 frames (99:59:74)");
            pregaps.emplace_back(*track, *frames);
        } else if (a == "--session") {
            auto track = os2::cdrom::ParseDecimal(v, 99);
            if (!track || *track < 2)
                return Bad(a, v, "wants the track that begins the next session, 2 to 99");
            sessionStarts.push_back(*track);
        } else if (a == "--files") {
            std::string l = v;
            // An unknown layout runs the comma expression: it prints the usage and exits with 2.
            // The SingleBin at its end only gives the expression its type.
            spec.layout = l == "single" ? FileLayout::SingleBin
                          : l == "bin"  ? FileLayout::BinPerTrack
                          : l == "wav"  ? FileLayout::WavPerTrack
                                        : (Usage(), std::exit(2), FileLayout::SingleBin);
        } else if (a == "--tone") {
            std::string_view tv = v;
            size_t colon = tv.find(':');
            // The colon is tested first, since the pieces are cut at it. The frequency has to stay
            // below half the sample rate of 44,100 Hz.
            if (colon == std::string_view::npos || !Seconds(tv.substr(0, colon), &t.frames) ||
                !Number(tv.substr(colon + 1), &t.hz) || t.hz >= 22050)
                return Bad(a, v, "wants SECONDS:HZ, below 22050 Hz");
            t.kind = SourceKind::Tone;
            spec.tracks.push_back(t);
        } else if (a == "--pattern" || a == "--data") {
            if (!Seconds(v, &t.frames)) return Bad(a, v, "wants SECONDS, more than 0");
            t.kind = a == "--data" ? SourceKind::Data : SourceKind::Pattern;
            spec.tracks.push_back(t);
        } else if (a == "--wav") {
            // frames stays 0 here; WriteDisc takes the length from the file.
            t.kind = SourceKind::Wav;
            t.wavPath = v;
            spec.tracks.push_back(t);
        } else {
            return Usage();
        }
    }
    if (out.empty() || spec.tracks.empty()) return Usage();
    // Runs in command line order, so the last --pregap for a track wins. The list holds no track
    // 0, which keeps track - 1 in range.
    for (auto [track, frames] : pregaps) {
        if (track > spec.tracks.size()) {
            std::fprintf(stderr, "mkdisc: --pregap names track %u of %zu\n", track, spec.tracks.size());
            return 2;
        }
        spec.tracks[track - 1].pregapFrames = frames;
    }
    for (unsigned track : sessionStarts) {
        if (track > spec.tracks.size()) {
            std::fprintf(stderr, "mkdisc: --session names track %u of %zu\n", track, spec.tracks.size());
            return 2;
        }
        spec.tracks[track - 1].beginsSession = true;
    }
    std::string err;
    if (!discwriter::WriteDisc(out, spec, &err)) {
        std::fprintf(stderr, "mkdisc: %s\n", err.c_str());
        // 1 means that WriteDisc failed, with its reason printed; errors found in the arguments
        // above exit with 2.
        return 1;
    }
    return 0;
}
