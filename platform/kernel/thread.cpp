// Threads of the runtime's thread start, and DosWaitThread.
//
// Every thread runs detached; its record stays in the table after it
// ends until someone waits for it, so a wait for a thread that has
// already ended returns at once. Thread ids are never handed out twice.
#include <pthread.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "kernel/threads.h"
#include "os2/dosproc.h"
#include "os2/runtime.h"

namespace os2::kernel {
namespace {

constexpr TID kFirstThread = 1;

struct ThreadRec {
    bool ended = false;
};

struct ThreadTable {
    std::mutex mu;
    std::condition_variable ended;
    std::map<TID, ThreadRec> threads;
    TID next = kFirstThread + 1;
};

// Never destroyed: a detached thread may still be leaving (EndMark) while
// the process runs its exit handlers, and must not find the table gone.
ThreadTable& Threads() {
    static ThreadTable& t = *new ThreadTable;
    return t;
}

thread_local TID currentTid = kFirstThread;

struct StartBlock {
    void (*start)(void*);
    void* arg;
    TID tid;
};

// Marks the thread ended however it leaves its start routine: by
// returning, or by _endthread (pthread_exit unwinds through here).
struct EndMark {
    TID tid;
    ~EndMark() {
        ThreadTable& t = Threads();
        std::lock_guard lk(t.mu);
        auto it = t.threads.find(tid);
        if (it != t.threads.end()) it->second.ended = true;
        t.ended.notify_all();
    }
};

void* ThreadMain(void* p) {
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(p));
    currentTid = block->tid;
    EndMark mark{block->tid};
    void (*start)(void*) = block->start;
    void* arg = block->arg;
    block.reset();
    start(arg);
    return nullptr;
}

// Stacks are at least this big: C++ and the sanitizers need more than the
// small stacks the program asks for were sized for.
size_t StackSizeFor(unsigned requested) {
    size_t size = requested * STACK_FACTOR;
    constexpr size_t kMinimum = 256 * 1024;
    if (size < kMinimum) size = kMinimum;
    return (size + 4095) & ~static_cast<size_t>(4095);
}

}  // namespace

TID CurrentThreadId() {
    return currentTid;
}

bool ThreadRuns(TID tid) {
    if (tid == kFirstThread) return true;
    ThreadTable& t = Threads();
    std::lock_guard lk(t.mu);
    auto it = t.threads.find(tid);
    return it != t.threads.end() && !it->second.ended;
}

}  // namespace os2::kernel

using namespace os2::kernel;

int _beginthread(void (*start)(void*), void* /*stack*/, unsigned stackSize, void* arg) {
    if (start == nullptr) return -1;
    ThreadTable& t = Threads();
    TID tid;
    {
        std::lock_guard lk(t.mu);
        tid = t.next++;
        t.threads[tid] = ThreadRec{};
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, StackSizeFor(stackSize));
    auto block = std::make_unique<StartBlock>(StartBlock{start, arg, tid});
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, ThreadMain, block.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::lock_guard lk(t.mu);
        t.threads.erase(tid);
        return -1;
    }
    block.release();  // the thread owns it now
    return static_cast<int>(tid);
}

void _endthread() {
    pthread_exit(nullptr);
}

APIRET DosWaitThread(PTID ptid, ULONG option) {
    if (ptid == nullptr) return ERROR_INVALID_PARAMETER;
    if (option != DCWW_WAIT && option != DCWW_NOWAIT) return ERROR_INVALID_PARAMETER;
    ThreadTable& t = Threads();
    std::unique_lock lk(t.mu);
    TID self = currentTid;
    if (*ptid == 0) {
        // Any thread: the first one found ended, else wait for one.
        for (;;) {
            bool others = false;
            for (auto it = t.threads.begin(); it != t.threads.end(); ++it) {
                if (it->first == self) continue;
                others = true;
                if (it->second.ended) {
                    *ptid = it->first;
                    t.threads.erase(it);
                    return NO_ERROR;
                }
            }
            if (!others) return ERROR_INVALID_THREADID;
            if (option == DCWW_NOWAIT) return ERROR_THREAD_NOT_TERMINATED;
            t.ended.wait(lk);
        }
    }
    TID tid = *ptid;
    if (tid == self) return ERROR_INVALID_THREADID;
    auto it = t.threads.find(tid);
    if (it == t.threads.end()) return ERROR_INVALID_THREADID;
    if (!it->second.ended) {
        if (option == DCWW_NOWAIT) return ERROR_THREAD_NOT_TERMINATED;
        t.ended.wait(lk, [&] {
            auto found = t.threads.find(tid);
            return found == t.threads.end() || found->second.ended;
        });
        it = t.threads.find(tid);
        // Another waiter took it first; it has ended all the same.
        if (it == t.threads.end()) return NO_ERROR;
    }
    t.threads.erase(it);
    return NO_ERROR;
}
