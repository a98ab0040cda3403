// Directory and file names from the user's patterns.
//
// Mnemonics (either case): %a artist, %t disc title, %c disc id as eight
// hexadecimal digits; in file mode also %n track number (two digits at
// least) and %s song title. Any other percent sign is text.
//
// The texts come from CDDB, so whatever a server sends must give one name
// inside the output directory: characters that separate paths, name
// drives or wildcards become "_", and so do control characters and a
// replacement character that is one of them; leading and trailing dots
// and blanks are dropped; an empty name becomes the two-digit track
// number (file mode) or "_" (directory mode); a device name ("CON",
// "nul.txt", "LPT1", ...) gets a "_" in front.
#pragma once

#include "os2/types.h"

// The longest name; callers provide NAME_BUFFER_SIZE bytes.
inline constexpr ULONG NAME_MAX_LEN = 259;
inline constexpr ULONG NAME_BUFFER_SIZE = NAME_MAX_LEN + 1;

// Expands pattern into out (NAME_BUFFER_SIZE bytes) with the blank and
// case settings of "Files2", read at every call. fileMode 1 for file names,
// 0 for directory names; songTitle is needed only in file mode; any text
// may be none, which counts as empty.
void NameExpandPattern(const char* pattern, ULONG trackNumber, const char* songTitle, const char* discTitle,
                       const char* artist, ULONG fileMode, char* out, ULONG discId);
