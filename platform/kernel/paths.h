// The OS/2 drive-and-path model on Linux.
//
// C: is the Linux root: "C:\home\me\x.wav" is "/home/me/x.wav". A path
// without a drive is relative to the current directory ("RIPWELL.INI"),
// one that starts with a backslash is from the root of C:. The CD drives
// are E: onward and have no files. Texts are in the process code page
// (ISO-8859-1) and are converted to UTF-8 here; a UTF-8 character that
// has no ISO-8859-1 form comes back as "?" from Utf8ToLatin1, and a path
// holding one has no OS/2 form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "os2/types.h"

namespace os2::kernel {

// The Linux path of an OS/2 path, or nullopt (with *err set to the OS/2
// error, e.g. ERROR_INVALID_DRIVE or ERROR_FILENAME_EXCED_RANGE) when it
// names no file of this system.
std::optional<std::string> MapPathToLinux(std::string_view os2Path, APIRET* err = nullptr);
// The OS/2 form of a Linux path ("/tmp/a b" -> "C:\tmp\a b"), or nullopt
// for a path that no OS/2 path names: one with a backslash in a name
// (which would read as a separator), with bytes that are not UTF-8, or
// with a character outside ISO-8859-1. Each of those would come back as
// another path, so it is refused rather than shown changed.
std::optional<std::string> MapPathFromLinux(std::string_view linuxPath);

// ISO-8859-1 <-> UTF-8. Utf8ToLatin1 gives "?" for what has no
// ISO-8859-1 form (a character beyond it, a byte that is not UTF-8);
// Utf8ToLatin1Exact gives nullopt then.
std::string Latin1ToUtf8(std::string_view latin1);
std::string Utf8ToLatin1(std::string_view utf8);
std::optional<std::string> Utf8ToLatin1Exact(std::string_view utf8);

// Drive letter of a "X:" name (upper case), or 0.
char DriveLetterOf(std::string_view name);

}  // namespace os2::kernel
