// Anchor blocks, message queues, send and post, the message loop, timers.
#include "pm/queue.h"

#include <algorithm>
#include <cstring>

#include "kernel/clock.h"
#include "pm/core.h"

namespace os2::pm {
namespace {

// A handle and not a pointer: CurrentQueue looks it up each time, so a queue that no longer exists
// is seen as none.
thread_local HMQ tlsQueue = 0;

using os2::kernel::ClockNowMs;

// A range of 0 to 0 lets every message through. With a window filter, the message's window or one
// of its ancestors must be that window, so a message posted to the queue itself (hwnd 0) does not
// match. Needs the lock for the walk up the parents.
bool InFilter(const QMSG& m, HWND filter, ULONG first, ULONG last) {
    if (first != 0 || last != 0) {
        if (m.msg < first || m.msg > last) return false;
    }
    if (filter == 0) return true;
    for (HWND h = m.hwnd; h != 0;) {
        if (h == filter) return true;
        Window* w = LockedFind(h);
        h = w ? w->parent : 0;
        if (h == HWND_DESKTOP || h == HWND_OBJECT) break;
    }
    return false;
}

// The condition to signal for a message just posted to q: its thread's,
// when it sleeps in a wait that this message ends (it is then no longer
// counted as asleep, so a second post before it wakes signals nothing);
// else none.
std::shared_ptr<std::condition_variable> LockedWakeForPost(Queue* q, const QMSG& m) {
    ++q->events;
    const QueueSleep& s = q->sleep;
    if (!s.asleep || !s.posted || !InFilter(m, s.filter, s.first, s.last)) return nullptr;
    q->sleep.asleep = false;
    return q->cv;
}

// Puts m at the end of q's posted messages; the condition to signal once
// the lock is released (see LockedWakeForPost).
std::shared_ptr<std::condition_variable> LockedAppend(Queue* q, const QMSG& m) {
    q->posted.push_back(Posted{m, {}});
    return LockedWakeForPost(q, m);
}

// Handles every message other threads have sent to this thread. The lock is
// held on entry and on return.
void ServiceSent(std::unique_lock<std::mutex>& lk, Queue* q) {
    while (!q->sent.empty()) {
        std::shared_ptr<SentMessage> s = q->sent.front();
        q->sent.pop_front();
        lk.unlock();
        MRESULT r = CallProc(s->hwnd, s->msg, s->mp1, s->mp2);
        lk.lock();
        s->result = r;
        s->done = true;
        if (s->replyCv) s->replyCv->notify_one();
    }
}

void Settle(InputFate& fate, bool took) {
    fate.settled = true;
    fate.took = took;
    Core& core = TheCore();
    core.inputSettled.notify_all();
    // A waiter that is a PM thread waits on its own queue's condition.
    if (fate.waiter) {
        auto it = core.queues.find(fate.waiter);
        if (it != core.queues.end()) LockedWakeQueue(it->second.get());
    }
}

// Routes the oldest input event of the queue that still waits; false when
// none does. Events withdrawn meanwhile are skipped.
bool LockedTakeInput(Queue* q) {
    while (!q->input.empty()) {
        InputEvent e = std::move(q->input.front());
        q->input.pop_front();
        if (e.fate->settled) continue;
        Window* w = LockedFind(e.hwnd);
        Settle(*e.fate, w && !w->destroying && e.route(*w));
        return true;
    }
    return false;
}

// A window of this thread that waits for WM_PAINT. A disabled window
// paints too: disabling blocks input only, and the owner of a modal dialog
// keeps showing what its workers report.
HWND PaintPending(Core& core, Queue* q) {
    for (auto& w : core.slots) {
        if (w && w->hmq == q->handle && w->invalid && w->updateEnabled && LockedVisible(w.get()))
            return w->handle;
    }
    return 0;
}

// What NextMessage looks for.
struct MessageQuery {
    HWND filter = 0;            // only messages for this window and those inside it (0: any)
    ULONG first = 0, last = 0;  // only messages in this range (both 0: any)
    bool remove = true;         // take the message off the queue
    bool wait = true;           // wait until there is one
    HWND modal = 0;             // a modal loop's window: its going ends the wait
    // Not owned, so the function must outlive the query. It must not call anything that takes the
    // lock.
    const std::function<bool(Window&)>* done = nullptr;  // checked under the lock: true ends the wait
};

enum class Got { Message, None, Stopped };

// The heart of WinGetMsg/WinPeekMsg and every modal loop.
Got NextMessage(std::unique_lock<std::mutex>& lk, Queue* q, QMSG* out, const MessageQuery& query) {
    Core& core = TheCore();
    for (;;) {
        ServiceSent(lk, q);
        if (query.done) {
            Window* w = LockedFind(query.modal);
            if (!w || (*query.done)(*w)) return Got::Stopped;
        }
        uint64_t seen = q->events;
        for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
            if (!InFilter(it->m, query.filter, query.first, query.last)) continue;
            *out = it->m;
            if (query.remove) {
                // The copy lives on until the message has been dispatched.
                if (it->payload) q->handedOut.push_back(std::move(it->payload));
                q->posted.erase(it);
            }
            return Got::Message;
        }
        // The user's input, once nothing posted waits; what it makes the
        // window post comes first again.
        if (query.remove && !query.filter && !query.first && !query.last && LockedTakeInput(q)) continue;
        if (HWND h = PaintPending(core, q)) {
            QMSG m{h, WM_PAINT, nullptr, nullptr, static_cast<ULONG>(ClockNowMs()), core.pointer, 0};
            if (InFilter(m, query.filter, query.first, query.last)) {
                *out = m;
                return Got::Message;
            }
        }
        int64_t now = ClockNowMs();
        int64_t next = now + 3'600'000;
        for (Timer& t : q->timers) {
            QMSG m{t.hwnd, WM_TIMER, MPFROMLONG(t.id), nullptr, static_cast<ULONG>(now), core.pointer, 0};
            if (!InFilter(m, query.filter, query.first, query.last)) continue;
            if (t.dueMs <= now) {
                *out = m;
                if (query.remove) t.dueMs = now + std::max<int64_t>(t.periodMs, 1);
                return Got::Message;
            }
            next = std::min(next, t.dueMs);
        }
        if (!query.wait) return Got::None;
        const bool takesInput = query.remove && !query.filter && !query.first && !query.last;
        q->sleep = QueueSleep{true, true, query.filter, query.first, query.last, takesInput};
        os2::kernel::ClockWaitUntil(lk, *q->cv, next, [&] { return q->events != seen; });
        q->sleep.asleep = false;
    }
}

Queue* CurrentQueue() {
    Core& core = TheCore();
    auto it = core.queues.find(tlsQueue);
    return it == core.queues.end() ? nullptr : it->second.get();
}

}  // namespace

Queue* LockedThreadQueue() {
    return CurrentQueue();
}

// Goes through the handle kept in the window, so a window that outlives its queue gives nullptr.
// The caller holds the lock.
Queue* LockedQueueOf(const Window* w) {
    if (!w) return nullptr;
    auto it = TheCore().queues.find(w->hmq);
    return it == TheCore().queues.end() ? nullptr : it->second.get();
}

bool LockedPost(Window* w, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Queue* q = LockedQueueOf(w);
    if (!q || w->destroying) return false;
    auto wake = LockedAppend(
        q, QMSG{w->handle, msg, mp1, mp2, static_cast<ULONG>(ClockNowMs()), TheCore().pointer, 0});
    if (wake) wake->notify_one();
    return true;
}

bool LockedPostCopy(Window* w, ULONG msg, MPARAM mp1, const void* bytes, size_t size) {
    std::shared_ptr<void> copy(::operator new(std::max<size_t>(size, 1)),
                               [](void* p) { ::operator delete(p); });
    std::memcpy(copy.get(), bytes, size);
    if (!LockedPost(w, msg, mp1, copy.get())) return false;
    LockedQueueOf(w)->posted.back().payload = std::move(copy);
    return true;
}

void LockedDropInput(Queue* q, HWND hwnd) {
    for (InputEvent& e : q->input)
        if (e.hwnd == hwnd && !e.fate->settled) Settle(*e.fate, false);
    std::erase_if(q->input, [](const InputEvent& e) { return e.fate->settled; });
}

input::Event QueueInput(HWND hwnd, Reach reach, std::function<bool(Window&)> route) {
    std::lock_guard lk(TheCore().mu);
    Window* w = LockedFind(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT || w->destroying) return {};
    Queue* q = LockedQueueOf(w);
    if (!q) return {};
    // What the user cannot reach now he does not act on.
    if (reach == Reach::User && !LockedReachable(w)) return {};
    auto fate = std::make_shared<InputFate>();
    fate->hmq = q->handle;
    if (reach == Reach::User) {
        q->input.push_back(InputEvent{
            hwnd, [route = std::move(route)](Window& at) { return LockedReachable(&at) && route(at); },
            fate});
    } else {
        q->input.push_back(InputEvent{hwnd, std::move(route), fate});
    }
    ++q->events;
    if (q->sleep.asleep && q->sleep.input) {
        q->sleep.asleep = false;
        q->cv->notify_one();
    }
    return input::Event(std::move(fate));
}

// Calls the procedure only on the window's own thread and returns nullptr elsewhere. The
// procedure's address is copied under the lock and called without it, since the mutex is not
// recursive and procedures call the API.
MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    PFNWP proc = nullptr;
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w || w->thread != std::this_thread::get_id()) return nullptr;
        proc = w->proc;
    }
    return proc ? proc(hwnd, msg, mp1, mp2) : nullptr;
}

// Calls directly on the window's own thread and posts from others, without waiting and with a
// nullptr result. A posted parameter is read later, so it must not point to something that ends
// with the caller.
MRESULT Notify(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    {
        std::lock_guard lk(TheCore().mu);
        Window* w = LockedFind(hwnd);
        if (!w) return nullptr;
        if (w->thread != std::this_thread::get_id()) {
            LockedPost(w, msg, mp1, mp2);
            return nullptr;
        }
    }
    return CallProc(hwnd, msg, mp1, mp2);
}

void LockedWake(const Window* w) {
    if (Queue* q = LockedQueueOf(w)) LockedWakeQueue(q);
}

void LockedWakeQueue(Queue* q) {
    ++q->events;
    if (!q->sleep.asleep) return;
    q->sleep.asleep = false;
    q->cv->notify_one();
}

bool RunModalLoop(HWND hwnd, const std::function<bool(Window&)>& done) {
    MessageQuery query;
    query.modal = hwnd;
    query.done = &done;
    for (;;) {
        QMSG m{};
        {
            std::unique_lock lk(TheCore().mu);
            Queue* q = CurrentQueue();
            if (!q) return false;
            if (NextMessage(lk, q, &m, query) != Got::Message) return true;
            if (m.msg == WM_QUIT) {
                // Ends this loop; the thread's outer loop must see it too.
                q->posted.push_back(Posted{m, {}});
                ++q->events;
                return false;
            }
        }
        WinDispatchMsg(0, &m);
    }
}

namespace input {

std::optional<bool> Event::Outcome() const {
    if (!fate_) return false;
    std::lock_guard lk(TheCore().mu);
    if (!fate_->settled) return std::nullopt;
    return fate_->took;
}

bool Event::Wait(std::chrono::milliseconds limit) const {
    if (!fate_) return false;
    Core& core = TheCore();
    std::unique_lock lk(core.mu);
    Queue* own = CurrentQueue();
    if (own && own->handle == fate_->hmq) {
        while (!fate_->settled && LockedTakeInput(own)) {
        }
        return fate_->took;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    if (own) fate_->waiter = own->handle;
    while (!fate_->settled) {
        if (own) {
            ServiceSent(lk, own);
            if (fate_->settled) break;
        }
        if (std::chrono::steady_clock::now() >= end) {
            // Withdrawn: its thread skips it when it comes to it.
            fate_->settled = true;
            fate_->took = false;
            break;
        }
        uint64_t seen = own ? own->events : 0;
        auto wake = [&] { return fate_->settled || (own && own->events != seen); };
        // A thread of its own waits on its queue's condition, which what is
        // sent to it wakes; the input's settling wakes both.
        if (own) {
            // Only what is sent to it, or the settling, ends this wait.
            own->sleep = QueueSleep{.asleep = true};
            own->cv->wait_until(lk, end, wake);
            own->sleep.asleep = false;
        } else {
            core.inputSettled.wait_until(lk, end, wake);
        }
    }
    return fate_->took;
}

}  // namespace input

}  // namespace os2::pm

using namespace os2::pm;

// One anchor block per thread: a second call on the same thread returns the handle it already has.
HAB WinInitialize(ULONG) {
    EnsureStarted();
    Core& core = TheCore();
    std::lock_guard lk(core.mu);
    auto [it, added] = core.anchors.try_emplace(std::this_thread::get_id(), 0);
    if (added) it->second = core.nextHab++;
    return it->second;
}

BOOL WinTerminate(HAB hab) {
    Core& core = TheCore();
    std::lock_guard lk(core.mu);
    auto it = core.anchors.find(std::this_thread::get_id());
    if (it == core.anchors.end() || it->second != hab) return FALSE;
    core.anchors.erase(it);
    return TRUE;
}

// The anchor block must be the calling thread's own, or the result is 0. A thread has at most one
// queue, so a second call returns the first handle. The size argument is not used.
HMQ WinCreateMsgQueue(HAB hab, LONG) {
    EnsureStarted();
    Core& core = TheCore();
    std::lock_guard lk(core.mu);
    auto a = core.anchors.find(std::this_thread::get_id());
    if (a == core.anchors.end() || a->second != hab) return 0;
    if (Queue* q = CurrentQueue()) return q->handle;
    auto q = std::make_unique<Queue>();
    q->handle = core.nextHmq++;
    q->hab = hab;
    q->thread = std::this_thread::get_id();
    tlsQueue = q->handle;
    HMQ h = q->handle;
    core.queues.emplace(h, std::move(q));
    return h;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    Core& core = TheCore();
    std::lock_guard lk(core.mu);
    auto it = core.queues.find(hmq);
    if (it == core.queues.end() || it->second->thread != std::this_thread::get_id()) return FALSE;
    // Whoever still waits for an answer from this thread gets 0.
    for (auto& s : it->second->sent) {
        s->done = true;
        if (s->replyCv) s->replyCv->notify_one();
    }
    // Input nobody will take goes nowhere.
    for (InputEvent& e : it->second->input)
        if (!e.fate->settled) Settle(*e.fate, false);
    core.queues.erase(it);
    if (tlsQueue == hmq) tlsQueue = 0;
    return TRUE;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
    EnsureStarted();
    Core& core = TheCore();
    std::lock_guard lk(core.mu);
    if (hwnd != HWND_DESKTOP && hwnd != HWND_OBJECT) {
        Window* w = LockedFind(hwnd);
        return w ? w->hab : 0;
    }
    auto it = core.anchors.find(std::this_thread::get_id());
    // The desktop and the object window answer with the caller's own anchor block, or 1 if the
    // thread has none.
    return it == core.anchors.end() ? 1 : it->second;
}

BOOL WinGetMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last) {
    if (!pqmsg) return FALSE;
    std::unique_lock lk(TheCore().mu);
    Queue* q = CurrentQueue();
    if (!q) return FALSE;
    NextMessage(lk, q, pqmsg, MessageQuery{.filter = hwndFilter, .first = first, .last = last});
    // WM_QUIT ends the usual message loop this way, and so does a missing queue or a null pointer
    // above.
    return pqmsg->msg == WM_QUIT ? FALSE : TRUE;
}

// Even without waiting, this answers messages sent by other threads, as NextMessage does that
// first. WM_QUIT counts as a message here and gives TRUE, unlike in WinGetMsg.
BOOL WinPeekMsg(HAB, PQMSG pqmsg, HWND hwndFilter, ULONG first, ULONG last, ULONG fl) {
    if (!pqmsg) return FALSE;
    std::unique_lock lk(TheCore().mu);
    Queue* q = CurrentQueue();
    if (!q) return FALSE;
    MessageQuery query{.filter = hwndFilter, .first = first, .last = last};
    query.remove = (fl & PM_REMOVE) != 0;
    query.wait = false;
    return NextMessage(lk, q, pqmsg, query) == Got::Message;
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
    if (!pqmsg || pqmsg->hwnd == 0) return nullptr;
    // A copy the message points to lives while its procedure runs, and goes
    // when it returns.
    std::shared_ptr<void> payload;
    if (pqmsg->mp2) {
        std::lock_guard lk(TheCore().mu);
        if (Queue* q = CurrentQueue()) {
            auto it = std::find_if(q->handedOut.begin(), q->handedOut.end(),
                                   [&](const std::shared_ptr<void>& p) { return p.get() == pqmsg->mp2; });
            if (it != q->handedOut.end()) {
                payload = std::move(*it);
                q->handedOut.erase(it);
            }
        }
    }
    MRESULT r = CallProc(pqmsg->hwnd, pqmsg->msg, pqmsg->mp1, pqmsg->mp2);
    if (pqmsg->msg == WM_PAINT) {
        // A procedure that never validated would get WM_PAINT for ever.
        std::lock_guard lk(TheCore().mu);
        if (Window* w = LockedFind(pqmsg->hwnd)) w->invalid = false;
    }
    return r;
}

// The thread a post wakes is signalled once the lock is released: woken
// with the lock still held, it would run into it and sleep once more.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Core& core = TheCore();
    std::shared_ptr<std::condition_variable> wake;
    {
        std::lock_guard lk(core.mu);
        Window* w = LockedFind(hwnd);
        if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return FALSE;
        Queue* q = LockedQueueOf(w);
        if (!q || w->destroying) return FALSE;
        wake = LockedAppend(q, QMSG{hwnd, msg, mp1, mp2, static_cast<ULONG>(ClockNowMs()), core.pointer, 0});
    }
    if (wake) wake->notify_one();
    return TRUE;
}

BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Core& core = TheCore();
    std::shared_ptr<std::condition_variable> wake;
    {
        std::lock_guard lk(core.mu);
        auto it = core.queues.find(hmq);
        if (it == core.queues.end()) return FALSE;
        wake = LockedAppend(it->second.get(),
                            QMSG{0, msg, mp1, mp2, static_cast<ULONG>(ClockNowMs()), core.pointer, 0});
    }
    if (wake) wake->notify_one();
    return TRUE;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Core& core = TheCore();
    std::unique_lock lk(core.mu);
    Window* w = LockedFind(hwnd);
    if (!w || hwnd == HWND_DESKTOP || hwnd == HWND_OBJECT) return nullptr;
    if (w->thread == std::this_thread::get_id()) {
        lk.unlock();
        return CallProc(hwnd, msg, mp1, mp2);
    }
    Queue* target = LockedQueueOf(w);
    if (!target) return nullptr;
    Queue* own = CurrentQueue();
    std::condition_variable privateCv;
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hwnd;
    s->msg = msg;
    s->mp1 = mp1;
    s->mp2 = mp2;
    s->replyCv = own ? own->cv.get() : &privateCv;
    target->sent.push_back(s);
    LockedWakeQueue(target);
    while (!s->done) {
        // While waiting, answer what other threads send to us, so that two
        // threads sending to each other never wait for ever.
        if (own) {
            ServiceSent(lk, own);
            if (s->done) break;
            uint64_t seen = own->events;
            // Only the answer, or what is sent to us, ends this wait.
            own->sleep = QueueSleep{.asleep = true};
            s->replyCv->wait(lk, [&] { return s->done || !own->sent.empty() || own->events != seen; });
            own->sleep.asleep = false;
        } else {
            s->replyCv->wait(lk, [&] { return s->done; });
        }
    }
    return s->result;
}

// Collects the targets under the lock and sends afterwards, since a send runs procedures that need
// it. A window that goes away in between is skipped by the send or post. The parent itself is not
// a target.
BOOL WinBroadcastMsg(HWND hwndParent, ULONG msg, MPARAM mp1, MPARAM mp2, ULONG rgf) {
    std::vector<HWND> targets;
    {
        std::lock_guard lk(TheCore().mu);
        std::vector<HWND> stack{hwndParent};
        while (!stack.empty()) {
            Window* p = LockedFind(stack.back());
            stack.pop_back();
            if (!p) continue;
            for (HWND c : p->children) {
                Window* cw = LockedFind(c);
                if (!cw) continue;
                if (!(rgf & BMSG_FRAMEONLY) || cw->isFrame) targets.push_back(c);
                // Not tied to the frame test above: with BMSG_FRAMEONLY and BMSG_DESCENDANTS a
                // frame inside a plain window is still reached.
                if (rgf & BMSG_DESCENDANTS) stack.push_back(c);
            }
        }
    }
    for (HWND h : targets) {
        if (rgf & BMSG_SEND)
            WinSendMsg(h, msg, mp1, mp2);
        else
            WinPostMsg(h, msg, mp1, mp2);
    }
    return TRUE;
}

ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout) {
    Core& core = TheCore();
    std::lock_guard lk(core.mu);
    Queue* q = nullptr;
    if (hwnd) {
        Window* w = LockedFind(hwnd);
        if (!w) return 0;
        q = LockedQueueOf(w);
    } else {
        for (auto& [h, qq] : core.queues)
            if (qq->hab == hab) q = qq.get();
        idTimer = core.nextTimerId++;
    }
    if (!q) return 0;
    int64_t due = ClockNowMs() + std::max<ULONG>(dtTimeout, 1);
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == idTimer; });
    if (it != q->timers.end()) {
        it->periodMs = dtTimeout;
        it->dueMs = due;
    } else {
        q->timers.push_back(Timer{hwnd, idTimer, dtTimeout, due});
    }
    LockedWakeQueue(q);
    return idTimer == 0 ? 1 : idTimer;
}

// NextMessage makes WM_TIMER from this list when it is fetched, so erasing the entry is enough and
// no queue has to be searched. The anchor block matters only for timers without a window.
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer) {
    Core& core = TheCore();
    std::lock_guard lk(core.mu);
    for (auto& [h, q] : core.queues) {
        if (hwnd == 0 && q->hab != hab) continue;
        auto it = std::find_if(q->timers.begin(), q->timers.end(),
                               [&](const Timer& t) { return t.hwnd == hwnd && t.id == idTimer; });
        if (it == q->timers.end()) continue;
        q->timers.erase(it);
        // A WM_TIMER already queued for it is not delivered.
        ++q->events;
        return TRUE;
    }
    return FALSE;
}
