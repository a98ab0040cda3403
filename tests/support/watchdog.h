// Test support: the end of a test program whose run hangs. A fixture that
// waits for a dialog or a thread to end holds a Watchdog for as long; when
// that has not ended within the limit, the program ends with what did not
// end and the window tree on standard error, rather than at the suite's
// timeout with nothing said.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "pm/testing/pmtest.h"

namespace rwtest {

class Watchdog {
  public:
    // what names what is to end ("the lookup"); the text must outlive the
    // watchdog.
    Watchdog(const char* what, std::chrono::milliseconds limit)
        : thread_([this, what, limit] {
              std::unique_lock lk(mu_);
              if (!cv_.wait_for(lk, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "%s did not end:\n%s\n", what, pmtest::Tree().c_str());
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lk(mu_);
            done_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace rwtest
