// Writes that run out of room, two real ways: a small tmpfs (when this
// process may mount one) and the process's file-size limit, which needs
// no privilege. Either way the kernel takes part of a write and refuses the
// rest, and the engine must say so and leave files that claim only what
// they hold.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "writer_fixture.h"

using namespace wtest;

namespace {

struct FormatCase {
    const char* name;
    ULONG format;
    const char* extension;
};

class FullDiskTest : public WriterTest {
  protected:
    void TearDown() override {
        if (mounted_) ::umount2(small_.c_str(), MNT_DETACH);
        WriterTest::TearDown();
    }

    bool MountSmallTmpfs() {
        small_ = dir_ / "small";
        fs::create_directories(small_);
        mounted_ =
            ::mount("tmpfs", small_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") == 0;
        return mounted_;
    }

    // Grabs a 300-sector track (705,600 bytes) in each format into dir,
    // with limit() in force around each grab.
    void ExpectRefusedWrites(const fs::path& dir, const std::function<void(bool)>& limit) {
        LoadDisc(Disc({Pattern(300)}));
        const CdTrackNode* node = Track(0);
        const std::vector<BYTE> audio = ImageFrames(node->startFrame, node->endFrame);
        const FormatCase formats[] = {{"WAV", GRAB_FORMAT_WAV, ".WAV"},
                                      {"RAW", GRAB_FORMAT_RAW, ".RAW"},
                                      {"MP3", GRAB_FORMAT_MP3, ".MP3"}};
        const std::string os2Dir = rwtest::Os2PathOf(dir);
        for (const FormatCase& f : formats) {
            SCOPED_TRACE(f.name);
            g_seen = Seen{};
            TestPluginControl* plugin = UseTestPlugin();
            ASSERT_NE(plugin, nullptr);
            Id3Tag tag;
            Id3ResetTag(&tag);
            Id3BuildTag(&tag);
            limit(true);
            CduResult rc = OnWriterThread([&] {
                return GrabTrack(0, 0, os2Dir.c_str(), "full", WriteProgressCallback, f.format, dialog_, 128,
                                 &tag);
            });
            limit(false);
            const fs::path file = dir / (std::string("full") + f.extension);
            EXPECT_EQ(rc, CduResult(ERROR_DISK_FULL));
            EXPECT_EQ(g_seen.status, std::vector<std::string>{"Can not write file " + os2Dir + "\\full" +
                                                              f.extension + " (DosWrite rc=112)"});
            ASSERT_FALSE(g_seen.progress.empty());
            EXPECT_EQ(g_seen.progress.back().done, g_seen.progress.back().total);

            const std::vector<BYTE> bytes = ReadBytes(file);
            ASSERT_GT(bytes.size(), WAV_HEADER_SIZE);
            if (f.format == GRAB_FORMAT_WAV) {
                WavHeader h;
                std::memcpy(&h, bytes.data(), sizeof h);
                const ULONG held = ULONG(bytes.size() - WAV_HEADER_SIZE);
                EXPECT_LT(held, audio.size());
                EXPECT_EQ(h.dataSize, held - held % 4);
                EXPECT_EQ(h.riffSize, h.dataSize + 36);
                EXPECT_TRUE(std::equal(bytes.begin() + WAV_HEADER_SIZE, bytes.end(), audio.begin()));
                ToolResult sox = RunTool("sox --i -s " + Quoted(file));
                EXPECT_EQ(sox.status, 0) << sox.output;
                EXPECT_EQ(std::strtol(sox.output.c_str(), nullptr, 10), long(h.dataSize / 4));
            } else {
                // The track's bytes as far as they went (the MP3 of the test
                // plug-in is the PCM itself), and no tag behind them.
                EXPECT_LT(bytes.size(), audio.size());
                EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), audio.begin()));
            }
            if (f.format == GRAB_FORMAT_MP3) {
                EXPECT_EQ(plugin->closes, 1u);
                EXPECT_EQ(plugin->deinits, 0u);
                EXPECT_EQ(plugin->vbrHeaders, 0u);
            }
            fs::remove(file);
        }
    }

    fs::path small_;
    bool mounted_ = false;
};

TEST_F(FullDiskTest, AFullFileSystemIsReportedAndTheFileClaimsOnlyWhatItHolds) {
    if (!MountSmallTmpfs())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                     << "; needs CAP_SYS_ADMIN); the file-size limit test covers the same path";
    ExpectRefusedWrites(small_, [](bool) {});
}

TEST_F(FullDiskTest, AFileSizeLimitIsReportedLikeAFullDisk) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past the limit the kernel answers EFBIG (and SIGXFSZ, ignored here),
    // which the platform reports as a full disk.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ExpectRefusedWrites(out_, [&](bool on) {
        rlimit l = saved;
        if (on) l.rlim_cur = 200000;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &l), 0);
    });
    std::signal(SIGXFSZ, previous);
}

// With no room at all, every write fails before a byte is in: the grab
// says so and leaves no file behind, under the track's name or its own.
TEST_F(FullDiskTest, ADiskWithNoRoomLeftGetsNoFile) {
    LoadDisc(Disc({Pattern(60)}));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const FormatCase formats[] = {
        {"WAV", GRAB_FORMAT_WAV, ".WAV"}, {"RAW", GRAB_FORMAT_RAW, ".RAW"}, {"MP3", GRAB_FORMAT_MP3, ".MP3"}};
    for (const FormatCase& f : formats) {
        SCOPED_TRACE(f.name);
        g_seen = Seen{};
        ASSERT_NE(UseTestPlugin(), nullptr);
        Id3Tag tag;
        Id3ResetTag(&tag);
        Id3BuildTag(&tag);
        rlimit none = saved;
        none.rlim_cur = 0;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
        const std::string dir = Os2Out();
        CduResult rc = OnWriterThread([&] {
            return GrabTrack(0, 0, dir.c_str(), "none", WriteProgressCallback, f.format, dialog_, 128, &tag);
        });
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        EXPECT_EQ(rc, CduResult(ERROR_DISK_FULL));
        EXPECT_EQ(g_seen.status, std::vector<std::string>{"Can not write file " + dir + "\\none" +
                                                          f.extension + " (DosWrite rc=112)"});
        EXPECT_TRUE(fs::is_empty(out_)) << fs::directory_iterator(out_)->path();
    }
    std::signal(SIGXFSZ, previous);
}

}  // namespace
