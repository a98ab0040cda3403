// The far side of the tests: plain host sockets on 127.0.0.1, kept in
// their own file so that the tests, which use the OS/2 calls, never see
// the host's socket names.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace loopback {

// A connected host socket; closed when it goes.
class Peer {
  public:
    explicit Peer(int fd = -1) : fd_(fd) {}
    Peer(Peer&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Peer& operator=(Peer&& other) noexcept;
    ~Peer() { Close(); }

    void Write(std::string_view data);
    // Blocks until n bytes have arrived or the stream ends.
    std::string ReadUpTo(size_t n);
    void Close();

  private:
    int fd_;
};

// A listening socket on 127.0.0.1 and a port of the system's choice.
class Listener {
  public:
    explicit Listener(int backlog = 8);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    uint16_t Port() const { return port_; }
    Peer Accept();
    // Connections completed and not yet accepted.
    int QueuedConnections() const;

  private:
    int fd_;
    uint16_t port_;
};

// Connects a host socket to the listener and waits until the listener
// holds it in its queue, so with backlog 0 the queue is then full and
// further connection attempts wait unanswered.
Peer FillAcceptQueue(const Listener& listener);

// A loopback port where nothing listens.
uint16_t UnusedPort();

// The calling thread's id, and a wait (as long as it takes) until that
// thread sleeps in poll(), which is where the socket calls block: true
// then, false when the thread's call finished instead.
int CurrentThreadId();
bool WaitUntilBlockedInPoll(int threadId, const std::atomic<bool>& finished);

}  // namespace loopback
