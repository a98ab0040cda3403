// Diagnostics of the platform, on standard error.
//
// Where the platform turns a Linux failure into an OS/2 return code, the
// code alone often loses the reason ("sector not found" for a drive the user
// may not open). These write one line that keeps it:
//   where: what (path): strerror(err)
// so a user who cannot open /dev/sr0 sees "cdrom: open (/dev/sr0):
// Permission denied" beside the program's own report. Lines are written
// whole (one write), so threads do not interleave within a line.
#pragma once

#include <string_view>

namespace os2::diag {

// "where: what (path): strerror(err)"; the path part is left out when path
// is empty, the strerror part when err is 0.
void HostError(std::string_view where, std::string_view what, std::string_view path, int err);

// "where: what (path)" for a failure that has no errno (a damaged file, a
// bad template).
void Problem(std::string_view where, std::string_view what, std::string_view path = {});

// Tests capture the lines here instead of standard error (nullptr: back to
// standard error). The sink is called with the line without its newline.
using Sink = void (*)(std::string_view line);
void SetSinkForTests(Sink sink);

}  // namespace os2::diag
