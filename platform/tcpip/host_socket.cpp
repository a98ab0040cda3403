#include "tcpip/host_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tcpip/socket_errors.h"

namespace os2tcpip {

std::unique_ptr<HostSocket> HostSocket::Open(int* error) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        *error = SocketErrorOfErrno(errno);
        return nullptr;
    }
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        *error = SocketErrorOfErrno(errno);
        ::close(fd);
        return nullptr;
    }
    *error = 0;
    return std::make_unique<HostSocket>(Key{}, fd, wake);
}

HostSocket::~HostSocket() {
    ::close(fd_);
    ::close(wake_);
}

// A cancel that lands between the check before a call and the call
// itself shows up as the shutdown's EPIPE or ENOTCONN; the caller must
// still see the cancel.
int HostSocket::FailureOf(int linuxErrno) const {
    return cancelled_.load() ? kSocketErrorCancelled : SocketErrorOfErrno(linuxErrno);
}

int HostSocket::WaitFor(short events) {
    for (;;) {
        if (cancelled_.load()) return kSocketErrorCancelled;
        pollfd fds[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return SocketErrorOfErrno(errno);
        }
        if (fds[1].revents != 0 || cancelled_.load()) return kSocketErrorCancelled;
        // Readiness includes POLLERR and POLLHUP: the next call reports them.
        if (fds[0].revents != 0) return 0;
    }
}

int HostSocket::Connect(uint32_t address, uint16_t port) {
    if (cancelled_.load()) return kSocketErrorCancelled;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = port;
    to.sin_addr.s_addr = address;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return 0;
    if (errno != EINPROGRESS && errno != EINTR) return FailureOf(errno);

    // Blocking connect semantics over the non-blocking descriptor: wait for
    // the handshake's outcome, however long the stack takes.
    if (int error = WaitFor(POLLOUT); error != 0) return error;
    int pending = 0;
    socklen_t size = sizeof pending;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &pending, &size) != 0) return FailureOf(errno);
    return pending == 0 ? 0 : FailureOf(pending);
}

IoResult HostSocket::Send(std::span<const std::byte> data) {
    size_t sent = 0;
    do {
        if (cancelled_.load()) return {0, kSocketErrorCancelled};
        // MSG_NOSIGNAL: a peer that has gone is an error number, not SIGPIPE.
        ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return {0, FailureOf(errno)};
        if (int error = WaitFor(POLLOUT); error != 0) return {0, error};
    } while (sent < data.size());
    return {static_cast<int32_t>(sent), 0};
}

IoResult HostSocket::Receive(std::span<std::byte> buffer) {
    for (;;) {
        if (cancelled_.load()) return {0, kSocketErrorCancelled};
        ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (n > 0) return {static_cast<int32_t>(n), 0};
        // The cancel's shutdown also reads as the end of the stream.
        if (n == 0) return {0, cancelled_.load() ? kSocketErrorCancelled : 0};
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return {0, FailureOf(errno)};
        if (int error = WaitFor(POLLIN); error != 0) return {0, error};
    }
}

void HostSocket::Cancel() {
    cancelled_.store(true);
    const uint64_t one = 1;
    // The counter only grows, so the descriptor stays readable: every
    // later wait on this socket ends at once.
    [[maybe_unused]] ssize_t written = ::write(wake_, &one, sizeof one);
    ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace os2tcpip
