/*
 * Checks the event semaphore calls by their return codes: post counts and resets, waits ended by a
 * post or by the virtual clock, and names shared between processes. The wait tests run WaitOnSem
 * on a second thread with a Waiter from the test's own stack, so DosWaitThread has to return
 * before the result is read or the Waiter goes. The name tests spawn a Helper, which tries to
 * create the same name in another process and sends its return code back through a pipe.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/clock.h"
#include "os2/dosproc.h"
#include "os2/dossem.h"
#include "os2/runtime.h"

extern char** environ;

namespace {

using namespace os2::kernel;

TEST(EventSem, PostResetAndQueryCount) {
    HEV h = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &h, 0, FALSE), NO_ERROR);
    // Preset to a value other than 0, so the check below proves that the reset writes the count
    // even when it returns ERROR_ALREADY_RESET.
    ULONG count = 99;
    EXPECT_EQ(DosResetEventSem(h, &count), ERROR_ALREADY_RESET);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(DosPostEventSem(h), NO_ERROR);
    EXPECT_EQ(DosPostEventSem(h), ERROR_ALREADY_POSTED);  // counted all the same
    EXPECT_EQ(DosQueryEventSem(h, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);
    // A successful wait neither resets the semaphore nor touches its count: the reset that follows
    // still finds it posted and gives 2.
    EXPECT_EQ(DosWaitEventSem(h, SEM_IMMEDIATE_RETURN), NO_ERROR);
    EXPECT_EQ(DosResetEventSem(h, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(DosWaitEventSem(h, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
    EXPECT_EQ(DosCloseEventSem(h), NO_ERROR);
    EXPECT_EQ(DosPostEventSem(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseEventSem(h), ERROR_INVALID_HANDLE);

    HEV posted = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &posted, 0, TRUE), NO_ERROR);
    // Created posted, so even a timeout of 0 succeeds.
    EXPECT_EQ(DosWaitEventSem(posted, 0), NO_ERROR);
    DosCloseEventSem(posted);
}

struct Waiter {
    HEV h;
    ULONG timeout;
    // Preset so that a thread that never stored its result cannot pass for NO_ERROR.
    std::atomic<APIRET> rc{12345};
};

void WaitOnSem(void* p) {
    auto* w = static_cast<Waiter*>(p);
    w->rc = DosWaitEventSem(w->h, w->timeout);
}

TEST(EventSem, APostWakesAWaiterOnAnotherThread) {
    Waiter w;
    ASSERT_EQ(DosCreateEventSem(nullptr, &w.h, 0, FALSE), NO_ERROR);
    w.timeout = SEM_INDEFINITE_WAIT;
    TID tid = static_cast<TID>(_beginthread(WaitOnSem, nullptr, 65536, &w));
    // The post may come before the thread reaches its wait or after; the semaphore stays posted,
    // so the wait ends either way.
    DosPostEventSem(w.h);
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(w.rc, NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(w.h), NO_ERROR);
}

TEST(EventSem, TimeoutsRunOnTheVirtualClock) {
    ClockUseVirtual(1000);
    Waiter w;
    ASSERT_EQ(DosCreateEventSem(nullptr, &w.h, 0, FALSE), NO_ERROR);
    w.timeout = 30000;
    TID tid = static_cast<TID>(_beginthread(WaitOnSem, nullptr, 65536, &w));
    // Virtual time has not moved: the waiter still waits, however long
    // this takes in real time.
    ASSERT_TRUE(ClockAwaitWaiters(1, [] { return false; }));
    // The timeout began at 1000 and so ends at 31000; this moves the clock to 30999. Had the clock
    // moved before the thread was waiting, the timeout would count from a later time and the final
    // millisecond would not end it.
    ClockAdvanceMs(29999);
    // It has looked at the clock since, and waits on.
    ASSERT_TRUE(ClockAwaitWaiters(1, [] { return false; }));
    TID probe = tid;
    // A refused DCWW_NOWAIT leaves the thread's record in the table, so the DosWaitThread below
    // can still collect it.
    EXPECT_EQ(DosWaitThread(&probe, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);
    // The last millisecond ends its timeout.
    ClockAdvanceMs(1);
    EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(w.rc, ERROR_TIMEOUT);
    EXPECT_EQ(DosCloseEventSem(w.h), NO_ERROR);
    ClockUseReal();
}

// The helper process's result line, or -1.
struct Helper {
    pid_t pid = -1;
    int out = -1;

    Helper(const std::string& name, bool hold) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::string helper = SEM_HELPER_PATH;
        // The helper looks only for "hold"; with any other word it exits after printing.
        std::string holdArg = hold ? "hold" : "once";
        char* argv[] = {helper.data(), const_cast<char*>(name.c_str()), holdArg.data(), nullptr};
        if (posix_spawn(&pid, helper.c_str(), &fa, nullptr, argv, environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        // With the write end closed on this side, Result gets end of file instead of blocking when
        // the helper dies without printing.
        out = fds[0];
    }
    // Reads only up to the newline, because a holding helper keeps the pipe open and end of file
    // would not come. Returning also tells the caller that the helper's create call is over.
    long Result() {
        std::string line;
        char c;
        while (::read(out, &c, 1) == 1 && c != '\n') line.push_back(c);
        return line.empty() ? -1 : std::stol(line);
    }
    void Kill() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            // A collected pid may be given to another process, so the destructor's Kill must find
            // nothing left to signal.
            pid = -1;
        }
    }
    // For helpers that exit by themselves; with "hold" this would block forever.
    void Reap() {
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // Also ends a holding helper when a failed ASSERT leaves the test early.
    ~Helper() {
        Kill();
        if (out >= 0) ::close(out);
    }
};

// The pid keeps test runs going on at the same time from colliding, since names are system-wide.
std::string UniqueName(const char* what) {
    return std::string("\\SEM32\\RIPWELL\\TEST\\") + what + "_" + std::to_string(::getpid());
}

TEST(NamedSem, TheNameIsOneSystemWideAndFreedWhenItsHolderDies) {
    std::string name = UniqueName("NOW_RUNNING");
    Helper holder(name, true);
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ(holder.Result(), 0);

    HEV h = 0;
    EXPECT_EQ(DosCreateEventSem(name.c_str(), &h, 0, FALSE), ERROR_DUPLICATE_NAME);
    holder.Kill();  // SIGKILL: no chance to clean up
    // Kill has already waited for the process to end, so the name is free by now.
    ASSERT_EQ(DosCreateEventSem(name.c_str(), &h, 0, FALSE), NO_ERROR);

    // Now this process holds it: another process and a second create here
    // (in any case) are refused.
    Helper second(name, false);
    EXPECT_EQ(second.Result(), static_cast<long>(ERROR_DUPLICATE_NAME));
    second.Reap();
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    HEV again = 0;
    EXPECT_EQ(DosCreateEventSem(lower.c_str(), &again, 0, FALSE), ERROR_DUPLICATE_NAME);

    EXPECT_EQ(DosCloseEventSem(h), NO_ERROR);
    Helper third(name, false);
    EXPECT_EQ(third.Result(), 0);
}

// Names up to the longest allowed, spelled in the lock directory with up
// to three bytes for each character, are one system-wide each; so they
// are when $XDG_RUNTIME_DIR names a directory that does not exist.
TEST(NamedSem, LongNamesAndAMissingRuntimeDirectoryWork) {
    const std::string prefix = "\\SEM32\\" + std::to_string(::getpid()) + "\\";
    auto fill = [&](char c, char last) {
        // Always 255 characters with the last one: for pid 1234 the prefix has 12, so 242 fill
        // characters and the last make 255.
        std::string n = prefix + std::string(255 - prefix.size() - 1, c);
        return n + last;
    };
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the setenv below may invalidate the pointer getenv gave.
    std::string keptRuntime = oldRuntime ? oldRuntime : "";
    for (bool missingRuntime : {false, true}) {
        SCOPED_TRACE(missingRuntime ? "XDG_RUNTIME_DIR missing" : "XDG_RUNTIME_DIR as it is");
        // Helpers are spawned with this process's environment, so they look in the same place for
        // the name.
        if (missingRuntime) ::setenv("XDG_RUNTIME_DIR", "/nonexistent/run/user", 1);
        struct {
            const char* what;
            std::string name;
        } cases[] = {
            {"letters", fill('A', 'A')},
            {"characters spelled as %XX", fill('.', '.')},
            {"the same but for the last one", fill('.', ',')},
            {"a short one", prefix + (missingRuntime ? "SHORT2" : "SHORT1")},
        };
        // The names stay held together until all cases have run, so the two that differ only in
        // their last character must count as different names.
        std::vector<HEV> held;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_LE(c.name.size(), 255u);
            HEV h = 0;
            EXPECT_EQ(DosCreateEventSem(c.name.c_str(), &h, 0, FALSE), NO_ERROR);
            held.push_back(h);
            Helper other(c.name, false);
            EXPECT_EQ(other.Result(), static_cast<long>(ERROR_DUPLICATE_NAME));
            other.Reap();
        }
        for (HEV h : held) EXPECT_EQ(DosCloseEventSem(h), NO_ERROR);
        Helper after(cases[2].name, false);
        EXPECT_EQ(after.Result(), 0) << "free again once closed";
        after.Reap();
    }
    if (oldRuntime) {
        ::setenv("XDG_RUNTIME_DIR", keptRuntime.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    HEV h = 0;
    // One character over the limit, 256 in all.
    std::string tooLong = prefix + std::string(256 - prefix.size(), 'A');
    EXPECT_EQ(DosCreateEventSem(tooLong.c_str(), &h, 0, FALSE), ERROR_INVALID_NAME);
}

TEST(NamedSem, NamesCannotLeaveTheLockDirectory) {
    HEV h = 0;
    // The first lacks the prefix and the second has nothing after it; the third is used further
    // down with the pid added.
    const char* bad[] = {"NOPREFIX", "\\SEM32\\", "\\SEM32\\..\\..\\etc\\passwd"};
    EXPECT_EQ(DosCreateEventSem(bad[0], &h, 0, FALSE), ERROR_INVALID_NAME);
    EXPECT_EQ(DosCreateEventSem(bad[1], &h, 0, FALSE), ERROR_INVALID_NAME);
    // A name with dots and separators is just a name.
    std::string tricky = std::string(bad[2]) + std::to_string(::getpid());
    ASSERT_EQ(DosCreateEventSem(tricky.c_str(), &h, 0, FALSE), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(h), NO_ERROR);
    // Where the name would lead if its dots and separators were followed as a path.
    EXPECT_FALSE(::access(("/etc/passwd" + std::to_string(::getpid())).c_str(), F_OK) == 0);
    std::string tooLong = "\\SEM32\\" + std::string(300, 'A');
    EXPECT_EQ(DosCreateEventSem(tooLong.c_str(), &h, 0, FALSE), ERROR_INVALID_NAME);
}

}  // namespace
