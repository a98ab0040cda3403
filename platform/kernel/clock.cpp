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
    int64_t deadline = v.nowMs + ms;
    std::unique_lock lk(v.mu);
    // A switch back to the real clock releases virtual sleepers: their
    // deadline belongs to a time line that no longer runs.
    v.advanced.wait(lk, [&] { return !v.active || v.nowMs >= deadline; });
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

namespace detail {
uint64_t ClockGeneration() {
    return Virtual().generation;
}
}  // namespace detail

}  // namespace os2::kernel
