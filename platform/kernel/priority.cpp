// Thread priorities as nice values of the calling thread.
//
// Each OS/2 class covers a band of nice values; the level 0..31 within
// the class moves through the band toward the higher priority:
//
//   class               level 0   level 31
//   1 idle time            19        15
//   2 regular               0        -4
//   4 foreground server    -5        -9
//   3 time-critical       -10       -14
//
// Class 0 keeps the class and adds the delta to the current level; a
// named class starts at the delta as its level. Levels are clamped to
// 0..31. Linux lets an unprivileged thread lower its priority but not
// raise it again, so such a change is refused with ERROR_ACCESS_DENIED and
// the thread keeps its class, level and nice value.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "kernel/threads.h"
#include "os2/dosproc.h"

namespace {

struct Band {
    int atLevel0;
    int atLevel31;
};

// Indexed by class 1..4.
constexpr Band kBands[5] = {{0, 0}, {19, 15}, {0, -4}, {-10, -14}, {-5, -9}};
constexpr LONG kMaxLevel = 31;

struct Priority {
    ULONG cls = PRTYC_REGULAR;
    LONG level = 0;
};

thread_local Priority current;

int NiceOf(ULONG cls, LONG level) {
    const Band& b = kBands[cls];
    // Rounded to the nearest step of the band.
    int span = b.atLevel0 - b.atLevel31;
    return b.atLevel0 - (static_cast<int>(level) * span + kMaxLevel / 2) / kMaxLevel;
}

}  // namespace

ULONG os2::kernel::CurrentPriority() {
    return current.cls << 8 | static_cast<ULONG>(current.level);
}

APIRET DosSetPriority(ULONG scope, ULONG ulClass, LONG delta, ULONG PorTid) {
    // Only the thread scope exists here: the program sets its own threads.
    if (scope != PRTYS_THREAD) return ERROR_INVALID_SCOPE;
    if (ulClass > PRTYC_FOREGROUNDSERVER) return ERROR_INVALID_PCLASS;
    if (delta < PRTYD_MINIMUM || delta > PRTYD_MAXIMUM) return ERROR_INVALID_PDELTA;
    if (PorTid != 0 && PorTid != os2::kernel::CurrentThreadId()) return ERROR_INVALID_THREADID;

    Priority next = current;
    if (ulClass == PRTYC_NOCHANGE) {
        next.level = current.level + delta;
    } else {
        next.cls = ulClass;
        next.level = delta;
    }
    if (next.level < 0) next.level = 0;
    if (next.level > kMaxLevel) next.level = kMaxLevel;

    auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    int want = NiceOf(next.cls, next.level);
    errno = 0;
    int now = ::getpriority(PRIO_PROCESS, tid);
    if (!(errno == 0 && now == want)) {
        if (::setpriority(PRIO_PROCESS, tid, want) != 0) {
            return (errno == EACCES || errno == EPERM) ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER;
        }
    }
    current = next;
    return NO_ERROR;
}
