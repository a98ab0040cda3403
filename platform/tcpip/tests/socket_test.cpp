// The OS/2 socket calls against real sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "os2/tcpip.h"

using namespace os2::tcpip;

namespace {

// Builds the address with port and address both in network byte order, as connect expects: port 80
// goes in as the bytes 0x00 0x50.
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return address;
}

// Hands back connect's own result and adds no check, so callers can expect failure too and read
// sock_errno() straight afterwards on the same thread.
int ConnectTo(int s, uint16_t port) {
    sockaddr_in address = Loopback(port);
    return connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

// Reads in pieces of up to 64 bytes until recv gives 0 or less, so it blocks until the far side
// ends the stream. An error fails the test here but still returns the bytes that came before it.
std::string ReceiveAll(int s) {
    std::string data;
    char buffer[64];
    int n;
    while ((n = recv(s, buffer, sizeof buffer, 0)) > 0) data.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(n, 0) << "sock_errno " << sock_errno();
    return data;
}

// Runs a call that must block on another thread, cancels it from this one
// once it sleeps, and checks that it fails as a cancelled call does.
void ExpectCancelEndsBlockedCall(int s, const std::function<int()>& call) {
    // 0 stands for "not started yet"; the spin below ends once the caller thread has stored its
    // id.
    std::atomic<int> threadId{0};
    std::atomic<bool> finished{false};
    // Plain ints suffice for result and error: the caller thread writes them and this thread reads
    // them after finished is seen or after the join, never at the same time.
    int result = 0;
    int error = 0;
    std::thread caller([&] {
        threadId = loopback::CurrentThreadId();
        result = call();
        // Read on the thread that made the call, because each thread has its own error number.
        error = sock_errno();
        finished = true;
    });
    while (threadId.load() == 0) std::this_thread::yield();
    // The outcome is kept and checked after the join. Leaving the function earlier would destroy a
    // thread that is still joinable, which ends the whole process.
    bool blocked = loopback::WaitUntilBlockedInPoll(threadId, finished);
    EXPECT_EQ(so_cancel(s), 0);
    caller.join();
    EXPECT_TRUE(blocked) << "the call returned " << result << " without blocking";
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, SOCEINTR);
}

// After a cancel every call fails at once; only the close still works.
void ExpectStaysCancelled(int s, uint16_t port) {
    char byte = 'x';
    EXPECT_EQ(recv(s, &byte, 1, 0), -1);
    EXPECT_EQ(sock_errno(), SOCEINTR);
    EXPECT_EQ(send(s, &byte, 1, 0), -1);
    EXPECT_EQ(sock_errno(), SOCEINTR);
    EXPECT_EQ(ConnectTo(s, port), -1);
    EXPECT_EQ(sock_errno(), SOCEINTR);
    // The handle is dead from here on, so callers must make this their last use of s.
    EXPECT_EQ(soclose(s), 0);
}

TEST(TcpSocket, RefusedConnectGivesConnectionRefused) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GT(s, 0);
    EXPECT_EQ(ConnectTo(s, loopback::UnusedPort()), -1);
    EXPECT_EQ(sock_errno(), SOCECONNREFUSED);
    // Pins the number itself as well as the name: 10000 plus BSD's 61 for a refused connection.
    EXPECT_EQ(sock_errno(), 10061);
    EXPECT_EQ(soclose(s), 0);
}

TEST(TcpSocket, ExchangesDataAndSeesTheEndOfTheStream) {
    loopback::Listener listener;
    std::string request;
    // The listener already exists, so the connect below can complete before this thread reaches
    // Accept. The thread writes request, which is therefore compared after the join.
    std::thread server([&] {
        loopback::Peer peer = listener.Accept();
        request = peer.ReadUpTo(7);
        peer.Write("200 OK\r\n");
        peer.Close();
    });
    int s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_GT(s, 0);
    ASSERT_EQ(ConnectTo(s, listener.Port()), 0) << sock_errno();
    EXPECT_EQ(send(s, "hello\r\n", 7, 0), 7);

    // One byte a call, as a line reader does: nothing is read ahead.
    char first = 0;
    // Takes 1 of the 8 bytes sent; the other 7, "00 OK\r\n", must still be there for ReceiveAll.
    EXPECT_EQ(recv(s, &first, 1, 0), 1);
    EXPECT_EQ(first, '2');
    EXPECT_EQ(ReceiveAll(s), "00 OK\r\n");
    char more[4];
    EXPECT_EQ(recv(s, more, sizeof more, 0), 0) << "the end of the stream stays the end";
    server.join();
    EXPECT_EQ(request, "hello\r\n");
    EXPECT_EQ(soclose(s), 0);
}

TEST(TcpSocket, CancelEndsABlockedReceive) {
    loopback::Listener listener;
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(ConnectTo(s, listener.Port()), 0);
    // Kept in a named variable because a Peer closes when it goes; a temporary would end the
    // stream and the receive would return 0 instead of blocking.
    loopback::Peer peer = listener.Accept();  // says nothing
    char buffer[16];
    ExpectCancelEndsBlockedCall(s, [&] { return recv(s, buffer, sizeof buffer, 0); });
    // Must come before ExpectStaysCancelled, which closes s: the end seen here is then the work of
    // the cancel and not of the close.
    EXPECT_EQ(peer.ReadUpTo(1), "") << "the cancel shuts the socket down, so the peer sees the end";
    ExpectStaysCancelled(s, listener.Port());
}

TEST(TcpSocket, CancelEndsABlockedConnect) {
    // A full accept queue leaves further handshakes unanswered.
    loopback::Listener listener(0);
    loopback::Peer waiting = loopback::FillAcceptQueue(listener);
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ExpectCancelEndsBlockedCall(s, [&] { return ConnectTo(s, listener.Port()); });
    ExpectStaysCancelled(s, listener.Port());
}

TEST(TcpSocket, CancelEndsABlockedSend) {
    loopback::Listener listener;
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(ConnectTo(s, listener.Port()), 0);
    loopback::Peer peer = listener.Accept();  // reads nothing
    // Far more than the send and receive buffers hold together.
    const std::vector<char> data(64 << 20, 'a');
    // 64 << 20 is 67,108,864 bytes. A send returns once all bytes are taken, so it sleeps when the
    // buffers fill; cancelled then, it reports -1 and not the count already passed on.
    ExpectCancelEndsBlockedCall(s, [&] { return send(s, data.data(), static_cast<int>(data.size()), 0); });
    ExpectStaysCancelled(s, listener.Port());
}

TEST(TcpSocket, CancelBeforeTheCallMakesItFailAtOnce) {
    loopback::Listener listener;
    int s = socket(AF_INET, SOCK_STREAM, 0);
    // No call is waiting yet, so this checks that a cancel is remembered and not merely delivered
    // to a sleeping thread.
    ASSERT_EQ(so_cancel(s), 0);
    EXPECT_EQ(ConnectTo(s, listener.Port()), -1);
    EXPECT_EQ(sock_errno(), SOCEINTR);
    ExpectStaysCancelled(s, listener.Port());
}

TEST(TcpSocket, CloseEndsABlockedReceive) {
    loopback::Listener listener;
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(ConnectTo(s, listener.Port()), 0);
    loopback::Peer peer = listener.Accept();
    std::atomic<int> threadId{0};
    std::atomic<bool> finished{false};
    int result = 0;
    std::thread caller([&] {
        threadId = loopback::CurrentThreadId();
        char byte;
        result = recv(s, &byte, 1, 0);
        finished = true;
    });
    while (threadId.load() == 0) std::this_thread::yield();
    EXPECT_TRUE(loopback::WaitUntilBlockedInPoll(threadId, finished));
    // Closes the handle while the other thread is still inside recv. That call must end with -1,
    // not with the 0 that would mean an orderly end of the stream.
    EXPECT_EQ(soclose(s), 0);
    caller.join();
    EXPECT_EQ(result, -1);
}

TEST(TcpSocket, StaleHandlesNeverReachAnotherSocket) {
    int first = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GT(first, 0);
    ASSERT_EQ(soclose(first), 0);
    // Likely in the slot the first one left: it must still be a new number.
    int second = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GT(second, 0);
    // A handle is slot | generation << 10, so slot 0 gives 1024 in generation 1 and 2048 in
    // generation 2: the same slot, yet a different number.
    EXPECT_NE(second, first);

    // Besides the closed handle and a negative one, these cover the table's edges: 0 and 1 carry
    // generation 0, which marks an unused slot; 12345 is slot 57 in generation 12; 0x7FFFFFFF is
    // slot 1023 in the last generation.
    const int dead[] = {first, -1, 0, 1, 12345, 0x7FFFFFFF};
    for (int handle : dead) {
        char byte = 'x';
        EXPECT_NE(soclose(handle), 0) << handle;
        EXPECT_EQ(sock_errno(), SOCENOTSOCK) << handle;
        EXPECT_EQ(so_cancel(handle), -1) << handle;
        EXPECT_EQ(send(handle, &byte, 1, 0), -1) << handle;
        EXPECT_EQ(sock_errno(), SOCENOTSOCK) << handle;
        EXPECT_EQ(recv(handle, &byte, 1, 0), -1) << handle;
        // Port 1 is never tried, since the dead handle must be refused first.
        EXPECT_EQ(ConnectTo(handle, 1), -1) << handle;
        EXPECT_EQ(sock_errno(), SOCENOTSOCK) << handle;
    }

    // The second socket is untouched by all of that.
    loopback::Listener listener;
    ASSERT_EQ(ConnectTo(second, listener.Port()), 0) << sock_errno();
    loopback::Peer peer = listener.Accept();
    EXPECT_EQ(send(second, "ok", 2, 0), 2);
    EXPECT_EQ(peer.ReadUpTo(2), "ok");
    EXPECT_EQ(soclose(second), 0);
    EXPECT_NE(soclose(second), 0);
}

TEST(TcpSocket, RefusesWhatItDoesNotCarry) {
    struct Creation {
        int domain, type, protocol, error;
    };
    // Each row differs in one argument from a combination that is accepted, so the error names
    // that argument.
    const Creation creations[] = {
        {1, SOCK_STREAM, 0, SOCEAFNOSUPPORT},  // local sockets
        {AF_INET, 2, 0, SOCESOCKTNOSUPPORT},   // datagrams
        {AF_INET, SOCK_STREAM, 17, SOCEPROTONOSUPPORT},
    };
    for (const Creation& c : creations) {
        EXPECT_EQ(socket(c.domain, c.type, c.protocol), -1);
        EXPECT_EQ(sock_errno(), c.error) << c.domain << "/" << c.type << "/" << c.protocol;
    }

    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(loopback::UnusedPort());
    // Family and port are still good, so the length of 8 alone must cause the refusal.
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), 8), -1);
    EXPECT_EQ(sock_errno(), SOCEINVAL);
    address.sin_family = 1;
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), -1);
    EXPECT_EQ(sock_errno(), SOCEAFNOSUPPORT);
    char byte;
    EXPECT_EQ(recv(s, &byte, 1, 0), -1);
    // Also shows that the two refused connects left the socket unconnected.
    EXPECT_EQ(sock_errno(), SOCENOTCONN);
    // The socket is still unconnected, so SOCEINVAL instead of SOCENOTCONN shows that the flags
    // are checked before the connection state.
    EXPECT_EQ(recv(s, &byte, 1, 2 /* peek */), -1);
    EXPECT_EQ(sock_errno(), SOCEINVAL);
    EXPECT_EQ(soclose(s), 0);
}

TEST(TcpSocket, SendToAPeerThatHasGoneFailsWithoutASignal) {
    // SIGPIPE at its default action, whatever the process start made of
    // it: the socket calls keep the promise on their own.
    struct sigaction byDefault {
    }, before{};
    byDefault.sa_handler = SIG_DFL;
    ASSERT_EQ(::sigaction(SIGPIPE, &byDefault, &before), 0);
    loopback::Listener listener;
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(ConnectTo(s, listener.Port()), 0);
    listener.Accept().Close();
    char byte = 0;
    // Waits until the peer's close has arrived, so the sends below go to a peer known to be gone.
    EXPECT_EQ(recv(s, &byte, 1, 0), 0);
    // The first send may still be taken; the peer's reset then ends the rest.
    int result = 0;
    while ((result = send(s, "data", 4, 0)) == 4) {
    }
    EXPECT_EQ(result, -1);
    // Which of the two comes depends on whether the reset is reported by this send or was already
    // taken in before it.
    EXPECT_TRUE(sock_errno() == SOCEPIPE || sock_errno() == SOCECONNRESET) << sock_errno();
    EXPECT_EQ(soclose(s), 0);
    ::sigaction(SIGPIPE, &before, nullptr);
}

TEST(TcpSocket, ErrorNumbersBelongToTheirThread) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(ConnectTo(s, loopback::UnusedPort()), -1);
    ASSERT_EQ(sock_errno(), SOCECONNREFUSED);
    int otherError = 0;
    std::thread other([&] {
        soclose(-1);
        otherError = sock_errno();
    });
    other.join();
    EXPECT_EQ(otherError, SOCENOTSOCK);
    // The failed soclose on the other thread came later; a number shared by all threads would now
    // read SOCENOTSOCK.
    EXPECT_EQ(sock_errno(), SOCECONNREFUSED);
    soclose(s);
}

}  // namespace
