#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/ini.h"
#include "common/settings_keys.h"
#include "os2/prf.h"
#include "test_dirs.h"

namespace {

// Every test works on a RIPWELL.INI of its own, named by its bare name as
// the program does, so the test runs in a directory of its own.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = rwtest::FreshTestDir();
        std::filesystem::current_path(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(IniTest, NumbersArePresentOnlyWithFourBytes) {
    HINI hini = IniOpen(INI_FILE_NAME);
    ASSERT_NE(hini, 0u);
    const LONG four = -5;
    const uint16_t two = 7;
    const int64_t eight = 9;
    IniWrite(hini, "T", "four", &four, sizeof four);
    IniWrite(hini, "T", "two", &two, sizeof two);
    IniWrite(hini, "T", "eight", &eight, sizeof eight);

    struct {
        const char* key;
        LONG result;
        LONG value;
    } cases[] = {{"four", 4, -5}, {"two", 0, 0x5A5A5A5A}, {"eight", 0, 0x5A5A5A5A}, {"none", 0, 0x5A5A5A5A}};
    for (auto& c : cases) {
        LONG value = 0x5A5A5A5A;
        EXPECT_EQ(IniRead(hini, "T", c.key, &value, sizeof value, FALSE), c.result) << c.key;
        EXPECT_EQ(value, c.value) << c.key;  // untouched when missing
    }
    EXPECT_EQ(IniQuerySize(hini, "T", "two"), 2u);
    EXPECT_EQ(IniQuerySize(hini, "T", "eight"), 8u);
    EXPECT_EQ(IniQuerySize(hini, "T", "none"), 0u);
    EXPECT_TRUE(IniClose(hini));
    EXPECT_TRUE(std::filesystem::exists(dir_ / INI_FILE_NAME));
}

TEST_F(IniTest, TextsEmptyMissingDeletedAndCut) {
    HINI hini = IniOpen(INI_FILE_NAME);
    ASSERT_NE(hini, 0u);
    IniWrite(hini, "T", "nul", "", 1);          // the NUL alone: present and empty
    IniWrite(hini, "T", "gone", "x", 0);        // a profile string...
    IniWrite(hini, "T", "gone", "", 0);         // ...deleted by the empty text
    IniWrite(hini, "T", "gone2", "y", 2);       // binary text...
    IniWrite(hini, "T", "gone2", nullptr, 0);   // ...deleted by no text
    IniWrite(hini, "T", "long", "abcdefghij", 11);
    IniWrite(hini, "T", "str", "MP3", 0);

    EXPECT_EQ(IniQuerySize(hini, "T", "nul"), 1u);
    EXPECT_EQ(IniQuerySize(hini, "T", "gone"), 0u);
    EXPECT_EQ(IniQuerySize(hini, "T", "gone2"), 0u);
    EXPECT_EQ(IniQuerySize(hini, "T", "str"), 4u);  // stored with its NUL

    struct {
        const char* key;
        ULONG size;
        LONG result;
        const char* text;
    } cases[] = {
        {"nul", 16, 0, ""},  {"gone", 16, 0, ""},  {"missing", 16, 0, ""},
        {"long", 16, 10, "abcdefghij"}, {"long", 5, 4, "abcd"}, {"long", 11, 10, "abcdefghij"},
        {"str", 4, 3, "MP3"}, {"str", 3, 2, "MP"},
    };
    for (auto& c : cases) {
        char buf[16];
        std::memset(buf, 'Z', sizeof buf);
        EXPECT_EQ(IniRead(hini, "T", c.key, buf, c.size, TRUE), c.result) << c.key << " size " << c.size;
        EXPECT_STREQ(buf, c.text) << c.key << " size " << c.size;
        for (ULONG i = c.size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 'Z') << c.key;
    }
    IniClose(hini);

    // what was written is on disk for the next open
    hini = IniOpen(INI_FILE_NAME);
    char buf[16];
    EXPECT_EQ(IniRead(hini, "T", "long", buf, sizeof buf, TRUE), 10);
    IniClose(hini);
}

TEST_F(IniTest, HandleZeroTouchesNothing) {
    char text[8];
    std::memset(text, 'Z', sizeof text);
    EXPECT_EQ(IniRead(0, "T", "k", text, sizeof text, TRUE), 0);
    EXPECT_STREQ(text, "");
    LONG value = 42;
    EXPECT_EQ(IniRead(0, "T", "k", &value, sizeof value, FALSE), 0);
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(IniWrite(0, "T", "k", &value, sizeof value));
    EXPECT_FALSE(IniClose(0));
    EXPECT_EQ(IniQuerySize(0, "T", "k"), 0u);
}

TEST_F(IniTest, DamagedProfileCannotBeOpened) {
    std::ofstream(dir_ / INI_FILE_NAME, std::ios::binary) << "this is no profile at all, just text";
    EXPECT_EQ(IniOpen(INI_FILE_NAME), 0u);
    EXPECT_EQ(IniGetSelectedDrive(INI_FILE_NAME), 0u);
}

TEST_F(IniTest, SelectedDrive) {
    EXPECT_EQ(IniGetSelectedDrive(INI_FILE_NAME), 0u);  // missing
    struct {
        LONG stored;
        ULONG size;
        ULONG drive;
    } cases[] = {{2, 4, 2u}, {-1, 4, 0xFFFFFFFFu}, {3, 2, 0u}};
    for (auto& c : cases) {
        HINI hini = IniOpen(INI_FILE_NAME);
        IniWrite(hini, SK_GENERAL_CDROM.app, SK_GENERAL_CDROM.key, &c.stored, c.size);
        IniClose(hini);
        EXPECT_EQ(IniGetSelectedDrive(INI_FILE_NAME), c.drive) << c.stored << "/" << c.size;
    }
}

}  // namespace
