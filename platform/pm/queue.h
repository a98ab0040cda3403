// Message queues: posting, sending across threads, the message loop and
// modal loops, timers (defined in queue.cpp).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "os2/pmwin.h"
#include "pm/pminput.h"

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

// A posted message, with what its mp2 points to when the platform made a
// copy for it (a notification's record for an owner on another thread).
struct Posted {
    QMSG m{};
    std::shared_ptr<void> payload;  // kept until the message has been dispatched or dropped
};

// What became of a user's action (input::Event reads it). Guarded by the
// lock.
struct InputFate {
    HMQ hmq = 0;           // the queue the event waits in
    HMQ waiter = 0;        // the queue of a PM thread that waits for it (Event::Wait)
    bool settled = false;  // taken, dropped with its window or queue, or withdrawn
    bool took = false;     // a window took it
};

// A user's action, queued to the thread of the window it is for. It waits
// until that thread takes it, when no posted message waits, and is routed
// then: `route` runs with the lock held on the window as it stands (never
// on a window that has gone) and says whether the window took it.
struct InputEvent {
    HWND hwnd = 0;
    std::function<bool(Window&)> route;
    std::shared_ptr<InputFate> fate;
};

// What the thread of a queue waits for while it sleeps on the queue's
// condition. What may end that wait wakes it, once: the first such change
// after it fell asleep (it then looks at the whole queue); a post or an
// input event that cannot end the wait (a loop that asks for other
// messages, a wait for an answer) leaves it asleep.
struct QueueSleep {
    bool asleep = false;
    bool posted = false;        // posted messages within filter and range end the wait
    HWND filter = 0;            // only messages for this window and those inside it (0: any)
    ULONG first = 0, last = 0;  // only messages in this range (both 0: any)
    bool input = false;         // the user's input ends the wait
};

// One thread's queue.
struct Queue {
    HMQ handle = 0;
    HAB hab = 0;
    std::thread::id thread;                         // the thread it serves
    std::deque<Posted> posted;                      // FIFO
    std::deque<InputEvent> input;                   // the user's actions, FIFO, after the posted ones
    std::vector<std::shared_ptr<void>> handedOut;   // payloads of messages taken, until dispatched
    std::deque<std::shared_ptr<SentMessage>> sent;  // sent by other threads, not yet handled
    std::vector<Timer> timers;
    // The thread waits on it, and only that thread: a waker signals it
    // after releasing the lock, so the condition outlives the queue for it.
    std::shared_ptr<std::condition_variable> cv = std::make_shared<std::condition_variable>();
    uint64_t events = 0;  // bumped on everything that may end a wait
    QueueSleep sleep;     // what the thread waits for, while it sleeps
};

// --- with the lock held ------------------------------------------------------
Queue* LockedQueueOf(const Window* w);
Queue* LockedThreadQueue();  // the calling thread's
// Appends a message to the window's queue and wakes its thread; false when
// the window has no queue or is being destroyed.
bool LockedPost(Window* w, ULONG msg, MPARAM mp1, MPARAM mp2);
// The same with mp2 pointing to a copy of `size` bytes that lives until the
// window's procedure has returned from the message (or the message is
// dropped), however many such messages wait.
bool LockedPostCopy(Window* w, ULONG msg, MPARAM mp1, const void* bytes, size_t size);
// Wakes the thread of the window's queue to look at its state again (a
// modal loop's end, an invalidated window).
void LockedWake(const Window* w);
// The same for a queue: whatever the thread waits for, it looks again.
void LockedWakeQueue(Queue* q);

// Drops the window's input events (it goes): each is settled as not taken.
void LockedDropInput(Queue* q, HWND hwnd);

// Which windows a user's action may reach when it is taken.
enum class Reach {
    User,  // only one the user can reach, when queued and again when taken (LockedReachable)
    Any,   // any window that is still there: the route checks what it needs
};

// --- without the lock ---------------------------------------------------------
// Queues a user's action on hwnd for the thread of its window (the input
// calls of pminput.h). An empty event when the window is gone, its thread
// has no queue, or (Reach::User) the user cannot reach it now.
input::Event QueueInput(HWND hwnd, Reach reach, std::function<bool(Window&)> route);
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
