// The profile file on disk: its exact bytes, creation, damaged files that
// must be refused and left alone, and the write through a temporary file.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "profile/profile_store.h"
#include "profile_test_util.h"

namespace {

using namespace prftest;
using os2::profile::DiskCountsForTests;

// The files read and written from here on.
class DiskCounter {
  public:
    DiskCounter() : start_(DiskCountsForTests()) {}
    uint64_t Reads() const { return DiskCountsForTests().reads - start_.reads; }
    uint64_t Writes() const { return DiskCountsForTests().writes - start_.writes; }

  private:
    os2::profile::DiskCounts start_;
};

// Applications "A" (keys "k" = "xy" as a string, "n" = 1 as a number) and
// "B" (key "s" = the empty string), laid out by hand.
// clang-format off
const std::vector<uint8_t> kSmallProfile = {
    // header: signature, first application at 20, size 150
    0xFF, 0xFF, 0xFF, 0xFF, 20, 0, 0, 0, 150, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 20: application "A": next at 101, first key at 42, 0, name length 2 twice, name at 40
    101, 0, 0, 0, 42, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 40, 0, 0, 0,
    // 40: "A"
    'A', 0,
    // 42: key "k": next at 71, 0, name length 2 twice, name at 66, value length 3 twice, value at 68
    71, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 66, 0, 0, 0, 3, 0, 3, 0, 68, 0, 0, 0,
    // 66: "k", 68: "xy"
    'k', 0, 'x', 'y', 0,
    // 71: key "n": last, name at 95, value length 4 twice, value at 97
    0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 95, 0, 0, 0, 4, 0, 4, 0, 97, 0, 0, 0,
    // 95: "n", 97: 1
    'n', 0, 1, 0, 0, 0,
    // 101: application "B": last, first key at 123, name at 121
    0, 0, 0, 0, 123, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 121, 0, 0, 0,
    // 121: "B"
    'B', 0,
    // 123: key "s": last, name at 147, value length 1 twice, value at 149
    0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 147, 0, 0, 0, 1, 0, 1, 0, 149, 0, 0, 0,
    // 147: "s", 149: ""
    's', 0, 0,
};
// clang-format on

TEST(PrfFile, WritesTheBinaryFormat) {
    ASSERT_EQ(kSmallProfile.size(), 150u);
    TempDir dir;
    HINI h = Open(dir / "SMALL.INI");
    ASSERT_NE(h, 0u);
    const int32_t one = 1;
    ASSERT_TRUE(PrfWriteProfileString(h, "A", "k", "xy"));
    ASSERT_TRUE(PrfWriteProfileData(h, "A", "n", &one, 4));
    ASSERT_TRUE(PrfWriteProfileString(h, "B", "s", ""));
    EXPECT_TRUE(PrfCloseProfile(h));
    EXPECT_EQ(ReadFile(dir / "SMALL.INI"), kSmallProfile) << "on disk once the handle is closed";
}

TEST(PrfFile, ReadsAHandMadeProfile) {
    TempDir dir;
    WriteFile(dir / "SMALL.INI", kSmallProfile);
    HINI h = Open(dir / "SMALL.INI");
    ASSERT_NE(h, 0u);
    char buf[8];
    EXPECT_EQ(PrfQueryProfileString(h, "A", "k", "", buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "xy");
    int32_t n = 0;
    ULONG len = 4;
    EXPECT_TRUE(PrfQueryProfileData(h, "A", "n", &n, &len));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(ReadData(h, "B", "s"), std::vector<uint8_t>{0});
    PrfCloseProfile(h);
    EXPECT_EQ(ReadFile(dir / "SMALL.INI"), kSmallProfile) << "reading writes nothing";
}

TEST(PrfFile, FirstOpenCreatesAnEmptyProfile) {
    TempDir dir;
    HINI h = Open(dir / "NEW.INI");
    ASSERT_NE(h, 0u);
    const std::vector<uint8_t> header = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 20, 0,
                                         0,    0,    0,    0,    0, 0, 0, 0, 0,  0};
    EXPECT_EQ(ReadFile(dir / "NEW.INI"), header);
    PrfCloseProfile(h);
    EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"NEW.INI"});
}

TEST(PrfFile, BareNameIsInTheCurrentDirectory) {
    TempDir dir;
    fs::path old = fs::current_path();
    fs::current_path(dir.path());
    HINI h = PrfOpenProfile(0, "RIPWELL.INI");
    fs::current_path(old);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(PrfWriteProfileString(h, "General", "Format", "WAV"));
    PrfCloseProfile(h);
    EXPECT_EQ(ReadFile(dir / "RIPWELL.INI").size(), 20u + 20 + 8 + 24 + 7 + 4);
}

TEST(PrfFile, ZeroByteFileOpensEmptyAndIsLeftUntilAWrite) {
    TempDir dir;
    WriteFile(dir / "ZERO.INI", {});
    HINI h = Open(dir / "ZERO.INI");
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(ReadData(h, "A", "k"));
    EXPECT_EQ(fs::file_size(dir / "ZERO.INI"), 0u);
    ASSERT_TRUE(PrfWriteProfileString(h, "A", "k", "v"));
    PrfCloseProfile(h);
    EXPECT_EQ(fs::file_size(dir / "ZERO.INI"), 20u + 20 + 2 + 24 + 2 + 2);
}

TEST(PrfFile, OpenFailures) {
    TempDir dir;
    EXPECT_EQ(PrfOpenProfile(0, nullptr), 0u);
    EXPECT_EQ(PrfOpenProfile(0, ""), 0u);
    EXPECT_EQ(Open(dir / "no-such-dir" / "X.INI"), 0u);
    EXPECT_EQ(Open(dir.path()), 0u) << "a directory is no profile";
    EXPECT_FALSE(fs::exists(dir / "no-such-dir"));
}

void Put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    std::memcpy(b.data() + off, &v, 4);
}
void Put16(std::vector<uint8_t>& b, size_t off, uint16_t v) {
    std::memcpy(b.data() + off, &v, 2);
}

// Other writers may leave values of no bytes; read as text or as a
// number they are missing, read as data they are 0 bytes.
TEST(PrfFile, AnEmptyValueReadsAsMissingTextOrNumber) {
    const uint32_t where[] = {149, 150, 0};  // inside, at the very end, no offset at all
    for (uint32_t offValue : where) {
        SCOPED_TRACE("value at " + std::to_string(offValue));
        TempDir dir;
        std::vector<uint8_t> bytes = kSmallProfile;
        Put16(bytes, 123 + 16, 0);  // key "s" of "B": value lengths 0
        Put16(bytes, 123 + 18, 0);
        Put32(bytes, 123 + 20, offValue);
        WriteFile(dir / "EMPTY.INI", bytes);
        HINI h = Open(dir / "EMPTY.INI");
        ASSERT_NE(h, 0u);
        char buf[8];
        EXPECT_EQ(PrfQueryProfileString(h, "B", "s", "dflt", buf, sizeof buf), 5u);
        EXPECT_STREQ(buf, "dflt");
        EXPECT_EQ(PrfQueryProfileInt(h, "B", "s", 42), 42);
        ULONG size = 7;
        EXPECT_TRUE(PrfQueryProfileSize(h, "B", "s", &size));
        EXPECT_EQ(size, 0u);
        PrfCloseProfile(h);
    }
}

TEST(PrfFile, DamagedFilesAreRefusedAndLeftAlone) {
    struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        /* 0 */ {"truncated", [](auto& b) { b.resize(100); }},
        /* 1 */ {"shorter than the header", [](auto& b) { b.resize(12); }},
        /* 2 */ {"bad signature", [](auto& b) { b[0] = 0xFE; }},
        /* 3 */ {"size field too large", [](auto& b) { Put32(b, 8, 151); }},
        /* 4 */ {"trailing bytes", [](auto& b) { b.push_back(0); }},
        /* 5 */ {"application outside", [](auto& b) { Put32(b, 20, 140); }},
        /* 6 */ {"application inside the header", [](auto& b) { Put32(b, 4, 4); }},
        /* 7 */ {"name offset outside", [](auto& b) { Put32(b, 101 + 16, 500); }},
        /* 8 */ {"value runs past the end", [](auto& b) { Put32(b, 123 + 20, 150); }},
        /* 9 */ {"name lengths differ", [](auto& b) { Put16(b, 42 + 10, 3); }},
        /* 10 */ {"value lengths differ", [](auto& b) { Put16(b, 71 + 18, 2); }},
        /* 11 */ {"name without NUL", [](auto& b) { b[41] = 'A'; }},
        /* 12 */ {"NUL inside a name", [](auto& b) { b[40] = 0; }},
        /* 13 */ {"key chain loops", [](auto& b) { Put32(b, 71, 42); }},
        /* 14 */ {"key points at itself", [](auto& b) { Put32(b, 123, 123); }},
        /* 15 */ {"application chain loops", [](auto& b) { Put32(b, 101, 20); }},
        /* 16 */ {"key name of length 0", [](auto& b) { Put16(b, 42 + 8, 0), Put16(b, 42 + 10, 0); }},
        /* 17 */ {"same application twice", [](auto& b) { b[121] = 'A'; }},
        /* 18 */ {"same key twice in one application", [](auto& b) { b[95] = 'k'; }},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(i++) + ": " + c.what);
        TempDir dir;
        std::vector<uint8_t> bytes = kSmallProfile;
        c.damage(bytes);
        WriteFile(dir / "BAD.INI", bytes);
        ::chmod((dir / "BAD.INI").c_str(), 0640);
        EXPECT_EQ(Open(dir / "BAD.INI"), 0u);
        EXPECT_EQ(Open(dir / "BAD.INI"), 0u) << "and again on the next try";
        EXPECT_EQ(ReadFile(dir / "BAD.INI"), bytes);
        EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"BAD.INI"});
    }
}

// Many names are checked through a table, a few pair by pair: a name
// given twice is found wherever the two stand, and names that only look
// alike are not taken for each other.
TEST(PrfFile, ANameTwiceAmongManyIsRefused) {
    using os2::profile::ParseProfile;
    using os2::profile::ProfileData;
    using os2::profile::SerializeProfile;
    auto many = [](size_t apps, size_t keys) {
        ProfileData d;
        for (size_t a = 0; a < apps; ++a) {
            d.apps.push_back({"App" + std::to_string(a), {}});
            for (size_t k = 0; k < keys; ++k) d.apps.back().keys.push_back({"k" + std::to_string(k), {1}});
        }
        return d;
    };
    const struct {
        const char* what;
        size_t apps, keys;
        std::function<void(ProfileData&)> twice;  // none: the profile is sound
        std::string why;
    } cases[] = {
        {"2,000 applications", 2000, 1, nullptr, ""},
        {"first and last application", 2000, 1, [](auto& d) { d.apps.back().name = "App0"; },
         "application \"App0\" twice"},
        {"two in the middle", 2000, 1, [](auto& d) { d.apps[1001].name = "App1000"; },
         "application \"App1000\" twice"},
        {"names that differ in the last byte", 2000, 1,
         [](auto& d) {
             d.apps[5].name = "App1";
             d.apps[6].name = "App1\x01";
         },
         "application \"App1\" twice"},
        {"one application of 3,000 keys", 1, 3000, nullptr, ""},
        {"first and last key", 1, 3000, [](auto& d) { d.apps[0].keys.back().name = "k0"; },
         "key \"k0\" twice in \"App0\""},
        {"two of nine keys", 3, 9, [](auto& d) { d.apps[2].keys[8].name = "k3"; },
         "key \"k3\" twice in \"App2\""},
        {"nine keys", 3, 9, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileData d = many(c.apps, c.keys);
        if (c.twice) c.twice(d);
        auto bytes = SerializeProfile(d);
        ASSERT_TRUE(bytes);
        std::string why;
        auto parsed = ParseProfile(*bytes, &why);
        if (c.why.empty()) {
            ASSERT_TRUE(parsed) << why;
            EXPECT_TRUE(*parsed == d);
        } else {
            EXPECT_FALSE(parsed);
            EXPECT_EQ(why, c.why);
        }
    }
}

// A profile of many applications is looked up through a table that follows
// every change: new applications, removed ones, and a list changed from
// outside.
TEST(PrfFile, LookupsInAProfileOfManyApplicationsFollowItsChanges) {
    using os2::profile::ProfileData;
    ProfileData d;
    const uint8_t v[] = {7};
    std::set<std::string> expected;
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int a = 0; a < 700; ++a) {
            const std::string name = "A" + std::to_string(a);
            const auto* found = d.FindApp(name);
            ASSERT_EQ(found != nullptr, expected.count(name) == 1) << name;
            if (found) {
                EXPECT_EQ(found->name, name);
            }
        }
    };
    for (int a = 0; a < 600; ++a) {
        ASSERT_TRUE(d.Set("A" + std::to_string(a), "k", v));
        expected.insert("A" + std::to_string(a));
        if (a % 97 == 0) check("while they are set");
    }
    check("600 set");
    for (int a = 0; a < 600; a += 7) {
        EXPECT_TRUE(d.RemoveApp("A" + std::to_string(a)));
        expected.erase("A" + std::to_string(a));
    }
    EXPECT_FALSE(d.RemoveApp("A0"));
    check("some removed");
    EXPECT_TRUE(d.RemoveKey("A1", "k"));
    expected.erase("A1");
    check("its last key removed");
    d.apps.push_back({"A650", {{"k", {1}}}});
    expected.insert("A650");
    check("one put in from outside");
    ProfileData copy = d;
    EXPECT_TRUE(copy.Set("A660", "k", v));
    EXPECT_EQ(d.FindApp("A660"), nullptr) << "the copy's change stays the copy's";
    EXPECT_NE(copy.FindApp("A660"), nullptr);
    EXPECT_TRUE(d.AppsUnique());
}

TEST(PrfFile, WritesReplaceTheFileWholeAndLeaveNoTemporaryFile) {
    TempDir dir;
    const fs::path file = dir / "RIPWELL.INI";
    HINI h = Open(file);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_TRUE(PrfWriteProfileString(h, "App", "Key", "value"));
    EXPECT_TRUE(PrfCloseProfile(h));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed over the old one, not rewritten in place";
    EXPECT_EQ(after.st_mode & 07777, 0600u) << "the permissions carry over";
    EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"RIPWELL.INI"});
}

// The changes go to the disk when the handle is closed: a close that
// cannot write them says so and takes them back, so the profile stays as
// it is on disk.
TEST(PrfFile, AWriteThatCannotReachTheDiskChangesNothing) {
    TempDir dir;
    const fs::path sub = dir / "gone";
    fs::create_directories(sub);
    HINI h = Open(sub / "RIPWELL.INI");
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(PrfWriteProfileString(h, "App", "Key", "old"));
    ASSERT_TRUE(PrfCloseProfile(h));
    HINI keeper = Open(sub / "RIPWELL.INI");
    h = Open(sub / "RIPWELL.INI");
    ASSERT_NE(keeper, 0u);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(PrfWriteProfileString(h, "App", "Key", "new"));
    EXPECT_TRUE(PrfWriteProfileString(h, "App", "Other", "new"));
    char buf[8];
    PrfQueryProfileString(keeper, "App", "Key", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "new") << "every handle reads a change at once";
    fs::remove_all(sub);  // no temporary file can be made there now
    EXPECT_FALSE(PrfCloseProfile(h));
    EXPECT_FALSE(PrfCloseProfile(h)) << "closed all the same";
    PrfQueryProfileString(keeper, "App", "Key", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "old");
    EXPECT_FALSE(ReadData(keeper, "App", "Other"));
    EXPECT_TRUE(PrfCloseProfile(keeper)) << "it has nothing to write";
}

TEST(PrfFile, TheNextOpenAfterTheLastCloseSeesChangesOnDisk) {
    TempDir dir;
    const fs::path file = dir / "RIPWELL.INI";
    HINI h = Open(file);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(PrfWriteProfileString(h, "Mine", "Key", "v"));
    PrfCloseProfile(h);
    WriteFile(file, kSmallProfile);  // as another process would
    h = Open(file);
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(ReadData(h, "Mine", "Key"));
    EXPECT_TRUE(ReadData(h, "A", "k"));
    PrfCloseProfile(h);
}

// However many changes a handle makes, the file is written once, when the
// handle is closed; until then it stays as it was.
TEST(PrfFile, AHandlesChangesReachTheDiskOnceWhenItIsClosed) {
    TempDir dir;
    const fs::path file = dir / "RIPWELL.INI";
    WriteFile(file, kSmallProfile);
    HINI h = Open(file);
    ASSERT_NE(h, 0u);
    DiskCounter count;
    for (int k = 0; k < 50; ++k) {
        const std::string key = "k" + std::to_string(k);
        ASSERT_TRUE(PrfWriteProfileString(h, "Many", key.c_str(), key.c_str()));
    }
    ASSERT_TRUE(PrfWriteProfileString(h, "Many", "k7", nullptr));
    ASSERT_TRUE(PrfWriteProfileString(h, "B", nullptr, nullptr));
    ASSERT_TRUE(PrfWriteProfileString(h, "A", "k", "changed"));
    EXPECT_EQ(count.Writes(), 0u);
    EXPECT_EQ(ReadFile(file), kSmallProfile) << "nothing on disk before the close";
    EXPECT_TRUE(PrfCloseProfile(h));
    EXPECT_EQ(count.Writes(), 1u);
    EXPECT_EQ(count.Reads(), 0u);
    h = Open(file);
    ASSERT_NE(h, 0u);
    auto onDisk = os2::profile::ParseProfile(ReadFile(file));
    ASSERT_TRUE(onDisk);
    const auto* many = onDisk->FindApp("Many");
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->keys.size(), 49u);
    EXPECT_FALSE(onDisk->FindKey("Many", "k7"));
    EXPECT_FALSE(onDisk->FindApp("B"));
    EXPECT_TRUE(onDisk->FindKey("A", "n")) << "what the handle did not touch stays";
    char buf[16];
    PrfQueryProfileString(h, "A", "k", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "changed");
    PrfCloseProfile(h);
}

// Handles on one file share its pending changes: the first close of a
// handle that changed something writes them all, and a close with nothing
// left to write, or that changed nothing, writes nothing.
TEST(PrfFile, OneWriteTakesThePendingChangesOfEveryHandle) {
    struct Case {
        const char* what;
        std::function<void(HINI)> change;  // through the second handle
        uint64_t writesAtItsClose;
    } cases[] = {
        {"the second handle only reads", [](HINI) {}, 0},
        {"the second handle changed something too",
         [](HINI h) { ASSERT_TRUE(PrfWriteProfileString(h, "Second", "Key", "second")); }, 1},
        {"the second handle removed what is not there and wrote what was there",
         [](HINI h) {
             ASSERT_TRUE(PrfWriteProfileString(h, "Nothing", "Key", nullptr));
             ASSERT_TRUE(PrfWriteProfileString(h, "Nothing", nullptr, nullptr));
             ASSERT_TRUE(PrfWriteProfileString(h, "A", "k", "xy"));
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir / "RIPWELL.INI";
        WriteFile(file, kSmallProfile);
        HINI first = Open(file);
        HINI second = Open(file);
        ASSERT_NE(first, 0u);
        ASSERT_NE(second, 0u);
        DiskCounter count;
        c.change(second);
        EXPECT_TRUE(PrfCloseProfile(second));
        EXPECT_EQ(count.Writes(), c.writesAtItsClose);
        ASSERT_TRUE(PrfWriteProfileString(first, "First", "Key", "first"));
        c.change(first);
        EXPECT_TRUE(PrfCloseProfile(first));
        EXPECT_EQ(count.Writes(), c.writesAtItsClose + 1);
        // And with both closing after both changed.
        first = Open(file);
        second = Open(file);
        ASSERT_TRUE(PrfWriteProfileString(first, "First", "Again", "first"));
        c.change(second);
        EXPECT_TRUE(PrfCloseProfile(first));
        EXPECT_EQ(count.Writes(), c.writesAtItsClose + 2);
        EXPECT_TRUE(PrfCloseProfile(second)) << "its changes went with the first handle's";
        EXPECT_EQ(count.Writes(), c.writesAtItsClose + 2);
        EXPECT_EQ(count.Reads(), 0u) << "every open found the file as this process left it";
    }
}

// An open reads the file only when something else changed it since this
// process last read or wrote it.
TEST(PrfFile, AnOpenReadsTheFileOnlyWhenItChangedOnDisk) {
    TempDir dir;
    const fs::path file = dir / "RIPWELL.INI";
    HINI h = Open(file);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(PrfWriteProfileString(h, "Mine", "Key", "v1"));
    ASSERT_TRUE(PrfCloseProfile(h));
    auto openAndRead = [&](const char* app, const char* key) {
        HINI handle = Open(file);
        EXPECT_NE(handle, 0u);
        char buf[16];
        PrfQueryProfileString(handle, app, key, "<missing>", buf, sizeof buf);
        EXPECT_TRUE(PrfCloseProfile(handle));
        return std::string(buf);
    };
    struct {
        const char* what;
        std::function<void()> change;
        uint64_t reads;
        const char* mine;  // then: what Mine/Key reads
    } steps[] = {
        {"unchanged since this process wrote it", [] {}, 0, "v1"},
        {"unchanged again", [] {}, 0, "v1"},
        {"replaced by another program",
         [&] {
             WriteFile(dir / "new.tmp", kSmallProfile);
             fs::rename(dir / "new.tmp", file);
         },
         1, "<missing>"},
        {"unchanged since it was read", [] {}, 0, "<missing>"},
        {"changed in place, same size",
         [&] {
             std::vector<uint8_t> bytes = ReadFile(file);
             bytes[68] = 'a';  // "xy" of A/k
             WriteFile(file, bytes);
             // as a write long after: some file systems keep times coarser
             // than two quick writes
             struct timespec times[2] = {{0, UTIME_OMIT}, {946684800, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
         },
         1, "<missing>"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        DiskCounter count;
        EXPECT_EQ(openAndRead("Mine", "Key"), step.mine);
        EXPECT_EQ(count.Reads(), step.reads);
    }
    EXPECT_EQ(openAndRead("A", "k"), "ay") << "the change in place was read";
    // A second handle while one is open reads nothing either.
    HINI keeper = Open(file);
    DiskCounter count;
    EXPECT_EQ(openAndRead("A", "k"), "ay");
    EXPECT_EQ(count.Reads(), 0u);
    PrfCloseProfile(keeper);
}

// A close that fails takes back the changes of its own handle only; those
// of another handle stay, and are written by its close once the file can
// be written again.
TEST(PrfFile, AFailedCloseTakesBackOnlyItsOwnChanges) {
    TempDir dir;
    const fs::path file = dir / "RIPWELL.INI";
    WriteFile(file, kSmallProfile);
    HINI failing = Open(file);
    HINI other = Open(file);
    ASSERT_NE(failing, 0u);
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(PrfWriteProfileString(failing, "Failing", "Key", "lost"));
    ASSERT_TRUE(PrfWriteProfileString(other, "Other", "Key", "kept"));
    ASSERT_TRUE(PrfWriteProfileString(failing, "A", "k", "lost"));
    fs::resize_file(file, 100);  // damaged: no write may replace it
    EXPECT_FALSE(PrfCloseProfile(failing));
    EXPECT_EQ(fs::file_size(file), 100u);
    EXPECT_FALSE(ReadData(other, "Failing", "Key"));
    char buf[16];
    PrfQueryProfileString(other, "A", "k", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "xy");
    PrfQueryProfileString(other, "Other", "Key", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "kept");
    WriteFile(file, kSmallProfile);  // mended by another program
    EXPECT_TRUE(PrfCloseProfile(other));
    auto onDisk = os2::profile::ParseProfile(ReadFile(file));
    ASSERT_TRUE(onDisk);
    EXPECT_TRUE(onDisk->FindKey("Other", "Key"));
    EXPECT_FALSE(onDisk->FindApp("Failing"));
    EXPECT_EQ(onDisk->FindKey("A", "k")->value, Bytes(std::string_view("xy", 3)));
}

}  // namespace
