// The system calls that move a file's bytes (DosRead, DosWrite, DosCopy)
// come through this table, so that tests can stand a file behind it that
// fails as a real disk seldom does and never on demand: writes that take
// part of the bytes, none of them, or find the disk full, without root or
// a small file system of their own. The opens of DosOpen and DosCopy come
// through it too, so that a test can make a create find the disk full or
// no descriptor left, and change what stands at a name at the moment the
// copy opens it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace os2::kernel {

struct FileSyscalls {
    // read(2) and write(2): the count, or -errno.
    std::function<ssize_t(int fd, void* buf, size_t count)> read;
    std::function<ssize_t(int fd, const void* buf, size_t count)> write;
    // open(2) of DosOpen's file and DosCopy's source and target: the
    // descriptor, or -errno.
    std::function<int(const char* path, int flags, mode_t mode)> open;
};

// The table the file calls use: the host's own unless a test set another.
const FileSyscalls& FileIo();
// The host's own calls.
const FileSyscalls& HostFileSyscalls();

// Makes table the one in use (null: the host's own again) and returns the
// one before. Every member of the table is set; HostFileSyscalls gives the
// host's own to build on. The table must outlive its use; tests set it
// while no other thread moves a file's bytes.
const FileSyscalls* SetFileSyscallsForTests(const FileSyscalls* table);

}  // namespace os2::kernel
