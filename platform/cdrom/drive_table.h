// The process-wide drive table of the driver stand-in: one list of drives
// in letter order from E:, replaced whole by a re-configuration.
#pragma once

#include <memory>
#include <vector>

#include "cdrom/drive.h"

namespace os2::cdrom {

// The drive of a letter (either case), or null.
std::shared_ptr<Drive> FindDrive(char letter);
// All drives in letter order.
std::vector<std::shared_ptr<Drive>> AllDrives();
// Puts drives in the place of the table's drives, which are retired: a
// handle still open on one of them answers every request with "not ready".
void ReplaceDrives(std::vector<std::shared_ptr<Drive>> drives);

}  // namespace os2::cdrom
