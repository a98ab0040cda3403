// The kernel's view of the threads the runtime starts.
#pragma once

#include "os2/types.h"

namespace os2::kernel {

// The OS/2 thread id of the calling thread: the one _beginthread gave it,
// or 1 for a thread the runtime did not start (the process's first).
TID CurrentThreadId();

}  // namespace os2::kernel
