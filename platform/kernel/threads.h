// The kernel's view of the threads the runtime starts.
#pragma once

#include <cstddef>

#include "os2/types.h"

namespace os2::kernel {

// How many times the stack a thread asks for it gets: AddressSanitizer's
// redzones and its fake stack need that much more.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr size_t STACK_FACTOR = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr size_t STACK_FACTOR = 4;
#else
inline constexpr size_t STACK_FACTOR = 1;
#endif
#else
inline constexpr size_t STACK_FACTOR = 1;
#endif

// The OS/2 thread id of the calling thread: the one _beginthread gave it,
// or 1 for a thread the runtime did not start (the process's first).
TID CurrentThreadId();
// Whether a thread of this process with that id runs: 1 always (it stands
// for every thread the runtime did not start), else one that _beginthread
// gave and that has not ended.
bool ThreadRuns(TID tid);
// The calling thread's priority as the system gives it: the class in the
// high byte, the level in the low byte.
ULONG CurrentPriority();

}  // namespace os2::kernel
