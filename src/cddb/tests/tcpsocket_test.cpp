// The socket object against a real peer on 127.0.0.1 (the CDDB test
// server) and, for failures a real peer cannot produce on demand, against a
// scripted one.
#include "cddb/tcpsocket.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include "cddb_server/peers.h"
#include "cddb_test_util.h"
#include "fake_net.h"

namespace {

using namespace std::chrono_literals;
using cddbtest::CddbTest;
using cddbtest::TakenTexts;

// These tests call the socket functions and then check what they left behind: the return value,
// the object's `connected` and error fields, the status texts and the trace. The SocketTest group
// runs against a server started for each test. The scripted group puts a FakeNet in place, whose
// Script both sets the outcome of the network calls and records what was asked. In the cancel
// tests a second thread waits until the blocking call is under way before it cancels.
constexpr auto kHangGuard = 20s;

// Ties SockCreate to SockDestroy, so a test that leaves early through an ASSERT still destroys its
// socket. Where a FakeNet is declared before the holder, the socket goes first, while that net is
// still in place.
struct SocketHolder {
    SocketHolder() { SockCreate(&sock); }
    ~SocketHolder() { SockDestroy(&sock, 0); }
    TcpSocket sock;
};

// Runs body on a thread of its own and waits for it within the hang guard;
// a body that never returns ends the test program, as a hang would.
template <class Body>
void RunWithin(Body body) {
    // The async policy forces a thread. Under the default policy the call could be deferred, and
    // wait_for would then never answer ready.
    auto done = std::async(std::launch::async, body);
    if (done.wait_for(kHangGuard) != std::future_status::ready) {
        ADD_FAILURE() << "a blocked call was not ended";
        // Returning here would hang as well: the destructor of a future from std::async waits for
        // its task. _Exit ends the program without running destructors.
        std::_Exit(1);
    }
    // Rethrows here whatever the body threw on its own thread.
    done.get();
}

class SocketTest : public CddbTest {
  protected:
    void SetUp() override {
        CddbTest::SetUp();
        // The server is built here and not with the fixture, so that a derived fixture can change
        // `config_` first.
        server_.emplace(dir_ / "server", dir_ / "db", config_);
        // A fatal failure in SetUp keeps the test body from running; TearDown still runs.
        ASSERT_TRUE(server_->Running());
    }
    void TearDown() override {
        // The server ends before the base fixture is torn down, the reverse of SetUp.
        server_.reset();
        CddbTest::TearDown();
    }
    std::string config_ = "{}";
    std::optional<cddbpeers::CddbServer> server_;
};

TEST_F(SocketTest, TalksToARealPeerAndTracesEveryByteAsItPassed) {
    SocketHolder s;
    ASSERT_EQ(SockConnect(&s.sock, "127.0.0.1", server_->CddbpPort()), 1);
    char greeting[512];
    ASSERT_NE(SockReadLine(&s.sock, greeting, sizeof greeting), nullptr);
    // "201 " is 4 characters, "test.server" 11 and " CD" 3, which makes the 18 compared.
    EXPECT_EQ(std::string(greeting).substr(0, 18), "201 test.server CD");
    EXPECT_EQ(std::string(greeting).substr(std::strlen(greeting) - 2), "\r\n");
    EXPECT_EQ(SockSendAll(&s.sock, "proto 3\n", 8), 8);
    char reply[512];
    ASSERT_NE(SockReadLine(&s.sock, reply, sizeof reply), nullptr);
    EXPECT_STREQ(reply, "201 OK, protocol version now: 3\r\n");
    // One trace takes both directions in the order they passed: the greeting received, the command
    // sent, the reply received.
    EXPECT_EQ(Trace(), std::string(greeting) + "proto 3\n" + reply);
    EXPECT_TRUE(StatusTexts().empty());
}

TEST_F(SocketTest, RefusedConnectionSaysSo) {
    SocketHolder s;
    EXPECT_EQ(SockConnect(&s.sock, "127.0.0.1", cddbpeers::UnusedPort()), 0);
    EXPECT_EQ(s.sock.connected, 0);
    // 10061 is the number whose text is "Connection refused", as the status line below shows.
    EXPECT_EQ(s.sock.lastSockErr, 10061);
    EXPECT_EQ(StatusTexts(), std::vector<std::string>{"Socket Error: Connection refused"});
}

TEST_F(SocketTest, ClosingTwiceOrDestroyingAnUnusedObjectLeavesOtherSocketsAlone) {
    // `never` is not connected at any point, so closing or destroying it must find nothing to
    // close.
    SocketHolder a, b, never;
    ASSERT_EQ(SockConnect(&a.sock, "127.0.0.1", server_->CddbpPort()), 1);
    ASSERT_EQ(SockConnect(&b.sock, "127.0.0.1", server_->CddbpPort()), 1);
    EXPECT_EQ(SockClose(&a.sock), 1);
    EXPECT_EQ(SockClose(&a.sock), 0);
    EXPECT_EQ(SockClose(&never.sock), 0);
    // The holder's destructor destroys this object once more, so the test also runs SockDestroy
    // twice on it.
    SockDestroy(&never.sock, 0);
    char line[512];
    // If the second close of `a`, or the calls on `never`, had acted on a handle that was not
    // theirs, `b` could have lost its connection. Its greeting must still arrive.
    ASSERT_NE(SockReadLine(&b.sock, line, sizeof line), nullptr);
    EXPECT_EQ(std::string(line).substr(0, 3), "201");
    EXPECT_EQ(b.sock.connected, 1);
}

class SocketCancelTest : public SocketTest {
  protected:
    void SetUp() override {
        // Has to be set before SocketTest::SetUp, which hands `config_` to the server.
        config_ = R"({"faults": {"greeting": {"hang": true}}})";
        SocketTest::SetUp();
    }
};

TEST_F(SocketCancelTest, CancelEndsABlockedReceiveSilentlyAndForGood) {
    SocketHolder s;
    ASSERT_EQ(SockConnect(&s.sock, "127.0.0.1", server_->CddbpPort()), 1);
    // A marker that is not null, so the null checked below must have come from SockReadLine.
    char* got = reinterpret_cast<char*>(1);
    char line[512];
    fakenet::CallWatch watch;
    RunWithin([&] {
        std::thread cancel([&] {
            // The greeting never comes: a receive under way waits for it.
            EXPECT_TRUE(watch.AwaitReceive());
            // The result is 1 for an object that holds a socket; cancelling one that has none
            // gives 0, as a later test checks.
            EXPECT_EQ(SockCancel(&s.sock), 1);
        });
        got = SockReadLine(&s.sock, line, sizeof line);
        // A std::thread destroyed while still joinable ends the program, so the join comes before
        // the body returns.
        cancel.join();
    });
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(s.sock.lastSockErr, 10004);
    EXPECT_EQ(s.sock.connected, 0);
    // Later calls do not wait for the network again.
    EXPECT_EQ(SockSendAll(&s.sock, "x\n", 2), -1);
    EXPECT_EQ(SockReceive(&s.sock, line, 1), -1);
    // The number of the cancel stays in place after the later calls have failed too.
    EXPECT_EQ(s.sock.lastSockErr, 10004);
    EXPECT_TRUE(StatusTexts().empty());
}

TEST_F(SocketCancelTest, CancelEndsAConnectThatHangs) {
    cddbpeers::HangingListener hanging;
    SocketHolder s;
    // Neither result of SockConnect, so the 0 expected below was really returned.
    LONG connected = -1;
    fakenet::CallWatch watch;
    RunWithin([&] {
        std::thread cancel([&] {
            // Nobody accepts: a connect under way waits.
            EXPECT_TRUE(watch.AwaitConnect());
            SockCancel(&s.sock);
        });
        connected = SockConnect(&s.sock, "127.0.0.1", hanging.Port());
        cancel.join();
    });
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(s.sock.lastSockErr, 10004);
    // A cancel is the user's own doing and is not reported as an error.
    EXPECT_TRUE(StatusTexts().empty());
}

// --- against a scripted peer ------------------------------------------------------------------

class ScriptedSocketTest : public CddbTest {};

TEST_F(ScriptedSocketTest, ADottedAddressIsNotLookedUpAndANameIs) {
    struct Case {
        const char* host;
        // What the resolver was asked for; empty when it was not asked. "1.2.3" has only three
        // parts, so it goes to the resolver like a name.
        const char* resolved;
    } cases[] = {{"10.1.2.3", ""}, {"cddb.example", "cddb.example"}, {"1.2.3", "1.2.3"}};
    for (const Case& c : cases) {
        fakenet::Script script;
        fakenet::FakeNet net(script);
        SocketHolder s;
        EXPECT_EQ(SockConnect(&s.sock, c.host, 8880), 1) << c.host;
        EXPECT_EQ(script.resolved, c.resolved) << c.host;
        EXPECT_EQ(script.port, 8880);
    }
}

TEST_F(ScriptedSocketTest, EveryConnectFailureReportsItsTextOrNone) {
    // Lookup failures leave `connects` at 0, because no connect is tried. The resolver's own
    // numbers go to `lastResolvErr`, socket numbers to `lastSockErr`. A number without a text is
    // shown itself: resolver error 7 becomes "TCP/IP Error: 7". A port outside 1 to 65535, such as
    // 70000, gives 10022 without a connect.
    struct Case {
        const char* name;
        int resolverError, resolverSockError;
        bool resolverEmpty;
        int connectError;
        LONG port;
        const char* text;  // none: nothing reported
        LONG lastSockErr, lastResolvErr;
        int connects;
    } cases[] = {
        {"host not found", 1, 0, false, 0, 8880, "TCP/IP Error: Host not found", 0, 1, 0},
        {"server failure", 2, 0, false, 0, 8880, "TCP/IP Error: Server failure", 0, 2, 0},
        {"non-recoverable", 3, 0, false, 0, 8880, "TCP/IP Error: Non-recoverable error", 0, 3, 0},
        {"no data", 4, 0, false, 0, 8880, "TCP/IP Error: Valid name, no data record of requested type", 0, 4,
         0},
        {"resolver number without text", 7, 0, false, 0, 8880, "TCP/IP Error: 7", 0, 7, 0},
        {"socket error of the lookup", 0, 10050, false, 0, 8880, "Socket Error: Network is down", 10050, 0,
         0},
        {"lookup cancelled", 0, 10004, false, 0, 8880, nullptr, 10004, 0, 0},
        {"neither number", 0, 0, true, 0, 8880, "Unknown error", 0, 0, 0},
        {"refused", 0, 0, false, 10061, 8880, "Socket Error: Connection refused", 10061, 0, 1},
        {"socket number without text", 0, 0, false, 10099, 8880, "Socket Error: 10099", 10099, 0, 1},
        {"connect cancelled", 0, 0, false, 10004, 8880, nullptr, 10004, 0, 1},
        {"port above 65535", 0, 0, false, 0, 70000, "Socket Error: Invalid argument", 10022, 0, 0},
        {"port 0", 0, 0, false, 0, 0, "Socket Error: Invalid argument", 10022, 0, 0},
    };
    for (const Case& c : cases) {
        // The texts pile up over the loop; without this, a case would also see those of the cases
        // before it.
        TakenTexts().clear();
        fakenet::Script script;
        script.resolverError = c.resolverError;
        script.resolverSockError = c.resolverSockError;
        script.resolverEmpty = c.resolverEmpty;
        script.connectError = c.connectError;
        fakenet::FakeNet net(script);
        SocketHolder s;
        EXPECT_EQ(SockConnect(&s.sock, "cddb.example", c.port), 0) << c.name;
        EXPECT_EQ(s.sock.connected, 0) << c.name;
        EXPECT_EQ(s.sock.lastSockErr, c.lastSockErr) << c.name;
        EXPECT_EQ(s.sock.lastResolvErr, c.lastResolvErr) << c.name;
        EXPECT_EQ(script.connects, c.connects) << c.name;
        // Stays empty for the cancelled cases, so any text at all would fail them.
        std::vector<std::string> expected;
        if (c.text) expected.push_back(c.text);
        EXPECT_EQ(StatusTexts(), expected) << c.name;
    }
}

TEST_F(ScriptedSocketTest, ReadLineKeepsLineEndsAndStopsAtTheSizeAndTheEnd) {
    // Stands for a null result, which must be told apart from "", the answer at the end of the
    // data.
    constexpr const char* NONE = "<none>";
    struct Case {
        const char* name;
        std::string incoming;
        int endError;
        LONG size;
        // One entry for each call in turn. With size 4 a call has room for three characters and
        // the NUL, so "abcdefgh\n" comes as "abc", "def" and "gh\n", then "". In the failed
        // receive, the two letters already received are not handed out: the call gives null.
        std::vector<std::string> lines;
    } cases[] = {
        {"three letters and CR LF", "abc\r\n", 0, 512, {"abc\r\n", ""}},
        {"longer than the buffer", "abcdefgh\n", 0, 4, {"abc", "def", "gh\n", ""}},
        {"closed after two letters", "ab", 0, 512, {"ab", "", ""}},
        {"room for the NUL only", "abc\n", 0, 1, {"", ""}},
        {"a failed receive", "ab", 10054, 512, {NONE}},
    };
    for (const Case& c : cases) {
        TakenTexts().clear();
        fakenet::Script script;
        script.incoming = c.incoming;
        script.endError = c.endError;
        // One byte for each receive, so a line has to be put together from many of them.
        script.recvChunk = 1;
        fakenet::FakeNet net(script);
        SocketHolder s;
        ASSERT_EQ(SockConnect(&s.sock, "127.0.0.1", 8880), 1);
        for (const std::string& want : c.lines) {
            char buffer[512];
            // Leaves no NUL in the buffer by chance; the terminator has to come from SockReadLine.
            std::memset(buffer, 'x', sizeof buffer);
            char* got = SockReadLine(&s.sock, buffer, c.size);
            EXPECT_EQ(got ? std::string(got) : NONE, want) << c.name;
        }
    }
    // Each round clears the texts, so this sees only the last case, the failed receive.
    EXPECT_EQ(StatusTexts(), std::vector<std::string>{"Socket Error: Connection reset by peer"});
}

TEST_F(ScriptedSocketTest, SendAllTracesTheTextWhateverBecameOfIt) {
    struct Case {
        const char* name;
        const char* text;
        // How many bytes the peer takes; -1 sets no limit. With 3, "hello\n" gives the result 3
        // and a closed connection but no status text, unlike a send that fails with an error.
        long sendLimit;
        int sendError;
        LONG result;
        LONG connected;
        const char* status;
    } cases[] = {
        {"all sent", "hello\n", -1, 0, 6, 1, nullptr},
        {"nothing to send", "", -1, 0, 0, 1, nullptr},
        {"peer stopped taking data", "hello\n", 3, 0, 3, 0, nullptr},
        {"send failed", "hello\n", 0, 10032, -1, 0, "Socket Error: Broken pipe"},
    };
    for (const Case& c : cases) {
        TakenTexts().clear();
        // Text of earlier cases still in the stream's buffer would otherwise be missing from
        // `before` and be counted as this case's.
        std::fflush(SockTraceFile);
        std::string before = Trace();
        fakenet::Script script;
        script.sendLimit = c.sendLimit;
        script.sendError = c.sendError;
        fakenet::FakeNet net(script);
        SocketHolder s;
        ASSERT_EQ(SockConnect(&s.sock, "127.0.0.1", 8880), 1);
        EXPECT_EQ(SockSendAll(&s.sock, c.text, LONG(std::strlen(c.text))), c.result) << c.name;
        EXPECT_EQ(s.sock.connected, c.connected) << c.name;
        // The whole text is traced even when the peer took three bytes of it or none.
        EXPECT_EQ(Trace(), before + c.text) << c.name;
        std::vector<std::string> expected;
        if (c.status) expected.push_back(c.status);
        EXPECT_EQ(StatusTexts(), expected) << c.name;
    }
}

TEST_F(ScriptedSocketTest, AnObjectCancelledBeforeItHasASocketNeverWaitsForOne) {
    fakenet::Script script;
    fakenet::FakeNet net(script);
    SocketHolder s;
    // There is no socket yet to end, hence 0, but the object remembers the cancel.
    EXPECT_EQ(SockCancel(&s.sock), 0);
    // The default script would let this connect succeed; the earlier cancel alone makes it fail.
    EXPECT_EQ(SockConnect(&s.sock, "127.0.0.1", 8880), 0);
    EXPECT_EQ(s.sock.lastSockErr, 10004);
    EXPECT_EQ(script.connects, 0);
    EXPECT_TRUE(StatusTexts().empty());
}

// Null tells the caller that there is no text, and the status line then shows the number, as in
// "Socket Error: 10099".
TEST(NetErrorTexts, NumbersWithoutTextGiveNone) {
    EXPECT_STREQ(NetSocketErrorText(10100), "OS/2 Error");
    EXPECT_STREQ(NetSocketErrorText(10061), "Connection refused");
    EXPECT_STREQ(NetSocketErrorText(10004), "Interrupted system call");
    EXPECT_EQ(NetSocketErrorText(10099), nullptr);
    EXPECT_EQ(NetSocketErrorText(10002), nullptr);
    EXPECT_STREQ(NetResolverErrorText(1), "Host not found");
    EXPECT_STREQ(NetResolverErrorText(4), "Valid name, no data record of requested type");
    EXPECT_EQ(NetResolverErrorText(0), nullptr);
    EXPECT_EQ(NetResolverErrorText(5), nullptr);
}

}  // namespace
