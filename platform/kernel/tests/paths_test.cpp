#include "kernel/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/device.h"
#include "kernel/diag.h"
#include "kernel_test_util.h"
#include "os2/dosfile.h"

using namespace os2::kernel;

namespace {

struct MapCase {
    const char* os2;
    const char* linux;  // null: refused
    APIRET err;
};

TEST(PathMap, DrivesSeparatorsAndRelativePaths) {
    RegisterDevice("Q:", [](std::string_view, ULONG, std::unique_ptr<Device>*) { return ERROR_NOT_READY; });
    const MapCase cases[] = {
        {"C:\\home\\me\\x.wav", "/home/me/x.wav", NO_ERROR},
        {"c:\\home/me", "/home/me", NO_ERROR},
        {"C:\\", "/", NO_ERROR},
        {"\\ 512ab03", "/ 512ab03", NO_ERROR},  // the root of the current drive
        {"RIPWELL.INI", "RIPWELL.INI", NO_ERROR},
        {"sub\\file", "sub/file", NO_ERROR},
        {"C:RIPWELL.INI", "RIPWELL.INI", NO_ERROR},
        {"C:", ".", NO_ERROR},
        {"Q:\\TRACK01.WAV", nullptr, ERROR_PATH_NOT_FOUND},  // a CD drive has no files
        {"D:\\x", nullptr, ERROR_INVALID_DRIVE},
        {"Z:", nullptr, ERROR_INVALID_DRIVE},
        {"", nullptr, ERROR_FILE_NOT_FOUND},
    };
    for (const MapCase& c : cases) {
        APIRET err = 12345;
        auto mapped = MapPathToLinux(c.os2, &err);
        EXPECT_EQ(err, c.err) << c.os2;
        if (c.linux) {
            ASSERT_TRUE(mapped) << c.os2;
            EXPECT_EQ(*mapped, c.linux) << c.os2;
        } else {
            EXPECT_FALSE(mapped) << c.os2;
        }
    }
    UnregisterDevice("Q:");
}

TEST(PathMap, Latin1NamesBecomeUtf8AndBack) {
    auto mapped = MapPathToLinux("C:\\music\\Bj\xF6rk - J\xF3ga.wav");
    ASSERT_TRUE(mapped);
    EXPECT_EQ(*mapped, "/music/Bj\xC3\xB6rk - J\xC3\xB3ga.wav");
    EXPECT_EQ(MapPathFromLinux("/music/Bj\xC3\xB6rk"), "C:\\music\\Bj\xF6rk");
    // No ISO-8859-1 form (a euro sign), and a stray byte: "?" each.
    EXPECT_EQ(Utf8ToLatin1("a\xE2\x82\xAC"
                           "b\xFF"
                           "c"),
              "a?b?c");

    // A real file under a Latin-1 name lands under its UTF-8 name.
    auto dir = kerneltest::FreshDir();
    std::string os2 = kerneltest::Os2Path(dir) + "\\Bj\xF6rk.wav";
    HFILE h = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen(os2.c_str(), &h, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr),
              NO_ERROR);
    DosClose(h);
    EXPECT_TRUE(std::filesystem::exists(dir / "Bj\xC3\xB6rk.wav"));
}

TEST(PathMap, TooLongPathsAreRefusedNotCut) {
    std::string long260 = "C:\\" + std::string(257, 'a');  // 260 characters
    std::string fits = "C:\\" + std::string(255, 'a');
    APIRET err = 0;
    EXPECT_FALSE(MapPathToLinux(long260, &err));
    EXPECT_EQ(err, ERROR_FILENAME_EXCED_RANGE);
    EXPECT_TRUE(MapPathToLinux(fits, &err));
    // Fits as Latin-1 but a name of 200 "ö" is 400 bytes in UTF-8.
    std::string wide = "C:\\" + std::string(200, '\xF6');
    EXPECT_FALSE(MapPathToLinux(wide, &err));
    EXPECT_EQ(err, ERROR_FILENAME_EXCED_RANGE);

    HFILE h = 0;
    ULONG action = 0;
    EXPECT_EQ(DosOpen(long260.c_str(), &h, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
              ERROR_FILENAME_EXCED_RANGE);
}

TEST(CurrentDir, DriveCAndTheWorkingDirectory) {
    auto dir = kerneltest::FreshDir();
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    ULONG disk = 0, map = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&disk, &map), NO_ERROR);
    EXPECT_EQ(disk, 3u);
    EXPECT_TRUE(map & (1u << 2));

    std::string expected = kerneltest::Os2Path(dir).substr(3);  // no "C:\"
    char buf[300];
    ULONG len = sizeof buf;
    ASSERT_EQ(DosQueryCurrentDir(3, reinterpret_cast<PBYTE>(buf), &len), NO_ERROR);
    EXPECT_EQ(std::string(buf), expected);
    EXPECT_EQ(len, expected.size() + 1);

    len = static_cast<ULONG>(expected.size());  // one short for the NUL
    EXPECT_EQ(DosQueryCurrentDir(0, reinterpret_cast<PBYTE>(buf), &len), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(len, expected.size() + 1);
    EXPECT_EQ(DosQueryCurrentDir(4, reinterpret_cast<PBYTE>(buf), &len), ERROR_INVALID_DRIVE);

    // A drive-less path is relative to the working directory.
    std::ofstream(dir / "here.txt") << "x";
    FILESTATUS3 st{};
    EXPECT_EQ(DosQueryPathInfo("here.txt", FIL_STANDARD, &st, sizeof st), NO_ERROR);
    EXPECT_EQ(st.cbFile, 1u);

    std::filesystem::current_path("/");
    len = sizeof buf;
    ASSERT_EQ(DosQueryCurrentDir(3, reinterpret_cast<PBYTE>(buf), &len), NO_ERROR);
    EXPECT_STREQ(buf, "");  // the root: nothing after "C:\"
    std::filesystem::current_path(old);
}

// A Linux path comes back as the OS/2 path that names it, or not at all:
// shown changed, it would name another file.
TEST(PathMap, LinuxPathsMapBackExactlyOrNotAtAll) {
    struct {
        const char* linux;
        const char* os2;  // null: no OS/2 name
    } cases[] = {
        {"/music/Bj\xC3\xB6rk", "C:\\music\\Bj\xF6rk"},
        {"/", "C:\\"},
        {"rel/x", "rel\\x"},
        {"/a:b/c d", "C:\\a:b\\c d"},
        {"/dir/back\\slash", nullptr},   // the backslash would be a separator
        {"/dir/b\xFF", nullptr},         // a byte that is not UTF-8
        {"/dir/\xC0\xAF", nullptr},      // an overlong "/"
        {"/dir/\xE2\x82\xAC", nullptr},  // the euro sign, beyond ISO-8859-1
        {"x:y", nullptr},                // would read as drive X:
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linux);
        auto os2 = MapPathFromLinux(c.linux);
        if (!c.os2) {
            EXPECT_FALSE(os2) << *os2;
            continue;
        }
        ASSERT_TRUE(os2);
        EXPECT_EQ(*os2, c.os2);
        EXPECT_EQ(MapPathToLinux(*os2), c.linux) << "and back";
    }
}

// A working directory that no OS/2 path names is refused, reported, and
// not shown as another directory.
TEST(CurrentDir, AWorkingDirectoryWithoutAnOs2NameIsRefused) {
    auto dir = kerneltest::FreshDir();
    static std::vector<std::string> reports;
    os2::diag::SetSinkForTests([](std::string_view line) { reports.emplace_back(line); });
    std::filesystem::path old = std::filesystem::current_path();
    struct {
        const char* name;
        APIRET rc;
    } cases[] = {{"back\\slash", ERROR_INVALID_NAME},
                 {"bad\xFF"
                  "byte",
                  ERROR_INVALID_NAME},
                 {"Bj\xC3\xB6rk", NO_ERROR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        std::filesystem::create_directory(dir / c.name);
        std::filesystem::current_path(dir / c.name);
        char buf[300] = "untouched";
        ULONG len = sizeof buf;
        EXPECT_EQ(DosQueryCurrentDir(0, reinterpret_cast<PBYTE>(buf), &len), c.rc);
        std::filesystem::current_path(old);
        if (c.rc == NO_ERROR) {
            EXPECT_EQ(MapPathToLinux(std::string("C:\\") + buf), (dir / c.name).string());
            EXPECT_TRUE(reports.empty());
        } else {
            EXPECT_STREQ(buf, "untouched");
            EXPECT_EQ(reports.size(), 1u);
        }
    }
    os2::diag::SetSinkForTests(nullptr);
}

}  // namespace
