// The ID3v1 tag appended to every MP3 file: filled once per track on the
// PM thread from the track's texts and the "ID3" settings, read unchanged
// by the writer thread when the file ends.
//
// The block is plain ID3v1 (no track number, the comment keeps all 30
// bytes); texts are bytes of the process code page, padded with blanks.
#pragma once

#include "os2/types.h"

inline constexpr ULONG ID3_TEXT_LEN = 30;  // title, artist, album, comment
inline constexpr ULONG ID3_YEAR_LEN = 4;
inline constexpr ULONG ID3_BLOCK_SIZE = 128;
inline constexpr BYTE ID3_GENRE_NONE = 255;
// Patterns of the "ID3" settings are read with this many characters at most.
inline constexpr ULONG ID3_PATTERN_LEN = 49;

struct Id3Tag {
    ULONG ready;  // 1 once the block is built
    char title[ID3_TEXT_LEN + 1];
    char artist[ID3_TEXT_LEN + 1];
    char album[ID3_TEXT_LEN + 1];
    char year[ID3_YEAR_LEN + 1];
    char comment[ID3_TEXT_LEN + 1];
    BYTE block[ID3_BLOCK_SIZE];
    BYTE genre;  // ID3v1 genre number, ID3_GENRE_NONE for none
};

// The block as it stands in the file.
#pragma pack(push, 1)
struct Id3v1Block {
    char magic[3];  // "TAG"
    char title[ID3_TEXT_LEN];
    char artist[ID3_TEXT_LEN];
    char album[ID3_TEXT_LEN];
    char year[ID3_YEAR_LEN];
    char comment[ID3_TEXT_LEN];
    BYTE genre;
};
#pragma pack(pop)
static_assert(sizeof(Id3v1Block) == ID3_BLOCK_SIZE);

// Empties the five texts, sets the genre to none and `ready` to 0.
void Id3ResetTag(Id3Tag* tag);
// Resets the tag, fills it from the arguments and the "ID3" settings and
// builds the block. Any text may be none; year 0 (or one outside 1 to
// 9999) is none; genre -1 (or one outside 0 to 254) is none. Every text
// is cut to 30 characters.
void Id3FillFromSettings(Id3Tag* tag, const char* songTitle, const char* artist, const char* album, LONG year,
                         LONG genre);
// Builds the block from the fields and sets `ready`.
void Id3BuildTag(Id3Tag* tag);
// Writes the 128-byte block at the file's current position: 0 when it
// reached the file whole, -1 (nothing written) when the tag is not ready,
// else the platform's code of the failed write (112 for a short count).
LONG Id3WriteTag(HFILE file, const Id3Tag* tag);
// Appends blanks to a text shorter than width until it is that long (the
// buffer holds width + 1 bytes) and terminates it; a longer text stays.
char* Id3PadField(char* text, ULONG width);
