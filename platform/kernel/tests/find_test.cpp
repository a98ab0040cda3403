// Directory searches against a real directory: which names a pattern and
// the attribute bits find, in what order, how the entries lie in the
// caller's buffer, and the handles; and the whole list at once that the
// platform's own dialogs read (kernel/find.h).
#include "kernel/find.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "kernel_test_util.h"
#include "os2/dosfile.h"
#include "os2/errors.h"

namespace {

// Each test gets its own directory with six files and two subdirectories, made in SetUp. The
// lists, counts and sizes expected below come from exactly this set, so a file added here changes
// them.
class FindTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = kerneltest::FreshDir();
        base_ = kerneltest::Os2Path(dir_);
        // Each file holds its own name as content, so its size is the length of that name:
        // "notes.txt" has 9 bytes, which the status check below relies on.
        for (const char* name : {"LAME.DLL", "other.dll", "notes.txt", "README", ".hidden", "ro.dll"})
            std::ofstream(dir_ / name) << name;
        std::filesystem::create_directory(dir_ / "sub");
        // A leading dot makes an entry hidden, so ".git" is both hidden and a directory, and a
        // search finds it only when both bits are given.
        std::filesystem::create_directory(dir_ / ".git");
        ::chmod((dir_ / "ro.dll").c_str(), 0444);
    }
    // Runs after a failed assertion too, so "ro.dll" gets its owner's write bit back however the
    // test ended.
    void TearDown() override { ::chmod((dir_ / "ro.dll").c_str(), 0644); }

    // Every name the search finds, read one entry per call, or the error.
    std::vector<std::string> Found(const std::string& spec, ULONG attr, APIRET* rc = nullptr) {
        std::vector<std::string> names;
        FILEFINDBUF3 buf;
        // HDIR_CREATE asks for a new handle, which DosFindFirst writes into h for the calls that
        // follow.
        HDIR h = HDIR_CREATE;
        ULONG n = 1;
        APIRET r = DosFindFirst(spec.c_str(), &h, attr, &buf, sizeof buf, &n, FIL_STANDARD);
        // The caller sees the first call's result only; the ERROR_NO_MORE_FILES that ends a search
        // with matches is checked below instead.
        if (rc) *rc = r;
        while (r == NO_ERROR) {
            EXPECT_EQ(n, 1u);
            EXPECT_EQ(buf.cchName, std::strlen(buf.achName));
            names.push_back(buf.achName);
            // n goes in as the number of entries wanted and comes out as the number given, so it
            // is set again before each call.
            n = 1;
            r = DosFindNext(h, &buf, sizeof buf, &n);
        }
        // Without names the first call failed and left no handle to close. Otherwise the search
        // stays open past its last entry and must be closed.
        if (!names.empty()) {
            EXPECT_EQ(r, ERROR_NO_MORE_FILES);
            EXPECT_EQ(DosFindClose(h), NO_ERROR);
        }
        return names;
    }
    std::string P(const char* pattern) const { return base_ + "\\" + pattern; }

    std::filesystem::path dir_;
    std::string base_;
};

using Names = std::vector<std::string>;

// A FILE_ bit such as FILE_DIRECTORY adds entries to the plain files, while a MUST_HAVE_ bit drops
// those without the attribute: "*" finds eight names with the first, but just ".", ".." and "sub"
// with MUST_HAVE_DIRECTORY added. "ro.dll" needs no bit of its own to be found, and "*.*" matches
// "README" although it has no dot. The lists are compared as vectors, so a wrong order fails as
// well.
TEST_F(FindTest, PatternsAndAttributesChooseTheNamesInNameOrder) {
    struct Case {
        const char* pattern;
        ULONG attr;
        Names found;
    } cases[] = {
        // Without regard to case, in the order of names without regard to case.
        {"*.DLL", FILE_NORMAL, {"LAME.DLL", "other.dll", "ro.dll"}},
        {"*.*", FILE_NORMAL, {"LAME.DLL", "notes.txt", "other.dll", "README", "ro.dll"}},
        {"*", FILE_DIRECTORY, {".", "..", "LAME.DLL", "notes.txt", "other.dll", "README", "ro.dll", "sub"}},
        {"*", FILE_DIRECTORY | MUST_HAVE_DIRECTORY, {".", "..", "sub"}},
        {"*", FILE_HIDDEN, {".hidden", "LAME.DLL", "notes.txt", "other.dll", "README", "ro.dll"}},
        {"*", FILE_HIDDEN | FILE_DIRECTORY | MUST_HAVE_HIDDEN, {".git", ".hidden"}},
        {"*", MUST_HAVE_READONLY, {"ro.dll"}},
        {"?????.txt", FILE_NORMAL, {"notes.txt"}},
        {"r*", FILE_NORMAL, {"README", "ro.dll"}},
        {"readme", FILE_NORMAL, {"README"}},
    };
    for (const Case& c : cases) {
        APIRET rc = NO_ERROR;
        EXPECT_EQ(Found(P(c.pattern), c.attr, &rc), c.found) << c.pattern << " " << c.attr;
        EXPECT_EQ(rc, c.found.empty() ? ERROR_NO_MORE_FILES : NO_ERROR) << c.pattern;
    }
}

TEST_F(FindTest, EntriesFillTheBufferOnFourByteBoundariesWithTheirStatus) {
    std::vector<BYTE> buf(4096);
    HDIR h = HDIR_CREATE;
    // More than the directory holds, so one call returns everything and sets n to the true count.
    ULONG n = 100;
    ASSERT_EQ(
        DosFindFirst(P("*").c_str(), &h, FILE_DIRECTORY, buf.data(), ULONG(buf.size()), &n, FIL_STANDARD),
        NO_ERROR);
    // Five visible files, "sub", "." and ".."; ".hidden" and ".git" stay out because FILE_HIDDEN
    // is not given.
    ASSERT_EQ(n, 8u);
    size_t at = 0;
    for (ULONG i = 0; i < n; ++i) {
        FILEFINDBUF3 e;
        // An entry takes only the room its name needs, so the last one can lie closer to the end
        // of the buffer than a whole FILEFINDBUF3. The copy is cut there to keep from reading past
        // the vector.
        std::memcpy(&e, buf.data() + at, std::min(sizeof e, buf.size() - at));
        EXPECT_EQ(at % 4, 0u);
        std::string name(e.achName, e.cchName);
        if (name == "sub" || name == "." || name == "..") {
            EXPECT_TRUE(e.attrFile & FILE_DIRECTORY) << name;
        }
        if (name == "notes.txt") {
            EXPECT_EQ(e.cbFile, 9u);
            EXPECT_EQ(e.attrFile, FILE_NORMAL);
            EXPECT_GE(e.fdateLastWrite.year, 40u);  // written now, years from 1980
        }
        if (name == "ro.dll") {
            // An exact comparison: no other attribute bit may come along with read-only.
            EXPECT_EQ(e.attrFile, FILE_READONLY);
        }
        // Offset 0 marks the last entry. Any other must reach past the fixed fields, the name and
        // its NUL, so for "LAME.DLL" at least 9 bytes beyond the start of achName.
        if (i + 1 == n)
            EXPECT_EQ(e.oNextEntryOffset, 0u);
        else
            EXPECT_GE(e.oNextEntryOffset, offsetof(FILEFINDBUF3, achName) + e.cchName + 1);
        at += e.oNextEntryOffset;
    }
    EXPECT_EQ(DosFindClose(h), NO_ERROR);
}

// The failing calls come first and share h, which has to stay HDIR_CREATE so that each of them,
// and the first good search after them, asks for a new handle.
TEST_F(FindTest, ErrorsAndHandles) {
    FILEFINDBUF3 buf;
    ULONG n = 1;
    HDIR h = HDIR_CREATE;
    EXPECT_EQ(DosFindFirst(P("missing\\*").c_str(), &h, FILE_NORMAL, &buf, sizeof buf, &n, FIL_STANDARD),
              ERROR_PATH_NOT_FOUND);
    n = 1;
    EXPECT_EQ(DosFindFirst(P("*.wav").c_str(), &h, FILE_NORMAL, &buf, sizeof buf, &n, FIL_STANDARD),
              ERROR_NO_MORE_FILES);
    EXPECT_EQ(h, HDIR_CREATE);  // no search is left open
    n = 1;
    EXPECT_EQ(DosFindFirst("Q:\\*", &h, FILE_NORMAL, &buf, sizeof buf, &n, FIL_STANDARD),
              ERROR_INVALID_DRIVE);
    n = 1;
    // Ten bytes cannot hold even one entry.
    EXPECT_EQ(DosFindFirst(P("*").c_str(), &h, FILE_NORMAL, &buf, 10, &n, FIL_STANDARD),
              ERROR_BUFFER_OVERFLOW);
    n = 1;
    EXPECT_EQ(DosFindFirst(P("*").c_str(), &h, FILE_NORMAL, &buf, sizeof buf, &n, 2), ERROR_INVALID_LEVEL);
    n = 0;
    EXPECT_EQ(DosFindFirst(P("*").c_str(), &h, FILE_NORMAL, &buf, sizeof buf, &n, FIL_STANDARD),
              ERROR_INVALID_PARAMETER);
    // Neither HDIR_CREATE nor HDIR_SYSTEM, nor a handle that a search gave out, so there is
    // nothing to start again.
    HDIR unknown = 0x7777;
    n = 1;
    EXPECT_EQ(DosFindFirst(P("*").c_str(), &unknown, FILE_NORMAL, &buf, sizeof buf, &n, FIL_STANDARD),
              ERROR_INVALID_HANDLE);

    // A handle given again starts a new search on it; the system handle too.
    n = 1;
    ASSERT_EQ(DosFindFirst(P("*.txt").c_str(), &h, FILE_NORMAL, &buf, sizeof buf, &n, FIL_STANDARD),
              NO_ERROR);
    ASSERT_NE(h, HDIR_CREATE);
    HDIR again = h;
    n = 1;
    ASSERT_EQ(DosFindFirst(P("*.dll").c_str(), &again, FILE_NORMAL, &buf, sizeof buf, &n, FIL_STANDARD),
              NO_ERROR);
    EXPECT_EQ(again, h);
    EXPECT_STREQ(buf.achName, "LAME.DLL");
    n = 1;
    // The second "*.dll" match shows that the new search has replaced the "*.txt" one under the
    // same handle.
    EXPECT_EQ(DosFindNext(h, &buf, sizeof buf, &n), NO_ERROR);
    EXPECT_STREQ(buf.achName, "other.dll");
    HDIR sys = HDIR_SYSTEM;
    n = 1;
    ASSERT_EQ(DosFindFirst(P("README").c_str(), &sys, FILE_NORMAL, &buf, sizeof buf, &n, FIL_STANDARD),
              NO_ERROR);
    EXPECT_EQ(sys, HDIR_SYSTEM);
    n = 1;
    // "README" was the only match and the first call already gave it, so the next one finds the
    // end and sets n to 0.
    EXPECT_EQ(DosFindNext(HDIR_SYSTEM, &buf, sizeof buf, &n), ERROR_NO_MORE_FILES);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(DosFindClose(HDIR_SYSTEM), NO_ERROR);
    // h is still open here: searching on the system handle and closing it left the other search
    // alone.
    EXPECT_EQ(DosFindClose(h), NO_ERROR);
    EXPECT_EQ(DosFindClose(h), ERROR_INVALID_HANDLE);
    n = 1;
    EXPECT_EQ(DosFindNext(h, &buf, sizeof buf, &n), ERROR_INVALID_HANDLE);
}

TEST_F(FindTest, NamesWithoutAnOs2FormAreLeftOutAndTheRootHasNoDots) {
    std::ofstream(dir_ / "caf\xc3\xa9.dll") << "x";   // café: ISO-8859-1 has it
    std::ofstream(dir_ / "\xe6\x97\xa5.dll") << "x";  // a character beyond ISO-8859-1
    std::ofstream(dir_ / "back\\slash.dll") << "x";   // would read as a separator
    std::ofstream(dir_ / "bad\xff.dll") << "x";       // not UTF-8
    // The UTF-8 bytes C3 A9 come back as the single byte E9, and the other three new files do not
    // appear at all.
    EXPECT_EQ(Found(P("*.dll"), FILE_NORMAL), (Names{"caf\xe9.dll", "LAME.DLL", "other.dll", "ro.dll"}));

    Names root = Found("C:\\*", FILE_DIRECTORY | MUST_HAVE_DIRECTORY);
    EXPECT_FALSE(root.empty());
    EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
    EXPECT_EQ(std::count(root.begin(), root.end(), ".."), 0);
}

// Every entry, hidden, system and directory ones too, as the directory
// chooser asks for them.
constexpr ULONG kEverything = FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM;

TEST(FindEntries, GivesTheEntriesThatAnOs2PathCanName) {
    std::filesystem::path dir = kerneltest::FreshDir();
    // "sub/deeper" also creates "sub", which on Linux is a different directory from "Sub", so both
    // are expected. "deeper" is not, since only the directory itself is listed.
    for (const char* d : {"Sub", "Bj\xC3\xB6rk", "\xE6\x97\xA5", "back\\slash", "sub/deeper"})
        std::filesystem::create_directories(dir / d);
    std::ofstream(dir / "track.wav") << "RIFF";
    std::ofstream(dir / "bad\xFF.wav") << "not UTF-8";
    std::filesystem::create_directory_symlink(dir / "Sub", dir / "to-sub");
    std::filesystem::create_symlink(dir / "track.wav", dir / "to-track");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");

    std::vector<os2::kernel::FoundEntry> found;
    ASSERT_EQ(os2::kernel::FindEntries(kerneltest::Os2Path(dir) + "\\*", kEverything, &found), NO_ERROR);
    // Each name is paired with whether it is a directory, which for a link tells what its target
    // is.
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& e : found) got.emplace_back(e.name, (e.status.attrFile & FILE_DIRECTORY) != 0);
    // Names in the process code page; a link is what it leads to, and one
    // that leads nowhere is left out with the names no OS/2 path gives.
    std::vector<std::pair<std::string, bool>> expected = {
        {".", true},   {"..", true},     {"Bj\xF6rk", true},  {"Sub", true},
        {"sub", true}, {"to-sub", true}, {"to-track", false}, {"track.wav", false},
    };
    // Both sides are sorted the same way, so this test does not depend on the order in which
    // FindEntries gives the names.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

// A missing directory, a missing parent and a plain file used as a directory all give
// ERROR_PATH_NOT_FOUND; only an unknown drive has an error of its own.
TEST(FindEntries, RefusesWhatIsNoDirectory) {
    std::filesystem::path dir = kerneltest::FreshDir();
    std::ofstream(dir / "track.wav") << "RIFF";
    struct Case {
        std::string spec;
        APIRET err;
    } cases[] = {
        {kerneltest::Os2Path(dir / "missing") + "\\*", ERROR_PATH_NOT_FOUND},
        {kerneltest::Os2Path(dir / "missing" / "deeper") + "\\*", ERROR_PATH_NOT_FOUND},
        {kerneltest::Os2Path(dir / "track.wav") + "\\*", ERROR_PATH_NOT_FOUND},
        {"D:\\*", ERROR_INVALID_DRIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        // Starts with one element, so the check below proves that a refused call empties the list
        // rather than leaving old entries in it.
        std::vector<os2::kernel::FoundEntry> found(1);
        EXPECT_EQ(os2::kernel::FindEntries(c.spec, kEverything, &found), c.err);
        EXPECT_TRUE(found.empty());
    }
}

}  // namespace
