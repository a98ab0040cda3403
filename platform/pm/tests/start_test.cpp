// The window manager's first use, from several threads at once. Each round
// runs in a fresh child process, whose window manager has not started yet:
// its threads are released together and each makes windows of the standard
// classes at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "os2/pmwin.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20;

// The failures of one thread: windows that could not be made.
int MakeWindows() {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    if (!hab || !hmq) return 1;
    int failed = 0;
    for (PCSZ cls : {WC_BUTTON, WC_STATIC, WC_ENTRYFIELD, WC_MENU})
        failed += WinCreateWindow(HWND_OBJECT, cls, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr) == 0;
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU;
    failed += WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, nullptr, "x", 0, 0, 0, nullptr) == 0;
    return failed;
}

// In the child: the number of windows that failed, as the exit status.
[[noreturn]] void Round() {
    std::latch go(kThreads);
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            go.arrive_and_wait();
            failed += MakeWindows();
        });
    for (std::thread& t : threads) t.join();
    _exit(failed.load() > 100 ? 100 : failed.load());
}

TEST(Start, ThreadsThatStartTheWindowManagerAtOnceFindTheStandardClasses) {
    int failedRounds = 0;
    for (int r = 0; r < kRounds; ++r) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) Round();
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "round " << r;
        failedRounds += WEXITSTATUS(status) != 0;
    }
    EXPECT_EQ(failedRounds, 0) << "rounds in which a thread made no window of a standard class";
}

}  // namespace
