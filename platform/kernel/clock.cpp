#include "kernel/clock.h"

#include <atomic>
#include <thread>

namespace os2::kernel {
namespace {

// The virtual clock's state. The monotonic and the calendar readings move
// together, so a test that advances 1,500 ms sees both change by as much.
struct VirtualClock {
    std::atomic<bool> active{false};
    std::atomic<int64_t> nowMs{0};
    std::atomic<int64_t> calendarBaseMs{0};  // calendar time at nowMs == startMs
    std::atomic<int64_t> startMs{0};
    std::atomic<uint64_t> generation{0};
    // Sleepers of ClockSleepMs wait here for advances.
    std::mutex mu;
    std::condition_variable advanced;
    // Every waiter on the virtual clock, with the generation it last saw
    // (0: none yet), and a signal for tests that wait for them.
    std::list<uint64_t> waiters;
    std::condition_variable waitersChanged;
};

VirtualClock& Virtual() {
    static VirtualClock v;
    return v;
}

int64_t RealNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t RealCalendarMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int64_t ClockNowMs() {
    VirtualClock& v = Virtual();
    return v.active ? v.nowMs.load() : RealNowMs();
}

int64_t ClockCalendarMs() {
    VirtualClock& v = Virtual();
    if (!v.active) return RealCalendarMs();
    return v.calendarBaseMs + (v.nowMs - v.startMs);
}

int64_t ClockCalendarSeconds() {
    int64_t ms = ClockCalendarMs();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void ClockSleepMs(int64_t ms) {
    VirtualClock& v = Virtual();
    if (!v.active) {
        if (ms <= 0) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
        return;
    }
    std::unique_lock lk(v.mu);
    int64_t deadline = v.nowMs + ms;
    auto me = v.waiters.insert(v.waiters.end(), 0);
    // A switch back to the real clock releases virtual sleepers: their
    // deadline belongs to a time line that no longer runs.
    while (v.active && v.nowMs < deadline) {
        *me = v.generation;
        v.waitersChanged.notify_all();
        v.advanced.wait(lk);
    }
    v.waiters.erase(me);
    v.waitersChanged.notify_all();
}

void ClockUseVirtual(int64_t startMs, int64_t calendarSeconds) {
    VirtualClock& v = Virtual();
    {
        std::lock_guard lk(v.mu);
        v.nowMs = startMs;
        v.startMs = startMs;
        v.calendarBaseMs = calendarSeconds * 1000;
        v.active = true;
        ++v.generation;
    }
    v.advanced.notify_all();
}

void ClockAdvanceMs(int64_t ms) {
    VirtualClock& v = Virtual();
    if (ms < 0) ms = 0;
    {
        std::lock_guard lk(v.mu);
        v.nowMs += ms;
        ++v.generation;
    }
    v.advanced.notify_all();
}

void ClockUseReal() {
    VirtualClock& v = Virtual();
    {
        std::lock_guard lk(v.mu);
        v.active = false;
        ++v.generation;
    }
    v.advanced.notify_all();
}

bool ClockIsVirtual() {
    return Virtual().active;
}

int ClockWaiters() {
    VirtualClock& v = Virtual();
    std::lock_guard lk(v.mu);
    int n = 0;
    for (uint64_t seen : v.waiters)
        if (seen == v.generation) ++n;
    return n;
}

namespace detail {
uint64_t ClockGeneration() {
    return Virtual().generation;
}

ClockWaiter::~ClockWaiter() {
    if (!registered_) return;
    VirtualClock& v = Virtual();
    {
        std::lock_guard lk(v.mu);
        v.waiters.erase(entry_);
    }
    v.waitersChanged.notify_all();
}

void ClockWaiter::Saw(uint64_t generation) {
    VirtualClock& v = Virtual();
    {
        std::lock_guard lk(v.mu);
        if (!registered_) {
            entry_ = v.waiters.insert(v.waiters.end(), 0);
            registered_ = true;
        }
        *entry_ = generation;
    }
    v.waitersChanged.notify_all();
}

void ClockAwaitWaiterChange(int64_t ms) {
    VirtualClock& v = Virtual();
    std::unique_lock lk(v.mu);
    v.waitersChanged.wait_for(lk, std::chrono::milliseconds(ms));
}
}  // namespace detail

}  // namespace os2::kernel
