// The ID3v1 tag: filling from the "ID3" settings and the 128-byte block.
#include "writer/id3tag.h"

#include <cstdio>
#include <cstring>

#include "common/ini.h"
#include "common/settings_access.h"
#include "os2/dosfile.h"

namespace {

// Copies at most ID3_TEXT_LEN characters of text into a field.
void Id3CopyText(char* field, const char* text) {
    std::size_t n = std::strlen(text);
    if (n > ID3_TEXT_LEN) n = ID3_TEXT_LEN;
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// The option of one field: the given text (its own option, or the option
// missing, whose default it is), the pattern, or nothing for any other
// value.
void Id3FillField(HINI hini, char* field, const char* given, const SettingKey& option, LONG takeGiven,
                  LONG takePattern, const SettingKey& pattern) {
    LONG choice = SettingNumber(hini, option);
    if (choice == takeGiven) {
        Id3CopyText(field, given);
    } else if (choice == takePattern) {
        char text[ID3_PATTERN_LEN + 1] = "";
        if (SettingReadText(hini, pattern, text) > 0) Id3CopyText(field, text);
    }
}

// A field of the block: the text padded with blanks, without terminator.
void Id3PutField(char* dest, const char* text, ULONG width) {
    char padded[ID3_TEXT_LEN + 1];
    const void* end = std::memchr(text, '\0', width);
    std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : width;
    std::memcpy(padded, text, n);
    padded[n] = '\0';
    Id3PadField(padded, width);
    std::memcpy(dest, padded, width);
}

}  // namespace

void Id3ResetTag(Id3Tag* tag) {
    tag->ready = 0;
    tag->title[0] = tag->artist[0] = tag->album[0] = tag->year[0] = tag->comment[0] = '\0';
    tag->genre = ID3_GENRE_NONE;
}

void Id3FillFromSettings(Id3Tag* tag, const char* songTitle, const char* artist, const char* album, LONG year,
                         LONG genre) {
    HINI hini = IniOpen(INI_FILE_NAME);
    Id3ResetTag(tag);
    if (songTitle)
        Id3FillField(hini, tag->title, songTitle, SK_ID3_TITLEOPTION, ID3_TITLE_CDDB, ID3_TITLE_PATTERN,
                     SK_ID3_TITLEPATTERN);
    if (artist)
        Id3FillField(hini, tag->artist, artist, SK_ID3_ARTISTOPTION, ID3_ARTIST_REQUEST, ID3_ARTIST_PATTERN,
                     SK_ID3_ARTISTPATTERN);
    if (album)
        Id3FillField(hini, tag->album, album, SK_ID3_ALBUMOPTION, ID3_ALBUM_REQUEST, ID3_ALBUM_PATTERN,
                     SK_ID3_ALBUMPATTERN);
    // Four characters hold the years 1 to 9999; anything else is no year
    // rather than a text that would not fit its field.
    if (year >= 1 && year <= 9999) std::snprintf(tag->year, sizeof tag->year, "%4d", static_cast<int>(year));

    // Only the pattern choice fills the comment, and only when it is stored.
    if (SettingNumber(hini, SK_ID3_COMMENTOPTION) == ID3_COMMENT_PATTERN) {
        char text[ID3_PATTERN_LEN + 1] = "";
        if (SettingReadText(hini, SK_ID3_COMMENTPATTERN, text) > 0) Id3CopyText(tag->comment, text);
    }
    if (genre >= 0 && genre < ID3_GENRE_NONE) tag->genre = static_cast<BYTE>(genre);
    IniClose(hini);
    Id3BuildTag(tag);
}

void Id3BuildTag(Id3Tag* tag) {
    Id3v1Block b;
    std::memcpy(b.magic, "TAG", 3);
    Id3PutField(b.title, tag->title, ID3_TEXT_LEN);
    Id3PutField(b.artist, tag->artist, ID3_TEXT_LEN);
    Id3PutField(b.album, tag->album, ID3_TEXT_LEN);
    Id3PutField(b.year, tag->year, ID3_YEAR_LEN);
    Id3PutField(b.comment, tag->comment, ID3_TEXT_LEN);
    b.genre = tag->genre;
    std::memcpy(tag->block, &b, sizeof b);
    tag->ready = 1;
}

LONG Id3WriteTag(HFILE file, const Id3Tag* tag) {
    if (!tag->ready) return -1;
    ULONG written = 0;
    APIRET rc = DosWrite(file, tag->block, ID3_BLOCK_SIZE, &written);
    // A block that did not reach the file whole is no tag: a full disk
    // may take part of it without an error.
    if (rc == NO_ERROR && written != ID3_BLOCK_SIZE) rc = ERROR_DISK_FULL;
    return rc != NO_ERROR ? static_cast<LONG>(rc) : 0;
}

char* Id3PadField(char* text, ULONG width) {
    std::size_t n = std::strlen(text);
    if (n < width) {
        std::memset(text + n, ' ', width - n);
        text[width] = '\0';
    }
    return text;
}
