// The process-wide drive table of the driver stand-in.
#pragma once

#include <memory>
#include <vector>

#include "cdrom/drive.h"

namespace os2::cdrom {

// The drive of a letter (either case), or null.
std::shared_ptr<Drive> FindDrive(char letter);
// All drives in letter order.
std::vector<std::shared_ptr<Drive>> AllDrives();

}  // namespace os2::cdrom
