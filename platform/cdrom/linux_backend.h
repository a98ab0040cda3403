// A real drive through the Linux CD-ROM ioctls. The system calls come in
// through a table given at construction, so tests can stand a fake drive
// behind it.
//
// Where a failure of the host becomes one of the driver's answers that no
// longer says why (a read error, a device the user may not open, a device
// that is gone), the backend writes the host's reason to standard error
// (os2::diag), once until the same kind of request works again.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cdrom/backend.h"

namespace os2::cdrom {

struct LinuxSyscalls {
    // open(2) with the given flags; a descriptor, or -errno.
    std::function<int(const std::string& path, int flags)> open;
    std::function<int(int fd)> close;
    // ioctl(2); 0 (or a non-negative answer), or -errno.
    std::function<int(int fd, unsigned long request, void* arg)> ioctl;
    // The contents of a small text file (sysfs), or nullopt.
    std::function<std::optional<std::string>(const std::string& path)> readText;
    // The path with every symbolic link resolved (realpath(3)), or nullopt.
    std::function<std::optional<std::string>(const std::string& path)> resolve;
    // Unlocks the door of a descriptor as the process ends, at exit or in
    // the handler of a fatal signal (door_guard.h): a plain function that
    // only makes system calls.
    int (*unlockAtExit)(int fd) = nullptr;
};

LinuxSyscalls RealLinuxSyscalls();

// The most frames one CDROMREADAUDIO call asks for.
constexpr uint32_t kLinuxMaxFramesPerRead = 75;

std::unique_ptr<DriveBackend> MakeLinuxBackend(const std::string& devicePath, LinuxSyscalls sys);

}  // namespace os2::cdrom
