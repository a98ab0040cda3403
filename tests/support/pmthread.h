// Tests whose own thread is a PM thread: an anchor block and a message
// queue per test, the queue pumped as the program's thread pumps it, and a
// journal of what windows were told that any thread may read.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "os2/pmwin.h"

namespace os2test {

// Makes the calling thread a PM thread for as long as it lives, as a
// worker thread of the program is one.
class PmThreadScope {
  public:
    PmThreadScope() : hab(WinInitialize(0)), hmq(WinCreateMsgQueue(hab, 0)) {}
    ~PmThreadScope() {
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    PmThreadScope(const PmThreadScope&) = delete;
    PmThreadScope& operator=(const PmThreadScope&) = delete;

    const HAB hab;
    const HMQ hmq;
};

// A test whose own thread is a PM thread.
class PmThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hab = WinInitialize(0);
        ASSERT_NE(hab, 0u);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, 0u);
    }
    void TearDown() override {
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    // Dispatches what is queued on this thread.
    void Pump() {
        QMSG q;
        while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
    }
    // Runs WinGetMsg/WinDispatchMsg until pred() holds; false on WM_QUIT.
    bool PumpUntil(const std::function<bool()>& pred) {
        QMSG q;
        while (!pred()) {
            if (!WinGetMsg(hab, &q, 0, 0, 0)) return false;
            WinDispatchMsg(hab, &q);
        }
        return true;
    }
    HAB hab = 0;
    HMQ hmq = 0;
};

// What window procedures heard, in order, for the tests to read from any
// thread. An Entry names its window in `hwnd`.
template <class Entry>
class Journal {
  public:
    void Add(const Entry& e) {
        std::lock_guard lk(mu_);
        entries_.push_back(e);
    }
    // What one window heard.
    std::vector<Entry> By(HWND hwnd) const {
        std::lock_guard lk(mu_);
        std::vector<Entry> out;
        for (const Entry& e : entries_)
            if (e.hwnd == hwnd) out.push_back(e);
        return out;
    }

  private:
    mutable std::mutex mu_;
    std::vector<Entry> entries_;
};

}  // namespace os2test
