// Writes disc images (a cue sheet and its BINARY or WAVE files) from
// generated signals or WAV files. The mkdisc tool is a command line over
// it; tests call it in-process to make their fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace discwriter {

enum class SourceKind {
    Tone,     // a sine of hz on both channels
    Wav,      // the samples of a 44,100 Hz 16-bit stereo WAV file
    Data,     // a MODE1/2352 data track
    Pattern,  // samples that tell the track and the absolute frame (PatternFrame)
};

struct TrackSpec {
    SourceKind kind = SourceKind::Tone;
    uint32_t frames = 0;  // length (a Wav track takes its file's length)
    double hz = 440.0;
    std::string wavPath;
    uint32_t pregapFrames = 0;  // silence before the track that no file holds (PREGAP)
    // The track begins the next session ("REM SESSION nn"): the disc has
    // the gap between two sessions before it (and before its pregap),
    // which no file holds and no drive reads.
    bool beginsSession = false;
};

// A pattern track of that many frames, after a pregap of that many.
inline TrackSpec PatternTrack(uint32_t frames, uint32_t pregapFrames = 0) {
    TrackSpec t;
    t.kind = SourceKind::Pattern;
    t.frames = frames;
    t.pregapFrames = pregapFrames;
    return t;
}

// A data track (MODE1/2352) of that many frames.
inline TrackSpec DataTrack(uint32_t frames) {
    TrackSpec t;
    t.kind = SourceKind::Data;
    t.frames = frames;
    return t;
}

enum class FileLayout {
    SingleBin,    // one BINARY file for the whole disc
    BinPerTrack,  // one BINARY file per track
    WavPerTrack,  // one WAVE file per audio track, BINARY for data tracks
};

struct DiscSpec {
    std::vector<TrackSpec> tracks;  // 1 to 99
    // Absolute frame of track 1's INDEX 01; frames from 150 up to it are a
    // hidden track before track 1 (pattern frames of track 0).
    uint32_t track1StartFrame = 150;
    FileLayout layout = FileLayout::SingleBin;
};

// Writes cuePath and its files beside it. On failure *err says why.
bool WriteDisc(const std::string& cuePath, const DiscSpec& spec, std::string* err);

// The 2,352 bytes of a pattern frame: 16-bit little-endian samples; sample
// 0 is the track number, samples 1 and 2 the low and high half of the
// absolute frame, the others a mix of both so that every byte depends on
// the frame.
void PatternFrame(uint32_t track, uint32_t absFrame, uint8_t* out);

// A WAV file of raw CD-DA frames (44-byte header, 44,100 Hz, 16-bit, stereo).
bool WriteWav(const std::string& path, const std::vector<uint8_t>& pcm, std::string* err);

}  // namespace discwriter
