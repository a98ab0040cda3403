/*
 * Builds real directories with awkward entries and checks what ListDirectory makes of them. The
 * first test compares the whole listing, with names converted to the process code page and a
 * directory flag for each. The second checks that a path which is no directory gives an empty
 * result together with the matching error code.
 */
#include "kernel/dirlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kernel_test_util.h"
#include "os2/errors.h"

using namespace os2::kernel;

namespace {

// The file system gives entries in no fixed order, so both sides are sorted before they are
// compared.
std::vector<std::pair<std::string, bool>> Sorted(const std::vector<DirEntry>& entries) {
    std::vector<std::pair<std::string, bool>> out;
    for (const DirEntry& e : entries) out.emplace_back(e.name, e.directory);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DirList, GivesTheEntriesThatAnOs2PathCanName) {
    std::filesystem::path dir = kerneltest::FreshDir();
    // "Sub" and "sub" differ in case only and both must appear. "deeper" must not, as a listing
    // covers one level. The third name has no character in the code page, and the fourth contains
    // the OS/2 separator.
    for (const char* d : {"Sub", "Bj\xC3\xB6rk", "\xE6\x97\xA5", "back\\slash", "sub/deeper"})
        std::filesystem::create_directories(dir / d);
    std::ofstream(dir / "track.wav") << "RIFF";
    // The byte FF cannot occur in UTF-8, so this name cannot be converted.
    std::ofstream(dir / "bad\xFF.wav") << "not UTF-8";
    std::filesystem::create_directory_symlink(dir / "Sub", dir / "to-sub");
    std::filesystem::create_symlink(dir / "track.wav", dir / "to-track");
    // A link without a target is still listed, as a non-directory.
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");

    // Starts at a value that is not NO_ERROR, so the check proves that the call stored its result.
    APIRET rc = 99;
    auto entries = ListDirectory(kerneltest::Os2Path(dir), &rc);
    ASSERT_TRUE(entries);
    EXPECT_EQ(rc, NO_ERROR);
    // Names in the process code page; a link is what it leads to; names no
    // OS/2 path gives are left out.
    std::vector<std::pair<std::string, bool>> expected = {
        {"Bj\xF6rk", true}, {"Sub", true},       {"dangling", false},  {"sub", true},
        {"to-sub", true},   {"to-track", false}, {"track.wav", false},
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Sorted(*entries), expected);
}

TEST(DirList, RefusesWhatIsNoDirectory) {
    std::filesystem::path dir = kerneltest::FreshDir();
    std::ofstream(dir / "track.wav") << "RIFF";
    struct Case {
        std::string path;
        APIRET err;
    } cases[] = {
        {kerneltest::Os2Path(dir / "missing"), ERROR_PATH_NOT_FOUND},
        {kerneltest::Os2Path(dir / "missing" / "deeper"), ERROR_PATH_NOT_FOUND},
        {kerneltest::Os2Path(dir / "track.wav"), ERROR_PATH_NOT_FOUND},
        {"D:\\", ERROR_INVALID_DRIVE},
        {"", ERROR_FILE_NOT_FOUND},
    };
    // A plain file gives the same code as a missing directory.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        APIRET rc = NO_ERROR;
        EXPECT_FALSE(ListDirectory(c.path, &rc));
        EXPECT_EQ(rc, c.err);
    }
}

}  // namespace
