/*
 * Gives the tests a real peer on the loopback interface: a listener, its accepted connections, a
 * way to fill the accept queue and a port that refuses connections. It also lets a test wait until
 * another thread is asleep in poll, so a cancel or close can be aimed at a call that is truly
 * blocked. Failed setup calls throw instead of returning codes.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace loopback {
namespace {

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

Peer& Peer::operator=(Peer&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed first, or it would leak; the self-assignment test
        // keeps this from closing the one being kept.
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void Peer::Write(std::string_view data) {
    while (!data.empty()) {
        // The kernel may take only part of the data, so the loop drops what was sent and goes on
        // with the rest.
        ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        Check(n > 0, "send");
        data.remove_prefix(static_cast<size_t>(n));
    }
}

std::string Peer::ReadUpTo(size_t n) {
    std::string data;
    char buffer[4096];
    while (data.size() < n) {
        // Never asks for more than is still missing, so bytes past n stay in the socket for the
        // next read. For n = 5000 the first call asks for 4096; if all arrive, the next asks for
        // 904.
        ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, n - data.size()), 0);
        // An error ends the read just as the end of the stream does, so a short result is the only
        // sign of either.
        if (got <= 0) break;
        data.append(buffer, static_cast<size_t>(got));
    }
    return data;
}

void Peer::Close() {
    if (fd_ >= 0) ::close(fd_);
    // Makes a second Close, or the destructor after one, do nothing; otherwise it could close a
    // descriptor number since reused.
    fd_ = -1;
}

Listener::Listener(int backlog) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Check(fd_ >= 0, "socket");
    // Port 0 lets the system choose a free port, which getsockname reads back after the bind, so
    // tests running side by side do not collide.
    sockaddr_in address = LoopbackAddress(0);
    Check(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    Check(::listen(fd_, backlog) == 0, "listen");
    socklen_t size = sizeof address;
    Check(::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0, "getsockname");
    port_ = ntohs(address.sin_port);
}

Listener::~Listener() {
    ::close(fd_);
}

Peer Listener::Accept() {
    int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    Check(fd >= 0, "accept");
    return Peer(fd);
}

int Listener::QueuedConnections() const {
    // For a listening socket the kernel reports the accept queue's length
    // in tcpi_unacked.
    tcp_info info{};
    socklen_t size = sizeof info;
    Check(::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &size) == 0, "TCP_INFO");
    return static_cast<int>(info.tcpi_unacked);
}

Peer FillAcceptQueue(const Listener& listener) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Check(fd >= 0, "socket");
    sockaddr_in address = LoopbackAddress(listener.Port());
    // The kernel completes the handshake without an accept. The client's side may finish slightly
    // before the listener's queue shows the connection, hence the wait that follows.
    Check(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "connect");
    while (listener.QueuedConnections() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Peer(fd);
}

uint16_t UnusedPort() {
    // Bound but not listening: connections to it are refused, and no other
    // program can take the port while the socket lives (it is never closed).
    static const uint16_t port = [] {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        Check(fd >= 0, "socket");
        sockaddr_in address = LoopbackAddress(0);
        Check(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
        socklen_t size = sizeof address;
        Check(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0, "getsockname");
        return ntohs(address.sin_port);
    }();
    // Chosen once per process, so every call gives the same port.
    return port;
}

int CurrentThreadId() {
    return static_cast<int>(::gettid());
}

// The thread watched must set finished when its call returns; otherwise a call that never reaches
// poll would keep this loop going.
bool WaitUntilBlockedInPoll(int threadId, const std::atomic<bool>& finished) {
    const std::string path = "/proc/self/task/" + std::to_string(threadId) + "/syscall";
    while (!finished.load()) {
        std::ifstream file(path);
        long number = -1;
        // The file starts with the number of the system call the thread is blocked in. For a
        // running thread it holds the word "running", the extraction fails and the loop tries
        // again.
        if (file >> number) {
#ifdef SYS_poll
            if (number == SYS_poll) return true;
#endif
            // Some architectures have no poll system call, and there the C library's poll() goes
            // through ppoll.
            if (number == SYS_ppoll) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace loopback
