// The platform's one time source. Timers, DosSleep, DosGetDateTime and
// the calendar seconds the program reads all come from here, so a test
// can put in a virtual clock and let "30 seconds" pass in a millisecond.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace os2::kernel {

// Milliseconds of a monotonic clock (arbitrary epoch).
int64_t ClockNowMs();
// Seconds since 1970-01-01 UTC, as the runtime's time() gives them.
int64_t ClockCalendarSeconds();
// The same calendar time in milliseconds (for the hundredths of
// DosGetDateTime).
int64_t ClockCalendarMs();
// Sleeps ms of clock time (a virtual clock: until that much was advanced).
void ClockSleepMs(int64_t ms);

// Waits on cv (whose mutex lk holds) until pred() is true or the clock
// reaches deadlineMs; returns pred(). Under the virtual clock the wait
// wakes when time is advanced. Spurious wake-ups are handled here.
template <class Pred>
bool ClockWaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t deadlineMs,
                    Pred pred);

// Test control. The virtual clock starts at the given monotonic and
// calendar times and moves only through ClockAdvanceMs.
void ClockUseVirtual(int64_t startMs = 0, int64_t calendarSeconds = 1'000'000'000);
void ClockAdvanceMs(int64_t ms);
void ClockUseReal();
bool ClockIsVirtual();

namespace detail {
// Incremented on every virtual advance; waiters poll it in short real
// slices so no registry of condition variables is needed.
uint64_t ClockGeneration();
}  // namespace detail

template <class Pred>
bool ClockWaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t deadlineMs,
                    Pred pred) {
    using namespace std::chrono;
    while (!pred()) {
        int64_t now = ClockNowMs();
        if (now >= deadlineMs) return pred();
        if (ClockIsVirtual()) {
            // Virtual time moves only when a test advances it; look again
            // soon in real time.
            cv.wait_for(lk, milliseconds(2));
        } else {
            cv.wait_for(lk, milliseconds(deadlineMs - now));
        }
    }
    return true;
}

}  // namespace os2::kernel
