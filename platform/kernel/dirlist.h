// Listing a directory by its OS/2 path, for the platform's own dialogs
// (the directory chooser). The program itself lists nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os2/types.h"

namespace os2::kernel {

struct DirEntry {
    std::string name;  // OS/2 name (ISO-8859-1)
    bool directory = false;
};

// The entries of the directory at os2Dir, in no order, without "." and
// "..". A name that no OS/2 path names (a backslash in it, bytes that are
// not UTF-8, a character beyond ISO-8859-1) is left out: shown changed,
// it would lead elsewhere. A link counts as what it leads to. nullopt with
// *err set (ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ...) when the
// directory cannot be read.
std::optional<std::vector<DirEntry>> ListDirectory(std::string_view os2Dir, APIRET* err = nullptr);

}  // namespace os2::kernel
