// The ASPI router "aspirou$": SCSI request blocks (category 92h) over the
// same drives. Target id k is the k-th drive in letter order, on host
// adapter 0, logical unit 0.
#pragma once

#include <memory>

#include "kernel/device.h"

namespace os2::cdrom {

std::unique_ptr<kernel::Device> MakeAspiRouter();

}  // namespace os2::cdrom
