// The CDDB dialogue: greeting, protocol level, hello, query with the
// chooser, lists, the HTTP form of each command, cancel and the sites
// commands, against the CDDB test server and scripted replies.
#include "cddb/cddbclient.h"

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "cddb_server/peers.h"
#include "cddb_test_util.h"
#include "fake_net.h"

namespace {

using namespace std::chrono_literals;
using cddbtest::CddbTest;
using cddbtest::ChooserSeen;
using cddbtest::ChooserUser;
using cddbtest::ClientHolder;
using cddbtest::TakenTexts;
namespace fs = std::filesystem;

// Marks a category that no query wrote. The cases put it into match.category beforehand, because a
// zeroed match already holds an empty category and could not show whether anything was stored.
constexpr const char* NONE = "<none>";
// Bounds the waits of the cancel test, so that a query that does not come back turns into a
// failure instead of holding the whole run.
constexpr auto kHangGuard = 20s;

// A test that needs the test server starts it itself, with the faults or limits it wants. A test
// that needs exact reply bytes uses a scripted connection instead and leaves server_ empty.
class ClientTest : public CddbTest {
  protected:
    void SetUp() override { CddbTest::SetUp(); }
    void TearDown() override {
        // The server's work directory and its database lie under dir_, so it has to end before the
        // base class takes the test down.
        server_.reset();
        CddbTest::TearDown();
    }
    // config is JSON text, and the empty object sets no faults. The database directory is the same
    // for each server of a test, and entries written there after the start are still found.
    void StartServer(const std::string& config = "{}") {
        server_.reset();
        // Servers started one after another in a test work in server1, server2 and so on, so a
        // later one meets nothing that an earlier one left behind.
        fs::path work = dir_ / ("server" + std::to_string(++servers_));
        server_.emplace(work, dir_ / "db", config);
        ASSERT_TRUE(server_->Running());
    }
    // Connects the client to the test server in one of the two modes.
    void Connect(CddbClient* client, bool http) {
        // Opening in HTTP mode sends nothing; the first command makes the first request. That is
        // why this branch has no greeting to read.
        if (http) {
            std::string url = "http://127.0.0.1:" + std::to_string(server_->HttpPort());
            ASSERT_EQ(CddbOpenHttp(client, url.c_str(), nullptr, "/~cddb/cddb.cgi"), 1);
        } else {
            ASSERT_EQ(SockConnect(client, "127.0.0.1", server_->CddbpPort()), 1);
            // The greeting comes without being asked for. Left unread, it would be taken for the
            // reply to the first command, and each later reply would be off by one.
            ASSERT_EQ(CddbReadBanner(client), 1);
        }
    }
    // The server logs cddbp and HTTP requests in one list. The filter keeps the cddbp lines in the
    // order they arrived.
    std::vector<std::string> CddbpLines() {
        std::vector<std::string> lines;
        for (const auto& r : server_->Requests())
            if (r.via == "cddbp") lines.push_back(r.line);
        return lines;
    }
    std::optional<cddbpeers::CddbServer> server_;
    int servers_ = 0;
};

// A client on a scripted connection that delivers reply.
struct Scripted {
    // The reply and the fake network are in place before SockConnect, so the connection already
    // goes to the fake and finds its bytes waiting.
    explicit Scripted(const std::string& reply) {
        script.incoming = reply;
        net.emplace(script);
        EXPECT_EQ(SockConnect(client.client, "127.0.0.1", 8880), 1);
    }
    // The fake network works on this very object, so what the client sends can be read from
    // script.sent. The order of the members matters: they are destroyed from the last to the
    // first, so the client goes while the network and the script it uses still stand.
    fakenet::Script script;
    std::optional<fakenet::FakeNet> net;
    ClientHolder client;
};

// Result 1 lets the client go on, 0 refuses it, and 2 stands for a reply that begins with 3. An
// empty greeting is a connection closed at once and counts as refused. "3x5 more" gives 2 although
// 3x5 is no number, so there the first digit alone decides.
TEST_F(ClientTest, TheGreetingAdmitsOrRefusesByItsCode) {
    struct Case {
        const char* greeting;
        LONG result;
    } cases[] = {{"200 server ready\r\n", 1},
                 {"201 server read-only\r\n", 1},
                 {"432 permission denied\r\n", 0},
                 {"433 too many users\r\n", 0},
                 {"434 load too high\r\n", 0},
                 {"", 0},
                 {"599 odd\r\n", 0},
                 {"3x5 more\r\n", 2}};
    for (const Case& c : cases) {
        Scripted s(c.greeting);
        EXPECT_EQ(CddbReadBanner(s.client.client), c.result) << c.greeting;
    }
    // Over HTTP there is no greeting: nothing is read.
    fakenet::Script script;
    fakenet::FakeNet net(script);
    ClientHolder client;
    ASSERT_EQ(CddbOpenHttp(client.client, "http://cddb.example", nullptr, "/~cddb/cddb.cgi"), 1);
    // The script has no incoming bytes. A client that tried to read a greeting here would fare
    // like the empty case above and return 0.
    EXPECT_EQ(CddbReadBanner(client.client), 1);
    EXPECT_TRUE(script.sent.empty());
}

// With a limit of 2 the client sends "proto 3", is refused, sends "proto 2", is accepted and stays
// at level 2. With a limit of 0 it is refused at 3, 2 and 1; it then gives up with 0 and its level
// stays at 1 instead of going below.
TEST_F(ClientTest, EachIllegalLevelLowersTheProtocolLevelByOne) {
    struct Case {
        const char* config;
        LONG result;
        LONG level;
        std::vector<std::string> sent;
    } cases[] = {
        {R"({"proto_max": 6})", 1, 3, {"proto 3"}},
        {R"({"proto_max": 2})", 1, 2, {"proto 3", "proto 2"}},
        {R"({"proto_max": 0})", 0, 1, {"proto 3", "proto 2", "proto 1"}},
    };
    for (const Case& c : cases) {
        StartServer(c.config);
        ClientHolder client;
        Connect(client.client, false);
        EXPECT_EQ(CddbNegotiateProto(client.client), c.result) << c.config;
        EXPECT_EQ(client->protoLevel, c.level) << c.config;
        EXPECT_EQ(CddbpLines(), c.sent) << c.config;
        server_.reset();
    }
}

// CddbHello settles the protocol level first, so the overlong line is the reply to "proto 3". If
// only a buffer full were read, the rest of the x characters would be taken for the reply to the
// hello, and the 200 behind them would be missed.
TEST_F(ClientTest, AnOverlongReplyIsReadToItsEndAndPutsNothingBeforeTheNextCommand) {
    Scripted s("201 OK " + std::string(600, 'x') + "\r\n200 Hello and welcome\r\n");
    EXPECT_EQ(CddbHello(s.client.client, "joe", "host"), 1);
    EXPECT_EQ(s.script.sent, "proto 3\ncddb hello joe host Ripwell 2.00\n");
}

// Code 402 says that the handshake already stands, so it counts as success like 200. A refusal, a
// syntax error and a closed connection all give 0.
TEST_F(ClientTest, TheHelloReplyDecides) {
    struct Case {
        const char* reply;
        LONG result;
    } cases[] = {{"200 Hello\r\n", 1},
                 {"431 Not welcome\r\n", 0},
                 {"402 Already shook hands\r\n", 1},
                 {"500 What?\r\n", 0},
                 {"", 0}};
    for (const Case& c : cases) {
        // The first line answers the "proto 3" that CddbHello sends before the hello. Without it
        // the reply of the case would be used up by that command.
        Scripted s(std::string("201 OK, protocol version now: 3\r\n") + c.reply);
        EXPECT_EQ(CddbHello(s.client.client, "joe", "host"), c.result) << c.reply;
    }
}

// Runs a test once for each way to reach the server. GetParam() is true for HTTP and false for
// cddbp, and it is handed to Connect as it stands.
class ModeTest : public ClientTest, public ::testing::WithParamInterface<bool> {};

// The blank, the carriage return and the line feed each become an underscore, so "joe
// smith\r\nquit" arrives as "joe_smith__quit". A blank kept would shift the fields behind it, and
// a line feed kept would send "quit" as a command of its own. The empty host name becomes
// localhost.
TEST_P(ModeTest, HelloNamesCannotAddFieldsOrCommands) {
    StartServer();
    ClientHolder client;
    Connect(client.client, GetParam());
    EXPECT_EQ(CddbHello(client.client, "joe smith\r\nquit", ""), 1);
    auto requests = server_->Requests();
    ASSERT_FALSE(requests.empty());
    // Over HTTP the hello is no command: it travels as a field of each request. The last request
    // is therefore the "proto 3" that carries it.
    if (GetParam()) {
        EXPECT_EQ(requests.back().hello, "joe_smith__quit localhost Ripwell 2.00");
        EXPECT_EQ(requests.back().cmd, "proto 3");
    } else {
        EXPECT_EQ(requests.back().line, "cddb hello joe_smith__quit localhost Ripwell 2.00");
    }
}

TEST_P(ModeTest, CancelWhileTheServerTakesItsTimeEndsTheQuerySilently) {
    StartServer(R"({"faults": {"query": {"hang": true}}})");
    ClientHolder client;
    Connect(client.client, GetParam());
    ASSERT_EQ(CddbHello(client.client, "joe", "host"), 1);
    CddbMatch match{};
    // Set up before the query starts, so that the receive it waits for cannot slip by unseen.
    fakenet::CallWatch watch;
    auto query = std::async(std::launch::async, [&] {
        return CddbQueryLine(client.client, "cddb query 01020304 1 150 60\n", &match);
    });
    // The server has the query, and the client waits for the reply.
    const auto guard = std::chrono::steady_clock::now() + kHangGuard;
    // Over HTTP the requests are proto and query, which makes two. Over cddbp the hello is a
    // command of its own, which makes three.
    while (server_->Requests().size() < (GetParam() ? 2u : 3u) && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(server_->Requests().size(), GetParam() ? 2u : 3u);
    // That the server has the query does not mean that the client already waits for the reply.
    // Cancelling before it does would leave the case of a blocked receive untested.
    EXPECT_TRUE(watch.AwaitReceive());
    EXPECT_EQ(CddbCancel(client.client), 1);
    // The destructor of a future from std::async waits for its thread. With a hung query, leaving
    // the test in the normal way would hang as well, so the process is ended on the spot.
    if (query.wait_for(kHangGuard) != std::future_status::ready) {
        ADD_FAILURE() << "the cancel did not end the query";
        std::_Exit(1);
    }
    // The query itself reports a plain failure. A caller tells a cancel from an error by
    // CddbIsCancelled, which stays set and makes later commands fail at once.
    EXPECT_EQ(query.get(), 0);
    EXPECT_EQ(client->lastSockErr, 10004);
    EXPECT_EQ(CddbIsCancelled(client.client), 1);
    // Nothing waits for the network again.
    EXPECT_EQ(CddbReadEntry(client.client, "rock", 0x01020304), 0);
    EXPECT_TRUE(StatusTexts().empty());
}

TEST_P(ModeTest, QueryOfTheDiscInTheDriveSendsTheModulesQueryLine) {
    ULONG id = LoadDisc({300, 450, 600});
    StartServer();
    cddbpeers::WriteEntry(dir_ / "db", "rock", Hex(id), {"# xmcd", "DTITLE=Band / Album", "TTITLE0=One"});
    ClientHolder client;
    Connect(client.client, GetParam());
    ASSERT_EQ(CddbHello(client.client, "joe", "host"), 1);
    CddbMatch match{};
    EXPECT_EQ(CddbQuery(client.client, 0, &match), 1);
    EXPECT_STREQ(match.category, "rock");
    EXPECT_EQ(match.discId, id);
    EXPECT_STREQ(match.title, "Band / Album");
    EXPECT_EQ(client->localDiscId, id);
    EXPECT_EQ(client->trackCount, 3u);
    // The expected line comes from QueryLine() for the same disc, so both modes are held to the
    // same command text.
    std::string line = QueryLine();
    line.pop_back();  // its line feed
    auto requests = server_->Requests();
    ASSERT_FALSE(requests.empty());
    if (GetParam()) {
        // The command travels in the cmd field with each blank turned into a plus. The hello part
        // is written with its plus signs already, so the loop changes only the query line.
        std::string expected = "/~cddb/cddb.cgi?cmd=" + line + "&hello=joe+host+Ripwell+2.00&proto=3";
        for (char& c : expected)
            if (c == ' ') c = '+';
        EXPECT_EQ(requests.back().target, expected);
    } else {
        EXPECT_EQ(requests.back().line, line);
    }
}

// The name function puts Cddbp or Http at the end of a test's name, so that a failure shows its
// mode.
INSTANTIATE_TEST_SUITE_P(Modes, ModeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Http" : "Cddbp"; });

// No disc is loaded, so the query fails before it reaches the network. Connecting over cddbp only
// reads the greeting, which is why the list of requests can be empty.
TEST_F(ClientTest, AQueryWithoutADiscSendsNothing) {
    StartServer();
    ClientHolder client;
    Connect(client.client, false);
    CddbMatch match{};
    EXPECT_EQ(CddbQuery(client.client, 0, &match), 0);
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(ClientTest, EachQueryReplyGivesItsResult) {
    struct Case {
        const char* name;
        std::string reply;
        // 1 is a match, -1 a clear answer that there is none, 0 a failure, and 2 a reply that
        // begins with 3.
        LONG result;
        const char* category;  // NONE: the match untouched
        ULONG discId;
        std::string title;
        // The lines the chooser must offer, as the server sent them. An empty list means that the
        // chooser must not appear, as with a single 200 match.
        std::vector<std::string> shown;
    } cases[] = {
        {"exact",
         "200 rock 7a0b3c0d Some Band / Some Album\r\n",
         1,
         "rock",
         0x7a0b3c0d,
         "Some Band / Some Album",
         {}},
        {"no match", "202 No match for disc ID 7a0b3c0d.\r\n", -1, NONE, 0, "", {}},
        {"inexact",
         "211 close matches\r\nrock 11111111 A / B\r\njazz 22222222 C / D\r\nblues 3 E\r\n.\r\n",
         1,
         "jazz",
         0x22222222,
         "C / D",
         {"rock 11111111 A / B", "jazz 22222222 C / D", "blues 3 E"}},
        {"several exact",
         "210 exact matches\r\nrock 11111111 A\r\nmisc 22222222 B\r\n.\r\n",
         1,
         "misc",
         0x22222222,
         "B",
         {"rock 11111111 A", "misc 22222222 B"}},
        {"list cut off by the server: a cut line is no line",
         "211 close matches\r\nrock 11111111 A\r\nmisc 33333333 B\r\njazz 22222222 C",
         1,
         "misc",
         0x33333333,
         "B",
         {"rock 11111111 A", "misc 33333333 B"}},
        {"an exact match cut off by the server", "200 rock 05", 0, NONE, 0, "", {}},
        // Only a 200 or a line of a list is a match; taken for one, any
        // other reply would read the entry of disc id 0.
        {"a bare 2", "2\r\n", 0, NONE, 0, "", {}},
        {"another success code", "220 rock 7a0b3c0d Some Band / Some Album\r\n", 0, NONE, 0, "", {}},
        {"closing", "230 test.server Closing connection.  Goodbye.\r\n", 0, NONE, 0, "", {}},
        {"informational", "100 rock 7a0b3c0d Some Band / Some Album\r\n", 0, NONE, 0, "", {}},
        {"entry corrupt", "403 Database entry is corrupt.\r\n", 0, NONE, 0, "", {}},
        {"no handshake", "409 No handshake.\r\n", 0, NONE, 0, "", {}},
        {"more to come", "310 odd\r\n", 2, NONE, 0, "", {}},
        {"syntax error", "500 Command syntax error.\r\n", 0, NONE, 0, "", {}},
        {"closed", "", 0, NONE, 0, "", {}},
        {"a disc id that is no number", "200 rock 7a0b3c0dz Some Album\r\n", 0, "rock", 0, "", {}},
        {"a category no server has", "200 averyveryverylongcategory 7a0b3c0d X\r\n", 0, NONE, 0, "", {}},
        {"a title longer than the match holds",
         "200 rock 1 " + std::string(2000, 't') + "\r\n",
         1,
         "rock",
         1,
         std::string(79, 't'),
         {}},
    };
    for (const Case& c : cases) {
        Scripted s(c.reply);
        // The user takes the second line of the chooser, should it come.
        ChooserUser user([](HWND chooser, HWND list) {
            // The index counts from zero, so this takes the second line: "jazz 22222222 C / D" in
            // the inexact case. A client that merely took the first line would report rock.
            EXPECT_TRUE(pmtest::SelectItem(list, 1));
            EXPECT_TRUE(pmtest::ClickId(chooser, DID_OK));
        });
        CddbMatch match{};
        // Afterwards NONE is still there only if the reply left the category alone. A disc id that
        // is no number shows the other side: the result is 0, yet the category is already rock, so
        // a match counts only together with result 1.
        if (std::string(c.category) == NONE) std::strcpy(match.category, NONE);
        EXPECT_EQ(CddbQueryLine(s.client.client, "cddb query 7a0b3c0d 1 150 60\n", &match), c.result)
            << c.name;
        // Ends the helper that plays the user. What it saw is read only after that, when the query
        // has returned and no chooser can follow.
        const ChooserSeen& seen = user.Stop();
        EXPECT_STREQ(match.category, c.category) << c.name;
        EXPECT_EQ(match.discId, c.discId) << c.name;
        EXPECT_EQ(match.title, c.title) << c.name;
        EXPECT_EQ(seen.shown, !c.shown.empty()) << c.name;
        EXPECT_EQ(seen.items, c.shown) << c.name;
        if (seen.shown) {
            // This is the selection as the chooser came up, before the user moved it: the first
            // line.
            EXPECT_EQ(seen.selected, 0) << c.name;
        }
        // A list left open would make the client read the reply to its next command as more list
        // lines. This must hold for a list that was cut off too.
        EXPECT_EQ(s.client->listOpen, 0) << c.name;
    }
}

TEST_F(ClientTest, ListsEndAtTheirDotLineOrTheEndAndLongLinesStayWhole) {
    std::string longLine = "rock 1 " + std::string(600, 'a') + "TTITLE5=evil\r\n";
    Scripted s("0 is a line\r\n" + longLine + "..\r\nnot read\r\n");
    CddbClient* client = s.client.client;
    char line[CDDB_LINE_SIZE];
    // With no list open nothing is taken from the connection. The first line is still there for
    // the read below.
    EXPECT_EQ(CddbReadListLine(client, line, sizeof line), nullptr) << "no list is open";
    // Set by hand in place of the reply that would open a list.
    client->listOpen = 1;
    ASSERT_NE(CddbReadListLine(client, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "0 is a line\r\n");
    ASSERT_NE(CddbReadListLine(client, line, sizeof line), nullptr);
    // The line is cut to the buffer but keeps its line end, so the last two characters are still
    // the carriage return and the line feed. The tail with "TTITLE5=evil" is read away with it;
    // handed out as a line of its own, it would pass for a track title.
    EXPECT_EQ(std::strlen(line), sizeof line - 1);
    EXPECT_EQ(std::string(line).substr(sizeof line - 3), "\r\n");
    EXPECT_EQ(std::string(line).substr(0, 10), "rock 1 aaa");
    // The third line is "..", and it ends the list as a single dot does. "not read" behind it
    // stays on the connection.
    EXPECT_EQ(CddbReadListLine(client, line, sizeof line), nullptr);
    EXPECT_EQ(client->listOpen, 0);
    EXPECT_EQ(client->listComplete, 1);
}

// The fault is set for the query alone, so proto and read still get normal replies and show that
// the client can be used after the failure.
TEST_F(ClientTest, OverHttpAFailedStatusFailsTheCommandAndTheNextOneWorks) {
    StartServer(R"({"http_status": {"query": [404, "Not Found"]}})");
    cddbpeers::WriteEntry(dir_ / "db", "rock", "01020304", {"DTITLE=A / B"});
    ClientHolder client;
    Connect(client.client, true);
    ASSERT_EQ(CddbHello(client.client, "joe", "host"), 1);
    CddbMatch match{};
    EXPECT_EQ(CddbQueryLine(client.client, "cddb query 01020304 1 150 60\n", &match), 0);
    EXPECT_EQ(StatusTexts(), std::vector<std::string>{"HTTP Error: Not Found"});
    // The error reply's body was read away, so the next reply is read whole.
    EXPECT_EQ(CddbReadEntry(client.client, "rock", 0x01020304), 1);
    EXPECT_STREQ(client->artist, "A");
}

// In HTTP mode the client's socket state is the transport's; a cancel
// copies it too, so that the caller sees what the cancelled connection's
// last call left there even before that call has come back.
TEST_F(ClientTest, ACancelInHttpModeCopiesTheTransportsSocketState) {
    fakenet::Script script;
    fakenet::FakeNet net(script);
    ClientHolder client;
    ASSERT_EQ(CddbOpenHttp(client.client, "http://cddb.example", nullptr, "/~cddb/cddb.cgi"), 1);
    // A call under way on the transport has left its state there; nothing
    // of it has reached the client yet.
    HttpConnection* t = client->transport;
    // The three values differ from one another, so a copy that mixed up the fields would show.
    t->connected = 0;
    t->lastSockErr = 10054;
    t->lastResolvErr = 2;
    EXPECT_EQ(CddbCancel(client.client), 1);
    // The cancel has to reach the connection as well as copy its state, and it does so once.
    EXPECT_EQ(script.cancels, 1);
    EXPECT_EQ(client->connected, 0);
    EXPECT_EQ(client->lastSockErr, 10054);
    EXPECT_EQ(client->lastResolvErr, 2);
}

TEST_F(ClientTest, ARequestTooLongForItsBufferIsRefusedUnsent) {
    fakenet::Script script;
    fakenet::FakeNet net(script);
    ClientHolder client;
    ASSERT_EQ(CddbOpenHttp(client.client, "http://cddb.example", nullptr, "/~cddb/cddb.cgi"), 1);
    // Each name grows to 765 characters in the target, 1530 for both. The 99 offsets below add
    // seven characters each, a blank and six digits, which makes another 693.
    std::string name(255, '%');  // every character takes three in the target
    client->helloUser = strdup(name.c_str());
    client->helloHost = strdup(name.c_str());
    client->protoLevel = 3;
    std::string query = "cddb query 01020304 99";
    for (int i = 0; i < 99; ++i) query += " " + std::to_string(150000 + i);
    query += " 3600\n";
    CddbMatch match{};
    EXPECT_EQ(CddbQueryLine(client.client, query.c_str(), &match), 0);
    EXPECT_TRUE(script.sent.empty());
    EXPECT_EQ(StatusTexts(), std::vector<std::string>{"HTTP Error: Request too long"});
    // Not even the beginning of the request stays in the buffer, so no shortened query can be sent
    // from it later.
    EXPECT_STREQ(CddbUrlBuffer, "");
}

// Result 1 is a cddbp address as host:port, 2 a full HTTP address, and 0 no usable address. The
// ftp line, the port that is too large and the closing dot all give 0, so a caller has to look at
// listOpen to tell a skipped line from the end.
TEST_F(ClientTest, SiteLinesGiveAddressesByProtocol) {
    Scripted s(
        "210 OK, site information follows\r\n"
        "site.example cddbp 8880 - N037.21 W121.55 San Jose, CA USA\r\n"
        "site.example http 80 /~cddb/cddb.cgi N037.21 W121.55 San Jose, CA USA\r\n"
        "site.example ftp 21 - N037.21 W121.55 San Jose, CA USA\r\n"
        "site.example cddbp 99999999999 - N W x\r\n"
        ".\r\n401 No site information available.\r\n");
    CddbClient* client = s.client.client;
    // The level decides how a site line is read. It is set by hand because no proto command is
    // sent here.
    client->protoLevel = 3;
    EXPECT_EQ(CddbRequestSites(client), 2);
    char address[600];
    EXPECT_EQ(CddbParseSiteLine(client, address, sizeof address), 1);
    EXPECT_STREQ(address, "site.example:8880");
    EXPECT_EQ(CddbParseSiteLine(client, address, sizeof address), 2);
    EXPECT_STREQ(address, "http://site.example:80/~cddb/cddb.cgi");
    EXPECT_EQ(CddbParseSiteLine(client, address, sizeof address), 0);
    EXPECT_EQ(CddbParseSiteLine(client, address, sizeof address), 0);
    EXPECT_EQ(CddbParseSiteLine(client, address, sizeof address), 0);
    EXPECT_EQ(client->listOpen, 0);
    // The same connection now delivers the 401, which opens no list and gives 0.
    EXPECT_EQ(CddbRequestSites(client), 0);
    EXPECT_EQ(s.script.sent, "sites\nsites\n");

    Scripted old("210 OK\r\nold.example 888 N037.21 W121.55 Somewhere\r\nrock 7a0b3c0d A / B\r\n.\r\n");
    // At level 1 a site line names no protocol: the port follows the host directly, and the
    // address is a cddbp one.
    old.client->protoLevel = 1;
    EXPECT_EQ(CddbRequestSites(old.client.client), 2);
    EXPECT_EQ(CddbParseSiteLine(old.client.client, address, sizeof address), 1);
    EXPECT_STREQ(address, "old.example:888");
    CddbMatch match{};
    // Site lines and match lines are read from the same open list, so the two calls can take
    // turns. The dot line then gives 0 here too.
    EXPECT_EQ(CddbReadMatchLine(old.client.client, &match), 1);
    EXPECT_STREQ(match.category, "rock");
    EXPECT_EQ(match.discId, 0x7a0b3c0du);
    EXPECT_EQ(CddbReadMatchLine(old.client.client, &match), 0);
}

}  // namespace
