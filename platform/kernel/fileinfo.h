// What the file-information calls and the directory searches share: the
// level 1 record of a file from its Linux status (defined in fileinfo.cpp).
#pragma once

#include <sys/stat.h>

#include "os2/dosfile.h"

namespace os2::kernel {

// Dates (the change time stands in for the creation time), sizes and the
// read-only and directory attributes.
void FillFileStatus(const struct stat& st, FILESTATUS3* out);

}  // namespace os2::kernel
