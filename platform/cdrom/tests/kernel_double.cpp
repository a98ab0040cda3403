// Used only while the kernel library is not part of the build: the few
// kernel services the driver's tests go through (device registry,
// DosOpen/DosDevIOCtl/DosClose on devices, event semaphores, the clock).
// Once os2kernel exists the tests link it instead (see CMakeLists.txt).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "kernel/clock.h"
#include "kernel/device.h"
#include "os2/dosdev.h"
#include "os2/dosfile.h"
#include "os2/dossem.h"

namespace os2::kernel {
namespace {

// Registry keys are upper-cased on registering, removing and opening, so a device registered as
// "e:" is found as "E:". The cast to unsigned char is needed because toupper is undefined for
// negative char values.
std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// One mutex guards all the state, and device code is called only after it is released, so an
// opener or handler may itself call these services without deadlock.
struct Kernel {
    std::mutex mu;
    std::map<std::string, DeviceOpener> devices;
    std::map<char, std::string> fsNames;
    UnitRequestHandler unitHandler;
    // Shared ownership lets a request in DosDevIOCtl keep its device alive while another thread
    // closes the handle.
    std::map<HFILE, std::shared_ptr<Device>> handles;
    HFILE next = 100;
    std::map<HEV, bool> sems;
    HEV nextSem = 1;
    std::condition_variable semCv;
};

Kernel& K() {
    static Kernel k;
    return k;
}

// The clock state is atomic rather than under the mutex, so reading the time never waits for a
// device or semaphore call.
std::atomic<bool> virtualClock{false};
std::atomic<int64_t> virtualNow{0};
std::atomic<uint64_t> generation{0};

}  // namespace

void RegisterDevice(std::string name, DeviceOpener opener) {
    std::lock_guard lk(K().mu);
    K().devices[Upper(name)] = std::move(opener);
}
void UnregisterDevice(std::string_view name) {
    std::lock_guard lk(K().mu);
    K().devices.erase(Upper(name));
}
void SetUnitRequestHandler(UnitRequestHandler handler) {
    std::lock_guard lk(K().mu);
    K().unitHandler = std::move(handler);
}
void SetDriveFsName(char letter, std::string fsdName) {
    std::lock_guard lk(K().mu);
    K().fsNames[letter] = std::move(fsdName);
}

int64_t ClockNowMs() {
    if (virtualClock) return virtualNow;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
int64_t ClockCalendarSeconds() {
    return ClockNowMs() / 1000;
}
void ClockSleepMs(int64_t ms) {
    int64_t until = ClockNowMs() + ms;
    // Under the virtual clock the sleeper wakes each real millisecond to see whether another
    // thread has advanced the time; nothing here advances it by itself. Under the real clock it
    // sleeps the whole span, and the loop covers an early return.
    while (ClockNowMs() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(virtualClock ? 1 : ms));
}
void ClockUseVirtual(int64_t startMs, int64_t) {
    // The time is set before the switch, so a thread that sees the virtual clock on does not read
    // the earlier virtual time.
    virtualNow = startMs;
    virtualClock = true;
}
void ClockAdvanceMs(int64_t ms) {
    virtualNow += ms;
    ++generation;
}
void ClockUseReal() {
    virtualClock = false;
}
bool ClockIsVirtual() {
    return virtualClock;
}
namespace detail {
uint64_t ClockGeneration() {
    return generation;
}
}  // namespace detail

}  // namespace os2::kernel

using os2::kernel::K;

APIRET DosOpen(PCSZ name, PHFILE phf, PULONG action, ULONG, ULONG, ULONG, ULONG mode, PEAOP2) {
    // The opener is copied out under the lock and called without it, so it may take its time or
    // register devices.
    os2::kernel::DeviceOpener opener;
    {
        std::lock_guard lk(K().mu);
        auto it = K().devices.find(os2::kernel::Upper(name));
        if (it == K().devices.end()) return ERROR_FILE_NOT_FOUND;
        opener = it->second;
    }
    // A failed open returns the opener's own code before a handle number is used up or *phf is
    // written.
    std::unique_ptr<os2::kernel::Device> dev;
    if (APIRET rc = opener(name, mode, &dev); rc != NO_ERROR) return rc;
    std::lock_guard lk(K().mu);
    *phf = K().next++;
    K().handles[*phf] = std::move(dev);
    if (action) *action = 1;
    return NO_ERROR;
}

APIRET DosClose(HFILE h) {
    // Declared before the lock, so it is destroyed after it: if this was the last reference, the
    // device's destructor runs with the mutex free.
    std::shared_ptr<os2::kernel::Device> dev;
    std::lock_guard lk(K().mu);
    auto it = K().handles.find(h);
    if (it == K().handles.end()) return ERROR_INVALID_HANDLE;
    dev = std::move(it->second);
    K().handles.erase(it);
    return NO_ERROR;
}

APIRET DosDevIOCtl(HFILE h, ULONG cat, ULONG fn, PVOID parm, ULONG parmMax, PULONG parmLen, PVOID data,
                   ULONG dataMax, PULONG dataLen) {
    // Requests by unit carry no open handle; they go to the one registered handler, and only for
    // category 8.
    if (h == HFILE_BY_UNIT) {
        os2::kernel::UnitRequestHandler handler;
        {
            std::lock_guard lk(K().mu);
            handler = K().unitHandler;
        }
        if (cat != 0x08 || !handler) return ERROR_INVALID_HANDLE;
        return handler(cat, fn, parm, parmMax, parmLen, data, dataMax, dataLen);
    }
    // This copy of the pointer keeps the device alive through IoCtl, which runs unlocked so that a
    // slow request does not hold up other handles.
    std::shared_ptr<os2::kernel::Device> dev;
    {
        std::lock_guard lk(K().mu);
        auto it = K().handles.find(h);
        if (it == K().handles.end()) return ERROR_INVALID_HANDLE;
        dev = it->second;
    }
    return dev->IoCtl(cat, fn, parm, parmMax, parmLen, data, dataMax, dataLen);
}

APIRET DosCreateEventSem(PCSZ, PHEV phev, ULONG, BOOL32 posted) {
    std::lock_guard lk(K().mu);
    *phev = K().nextSem++;
    K().sems[*phev] = posted != 0;
    return NO_ERROR;
}
APIRET DosCloseEventSem(HEV h) {
    std::lock_guard lk(K().mu);
    return K().sems.erase(h) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
APIRET DosPostEventSem(HEV h) {
    std::lock_guard lk(K().mu);
    auto it = K().sems.find(h);
    if (it == K().sems.end()) return ERROR_INVALID_HANDLE;
    // A semaphore is posted or not, with no count of posts: a second post changes nothing and is
    // told by ERROR_ALREADY_POSTED, and a reset reports a count of 1 at most.
    bool was = it->second;
    it->second = true;
    K().semCv.notify_all();
    return was ? ERROR_ALREADY_POSTED : NO_ERROR;
}
APIRET DosResetEventSem(HEV h, PULONG count) {
    std::lock_guard lk(K().mu);
    auto it = K().sems.find(h);
    if (it == K().sems.end()) return ERROR_INVALID_HANDLE;
    bool was = it->second;
    it->second = false;
    if (count) *count = was ? 1 : 0;
    return was ? NO_ERROR : ERROR_ALREADY_RESET;
}
APIRET DosWaitEventSem(HEV h, ULONG timeout) {
    std::unique_lock lk(K().mu);
    // count goes first because operator[] would insert a missing handle as a new unposted
    // semaphore.
    auto posted = [&] { return !K().sems.count(h) || K().sems[h]; };
    if (timeout == SEM_INDEFINITE_WAIT)
        K().semCv.wait(lk, posted);
    else if (!K().semCv.wait_for(lk, std::chrono::milliseconds(timeout), posted))
        return ERROR_TIMEOUT;
    // A successful wait leaves the semaphore posted, so later waits return at once until
    // DosResetEventSem. With a timeout of 0 the wait only tests the state.
    return K().sems.count(h) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
