// The HTTP client: URLs, the request it sends, its reaction to each status,
// the three kinds of body, and keep-alive against the CDDB test server and
// through tinyproxy.
#include "cddb/httpconn.h"

#include <cstdlib>
#include <optional>

#include "cddb_server/peers.h"
#include "cddb_test_util.h"
#include "fake_net.h"

namespace {

using cddbtest::CddbTest;
using cddbtest::TakenTexts;

// Marks a null pointer in string comparisons, so that a missing line or host is told apart from an
// empty one.
constexpr const char* NONE = "<none>";

// Pairs HttpCreate with HttpDestroy, so the connection is also released when a failed ASSERT
// returns from a test early. In each test it is declared after the fake net or the server it talks
// to, and so is destroyed before them.
struct HttpHolder {
    HttpHolder() { HttpCreate(&http); }
    ~HttpHolder() { HttpDestroy(&http, 0); }
    HttpConnection http;
};

// Reads one body line and keeps the two endings apart: an empty string where the body has ended,
// NONE where HttpReadBodyLine returned null.
std::string Line(HttpConnection* http) {
    char buffer[512];
    char* got = HttpReadBodyLine(http, buffer, sizeof buffer);
    return got ? std::string(got) : NONE;
}

// The whole body, line after line, until it ends.
std::string Body(HttpConnection* http) {
    std::string body;
    // The bound turns a body that never ends into a failed comparison, through the marker below,
    // instead of a test that hangs.
    for (int i = 0; i < 1000; ++i) {
        std::string line = Line(http);
        // Lines keep their line ends, so a blank line inside a body reads as "\r\n" or "\n" and
        // doesn't stop the loop. NONE stops it just as the end does, so a test that must tell a
        // refused body from a finished one calls Line itself.
        if (line.empty() || line == NONE) return body;
        body += line;
    }
    return body + "<endless>";
}

class HttpTest : public CddbTest {
  protected:
    std::vector<std::string> Texts() { return StatusTexts(); }
};

TEST_F(HttpTest, OpenTakesOnlyHttpUrlsWithAHostAndAPort) {
    struct Case {
        const char* server;
        const char* proxy;
        // 1 when the connection was opened, 0 when a URL was refused.
        LONG result;
        const char* text;  // the status text, or none
        // Null where the server's URL was refused and no host may be stored. A refused proxy comes
        // later: with proxy "proxy.example" the host is already "cddb.example" and the port 80,
        // yet nothing is resolved or connected.
        const char* host;
        LONG port;
        // With a proxy this is the proxy's name, and the port below is the proxy's too, while host
        // and port above stay the server's. A refused URL leaves "" and 0 here: the check comes
        // before any use of the network.
        const char* resolved;  // where it connected
        uint16_t connectPort;
    } cases[] = {
        {"http://cddb.example/~cddb/cddb.cgi", nullptr, 1, nullptr, "cddb.example", 80, "cddb.example", 80},
        {"http://cddb.example:8880", nullptr, 1, nullptr, "cddb.example", 8880, "cddb.example", 8880},
        {"http://cddb.example", "", 1, nullptr, "cddb.example", 80, "cddb.example", 80},
        {"http://cddb.example", "http://proxy.example:3128", 1, nullptr, "cddb.example", 80, "proxy.example",
         3128},
        {"cddb.example", nullptr, 0, "HTTP Error: Invalid URL: cddb.example", nullptr, 0, "", 0},
        {"HTTP://cddb.example", nullptr, 0, "HTTP Error: Invalid URL: HTTP://cddb.example", nullptr, 0, "",
         0},
        {"http://", nullptr, 0, "HTTP Error: Invalid URL: http://", nullptr, 0, "", 0},
        {"http:///x", nullptr, 0, "HTTP Error: Invalid URL: http:///x", nullptr, 0, "", 0},
        {"http://cddb example/", nullptr, 0, "HTTP Error: Invalid URL: http://cddb example/", nullptr, 0, "",
         0},
        {"http://cddb.example\r\nX-Bad: 1", nullptr, 0,
         "HTTP Error: Invalid URL: http://cddb.example\r\nX-Bad: 1", nullptr, 0, "", 0},
        {"http://me@cddb.example", nullptr, 0, "HTTP Error: Invalid URL: http://me@cddb.example", nullptr, 0,
         "", 0},
        {"http://cddb.example:http", nullptr, 0, "HTTP Error: Invalid URL: http://cddb.example:http", nullptr,
         0, "", 0},
        {"http://cddb.example:70000", nullptr, 0, "HTTP Error: Invalid URL: http://cddb.example:70000",
         nullptr, 0, "", 0},
        {"http://cddb.example:0", nullptr, 0, "HTTP Error: Invalid URL: http://cddb.example:0", nullptr, 0,
         "", 0},
        {"http://cddb.example", "proxy.example", 0, "HTTP Error: Invalid Proxy URL: proxy.example",
         "cddb.example", 80, "", 0},
    };
    for (const Case& c : cases) {
        // The texts outlive the objects of one round, so without this an error from one case would
        // count against the next.
        TakenTexts().clear();
        fakenet::Script script;
        fakenet::FakeNet net(script);
        HttpHolder h;
        EXPECT_EQ(HttpOpen(&h.http, c.server, c.proxy), c.result) << c.server;
        std::vector<std::string> expected;
        if (c.text) expected.push_back(c.text);
        EXPECT_EQ(Texts(), expected) << c.server;
        // A std::string can't be made from a null pointer, so a null host is compared as NONE on
        // both sides.
        EXPECT_EQ(h.http.host ? std::string(h.http.host) : NONE, c.host ? c.host : NONE) << c.server;
        if (c.host) {
            EXPECT_EQ(h.http.port, c.port) << c.server;
        }
        EXPECT_EQ(script.resolved, c.resolved) << c.server;
        EXPECT_EQ(script.port, c.connectPort) << c.server;
    }
}

TEST_F(HttpTest, RequestsEndTheirLinesWithCrLfAndNameTheServerHost) {
    struct Case {
        const char* name;
        const char* server;
        const char* proxy;
        // A value that is neither HTTP_KEEP_ALIVE nor HTTP_CLOSE, such as the 2 in the last case,
        // leaves the Connection line out.
        BYTE mode;
        // The whole request, byte for byte, so the order of the headers and the closing blank line
        // count too. Port 80 is written in the absolute URL a proxy gets but not in the Host line;
        // 8880 stands in both.
        const char* request;
    } cases[] = {
        {"direct", "http://cddb.example", nullptr, HTTP_KEEP_ALIVE,
         "GET /~cddb/cddb.cgi?cmd=x HTTP/1.1\r\nConnection: Keep-Alive\r\nHost: cddb.example\r\n"
         "User-Agent: Ripwell/2.00\r\n\r\n"},
        {"through a proxy, port 80 written", "http://cddb.example", "http://proxy.example:3128",
         HTTP_KEEP_ALIVE,
         "GET http://cddb.example:80/~cddb/cddb.cgi?cmd=x HTTP/1.1\r\nConnection: Keep-Alive\r\n"
         "Host: cddb.example\r\nUser-Agent: Ripwell/2.00\r\n\r\n"},
        {"another port is part of the host", "http://cddb.example:8880", "http://proxy.example:3128",
         HTTP_CLOSE,
         "GET http://cddb.example:8880/~cddb/cddb.cgi?cmd=x HTTP/1.1\r\nConnection: close\r\n"
         "Host: cddb.example:8880\r\nUser-Agent: Ripwell/2.00\r\n\r\n"},
        {"no connection line", "http://cddb.example", nullptr, 2,
         "GET /~cddb/cddb.cgi?cmd=x HTTP/1.1\r\nHost: cddb.example\r\nUser-Agent: Ripwell/2.00\r\n\r\n"},
    };
    for (const Case& c : cases) {
        fakenet::Script script;
        // A complete reply with an empty body lets HttpGet return 200; with nothing to read it
        // would return 0 and report an error.
        script.incoming = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
        fakenet::FakeNet net(script);
        HttpHolder h;
        ASSERT_EQ(HttpOpen(&h.http, c.server, c.proxy), 1);
        EXPECT_EQ(HttpGet(&h.http, c.mode, "/~cddb/cddb.cgi?cmd=x"), 200) << c.name;
        EXPECT_EQ(script.sent, c.request) << c.name;
    }
    // No round clears the texts, so this one check covers all four requests.
    EXPECT_TRUE(Texts().empty());
}

TEST_F(HttpTest, EachStatusGetsItsReactionAndOnlyThat) {
    struct Case {
        const char* name;
        std::string reply;
        // The status as received, even 600, or 0 when no usable status line came: an empty reply
        // and one that starts with "SPDY/3" both give 0.
        LONG result;
        // Null where the client must stay silent: a redirect without a Location or a 401 without a
        // challenge reports nothing. Quotes around a challenge are dropped, so "Basic" in quotes
        // is shown as Basic. A missing reason phrase still leaves the prefix with its trailing
        // space.
        const char* text;
        // What can be read after the headers. 204 and 304 have no body whatever follows them: the
        // 204 case announces four bytes and sends "xyz\n", and still reads as empty. A 404 keeps
        // its body.
        const char* body;
    } cases[] = {
        {"interim then final",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nok\n", 200, nullptr,
         "ok\n"},
        {"redirect with a location",
         "HTTP/1.1 302 Found\r\nLocation: http://elsewhere/x\r\nContent-Length: 0\r\n\r\n", 302,
         "HTTP Error: Retry at http://elsewhere/x", ""},
        {"redirect without", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", 302, nullptr, ""},
        {"use a proxy", "HTTP/1.1 305 Use Proxy\r\nLocation: http://proxy/\r\nContent-Length: 0\r\n\r\n", 305,
         "HTTP Error: Retry with proxy at http://proxy/", ""},
        {"challenge", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: \"Basic\"\r\nContent-Length: 0\r\n\r\n",
         401, "HTTP Error: Challenge is Basic", ""},
        {"no challenge", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", 401, nullptr, ""},
        {"proxy challenge", "HTTP/1.1 407 Proxy\r\nProxy-Authenticate: Basic\r\nContent-Length: 0\r\n\r\n",
         407, "HTTP Error: Proxy challenge is Basic", ""},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\ngone\n", 404,
         "HTTP Error: Not Found", "gone\n"},
        {"no reason phrase", "HTTP/1.1 500\r\nContent-Length: 0\r\n\r\n", 500, "HTTP Error: ", ""},
        {"accepted", "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n", 202, "HTTP Error: Accepted", ""},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 4\r\n\r\nxyz\n", 204,
         "HTTP Error: No Content", ""},
        {"not modified", "HTTP/1.1 304 Not Modified\r\n\r\nxyz\n", 304, "HTTP Error: Not Modified", ""},
        {"beyond 599", "HTTP/1.1 600 Odd\r\nContent-Length: 0\r\n\r\n", 600, "HTTP Error: Unknown error.",
         ""},
        {"closed before a status", "", 0, "HTTP Error: Unknown error.", ""},
        {"no status line", "SPDY/3 200 OK\r\n\r\n", 0, "HTTP Error: Unknown error.", ""},
        {"header names and values in any case",
         "HTTP/1.1 200 OK\r\ntransfer-ENCODING:   CHUNKED\r\nCONNECTION: Close\r\n\r\n2\r\nab\r\n0\r\n\r\n",
         200, nullptr, "ab"},
    };
    for (const Case& c : cases) {
        TakenTexts().clear();
        fakenet::Script script;
        script.incoming = c.reply;
        fakenet::FakeNet net(script);
        HttpHolder h;
        ASSERT_EQ(HttpOpen(&h.http, "http://cddb.example", nullptr), 1);
        EXPECT_EQ(HttpGet(&h.http, HTTP_KEEP_ALIVE, "/"), c.result) << c.name;
        // The body is read before the texts are compared, so an error reported only while reading
        // it would also fail the case.
        EXPECT_EQ(Body(&h.http), c.body) << c.name;
        std::vector<std::string> expected;
        if (c.text) expected.push_back(c.text);
        EXPECT_EQ(Texts(), expected) << c.name;
    }
}

TEST_F(HttpTest, EndlessInterimRepliesAndHeaderBlocksAreCut) {
    std::string interim;
    // Eleven interim replies are followed by a proper 200, so a result of 0 shows that the client
    // gave up before reaching it.
    for (int i = 0; i < 11; ++i) interim += "HTTP/1.1 100 Continue\r\n\r\n";
    std::string headers = "HTTP/1.1 200 OK\r\n";
    // The block is well formed and ends with its blank line; only the number of its lines, 201
    // fillers, makes the client refuse it.
    for (int i = 0; i < 201; ++i) headers += "X-Filler: " + std::to_string(i) + "\r\n";
    for (const std::string& reply : {interim + "HTTP/1.1 200 OK\r\n\r\n", headers + "\r\n"}) {
        TakenTexts().clear();
        fakenet::Script script;
        script.incoming = reply;
        fakenet::FakeNet net(script);
        HttpHolder h;
        ASSERT_EQ(HttpOpen(&h.http, "http://cddb.example", nullptr), 1);
        EXPECT_EQ(HttpGet(&h.http, HTTP_KEEP_ALIVE, "/"), 0);
        // Giving up looks to the caller just like a connection that closed before any status:
        // result 0 and this one text.
        EXPECT_EQ(Texts(), std::vector<std::string>{"HTTP Error: Unknown error."});
    }
}

TEST_F(HttpTest, BodiesEndWhereTheirFramingSays) {
    struct Case {
        const char* name;
        // A length or chunk size that can't be used doesn't fail the request. 99999999999 and
        // fffffffff don't fit in 32 bits and -5 is no valid size; the body then runs to the close.
        // For chunks the bad size line itself is dropped, and "rest\n" is the first line read.
        std::string reply;
        // In the first case chunks of 3, 4 and 2 bytes, "abc", "defg" and "h\n", join into the one
        // line "abcdefgh\n"; the extension ";x=1" and the trailer are dropped. The second "" reads
        // again past the end: that must stay empty and take nothing from the next reply.
        std::vector<std::string> lines;  // body lines, then what the next request gets
        // The status of a second request on the same connection, or -1 where the body ran to the
        // close and no second request is made.
        LONG nextStatus;
    } cases[] = {
        {"three chunks, then the next reply",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4;x=1\r\ndefg\r\n2\r\nh\n\r\n0\r\n"
         "X-Trailer: 1\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nZ\n",
         {"abcdefgh\n", "", ""},
         200},
        {"last chunk ends with the list's end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n210 x\r\n4\r\n\n.\r\n\r\n0\r\n\r\n"
         "HTTP/1.1 404 Gone\r\nContent-Length: 0\r\n\r\n",
         {"210 x\n", ".\r\n", ""},
         404},
        {"content length",
         "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabc\nHTTP/1.1 200 OK\r\n\r\n",
         {"abc\n", "", ""},
         200},
        {"neither length nor close runs to the close",
         "HTTP/1.1 200 OK\r\n\r\none\ntwo",
         {"one\n", "two", ""},
         -1},
        {"connection close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\none\n", {"one\n", ""}, -1},
        {"a length that overflows runs to the close",
         "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\none\n",
         {"one\n", ""},
         -1},
        {"a negative length runs to the close",
         "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\none\n",
         {"one\n", ""},
         -1},
        {"a chunk size that overflows is read as it comes",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffff\r\nrest\n",
         {"rest\n", ""},
         -1},
        {"a chunk size that is no number is read as it comes",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nrest\n",
         {"rest\n", ""},
         -1},
    };
    for (const Case& c : cases) {
        TakenTexts().clear();
        fakenet::Script script;
        script.incoming = c.reply;
        // Small receives split status lines, chunk sizes and line ends over several reads, so the
        // client has to join them again.
        script.recvChunk = 3;
        fakenet::FakeNet net(script);
        HttpHolder h;
        ASSERT_EQ(HttpOpen(&h.http, "http://cddb.example", nullptr), 1);
        ASSERT_EQ(HttpGet(&h.http, HTTP_KEEP_ALIVE, "/"), 200) << c.name;
        for (const std::string& want : c.lines) EXPECT_EQ(Line(&h.http), want) << c.name;
        // A body run to the close leaves a closed connection: the next
        // request opens a new one, which the script has nothing for.
        if (c.nextStatus > 0) {
            // The next reply's bytes directly follow this body, so the right status shows that the
            // body ended at the exact byte; one byte more or less would spoil the status line.
            EXPECT_EQ(HttpGet(&h.http, HTTP_KEEP_ALIVE, "/"), c.nextStatus) << c.name;
        }
        std::vector<std::string> expected;
        // The second reply is the only source of a text. Unusable lengths and sizes in the first
        // one are passed over in silence.
        if (c.nextStatus == 404) expected.push_back("HTTP Error: Gone");
        EXPECT_EQ(Texts(), expected) << c.name;
    }
}

// Framing that leaves the body's end in doubt is refused, and the
// connection it came on ends: nothing of it is read as the next reply.
TEST_F(HttpTest, FramingInDoubtIsRefusedAndEndsTheConnection) {
    struct Case {
        const char* name;
        std::string reply;
        // 0 where the headers alone are refused. Chunk data that runs past its size is found only
        // while the body is read, so that case still returns 200.
        LONG status;
        // NONE is a refused read and "" the end. With chunk size 3 and data "abcdef", the bytes
        // after "abc" are not a line end, so the first read gives NONE, without handing out "abc",
        // and the next gives "".
        std::vector<std::string> lines;  // what the body reads as
        std::vector<std::string> texts;
        // Repeated lengths that agree, and a bare line feed after a chunk, are tolerated and leave
        // the connection open; the refused cases close it once.
        int closes;  // by the client, before it is destroyed
    } cases[] = {
        {"two lengths that agree",
         "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nContent-Length: 4\r\n\r\nabc\n",
         200,
         {"abc\n", ""},
         {},
         0},
        {"two lengths that disagree",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 4\r\n\r\nabc\n",
         0,
         {""},
         {"HTTP Error: Unknown error."},
         1},
        {"a length that is no number and one that is",
         "HTTP/1.1 200 OK\r\nContent-Length: x\r\nContent-Length: 4\r\n\r\nabc\n",
         0,
         {""},
         {"HTTP Error: Unknown error."},
         1},
        {"chunk data running past its size",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcdef\r\n0\r\n\r\n",
         200,
         {NONE, ""},
         {},
         1},
        {"chunk data ended by a bare line feed",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabc\n\n0\r\n\r\n",
         200,
         {"abc\n", ""},
         {},
         0},
        {"no status line",
         "201 OK, protocol version now: 3\r\nX: y\r\n\r\n",
         0,
         {""},
         {"HTTP Error: Unknown error."},
         1},
    };
    for (const Case& c : cases) {
        TakenTexts().clear();
        fakenet::Script script;
        script.incoming = c.reply;
        fakenet::FakeNet net(script);
        HttpHolder h;
        ASSERT_EQ(HttpOpen(&h.http, "http://cddb.example", nullptr), 1);
        EXPECT_EQ(HttpGet(&h.http, HTTP_KEEP_ALIVE, "/"), c.status) << c.name;
        // Also read after a refused request: the bytes left over from the reply must not come out
        // as a body.
        for (const std::string& want : c.lines) EXPECT_EQ(Line(&h.http), want) << c.name;
        EXPECT_EQ(Texts(), c.texts) << c.name;
        // Checked while the holder still exists, so that a close made by HttpDestroy is not
        // counted.
        EXPECT_EQ(script.closes, c.closes) << c.name;
    }
}

// --- against the CDDB test server and tinyproxy ----------------------------------------------

struct FramingCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    const char* config;
};
// GoogleTest finds this by the type's namespace and prints the name in place of the struct's raw
// bytes.
void PrintTo(const FramingCase& c, std::ostream* os) {
    *os << c.name;
}

// HttpTest is already a fixture, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class HttpServerTest : public HttpTest, public ::testing::WithParamInterface<FramingCase> {};

// In the query a plus stands for a space: the command is "proto 3".
const char kProto[] = "/~cddb/cddb.cgi?cmd=proto+3&hello=joe+host+Ripwell+2.00&proto=3";
const char kSites[] = "/~cddb/cddb.cgi?cmd=sites&hello=joe+host+Ripwell+2.00&proto=3";
// Compared whole, with the terminating "." line, which the HTTP client passes on like any other
// line of the body.
const char kSitesBody[] =
    "210 OK, site information follows (until terminating `.')\r\n"
    "127.0.0.1 cddbp 8880 - N000.00 W000.00 Test site\r\n"
    "127.0.0.1 http 80 /~cddb/cddb.cgi N000.00 W000.00 Test site\r\n.\r\n";

TEST_P(HttpServerTest, RequestsFollowEachOtherOnOneConnectionOrANewOne) {
    cddbpeers::CddbServer server(dir_ / "server", dir_ / "db", GetParam().config);
    ASSERT_TRUE(server.Running());
    HttpHolder h;
    std::string url = "http://127.0.0.1:" + std::to_string(server.HttpPort());
    ASSERT_EQ(HttpOpen(&h.http, url.c_str(), nullptr), 1);
    // The second round repeats both requests, so each target is also fetched after the other one's
    // reply has been used up.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(HttpGet(&h.http, HTTP_KEEP_ALIVE, kProto), 200) << round;
        // Reading the body to its end leaves a kept connection at the start of the next reply;
        // bytes left unread would stand before the next status line.
        EXPECT_EQ(Body(&h.http), "201 OK, protocol version now: 3\r\n");
        ASSERT_EQ(HttpGet(&h.http, HTTP_KEEP_ALIVE, kSites), 200) << round;
        EXPECT_EQ(Body(&h.http), kSitesBody);
    }
    auto requests = server.Requests();
    // Two rounds of two requests. A request that reached the server twice, say by a needless
    // retry, would show here.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].target, kSites);
    // The server's port isn't 80, so it belongs to the Host value.
    EXPECT_EQ(requests[1].headers["Host"], "127.0.0.1:" + std::to_string(server.HttpPort()));
    EXPECT_EQ(requests[1].headers["User-Agent"], "Ripwell/2.00");
    EXPECT_TRUE(Texts().empty());
}

// All framings share the same expected bodies, so a caller must not be able to tell them apart.
// The last argument names each run after its case instead of its index, for example "Chunked".
INSTANTIATE_TEST_SUITE_P(
    Framings, HttpServerTest,
    ::testing::Values(FramingCase{"ContentLength", R"({"framing": "length"})"},
                      FramingCase{"Chunked", R"({"framing": "chunked", "chunk_size": 7})"},
                      FramingCase{"RunToClose", R"({"framing": "close"})"},
                      FramingCase{"ServerClosesKeptConnections",
                                  R"({"framing": "length", "http_close_after": 1})"},
                      FramingCase{"InterimReplies", R"({"framing": "chunked", "interim": true})"}),
    [](const ::testing::TestParamInfo<FramingCase>& i) { return std::string(i.param.name); });

// The port the proxy was to take is another listener's by the time it
// starts: it comes up on another one, and the requests go through it.
TEST_F(HttpTest, TinyproxyWhosePortWasTakenStartsOnAnother) {
    cddbpeers::CddbServer server(dir_ / "server", dir_ / "db");
    ASSERT_TRUE(server.Running());
    // The server is already running and listens on this port, so the proxy really finds it in use.
    const uint16_t taken = server.CddbpPort();
    cddbpeers::Tinyproxy proxy(dir_ / "proxy", "", taken);
    ASSERT_TRUE(proxy.Running()) << proxy.Log();
    EXPECT_NE(proxy.Port(), taken);
    HttpHolder h;
    std::string url = "http://127.0.0.1:" + std::to_string(server.HttpPort());
    std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
    ASSERT_EQ(HttpOpen(&h.http, url.c_str(), proxyUrl.c_str()), 1);
    // The request goes to the port the proxy reports, so a 200 shows that the proxy listens there
    // and reaches the server.
    EXPECT_EQ(HttpGet(&h.http, HTTP_KEEP_ALIVE, kProto), 200) << proxy.Log();
}

TEST_F(HttpTest, RequestsGoThroughTinyproxyToTheServer) {
    cddbpeers::CddbServer server(dir_ / "server", dir_ / "db");
    cddbpeers::Tinyproxy proxy(dir_ / "proxy");
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(proxy.Running()) << proxy.Log();
    HttpHolder h;
    std::string url = "http://127.0.0.1:" + std::to_string(server.HttpPort());
    std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.Port());
    ASSERT_EQ(HttpOpen(&h.http, url.c_str(), proxyUrl.c_str()), 1);
    // tinyproxy ends the connection after each reply: the second request
    // goes on a new one.
    for (const char* target : {kProto, kSites}) {
        ASSERT_EQ(HttpGet(&h.http, HTTP_KEEP_ALIVE, target), 200) << proxy.Log();
        EXPECT_FALSE(Body(&h.http).empty());
    }
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << proxy.Log();
    // The client sends the proxy an absolute URL, but the server sees only the path and query, as
    // in a direct request.
    EXPECT_EQ(requests[0].target, kProto);
    // The Via header is the proof that the request passed through the proxy; a direct connection
    // would satisfy the other checks as well.
    EXPECT_EQ(requests[0].headers["Via"].find("tinyproxy") != std::string::npos, true);
    EXPECT_TRUE(Texts().empty());
}

}  // namespace
