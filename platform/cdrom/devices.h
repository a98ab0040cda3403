// The names the driver stand-in answers to as the kernel sees them: a
// device for each drive letter, the device manager "CD-ROM2$", "TESTCFG$",
// the ASPI router "aspirou$" (aspi.cpp) and the unit requests of category
// 08h sent by drive unit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace os2::cdrom {

// Makes the letters of the drive table the kernel's drive devices (a
// letter that is no longer a drive is dropped) and, the first time,
// registers the driver's other names.
void PublishDrives();

// Faults of the device manager that tests set (cdrom_control.h).
struct ManagerFaults {
    bool managerAbsent = false;  // "CD-ROM2$" cannot be opened
    bool testcfgAbsent = false;  // "TESTCFG$" cannot be opened
    std::optional<uint16_t> reportedCount;
};
void ChangeManagerFaults(const std::function<void(ManagerFaults&)>& change);

}  // namespace os2::cdrom
