/*
 * Checks the path functions on plain strings and, for the current directory and readability, on
 * real files. The string functions get a writable copy or a filled buffer, so the tests see both
 * the result and any byte written beyond the limit. Two tests create a directory of their own, and
 * one of them changes the current directory of the process.
 */
#include "common/pathfuncs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/testdir.h"

namespace {

TEST(PathStrip, FileNameAndTrailingSlash) {
    struct {
        const char* in;
        const char* stripFile;
        const char* stripSlash;
    } cases[] = {
        {"D:\\track.wav", "D:", "D:\\track.wav"},
        {"D:\\music\\album\\", "D:\\music\\album", "D:\\music\\album"},
        {"D:\\music\\album\\01.wav", "D:\\music\\album", "D:\\music\\album\\01.wav"},
        {"D:\\", "D:", "D:"},
        {"file.wav", "file.wav", "file.wav"},
        {"", "", ""},
        {"\\\\", "\\", "\\"},
    };
    // The functions edit in place, so each gets a fresh copy. At most one backslash goes: two
    // become one, and a name without any stays whole.
    for (auto& c : cases) {
        std::string a = c.in;
        PathStripFileName(a.data());
        EXPECT_STREQ(a.c_str(), c.stripFile) << c.in;
        std::string b = c.in;
        PathStripTrailingSlash(b.data());
        EXPECT_STREQ(b.c_str(), c.stripSlash) << c.in;
    }
}

TEST(PathCopyBaseName, CutsAtSize) {
    struct {
        const char* in;
        ULONG size;
        const char* out;
    } cases[] = {
        {"C:\\plugins\\LAME.DLL", 64, "LAME.DLL"},
        {"LAME.DLL", 64, "LAME.DLL"},
        {"C:\\plugins\\LAME.DLL", 5, "LAME"},
        {"C:\\dir\\", 64, ""},
        {"x", 1, ""},
    };
    for (auto& c : cases) {
        char dest[64];
        std::memset(dest, 'Z', sizeof dest);
        // The result is 1 even when the name is cut: size 5 leaves room for "LAME" and the NUL.
        EXPECT_EQ(PathCopyBaseName(c.in, dest, c.size), 1u);
        EXPECT_STREQ(dest, c.out) << c.in << " size " << c.size;
        for (ULONG i = c.size; i < sizeof dest; ++i) ASSERT_EQ(dest[i], 'Z') << c.in;
    }
}

TEST(PathQueryCurrentDir, DriveAndDirectory) {
    auto dir = rwtest::FreshTestDir("common");
    std::filesystem::current_path(dir);
    char dest[PATH_BUFFER_SIZE];
    std::memset(dest, 'Z', sizeof dest);
    ASSERT_EQ(PathQueryCurrentDir(dest), 0u);
    EXPECT_EQ(std::string(dest), rwtest::Os2PathOf(dir));

    // The root keeps its backslash, as "C:" alone would not name the root directory.
    std::filesystem::current_path("/");
    ASSERT_EQ(PathQueryCurrentDir(dest), 0u);
    EXPECT_STREQ(dest, "C:\\");
}

TEST(PathIsReadable, ExistingAndMissingFiles) {
    auto dir = rwtest::FreshTestDir("common");
    std::ofstream(dir / "present.wav") << "data";
    EXPECT_EQ(PathIsReadable(rwtest::Os2PathOf(dir / "present.wav").c_str()), 1u);
    EXPECT_EQ(PathIsReadable(rwtest::Os2PathOf(dir / "absent.wav").c_str()), 0u);
    // a directory is no file to read from
    EXPECT_EQ(PathIsReadable(rwtest::Os2PathOf(dir / "nosuchdir" / "x").c_str()), 0u);
}

}  // namespace
