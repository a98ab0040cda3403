// Delivery of window changes to an attached observer.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "pm/pmobserver.h"

namespace os2::pm {
namespace {

// The mutex guards the observer, the queue and the flags; cv wakes the thread for work or stop,
// idle reports that a callback has returned.
struct Delivery {
    std::mutex mu;
    std::condition_variable cv;
    std::condition_variable idle;
    WindowObserver* observer = nullptr;
    std::vector<WindowChange> pending;
    bool delivering = false;
    bool stop = false;
    std::thread thread;

    ~Delivery() {
        {
            std::lock_guard lk(mu);
            stop = true;
        }
        cv.notify_all();
        if (thread.joinable()) thread.join();
    }

    void Run() {
        std::unique_lock lk(mu);
        for (;;) {
            cv.wait(lk, [&] { return stop || (observer && !pending.empty()); });
            if (stop) return;
            std::vector<WindowChange> batch;
            // Taking the whole queue lets changes made during the callback collect for the next
            // batch, while the mutex is free.
            batch.swap(pending);
            WindowObserver* target = observer;
            delivering = true;
            lk.unlock();
            target->OnWindowChanges(batch);
            lk.lock();
            delivering = false;
            idle.notify_all();
        }
    }
};

Delivery& TheDelivery() {
    static Delivery d;
    return d;
}

}  // namespace

void SetWindowObserver(WindowObserver* observer) {
    Delivery& d = TheDelivery();
    std::unique_lock lk(d.mu);
    d.observer = observer;
    d.pending.clear();
    // The thread starts with the first observer and is kept for later ones.
    if (observer && !d.thread.joinable()) d.thread = std::thread([&d] { d.Run(); });
    // After this the former observer is no longer in use and may be destroyed. OnWindowChanges
    // must not call this function: it would wait for itself.
    d.idle.wait(lk, [&] { return !d.delivering; });
}

void ObserverQueueChange(const WindowChange& change) {
    Delivery& d = TheDelivery();
    std::lock_guard lk(d.mu);
    if (!d.observer) return;
    d.pending.push_back(change);
    d.cv.notify_all();
}

}  // namespace os2::pm
