// The process and its threads as the system describes them: the
// information blocks, and whether a process (and a thread of it) runs.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "kernel/paths.h"
#include "kernel/threads.h"
#include "os2/dosproc.h"

extern char** environ;

namespace os2::kernel {
namespace {

constexpr ULONG kBlockVersion = 20;

// The command line as the system hands it over: the program, NUL, the
// arguments separated by blanks, NUL, NUL; in the process code page.
std::string CommandBlock() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string program;
    char exe[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        if (auto named = MapPathFromLinux(std::string_view(exe, static_cast<size_t>(n)))) program = *named;
    }
    size_t first = raw.find('\0');
    if (program.empty()) program = Utf8ToLatin1(raw.substr(0, first));
    std::string args;
    if (first != std::string::npos) {
        for (size_t at = first + 1; at < raw.size();) {
            size_t end = raw.find('\0', at);
            if (end == std::string::npos) end = raw.size();
            if (!args.empty()) args += ' ';
            args += Utf8ToLatin1(std::string_view(raw).substr(at, end - at));
            at = end + 1;
        }
    }
    std::string block = program;
    block += '\0';
    block += args;
    block += '\0';
    block += '\0';
    return block;
}

std::string EnvironmentBlock() {
    std::string block;
    for (char** e = environ; e && *e; ++e) {
        block += Utf8ToLatin1(*e);
        block += '\0';
    }
    block += '\0';
    return block;
}

struct ProcessBlock {
    std::string command;
    std::string environment;
    PIB pib{};
};

ProcessBlock& TheProcessBlock() {
    static ProcessBlock* block = [] {
        auto* b = new ProcessBlock;
        b->command = CommandBlock();
        b->environment = EnvironmentBlock();
        b->pib.pib_ulpid = static_cast<ULONG>(::getpid());
        b->pib.pib_hmte = 0;
        b->pib.pib_pchcmd = b->command.data();
        b->pib.pib_pchenv = b->environment.data();
        b->pib.pib_flstatus = 0;
        b->pib.pib_ultype = PT_PM;
        return b;
    }();
    return *block;
}

struct ThreadBlock {
    TIB tib{};
    TIB2 tib2{};
    bool filled = false;
};

thread_local ThreadBlock threadBlock;

void FillThreadBlock(ThreadBlock& b) {
    if (!b.filled) {
        b.tib.tib_pexchain = reinterpret_cast<PVOID>(~uintptr_t{0});
        pthread_attr_t attr;
        if (::pthread_getattr_np(::pthread_self(), &attr) == 0) {
            void* low = nullptr;
            size_t size = 0;
            if (::pthread_attr_getstack(&attr, &low, &size) == 0) {
                b.tib.tib_pstack = low;
                b.tib.tib_pstacklimit = static_cast<char*>(low) + size;
            }
            ::pthread_attr_destroy(&attr);
        }
        b.tib.tib_ptib2 = &b.tib2;
        b.tib.tib_version = kBlockVersion;
        b.tib2.tib2_version = kBlockVersion;
        b.filled = true;
    }
    b.tib2.tib2_ultid = CurrentThreadId();
    b.tib.tib_ordinal = b.tib2.tib2_ultid;
    b.tib2.tib2_ulpri = CurrentPriority();
}

}  // namespace
}  // namespace os2::kernel

using namespace os2::kernel;

APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib) {
    if (pptib) {
        FillThreadBlock(threadBlock);
        *pptib = &threadBlock.tib;
    }
    if (pppib) {
        ProcessBlock& p = TheProcessBlock();
        // The parent is the one the process has now: one that ended leaves
        // the process to another.
        p.pib.pib_ulppid = static_cast<ULONG>(::getppid());
        *pppib = &p.pib;
    }
    return NO_ERROR;
}

APIRET DosVerifyPidTid(PID pid, TID tid) {
    // Only a single process is asked: 0 and what does not fit a process id
    // would name groups of processes or none.
    if (pid == 0 || pid > static_cast<PID>(INT_MAX)) return ERROR_INVALID_PROCID;
    if (pid == static_cast<PID>(::getpid()))
        return tid != 0 && ThreadRuns(tid) ? NO_ERROR : ERROR_INVALID_THREADID;
    // Signal 0 only asks: a process of another user (EPERM) runs too.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return ERROR_INVALID_PROCID;
    if (tid == 0) return ERROR_INVALID_THREADID;
    return tid == 1 ? NO_ERROR : ERROR_NOT_SUPPORTED;
}
