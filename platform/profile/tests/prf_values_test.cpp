// What the Prf* calls store and give back: text and binary values, the
// buffer edges, deletion, missing keys, name lists and bad handles.
#include <cstring>
#include <functional>

#include "profile/profile_format.h"
#include "profile_test_util.h"

namespace {

using namespace prftest;

// Each test gets its own directory and one open handle on a profile in it. TearDown runs before
// the members are destroyed, so the profile is closed while its directory still exists.
class PrfValues : public ::testing::Test {
  protected:
    void SetUp() override {
        hini = Open(dir / "RIPWELL.INI");
        // A fatal failure here makes gtest skip the test body, so the tests use hini without
        // checking it again.
        ASSERT_NE(hini, 0u);
    }
    void TearDown() override { PrfCloseProfile(hini); }

    TempDir dir;
    HINI hini = 0;
};

// Byte strings are std::string so that they can hold NULs. A literal with a NUL inside needs its
// length given, as in std::string("hello\0", 6), or it would be cut at the first NUL.
struct WriteCase {
    const char* what;
    bool asString;        // PrfWriteProfileString, else PrfWriteProfileData
    std::string written;  // for Data: exactly these bytes
    std::string stored;   // the bytes the profile then holds
    std::string text;     // what PrfQueryProfileString gives back
};

TEST_F(PrfValues, TextAndBinaryValuesReadBackAlike) {
    // A text query stops at the first NUL in the value. Case 5 stores 300 as 2c 01 00 00, low byte
    // first, so as text it gives the two characters 2c 01 and a length of 3. Case 4 stores no NUL
    // at all, yet the text comes back terminated and its length is also 3.
    const WriteCase cases[] = {
        /* 0 */ {"string", true, "hello", std::string("hello\0", 6), "hello"},
        /* 1 */
        {"text as binary with NUL", false, std::string("hello\0", 6), std::string("hello\0", 6), "hello"},
        /* 2 */ {"empty string keeps its NUL", true, "", std::string("\0", 1), ""},
        /* 3 */ {"single NUL as binary", false, std::string("\0", 1), std::string("\0", 1), ""},
        /* 4 */ {"binary without NUL", false, "ab", "ab", "ab"},
        /* 5 */
        {"number 300", false, std::string("\x2c\x01\0\0", 4), std::string("\x2c\x01\0\0", 4), "\x2c\x01"},
        /* 6 */ {"8-bit bytes unconverted", true, "Bj\xf6rk", std::string("Bj\xf6rk\0", 6), "Bj\xf6rk"},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(i++) + ": " + c.what);
        // The trace above has already advanced i, so case 0 uses key "k1". Each case has a key of
        // its own and can't read back the value of an earlier one.
        const std::string key = "k" + std::to_string(i);
        BOOL ok = c.asString ? PrfWriteProfileString(hini, "App", key.c_str(), c.written.c_str())
                             : PrfWriteProfileData(hini, "App", key.c_str(), c.written.data(),
                                                   static_cast<ULONG>(c.written.size()));
        ASSERT_TRUE(ok);
        auto data = ReadData(hini, "App", key.c_str());
        ASSERT_TRUE(data);
        EXPECT_EQ(std::string(data->begin(), data->end()), c.stored);
        char buf[32];
        // The filler makes a missing terminator show up in the string comparison.
        std::memset(buf, 'X', sizeof buf);
        ULONG got = PrfQueryProfileString(hini, "App", key.c_str(), "default", buf, sizeof buf);
        EXPECT_STREQ(buf, c.text.c_str());
        EXPECT_EQ(got, c.text.size() + 1) << "the length counts the NUL";
    }
}

TEST_F(PrfValues, StringQueryBufferEdges) {
    ASSERT_TRUE(PrfWriteProfileString(hini, "App", "Key", "abcd"));
    // "abcd" takes 5 bytes with its NUL. A buffer of 4 gets "abc" and a NUL, and the result is 4:
    // the bytes put in the buffer, not the bytes the whole value needs.
    struct {
        ULONG size;
        const char* text;
        ULONG result;
    } cases[] = {
        /* 0 roomy */ {8, "abcd", 5},
        /* 1 exact fit */ {5, "abcd", 5},
        /* 2 one too small */ {4, "abc", 4},
        /* 3 room for the NUL only */ {1, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        char buf[16];
        std::memset(buf, 'X', sizeof buf);
        EXPECT_EQ(PrfQueryProfileString(hini, "App", "Key", "", buf, c.size), c.result);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(buf[c.size], 'X') << "nothing written past the buffer";
    }
    // With size 0 there is no room even for the NUL, so nothing is written and the result is 0.
    char buf[4] = {'X', 'X', 'X', 'X'};
    EXPECT_EQ(PrfQueryProfileString(hini, "App", "Key", "", buf, 0), 0u);
    EXPECT_EQ(buf[0], 'X');
}

TEST_F(PrfValues, MissingKeyGivesTheDefault) {
    ASSERT_TRUE(PrfWriteProfileString(hini, "App", "Key", "value"));
    // A default is copied under the same rules as a stored value: "defaults" in 4 bytes becomes
    // "def" and a NUL, result 4. A null default counts as the empty string, result 1.
    struct {
        const char* app;
        const char* key;
        const char* dflt;
        ULONG size;
        const char* text;
    } cases[] = {
        /* 0 missing key */ {"App", "Other", "dflt", 16, "dflt"},
        /* 1 missing app */ {"Nope", "Key", "dflt", 16, "dflt"},
        /* 2 null default */ {"App", "Other", nullptr, 16, ""},
        /* 3 default cut */ {"App", "Other", "defaults", 4, "def"},
        /* 4 case counts */ {"app", "key", "dflt", 16, "dflt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.app) + "/" + c.key);
        char buf[16];
        EXPECT_EQ(PrfQueryProfileString(hini, c.app, c.key, c.dflt, buf, c.size), std::strlen(c.text) + 1);
        EXPECT_STREQ(buf, c.text);
    }
    // The size starts at 7 so that the 0 checked below must have come from the failed call. The
    // data query likewise sets its length to 0 but leaves the buffer alone.
    ULONG size = 7;
    EXPECT_FALSE(PrfQueryProfileSize(hini, "App", "Other", &size));
    EXPECT_EQ(size, 0u);
    char data[4] = {'X', 'X', 'X', 'X'};
    ULONG len = sizeof data;
    EXPECT_FALSE(PrfQueryProfileData(hini, "App", "Other", data, &len));
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(data[0], 'X');
}

TEST_F(PrfValues, DataQueryBufferEdges) {
    const uint8_t value[4] = {1, 2, 3, 4};
    ASSERT_TRUE(PrfWriteProfileData(hini, "App", "Num", value, 4));
    // The length goes in as the room in the buffer and comes out as the bytes copied. A buffer of
    // 3 fails, yet the first 3 bytes are still copied and counted.
    struct {
        ULONG len;
        BOOL ok;
        ULONG copied;
    } cases[] = {{8, TRUE, 4}, {4, TRUE, 4}, {3, FALSE, 3}, {0, FALSE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("buffer " + std::to_string(c.len));
        uint8_t buf[8];
        std::memset(buf, 0xEE, sizeof buf);
        ULONG len = c.len;
        EXPECT_EQ(PrfQueryProfileData(hini, "App", "Num", buf, &len), c.ok);
        EXPECT_EQ(len, c.copied);
        EXPECT_EQ(std::memcmp(buf, value, c.copied), 0);
        // The byte after the copied ones must keep its filler. The largest copy is 4 bytes, so
        // this index stays inside the 8-byte buffer.
        EXPECT_EQ(buf[c.copied], 0xEE);
    }
}

TEST_F(PrfValues, Deletion) {
    // Run before each case to put back what the previous one removed. Keys that are still there
    // are simply written again.
    auto fill = [this] {
        ASSERT_TRUE(PrfWriteProfileString(hini, "A", "one", "1"));
        ASSERT_TRUE(PrfWriteProfileString(hini, "A", "two", "2"));
        ASSERT_TRUE(PrfWriteProfileString(hini, "B", "three", "3"));
    };
    // A null value or a data length of 0 removes the key, so these calls can't store a value of no
    // bytes. A null key removes the whole application, whatever the value. Removing a key that
    // isn't there still returns TRUE.
    struct {
        const char* what;
        std::function<BOOL(HINI)> remove;
        bool oneLeft, twoLeft;
    } cases[] = {
        {"null text", [](HINI h) { return PrfWriteProfileString(h, "A", "one", nullptr); }, false, true},
        {"data length 0", [](HINI h) { return PrfWriteProfileData(h, "A", "one", "x", 0); }, false, true},
        {"null data", [](HINI h) { return PrfWriteProfileData(h, "A", "one", nullptr, 5); }, false, true},
        {"null key (string)", [](HINI h) { return PrfWriteProfileString(h, "A", nullptr, "x"); }, false,
         false},
        {"null key (data)", [](HINI h) { return PrfWriteProfileData(h, "A", nullptr, "x", 1); }, false,
         false},
        {"missing key", [](HINI h) { return PrfWriteProfileString(h, "A", "none", nullptr); }, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        EXPECT_TRUE(c.remove(hini));
        EXPECT_EQ(ReadData(hini, "A", "one").has_value(), c.oneLeft);
        EXPECT_EQ(ReadData(hini, "A", "two").has_value(), c.twoLeft);
        EXPECT_TRUE(ReadData(hini, "B", "three")) << "another application is not touched";
    }
}

// The name lists of a null application or key.
std::string List(HINI h, const char* app) {
    ULONG size = 0;
    // A failed query gets a marker of its own, since an empty list is a successful answer of one
    // NUL.
    if (!PrfQueryProfileSize(h, app, nullptr, &size)) return "<none>";
    std::string buf(size, 'X');
    ULONG len = size;
    EXPECT_TRUE(PrfQueryProfileData(h, app, nullptr, buf.data(), &len));
    // The whole buffer is returned, NULs included, so callers compare the exact bytes of the list.
    return buf;
}

TEST_F(PrfValues, NameListsAndTheLastKeyTakingItsApplication) {
    EXPECT_EQ(List(hini, nullptr), std::string("\0", 1)) << "an empty profile lists no application";
    ASSERT_TRUE(PrfWriteProfileString(hini, "General", "Format", "MP3"));
    ASSERT_TRUE(PrfWriteProfileString(hini, "General", "Bitrate", "128"));
    ASSERT_TRUE(PrfWriteProfileString(hini, "View", "Mode", "720"));
    // Each name ends in a NUL and one more NUL ends the list: 7 + 1 + 4 + 1 + 1 = 14 bytes. Names
    // come in the order they were first written.
    EXPECT_EQ(List(hini, nullptr), std::string("General\0View\0\0", 14));
    EXPECT_EQ(List(hini, "General"), std::string("Format\0Bitrate\0\0", 16));
    EXPECT_EQ(List(hini, "Missing"), "<none>");

    // "Mode" is the only key of "View", so removing it must take "View" out of the application
    // list too.
    ASSERT_TRUE(PrfWriteProfileString(hini, "View", "Mode", nullptr));
    EXPECT_EQ(List(hini, nullptr), std::string("General\0\0", 9));
    EXPECT_EQ(List(hini, "View"), "<none>");
}

TEST_F(PrfValues, Int) {
    // Leading blanks are skipped and reading stops at the first character that isn't a digit, so "
    // 42x" gives 42. Text without a number gives 0, not the default of 7, which is for missing
    // keys only. A number too large is held at INT32_MAX.
    struct {
        const char* stored;
        LONG result;
    } cases[] = {{"123", 123}, {"-5", -5}, {"  42x", 42}, {"abc", 0}, {"", 0}, {"99999999999", INT32_MAX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(PrfWriteProfileString(hini, "App", "N", c.stored));
        EXPECT_EQ(PrfQueryProfileInt(hini, "App", "N", 7), c.result);
    }
    EXPECT_EQ(PrfQueryProfileInt(hini, "App", "Missing", 7), 7);
}

TEST_F(PrfValues, LengthLimits) {
    // 65535 is the largest length that fits the 16-bit length fields of a key record. The refused
    // write comes first, so the check after it shows that it left no key behind.
    std::vector<uint8_t> big(65536, 'a');
    EXPECT_FALSE(PrfWriteProfileData(hini, "App", "Big", big.data(), 65536));
    EXPECT_FALSE(ReadData(hini, "App", "Big"));
    EXPECT_TRUE(PrfWriteProfileData(hini, "App", "Big", big.data(), 65535));
    auto data = ReadData(hini, "App", "Big");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 65535u);
    EXPECT_FALSE(PrfWriteProfileString(hini, nullptr, "Key", "x")) << "a value needs an application";
}

TEST_F(PrfValues, HandlesThatAreNotOpen) {
    HINI closed = Open(dir / "OTHER.INI");
    ASSERT_NE(closed, 0u);
    ASSERT_TRUE(PrfCloseProfile(closed));
    // Zero, a handle already closed and a number that was never opened must all be refused alike.
    for (HINI bad : {HINI(0), closed, HINI(123456)}) {
        SCOPED_TRACE(bad);
        char buf[8] = "XXXXXXX";
        ULONG len = sizeof buf;
        EXPECT_FALSE(PrfCloseProfile(bad));
        // A bad handle isn't treated like a missing key: the result is 0 and the buffer is
        // emptied, without the default "d". The integer query below does return its default.
        EXPECT_EQ(PrfQueryProfileString(bad, "A", "K", "d", buf, sizeof buf), 0u);
        EXPECT_STREQ(buf, "");
        EXPECT_EQ(PrfQueryProfileInt(bad, "A", "K", 9), 9);
        EXPECT_FALSE(PrfQueryProfileSize(bad, "A", "K", &len));
        EXPECT_FALSE(PrfQueryProfileData(bad, "A", "K", buf, &len));
        EXPECT_FALSE(PrfWriteProfileData(bad, "A", "K", "x", 1));
        EXPECT_FALSE(PrfWriteProfileString(bad, "A", "K", "x"));
    }
    EXPECT_FALSE(PrfQueryProfileSize(hini, "A", "K", nullptr));
}

TEST(PrfSystemProfiles, LiveUnderTheConfigDirectoryAndStayOpen) {
    TempDir dir;
    // The system profiles are found through this variable, so it must be set before the first call
    // that uses one of their handles.
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1), 0);
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "App", "Key", "user"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "App", "Key", "system"));
    // Never closed, they are written at once.
    for (const char* name : {"OS2.INI", "OS2SYS.INI"}) {
        // Parsing the file directly bypasses the Prf* calls, which could answer from memory.
        auto onDisk = os2::profile::ParseProfile(ReadFile(dir / "ripwell-os2" / name));
        ASSERT_TRUE(onDisk) << name;
        EXPECT_TRUE(onDisk->FindKey("App", "Key")) << name;
    }
    // Closing a system handle is refused and the handle goes on working: the query below gives 5,
    // "user" and its NUL.
    EXPECT_FALSE(PrfCloseProfile(HINI_USERPROFILE));
    char buf[16];
    EXPECT_EQ(PrfQueryProfileString(HINI_USERPROFILE, "App", "Key", "", buf, sizeof buf), 5u);
    // The same file opened by its path gives a handle that sees what was written through the
    // system handle.
    HINI h = Open(dir / "ripwell-os2" / "OS2SYS.INI");
    ASSERT_NE(h, 0u);
    EXPECT_EQ(PrfQueryProfileString(h, "App", "Key", "", buf, sizeof buf), 7u);
    EXPECT_STREQ(buf, "system");
    PrfCloseProfile(h);
    EXPECT_TRUE(fs::exists(dir / "ripwell-os2" / "OS2.INI"));
}

}  // namespace
