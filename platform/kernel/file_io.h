// The system calls that move a file's bytes (DosRead, DosWrite, DosCopy)
// come through this table, so that tests can stand a file behind it that
// fails as a real disk seldom does and never on demand: writes that take
// part of the bytes, none of them, or find the disk full, without root or
// a small file system of their own.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace os2::kernel {

struct FileSyscalls {
    // read(2) and write(2): the count, or -errno.
    std::function<ssize_t(int fd, void* buf, size_t count)> read;
    std::function<ssize_t(int fd, const void* buf, size_t count)> write;
};

// The table the file calls use: the host's own unless a test set another.
const FileSyscalls& FileIo();

// Makes table the one in use (null: the host's own again) and returns the
// one before. The table must outlive its use; tests set it while no other
// thread moves a file's bytes.
const FileSyscalls* SetFileSyscallsForTests(const FileSyscalls* table);

}  // namespace os2::kernel
