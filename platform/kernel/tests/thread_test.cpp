/*
 * Checks how started threads run, end and are waited for, and how priorities map to Linux nice
 * values. The tests start a worker with _beginthread, give it a record on their own stack and read
 * that record after DosWaitThread. The wait both keeps the record alive long enough and makes the
 * worker's plain fields visible to the test. Priority changes run on such workers because a thread
 * without privilege cannot raise itself again, which would leave the test thread slowed down.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "os2/dosproc.h"
#include "os2/dossem.h"
#include "os2/runtime.h"

namespace {

// Holds started threads back until the test posts go, so that "not ended yet" can be checked
// without a race.
struct Gate {
    HEV go = 0;
    std::atomic<int> ran{0};
};

void WaitForGate(void* p) {
    auto* g = static_cast<Gate*>(p);
    DosWaitEventSem(g->go, SEM_INDEFINITE_WAIT);
    ++g->ran;
}

TEST(Threads, WaitForARunningAndAnEndedThread) {
    Gate g;
    ASSERT_EQ(DosCreateEventSem(nullptr, &g.go, 0, FALSE), NO_ERROR);
    int first = _beginthread(WaitForGate, nullptr, 163840, &g);
    int second = _beginthread(WaitForGate, nullptr, 327680, &g);
    // Also catches the -1 that _beginthread returns on failure.
    ASSERT_GT(first, 1);  // 1 is the process's first thread
    EXPECT_GT(second, first);

    TID tid = static_cast<TID>(first);
    EXPECT_EQ(DosWaitThread(&tid, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);
    // One post lets both threads through, as the semaphore stays posted.
    DosPostEventSem(g.go);
    EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    // Waited once: a second wait returns at once.
    EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), ERROR_INVALID_THREADID);

    // Any thread: the other one.
    TID any = 0;
    // An id of 0 asks for any thread, and the call writes back which one it was. This works only
    // if earlier tests have waited for their threads; a record left over would be picked up here
    // instead.
    EXPECT_EQ(DosWaitThread(&any, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(any, static_cast<TID>(second));
    // A thread is marked ended after its start routine is left, so both increments have happened
    // by now.
    EXPECT_EQ(g.ran, 2);
    any = 0;
    // With no other thread on record the answer is an invalid id, not "not terminated".
    EXPECT_EQ(DosWaitThread(&any, DCWW_NOWAIT), ERROR_INVALID_THREADID);
    // The test runs on the process's first thread, so this is a wait for itself, which could never
    // finish.
    TID self = 1;
    EXPECT_EQ(DosWaitThread(&self, DCWW_WAIT), ERROR_INVALID_THREADID);
    DosCloseEventSem(g.go);
}

struct EndResult {
    std::atomic<bool> cleaned{false};
    std::atomic<bool> afterEnd{false};
};

// Its destructor is the evidence that _endthread unwinds the stack and does not just drop the
// thread.
struct Cleanup {
    EndResult* r;
    ~Cleanup() { r->cleaned = true; }
};

void EndsFromBelow(void* p) {
    auto* r = static_cast<EndResult*>(p);
    Cleanup c{r};
    // Ends in pthread_exit, which runs the destructor of c on the way out, so the line below must
    // not be reached.
    _endthread();
    r->afterEnd = true;
}

TEST(Threads, EndThreadEndsTheThreadAndUnwindsIt) {
    EndResult r;
    TID tid = static_cast<TID>(_beginthread(EndsFromBelow, nullptr, 65536, &r));
    EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_TRUE(r.cleaned);
    EXPECT_FALSE(r.afterEnd);
}

void UsesItsStack(void* p) {
    // Most of the requested 1 MB, in one frame.
    volatile char big[900 * 1024];
    // Touches the whole array. The smallest stack given, 256 KB, could not hold these 900 KB, so
    // the test passes only if the requested size counts.
    std::memset(const_cast<char*>(big), 1, sizeof big);
    *static_cast<int*>(p) = big[sizeof big - 1];
}

TEST(Threads, TheStackIsAsLargeAsAskedFor) {
    int out = 0;
    TID tid = static_cast<TID>(_beginthread(UsesItsStack, nullptr, 1024 * 1024, &out));
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(out, 1);
}

int OwnNice() {
    // On Linux the nice value belongs to the thread, and PRIO_PROCESS accepts a thread id, so this
    // reads the caller's own value.
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

struct PriorityRun {
    APIRET idle, idleAgain, keep, raise, bad[3];
    int niceIdle, niceAfterRaise;
    bool privileged;
};

void SetsPriorities(void* p) {
    auto* r = static_cast<PriorityRun*>(p);
    r->idle = DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0);
    r->niceIdle = OwnNice();
    // Setting the value the thread already has is no raise and must succeed without privilege.
    r->idleAgain = DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0);
    r->keep = DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 0, 0);
    // Up within idle: 19 to 15 needs the right to raise a priority.
    r->raise = DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 31, 0);
    r->niceAfterRaise = OwnNice();
    // One wrong argument each: an unknown class, a delta above 31, and a scope other than the
    // calling thread.
    r->bad[0] = DosSetPriority(PRTYS_THREAD, 5, 0, 0);
    r->bad[1] = DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 32, 0);
    r->bad[2] = DosSetPriority(PRTYS_PROCESS, PRTYC_REGULAR, 0, 0);
}

TEST(Priority, ClassesAndLevelsAreNiceValuesOfTheThread) {
    PriorityRun r{};
    TID tid = static_cast<TID>(_beginthread(SetsPriorities, nullptr, 65536, &r));
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_EQ(r.idle, NO_ERROR);
    EXPECT_EQ(r.niceIdle, 19);
    EXPECT_EQ(r.idleAgain, NO_ERROR);
    EXPECT_EQ(r.keep, NO_ERROR);
    if (r.raise == NO_ERROR) {
        EXPECT_EQ(r.niceAfterRaise, 15);  // a privileged run
    } else {
        EXPECT_EQ(r.raise, ERROR_ACCESS_DENIED);
        EXPECT_EQ(r.niceAfterRaise, 19);  // left as it was
    }
    EXPECT_EQ(r.bad[0], ERROR_INVALID_PCLASS);
    EXPECT_EQ(r.bad[1], ERROR_INVALID_PDELTA);
    EXPECT_EQ(r.bad[2], ERROR_INVALID_SCOPE);
}

struct LevelRun {
    APIRET rc[4];
    int nice[4];
};

void AccumulatesLevels(void* p) {
    auto* r = static_cast<LevelRun*>(p);
    // Regular with delta moves down through its band only with privilege;
    // time-critical likewise. Without it every step is refused.
    r->rc[0] = DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0);
    r->nice[0] = OwnNice();
    // PRTYC_NOCHANGE keeps the class, and the delta adds to the level reached so far: 0 + 16 = 16
    // here, then 16 + 31 = 47, held at 31.
    r->rc[1] = DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 16, 0);
    r->nice[1] = OwnNice();
    r->rc[2] = DosSetPriority(PRTYS_THREAD, PRTYC_NOCHANGE, 31, 0);  // clamped at 31
    r->nice[2] = OwnNice();
    // A new class starts from level 0, so -5 is held at 0. Counted from the old level 31 it would
    // give 26.
    r->rc[3] = DosSetPriority(PRTYS_THREAD, PRTYC_FOREGROUNDSERVER, -5, 0);  // clamped at 0
    r->nice[3] = OwnNice();
}

TEST(Priority, DeltasAccumulateWithinTheClassAndAreClamped) {
    if (::geteuid() != 0) GTEST_SKIP() << "raising a priority needs privilege";
    LevelRun r{};
    TID tid = static_cast<TID>(_beginthread(AccumulatesLevels, nullptr, 65536, &r));
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    // Time-critical at levels 0, 16 and 31, then foreground server at level 0.
    const int expected[4] = {-10, -12, -14, -5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.rc[i], NO_ERROR) << i;
        EXPECT_EQ(r.nice[i], expected[i]) << i;
    }
}

}  // namespace
