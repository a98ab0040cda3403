// One blocking IPv4 stream socket of the host, cancellable from another
// thread. The host descriptor is kept non-blocking; every wait is a poll()
// on it together with an eventfd that the cancel makes readable for good,
// so a cancel can neither be missed nor undone. No signals are used.
//
// Results are socket error numbers (socket_errors.h), 0 for success.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace os2tcpip {

struct IoResult {
    int32_t count;  // bytes moved; meaningful when error is 0
    int error;      // socket error number, 0 on success
};

class HostSocket {
    struct Key {
        explicit Key() = default;
    };

  public:
    // Null with *error set when the host has no socket to give.
    static std::unique_ptr<HostSocket> Open(int* error);
    ~HostSocket();
    HostSocket(const HostSocket&) = delete;
    HostSocket& operator=(const HostSocket&) = delete;

    // Address and port in network byte order.
    int Connect(uint32_t address, uint16_t port);
    // All bytes, or an error.
    IoResult Send(std::span<const std::byte> data);
    // At least one byte, 0 at the end of the stream, or an error.
    IoResult Receive(std::span<std::byte> buffer);
    // Any thread, any time, any number of times.
    void Cancel();

    // Owns both descriptors; only Open makes one.
    HostSocket(Key, int fd, int wake) : fd_(fd), wake_(wake) {}

  private:
    // Waits until the descriptor is ready for events; an error when the
    // socket is cancelled first (or meanwhile).
    int WaitFor(short events);
    // The error number of a failed host call: the cancel's, once there
    // was one.
    int FailureOf(int linuxErrno) const;

    const int fd_;
    const int wake_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace os2tcpip
