// A program of the platform as small as it gets: it tells which thread its
// main runs on, makes a frame window, and leaves as asked (returning or
// through exit()), so that the entry test sees what the process does.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/threads.h"
#include "os2/pmwin.h"

int main(int argc, char** argv, char** envp) {
    if (argc < 3 || !envp) return 100;
    bool firstThread = syscall(SYS_gettid) == getpid();
    std::printf("tid=%lu process-main-thread=%s\n",
                static_cast<unsigned long>(os2::kernel::CurrentThreadId()), firstThread ? "yes" : "no");
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, nullptr, "Probe", 0, 0, 0, nullptr);
    std::printf("frame=%s\n", frame ? "made" : "none");
    std::fflush(stdout);
    int code = std::atoi(argv[2]);
    if (std::strcmp(argv[1], "exit") == 0) std::exit(code);
    WinDestroyWindow(frame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return code;
}
