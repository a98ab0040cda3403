// The ID3v1 tag from the "ID3" settings, and its 128-byte block.
#include <gtest/gtest.h>

#include <cstring>

#include "os2/dosfile.h"
#include "writer_fixture.h"

using namespace wtest;

namespace {

// A setting stored in the profile before a case runs. A non-null text selects SetText and number
// is ignored; with nullptr, number goes through SetNumber.
struct Setting {
    const SettingKey* key;
    LONG number;
    const char* text;  // a text setting when given
};

// One row: what is stored and passed in, then what the block must hold. The expected texts are
// already cut to their field but not padded, since the test adds the blanks itself.
struct TagCase {
    const char* name;
    std::vector<Setting> settings;
    const char* song;
    const char* artist;
    const char* album;
    LONG year;
    LONG genre;
    // The block's fields without their padding, and the genre byte.
    std::string title, tagArtist, tagAlbum, tagYear, comment;
    // 255 stands for no genre: the cases pass -1 and 300 and expect 255, while 147 and 254 come
    // through unchanged.
    BYTE genreByte;
};

// Takes the bytes by length, because a field in the block has no terminator of its own. Padding
// therefore takes part in the comparison, and a zero byte where a blank belongs makes it fail.
std::string Field(const Id3Tag& tag, size_t offset, size_t size) {
    return std::string(reinterpret_cast<const char*>(tag.block) + offset, size);
}
// The text must not be longer than size: the subtraction is unsigned and would wrap to a huge
// count. The year 999 is expected as " 999", which already fills its four characters, so nothing
// is added.
std::string Padded(const std::string& s, size_t size) {
    return s + std::string(size - s.size(), ' ');
}

TEST_F(WriterTest, TheTagTakesTheTracksTextsThePatternsOrNothing) {
    // Five characters more than the 30 of the title field, so the block ends at "Thirty-five
    // characters of song". Both strings are declared before the table because its rows keep
    // pointers into them.
    const std::string t35 = "Thirty-five characters of song name";
    const std::string p60(60, 'p');
    const TagCase cases[] = {
        {"no ID3 application",
         {},
         "Lantern",
         "Slate",
         "Stone",
         1999,
         0,
         "Lantern",
         "Slate",
         "Stone",
         "1999",
         "",
         0},
        {"a long title is cut, not padded",
         {},
         t35.c_str(),
         "a",
         "b",
         0,
         -1,
         t35.substr(0, 30),
         "a",
         "b",
         "",
         "",
         255},
        {"year 999 is right-aligned", {}, "s", "a", "b", 999, 147, "s", "a", "b", " 999", "", 147},
        {"a year beyond four characters is none", {}, "s", "a", "b", 12345, 300, "s", "a", "b", "", "", 255},
        {"a negative year is none", {}, "s", "a", "b", -5, 254, "s", "a", "b", "", "", 254},
        {"the patterns",
         {{&SK_ID3_TITLEOPTION, ID3_TITLE_PATTERN, nullptr},
          {&SK_ID3_TITLEPATTERN, 0, "Fixed %t title"},
          {&SK_ID3_ARTISTOPTION, ID3_ARTIST_PATTERN, nullptr},
          {&SK_ID3_ARTISTPATTERN, 0, "Band"},
          {&SK_ID3_ALBUMOPTION, ID3_ALBUM_PATTERN, nullptr},
          {&SK_ID3_ALBUMPATTERN, 0, "Album"},
          {&SK_ID3_COMMENTOPTION, ID3_COMMENT_PATTERN, nullptr},
          {&SK_ID3_COMMENTPATTERN, 0, "encoded using Ripwell!"}},
         "song",
         "artist",
         "album",
         2001,
         17,
         "Fixed %t title",
         "Band",
         "Album",
         "2001",
         "encoded using Ripwell!",
         17},
        {"a pattern choice with an empty pattern",
         {{&SK_ID3_TITLEOPTION, ID3_TITLE_PATTERN, nullptr}, {&SK_ID3_TITLEPATTERN, 0, ""}},
         "song",
         "a",
         "b",
         0,
         0,
         "",
         "a",
         "b",
         "",
         "",
         0},
        {"a pattern is read with 49 characters, then cut to 30",
         {{&SK_ID3_TITLEOPTION, ID3_TITLE_PATTERN, nullptr}, {&SK_ID3_TITLEPATTERN, 0, p60.c_str()}},
         "song",
         "a",
         "b",
         0,
         0,
         p60.substr(0, 30),
         "a",
         "b",
         "",
         "",
         0},
        {"leave empty, and values no button has",
         {{&SK_ID3_TITLEOPTION, ID3_TITLE_EMPTY, nullptr},
          {&SK_ID3_ARTISTOPTION, ID3_ARTIST_EMPTY, nullptr},
          {&SK_ID3_ALBUMOPTION, 5, nullptr}},
         "song",
         "a",
         "b",
         0,
         0,
         "",
         "",
         "",
         "",
         "",
         0},
        {"the comment's CDDB choice gives nothing",
         {{&SK_ID3_COMMENTOPTION, ID3_COMMENT_CDDB, nullptr}, {&SK_ID3_COMMENTPATTERN, 0, "text"}},
         "s",
         "a",
         "b",
         0,
         0,
         "s",
         "a",
         "b",
         "",
         "",
         0},
        {"a comment pattern without a stored choice gives nothing",
         {{&SK_ID3_COMMENTPATTERN, 0, "text"}},
         "s",
         "a",
         "b",
         0,
         0,
         "s",
         "a",
         "b",
         "",
         "",
         0},
        {"no texts given",
         {{&SK_ID3_TITLEOPTION, ID3_TITLE_PATTERN, nullptr}, {&SK_ID3_TITLEPATTERN, 0, "Fixed"}},
         nullptr,
         nullptr,
         nullptr,
         0,
         -1,
         "",
         "",
         "",
         "",
         "",
         255},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a profile, so a setting from the case before cannot answer for
        // one that is missing. The case with a comment pattern but no stored choice depends on
        // this.
        fs::remove(dir_ / INI_FILE_NAME);
        for (const Setting& s : c.settings) {
            if (s.text)
                SetText(*s.key, s.text);
            else
                SetNumber(*s.key, s.number);
        }
        Id3Tag tag;
        // Filled with a byte that is neither a blank nor zero, so anything the call leaves unset
        // shows up below, including the terminators of title and year.
        std::memset(&tag, 0x5A, sizeof tag);
        Id3FillFromSettings(&tag, c.song, c.artist, c.album, c.year, c.genre);
        EXPECT_EQ(tag.ready, 1u);
        // The title and the year are also kept outside the block as terminated strings, without
        // padding but with the same cut: 35 characters give 30 here too.
        EXPECT_EQ(std::string(tag.title), c.title);
        EXPECT_EQ(std::string(tag.year), c.tagYear);
        // The offsets follow from the field sizes: 3 for the mark, three texts of 30, 4 for the
        // year and 30 for the comment make 127, which leaves the last of the 128 bytes for the
        // genre.
        EXPECT_EQ(Field(tag, 0, 3), "TAG");
        EXPECT_EQ(Field(tag, 3, 30), Padded(c.title, 30));
        EXPECT_EQ(Field(tag, 33, 30), Padded(c.tagArtist, 30));
        EXPECT_EQ(Field(tag, 63, 30), Padded(c.tagAlbum, 30));
        EXPECT_EQ(Field(tag, 93, 4), Padded(c.tagYear, 4));
        EXPECT_EQ(Field(tag, 97, 30), Padded(c.comment, 30));
        EXPECT_EQ(tag.block[127], c.genreByte);
    }
}

TEST_F(WriterTest, OnlyABuiltTagIsWritten) {
    HFILE file = 0;
    ULONG action = 0;
    const std::string path = rwtest::Os2PathOf(dir_ / "tag.bin");
    ASSERT_EQ(DosOpen(path.c_str(), &file, &action, 0, FILE_NORMAL, OPEN_ACTION_CREATE_IF_NEW,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr),
              0u);
    Id3Tag tag;
    Id3ResetTag(&tag);
    // A tag that was only reset is refused with -1. The size check further down shows that this
    // call also put nothing in the file, since one block is all that is found.
    EXPECT_EQ(Id3WriteTag(file, &tag), -1);
    Id3BuildTag(&tag);
    EXPECT_EQ(Id3WriteTag(file, &tag), 0);
    // Closed before reading back, because the file was opened with sharing denied to readers and
    // writers.
    DosClose(file);
    std::vector<BYTE> bytes = ReadBytes(dir_ / "tag.bin");
    ASSERT_EQ(bytes.size(), ID3_BLOCK_SIZE);
    // A tag built from no texts has blanks in every field, the year included: 3 characters of mark
    // and 124 blanks make the 127 bytes before the genre.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 127), "TAG" + std::string(124, ' '));
    EXPECT_EQ(bytes[127], ID3_GENRE_NONE);

    // Padding only lengthens: "ab" grows to the width of 4, while "abcdef" comes back whole, so
    // the width is no limit on the length. The array has room for the added blanks and the
    // terminator.
    char text[8] = "ab";
    EXPECT_EQ(std::string(Id3PadField(text, 4)), "ab  ");
    char full[8] = "abcdef";
    EXPECT_EQ(std::string(Id3PadField(full, 4)), "abcdef");
}

}  // namespace
