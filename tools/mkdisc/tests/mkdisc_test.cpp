// mkdisc as a user runs it, and the writer as tests call it, read back
// through the driver's cue reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cdrom/cue.h"
#include "mkdisc/disc_writer.h"
#include "support/tools.h"

namespace {

namespace fs = std::filesystem;
using namespace os2::cdrom;

// An empty directory for the running test. It asks gtest for the test's name, so it may only be
// called from inside a test. The process id keeps runs at the same time apart, and remove_all
// clears what an earlier process with that id left.
fs::path TestDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::current_path() / "test-tmp" / "mkdisc" /
                   (std::string(info->name()) + "." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Its exit code; what it says goes nowhere.
int Mkdisc(const std::string& args) {
    // args is put on the command line as it is, so callers quote their paths themselves.
    return rwtest::RunTool(std::string("'") + MKDISC_PATH + "' " + args).status;
}

std::vector<uint8_t> ReadFile(const fs::path& p) {
    // A file that cannot be opened gives an empty vector, so the tests check the size before they
    // index into it.
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Sign changes of the left channel over frames [from, from + count) of a file of raw frames.
int ZeroCrossings(const std::vector<uint8_t>& raw, uint32_t from, uint32_t count) {
    int n = 0;
    int16_t prev = 0;
    // Steps over whole stereo samples of 4 bytes and so sees the left channel only. The caller
    // makes sure that raw reaches to from + count frames.
    for (size_t i = size_t(from) * 2352; i < size_t(from + count) * 2352; i += 4) {
        auto s = static_cast<int16_t>(raw[i] | raw[i + 1] << 8);
        // The first sample has no predecessor in the range and only sets prev. A sine changes sign
        // twice per period, so one second of 440 Hz gives about 880.
        if ((s >= 0) != (prev >= 0) && i != size_t(from) * 2352) ++n;
        prev = s;
    }
    return n;
}

// Follows the positions through one disc: track 1 starts at 225 instead of 150, track 2 at 300,
// and track 3 at 375 plus its pregap of 75.
TEST(Mkdisc, TonesDataPregapAndLateTrackOne) {
    auto dir = TestDir();
    std::string cue = (dir / "t.cue").string();
    ASSERT_EQ(
        Mkdisc("-o '" + cue + "' --track1-start 00:03:00 --pregap 3:75 --tone 1:440 --tone 1:880 --data 1"),
        0);
    DiscImage img;
    std::string err;
    ASSERT_TRUE(ParseCueSheet(cue, &img, &err)) << err;
    ASSERT_EQ(img.toc.lastTrack, 3);
    EXPECT_EQ(img.toc.tracks[0].startFrame, 225u);
    EXPECT_EQ(img.toc.tracks[1].startFrame, 300u);
    EXPECT_EQ(img.toc.tracks[2].startFrame, 450u);  // after 75 frames of PREGAP
    EXPECT_EQ(img.toc.tracks[2].control, 0x40);
    EXPECT_EQ(img.toc.leadOutFrame, 525u);
    // One second of each tone: twice the frequency in sign changes.
    auto raw = ReadFile(dir / "t.bin");
    // The hidden 75 frames before track 1 and three tracks of 75 each are in the file; the pregap
    // is not.
    ASSERT_EQ(raw.size(), (75u + 75 + 75 + 75) * 2352);
    // File frame 75 is the start of track 1, behind the hidden frames. The tolerance of 4 leaves
    // room for crossings at the ends of the range.
    EXPECT_NEAR(ZeroCrossings(raw, 75, 75), 880, 4);
    EXPECT_NEAR(ZeroCrossings(raw, 150, 75), 1760, 4);
}

TEST(Mkdisc, AnEnhancedCdHasItsDataTrackInASecondSessionBehindTheGap) {
    auto dir = TestDir();
    // Where tracks lie on the disc must not depend on how the image is split into files, so both
    // layouts face the same expectations.
    for (const char* files : {"single", "bin"}) {
        SCOPED_TRACE(files);
        std::string cue = (dir / (std::string(files) + ".cue")).string();
        ASSERT_EQ(Mkdisc("-o '" + cue + "' --files " + files +
                         " --pattern 2 --pattern 3 --data 1 --pregap 3:75 --session 3"),
                  0);
        DiscImage img;
        std::string err;
        ASSERT_TRUE(ParseCueSheet(cue, &img, &err)) << err;
        ASSERT_EQ(img.toc.lastTrack, 3);
        // 150 + 2 * 75 = 300; track 2 adds 225 frames, which puts the start of the gap at 525.
        EXPECT_EQ(img.toc.tracks[1].startFrame, 300u);
        // The gap comes before the data track's pregap.
        EXPECT_EQ(img.toc.tracks[2].startFrame, 525u + kSessionGapFrames + 75);
        EXPECT_TRUE(img.sessions.multisession);
        // The last session is expected to start at the data track's INDEX 01, behind the gap and
        // the pregap.
        EXPECT_EQ(img.sessions.lastSessionFrame, img.toc.tracks[2].startFrame);
        EXPECT_EQ(img.toc.leadOutFrame, img.toc.tracks[2].startFrame + 75);
    }
    // The counterpart: a data track without --session stays in the one session and follows track 1
    // directly.
    std::string plain = (dir / "plain.cue").string();
    ASSERT_EQ(Mkdisc("-o '" + plain + "' --pattern 2 --data 1"), 0);
    DiscImage img;
    std::string err;
    ASSERT_TRUE(ParseCueSheet(plain, &img, &err)) << err;
    EXPECT_FALSE(img.sessions.multisession);
    EXPECT_EQ(img.toc.tracks[1].startFrame, 300u);
}

TEST(Mkdisc, WavInputBecomesTheTrackAndWaveOutputIsCdAudio) {
    auto dir = TestDir();
    std::string in = (dir / "in.wav").string();
    // Needs sox on the path. The 0.5 s length is chosen so that the audio does not fill its last
    // frame.
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + in + "' synth 0.5 sine 1000").c_str()), 0);
    std::string cue = (dir / "w.cue").string();
    ASSERT_EQ(Mkdisc("-o '" + cue + "' --files wav --wav '" + in + "' --pattern 0.2"), 0);
    DiscImage img;
    std::string err;
    ASSERT_TRUE(ParseCueSheet(cue, &img, &err)) << err;
    ASSERT_EQ(img.files.size(), 2u);
    EXPECT_TRUE(img.files[0].wave);
    // 0.5 s = 22,050 samples = 37.5 frames: the last frame is padded.
    EXPECT_EQ(img.toc.tracks[1].startFrame, 150u + 38);
    uint64_t inOff, inBytes, outOff, outBytes;
    ASSERT_TRUE(ProbeWave(in, &inOff, &inBytes, &err)) << err;
    ASSERT_TRUE(ProbeWave((dir / "w-01.wav").string(), &outOff, &outBytes, &err)) << err;
    // The data length in the output's header counts whole frames: 89,376 bytes for 88,200 bytes of
    // input.
    EXPECT_EQ(outBytes, 38u * 2352);
    auto a = ReadFile(in), b = ReadFile(dir / "w-01.wav");
    // The audio has to arrive byte for byte. The two offsets are probed separately, as the headers
    // of the two files may differ in length.
    EXPECT_TRUE(std::equal(a.begin() + inOff, a.begin() + inOff + inBytes, b.begin() + outOff));
    // The rest of frame 38, here 1,176 bytes, has to be silence.
    EXPECT_TRUE(std::all_of(b.begin() + outOff + inBytes, b.end(), [](uint8_t x) { return x == 0; }));
    // sox reads the written WAV as CD audio.
    std::string wav = "'" + (dir / "w-01.wav").string() + "'", to = " >> '" + (dir / "info").string() + "'";
    // Each soxi call appends one answer to the same file, so the order of the options is the order
    // in which the values are read back below.
    for (const char* opt : {"-r ", "-c ", "-b "})
        ASSERT_EQ(std::system((std::string("soxi ") + opt + wav + to).c_str()), 0);
    std::ifstream f(dir / "info");
    std::string rate, channels, bits;
    f >> rate >> channels >> bits;
    EXPECT_EQ(rate + " " + channels + " " + bits, "44100 2 16");
}

TEST(Mkdisc, NinetyNineTracksButNotMore) {
    auto dir = TestDir();
    discwriter::DiscSpec spec;
    discwriter::TrackSpec t;
    t.kind = discwriter::SourceKind::Pattern;
    t.frames = 2;
    spec.tracks.assign(99, t);
    std::string err;
    std::string cue = (dir / "n.cue").string();
    ASSERT_TRUE(discwriter::WriteDisc(cue, spec, &err)) << err;
    DiscImage img;
    ASSERT_TRUE(ParseCueSheet(cue, &img, &err)) << err;
    EXPECT_EQ(img.toc.lastTrack, 99);
    // 98 tracks of 2 frames lie before the last one, which starts at 346.
    EXPECT_EQ(img.toc.tracks[98].startFrame, 150u + 98 * 2);
    spec.tracks.push_back(t);
    EXPECT_FALSE(discwriter::WriteDisc(cue, spec, &err));
    // Back to a valid number of tracks, so that only the start at 149, one frame before 00:02:00,
    // can be the reason for the next refusal.
    spec.tracks.resize(1);
    spec.track1StartFrame = 149;
    EXPECT_FALSE(discwriter::WriteDisc(cue, spec, &err));
}

TEST(Mkdisc, BadCommandLinesAreRefused) {
    auto dir = TestDir();
    std::string out = "-o '" + (dir / "x.cue").string() + "' ";
    // The first two entries lack everything or just the tracks. The long discs miss the limit
    // narrowly: 150 + 449,700 + 150 is 450,000, as is 150 + 200,000 + 150 + 249,550 + 150. The
    // last one would end at 440,300 without the session gap, so it is refused only if the gap is
    // counted.
    const std::string bad[] = {
        "", out, out + "--tone 1", out + "--tone 0:440", out + "--tone 1:0", out + "--tone 1:440x",
        out + "--tone 1x:440", out + "--tone ' 1:440'", out + "--pattern 1:5", out + "--pattern 1x",
        out + "--pattern -1", out + "--pattern 1 --pregap 2:10", out + "--pattern 1 --pregap 1:10x",
        out + "--pattern 1 --pregap 1:-1", out + "--pattern 1 --pregap +1:10",
        out + "--pattern 1 --pregap 1:4294967296", out + "--pattern 1 --pregap 1:450000",
        out + "--track1-start 00:60:00 --pattern 1", out + "--track1-start -1:00:00 --pattern 1",
        out + "--track1-start 4294967295:00:00 --pattern 1", out + "--track1-start 100:00:00 --pattern 1",
        out + "--track1-start +0:02:00 --pattern 1", out + "--track1-start 00:02:00x --pattern 1",
        out + "--track1-start 00:02 --pattern 1",
        // Each fits; together they end the disc after 99:59:74.
        out + "--pattern 2 --pregap 1:449700",
        out + "--pattern 2 --pattern 2 --pregap 1:200000 --pregap 2:249550", out + "--files iso --pattern 1",
        out + "--wav '" + (dir / "none.wav").string() + "'", out + "--frobnicate 1",
        out + "--pattern 1 --pattern 1 --session 1", out + "--pattern 1 --pattern 1 --session 3",
        out + "--pattern 1 --pattern 1 --session 2x",
        // A second session's gap ends the disc after 99:59:74.
        out + "--pattern 1 --pattern 1 --pregap 1:440000 --session 2"};
    // Asks only for a failure, not for a certain code: a bad option exits with 2, but a missing
    // WAV file or an overlong disc with 1.
    for (const std::string& args : bad) EXPECT_NE(Mkdisc(args), 0) << args;
    EXPECT_FALSE(fs::exists(dir / "x.cue"));
    // No image file either, which shows that the refusals come before the writer opens its output.
    EXPECT_FALSE(fs::exists(dir / "x.bin"));
}

TEST(Mkdisc, ADiscMayEndAt99_59_74AndTheReaderTakesIt) {
    auto dir = TestDir();
    std::string cue = (dir / "long.cue").string();
    // 150 + 449,699 + 150 = 449,999, the last time that can be written as MM:SS:FF.
    ASSERT_EQ(Mkdisc("-o '" + cue + "' --pattern 2 --pregap 1:449699"), 0);
    DiscImage img;
    std::string err;
    ASSERT_TRUE(ParseCueSheet(cue, &img, &err)) << err;
    EXPECT_EQ(img.toc.leadOutFrame, kLastMsfFrame);
    EXPECT_EQ(img.toc.tracks[0].startFrame, 150u + 449699);

    // The writer refuses what the command line would, before it writes.
    discwriter::DiscSpec spec;
    // One frame more than the disc above, given straight to WriteDisc, so its own check of the
    // total has to stop it.
    spec.tracks = {discwriter::PatternTrack(150, 449700)};
    EXPECT_FALSE(discwriter::WriteDisc((dir / "over.cue").string(), spec, &err));
    EXPECT_EQ(err, "the disc would end after 99:59:74 (450000 frames)");
    // Too long by itself, so the check of single pregaps refuses it before any total is taken.
    spec.tracks = {discwriter::PatternTrack(1, kLastMsfFrame + 1)};
    EXPECT_FALSE(discwriter::WriteDisc((dir / "over.cue").string(), spec, &err));
    spec.tracks = {discwriter::PatternTrack(1)};
    // The start is a valid time, but the track's one frame moves the lead-out to 450,000.
    spec.track1StartFrame = kLastMsfFrame;
    EXPECT_FALSE(discwriter::WriteDisc((dir / "over.cue").string(), spec, &err));
    EXPECT_FALSE(fs::exists(dir / "over.bin"));
}

}  // namespace
