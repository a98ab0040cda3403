// Entries in the published xmcd form (the library samples included) and
// the local cache: written through while the server's entry is read, named
// by disc id, the category in the ".CDDBCATEGORY" attribute, and never left
// half-written.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "cddb/cddbclient.h"
#include "cddb_server/peers.h"
#include "cddb_test_util.h"
#include "common/eafuncs.h"
#include "fake_net.h"
#include "os2/dosfile.h"
#include "support/tools.h"

namespace {

using cddbtest::CddbTest;
using cddbtest::ClientHolder;
namespace fs = std::filesystem;

constexpr const char* NONE = "<none>";

// Makes a null text differ from an empty one. An entry without a title line leaves null, while
// "TTITLE3=" gives "", and the tests hold the client to that difference.
std::string Text(const char* t) {
    return t ? std::string(t) : NONE;
}

// The client reads the profile in the working directory: a fresh one.
class EntryParser : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = rwtest::FreshTestDir("cddb");
        // Remembered before the change of directory, so that TearDown can go back.
        home_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // The working directory is left before it is removed. After a failure it stays, so that
        // its files can be looked at.
        fs::current_path(home_);
        if (!HasFailure()) fs::remove_all(dir_);
    }
    fs::path dir_, home_;
};

// Feeds an entry through the three steps in their order: clear, one call for each line, finish.
// Finishing comes last because a disc title may run over several lines: "Some " and "Band / Album"
// give the artist "Some Band" only once they are joined.
void Parse(CddbClient* client, const std::vector<std::string>& lines) {
    CddbClearEntry(client);
    // The lines get the line end they have when they come from the server, so the parser also has
    // to take it off.
    for (const std::string& line : lines) CddbParseEntryLine(client, (line + "\r\n").c_str());
    CddbFinishEntry(client);
}

// A slash with blanks around it splits artist from title, even behind a plain one: "AC/DC / Back
// in Black" gives "AC/DC". Only where there is none does a plain slash split, as in
// "Artist/Album". Without an artist part the title names both, and with nothing behind the slash
// the artist does.
TEST_F(EntryParser, LinesGiveThePublishedEntry) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* artist;
        const char* title;
        // Holds only the tracks that must have a title. For any other track the title must still
        // be null.
        std::map<int, std::string> tracks;
        const char* extd;
    } cases[] = {
        {"artist and title", {"DTITLE=Some Band / Some Album"}, "Some Band", "Some Album", {}, NONE},
        {"title alone names both", {"DTITLE=Some Album"}, "Some Album", "Some Album", {}, NONE},
        {"continued value is joined as it stands",
         {"DTITLE=Some Band / First part", "DTITLE= second part"},
         "Some Band",
         "First part second part",
         {},
         NONE},
        {"continuation inside the artist",
         {"DTITLE=Some ", "DTITLE=Band / Album"},
         "Some Band",
         "Album",
         {},
         NONE},
        {"a slash inside a name", {"DTITLE=AC/DC / Back in Black"}, "AC/DC", "Back in Black", {}, NONE},
        {"only a slash without blanks splits", {"DTITLE=Artist/Album"}, "Artist", "Album", {}, NONE},
        {"no artist", {"DTITLE=/ Some Album"}, "", "Some Album", {}, NONE},
        {"an empty disc title names neither", {"DTITLE="}, "", "", {}, NONE},
        {"nothing behind the slash names the disc after its artist",
         {"DTITLE=Band / "},
         "Band",
         "Band",
         {},
         NONE},
        {"an empty value gives an empty text",
         {"TTITLE3=", "TTITLE4=", "TTITLE4=Four", "EXTD=", "EXTT3="},
         NONE,
         NONE,
         {{3, ""}, {4, "Four"}},
         ""},
        {"quotes and blanks go", {"DTITLE=  \"Band\"  /  Album  "}, "Band", "Album", {}, NONE},
        {"track titles join and keep their blanks",
         {"TTITLE0=Intro", "TTITLE0= continued", "ttitle1=x "},
         NONE,
         NONE,
         {{0, "Intro continued"}, {1, "x "}},
         NONE},
        {"track numbers beyond the entry are ignored",
         {"TTITLE256=x", "TTITLE-1=x", "TTITLE=x", "TTITLE99999999999=x", "TTITLE+3=x", "TTITLE255=last"},
         NONE,
         NONE,
         {{255, "last"}},
         NONE},
        {"a hash inside a title stays",
         {"TTITLE2=Take #2", "TTITLE3=\"#1\" hit"},
         NONE,
         NONE,
         {{2, "Take #2"}, {3, "\"#1\" hit"}},
         NONE},
        {"comments and other keys change nothing",
         {"# xmcd", "#DTITLE=Not this", "DISCID=12345678", "DYEAR=1999", "DGENRE=Rock", "PLAYORDER=1,2",
          "DTITLE =Not a title", "NOEQUALS"},
         NONE,
         NONE,
         {},
         NONE},
        {"escapes turn into their characters",
         {"EXTD=Copyright\\nManufactured f", "EXTD=or a label\\tand \\\\ more\\x", "TTITLE0=A\\nB"},
         NONE,
         NONE,
         {{0, "A\nB"}},
         "Copyright\nManufactured for a label\tand \\ more\\x"},
        {"a key longer than fifteen characters", {"TTITLE0123456789012=x"}, NONE, NONE, {}, NONE},
    };
    for (const Case& c : cases) {
        ClientHolder client;
        Parse(client.client, c.lines);
        EXPECT_EQ(Text(client->artist), c.artist) << c.name;
        EXPECT_EQ(Text(client->discTitle), c.title) << c.name;
        EXPECT_EQ(Text(client->extd), c.extd) << c.name;
        // Goes through all tracks, not only those of the case, so that a title stored under a
        // wrong number shows. "TTITLE+3" and "TTITLE256", for example, must not turn up anywhere.
        for (int i = 0; i < int(CDDB_MAX_TRACKS); ++i) {
            auto it = c.tracks.find(i);
            EXPECT_EQ(Text(client->tracks[i].title), it == c.tracks.end() ? NONE : it->second)
                << c.name << " " << i;
        }
    }
}

TEST_F(EntryParser, EachTextStopsGrowingAtItsLimit) {
    ClientHolder client;
    // Together the lines carry 10000 characters for a single title, and the title stops at
    // CDDB_FIELD_MAX.
    std::vector<std::string> lines(100, "TTITLE0=" + std::string(100, 'a'));
    lines.push_back("EXTD=" + std::string(500, 'e'));
    Parse(client.client, lines);
    EXPECT_EQ(std::strlen(client->tracks[0].title), CDDB_FIELD_MAX);
    // The limit holds for each text by itself: the full title before it takes nothing from the 500
    // characters of this one.
    EXPECT_EQ(std::strlen(client->extd), 500u);
}

// The entries of the library's own test cache, read the way the cache is
// read, with the artist and title its expectations name. The texts pass
// through as bytes: 12340000 holds UTF-8 and comes out as it stands.
TEST_F(EntryParser, TheLibrarySamplesGiveTheirArtistAndTitle) {
    // The files differ mainly in where the disc title is continued and where its slashes stand.
    // "Disc/ Artist" and "Disc /Artist" stay whole, because a slash with a blank on one side only
    // does not split while one with blanks on both sides is there.
    struct Case {
        const char* file;
        const char* artist;
        const char* title;
    } cases[] = {
        {"12340000", "A\xc3\xafi", "A\xc3\xafi"},
        {"12345674", "DiscTitle", "DiscTitle"},
        {"12345675", "DiscTitle", "DiscTitle"},
        {"12345676", "DiscTitle cntd.", "DiscTitle cntd."},
        {"12345677", "DiscTitle cntd.", "DiscTitle cntd."},
        {"12345678", "DiscArtist", "DiscTitle"},
        {"12345679", "DiscArtist cntd.", "DiscTitle"},
        {"1234567a", "DiscArtist cntd.", "DiscTitle"},
        {"1234567b", "DiscArtist", "DiscTitle"},
        {"1234567c", "DiscArtist", "DiscTitle cntd."},
        {"1234567d", "DiscArtist", "DiscTitle cntd."},
        {"1234567e", "Disc/Artist", "DiscTitle"},
        {"1234567f", "Disc/ Artist", "DiscTitle"},
        {"12345680", "Disc /Artist", "DiscTitle"},
        {"12345681", "DiscArtist", "Disc/Title"},
        {"12345682", "DiscArtist", "Disc/ Title"},
        {"12345683", "DiscArtist", "Disc /Title"},
    };
    for (const Case& c : cases) {
        ClientHolder client;
        FILE* file = std::fopen((std::string(CDDB_SAMPLES_DIR) + "/" + c.file).c_str(), "rb");
        ASSERT_NE(file, nullptr) << c.file;
        // CddbReadCacheLine treats the file like a list from the server, so a list has to be open
        // before the first line.
        client->listOpen = 1;
        char line[CDDB_LINE_SIZE];
        while (CddbReadCacheLine(client.client, line, sizeof line, file))
            CddbParseEntryLine(client.client, line);
        CddbFinishEntry(client.client);
        std::fclose(file);
        EXPECT_EQ(Text(client->artist), c.artist) << c.file;
        EXPECT_EQ(Text(client->discTitle), c.title) << c.file;
        // This sample is checked further: titles and extended texts of tracks that run over
        // several lines. Track numbers count from zero, so "TrackTitle16" is at 15 and there is
        // nothing at 16.
        if (std::string(c.file) == "12345678") {
            EXPECT_EQ(Text(client->tracks[2].title), "TrackArtist3 cntd. / TrackTitle3");
            EXPECT_EQ(Text(client->tracks[4].title), "TrackArtist5 / TrackTitle5");
            EXPECT_EQ(Text(client->tracks[15].title), "TrackTitle16 cntd.");
            EXPECT_EQ(Text(client->tracks[2].ext), "TrackExt3 cntd.");
            EXPECT_EQ(Text(client->tracks[16].title), NONE);
        }
    }
}

// --- the cache ----------------------------------------------------------------------------------

const std::vector<std::string> kEntry = {"# xmcd",
                                         "#",
                                         "# Track frame offsets:",
                                         "#\t150",
                                         "#",
                                         "# Disc length: 60 seconds",
                                         "#",
                                         "DISCID=%s",
                                         "DTITLE=Some Band / Some Album",
                                         "TTITLE0=First",
                                         "TTITLE1=Second #2",
                                         "TTITLE2=Third",
                                         "EXTD=Notes",
                                         "PLAYORDER="};

// Each test gets an empty cache directory of its own under dir_ and names it in the profile. The
// server, where a test needs one, reads its entries from db beside it.
class CacheTest : public CddbTest {
  protected:
    void SetUp() override {
        CddbTest::SetUp();
        cache_ = dir_ / "cache";
        fs::create_directories(cache_);
        // A client takes the directory from the profile when it is made, so this has to be written
        // before a test creates one.
        WriteProfileText(SK_CDDB_DIRECTORY, rwtest::Os2PathOf(cache_));
    }
    void TearDown() override {
        server_.reset();
        CddbTest::TearDown();
    }
    std::vector<std::string> Entry(ULONG id) {
        std::vector<std::string> lines = kEntry;
        // Replaces the eighth line of kEntry, the DISCID line with its placeholder. A line put in
        // before it would shift this index.
        lines[7] = "DISCID=" + Hex(id);
        return lines;
    }
    // What the cache file must hold byte for byte. The comment lines and the DISCID line belong to
    // it although the parser makes no use of them.
    std::string EntryText(ULONG id) {
        std::string text;
        for (const std::string& line : Entry(id)) text += line + "\r\n";
        return text;
    }
    void StartServer(const std::string& config = "{}") {
        // The work directory has the same name each time, so a test that starts several servers
        // has to remove it in between.
        server_.emplace(dir_ / "server", dir_ / "db", config);
        ASSERT_TRUE(server_->Running());
    }
    // A client connected to the server over cddbp, past the hello.
    void Connect(CddbClient* client) {
        ASSERT_EQ(SockConnect(client, "127.0.0.1", server_->CddbpPort()), 1);
        ASSERT_EQ(CddbReadBanner(client), 1);
        ASSERT_EQ(CddbHello(client, "joe", "host"), 1);
    }
    // The category attribute as a real tool reads it: the EA's value bytes
    // are the type word, the length word and the text.
    // A file without it makes the tool fail (with its message as output).
    std::string CategoryOf(const fs::path& file) {
        // The tool wants the namespace "user." in front of the name, and the name itself begins
        // with a dot, hence the two dots.
        rwtest::ToolResult r = rwtest::RunTool(
            "getfattr --absolute-names --only-values -n 'user..CDDBCATEGORY' " + rwtest::Quoted(file));
        if (r.status != 0) return NONE;
        const std::string& value = r.output;
        // The type word 0xFFFD is stored low byte first, so FD comes before FF. For "rock" the
        // length bytes 04 00 follow, and the text starts at the fifth byte.
        if (value.size() < 4 || uint8_t(value[0]) != 0xFD || uint8_t(value[1]) != 0xFF) return NONE;
        return value.substr(4, uint8_t(value[2]) | (uint8_t(value[3]) << 8));
    }
    std::vector<std::string> CacheNames() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(cache_)) names.push_back(e.path().filename().string());
        // A directory is listed in no fixed order. Sorting lets the names be compared with a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Puts a file into the cache as an earlier run could have left it. A null category leaves it
    // without the attribute.
    void WriteCacheFile(ULONG id, const std::string& text, const char* category) {
        // The stream is a temporary and closes at the end of this statement, so the text is in the
        // file before DosOpen opens it.
        std::ofstream(CacheFile(cache_, id), std::ios::binary) << text;
        if (!category) return;
        HFILE file = 0;
        ULONG action = 0;
        // Opens only a file that exists, which the statement above made sure of. Write access is
        // needed to set the attribute.
        ASSERT_EQ(DosOpen(rwtest::Os2PathOf(CacheFile(cache_, id)).c_str(), &file, &action, 0, FILE_NORMAL,
                          OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr),
                  0u);
        EXPECT_EQ(EaWriteAscii(file, CDDB_CATEGORY_EA, category), 0u);
        DosClose(file);
    }
    // Blanks fill the name to eight characters, so 0x0512ab03 becomes " 512ab03" and not
    // "0512ab03". The buffer holds the eight characters and the closing zero.
    static std::string Name(ULONG id) {
        char name[9];
        std::snprintf(name, sizeof name, "%8x", unsigned(id));
        return name;
    }

    fs::path cache_;
    std::optional<cddbpeers::CddbServer> server_;
};

TEST_F(CacheTest, AnEntryReadFromTheServerIsCachedAsItArrivedWithItsCategory) {
    ULONG id = LoadDisc({300, 450, 600});
    StartServer();
    cddbpeers::WriteEntry(dir_ / "db", "rock", Hex(id), Entry(id));
    {
        // This client is gone before the cache is looked at, so what is found there does not
        // depend on it.
        ClientHolder client;
        Connect(client.client);
        CddbMatch match{};
        // Reads the disc in the drive and so gives the client the id under which the entry is
        // cached, besides filling the match used in the next call.
        ASSERT_EQ(CddbQuery(client.client, 0, &match), 1);
        EXPECT_EQ(CddbReadEntry(client.client, match.category, match.discId), 1);
        EXPECT_STREQ(client->artist, "Some Band");
        EXPECT_STREQ(client->tracks[1].title, "Second #2");
    }
    EXPECT_EQ(CacheNames(), std::vector<std::string>{Name(id)});
    EXPECT_EQ(ReadFile(CacheFile(cache_, id)), EntryText(id));
    EXPECT_EQ(CategoryOf(CacheFile(cache_, id)), "rock");

    // The next lookup of the disc is answered from the cache.
    size_t requests = server_->Requests().size();
    // A new client that is never connected. What it finds can only come from the cache and the
    // disc.
    ClientHolder again;
    CddbMatch match{};
    EXPECT_EQ(CddbLookupCache(again.client, 0, &match), 1);
    EXPECT_STREQ(match.category, "rock");
    EXPECT_EQ(match.discId, id);
    EXPECT_STREQ(again->artist, "Some Band");
    EXPECT_STREQ(again->discTitle, "Some Album");
    EXPECT_STREQ(again->tracks[2].title, "Third");
    EXPECT_STREQ(again->extd, "Notes");
    // The number of tracks comes from the disc in the drive, which the lookup reads as well.
    EXPECT_EQ(again->trackCount, 3u);
    EXPECT_EQ(server_->Requests().size(), requests);
}

TEST_F(CacheTest, AMatchUnderAnotherDiscIdIsCachedUnderBoth) {
    ULONG id = LoadDisc({300, 450});
    // Flipping eight bits gives an id that differs from that of the disc, whatever that is.
    ULONG other = id ^ 0x00ff0000;
    StartServer();
    cddbpeers::WriteEntry(dir_ / "db", "jazz", Hex(other), Entry(other));
    ClientHolder client;
    Connect(client.client);
    CddbMatch match{};
    // The cache is still empty, so this is a miss. It has to come before the read: no CddbQuery
    // runs in this test, and this is the call that looks at the disc in the drive.
    ASSERT_EQ(CddbLookupCache(client.client, 0, &match), -1);
    EXPECT_EQ(CddbReadEntry(client.client, "jazz", other), 1);
    std::vector<std::string> both = {Name(id), Name(other)};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(CacheNames(), both);
    // The second file is an exact copy, so under the disc's own id it still carries the DISCID
    // line of the other one. The name of the file decides, not that line.
    EXPECT_EQ(ReadFile(CacheFile(cache_, id)), ReadFile(CacheFile(cache_, other)));
    EXPECT_EQ(CategoryOf(CacheFile(cache_, id)), "jazz");
    ClientHolder again;
    // The next lookup goes by the disc's own id and finds the copy, with the category of the
    // match.
    EXPECT_EQ(CddbLookupCache(again.client, 0, &match), 1);
    EXPECT_STREQ(match.category, "jazz");
}

// A result of 1 does not mean that an entry is whole or that there is one: the 401 reply and the
// entry cut off in the middle both give it. What is cached therefore has to depend on the end of
// the list, not on this result.
TEST_F(CacheTest, OnlyAWholeEntryIsCached) {
    struct Case {
        const char* name;
        const char* config;
        LONG result;
        const char* artist;
    } cases[] = {
        {"no such entry", R"({"faults": {"read": {"reply": ["401 rock x No such CD entry in database."]}}})",
         1, NONE},
        {"server error", R"({"faults": {"read": {"reply": ["402 Server error."]}}})", 0, NONE},
        {"entry corrupt", R"({"faults": {"read": {"reply": ["403 Database entry is corrupt."]}}})", 0, NONE},
        {"no handshake", R"({"faults": {"read": {"reply": ["409 No handshake."]}}})", 0, NONE},
        {"cut off inside the entry", R"({"faults": {"read": {"close_after_lines": 10}}})", 1, "Some Band"},
        {"closed before the reply", R"({"faults": {"read": {"close": true}}})", 0, NONE},
    };
    ULONG id = LoadDisc({300, 450});
    for (const Case& c : cases) {
        server_.reset();
        // The server of each case works in the same directory, so the one the last case used is
        // cleared away first.
        fs::remove_all(dir_ / "server");
        StartServer(c.config);
        cddbpeers::WriteEntry(dir_ / "db", "rock", Hex(id), Entry(id));
        ClientHolder client;
        Connect(client.client);
        // Set by hand because no lookup or query comes before the read in this test.
        client->localDiscId = id;
        // DTITLE is the ninth of the entry's fourteen lines, so the case that closes after ten
        // lines has delivered the artist but not the end.
        EXPECT_EQ(CddbReadEntry(client.client, "rock", id), c.result) << c.name;
        // What arrived stays in the entry; nothing of it in the cache.
        EXPECT_EQ(Text(client->artist), c.artist) << c.name;
        // An empty directory also rules out a temporary file left behind by the read that failed.
        EXPECT_TRUE(CacheNames().empty()) << c.name;
        CddbMatch match{};
        EXPECT_EQ(CddbLookupCache(client.client, 0, &match), -1) << c.name;
    }
}

TEST_F(CacheTest, AnEntryTooLongIsReadInPartAndNotCached) {
    ULONG id = LoadDisc({300});
    StartServer();
    std::vector<std::string> lines = {"DTITLE=Band / Album"};
    // Each line takes 30 bytes with its line end, so the lines come to 150000 bytes, more than the
    // cache takes for one entry.
    for (int i = 0; i < 5000; ++i) lines.push_back("TTITLE0=" + std::string(20, 'x'));
    cddbpeers::WriteEntry(dir_ / "db", "rock", Hex(id), lines);
    ClientHolder client;
    Connect(client.client);
    client->localDiscId = id;
    // The length is no failure for the caller: the artist and the shortened title can be used,
    // only the file is given up.
    EXPECT_EQ(CddbReadEntry(client.client, "rock", id), 1);
    EXPECT_EQ(std::strlen(client->tracks[0].title), CDDB_FIELD_MAX);
    EXPECT_TRUE(CacheNames().empty());
}

// Two forms of the same id must not be mixed up: the server is asked for "0512ab03", while the
// file is called " 512ab03". With zeros in the name, files stored under the blank-padded one would
// no longer be found.
TEST_F(CacheTest, TheNameIsTheBlankPaddedDiscIdAndTheReadCommandZeroPadsIt) {
    StartServer();
    cddbpeers::WriteEntry(dir_ / "db", "rock", "0512ab03", Entry(0x0512ab03));
    ClientHolder client;
    Connect(client.client);
    client->localDiscId = 0x0512ab03;
    EXPECT_EQ(CddbReadEntry(client.client, "rock", 0x0512ab03), 1);
    EXPECT_EQ(server_->Requests().back().line, "cddb read rock 0512ab03");
    EXPECT_EQ(CacheNames(), std::vector<std::string>{" 512ab03"});
}

// The entry from the server goes to the client, but the file already there keeps its text and its
// category. The new entry does not replace it.
TEST_F(CacheTest, AnExistingCacheFileIsKept) {
    StartServer();
    cddbpeers::WriteEntry(dir_ / "db", "rock", "0512ab03", Entry(0x0512ab03));
    WriteCacheFile(0x0512ab03, "DTITLE=Old / Entry\r\n", "misc");
    ClientHolder client;
    Connect(client.client);
    client->localDiscId = 0x0512ab03;
    EXPECT_EQ(CddbReadEntry(client.client, "rock", 0x0512ab03), 1);
    EXPECT_STREQ(client->artist, "Some Band");
    EXPECT_EQ(ReadFile(CacheFile(cache_, 0x0512ab03)), "DTITLE=Old / Entry\r\n");
    EXPECT_EQ(CategoryOf(CacheFile(cache_, 0x0512ab03)), "misc");
    // No temporary file stays beside the kept one.
    EXPECT_EQ(CacheNames(), std::vector<std::string>{" 512ab03"});
}

TEST_F(CacheTest, AHalfWrittenFileOfAnEarlierRunIsNeverTakenForTheEntry) {
    ULONG id = LoadDisc({300, 450});
    // The suffix is the one an entry has while it is being written. It gets its plain name only
    // when it is whole.
    std::ofstream(cache_ / (Name(id) + ".new"), std::ios::binary) << "DTITLE=Half";
    ClientHolder client;
    CddbMatch match{};
    // The lookup goes by the plain name alone, so the half file counts as a miss.
    EXPECT_EQ(CddbLookupCache(client.client, 0, &match), -1);
    StartServer();
    cddbpeers::WriteEntry(dir_ / "db", "rock", Hex(id), Entry(id));
    Connect(client.client);
    EXPECT_EQ(CddbReadEntry(client.client, "rock", id), 1);
    EXPECT_EQ(CacheNames(), std::vector<std::string>{Name(id)});
    // The old half must be gone from the text as well: had the read added to the file it found,
    // the text would begin with "DTITLE=Half".
    EXPECT_EQ(ReadFile(CacheFile(cache_, id)), EntryText(id));
}

// The file being there makes the hit, even when it is empty and gives no artist. A category of 23
// characters is taken whole; one of 24 is not cut but dropped, and the match gets an empty
// category.
TEST_F(CacheTest, AnyCacheFileIsAHitAndItsCategoryMustFit) {
    struct Case {
        const char* name;
        std::string text;
        const char* category;  // none: no attribute
        const char* expected;
        const char* artist;
    } cases[] = {
        {"empty file", "", "rock", "rock", NONE},
        {"no attribute", "DTITLE=A / B\r\n", nullptr, "", "A"},
        {"23 characters", "DTITLE=A / B\n", "abcdefghijklmnopqrstuvw", "abcdefghijklmnopqrstuvw", "A"},
        {"24 characters", "DTITLE=A / B\n", "abcdefghijklmnopqrstuvwx", "", "A"},
        {"a dot line ends it", "DTITLE=A / B\n.\nDTITLE=C / D\n", "rock", "rock", "A"},
        {"the last line needs no line end", "TTITLE0=x\r\nDTITLE=A / B", "rock", "rock", "A"},
    };
    ULONG id = LoadDisc({300, 450});
    for (const Case& c : cases) {
        // The cache starts empty for each case, so no file or attribute of the case before is left
        // in it.
        fs::remove_all(cache_);
        fs::create_directories(cache_);
        WriteCacheFile(id, c.text, c.category);
        ClientHolder client;
        CddbMatch match{};
        // A value that no case expects. It shows that the lookup sets the category even where the
        // file has none, instead of leaving what the match held before.
        std::strcpy(match.category, "before");
        EXPECT_EQ(CddbLookupCache(client.client, 0, &match), 1) << c.name;
        EXPECT_STREQ(match.category, c.expected) << c.name;
        EXPECT_EQ(match.discId, id) << c.name;
        EXPECT_EQ(Text(client->artist), c.artist) << c.name;
    }
}

TEST_F(CacheTest, WhatTheServerSaysNeverNamesAPathOutsideTheCache) {
    // The name comes from the disc id alone; the category, whatever the
    // server made of it, only goes into the attribute.
    fakenet::Script script;
    // The server repeats the path as a category in its reply, followed by a complete entry, so
    // that the entry is cached and its name can be checked.
    script.incoming = "210 ../../escape 1 entry follows\r\nDTITLE=A / B\r\n.\r\n";
    fakenet::FakeNet net(script);
    ClientHolder client;
    ASSERT_EQ(SockConnect(client.client, "127.0.0.1", 8880), 1);
    client->localDiscId = 1;
    EXPECT_EQ(CddbReadEntry(client.client, "../../escape", 1), 1);
    // The category goes out in the command as it was given. Only the disc id is formatted, here
    // with zeros to eight digits.
    EXPECT_EQ(script.sent, "cddb read ../../escape 00000001\n");
    // Disc id 1 gives seven blanks and a 1, with no part of the category in the name.
    EXPECT_EQ(CacheNames(), std::vector<std::string>{"       1"});
    EXPECT_EQ(CategoryOf(CacheFile(cache_, 1)), "../../escape");
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(dir_)) top.push_back(e.path().filename().string());
    std::sort(top.begin(), top.end());
    // Beside the cache there is only the profile and the trace file. Anything else would have been
    // written in the wrong place.
    EXPECT_EQ(top, (std::vector<std::string>{"RIPWELL.INI", "cache", "trace.txt"}));
}

TEST_F(CacheTest, WithoutACacheDirectoryNothingIsCachedAnywhere) {
    // Comes before the client is made, which then holds an empty directory name.
    WriteProfileText(SK_CDDB_DIRECTORY, "");
    ULONG id = LoadDisc({300, 450});
    StartServer();
    cddbpeers::WriteEntry(dir_ / "db", "rock", Hex(id), Entry(id));
    ClientHolder client;
    EXPECT_STREQ(client->cacheDir, "");
    Connect(client.client);
    CddbMatch match{};
    // Without a directory the lookup is a plain miss, not an error, so the caller goes on to ask
    // the server.
    EXPECT_EQ(CddbLookupCache(client.client, 0, &match), -1);
    EXPECT_EQ(CddbReadEntry(client.client, "rock", id), 1);
    EXPECT_STREQ(client->artist, "Some Band");
    // An empty directory name put in front of the file name could lead to the root directory or to
    // the working directory. Neither may hold the entry.
    EXPECT_FALSE(fs::exists(fs::path("/") / Name(id)));
    EXPECT_FALSE(fs::exists(dir_ / Name(id)));
    // Still a miss after the entry was read, so the disc has to be looked up at the server each
    // time.
    EXPECT_EQ(CddbLookupCache(client.client, 0, &match), -1);
}

}  // namespace
