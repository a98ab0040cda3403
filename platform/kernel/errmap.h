// The one translation of Linux errno values into OS/2 return codes.
#pragma once

#include <string>

#include "os2/types.h"

namespace os2::kernel {

// The OS/2 code for errno value err (see README.md for the table).
APIRET ErrnoToOs2(int err);
// ENOENT means "file not found" when the directory exists and "path not
// found" when it does not; this tells the two apart for linuxPath.
APIRET MissingPathError(const std::string& linuxPath);

}  // namespace os2::kernel
