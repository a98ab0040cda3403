// The one translation of Linux errno values into OS/2 return codes.
#pragma once

#include <string>
#include <string_view>

#include "os2/types.h"

namespace os2::kernel {

// The OS/2 code for errno value err (see README.md for the table). Given
// where (the call, "DosRead"), a code that loses the reason
// (ERROR_GEN_FAILURE, which stands for EIO and for every errno without an
// entry) also writes where, the Linux path and the reason to standard
// error; callers that report for themselves leave where out.
APIRET ErrnoToOs2(int err, std::string_view where = {}, std::string_view path = {});
// ENOENT means "file not found" when the directory exists and "path not
// found" when it does not; this tells the two apart for linuxPath.
APIRET MissingPathError(const std::string& linuxPath);

}  // namespace os2::kernel
