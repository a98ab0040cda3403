// Entries in the xmcd form and the local cache of them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cddb/cddbclient.h"
#include "cddb/netline.h"
#include "common/eafuncs.h"
#include "common/strfuncs.h"
#include "os2/dosfile.h"
#include "os2/runtime.h"

namespace {

char CddbLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool CddbEqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (CddbLower(*a) != CddbLower(*b)) return false;
    return *a == *b;
}

// The text behind prefix (compared ignoring case), or none.
const char* CddbAfterPrefix(const char* key, const char* prefix) {
    for (; *prefix; ++key, ++prefix)
        if (CddbLower(*key) != *prefix) return nullptr;
    return key;
}

// The track index behind "ttitle" or "extt": decimal digits naming 0 to
// 255; -1 for anything else (no digits, a sign, a larger number).
LONG CddbTrackIndex(const char* digits) {
    if (*digits < '0' || *digits > '9') return -1;
    LONG n = 0;
    for (; *digits >= '0' && *digits <= '9'; ++digits) {
        n = n * 10 + (*digits - '0');
        if (n >= static_cast<LONG>(CDDB_MAX_TRACKS)) return -1;
    }
    return n;
}

// Continued values are joined as they stand, as the entry format says; a
// text stops growing at CDDB_FIELD_MAX bytes.
void CddbAppendValue(char** field, const char* value, size_t length) {
    size_t have = *field ? std::strlen(*field) : 0;
    if (have >= CDDB_FIELD_MAX) return;
    if (length > CDDB_FIELD_MAX - have) length = CDDB_FIELD_MAX - have;
    auto* grown = static_cast<char*>(std::realloc(*field, have + length + 1));
    if (grown == nullptr) return;
    std::memcpy(grown + have, value, length);
    grown[have + length] = '\0';
    *field = grown;
}

// "\n", "\t" and "\\" become a line feed, a tab and a backslash.
void CddbUnescape(char* text) {
    if (text == nullptr) return;
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in == '\\' && (in[1] == 'n' || in[1] == 't' || in[1] == '\\')) {
            ++in;
            *out++ = *in == 'n' ? '\n' : (*in == 't' ? '\t' : '\\');
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
}

// A heap copy of length bytes of text, trimmed and unquoted, with its
// escapes turned (empty when nothing is left).
char* CddbTitlePart(const char* text, size_t length) {
    auto* part = static_cast<char*>(std::malloc(length + 1));
    if (part == nullptr) return nullptr;
    std::memcpy(part, text, length);
    part[length] = '\0';
    StrTrimUnquote(part);
    CddbUnescape(part);
    return part;
}

bool CddbFileExists(const char* path) {
    FILESTATUS3 info;
    return DosQueryPathInfo(path, FIL_STANDARD, &info, sizeof info) == NO_ERROR;
}

// A cache file opened for reading, or none. Anyone who can write the cache
// directory can plant names there: only a regular file that is itself the
// entry opens ("f": no link to a file elsewhere, no FIFO that would hold
// the read, no device), and only one no larger than an entry this cache
// ever writes (a huge or sparse file is none of its entries).
FILE* CddbOpenCacheFile(const char* path) {
    FILE* file = Os2Fopen(path, "rf");
    if (file == nullptr) return nullptr;
    long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (size < 0 || static_cast<unsigned long>(size) > CDDB_ENTRY_MAX_BYTES ||
        std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// Creates a cache file under a temporary name for writing: a stale file of
// that name goes first, and the new one is created new, which never
// follows a link planted at the name nor opens what stands there.
bool CddbCreateCacheFile(const char* temp, HFILE* file) {
    DosDelete(temp);
    ULONG action = 0;
    return DosOpen(temp, file, &action, 0, FILE_NORMAL,
                   OPEN_ACTION_FAIL_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                   OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr) == NO_ERROR;
}

// Puts the finished cache file of one disc id also under another, through
// a temporary name, so that no half-copied file ever carries a disc id.
// The copy is made only from an entry file of this cache, into a file the
// copy creates new (option 0 never replaces, nor follows a link); the copy
// reads the file at the source's name, never through a link that took its
// place after the check.
void CddbCopyCacheFile(CddbClient* client, ULONG fromId, ULONG toId) {
    char source[CDDB_CACHEDIR_SIZE + 16];
    char temp[CDDB_CACHEDIR_SIZE + 16];
    char target[CDDB_CACHEDIR_SIZE + 16];
    if (!CddbCachePath(client, fromId, "", source, sizeof source) ||
        !CddbCachePath(client, toId, ".new", temp, sizeof temp) ||
        !CddbCachePath(client, toId, "", target, sizeof target))
        return;
    if (CddbFileExists(target)) return;
    FILE* entry = CddbOpenCacheFile(source);
    if (entry == nullptr) return;
    std::fclose(entry);
    DosDelete(temp);
    if (DosCopy(source, temp, 0) != NO_ERROR || DosMove(temp, target) != NO_ERROR) DosDelete(temp);
}

}  // namespace

void CddbParseEntryLine(CddbClient* client, const char* line) {
    // Only a line that begins with "#" is a comment: a "#" inside a title
    // is part of it.
    if (line[0] == '#') return;
    const char* equals = std::strchr(line, '=');
    if (equals == nullptr) return;
    size_t keyLength = static_cast<size_t>(equals - line);
    if (keyLength == 0 || keyLength > 15) return;
    char key[16];
    std::memcpy(key, line, keyLength);
    key[keyLength] = '\0';
    const char* value = equals + 1;
    size_t length = std::strcspn(value, "\r\n");
    if (length > 511) length = 511;
    // An empty value still names its field: "TTITLE3=" gives track 3 an
    // empty title, which the name pattern turns into the track number.

    if (CddbEqualsNoCase(key, "dtitle")) {
        CddbAppendValue(&client->dtitle, value, length);
    } else if (CddbEqualsNoCase(key, "extd")) {
        CddbAppendValue(&client->extd, value, length);
    } else if (const char* n = CddbAfterPrefix(key, "ttitle")) {
        LONG track = CddbTrackIndex(n);
        if (track >= 0) CddbAppendValue(&client->tracks[track].title, value, length);
    } else if (const char* n = CddbAfterPrefix(key, "extt")) {
        LONG track = CddbTrackIndex(n);
        if (track >= 0) CddbAppendValue(&client->tracks[track].ext, value, length);
    }
}

void CddbFinishEntry(CddbClient* client) {
    if (const char* d = client->dtitle) {
        // Artist and title are split at " / "; a "/" without blanks around
        // it belongs to a name ("AC/DC") unless there is no " / " at all.
        const char* separator = std::strstr(d, " / ");
        size_t skip = 3;
        if (separator == nullptr) {
            separator = std::strchr(d, '/');
            skip = 1;
        }
        size_t artistLength = separator ? static_cast<size_t>(separator - d) : std::strlen(d);
        std::free(client->artist);
        std::free(client->discTitle);
        client->artist = CddbTitlePart(d, artistLength);
        client->discTitle =
            separator ? CddbTitlePart(separator + skip, std::strlen(separator + skip)) : nullptr;
        // No title: the disc is named after its artist.
        if (client->discTitle && client->discTitle[0] == '\0') {
            std::free(client->discTitle);
            client->discTitle = nullptr;
        }
        if (client->discTitle == nullptr && client->artist)
            client->discTitle = CddbTitlePart(d, artistLength);
        std::free(client->dtitle);
        client->dtitle = nullptr;
    }
    CddbUnescape(client->extd);
    for (CddbTrackText& t : client->tracks) {
        CddbUnescape(t.title);
        CddbUnescape(t.ext);
    }
}

LONG CddbCachePath(const CddbClient* client, ULONG discId, const char* suffix, char* dest, ULONG size) {
    // Without a cache directory nothing is cached: the empty name would
    // put the cache into the root of the drive.
    if (client->cacheDir[0] == '\0') return 0;
    int n = std::snprintf(dest, size, "%s\\%8x%s", client->cacheDir, static_cast<unsigned>(discId), suffix);
    return (n > 0 && static_cast<ULONG>(n) < size) ? 1 : 0;
}

char* CddbReadCacheLine(CddbClient* client, char* buffer, LONG size, FILE* file) {
    if (client->listOpen == 0) return nullptr;
    // An entry ends where the largest this cache writes would, even in a
    // file that grew after it was opened.
    long at = std::ftell(file);
    if (at > static_cast<long>(CDDB_ENTRY_MAX_BYTES)) {
        client->listOpen = 0;
        return nullptr;
    }
    // A file read as text ends its last line at its end: unlike a stream
    // from the network, nothing was cut off there.
    bool inLine = false;
    char* line = NetReadLine(
        [file, &inLine](char* c) {
            int got = std::fgetc(file);
            if (got == EOF) {
                if (std::ferror(file)) return LONG(-1);
                if (!inLine) return LONG(0);
                inLine = false;
                *c = '\n';
                return LONG(1);
            }
            *c = static_cast<char>(got);
            inLine = *c != '\n';
            return LONG(1);
        },
        buffer, size);
    if (line == nullptr || line[0] == '\0' || line[0] == '.' || ++client->listLines > CDDB_LIST_MAX_LINES) {
        client->listOpen = 0;
        return nullptr;
    }
    return line;
}

void CddbParseCacheFile(CddbClient* client, FILE* file) {
    client->listOpen = 1;
    client->listLines = 0;
    CddbClearEntry(client);
    char line[CDDB_LINE_SIZE];
    while (CddbReadCacheLine(client, line, sizeof line, file)) CddbParseEntryLine(client, line);
    CddbFinishEntry(client);
}

LONG CddbLookupCache(CddbClient* client, ULONG drive, CddbMatch* match) {
    client->listOpen = 0;
    CddbLoadCacheDir(client);
    char queryLine[2048];
    if (!CddbReadDiscInfo(client, drive, queryLine, sizeof queryLine)) return -1;
    char path[CDDB_CACHEDIR_SIZE + 16];
    if (!CddbCachePath(client, client->localDiscId, "", path, sizeof path)) return -1;
    FILE* file = CddbOpenCacheFile(path);
    if (file == nullptr) return -1;

    match->discId = client->localDiscId;
    char category[sizeof match->category];
    ULONG length = sizeof category;
    if (EaReadAscii(path, CDDB_CATEGORY_EA, category, &length) == NO_ERROR)
        std::memcpy(match->category, category, sizeof category);
    else
        match->category[0] = '\0';

    CddbParseCacheFile(client, file);
    std::fclose(file);
    return 1;
}

LONG CddbReadEntry(CddbClient* client, const char* category, ULONG discId) {
    client->listOpen = 0;
    char command[64];
    std::snprintf(command, sizeof command, "cddb read %s %08x\n", category, static_cast<unsigned>(discId));
    if (CddbSendCommand(client, command, static_cast<LONG>(std::strlen(command))) < 1) return 0;
    char line[CDDB_LINE_SIZE];
    if (!CddbReadLine(client, line, sizeof line)) return 0;

    if (std::strncmp(line, "401", 3) == 0) {
        CddbClearEntry(client);
        return 1;
    }
    if (std::strncmp(line, "402", 3) == 0 || std::strncmp(line, "403", 3) == 0 ||
        std::strncmp(line, "409", 3) == 0)
        return 0;
    if (std::strncmp(line, "210", 3) != 0) return CddbReplyClass(line);

    client->listOpen = 1;
    client->listComplete = 0;
    client->listLines = 0;
    CddbClearEntry(client);
    // The entry is written under a temporary name and takes its disc id's
    // name only once it is whole: a read that breaks off, or a program
    // that dies meanwhile, never leaves a cache file that looks complete.
    char path[CDDB_CACHEDIR_SIZE + 16];
    char temp[CDDB_CACHEDIR_SIZE + 16];
    bool caching = CddbCachePath(client, discId, "", path, sizeof path) &&
                   CddbCachePath(client, discId, ".new", temp, sizeof temp) && !CddbFileExists(path);
    HFILE file = 0;
    bool created = caching && CddbCreateCacheFile(temp, &file);
    bool writeFailed = false;
    ULONG written = 0;
    while (CddbReadListLine(client, line, sizeof line)) {
        if (created && !writeFailed) {
            ULONG length = static_cast<ULONG>(std::strlen(line));
            ULONG actual = 0;
            written += length;
            writeFailed = written > CDDB_ENTRY_MAX_BYTES ||
                          DosWrite(file, line, length, &actual) != NO_ERROR || actual != length;
        }
        CddbParseEntryLine(client, line);
    }
    bool complete = client->listComplete && !CddbIsCancelled(client);
    if (created) {
        if (complete && !writeFailed) {
            EaWriteAscii(file, CDDB_CATEGORY_EA, category);
            DosClose(file);
            if (DosMove(temp, path) != NO_ERROR) DosDelete(temp);
        } else {
            DosClose(file);
            DosDelete(temp);
        }
    }
    // The next lookup of this disc finds the entry under its own disc id.
    if (complete && discId != client->localDiscId) CddbCopyCacheFile(client, discId, client->localDiscId);
    CddbFinishEntry(client);
    return 1;
}
