// Used only while the kernel library is not part of the build, beside the
// driver tests' kernel double: the kernel services the CD-ROM module calls
// that the driver's tests do not need.
#include <cstdlib>
#include <cstring>

#include "kernel/clock.h"
#include "os2/dosdev.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"

APIRET DosError(ULONG) {
    return NO_ERROR;
}

APIRET DosSleep(ULONG msec) {
    os2::kernel::ClockSleepMs(msec);
    return NO_ERROR;
}

APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG) {
    *ppb = std::calloc(1, cb);
    return *ppb ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
}

APIRET DosFreeMem(PVOID pb) {
    std::free(pb);
    return NO_ERROR;
}

// Every drive answers as attached to no file system.
APIRET DosQueryFSAttach(PCSZ, ULONG, ULONG, PFSQBUFFER2, PULONG) {
    return ERROR_NOT_READY;
}
