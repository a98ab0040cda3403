/*
 * Builds, cuts and probes backslash paths in buffers the caller owns, keeping no state between
 * calls.
 */
#include "common/pathfuncs.h"

#include <cstring>

#include "os2/dosfile.h"
#include "os2/runtime.h"

APIRET PathQueryCurrentDir(char* dest) {
    ULONG disk = 0;
    ULONG logical = 0;
    APIRET rc = DosQueryCurrentDisk(&disk, &logical);
    if (rc != NO_ERROR) return rc;
    // Drives count from 1, so disk 4 gives 'D'.
    dest[0] = static_cast<char>('A' + disk - 1);
    dest[1] = ':';
    dest[2] = '\\';
    dest[3] = '\0';
    // The platform's directory text lacks drive and leading backslash, so it lands behind these
    // three characters.
    ULONG len = PATH_BUFFER_SIZE - 3;
    rc = DosQueryCurrentDir(disk, reinterpret_cast<PBYTE>(dest + 3), &len);
    if (rc != NO_ERROR) dest[3] = '\0';
    return rc;
}

ULONG PathCopyBaseName(const char* path, char* dest, ULONG size) {
    if (dest == nullptr || size == 0) return 1;
    std::memset(dest, 0, size);
    if (path == nullptr) return 1;
    const char* slash = std::strrchr(path, '\\');
    const char* base = slash ? slash + 1 : path;
    // The memset supplies the NUL that strncpy omits for a cut name.
    std::strncpy(dest, base, size - 1);
    return 1;
}

void PathStripTrailingSlash(char* path) {
    if (path == nullptr) return;
    size_t len = std::strlen(path);
    if (len > 0 && path[len - 1] == '\\') path[len - 1] = '\0';
}

void PathStripFileName(char* path) {
    if (path == nullptr) return;
    char* slash = std::strrchr(path, '\\');
    // Without a backslash the path stays whole.
    if (slash == nullptr) return;
    // "D:\x\a.wav" passes through "D:\x\" to "D:\x".
    slash[1] = '\0';
    PathStripTrailingSlash(path);
}

ULONG PathIsReadable(const char* path) {
    if (path == nullptr) return 0;
    FILE* f = Os2Fopen(path, "rb");
    if (f == nullptr) return 0;
    std::fclose(f);
    return 1;
}
