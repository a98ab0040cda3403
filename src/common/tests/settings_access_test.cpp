// The typed front end of the profile: a number counts only as its four
// bytes and within its key's range, a missing one takes the reader's
// default, and a text is written in its key's form and read within the
// buffer it is read into.
#include "common/settings_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/ini.h"
#include "support/testdir.h"

namespace {

class SettingsAccessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::current_path(rwtest::FreshTestDir("common"));
        hini_ = IniOpen(INI_FILE_NAME);
        ASSERT_NE(hini_, 0u);
    }
    void TearDown() override { IniClose(hini_); }
    HINI hini_ = 0;
};

// How a case stores its key before it is read.
enum Stored { NOTHING, NUMBER, TEXT, TWO_BYTES };

TEST_F(SettingsAccessTest, NumbersOutsideTheirRangeOrNotFourBytesAreMissing) {
    struct {
        const char* what;
        const SettingKey& key;
        Stored stored;
        LONG value;
        bool found;   // SettingFind
        LONG number;  // SettingNumber
    } cases[] = {
        {"lowest burst", SK_ADVANCED_SECBURST, NUMBER, 1, true, 1},
        {"highest burst", SK_ADVANCED_SECBURST, NUMBER, 27, true, 27},
        {"burst below", SK_ADVANCED_SECBURST, NUMBER, 0, false, 27},
        {"burst above", SK_ADVANCED_SECBURST, NUMBER, 28, false, 27},
        {"burst as text", SK_ADVANCED_SECBURST, TEXT, 12, false, 27},
        {"burst in two bytes", SK_ADVANCED_SECBURST, TWO_BYTES, 12, false, 27},
        {"no burst", SK_ADVANCED_SECBURST, NOTHING, 0, false, 27},
        {"lowest delta", SK_ADVANCED_GRABDELTA, NUMBER, -31, true, -31},
        {"delta below", SK_ADVANCED_GRABDELTA, NUMBER, -32, false, 0},
        // The loader's default, not the page's 3.
        {"no vbr quality", SK_MP3_VBRQUALITY, NOTHING, 0, false, 0},
        {"vbr quality above", SK_MP3_VBRQUALITY, NUMBER, 10, false, 0},
        {"best vbr quality", SK_MP3_VBRQUALITY, NUMBER, 9, true, 9},
        {"no minimum bitrate", SK_MP3_MINIMUMBITRATE, NOTHING, 0, false, 9},
        {"port 0", SK_CDDB_PORT, NUMBER, 0, false, 8880},
        {"port past 16 bits", SK_CDDB_PORT, NUMBER, 65536, false, 8880},
        {"highest port", SK_CDDB_PORT, NUMBER, 65535, true, 65535},
        {"no proxy port", SK_CDDB_PROXYPORT, NOTHING, 0, false, 80},
        // A key without a range takes every number: -1 is "no drive chosen".
        {"no drive chosen", SK_GENERAL_CDROM, NUMBER, -1, true, -1},
    };
    for (const auto& c : cases) {
        IniWrite(hini_, c.key.app, c.key.key, nullptr, 0);
        const std::string text = std::to_string(c.value);
        const SHORT two = SHORT(c.value);
        if (c.stored == NUMBER) SettingWriteNumber(hini_, c.key, c.value);
        if (c.stored == TEXT) IniWrite(hini_, c.key.app, c.key.key, text.c_str(), 0);
        if (c.stored == TWO_BYTES) IniWrite(hini_, c.key.app, c.key.key, &two, sizeof two);
        LONG found = 0x5A5A;
        EXPECT_EQ(SettingFind(hini_, c.key, &found) != FALSE, c.found) << c.what;
        EXPECT_EQ(found, c.found ? c.value : 0x5A5A) << c.what << ": untouched when missing";
        EXPECT_EQ(SettingNumber(hini_, c.key), c.number) << c.what;
    }
    // Without a profile every number is the reader's default.
    EXPECT_EQ(SettingNumber(0, SK_MP3_MINIMUMBITRATE), 9);
    EXPECT_EQ(SettingNumber(0, SK_ADVANCED_ENCCLASS), 1);
}

TEST_F(SettingsAccessTest, AStoredNumberOutsideItsRangeCanStillBeTold) {
    // The MP3 page checks none of its channel buttons for such a number,
    // where a missing one checks "Joint Stereo".
    SettingWriteNumber(hini_, SK_MP3_CHANNELS, 5);
    LONG value = 0;
    EXPECT_TRUE(SettingStored(hini_, SK_MP3_CHANNELS, &value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(SettingFind(hini_, SK_MP3_CHANNELS, &value));
    EXPECT_EQ(SettingNumber(hini_, SK_MP3_CHANNELS), CHANNELS_JOINT);
}

TEST_F(SettingsAccessTest, TextsAreWrittenInTheirKeysFormAndCutAtTheBuffer) {
    // A text key keeps the empty text as its NUL alone, a string key is
    // deleted by it.
    struct {
        const SettingKey& key;
        const char* text;
        ULONG size;  // what the profile then holds
    } cases[] = {
        {SK_FILES_DIRPATTERN, "%a", 3}, {SK_FILES_DIRPATTERN, "", 1},   {SK_GENERAL_FORMAT, "MP3", 4},
        {SK_GENERAL_FORMAT, "", 0},     {SK_GENERAL_BITRATE, "VBR", 4}, {SK_ID3_COMMENTPATTERN, "", 1},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SettingWriteText(hini_, c.key, "x"));
        SettingWriteText(hini_, c.key, c.text);
        EXPECT_EQ(IniQuerySize(hini_, c.key.app, c.key.key), c.size) << c.key.key << " '" << c.text << "'";
    }

    SettingWriteText(hini_, SK_FILES_FILEPATTERN, "%a - %n - %s");
    char cut[5];
    EXPECT_EQ(SettingReadText(hini_, SK_FILES_FILEPATTERN, cut), 4);
    EXPECT_STREQ(cut, "%a -");
    char whole[32];
    EXPECT_EQ(SettingReadText(hini_, SK_FILES_FILEPATTERN, whole), 12);
    EXPECT_STREQ(whole, "%a - %n - %s");
    EXPECT_EQ(SettingReadText(hini_, SK_FILES_DIRPATTERN, whole), 0);  // the NUL alone
    EXPECT_STREQ(whole, "");
    EXPECT_EQ(SettingReadText(hini_, SK_GENERAL_FORMAT, whole), 0);  // deleted
}

}  // namespace
