// Test support: a character device for tests of what is no regular file,
// and the check that the machine's /dev/null is the device the suite takes
// it for.
//
// A test never hands "/dev/null" itself to a call that creates a missing
// file: on a machine where /dev/null is missing for a moment, a run as root
// would leave a regular file there. It takes a null device node of its own
// instead, or the one the machine has, held open so that its name cannot
// come to mean another file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace rwtest {

inline bool IsCharDevice(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Fails the test, naming the machine, when /dev/null is no character
// device; a test that starts a program with /dev/null as its input checks
// it first.
inline ::testing::AssertionResult DevNullIsADevice() {
    if (IsCharDevice("/dev/null")) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "/dev/null is no character device: this machine is broken";
}

// The null device under a path of the test's own: a node made in dir
// where the process may make one and dir's file system honours devices,
// else the machine's /dev/null held open and named through /proc/self/fd.
// path() is empty when neither can be had; why() then says why.
class NullDevice {
  public:
    explicit NullDevice(const std::filesystem::path& dir) {
        const std::filesystem::path node = dir / "null";
        struct statvfs fs {};
        if (::statvfs(dir.c_str(), &fs) == 0 && (fs.f_flag & ST_NODEV) == 0 &&
            ::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0) {
            path_ = node;
            return;
        }
        fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC | O_NOCTTY);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISCHR(st.st_mode)) {
            why_ = "/dev/null is no character device: this machine is broken";
            return;
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~NullDevice() {
        if (fd_ >= 0) ::close(fd_);
    }
    NullDevice(const NullDevice&) = delete;
    NullDevice& operator=(const NullDevice&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::string& why() const { return why_; }

  private:
    std::filesystem::path path_;
    std::string why_;
    int fd_ = -1;
};

}  // namespace rwtest
