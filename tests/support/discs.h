// Discs for tests: the tracks of a disc and its image written into the
// test's own directory with the image writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "mkdisc/disc_writer.h"

namespace os2test {

using discwriter::DiscSpec;
using discwriter::TrackSpec;

// A pattern track of that many frames, after a pregap of that many.
inline TrackSpec Pattern(uint32_t frames, uint32_t pregap = 0) {
    return discwriter::PatternTrack(frames, pregap);
}
// A data track (MODE1/2352) of that many frames.
inline TrackSpec Data(uint32_t frames) {
    return discwriter::DataTrack(frames);
}
// The track as the first of the next session: the gap between two
// sessions lies before it.
inline TrackSpec InNextSession(TrackSpec t) {
    t.beginsSession = true;
    return t;
}
// A disc of those tracks, track 1 at that absolute frame.
inline DiscSpec Disc(std::initializer_list<TrackSpec> tracks, uint32_t track1StartFrame = 150) {
    DiscSpec d;
    d.tracks = tracks;
    d.track1StartFrame = track1StartFrame;
    return d;
}

// Writes the disc's cue sheet (and its files beside it) into dir; the cue
// sheet's path. The test fails when it cannot be written.
inline std::string WriteDisc(const std::filesystem::path& dir, const DiscSpec& spec,
                             const std::string& name = "disc.cue") {
    std::string cue = (dir / name).string();
    std::string err;
    EXPECT_TRUE(discwriter::WriteDisc(cue, spec, &err)) << err;
    return cue;
}

}  // namespace os2test
