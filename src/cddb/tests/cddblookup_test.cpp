// The lookup dialog 205 and its thread, with a stand-in main window that
// receives the results, a generated disc in an image drive, the CDDB test
// server (cddbp, HTTP, HTTP through tinyproxy) and the test driver as the
// user who cancels, picks a match in the chooser and answers boxes.
#include "cddb/cddblookup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "cddb_server/peers.h"
#include "lookup_dialog.h"
#include "os2/dosproc.h"

namespace {

using namespace std::chrono_literals;
using cddbtest::gResults;
using cddbtest::LookupDialogTest;
using cddbtest::Result;
using cddbtest::TakenTexts;
namespace fs = std::filesystem;

// RunLookup hands this to RunLookupDialog for each lookup, so one limit covers the quick lookups
// and those whose server hangs until the user cancels.
constexpr auto kHangGuard = 30s;

// One WM_CDDB_STATUS message as the dialog received it. The colour is 0xRRGGBB, so 0xFF0000 is red
// and 0x404040 a dark grey. The defaulted comparison lets a whole sequence of statuses be checked
// with one EXPECT_EQ.
struct Status {
    std::string text;
    ULONG rgb;
    bool operator==(const Status&) const = default;
};
// gtest finds this by argument-dependent lookup when a comparison fails. The colour is printed in
// hex so that it reads like the constants in the expectations.
void PrintTo(const Status& s, std::ostream* os) {
    *os << "{\"" << s.text << "\", " << std::hex << s.rgb << "}";
}
// NotingDlgProc fills this and RunLookup empties it before each lookup, so it holds the statuses
// of the latest lookup only, in order of arrival.
std::vector<Status> gStatuses;

// The lookup dialog's own procedure, with the status texts noted as they
// arrive.
MRESULT NotingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The text is copied into a std::string before the message goes on, so the record does not
    // depend on how long the sender keeps the buffer behind mp1.
    if (msg == WM_CDDB_STATUS) gStatuses.push_back({static_cast<const char*>(mp1), LONGFROMMP(mp2)});
    // Status messages are passed on too. The dialog therefore behaves as it does without the
    // recording, and the tests can also wait for the text in its status control.
    return CddbLookupDlgProc(hwnd, msg, mp1, mp2);
}

// The entry of the test disc. StartServer replaces element 1 as a whole, so the DISCID line must
// stay at that index. TTITLE1 carries a '#' in the middle of a line, which must survive although
// '#' at the start marks a comment. TTITLE5 names a track that the three-track disc does not have
// and must be dropped, and EXTD and PLAYORDER must produce no result.
const std::vector<std::string> kEntry = {
    "# xmcd",         "DISCID=%s",         "DTITLE=Some Band / Some Album",
    "TTITLE0=First",  "TTITLE1=Second #2", "TTITLE2=Third",
    "TTITLE5=Beyond", "EXTD=Notes",        "PLAYORDER="};

// Three matches of the disc, each with an entry of its own.
struct MatchEntry {
    // The match as the server lists it and as the chooser must show it. The category, id, artist
    // and title below repeat its parts, so a change here needs the same change there.
    const char* line;
    const char* category;
    const char* discId;
    const char* artist;
    const char* title;
    // StartMatchServer stores this as TTITLE1, so it comes back as the title of track index 1 and
    // not 0.
    const char* track;
};
// The order counts: an element's index is also its line in the chooser and the value of
// ChooserCase::taken. No two elements share a category or id, so the read command alone tells
// which match was taken.
const MatchEntry kMatches[] = {
    {"rock 0badcafe Some Band / Some Album", "rock", "0badcafe", "Some Band", "Some Album", "One"},
    {"jazz 0badf00d Other Band / Other Album", "jazz", "0badf00d", "Other Band", "Other Album", "Two"},
    {"blues 00c0ffee Third Band / Third Album", "blues", "00c0ffee", "Third Band", "Third Album", "Three"},
};

class LookupTest : public LookupDialogTest {
  protected:
    void SetUp() override {
        // The base comes first because the lines below build on what it provides, such as dir_.
        LookupDialogTest::SetUp();
        gStatuses.clear();
        // An ASSERT inside a helper leaves only that helper. The wrapper makes such a failure end
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(CreateStandInMain("LookupStandInMain"));
        cache_ = dir_ / "cache";
        fs::create_directories(cache_);
        id_ = LoadDisc({300, 450, 600});
        // The lookup goes ahead only if the disc in the drive still has the id noted here. A test
        // that wants the refusal sets another value.
        CurrentDiscId = id_;
        // The cache lies below the test's own directory, so entries of another test cannot answer
        // a lookup and CacheNames sees just this test's files.
        WriteProfileText(SK_CDDB_DIRECTORY, rwtest::Os2PathOf(cache_));
        // This user and the host below come back in the hello command that the transport test
        // expects, "cddb hello joe host.example ...".
        WriteProfileText(SK_GENERAL_USERNAME, "joe");
        WriteProfileText(SK_GENERAL_HOSTNAME, "host.example");
    }
    void TearDown() override {
        // CddbUser is a global and would otherwise carry over into the next test.
        CddbUser = {};
        WinDestroyWindow(main_);
        // The proxy goes before the server it forwards to, and both go before the base's TearDown
        // because their working directories lie below dir_.
        proxy_.reset();
        server_.reset();
        LookupDialogTest::TearDown();
    }

    // Starts a fresh server in place of any earlier one. Each gets a numbered directory of its
    // own, "server1", then "server2", while all of a test's servers share dir_/db. An entry
    // written for one is therefore still there for the next. Pass false for withEntry when the
    // disc's own id must have no entry.
    void StartServer(const std::string& config = "{}", bool withEntry = true) {
        server_.reset();
        server_.emplace(dir_ / ("server" + std::to_string(++servers_)), dir_ / "db", config);
        ASSERT_TRUE(server_->Running());
        if (withEntry) {
            std::vector<std::string> entry = kEntry;
            // The placeholder line is replaced, not formatted, because the disc's id is known only
            // after LoadDisc.
            entry[1] = "DISCID=" + Hex(id_);
            cddbpeers::WriteEntry(dir_ / "db", "rock", Hex(id_), entry);
        }
    }
    // A server that offers the three matches for the disc.
    void StartMatchServer() {
        // Builds JSON of the form {"inexact": {"<disc id>": ["rock ...", "jazz ...", "blues
        // ..."]}}.
        std::string config = R"({"inexact": {")" + Hex(id_) + R"(": [)";
        // The first element is recognised by its address and gets no comma before it, since JSON
        // allows neither a leading nor a trailing one.
        for (const MatchEntry& m : kMatches)
            config += std::string(&m == kMatches ? "" : ", ") + '"' + m.line + '"';
        config += "]}}";
        // The usual entry is left out so that the disc has no exact match in the database and the
        // query must go by the inexact list.
        StartServer(config, false);
        // Every match gets an entry with one title only, so a lookup that read the wrong one shows
        // a different category, artist, title and track.
        for (const MatchEntry& m : kMatches)
            cddbpeers::WriteEntry(
                dir_ / "db", m.category, m.discId,
                {std::string("DTITLE=") + m.artist + " / " + m.title, std::string("TTITLE1=") + m.track});
    }
    // The HTTP switch is written as well, so the call also works after an earlier UseHttp in the
    // same test.
    void UseCddbp(uint16_t port) {
        WriteProfileText(SK_CDDB_SERVER, "127.0.0.1");
        WriteProfileNumber(SK_CDDB_PORT, port);
        WriteProfileNumber(SK_CDDB_USEHTTP, 0);
    }
    void UseHttp(uint16_t port, bool viaProxy) {
        WriteProfileNumber(SK_CDDB_USEHTTP, 1);
        WriteProfileText(SK_CDDB_HTTPSERVER, "127.0.0.1:" + std::to_string(port));
        WriteProfileText(SK_CDDB_HTTPDIR, "/~cddb/cddb.cgi");
        // Written in both cases, so that a proxy switched on earlier in the test does not stay in
        // force.
        WriteProfileNumber(SK_CDDB_USEPROXY, viaProxy ? 1 : 0);
        if (viaProxy) {
            // The proxy is started only when asked for, and its port can be written to the profile
            // only after that.
            proxy_.emplace(dir_ / "proxy");
            ASSERT_TRUE(proxy_->Running()) << proxy_->Log();
            WriteProfileText(SK_CDDB_PROXYSERVER, "127.0.0.1");
            WriteProfileNumber(SK_CDDB_PROXYPORT, proxy_->Port());
        }
    }

    // Runs the dialog as the main window's command does, with user acting
    // from a thread of its own meanwhile. Returns the dialog's result.
    ULONG RunLookup(const std::function<void(HWND dialog)>& user = nullptr) {
        // Cleared for each lookup, so that a test which runs several can compare every one by
        // itself.
        gStatuses.clear();
        TakenTexts().clear();
        return RunLookupDialog(NotingDlgProc, kHangGuard, user);
    }

    // The results that kEntry must yield, in the order in which they must arrive. The number in
    // the middle is the track index, counted from 0, and is 0 for messages that concern the whole
    // disc. TTITLE5 is absent on purpose.
    std::vector<Result> Found(const std::string& category = "rock") {
        return {{WM_CDDB_CATEGORY, 0, category},      {WM_CDDB_TRACKTITLE, 0, "First"},
                {WM_CDDB_TRACKTITLE, 1, "Second #2"}, {WM_CDDB_TRACKTITLE, 2, "Third"},
                {WM_CDDB_ARTIST, 0, "Some Band"},     {WM_CDDB_DISCTITLE, 0, "Some Album"}};
    }
    // The statuses of a lookup that gets as far as its query. They are compared letter by letter
    // and so are spelled just as the dialog sends them. Reading the entry adds no further status,
    // which is why lookups that are cancelled at the chooser expect this list too.
    static std::vector<Status> NetworkStatuses() {
        return {{"Connecting...", 0xFF0000},
                {"Conected. Receiving login info...", 0x0000FF},
                {"Logged In. Sending query...", 0x0000F0},
                {"Quering CD", 0x404040}};
    }
    // Over HTTP the command is one part of a request and is recorded in cmd, while over cddbp it
    // is the whole line. Choosing here lets the tests state one list of commands for both
    // transports.
    std::vector<std::string> Commands() {
        std::vector<std::string> out;
        for (const auto& r : server_->Requests()) out.push_back(r.via == "http" ? r.cmd : r.line);
        return out;
    }
    // A directory is iterated in no particular order, so callers should rely on the number of
    // names and not on their sequence.
    std::vector<std::string> CacheNames() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(cache_)) names.push_back(e.path().filename().string());
        return names;
    }

    fs::path cache_;
    ULONG id_ = 0;
    std::optional<cddbpeers::CddbServer> server_;
    std::optional<cddbpeers::Tinyproxy> proxy_;
    // Numbers the server directories, so that a restarted server does not find files of the one
    // before it.
    int servers_ = 0;
};

// --- a lookup that finds the disc ----------------------------------------------------------

struct TransportCase {
    // Also becomes the last part of the gtest name, where only letters, digits and underscores are
    // allowed.
    const char* name;
    bool http;
    bool proxy;
    // The server's configuration as JSON. The HTTP cases use it to select how the end of a reply
    // body is marked: by a length, by chunks or by closing the connection.
    const char* config;
};
// Without this overload gtest would print the parameter as raw bytes.
void PrintTo(const TransportCase& c, std::ostream* os) {
    *os << c.name;
}

class LookupTransportTest : public LookupTest, public ::testing::WithParamInterface<TransportCase> {};

// Runs the same lookup twice. The first must fetch the entry over the network and store it, and
// the second must deliver the same results from the cache without a single request.
TEST_P(LookupTransportTest, FindsTheDiscThenAnswersTheNextLookupFromTheCache) {
    const TransportCase& c = GetParam();
    StartServer(c.config);
    if (c.http)
        UseHttp(server_->HttpPort(), c.proxy);
    else
        UseCddbp(server_->CddbpPort());

    // The dialog ends with DID_CANCEL even after a successful lookup, so the result does not tell
    // success from a cancel. The tests judge by the posted results instead.
    EXPECT_EQ(RunLookup(), DID_CANCEL);
    // The category first, the titles by track up to the disc's last track,
    // then artist and disc title.
    EXPECT_EQ(gResults, Found());
    EXPECT_EQ(gStatuses, NetworkStatuses());
    EXPECT_TRUE(TakenTexts().empty());
    std::string query = QueryLine();
    // Drops the final character of the query line, which the server's record of the command does
    // not contain.
    query.pop_back();
    std::vector<std::string> commands = {"proto 3", "cddb hello joe host.example Ripwell 2.00", query,
                                         "cddb read rock " + Hex(id_)};
    // Over HTTP the hello travels with every request.
    if (c.http) commands.erase(commands.begin() + 1);
    EXPECT_EQ(Commands(), commands);
    // The disc was found under its own id, so one file is enough. A match under another id leaves
    // two, as the chooser test checks.
    EXPECT_EQ(CacheNames().size(), 1u);
    // The client must be gone from the shared arguments once the dialog has returned.
    EXPECT_EQ(LookupArgs.start.cddbClient, nullptr);
    // The drive was prepared and released for the cache and for the query.
    auto counters = os2::cdrom::QueryCounters('E');
    ASSERT_TRUE(counters);
    // Each lock needs its release, or the user could not take the disc out after a lookup.
    EXPECT_FALSE(counters->doorLocked);
    EXPECT_EQ(counters->doorLocks, 2u);

    // Taken before the second lookup, because the server's record grows over its whole life. An
    // unchanged count afterwards shows that the cache gave the answer.
    size_t requests = server_->Requests().size();
    EXPECT_EQ(RunLookup(), DID_CANCEL);
    EXPECT_EQ(gResults, Found());
    // The first status appears before the cache is consulted, so it shows even when no connection
    // is made. The later ones belong to the network exchange.
    EXPECT_EQ(gStatuses, (std::vector<Status>{{"Connecting...", 0xFF0000}}));
    EXPECT_EQ(server_->Requests().size(), requests);
}

// One cddbp case and four HTTP cases, which must all give the same results. A chunk size of 5
// splits nearly every line across chunks, so lines have to be put together independently of chunk
// borders.
INSTANTIATE_TEST_SUITE_P(
    Transports, LookupTransportTest,
    ::testing::Values(TransportCase{"Cddbp", false, false, "{}"},
                      TransportCase{"HttpContentLength", true, false, R"({"framing": "length"})"},
                      TransportCase{"HttpChunked", true, false, R"({"framing": "chunked", "chunk_size": 5})"},
                      TransportCase{"HttpRunToClose", true, false, R"({"framing": "close"})"},
                      TransportCase{"HttpThroughTinyproxy", true, true, R"({"framing": "length"})"}),
    [](const ::testing::TestParamInfo<TransportCase>& i) { return std::string(i.param.name); });

TEST_F(LookupTest, TheStatusShowsInItsColour) {
    // A query that gets no answer keeps the dialog at "Quering CD", which gives the test time to
    // read the control's colour.
    StartServer(R"({"faults": {"query": {"hang": true}}})");
    UseCddbp(server_->CddbpPort());
    ULONG shown = 0;
    std::string text;
    RunLookup([&](HWND dialog) {
        HWND status = WinWindowFromID(dialog, IDC_CDDB_STATUS);
        EXPECT_TRUE(pmtest::WaitForText(status, "Quering CD"));
        ULONG id = 0;
        // Reads the colour from the control itself. gStatuses would only show what was sent to the
        // dialog, not that it was applied.
        WinQueryPresParam(status, PP_FOREGROUNDCOLOR, 0, &id, sizeof shown, &shown, 0);
        text = pmtest::Text(status);
        // The server will not answer, so the lookup ends only through this cancel.
        EXPECT_TRUE(pmtest::ClickId(dialog, DID_CANCEL));
    });
    EXPECT_EQ(text, "Quering CD");
    EXPECT_EQ(shown, 0x404040u);
}

// --- the chooser of inexact matches ----------------------------------------------------------

// How the user leaves the chooser: the button, Enter in the list, Enter
// where the dialog put the focus, a double click on an item, Escape, the
// system menu's Close.
enum class Leave { Ok, Enter, EnterAtFocus, DoubleClick, Escape, Close };

// Picks item pick (none: leaves the first selected) and leaves by way.
bool AnswerChooser(HWND chooser, HWND list, Leave way, std::optional<LONG> pick) {
    // In each branch a failed selection stops before the key or click, so a true result means that
    // every step was carried out. The chooser opens with item 0 selected, and leaving pick empty
    // relies on that.
    switch (way) {
        case Leave::Ok:
            return (!pick || pmtest::SelectItem(list, *pick)) && pmtest::ClickId(chooser, DID_OK);
        // The keys move relative to the preselected item 0, so pick 1 takes one VK_DOWN and pick 2
        // would take two.
        case Leave::Enter:
            // The keyboard's way: down to the item, then Enter.
            for (LONG i = 0; i < pick.value_or(0); ++i)
                if (!pmtest::PressKey(list, VK_DOWN)) return false;
            return pmtest::PressKey(list, VK_ENTER);
        // Enter goes to whichever window has the focus instead of straight to the list, so this
        // way also checks where the dialog left the focus.
        case Leave::EnterAtFocus:
            return (!pick || pmtest::SelectItem(list, *pick)) &&
                   pmtest::PressKey(WinQueryFocus(HWND_DESKTOP), VK_ENTER);
        case Leave::DoubleClick:
            return pmtest::DoubleClickItem(list, pick.value_or(0));
        // Escape and Close count as choosing: the chooser has no cancel, so the selected line is
        // taken just as with OK.
        case Leave::Escape:
            return (!pick || pmtest::SelectItem(list, *pick)) && pmtest::PressKey(chooser, VK_ESC);
        case Leave::Close:
            return (!pick || pmtest::SelectItem(list, *pick)) && pmtest::Close(chooser);
    }
    // No enumerator gets here, but the function must return a value after the switch.
    return false;
}

struct ChooserCase {
    const char* name;
    Leave way;
    // Empty means that the user does not touch the selection, in which case taken has to be 0.
    std::optional<LONG> pick;
    size_t taken;  // the match read
    bool http = false;
};
void PrintTo(const ChooserCase& c, std::ostream* os) {
    *os << c.name;
}

class LookupChooserTest : public LookupTest, public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(LookupChooserTest, ListsTheMatchesAndEachWayOutReadsTheSelectedOne) {
    const ChooserCase& c = GetParam();
    StartMatchServer();
    if (c.http)
        UseHttp(server_->HttpPort(), false);
    else
        UseCddbp(server_->CddbpPort());
    // Stays empty if the chooser or its list does not turn up. The ASSERT_TRUE after the lookup
    // then ends the test before anything is dereferenced.
    std::optional<pmtest::ListBoxSnapshot> shown;
    HWND owner = 0;
    bool answered = false;
    RunLookup([&](HWND) {
        // A failed ASSERT in here leaves only the lambda, not the test.
        HWND chooser = cddbtest::WaitForChooser();
        ASSERT_NE(chooser, 0u) << pmtest::Tree();
        // The owner and the list contents are read before the answer, since the windows no longer
        // exist afterwards.
        owner = pmtest::Info(chooser).owner;
        HWND list = WinWindowFromID(chooser, IDC_CDDB_MATCHLIST);
        shown = pmtest::Control<pmtest::ListBoxSnapshot>(list);
        answered = AnswerChooser(chooser, list, c.way, c.pick);
        EXPECT_TRUE(pmtest::WaitForGone(chooser));
    });
    EXPECT_TRUE(answered);
    ASSERT_TRUE(shown) << "no list box 1501";
    EXPECT_EQ(shown->items, (std::vector<std::string>{kMatches[0].line, kMatches[1].line, kMatches[2].line}));
    EXPECT_EQ(shown->selected, 0);
    // With the desktop as owner the chooser does not disable the lookup dialog, so the user can
    // still close that one while the chooser is up. LookupClosedUnderChooserTest builds on this.
    EXPECT_EQ(owner, HWND_DESKTOP);

    const MatchEntry& m = kMatches[c.taken];
    // The category and id of this last command show which match was taken, whatever the chooser
    // displayed.
    EXPECT_EQ(Commands().back(), std::string("cddb read ") + m.category + " " + m.discId);
    EXPECT_EQ(gResults, (std::vector<Result>{{WM_CDDB_CATEGORY, 0, m.category},
                                             {WM_CDDB_TRACKTITLE, 1, m.track},
                                             {WM_CDDB_ARTIST, 0, m.artist},
                                             {WM_CDDB_DISCTITLE, 0, m.title}}));
    EXPECT_EQ(gStatuses, NetworkStatuses());
    // Found under the matched id, cached under both.
    EXPECT_EQ(CacheNames().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LookupChooserTest,
    ::testing::Values(ChooserCase{"OkTakesTheFirstUntouched", Leave::Ok, std::nullopt, 0},
                      ChooserCase{"OkTakesTheClickedLine", Leave::Ok, 2, 2},
                      ChooserCase{"EnterTakesTheLineTheKeysReached", Leave::Enter, 1, 1},
                      ChooserCase{"EnterAtTheFocusTakesTheClickedLine", Leave::EnterAtFocus, 2, 2},
                      ChooserCase{"ADoubleClickTakesItsLine", Leave::DoubleClick, 2, 2},
                      ChooserCase{"EscapeTakesTheSelectedLine", Leave::Escape, 1, 1},
                      ChooserCase{"CloseTakesTheSelectedLine", Leave::Close, 2, 2},
                      ChooserCase{"OverHttp", Leave::Ok, 1, 1, true}),
    [](const ::testing::TestParamInfo<ChooserCase>& i) { return std::string(i.param.name); });

TEST_F(LookupTest, ADiscTheServerDoesNotKnowShowsItsBoxAndNothingElse) {
    StartServer("{}", false);
    UseCddbp(server_->CddbpPort());
    std::string text;
    RunLookup([&](HWND) {
        HWND box = pmtest::WaitForMessageBox("CDDB Error");
        ASSERT_NE(box, 0u) << pmtest::Tree();
        // The whole window tree of the box is kept as text, so the message is found in whichever
        // control holds it. This must happen before the box is answered and closes.
        text = pmtest::Tree(box);
        EXPECT_TRUE(pmtest::AnswerMessageBox(box, MBID_OK));
    });
    EXPECT_NE(text.find("Can not find information about this CD"), std::string::npos) << text;
    EXPECT_TRUE(gResults.empty());
    EXPECT_TRUE(CacheNames().empty());
}

TEST_F(LookupTest, ADiscChangedOrTakenOutSinceTheRescanIsNotLookedUp) {
    StartServer();
    UseCddbp(server_->CddbpPort());
    // One more than the real id stands for a disc that was changed after the main window noted it.
    CurrentDiscId = id_ + 1;
    RunLookup();
    EXPECT_TRUE(gResults.empty());
    EXPECT_EQ(TakenTexts(), std::vector<std::string>{CDDB_DISC_CHANGED_TEXT});
    // The right id is restored first, so that the missing disc is the only reason left for the
    // second refusal.
    CurrentDiscId = id_;
    ASSERT_TRUE(os2::cdrom::RemoveDisc('E'));
    RunLookup();
    EXPECT_TRUE(gResults.empty());
    EXPECT_EQ(TakenTexts(), std::vector<std::string>{CDDB_DISC_CHANGED_TEXT});
    // Covers both lookups: the disc is checked before the server is contacted.
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(LookupTest, AProxyIsForHttpOnly) {
    StartServer();
    UseCddbp(server_->CddbpPort());
    WriteProfileNumber(SK_CDDB_USEPROXY, 1);
    WriteProfileText(SK_CDDB_PROXYSERVER, "127.0.0.1");
    // Nothing listens on this port. A cddbp lookup that tried the proxy would be refused, so
    // finding the disc proves that the setting was ignored.
    WriteProfileNumber(SK_CDDB_PROXYPORT, cddbpeers::UnusedPort());
    RunLookup();
    EXPECT_EQ(gResults, Found());
}

// A reply on a kept connection whose body has no length to end by (it
// would end only when the server closes, which this server never does):
// the next command goes out on a new connection instead of waiting for
// that close, and the lookup finds the disc.
TEST_F(LookupTest, ABodyWithoutAUsableLengthEndsItsConnectionNotTheLookup) {
    // This line is 33 bytes long with its CR LF, or 21 in hex. Several of the cases below are
    // built around that number.
    const std::string body = "201 OK, protocol version now: 3\r\n";
    // "+33" is the right length but for its sign. 4294967329 is 2^32 + 33 and would pass as 33 if
    // cut to 32 bits. 9223372036854775808 is 2^63, one more than a signed 64-bit number holds. The
    // chunk size ffffffffffffffff1 has 17 hex digits where 64 bits hold 16, and "-21" is minus 33
    // in hex. In the last case the chunks are well formed, but the body is declared as gzip, which
    // the client must not take for plain text.
    struct Case {
        const char* name;
        std::string head;  // header lines of the proto reply
        std::string data;  // its body as sent
    } cases[] = {
        {"negative length", "Content-Length: -5\r\n", body},
        {"length with a sign", "Content-Length: +33\r\n", body},
        {"length beyond 32 bits", "Content-Length: 4294967329\r\n", body},
        {"length beyond 63 bits", "Content-Length: 9223372036854775808\r\n", body},
        {"chunk size beyond 64 bits", "Transfer-Encoding: chunked\r\n", "ffffffffffffffff1\r\n" + body},
        {"negative chunk size", "Transfer-Encoding: chunked\r\n", "-21\r\n" + body},
        {"a coding before chunked", "Transfer-Encoding: gzip, chunked\r\n",
         "21\r\n" + body + "\r\n0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before stored the disc's entry, which would answer this lookup without any
        // connection.
        fs::remove_all(cache_);
        fs::create_directories(cache_);
        // The lines in head each end with CR LF, so the extra one here makes the blank line that
        // closes the headers.
        std::string raw = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + c.head + "\r\n" + c.data;
        std::string json;
        // A JSON string may not contain raw line breaks, so they are escaped. The replies hold no
        // quotes or backslashes, and a case that added some would need them escaped here too.
        for (char ch : raw) {
            if (ch == '\r')
                json += "\\r";
            else if (ch == '\n')
                json += "\\n";
            else
                json += ch;
        }
        // Only the reply to "proto" is replaced. The query and the read get ordinary replies, so
        // the lookup can succeed once it has moved to a new connection.
        StartServer(R"({"http_raw": {"proto": ")" + json + R"("}})");
        UseHttp(server_->HttpPort(), false);
        RunLookup();
        EXPECT_EQ(gResults, Found());
        EXPECT_TRUE(TakenTexts().empty()) << ::testing::PrintToString(TakenTexts());
        std::string query = QueryLine();
        query.pop_back();
        // Each command appears once: the client goes on with the next one on the new connection
        // and does not repeat "proto".
        EXPECT_EQ(Commands(), (std::vector<std::string>{"proto 3", query, "cddb read rock " + Hex(id_)}));
    }
}

// A first line that is no status line (an HTTP/0.9 reply, a cddbp server
// at the HTTP server's address) fails at once and says so, once: the
// headers that would follow never come.
TEST_F(LookupTest, AReplyThatIsNoHttpFailsAtOnceAndSaysSoOnce) {
    struct Case {
        const char* name;
        bool cddbpPort;
        const char* config;
    } cases[] = {
        {"HTTP/0.9", false, R"({"http_raw": {"proto": "201 OK, protocol version now: 3\r\n"}})"},
        {"a cddbp server", true, "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer(c.config);
        // In the second case the HTTP request goes to the cddbp port, where the first line to
        // arrive is the server's greeting.
        UseHttp(c.cddbpPort ? server_->CddbpPort() : server_->HttpPort(), false);
        RunLookup();
        // The list must hold exactly one text, so a client that tried its next command and failed
        // again would be noticed.
        EXPECT_EQ(TakenTexts(), std::vector<std::string>{"HTTP Error: Unknown error."});
        EXPECT_TRUE(gResults.empty());
        EXPECT_TRUE(CacheNames().empty());
    }
}

// A list of matches longer than the client takes ends there, and so does
// the connection: the rest of it is never read as the reply to the read
// (a "210" entry hidden behind the cap would be cached for this disc).
TEST_F(LookupTest, AListBeyondItsCapEndsItsConnection) {
    // The raw strings here need the delimiter x because their text contains a parenthesis followed
    // by a quote, which would end a plain raw string.
    std::string reply = R"x(["211 Found inexact matches, list follows (until terminating `.')")x";
    // The loop includes the limit itself and so adds one line more than the client takes. No
    // terminating "." follows, so the "210" entry after it still belongs to the same reply.
    for (ULONG i = 0; i <= CDDB_LIST_MAX_LINES; ++i)
        reply += ", \"misc " + Hex(0x0badcafe) + " Match " + std::to_string(i) + "\"";
    reply +=
        R"x(, "210 misc 0badcafe CD database entry follows (until terminating `.')", "TTITLE0=smuggled", "."])x";
    StartServer(R"({"faults": {"query": {"reply": )" + reply + "}}}", false);
    // A real entry exists under the id that the user picks. The expected results hold only the
    // category, so they rule out both the smuggled title and this one.
    cddbpeers::WriteEntry(dir_ / "db", "misc", "0badcafe", {"DTITLE=Real / Entry", "TTITLE0=Real"});
    UseCddbp(server_->CddbpPort());
    size_t shown = 0;
    RunLookup([&](HWND) {
        HWND chooser = cddbtest::WaitForChooser();
        ASSERT_NE(chooser, 0u) << pmtest::Tree();
        HWND list = WinWindowFromID(chooser, IDC_CDDB_MATCHLIST);
        if (auto state = pmtest::Control<pmtest::ListBoxSnapshot>(list)) shown = state->items.size();
        EXPECT_TRUE(pmtest::ClickId(chooser, DID_OK));
    });
    // Exactly the cap: the surplus line is cut off, but the matches before it are still offered.
    EXPECT_EQ(shown, CDDB_LIST_MAX_LINES);
    EXPECT_EQ(gResults, (std::vector<Result>{{WM_CDDB_CATEGORY, 0, "misc"}}));
    EXPECT_TRUE(CacheNames().empty());
    EXPECT_TRUE(TakenTexts().empty()) << ::testing::PrintToString(TakenTexts());
}

// A proxy that asks for credentials (the client has none to give) refuses
// every request alike: its challenge is shown once, and nothing more is
// sent through it.
TEST_F(LookupTest, AProxysDemandForCredentialsShowsOnce) {
    StartServer();
    // Started by hand because UseHttp starts the proxy without extra configuration. The settings
    // below are the ones UseHttp would write.
    proxy_.emplace(dir_ / "proxy", "BasicAuth joe secret\n");
    ASSERT_TRUE(proxy_->Running()) << proxy_->Log();
    WriteProfileNumber(SK_CDDB_USEHTTP, 1);
    WriteProfileText(SK_CDDB_HTTPSERVER, "127.0.0.1:" + std::to_string(server_->HttpPort()));
    WriteProfileText(SK_CDDB_HTTPDIR, "/~cddb/cddb.cgi");
    WriteProfileNumber(SK_CDDB_USEPROXY, 1);
    WriteProfileText(SK_CDDB_PROXYSERVER, "127.0.0.1");
    WriteProfileNumber(SK_CDDB_PROXYPORT, proxy_->Port());
    RunLookup();
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(TakenTexts().size(), 1u) << ::testing::PrintToString(TakenTexts());
    // rfind with position 0 tests for a prefix, so the wording after it is left open.
    EXPECT_EQ(TakenTexts()[0].rfind("HTTP Error: Proxy challenge is Basic", 0), 0u) << TakenTexts()[0];
    EXPECT_TRUE(gResults.empty());
    EXPECT_TRUE(server_->Requests().empty());
}

// --- failures: a clear text, or no result; never a hang or a wrong entry --------------------

struct FailureCase {
    const char* name;
    // A std::string and not a char pointer as in the other case types, because QueryOverlong
    // builds its reply at run time from 3000 characters.
    std::string config;
    bool http;
    std::vector<std::string> texts;  // on the status line
    // What may still be posted although the lookup failed. ReadCutOff shows the rule: the category
    // goes out after the query, and the titles that arrived before the cut follow, here TTITLE0
    // but not TTITLE1.
    std::vector<Result> results;
    // Tells failures of the query from those of the read. A query reply that names no usable match
    // must not lead to a read.
    bool reads;  // whether a "cddb read" went out
    // An entry is stored only if its terminating "." arrived. ReadMalformed has odd lines but ends
    // properly and is cached, while ReadCutOff posts more usable titles and is not.
    bool cached;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class LookupFailureTest : public LookupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LookupFailureTest, EndsWithItsTextAndWhatWasSafeToPost) {
    const FailureCase& c = GetParam();
    StartServer(c.config);
    if (c.http)
        UseHttp(server_->HttpPort(), false);
    else
        UseCddbp(server_->CddbpPort());
    RunLookup();
    // Many failures are silent, and for those the empty list checks that no text appears.
    EXPECT_EQ(TakenTexts(), c.texts);
    EXPECT_EQ(gResults, c.results);
    bool read = false;
    // Only the start of the command is compared, since the category and id differ between cases.
    for (const std::string& command : Commands()) read = read || command.rfind("cddb read", 0) == 0;
    EXPECT_EQ(read, c.reads);
    EXPECT_EQ(!CacheNames().empty(), c.cached);
}

// These are constants at namespace scope because the case table below cannot use Found, a
// protected member of the fixture. They must stay above kAll, which copies them, as objects in one
// source file are initialised in the order of their definition.
const Result kCategory = {WM_CDDB_CATEGORY, 0, "rock"};
const Result kFirst = {WM_CDDB_TRACKTITLE, 0, "First"};
const Result kArtist = {WM_CDDB_ARTIST, 0, "Some Band"};
const Result kTitle = {WM_CDDB_DISCTITLE, 0, "Some Album"};
// The same list as Found gives, for the case where a refused greeting does not stop the lookup.
const std::vector<Result> kAll = {
    kCategory, kFirst, {WM_CDDB_TRACKTITLE, 1, "Second #2"}, {WM_CDDB_TRACKTITLE, 2, "Third"},
    kArtist,   kTitle};

// In HttpTwoLengthsThatDisagree the body is 25 bytes long, and believing the other length, 5,
// would leave "200 r". In HttpChunkRunningPastItsSize the first chunk has size c, which is 12 and
// just covers "210 rock 1" with its CR LF, but DTITLE follows where the chunk's closing CR LF
// belongs. In QueryOverlong the match is still recognised from the start of the line. Its read
// asks for id 1, finds no entry and leaves only the category posted.
INSTANTIATE_TEST_SUITE_P(
    Faults, LookupFailureTest,
    ::testing::Values(
        FailureCase{"QueryEntryCorrupt",
                    R"({"faults": {"query": {"reply": ["403 Database entry is corrupt."]}}})",
                    false,
                    {},
                    {},
                    false,
                    false},
        FailureCase{"QueryNoHandshake", R"({"hello": "431"})", false, {}, {}, false, false},
        FailureCase{"QueryServerError",
                    R"({"faults": {"query": {"reply": ["500 Command syntax error."]}}})",
                    false,
                    {},
                    {},
                    false,
                    false},
        FailureCase{"QueryMoreToCome",
                    R"({"faults": {"query": {"reply": ["310 odd"]}}})",
                    false,
                    {},
                    {},
                    false,
                    false},
        FailureCase{"QueryMalformed",
                    R"({"faults": {"query": {"raw": "\u0001\u0002garbage\r\n"}}})",
                    false,
                    {},
                    {},
                    false,
                    false},
        FailureCase{"QueryOverlong",
                    R"({"faults": {"query": {"reply": ["200 rock 1 )" + std::string(3000, 'x') + R"("]}}})",
                    false,
                    {},
                    {kCategory},
                    true,
                    false},
        FailureCase{"QueryClosed", R"({"faults": {"query": {"close": true}}})", false, {}, {}, false, false},
        // Only a 200 or a line of a list names a match: any other reply,
        // taken for one, would read (and cache, and copy to this disc's id)
        // the entry of an empty category and disc id 0.
        FailureCase{"QueryBare2", R"({"faults": {"query": {"reply": ["2"]}}})", false, {}, {}, false, false},
        FailureCase{"Query220",
                    R"({"faults": {"query": {"reply": ["220 rock 0badcafe A / B"]}}})",
                    false,
                    {},
                    {},
                    false,
                    false},
        FailureCase{"Query230",
                    R"({"faults": {"query": {"reply": ["230 test.server Goodbye."]}}})",
                    false,
                    {},
                    {},
                    false,
                    false},
        FailureCase{"Query100",
                    R"({"faults": {"query": {"reply": ["100 rock 0badcafe A / B"]}}})",
                    false,
                    {},
                    {},
                    false,
                    false},
        // A match that the end of the stream cut short is no match: "200
        // rock 05" would read the entry of disc id 5.
        FailureCase{"QueryCutByTheClose",
                    R"({"faults": {"query": {"raw": "200 rock 05", "close_after": true}}})",
                    false,
                    {},
                    {},
                    false,
                    false},
        FailureCase{"HttpQueryCutByTheClose",
                    R"({"framing": "close", "faults": {"query": {"raw": "200 rock 05"}}})",
                    true,
                    {},
                    {},
                    false,
                    false},
        FailureCase{"HttpQueryCutByItsLength",
                    R"({"framing": "length", "faults": {"query": {"raw": "200 rock 05"}}})",
                    true,
                    {},
                    {},
                    false,
                    false},
        FailureCase{"HttpQueryCutByTheLastChunk",
                    R"({"framing": "chunked", "faults": {"query": {"raw": "200 rock 05"}}})",
                    true,
                    {},
                    {},
                    false,
                    false},
        // The server's refusal is shown; a server that talks on all the
        // same is heard, one that closes ends the lookup with its refusal
        // on the status line.
        FailureCase{"GreetingRefusedIsNotFatal",
                    R"({"faults": {"greeting": {"reply": ["433 No connections allowed: 9 users allowed"]}}})",
                    false,
                    {"CDDB Error: 433 No connections allowed: 9 users allowed"},
                    kAll,
                    true,
                    true},
        FailureCase{"GreetingRefusedThenClosed",
                    R"({"faults": {"greeting": {"reply": ["433 No connections allowed: 9 users allowed"],)"
                    R"( "close_after": true}}})",
                    false,
                    {"CDDB Error: 433 No connections allowed: 9 users allowed"},
                    {},
                    false,
                    false},
        FailureCase{"NoProtocolLevel", R"({"proto_max": 0})", false, {}, {}, false, false},
        FailureCase{"ReadServerError",
                    R"({"faults": {"read": {"reply": ["402 Server error."]}}})",
                    false,
                    {},
                    {kCategory},
                    true,
                    false},
        FailureCase{"ReadCutOff",
                    R"({"faults": {"read": {"close_after_lines": 5}}})",
                    false,
                    {},
                    {kCategory, kFirst, kArtist, kTitle},
                    true,
                    false},
        FailureCase{
            "ReadMalformed",
            R"({"faults": {"read": {"reply": ["210 rock x follows", "TTITLE99999999999999=x", "TTITLE0",
                       "=====", "DTITLE=Some Band / Some Album", "\u0000TTITLE1=nul", "TTITLE-3=x", "."]}}})",
            false,
            {},
            {kCategory, {WM_CDDB_TRACKTITLE, 1, "nul"}, kArtist, kTitle},
            true,
            true},
        FailureCase{"HttpNotFound",
                    R"({"http_status": {"query": [404, "Not Found"]}})",
                    true,
                    {"HTTP Error: Not Found"},
                    {},
                    false,
                    false},
        FailureCase{"HttpReadForbidden",
                    R"({"http_status": {"read": [403, "Forbidden"]}})",
                    true,
                    {"HTTP Error: Forbidden"},
                    {kCategory},
                    true,
                    false},
        // Framing that leaves the body's end in doubt is refused: two
        // lengths that disagree, chunk data that runs past its size.
        FailureCase{"HttpTwoLengthsThatDisagree",
                    R"({"http_raw": {"query": "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n)"
                    R"(Content-Length: 25\r\n\r\n200 rock 0badcafe A / B\r\n"}})",
                    true,
                    {"HTTP Error: Unknown error."},
                    {},
                    false,
                    false},
        FailureCase{
            "HttpChunkRunningPastItsSize",
            R"({"http_raw": {"read": "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n)"
            R"(c\r\n210 rock 1\r\nDTITLE=Garbage\r\ne\r\nTTITLE0=Junk\r\n\r\n3\r\n.\r\n\r\n0\r\n\r\n"}})",
            true,
            {},
            {kCategory},
            true,
            false},
        FailureCase{"HttpCutOffInsideTheBody",
                    R"({"framing": "chunked", "faults": {"read": {"close_after_lines": 5}}})",
                    true,
                    {},
                    {kCategory, kFirst, kArtist, kTitle},
                    true,
                    false}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST_F(LookupTest, ConnectionsThatCannotBeMadeSaySoAndPostNothing) {
    struct Case {
        const char* name;
        bool http;
        // Null stands for an address where nobody listens, which can be made up only at run time.
        const char* httpServer;
        std::vector<std::string> texts;
        // The statuses stop at "Connecting..." in every case, which shows that the lookup gave up
        // before the login.
        std::vector<Status> statuses;
    } cases[] = {
        {"cddbp refused",
         false,
         nullptr,
         {"Socket Error: Connection refused"},
         {{"Connecting...", 0xFF0000}}},
        {"http refused", true, nullptr, {"Socket Error: Connection refused"}, {{"Connecting...", 0xFF0000}}},
        {"http server no host",
         true,
         "bad host",
         {"HTTP Error: Invalid URL: http://bad host"},
         {{"Connecting...", 0xFF0000}}},
    };
    for (const Case& c : cases) {
        // UnusedPort yields a port without a listener, so the connection is refused at once
        // instead of timing out.
        std::string refused = "127.0.0.1:" + std::to_string(cddbpeers::UnusedPort());
        if (c.http) {
            UseHttp(cddbpeers::UnusedPort(), false);
            // Replaces the address that UseHttp has just written. "bad host" contains a space, so
            // the URL is rejected before a connection is tried.
            WriteProfileText(SK_CDDB_HTTPSERVER, c.httpServer ? c.httpServer : refused);
        } else {
            UseCddbp(cddbpeers::UnusedPort());
        }
        RunLookup();
        EXPECT_EQ(TakenTexts(), c.texts) << c.name;
        EXPECT_EQ(gStatuses, c.statuses) << c.name;
        EXPECT_TRUE(gResults.empty()) << c.name;
    }
}

// --- cancel -------------------------------------------------------------------------------------

struct CancelCase {
    const char* name;
    const char* config;
    // The client is sent to a HangingListener instead of the server, so the cancel falls into the
    // connect itself and not into a later wait for a reply.
    bool hangingConnect;
    const char* waitFor;  // the status text shown before the user cancels
    int way;              // 0 Cancel, 1 Escape, 2 the system menu's Close
    bool http = false;
    // The user cancels once the server has the read: the category the
    // query found has gone to the window by then, and nothing after it.
    bool inRead = false;
};
void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.name;
}

class LookupCancelTest : public LookupTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(LookupCancelTest, ClosingTheDialogEndsTheThreadAtOnceWithNothingPosted) {
    const CancelCase& c = GetParam();
    // "@signal" in the server's faults: the file the server makes once the
    // client has the lines sent.
    std::string config = c.config;
    // The path is known only at run time, which is why the cases carry a marker and the
    // configuration is copied into a string that can be changed.
    const fs::path signal = dir_ / "signal";
    const bool signals = config.find("@signal") != std::string::npos;
    // 7 is the length of "@signal". The search includes the '@' so that it skips the JSON key
    // "signal" before it.
    if (signals) config.replace(config.find("@signal"), 7, signal.string());
    StartServer(config);
    // Declared outside the lookup so that the listener stays alive until the dialog has returned.
    std::optional<cddbpeers::HangingListener> hanging;
    if (c.hangingConnect) hanging.emplace();
    if (c.http)
        UseHttp(c.hangingConnect ? hanging->Port() : server_->HttpPort(), false);
    else
        UseCddbp(c.hangingConnect ? hanging->Port() : server_->CddbpPort());
    ULONG result = RunLookup([&](HWND dialog) {
        EXPECT_TRUE(pmtest::WaitForText(WinWindowFromID(dialog, IDC_CDDB_STATUS), c.waitFor))
            << pmtest::Tree();
        // The status text is "Quering CD" both before and during the read, so it cannot show that
        // the read has begun. The server's record can. It is searched by line, which holds the
        // command for cddbp only, so inRead does not suit an HTTP case.
        if (c.inRead) {
            EXPECT_TRUE(pmtest::WaitUntil([&] {
                for (const auto& r : server_->Requests())
                    if (r.line.rfind("cddb read", 0) == 0) return true;
                return false;
            }));
        }
        // Waits until part of the entry has reached the client. Only then does the cancel test
        // that a partly received entry is neither posted nor cached.
        if (signals) {
            EXPECT_TRUE(pmtest::WaitUntil([&] { return fs::exists(signal); }));
        }
        bool acted = c.way == 0   ? pmtest::ClickId(dialog, DID_CANCEL)
                     : c.way == 1 ? pmtest::PressKey(dialog, VK_ESC)
                                  : pmtest::Close(dialog);
        EXPECT_TRUE(acted);
    });
    EXPECT_EQ(result, DID_CANCEL);
    // The category was posted after the query and cannot be taken back. The titles are held until
    // the read ends, so a cancel in the middle leaves none.
    EXPECT_EQ(gResults, c.inRead ? std::vector<Result>{kCategory} : std::vector<Result>{});
    EXPECT_TRUE(TakenTexts().empty());
    EXPECT_TRUE(CacheNames().empty());
    EXPECT_EQ(LookupArgs.start.cddbClient, nullptr);
}

// Between them the cases cancel during the connect, the greeting, the query and the read. Each of
// the three ways to close the dialog is used at least once.
INSTANTIATE_TEST_SUITE_P(
    Ways, LookupCancelTest,
    ::testing::Values(
        CancelCase{"ConnectThatHangs", "{}", true, "Connecting...", 0},
        CancelCase{"GreetingThatNeverComes", R"({"faults": {"greeting": {"hang": true}}})", false,
                   "Conected. Receiving login info...", 2},
        CancelCase{"SlowQueryReply", R"({"faults": {"query": {"hang": true}}})", false, "Quering CD", 1},
        CancelCase{"EntryTrickling", R"({"faults": {"read": {"stall_after_lines": 3, "signal": "@signal"}}})",
                   false, "Quering CD", 0, false, true},
        CancelCase{"HttpConnectThatHangs", "{}", true, "Connecting...", 0, true},
        CancelCase{"HttpSlowQueryReply", R"({"faults": {"query": {"hang": true}}})", false, "Quering CD", 2,
                   true}),
    [](const ::testing::TestParamInfo<CancelCase>& i) { return std::string(i.param.name); });

// The lookup dialog closed while the chooser is up: the chooser has no
// cancel, so the dialog stays until the user has left the chooser too; then
// nothing is read, cached or posted.
struct ClosedCase {
    const char* name;
    int close;  // how the lookup dialog is closed: 0 Cancel, 1 Escape, 2 the system menu's Close
    Leave way;  // how the chooser is left
};
void PrintTo(const ClosedCase& c, std::ostream* os) {
    *os << c.name;
}

class LookupClosedUnderChooserTest : public LookupTest, public ::testing::WithParamInterface<ClosedCase> {};

TEST_P(LookupClosedUnderChooserTest, TheLookupEndsWhenTheChooserIsLeftWithNothingReadCachedOrPosted) {
    const ClosedCase& c = GetParam();
    StartMatchServer();
    UseCddbp(server_->CddbpPort());
    bool cancelled = false;
    bool bothUp = false;
    TID thread = 0;
    ULONG result = RunLookup([&](HWND dialog) {
        HWND chooser = cddbtest::WaitForChooser();
        ASSERT_NE(chooser, 0u) << pmtest::Tree();
        // Fetched while the chooser is up, since the lookup is then waiting and the client still
        // exists. The pointer in LookupArgs is null once the dialog has ended.
        CddbClient* client = LookupArgs.start.cddbClient;
        thread = LookupArgs.threadId;
        bool closed = c.close == 0   ? pmtest::ClickId(dialog, DID_CANCEL)
                      : c.close == 1 ? pmtest::PressKey(dialog, VK_ESC)
                                     : pmtest::Close(dialog);
        EXPECT_TRUE(closed);
        // The cancel must have reached the client before the chooser is answered. Otherwise the
        // thread might go on to the read before it learns of it, and the outcome would depend on
        // timing.
        cancelled = pmtest::WaitUntil([client] { return CddbIsCancelled(client) != 0; });
        // The dialog waits for the thread, which waits for the user.
        bothUp = pmtest::Info(dialog).visible && pmtest::Info(chooser).visible;
        HWND list = WinWindowFromID(chooser, IDC_CDDB_MATCHLIST);
        EXPECT_TRUE(AnswerChooser(chooser, list, c.way, 1));
        EXPECT_TRUE(pmtest::WaitForGone(dialog));
    });
    EXPECT_EQ(result, DID_CANCEL);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(bothUp);
    // The thread has ended and was waited for: nothing can come after.
    EXPECT_EQ(DosWaitThread(&thread, DCWW_NOWAIT), ERROR_INVALID_THREADID);
    EXPECT_EQ(LookupArgs.start.cddbClient, nullptr);
    StatusTexts();
    EXPECT_TRUE(gResults.empty());
    // The query was complete before the chooser came up, so all four statuses are there although
    // the lookup was cancelled.
    EXPECT_EQ(gStatuses, NetworkStatuses());
    EXPECT_TRUE(TakenTexts().empty());
    EXPECT_TRUE(CacheNames().empty());
    for (const std::string& command : Commands()) EXPECT_EQ(command.rfind("cddb read", 0), std::string::npos);
}

// The five pairs use each way to close the dialog and each way to leave the chooser except Enter
// at the focus.
INSTANTIATE_TEST_SUITE_P(Ways, LookupClosedUnderChooserTest,
                         ::testing::Values(ClosedCase{"CancelThenOk", 0, Leave::Ok},
                                           ClosedCase{"EscapeThenDoubleClick", 1, Leave::DoubleClick},
                                           ClosedCase{"CloseThenEscape", 2, Leave::Escape},
                                           ClosedCase{"CancelThenClose", 0, Leave::Close},
                                           ClosedCase{"CloseThenEnter", 2, Leave::Enter}),
                         [](const ::testing::TestParamInfo<ClosedCase>& i) {
                             return std::string(i.param.name);
                         });

// --- settings ------------------------------------------------------------------------------------

TEST_F(LookupTest, SettingsTakeTheirDefaultsWhenMissingOrOutOfRange) {
    CddbLookupSettings s;
    ASSERT_EQ(CddbReadLookupSettings(&s), 1);
    // SetUp writes neither a port nor an HTTP or proxy switch, so these are the built-in defaults.
    EXPECT_EQ(s.port, 8880);
    EXPECT_EQ(s.useHttp, 0);
    EXPECT_EQ(s.useProxy, 0);
    EXPECT_EQ(s.drive, 0u);
    EXPECT_STREQ(s.server, "");
    EXPECT_STREQ(s.userName, "joe");
    // 70000 does not fit a 16-bit port and would become 4464 if it were cut. The default of 8880
    // must be used instead.
    WriteProfileNumber(SK_CDDB_PORT, 70000);
    WriteProfileNumber(SK_CDDB_USEPROXY, 1);
    // 0 is in range for the type but is no usable port, so the proxy port falls back to 80.
    WriteProfileNumber(SK_CDDB_PROXYPORT, 0);
    // The text is in the profile from here on but must stay unread until UseHTTP is set. The last
    // check then finds the same text without its being written again.
    WriteProfileText(SK_CDDB_HTTPSERVER, "not read without UseHTTP");
    ASSERT_EQ(CddbReadLookupSettings(&s), 1);
    EXPECT_EQ(s.port, 8880);
    EXPECT_EQ(s.proxyPort, 80);
    EXPECT_STREQ(s.httpServer, "");
    // A valid port that differs from the default shows that the setting is read and not just
    // replaced.
    WriteProfileNumber(SK_CDDB_PORT, 8881);
    WriteProfileNumber(SK_CDDB_USEHTTP, 1);
    ASSERT_EQ(CddbReadLookupSettings(&s), 1);
    EXPECT_EQ(s.port, 8881);
    EXPECT_STREQ(s.httpServer, "not read without UseHTTP");
}

}  // namespace
