// The process's and the threads' information blocks, and whether a
// process and a thread of it run, against real processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/paths.h"
#include "os2/dosproc.h"
#include "os2/dossem.h"
#include "os2/runtime.h"

namespace {

// The texts of a block of NUL-ended texts that ends with an empty one.
std::vector<std::string> Texts(const char* block) {
    std::vector<std::string> texts;
    for (const char* p = block; *p; p += std::strlen(p) + 1) texts.emplace_back(p);
    return texts;
}

// A process that has ended and was waited for: its id names none.
pid_t DeadProcess() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

struct ThreadSeen {
    HEV go = 0;
    TID tid = 0;
    ULONG priority = 0;
    bool stackHoldsLocal = false;
};

void LookAtOwnBlock(void* arg) {
    auto* seen = static_cast<ThreadSeen*>(arg);
    DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 5, 0);
    PTIB tib = nullptr;
    DosGetInfoBlocks(&tib, nullptr);
    int local = 0;
    seen->tid = tib->tib_ptib2->tib2_ultid;
    seen->priority = tib->tib_ptib2->tib2_ulpri;
    seen->stackHoldsLocal =
        static_cast<void*>(&local) >= tib->tib_pstack && static_cast<void*>(&local) < tib->tib_pstacklimit;
    DosWaitEventSem(seen->go, SEM_INDEFINITE_WAIT);
}

TEST(InfoBlocks, NameThisProcessAndTheCallingThread) {
    PTIB tib = nullptr;
    PPIB pib = nullptr;
    ASSERT_EQ(DosGetInfoBlocks(&tib, &pib), NO_ERROR);
    ASSERT_NE(tib, nullptr);
    ASSERT_NE(pib, nullptr);
    EXPECT_EQ(pib->pib_ulpid, static_cast<ULONG>(::getpid()));
    EXPECT_EQ(pib->pib_ulppid, static_cast<ULONG>(::getppid()));
    EXPECT_EQ(pib->pib_ultype, PT_PM);
    EXPECT_EQ(tib->tib_ptib2->tib2_ultid, 1u);
    EXPECT_EQ(tib->tib_ptib2->tib2_ulpri, ULONG{PRTYC_REGULAR} << 8);
    int local = 0;
    EXPECT_GE(static_cast<void*>(&local), tib->tib_pstack);
    EXPECT_LT(static_cast<void*>(&local), tib->tib_pstacklimit);

    // The command line: the program by its OS/2 name, then the arguments.
    char exe[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    auto program = os2::kernel::MapPathFromLinux(std::string(exe, size_t(n)));
    ASSERT_TRUE(program);
    const char* cmd = pib->pib_pchcmd;
    EXPECT_EQ(std::string(cmd), *program);
    const char* args = cmd + std::strlen(cmd) + 1;
    EXPECT_EQ(args[std::strlen(args) + 1], '\0');
    std::string expected;
    const std::vector<std::string> argv = ::testing::internal::GetArgvs();
    for (size_t i = 1; i < argv.size(); ++i) expected += (i > 1 ? " " : "") + argv[i];
    EXPECT_EQ(std::string(args), expected);
    // The environment as the process has it.
    std::vector<std::string> env = Texts(pib->pib_pchenv);
    if (const char* path = std::getenv("PATH")) {
        EXPECT_NE(std::find(env.begin(), env.end(), std::string("PATH=") + path), env.end());
    }

    // Each thread sees its own block; the process's is the same for all.
    ThreadSeen seen;
    ASSERT_EQ(DosCreateEventSem(nullptr, &seen.go, 0, FALSE), NO_ERROR);
    int started = _beginthread(LookAtOwnBlock, nullptr, 65536, &seen);
    ASSERT_GT(started, 1);
    TID tid = static_cast<TID>(started);
    EXPECT_EQ(DosVerifyPidTid(pib->pib_ulpid, tid), NO_ERROR);
    DosPostEventSem(seen.go);
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    DosCloseEventSem(seen.go);
    EXPECT_EQ(seen.tid, static_cast<TID>(started));
    EXPECT_EQ(seen.priority, ULONG{PRTYC_IDLETIME} << 8 | 5);
    EXPECT_TRUE(seen.stackHoldsLocal);
    EXPECT_EQ(tib->tib_ptib2->tib2_ultid, 1u);
    PPIB again = nullptr;
    ASSERT_EQ(DosGetInfoBlocks(nullptr, &again), NO_ERROR);
    EXPECT_EQ(again, pib);

    // A thread that ended runs no more.
    EXPECT_EQ(DosVerifyPidTid(pib->pib_ulpid, static_cast<TID>(started)), ERROR_INVALID_THREADID);
}

TEST(VerifyPidTid, TellsWhichProcessesRunWhateverTheirOwner) {
    const PID self = static_cast<PID>(::getpid());
    const PID dead = static_cast<PID>(DeadProcess());
    struct Case {
        const char* what;
        PID pid;
        TID tid;
        APIRET rc;
    } cases[] = {
        {"this process's first thread", self, 1, NO_ERROR},
        {"a thread this process never had", self, 9999, ERROR_INVALID_THREADID},
        {"thread 0", self, 0, ERROR_INVALID_THREADID},
        {"a process that ended", dead, 1, ERROR_INVALID_PROCID},
        // The first process runs for as long as the system, under root:
        // another user's process runs all the same.
        {"another user's process", 1, 1, NO_ERROR},
        {"another process's later thread", 1, 2, ERROR_NOT_SUPPORTED},
        {"process 0", 0, 1, ERROR_INVALID_PROCID},
        {"an id no process can have", 0xFFFFFFFFu, 1, ERROR_INVALID_PROCID},
        {"one past the largest", static_cast<PID>(INT_MAX) + 1, 1, ERROR_INVALID_PROCID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DosVerifyPidTid(c.pid, c.tid), c.rc);
    }
    // The parent, which waits for this test, runs.
    EXPECT_EQ(DosVerifyPidTid(static_cast<PID>(::getppid()), 1), NO_ERROR);
}

}  // namespace
