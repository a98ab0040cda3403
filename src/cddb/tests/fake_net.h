// A scripted peer in place of the network: the socket layer's call table
// pointed at a script that delivers given bytes, records what is sent, and
// fails the calls a test names. For the cases a real peer cannot be made to
// produce on demand (a send that takes nothing, resolver failures of each
// kind) and for the fuzz targets. One script at a time, on one thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "cddb/tcpsocket.h"

namespace fakenet {

struct Script {
    std::string incoming;        // what recv delivers, in order
    int endError = 0;            // after it: 0 the end of the stream, else recv fails with this error
    size_t recvChunk = 4096;     // at most this many bytes per recv
    int connectError = 0;        // connect fails with it
    int socketError = 0;         // socket() fails with it
    int resolverError = 0;       // gethostbyname fails with this resolver number...
    int resolverSockError = 0;   // ...and this socket number
    bool resolverEmpty = false;  // gethostbyname answers an entry without addresses
    long sendLimit = -1;         // bytes send takes before it returns 0 (-1: all)
    int sendError = 0;           // send fails with it (after sendLimit bytes, when set)
    // Filled in:
    std::string sent;
    std::string resolved;  // the last name looked up
    int connects = 0;
    int closes = 0;
    int cancels = 0;
    uint16_t port = 0;  // of the last connect, host order
};

class FakeNet {
  public:
    explicit FakeNet(Script& script) : saved_(SockCalls) {
        current = &script;
        SockCalls.socket = Socket;
        SockCalls.connect = Connect;
        SockCalls.send = Send;
        SockCalls.recv = Recv;
        SockCalls.soclose = Close;
        SockCalls.so_cancel = Cancel;
        SockCalls.sock_errno = Errno;
        SockCalls.gethostbyname = Resolve;
        SockCalls.resolver_errno = ResolverErrno;
    }
    ~FakeNet() {
        SockCalls = saved_;
        current = nullptr;
    }
    FakeNet(const FakeNet&) = delete;
    FakeNet& operator=(const FakeNet&) = delete;

  private:
    static constexpr int kHandle = 7;
    static inline Script* current = nullptr;
    static inline int error = 0;
    static inline size_t readAt = 0;
    static inline bool open = false;

    static int Fail(int e) {
        error = e;
        return -1;
    }
    static int Socket(int, int, int) {
        readAt = 0;
        if (current->socketError) return Fail(current->socketError);
        open = true;
        return kHandle;
    }
    static int Connect(int s, const os2::tcpip::sockaddr* name, int) {
        ++current->connects;
        if (s != kHandle || !open) return Fail(os2::tcpip::SOCENOTSOCK);
        const auto* in = reinterpret_cast<const os2::tcpip::sockaddr_in*>(name);
        current->port = os2::tcpip::ntohs(in->sin_port);
        if (current->connectError) return Fail(current->connectError);
        return 0;
    }
    static int Send(int s, const void* buf, int len, int) {
        if (s != kHandle || !open) return Fail(os2::tcpip::SOCENOTSOCK);
        long room = current->sendLimit < 0 ? len : current->sendLimit - long(current->sent.size());
        if (room <= 0) return current->sendError ? Fail(current->sendError) : 0;
        int n = static_cast<int>(std::min<long>(room, len));
        current->sent.append(static_cast<const char*>(buf), size_t(n));
        return n;
    }
    static int Recv(int s, void* buf, int len, int) {
        if (s != kHandle || !open) return Fail(os2::tcpip::SOCENOTSOCK);
        if (readAt >= current->incoming.size()) return current->endError ? Fail(current->endError) : 0;
        size_t n = std::min({size_t(len), current->recvChunk, current->incoming.size() - readAt});
        std::memcpy(buf, current->incoming.data() + readAt, n);
        readAt += n;
        return static_cast<int>(n);
    }
    static int Close(int s) {
        if (s != kHandle || !open) return Fail(os2::tcpip::SOCENOTSOCK);
        open = false;
        ++current->closes;
        return 0;
    }
    static int Cancel(int s) {
        if (s != kHandle || !open) return Fail(os2::tcpip::SOCENOTSOCK);
        ++current->cancels;
        return 0;
    }
    static int Errno() { return error; }
    static os2::tcpip::hostent* Resolve(const char* name) {
        static char address[4] = {127, 0, 0, 1};
        static char* list[2] = {address, nullptr};
        static char* none[1] = {nullptr};
        static os2::tcpip::hostent entry;
        current->resolved = name;
        if (current->resolverError || current->resolverSockError) {
            error = current->resolverSockError;
            return nullptr;
        }
        entry = {const_cast<char*>("fake"), none, os2::tcpip::AF_INET, 4,
                 current->resolverEmpty ? none : list};
        return &entry;
    }
    static int ResolverErrno() { return current->resolverError; }

    SockCallTable saved_;
};

// The calls in use (the platform's, or a script's) with a watch on their
// receives and connects: a test learns that such a call has begun and not
// returned, so against a peer that sends nothing or a connect nobody
// answers it acts on a call that blocks, rather than on a guess of when
// the call got there. One watch at a time.
class CallWatch {
  public:
    CallWatch() : saved_(SockCalls) {
        calls = saved_;
        SockCalls.connect = Connect;
        SockCalls.recv = Recv;
    }
    ~CallWatch() { SockCalls = saved_; }
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

    // Wait until a receive, or a connect, is under way; false when none
    // began within the hang guard.
    bool AwaitReceive() { return Await(receiving); }
    bool AwaitConnect() { return Await(connecting); }

  private:
    static inline SockCallTable calls{};
    static inline std::mutex mu;
    static inline std::condition_variable changed;
    static inline int receiving = 0;
    static inline int connecting = 0;

    // Counts the call as under way while it runs.
    template <class Call>
    static int Within(int& count, Call call) {
        {
            std::lock_guard lk(mu);
            ++count;
        }
        changed.notify_all();
        int result = call();
        {
            std::lock_guard lk(mu);
            --count;
        }
        changed.notify_all();
        return result;
    }
    static int Connect(int s, const os2::tcpip::sockaddr* name, int namelen) {
        return Within(connecting, [&] { return calls.connect(s, name, namelen); });
    }
    static int Recv(int s, void* buf, int len, int flags) {
        return Within(receiving, [&] { return calls.recv(s, buf, len, flags); });
    }
    static bool Await(const int& count) {
        std::unique_lock lk(mu);
        return changed.wait_for(lk, std::chrono::seconds(60), [&] { return count > 0; });
    }

    SockCallTable saved_;
};

}  // namespace fakenet
