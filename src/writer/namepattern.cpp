// Name pattern expansion: mnemonics, cleaning, blanks and case.
#include "writer/namepattern.h"

#include <cstdio>
#include <cstring>

#include "common/ini.h"
#include "common/settings_access.h"

namespace {

// A name under construction, never longer than NAME_MAX_LEN.
struct NameBuffer {
    char text[NAME_BUFFER_SIZE];
    ULONG length;
};

void NameAppend(NameBuffer* name, const char* text) {
    for (; text && *text && name->length < NAME_MAX_LEN; ++text) name->text[name->length++] = *text;
    name->text[name->length] = '\0';
}

// Characters that would make a name a path, a drive, a wildcard or a
// quoted text, and control characters, which file systems refuse.
bool NameIsUnsafe(char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::strchr("\\?*:/\"", c) != nullptr;
}

char NameUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char NameLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The names the system opens as devices, whatever extension follows.
constexpr const char* kDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",    "COM1",   "COM2",    "COM3",     "COM4",     "COM5",     "COM6",
    "COM7", "COM8", "COM9", "LPT1",   "LPT2",   "LPT3",    "LPT4",     "LPT5",     "LPT6",     "LPT7",
    "LPT8", "LPT9", "KBD$", "MOUSE$", "CLOCK$", "SCREEN$", "POINTER$", "CD-ROM2$", "TESTCFG$", "ASPIROU$",
};

// The part before the first dot, without trailing blanks, names a device.
bool NameIsDevice(const char* name) {
    std::size_t n = std::strcspn(name, ".");
    while (n > 0 && name[n - 1] == ' ') --n;
    for (const char* device : kDeviceNames) {
        if (std::strlen(device) != n) continue;
        std::size_t i = 0;
        while (i < n && NameUpper(name[i]) == device[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

struct NameValues {
    const char* artist;
    const char* discTitle;
    const char* discId;
    const char* trackNumber;
    const char* songTitle;
};

// True when letter is a mnemonic of the mode; *value is its text (none
// counts as empty).
bool NameMnemonic(char letter, ULONG fileMode, const NameValues& v, const char** value) {
    switch (NameLower(letter)) {
        case 'a':
            *value = v.artist;
            return true;
        case 't':
            *value = v.discTitle;
            return true;
        case 'c':
            *value = v.discId;
            return true;
        case 'n':
            *value = v.trackNumber;
            return fileMode != 0;
        case 's':
            *value = v.songTitle;
            return fileMode != 0;
        default:
            return false;
    }
}

}  // namespace

void NameExpandPattern(const char* pattern, ULONG trackNumber, const char* songTitle, const char* discTitle,
                       const char* artist, ULONG fileMode, char* out, ULONG discId) {
    HINI hini = IniOpen(INI_FILE_NAME);
    char replaceWith[NAME_BUFFER_SIZE] = "";
    SettingReadText(hini, SK_FILES2_REPLACEWITH, replaceWith);
    LONG replace = SettingNumber(hini, SK_FILES2_REPLACE);

    char id[16];
    std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(discId));
    char number[16];
    std::snprintf(number, sizeof number, "%02u", static_cast<unsigned>(trackNumber));

    // Expansion.
    const NameValues values = {artist, discTitle, id, number, songTitle};
    NameBuffer name = {"", 0};
    for (const char* p = pattern ? pattern : ""; *p && name.length < NAME_MAX_LEN; ++p) {
        const char* value = nullptr;
        if (*p == '%' && NameMnemonic(p[1], fileMode, values, &value)) {
            NameAppend(&name, value);
            ++p;
        } else {
            const char one[2] = {*p, '\0'};
            NameAppend(&name, one);
        }
    }

    // Cleaning, in one walk: a removed blank lets the next character be
    // examined in its place, and the replacement is cleaned like any other
    // character, so it cannot bring back a separator.
    char replacement = replaceWith[0];
    if (NameIsUnsafe(replacement) && replacement != '\0') replacement = '_';
    ULONG kept = 0;
    for (ULONG i = 0; i < name.length; ++i) {
        char c = name.text[i];
        if (NameIsUnsafe(c)) {
            c = '_';
        } else if (replace == 1 && c == ' ') {
            if (replacement == '\0') continue;
            c = replacement;
        }
        name.text[kept++] = c;
    }
    name.length = kept;
    name.text[kept] = '\0';

    // Dots and blanks at either end would make "." or "..", a hidden name
    // or one the file system trims on its own.
    ULONG first = 0;
    while (first < name.length && (name.text[first] == '.' || name.text[first] == ' ')) ++first;
    while (name.length > first && (name.text[name.length - 1] == '.' || name.text[name.length - 1] == ' '))
        --name.length;
    std::memmove(name.text, name.text + first, name.length - first);
    name.length -= first;
    name.text[name.length] = '\0';

    if (name.length == 0) {
        NameAppend(&name, fileMode ? number : "_");
    } else if (NameIsDevice(name.text)) {
        NameBuffer safe = {"_", 1};
        NameAppend(&safe, name.text);
        name = safe;
    }

    LONG caseChoice = SettingNumber(hini, fileMode ? SK_FILES2_FILESCASE : SK_FILES2_DIRSCASE);
    // Either group's ids name a case, whichever key holds them.
    bool lower = caseChoice == FILESCASE_LOWER || caseChoice == DIRSCASE_LOWER;
    bool upper = caseChoice == FILESCASE_UPPER || caseChoice == DIRSCASE_UPPER;
    for (ULONG i = 0; i < name.length; ++i) {
        if (lower) name.text[i] = NameLower(name.text[i]);
        if (upper) name.text[i] = NameUpper(name.text[i]);
    }

    std::memcpy(out, name.text, name.length + 1);
    IniClose(hini);
}
