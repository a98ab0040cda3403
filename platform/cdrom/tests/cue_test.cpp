// Cue sheets: what a drive makes of good ones, and the file:line of the
// fault in bad ones.
#include "cdrom/cue.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "cdrom_test_util.h"
#include "support/devices.h"
#include "support/tools.h"

using namespace cdtest;

namespace {

// extraBytes adds a cut-off sector at the end: 40 frames and 1000 bytes make a file that the
// parser counts as 41 frames.
void WriteFrames(const fs::path& p, uint32_t frames, uint32_t extraBytes = 0) {
    std::vector<char> bytes(size_t(frames) * kRawSectorBytes + extraBytes, 1);
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// No sheet is written to disk. "x.cue" is just the name that error texts begin with, and dir is
// where the FILE lines are looked up.
bool Parse(const fs::path& dir, const std::string& text, DiscImage* img, std::string* err) {
    return ParseCueText(text, "x.cue", dir.string(), img, err);
}

TEST(CueSheet, SeveralFilesIndexZeroPregapAndIgnoredLines) {
    auto dir = TestDir();
    WriteFrames(dir / "a b.bin", 100);
    WriteFrames(dir / "c.bin", 40, 1000);  // a short last frame counts as a frame
    // The sheet mixes CRLF line ends, lower-case commands and a quoted name with a space, none of
    // which may matter. REM, PERFORMER, TITLE and FLAGS lines must be accepted without moving any
    // frame.
    const std::string sheet =
        "REM GENRE x\r\n"
        "PERFORMER \"Someone\"\r\n"
        "TITLE \"Disc\"\r\n"
        "file \"a b.bin\" binary\r\n"
        "  track 01 audio\r\n"
        "    FLAGS DCP\r\n"
        "    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n"
        "    TITLE \"two\"\r\n"
        "    INDEX 00 00:01:00\r\n"  // a pregap inside a.bin
        "FILE \"c.bin\" BINARY\r\n"
        "    INDEX 01 00:00:00\r\n"  // track 2 starts in c.bin
        "  TRACK 03 MODE1/2352\r\n"
        "    PREGAP 00:00:10\r\n"
        "    INDEX 01 00:00:20\r\n";
    DiscImage img;
    std::string err;
    ASSERT_TRUE(Parse(dir, sheet, &img, &err)) << err;
    ASSERT_EQ(img.toc.lastTrack, 3);
    EXPECT_EQ(img.toc.tracks[0].startFrame, 150u);
    // A track starts at its INDEX 01. The INDEX 00 of track 2 lies 75 frames into the first file,
    // at frame 225, but its INDEX 01 is the start of c.bin, after all 100 frames: 150 + 100 = 250.
    EXPECT_EQ(img.toc.tracks[1].startFrame, 250u);
    EXPECT_EQ(img.toc.tracks[2].startFrame, 280u);  // 250 + 20 frames of c.bin + 10 of PREGAP
    EXPECT_EQ(img.toc.tracks[2].control, 0x40);
    // FLAGS DCP on track 1 leaves its control at 0; the 0x40 of track 3 comes with its MODE1 type.
    EXPECT_EQ(img.toc.tracks[0].control, 0x00);
    // c.bin counts 41 frames, the short one included. Track 3 begins at its frame 20, so 21
    // remain, and the lead-out is at 301.
    EXPECT_EQ(img.toc.leadOutFrame, 280u + 21);
    // In order: 100 frames of the first file, 20 of c.bin, the 10 of PREGAP, then the last 21 of
    // c.bin. INDEX 00 makes no segment of its own, while PREGAP splits c.bin in two because its
    // frames come from no file.
    ASSERT_EQ(img.segments.size(), 4u);
    EXPECT_EQ(img.segments[2].fileIndex, -1);  // the PREGAP
    EXPECT_EQ(img.segments[2].frames, 10u);
}

// An enhanced CD: the audio session, then a data session that lies the
// lead-out, lead-in and pregap between two sessions further on, frames
// that hold nothing and that the table counts to the last audio track.
TEST(CueSheet, ALaterSessionLiesTheGapBetweenSessionsFurtherOn) {
    auto dir = TestDir();
    WriteFrames(dir / "audio.bin", 300);
    WriteFrames(dir / "data.bin", 50);
    // starts holds the expected start frame of each track. In the first sheet the gap follows all
    // 300 frames of audio.bin, at 150 + 300 = 450. In the second it goes before the INDEX 00 of
    // track 2, 75 frames into the file, at 225, and the 75 pregap frames after it still belong to
    // the file.
    struct Case {
        const char* name;
        std::string sheet;
        std::vector<uint32_t> starts;
        uint32_t gapAt;  // the first frame of the gap
    } cases[] = {
        {"the data session in a file of its own",
         "REM SESSION 01\n"
         "FILE \"audio.bin\" BINARY\n"
         "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"
         "REM SESSION 02\n"
         "FILE \"data.bin\" BINARY\n"
         "  TRACK 03 MODE1/2352\n    INDEX 01 00:00:00\n",
         {150, 300, 450 + kSessionGapFrames},
         450},
        {"a later session inside one file, before its first track's INDEX 00",
         "FILE \"audio.bin\" BINARY\n"
         "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "REM SESSION 02\n"
         "  TRACK 02 AUDIO\n    INDEX 00 00:01:00\n    INDEX 01 00:02:00\n",
         {150, 300 + kSessionGapFrames},
         225},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiscImage img;
        std::string err;
        ASSERT_TRUE(Parse(dir, c.sheet, &img, &err)) << err;
        ASSERT_EQ(img.toc.tracks.size(), c.starts.size());
        for (size_t t = 0; t < c.starts.size(); ++t)
            EXPECT_EQ(img.toc.tracks[t].startFrame, c.starts[t]) << "track " << t + 1;
        EXPECT_TRUE(img.sessions.multisession);
        // The last session of both sheets holds a single track, so the session's start is the
        // start of the last track.
        EXPECT_EQ(img.sessions.lastSessionFrame, c.starts.back());
        // Both files together have 350 frames. The sheet with two tracks uses audio.bin alone, so
        // the 50 frames of data.bin are taken off again.
        EXPECT_EQ(img.toc.leadOutFrame, 150 + 350 + kSessionGapFrames - (c.starts.size() == 2 ? 50 : 0));
        size_t gaps = 0;
        for (const ImageSegment& seg : img.segments) {
            if (seg.fileIndex != kSessionGapSegment) continue;
            ++gaps;
            EXPECT_EQ(seg.startFrame, c.gapAt);
            EXPECT_EQ(seg.frames, kSessionGapFrames);
        }
        // Without this count a sheet that produced no gap would pass, since the checks inside the
        // loop would not run at all.
        EXPECT_EQ(gaps, 1u);
    }
    // A sheet without sessions, or naming only the first, has one.
    for (const char* head : {"", "REM SESSION 01\n"}) {
        DiscImage img;
        std::string err;
        // REM SESSION 01 after track 1 names the session that is already running, so it adds no
        // gap: track 2 starts at 150 + 75 = 225 and the lead-out is at 150 + 300 = 450.
        ASSERT_TRUE(Parse(dir,
                          std::string(head) +
                              "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                              "REM SESSION 01\n  TRACK 02 MODE1/2352\n    INDEX 01 00:01:00\n",
                          &img, &err))
            << err;
        EXPECT_FALSE(img.sessions.multisession) << head;
        EXPECT_EQ(img.toc.tracks[1].startFrame, 225u) << head;
        EXPECT_EQ(img.toc.leadOutFrame, 450u) << head;
    }
}

TEST(CueSheet, BadSheetsNameFileAndLine) {
    auto dir = TestDir();
    WriteFrames(dir / "a.bin", 100);
    { std::ofstream(dir / "odd.wav") << "RIFF\x04\0\0\0WAVEfmt junk"; }
    {
        // A chunk whose size would bring the next one back to itself.
        const char loop[] = "RIFF\0\0\0\0WAVEjunk\xf8\xff\xff\xff";
        // The length is given because the text holds zero bytes, and the 1 taken off is the
        // literal's own terminator. The junk chunk's size is 2^32 - 8; with its 8-byte header that
        // makes 2^32, which is 0 in 32 bits, so a reader adding in 32 bits would never move on.
        std::ofstream(dir / "loop.wav", std::ios::binary).write(loop, sizeof loop - 1);
    }
    const std::string head = "FILE \"a.bin\" BINARY\n";
    // A track without INDEX 01 is reported at its TRACK line, even when a later line brings it to
    // light. a.bin has 100 frames, so an index at 00:02:00, frame 150, lies beyond it. The huge
    // numbers would look valid if cut to 32 bits: 4294967296 becomes 0 and -4294967295 becomes 1.
    // In the last sheet 99 minutes of pregap still fit, and it is the gap before session 2 that
    // passes the limit, reported at TRACK 02.
    struct Case {
        std::string text;
        std::string expect;
    } cases[] = {
        {"", "x.cue:0: no TRACK"},
        {"TRACK 01 AUDIO\n", "x.cue:1: TRACK before FILE"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:00:00\n  TRACK 03 AUDIO\n", "x.cue:4: track numbers"},
        {head + "  TRACK 01 AUDIO\n  TRACK 02 AUDIO\n  INDEX 01 00:01:00\n",
         "x.cue:2: track has no INDEX 01"},
        {head + "  TRACK 01 AUDIO\n", "x.cue:2: track has no INDEX 01"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:60:00\n", "x.cue:3: bad time"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:00:75\n", "x.cue:3: bad time"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:02:00\n", "x.cue:3: index lies beyond"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:00:50\n  TRACK 02 AUDIO\n  INDEX 01 00:00:40\n",
         "x.cue:5: INDEX 01 not after"},
        {head + "  TRACK 01 MODE1/2048\n", "x.cue:2: unsupported track type"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:00:00\n  POSTGAP 00:02:00\n",
         "x.cue:4: unsupported command"},
        {"FILE \"missing.bin\" BINARY\n", "x.cue:1: missing.bin: cannot open"},
        {"FILE \"a.bin\" MP3\n", "x.cue:1: unsupported file type"},
        {"FILE \"a.bin BINARY\n", "x.cue:1: unclosed quote"},
        {"FILE \"odd.wav\" WAVE\n", "x.cue:1: odd.wav:"},
        {"FILE \"loop.wav\" WAVE\n", "x.cue:1: loop.wav: no data chunk"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:00:00\n  PREGAP 00:00:02\n",
         "x.cue:4: PREGAP after INDEX 01"},
        {head + "INDEX 01 00:00:00\n", "x.cue:2: INDEX before TRACK"},
        // Numbers are digits only, within their field's range.
        {head + "  TRACK 01 AUDIO\n  INDEX 01 4294967296:00:00\n", "x.cue:3: bad time"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:-4294967294:00\n", "x.cue:3: bad time"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 +0:+1:+5\n", "x.cue:3: bad time"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 100:00:00\n", "x.cue:3: bad time"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:00\n", "x.cue:3: bad time"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:00:00:00\n", "x.cue:3: bad time"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:00:01x\n", "x.cue:3: bad time"},
        {head + "  TRACK 01 AUDIO\n  PREGAP 4294967296:00:00\n", "x.cue:3: bad time"},
        {head + "  TRACK -4294967295 AUDIO\n", "x.cue:2: bad track number"},
        {head + "  TRACK +1 AUDIO\n", "x.cue:2: bad track number"},
        {head + "  TRACK 01 AUDIO\n  INDEX -4294967295 00:00:00\n", "x.cue:3: bad index number"},
        {head + "  TRACK 01 AUDIO\n  INDEX 100 00:00:00\n", "x.cue:3: bad index number"},
        // Sessions follow each other from 01, each with a track.
        {"REM SESSION 02\n" + head + "  TRACK 01 AUDIO\n  INDEX 01 00:00:00\n", "x.cue:1: sessions must run"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:00:00\nREM SESSION 03\n", "x.cue:4: sessions must run"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:00:00\nREM SESSION 02\nREM SESSION 03\n",
         "x.cue:5: sessions must run"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:00:00\nREM SESSION 02\n", "x.cue:4: session holds no TRACK"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:00:00\nREM SESSION\n", "x.cue:4: REM SESSION needs"},
        {head + "  TRACK 01 AUDIO\n  INDEX 01 00:00:00\nREM SESSION +2\n", "x.cue:4: bad session number"},
        {head + "REM SESSION 00\n", "x.cue:2: bad session number"},
        // A lead-out past 99:59:74 (its Red Book minute would wrap).
        {head + "  TRACK 01 AUDIO\n  PREGAP 99:59:00\n  INDEX 01 00:00:00\n",
         "x.cue:3: the disc would end after 99:59:74"},
        {head + "  TRACK 01 AUDIO\n  PREGAP 99:00:00\n  INDEX 01 00:00:00\nREM SESSION 02\n"
                "  TRACK 02 AUDIO\n  INDEX 01 00:01:00\n",
         "x.cue:6: the disc would end after 99:59:74"},
    };
    for (const Case& c : cases) {
        DiscImage img;
        std::string err;
        EXPECT_FALSE(Parse(dir, c.text, &img, &err)) << c.text;
        // rfind with position 0 gives 0 just when err begins with the expected text, so a row need
        // not spell out the end of the message.
        EXPECT_EQ(err.rfind(c.expect, 0), 0u) << "sheet:\n" << c.text << "error: " << err;
    }
}

TEST(CueSheet, FilesLongerThanADiscAreRefusedAtTheirLine) {
    // Sparse files: only their size matters to the reader.
    auto dir = TestDir();
    const uint64_t frame = kRawSectorBytes;
    // 99:59:74 is frame (99 * 60 + 59) * 75 + 74 = 449999, which leaves 449849 frames for the
    // file.
    const uint32_t mostFrames = kLastMsfFrame - 150;  // from 00:02:00 up to 99:59:74
    struct Case {
        const char* name;
        uint64_t bytes;
    };
    // The two "cut" files have 2^32 and 2^32 + 5 frames, which would pass for 0 and 5 if the count
    // were narrowed to 32 bits before the check. half.bin has 224924 whole frames and one byte,
    // which counts as 224925; two of them make 449850, one more than fits. Without that byte both
    // would fit.
    const Case sizes[] = {
        {"full.bin", mostFrames * frame},
        {"over.bin", (mostFrames + 1) * frame},
        {"cut-to-0.bin", (uint64_t(1) << 32) * frame},
        {"cut-to-5.bin", ((uint64_t(1) << 32) + 5) * frame},
        {"half.bin", mostFrames / 2 * frame + 1},
    };
    for (const Case& c : sizes) {
        std::ofstream(dir / c.name).close();
        // Extending the empty file sets its size without writing any data, which is what makes
        // sizes far beyond a real disc usable here.
        fs::resize_file(dir / c.name, c.bytes);
    }
    auto sheet = [](const std::string& file) {
        return "FILE \"" + file + "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    };
    DiscImage img;
    std::string err;
    ASSERT_TRUE(Parse(dir, sheet("full.bin"), &img, &err)) << err;
    // The lead-out may stand on 99:59:74 itself; one frame more is refused, as over.bin shows.
    EXPECT_EQ(img.toc.leadOutFrame, kLastMsfFrame);

    const std::pair<std::string, std::string> bad[] = {
        {sheet("over.bin"), "x.cue:1: over.bin: 449850 frames, more than a disc holds"},
        {sheet("cut-to-0.bin"), "x.cue:1: cut-to-0.bin: 4294967296 frames, more than a disc holds"},
        {sheet("cut-to-5.bin"), "x.cue:1: cut-to-5.bin: 4294967301 frames, more than a disc holds"},
        // Each fits; both together end the disc past 99:59:74 in the second.
        {sheet("half.bin") + "FILE \"half.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n",
         "x.cue:4: the disc would end after 99:59:74"},
    };
    // img and err are used again from the parse before, so the parser has to replace the old error
    // text and not add to it.
    for (const auto& [text, expect] : bad) {
        EXPECT_FALSE(Parse(dir, text, &img, &err)) << text;
        // The whole text is compared, so the frame count in it must come out in full, 4294967301
        // and not 5.
        EXPECT_EQ(err, expect);
    }
}

TEST(CueSheet, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    // A FIFO opened for reading waits for a writer. A writer stands by, so
    // a reader that waited would read an empty file instead of hanging.
    auto dir = TestDir();
    std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_NOCTTY keeps the test itself from taking the new terminal as its controlling one.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // The terminal's other side can be opened once grantpt and unlockpt have succeeded. ptsname
    // returns a buffer that a later call may overwrite, so the name is copied at once.
    std::string tty = ::ptsname(master);
    rwtest::NullDevice device(dir);
    ASSERT_FALSE(device.path().empty()) << device.why();
    // The directory belongs here because Linux lets one be opened for reading: a successful open
    // alone does not prove a regular file.
    const std::string paths[] = {fifo, tty, device.path().string(), dir.string()};
    for (const std::string& path : paths) {
        // A WAVE file has its header read and a BINARY one is taken as raw frames, so the refusal
        // is checked for both.
        for (const char* type : {"WAVE", "BINARY"}) {
            // For the FIFO this thread waits in open until a reader comes. For the other paths it
            // ends at once, which lets the same steps serve all of them.
            std::thread writer([&] {
                if (path != fifo) return;
                int fd = ::open(fifo.c_str(), O_WRONLY);
                if (fd >= 0) ::close(fd);
            });
            DiscImage img;
            std::string err;
            bool ok = Parse(dir, "FILE \"" + path + "\" " + type + "\n", &img, &err);
            // Let the writer go whatever the reader did.
            int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            // Opening the FIFO for reading with O_NONBLOCK succeeds at once and releases a writer
            // that still waits. The descriptor must stay open until the join: if it were closed
            // sooner, a thread that had not yet reached its open would find no reader and wait for
            // ever.
            writer.join();
            ::close(unblock);
            // The checks come after the join, because destroying a thread that is still joinable
            // ends the program.
            EXPECT_FALSE(ok) << path;
            // A parser that had waited for the writer would have read an empty file and given
            // another reason, so the exact text matters.
            EXPECT_EQ(err, "x.cue:1: " + path + ": not a regular file") << type;
        }
        // The sheet itself, as a drive's configuration names it.
        std::thread writer([&] {
            if (path != fifo) return;
            int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd >= 0) ::close(fd);
        });
        // The same path is now the sheet instead of a file named in one, which takes the route
        // through the drive configuration. A writer stands by again for the FIFO.
        std::string err = ConfigureDrives("image:" + path);
        int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        writer.join();
        ::close(unblock);
        EXPECT_EQ(err, path + ":0: not a regular file");
        // The drive is there, with no disc it can read.
        EXPECT_EQ(DriveCount(), 1);
        EXPECT_FALSE(QueryCounters('E')->discPresent);
    }
    ::close(master);
    // Each ConfigureDrives above replaced the drive of the round before, so one call at the end is
    // enough.
    ConfigureDrives("none");
}

TEST(CueSheet, WaveFormatsOtherThanCdAudioAreRefused) {
    auto dir = TestDir();
    // sox writes real WAV files of other formats.
    const std::pair<const char*, const char*> formats[] = {{"-r 48000 -c 2 -b 16", "48k.wav"},
                                                           {"-r 44100 -c 1 -b 16", "mono.wav"},
                                                           {"-r 44100 -c 2 -b 24", "24.wav"}};
    // Each row departs from CD audio in one value: the rate, the number of channels or the sample
    // size. A probe that left out one of these checks would accept the matching file.
    for (auto [args, name] : formats) {
        // -n gives sox no input file, and trim 0 0.1 limits the output to a tenth of a second.
        std::string cmd = std::string("sox -n ") + args + " " + rwtest::Quoted(dir / name) + " trim 0 0.1";
        rwtest::ToolResult sox = rwtest::RunTool(cmd);
        ASSERT_EQ(sox.status, 0) << cmd << ": " << sox.output;
        // Left without values on purpose: after a refusal just the return value and why are looked
        // at.
        uint64_t off, bytes;
        std::string why;
        EXPECT_FALSE(ProbeWave((dir / name).string(), &off, &bytes, &why)) << name;
        EXPECT_EQ(why, "only 44100 Hz 16-bit stereo PCM is supported") << name;
    }
    ASSERT_EQ(
        std::system(("sox -n -r 44100 -c 2 -b 16 " + (dir / "ok.wav").string() + " trim 0 0.1").c_str()), 0);
    uint64_t off = 0, bytes = 0;
    std::string why;
    // Fatal, since bytes means nothing unless the probe succeeded.
    ASSERT_TRUE(ProbeWave((dir / "ok.wav").string(), &off, &bytes, &why)) << why;
    // A tenth of a second at 44100 Hz is 4410 samples, each of 2 channels with 2 bytes: 17640
    // bytes. That is the sound data alone, without the file's header.
    EXPECT_EQ(bytes, 4410u * 4);
}

}  // namespace
