// The directory search of DosFindFirst as a whole list, for the platform's
// own dialogs (the file dialog, the directory chooser), which read every
// entry at once (defined in find.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "os2/dosfile.h"

namespace os2::kernel {

struct FoundEntry {
    std::string name;  // ISO-8859-1, as the program sees it
    FILESTATUS3 status{};
};

// The entries of spec's directory that match its last part ('*' any run,
// '?' one character, letters without regard to case; "*.*" also takes
// names without a dot) and the attributes (DosFindFirst's flAttribute:
// hidden, system and directory entries only where it names them, the
// MUST_HAVE_* bits required). "." and ".." come first (not in the root),
// then the names without regard to case. A name that no OS/2 path gives is
// left out, and so is a link that leads nowhere; a link counts as what it
// leads to. ERROR_PATH_NOT_FOUND (and the like) when the directory cannot
// be read (and *out is empty).
APIRET FindEntries(std::string_view spec, ULONG flAttribute, std::vector<FoundEntry>* out);

}  // namespace os2::kernel
