// Writes that the system takes only in part without an error, as OS/2's
// DosWrite may on a full disk: the tag and the WAV header's sizes count as
// written only when they reached the file whole. This platform's DosWrite
// always reports such a write as failed, so this program links its
// DosWrite through a wrapper (GNU ld's --wrap, see CMakeLists.txt) that
// takes a write of a chosen length only half. The wrapper also keeps where
// each write went, for the pieces a track is written in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "writer_fixture.h"

using namespace wtest;

namespace {

// Writes of exactly this many bytes reach the file half, with NO_ERROR.
std::atomic<ULONG> g_halfWritesOf{0};

// Each write's place in its file and length, while g_keepWrites is set.
struct WriteAt {
    ULONG offset;
    ULONG length;
};
std::atomic<bool> g_keepWrites{false};
std::mutex g_writesMu;
std::vector<WriteAt> g_writes;

}  // namespace

// DosWrite(HFILE, const void*, ULONG, PULONG) by its linker name.
extern "C" APIRET __real__Z8DosWritejPKvjPj(HFILE file, const void* data, ULONG length, PULONG written);
extern "C" APIRET __wrap__Z8DosWritejPKvjPj(HFILE file, const void* data, ULONG length, PULONG written) {
    if (g_keepWrites.load()) {
        ULONG at = 0;
        DosSetFilePtr(file, 0, FILE_CURRENT, &at);
        std::lock_guard lk(g_writesMu);
        g_writes.push_back({at, length});
    }
    if (length > 1 && length == g_halfWritesOf.load())
        return __real__Z8DosWritejPKvjPj(file, data, length / 2, written);
    return __real__Z8DosWritejPKvjPj(file, data, length, written);
}

namespace {

class ShortWriteTest : public WriterTest {
  protected:
    void TearDown() override {
        g_halfWritesOf = 0;
        g_keepWrites = false;
        WriterTest::TearDown();
    }

    // A new file of this name in the output directory, opened for writing.
    APIRET CreateOutFile(const std::string& name, HFILE* file) {
        const std::string path = Os2Out() + "\\" + name;
        ULONG action = 0;
        return DosOpen(path.c_str(), file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                       OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr);
    }
};

TEST_F(ShortWriteTest, TheWrapperTakesHalfAndSaysNothing) {
    HFILE file = 0;
    ASSERT_EQ(CreateOutFile("half", &file), NO_ERROR);
    g_halfWritesOf = 10;
    ULONG written = 0;
    EXPECT_EQ(DosWrite(file, "0123456789", 10, &written), NO_ERROR);
    EXPECT_EQ(written, 5u);
    DosClose(file);
    EXPECT_EQ(fs::file_size(OutFile("half")), 5u);
}

TEST_F(ShortWriteTest, ATagThatReachesTheFileInPartIsAFailedWrite) {
    Id3Tag tag;
    Id3ResetTag(&tag);
    std::strcpy(tag.title, "Lantern");
    Id3BuildTag(&tag);
    g_halfWritesOf = ID3_BLOCK_SIZE;

    HFILE file = 0;
    ASSERT_EQ(CreateOutFile("tag", &file), NO_ERROR);
    EXPECT_EQ(Id3WriteTag(file, &tag), LONG(ERROR_DISK_FULL));
    DosClose(file);

    // The grab says so, as of any write that failed.
    LoadDisc(Disc({Pattern(30)}));
    ASSERT_NE(UseTestPlugin(), nullptr);
    EXPECT_EQ(Grab(0, GRAB_FORMAT_MP3, "song", 128, &tag), CduResult(ERROR_DISK_FULL));
    EXPECT_EQ(g_seen.status,
              std::vector<std::string>{"Can not write file " + Os2Out() + "\\song.MP3 (DosWrite rc=112)"});
}

std::atomic<ULONG> g_abortAt{0};
LONG AbortingCallback(HWND, const GrabProgress* p) {
    if (p->done >= g_abortAt) AbortWriteFlag = 1;
    return 0;
}

// The sizes of a WAV that ended early are rewritten in place; a size that
// reached the file in part leaves a header that claims what is not there,
// and such a file does not take the track's name.
TEST_F(ShortWriteTest, AWavWhoseSizesCouldNotBePutRightIsNotKept) {
    LoadDisc(Disc({Pattern(100)}));
    g_abortAt = 27;
    g_halfWritesOf = 4;
    EXPECT_EQ(Grab(0, GRAB_FORMAT_WAV, "cut", 0, nullptr, AbortingCallback), ERR_CDU_CANCELLED);
    EXPECT_EQ(g_seen.status,
              std::vector<std::string>{"Can not write file " + Os2Out() + "\\cut.WAV (DosWrite rc=112)"});
    EXPECT_TRUE(fs::is_empty(out_));
}

// A WAV or RAW track reaches its file in pieces that start and end on
// 128 KiB boundaries of the file (after the header, the last one ends with
// the track), never burst by burst; a cancel still leaves every sector read.
TEST_F(ShortWriteTest, ATrackIsWrittenInWholePiecesOfTheFile) {
    constexpr ULONG piece = 128 * 1024;
    LoadDisc(Disc({Pattern(300)}));  // 705,600 bytes of audio, 12 bursts
    const std::vector<BYTE> audio = ImageFrames(Track(0)->startFrame, Track(0)->endFrame);
    for (ULONG format : {GRAB_FORMAT_WAV, GRAB_FORMAT_RAW}) {
        for (bool cancel : {false, true}) {
            SCOPED_TRACE(std::string(format == GRAB_FORMAT_WAV ? "WAV" : "RAW") +
                         (cancel ? ", cancelled" : ""));
            {
                std::lock_guard lk(g_writesMu);
                g_writes.clear();
            }
            g_keepWrites = true;
            g_abortAt = cancel ? 5 * 27 : 1000;
            const std::string name = std::string(cancel ? "cancelled" : "whole") + std::to_string(format);
            const CduResult rc = Grab(0, format, name, 0, nullptr, AbortingCallback);
            g_keepWrites = false;
            AbortWriteFlag = 0;
            EXPECT_EQ(rc, cancel ? ERR_CDU_CANCELLED : 0);
            const ULONG header = format == GRAB_FORMAT_WAV ? WAV_HEADER_SIZE : 0;
            // The callback sets the flag before the sixth burst, which is still read.
            const size_t sectors = cancel ? 6 * 27 : 300;
            std::vector<BYTE> file = ReadBytes(OutFile(name + (format == GRAB_FORMAT_WAV ? ".WAV" : ".RAW")));
            ASSERT_EQ(file.size(), header + sectors * CDU_RAW_SECTOR);
            EXPECT_TRUE(std::equal(file.begin() + header, file.end(), audio.begin()));
            std::lock_guard lk(g_writesMu);
            // The audio: after the header (and, in a WAV, its sizes put right
            // after a cancel), in file order, each ending on a boundary but
            // the last.
            std::vector<WriteAt> data;
            for (const WriteAt& w : g_writes)
                if (w.offset >= header && w.length > 4) data.push_back(w);
            ASSERT_GE(data.size(), 2u);
            ULONG at = header;
            for (size_t i = 0; i < data.size(); ++i) {
                EXPECT_EQ(data[i].offset, at) << "write " << i;
                at += data[i].length;
                if (i + 1 < data.size()) {
                    EXPECT_EQ(at % piece, 0u) << "write " << i << " ends inside a piece";
                }
            }
            EXPECT_EQ(at, header + sectors * CDU_RAW_SECTOR);
        }
    }
}

}  // namespace
