// The process-wide table of file handles. A handle is a small number (0, 1
// and 2 are standard input, output and error, as on OS/2); it names either
// a Linux file descriptor or an open device. Calls on a handle hold a
// reference to its entry, so a DosClose from another thread never pulls
// the descriptor out from under a running DosRead.
#pragma once

#include <memory>
#include <string>

#include "kernel/device.h"
#include "os2/types.h"

namespace os2::kernel {

struct OpenFile {
    int fd = -1;                     // Linux descriptor, or -1 for a device
    bool ownsFd = true;              // false for the standard handles
    std::unique_ptr<Device> device;  // set for device opens
    std::string linuxPath;           // what was opened (empty for devices)

    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();
};

// Enters file and returns its handle, or 0 when the table is full.
HFILE HandleAdd(std::shared_ptr<OpenFile> file);
// The entry of h, or null for a handle that is not open.
std::shared_ptr<OpenFile> HandleFind(HFILE h);
// Takes h out of the table; the entry closes when its last user lets go.
std::shared_ptr<OpenFile> HandleRemove(HFILE h);

}  // namespace os2::kernel
