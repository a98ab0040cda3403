// The start of every process of the platform, before main and before the
// program's own static objects.
//
// OS/2 has no SIGPIPE and no SIGXFSZ: a write to a pipe that nobody reads
// and a write past the file-size limit are error codes of the call
// (ERROR_BROKEN_PIPE 109, ERROR_DISK_FULL 112), never the end of the
// process. Linux sends a signal whose default ends the process first, so
// both are ignored here, for every thread, and the writes fail with EPIPE
// and EFBIG as the kernel's error table expects.
//
// A static library leaves out an object that nothing refers to: the
// kernel's link options name os2_kernel_process_start as undefined, so
// every executable that links the kernel carries it (CMakeLists.txt).
#include <csignal>

extern "C" {

// Runs as the process starts; also the symbol that pulls this object into
// the link.
__attribute__((constructor(101))) void os2_kernel_process_start() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // extern "C"
