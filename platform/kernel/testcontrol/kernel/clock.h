// The platform's one time source. Timers, DosSleep, DosGetDateTime and
// the calendar seconds the program reads all come from here, so a test
// can put in a virtual clock and let "30 seconds" pass in a millisecond.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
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

// The threads that wait on the virtual clock (in ClockSleepMs or
// ClockWaitUntil) and have looked at it since its last move: each of them
// has seen the time it now shows and still waits for a later one. A test
// that advances the clock waits for its waiters to count again before it
// says that a wait has not ended, or before it moves the clock on.
int ClockWaiters();
// Waits in real time until at least n threads are such waiters, or
// until stop() is true or guardMs of real time have passed; returns
// whether the waiters are there.
template <class Stop>
bool ClockAwaitWaiters(int n, Stop stop, int64_t guardMs = 60'000);

namespace detail {
// Incremented on every virtual advance; waiters poll it in short real
// slices so no registry of condition variables is needed.
uint64_t ClockGeneration();

// A waiter of ClockWaitUntil as ClockWaiters counts it: Saw(g) after it
// looked at the clock of generation g and goes on waiting.
class ClockWaiter {
  public:
    ClockWaiter() = default;
    ~ClockWaiter();
    ClockWaiter(const ClockWaiter&) = delete;
    ClockWaiter& operator=(const ClockWaiter&) = delete;
    void Saw(uint64_t generation);

  private:
    std::list<uint64_t>::iterator entry_;
    bool registered_ = false;
};

// Blocks in real time for at most ms until the set of waiters changes.
void ClockAwaitWaiterChange(int64_t ms);
}  // namespace detail

template <class Pred>
bool ClockWaitUntil(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, int64_t deadlineMs,
                    Pred pred) {
    using namespace std::chrono;
    detail::ClockWaiter waiter;
    for (;;) {
        // The generation before the looks: an advance after it leaves this
        // waiter uncounted until it looked again.
        uint64_t generation = detail::ClockGeneration();
        if (pred()) return true;
        int64_t now = ClockNowMs();
        if (now >= deadlineMs) return pred();
        if (ClockIsVirtual()) {
            // Virtual time moves only when a test advances it; look again
            // soon in real time.
            waiter.Saw(generation);
            cv.wait_for(lk, milliseconds(2));
        } else {
            cv.wait_for(lk, milliseconds(deadlineMs - now));
        }
    }
}

template <class Stop>
bool ClockAwaitWaiters(int n, Stop stop, int64_t guardMs) {
    using namespace std::chrono;
    const auto guard = steady_clock::now() + milliseconds(guardMs);
    while (ClockWaiters() < n) {
        if (stop() || steady_clock::now() >= guard) return false;
        // The stop condition is the caller's and signals nothing here:
        // look at it again after a short slice.
        detail::ClockAwaitWaiterChange(5);
    }
    return true;
}

}  // namespace os2::kernel
