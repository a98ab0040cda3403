// Writes that the system takes only in part without an error, as OS/2's
// DosWrite may on a full disk: the tag and the WAV header's sizes count as
// written only when they reached the file whole. This platform's DosWrite
// always reports such a write as failed, so this program links its
// DosWrite through a wrapper (GNU ld's --wrap, see CMakeLists.txt) that
// takes a write of a chosen length only half.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "writer_fixture.h"

using namespace wtest;

namespace {

// Writes of exactly this many bytes reach the file half, with NO_ERROR.
std::atomic<ULONG> g_halfWritesOf{0};

}  // namespace

// DosWrite(HFILE, const void*, ULONG, PULONG) by its linker name.
extern "C" APIRET __real__Z8DosWritejPKvjPj(HFILE file, const void* data, ULONG length, PULONG written);
extern "C" APIRET __wrap__Z8DosWritejPKvjPj(HFILE file, const void* data, ULONG length, PULONG written) {
    if (length > 1 && length == g_halfWritesOf.load())
        return __real__Z8DosWritejPKvjPj(file, data, length / 2, written);
    return __real__Z8DosWritejPKvjPj(file, data, length, written);
}

namespace {

class ShortWriteTest : public WriterTest {
  protected:
    void TearDown() override {
        g_halfWritesOf = 0;
        WriterTest::TearDown();
    }
};

TEST_F(ShortWriteTest, TheWrapperTakesHalfAndSaysNothing) {
    const std::string path = Os2Out() + "\\half";
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen(path.c_str(), &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr),
              NO_ERROR);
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

    const std::string path = Os2Out() + "\\tag";
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen(path.c_str(), &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr),
              NO_ERROR);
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

}  // namespace
