/*
 * Chooses the file calls in use through one atomic pointer, which FileIo reads afresh at each
 * call.
 */
#include "kernel/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace os2::kernel {

const FileSyscalls& HostFileSyscalls() {
    static const FileSyscalls host{
        [](int fd, void* buf, size_t count) -> ssize_t {
            ssize_t n = ::read(fd, buf, count);
            // errno is folded into the result at once, before a later call can overwrite it.
            return n < 0 ? -errno : n;
        },
        [](int fd, const void* buf, size_t count) -> ssize_t {
            ssize_t n = ::write(fd, buf, count);
            return n < 0 ? -errno : n;
        },
        [](const char* path, int flags, mode_t mode) -> int {
            int fd = ::open(path, flags, mode);
            return fd < 0 ? -errno : fd;
        },
    };
    return host;
}

namespace {

// Null stands for the host's table, which is built on first use.
std::atomic<const FileSyscalls*> g_table{nullptr};

}  // namespace

const FileSyscalls& FileIo() {
    const FileSyscalls* table = g_table.load(std::memory_order_acquire);
    return table ? *table : HostFileSyscalls();
}

const FileSyscalls* SetFileSyscallsForTests(const FileSyscalls* table) {
    // The release half publishes the table's contents to FileIo's acquire load.
    return g_table.exchange(table, std::memory_order_acq_rel);
}

}  // namespace os2::kernel
