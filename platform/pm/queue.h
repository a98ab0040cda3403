// Message queues: posting, sending across threads, the message loop and
// modal loops, timers (defined in queue.cpp).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "os2/pmwin.h"

namespace os2::pm {

struct Window;

// A message another thread sent and waits for.
struct SentMessage {
    HWND hwnd = 0;
    ULONG msg = 0;
    MPARAM mp1 = nullptr;
    MPARAM mp2 = nullptr;
    MRESULT result = nullptr;                    // the procedure's answer
    bool done = false;                           // answered (or the queue went away)
    std::condition_variable* replyCv = nullptr;  // the sender's, woken with the answer
};

struct Timer {
    HWND hwnd = 0;  // 0: a timer of the queue itself
    ULONG id = 0;
    int64_t periodMs = 0;
    int64_t dueMs = 0;  // next WM_TIMER, on the kernel's clock
};

// One thread's queue.
struct Queue {
    HMQ handle = 0;
    HAB hab = 0;
    std::thread::id thread;                         // the thread it serves
    std::deque<QMSG> posted;                        // FIFO
    std::deque<std::shared_ptr<SentMessage>> sent;  // sent by other threads, not yet handled
    std::vector<Timer> timers;
    std::condition_variable cv;  // the thread waits on it
    uint64_t events = 0;         // bumped on everything that may end a wait
};

// --- with the lock held ------------------------------------------------------
Queue* LockedQueueOf(const Window* w);
Queue* LockedThreadQueue();  // the calling thread's
// Appends a message to the window's queue and wakes its thread; false when
// the window has no queue or is being destroyed.
bool LockedPost(Window* w, ULONG msg, MPARAM mp1, MPARAM mp2);
// Wakes the thread of the window's queue to look at its state again (a
// modal loop's end, an invalidated window).
void LockedWake(const Window* w);

// --- without the lock ---------------------------------------------------------
// Calls the window's procedure on the calling thread (0 for a window that
// is gone or belongs to another thread).
MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// WinSendMsg when the window is on this thread, WinPostMsg otherwise: the
// platform's own notifications never wait for another thread. The
// procedure's result, or 0 when posted.
MRESULT Notify(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Runs a modal loop on the calling thread until done (checked under the
// lock) holds or the window is gone. A WM_QUIT taken ends it and is posted
// again; the result is FALSE then.
bool RunModalLoop(HWND hwnd, const std::function<bool(Window&)>& done);

}  // namespace os2::pm
