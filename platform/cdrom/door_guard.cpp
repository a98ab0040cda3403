#include "cdrom/door_guard.h"

#include <signal.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace os2::cdrom {
namespace {

// Lock-free, so a signal handler may walk it at any moment. A slot is -1
// when free and kBusy while it is taken or given up, so the handler only
// ever sees a descriptor together with its own function.
constexpr int kBusy = -2;
struct Slot {
    std::atomic<int> fd{-1};
    std::atomic<ExitUnlock> unlock{nullptr};
};
std::array<Slot, 32> g_slots;

void UnlockAll() {
    for (Slot& s : g_slots) {
        int fd = s.fd.load();
        ExitUnlock unlock = s.unlock.load();
        if (fd >= 0 && unlock) unlock(fd);
    }
}

void AtExit() {
    UnlockAll();
}

void OnFatalSignal(int sig) {
    int saved = errno;
    UnlockAll();
    // SA_RESETHAND has given the signal its default action back; raised
    // again, it is delivered once this handler returns and ends the
    // process as it would have.
    ::raise(sig);
    errno = saved;
}

constexpr int kFatalSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                                 SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM,
                                 SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGSYS};

void InstallHandlers() {
    std::atexit(AtExit);
    for (int sig : kFatalSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        // A signal the program handles or ignores stays the program's.
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &sa, nullptr);
    }
}

}  // namespace

void GuardLockedDoor(int fd, ExitUnlock unlock) {
    static std::once_flag once;
    std::call_once(once, InstallHandlers);
    for (Slot& s : g_slots) {
        int expected = -1;
        if (s.fd.compare_exchange_strong(expected, kBusy)) {
            s.unlock.store(unlock);
            s.fd.store(fd);
            return;
        }
    }
}

void ForgetLockedDoor(int fd) {
    for (Slot& s : g_slots) {
        int expected = fd;
        if (s.fd.compare_exchange_strong(expected, kBusy)) {
            s.unlock.store(nullptr);
            s.fd.store(-1);
            return;
        }
    }
}

}  // namespace os2::cdrom
