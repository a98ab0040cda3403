// OS/2 path functions: backslash separators and drive letters ("D:\x").
#pragma once

#include "os2/types.h"

// Size of a path buffer as the program uses them (259 characters and a NUL).
inline constexpr ULONG PATH_BUFFER_SIZE = 260;

// Writes the current drive and directory ("D:\dir", "D:\" in the root)
// into dest, which holds at least PATH_BUFFER_SIZE bytes. Returns 0 or
// the platform's code; dest is untouched when the drive is unknown.
APIRET PathQueryCurrentDir(char* dest);
// Copies the part after the last backslash (or the whole path) into dest,
// cut to size - 1 characters. Returns 1.
ULONG PathCopyBaseName(const char* path, char* dest, ULONG size);
// Removes the last path component and its backslash ("D:\a.wav" -> "D:").
void PathStripFileName(char* path);
// Removes one trailing backslash.
void PathStripTrailingSlash(char* path);
// 1 when the file can be opened for binary reading, else 0.
ULONG PathIsReadable(const char* path);
