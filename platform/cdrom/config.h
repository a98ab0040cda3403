// The drive list of OS2_CDROM (syntax in cdrom_control.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cdrom/drive.h"

namespace os2::cdrom {

struct DriveConfig {
    char letter = 0;
    std::string backend;  // "image", "linux"
    std::string target;   // cue sheet or device path
    DriveOptions options;
};

// "" and "none" give no drive. On failure *err names the entry and why.
bool ParseDriveSpec(std::string_view spec, std::vector<DriveConfig>* out, std::string* err);

// Drives when OS2_CDROM is not set: every /dev/srN found under devDir (in
// the order of N) as a linux drive, else the demo disc when it exists.
std::vector<DriveConfig> DefaultDrives(const std::string& devDir, const std::string& demoCue);

}  // namespace os2::cdrom
