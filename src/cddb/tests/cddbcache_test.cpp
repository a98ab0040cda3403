// Names planted in the cache directory by anyone who can write it (its
// default is the current directory): links to a file outside, FIFOs, a
// directory, a huge sparse file, at an entry's name, at the temporary name
// an entry is written under, and at the name of the entry a match under
// another disc id is copied from. A real lookup through the dialog 205 and
// its thread, against the CDDB test server on 127.0.0.1, runs once to its
// end and once to a Cancel while the entry arrives. Each time nothing
// outside the cache changes, nothing is read from outside, nothing holds
// the lookup, and Cancel ends it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "cddb_server/peers.h"
#include "lookup_dialog.h"

namespace {

using namespace std::chrono_literals;
using cddbtest::gResults;
using cddbtest::LookupDialogTest;
using cddbtest::Result;
namespace fs = std::filesystem;

// What a directory holds: "name kind" for each entry, kind one of file,
// link, fifo, dir.
std::vector<std::string> Listing(const fs::path& d) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(d)) {
        struct stat st {};
        std::string kind = "?";
        if (::lstat(e.path().c_str(), &st) == 0) {
            kind = S_ISLNK(st.st_mode)    ? "link"
                   : S_ISFIFO(st.st_mode) ? "fifo"
                   : S_ISDIR(st.st_mode)  ? "dir"
                                          : "file";
        }
        out.push_back(e.path().filename().string() + " " + kind);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A file as it stands: its bytes and its extended attributes' names.
struct FileState {
    std::string bytes;
    std::string attributes;
    bool operator==(const FileState&) const = default;
};
FileState StateOf(const fs::path& p) {
    FileState s;
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    s.bytes = text.str();
    char names[1024];
    ssize_t n = ::llistxattr(p.c_str(), names, sizeof names);
    if (n > 0) s.attributes.assign(names, size_t(n));
    return s;
}

constexpr uint64_t kHugeSparse = uint64_t(4) << 30;

class PlantedCacheTest : public LookupDialogTest {
  protected:
    void SetUp() override {
        LookupDialogTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(CreateStandInMain("PlantedStandInMain"));
        id_ = LoadDisc({300, 450, 600});
        other_ = id_ ^ 0x00ff0000;
        CurrentDiscId = id_;
        WriteProfileText(SK_GENERAL_USERNAME, "joe");
        WriteProfileText(SK_GENERAL_HOSTNAME, "host.example");
        WriteProfileNumber(SK_CDDB_USEHTTP, 0);
        WriteProfileText(SK_CDDB_SERVER, "127.0.0.1");
    }
    void TearDown() override {
        CddbUser = {};
        WinDestroyWindow(main_);
        server_.reset();
        LookupDialogTest::TearDown();
    }

    // The entry the server has for a disc id, as its lines.
    static std::vector<std::string> Entry(ULONG id) {
        return {"# xmcd",        "DISCID=" + Hex(id), "DTITLE=Some Band / Some Album",
                "TTITLE0=First", "TTITLE1=Second",    "TTITLE2=Third"};
    }
    static std::string EntryText(ULONG id) {
        std::string text;
        for (const std::string& line : Entry(id)) text += line + "\r\n";
        return text;
    }
    static std::vector<Result> Found() {
        return {{WM_CDDB_CATEGORY, 0, "rock"},     {WM_CDDB_TRACKTITLE, 0, "First"},
                {WM_CDDB_TRACKTITLE, 1, "Second"}, {WM_CDDB_TRACKTITLE, 2, "Third"},
                {WM_CDDB_ARTIST, 0, "Some Band"},  {WM_CDDB_DISCTITLE, 0, "Some Album"}};
    }

    // A fresh cache and outside directory, the victim file outside, and
    // the server: its match for the disc is under matchId; cutRead makes
    // it send the entry's first lines and then nothing more.
    void Prepare(int round, ULONG matchId, bool cutRead) {
        cache_ = dir_ / ("cache" + std::to_string(round));
        outside_ = dir_ / ("outside" + std::to_string(round));
        fs::create_directories(cache_);
        fs::create_directories(outside_);
        std::ofstream(outside_ / "victim", std::ios::binary)
            << "DTITLE=Victim / Secret\r\nTTITLE0=Secret\r\n";
        std::ofstream(outside_ / "kept", std::ios::binary) << "kept\n";
        WriteProfileText(SK_CDDB_DIRECTORY, rwtest::Os2PathOf(cache_));
        std::string faults;
        if (matchId != id_)
            faults += R"("query": {"reply": ["200 rock )" + Hex(matchId) + R"( Some Band / Some Album"]})";
        if (cutRead) {
            if (!faults.empty()) faults += ", ";
            faults += R"("read": {"raw": "210 rock )" + Hex(matchId) +
                      R"( CD database entry follows\r\nDTITLE=Cut / Short\r\n"})";
        }
        server_.reset();
        fs::remove_all(dir_ / "db");
        cddbpeers::WriteEntry(dir_ / "db", "rock", Hex(matchId), Entry(matchId));
        server_.emplace(dir_ / ("server" + std::to_string(round)), dir_ / "db",
                        R"({"faults": {)" + faults + "}}");
        ASSERT_TRUE(server_->Running());
        WriteProfileNumber(SK_CDDB_PORT, server_->CddbpPort());
    }
    bool ServerGotRead() const {
        for (const auto& r : server_->Requests())
            if (r.line.rfind("cddb read", 0) == 0) return true;
        return false;
    }

    // Runs the dialog as the main window's command does, with the user
    // acting from a thread of its own meanwhile.
    void RunLookup(const std::function<void(HWND dialog)>& user = nullptr) {
        RunLookupDialog(CddbLookupDlgProc, 120s, user);
    }

    std::string Name(ULONG id) { return CacheFile(cache_, id).filename().string(); }

    ULONG id_ = 0;
    ULONG other_ = 0;
    fs::path cache_;
    fs::path outside_;
    std::optional<cddbpeers::CddbServer> server_;
};

// What a case plants, and what the cache holds after a lookup that ran to
// its end and after one that was cancelled while the entry arrived. In the
// listings E is the entry's name, T its temporary name, O the name of the
// entry of the match under another disc id.
struct PlantCase {
    const char* what;
    std::function<void(const fs::path& cache, const fs::path& outside,
                       const std::map<char, std::string>& names)>
        plant;
    bool matchUnderOtherId;
    bool writesEntry;  // the complete lookup caches the entry
    std::vector<std::string> afterCancel;
    std::vector<std::string> afterLookup;
};

TEST_F(PlantedCacheTest, NothingPlantedLeadsOutsideTheCacheOrHoldsTheLookup) {
    int writer = -1;  // the FIFO's writer, held while the lookup runs
    auto link = [](char at) {
        return
            [at](const fs::path& cache, const fs::path& outside, const std::map<char, std::string>& names) {
                fs::create_symlink(outside / "victim", cache / names.at(at));
            };
    };
    auto fifo = [&writer](char at, bool withWriter) {
        return [at, withWriter, &writer](const fs::path& cache, const fs::path&,
                                         const std::map<char, std::string>& names) {
            fs::path p = cache / names.at(at);
            ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
            // O_RDWR: a writer that waits for no reader.
            if (withWriter) writer = ::open(p.c_str(), O_RDWR | O_NONBLOCK);
        };
    };
    auto directory = [](char at) {
        return [at](const fs::path& cache, const fs::path&, const std::map<char, std::string>& names) {
            fs::create_directory(cache / names.at(at));
            std::ofstream(cache / names.at(at) / "inside") << "x";
        };
    };
    auto sparse = [](char at) {
        return [at](const fs::path& cache, const fs::path&, const std::map<char, std::string>& names) {
            fs::path p = cache / names.at(at);
            std::ofstream(p, std::ios::binary) << "DTITLE=Planted / Huge\r\n";
            fs::resize_file(p, kHugeSparse);
        };
    };
    const PlantCase cases[] = {
        {"a link to a file outside at the entry's name", link('E'), false, false, {"E link"}, {"E link"}},
        {"a link to a file outside at the temporary name", link('T'), false, true, {}, {"E file"}},
        {"a FIFO with a writer at the entry's name", fifo('E', true), false, false, {"E fifo"}, {"E fifo"}},
        {"a FIFO at the temporary name", fifo('T', false), false, true, {}, {"E file"}},
        {"a directory at the entry's name", directory('E'), false, false, {"E dir"}, {"E dir"}},
        {"a directory at the temporary name", directory('T'), false, false, {"T dir"}, {"T dir"}},
        {"a huge sparse file at the entry's name", sparse('E'), false, false, {"E file"}, {"E file"}},
        {"a link to a file outside at the name the match is copied from",
         link('O'),
         true,
         false,
         {"O link"},
         {"O link"}},
        {"a huge sparse file at the name the match is copied from",
         sparse('O'),
         true,
         false,
         {"O file"},
         {"O file"}},
    };
    int round = 0;
    for (const PlantCase& c : cases) {
        for (bool cancel : {true, false}) {
            SCOPED_TRACE(std::string(c.what) +
                         (cancel ? ", cancelled while the entry arrives" : ", to its end"));
            ULONG matchId = c.matchUnderOtherId ? other_ : id_;
            Prepare(++round, matchId, cancel);
            const std::map<char, std::string> names = {
                {'E', Name(id_)}, {'T', Name(id_) + ".new"}, {'O', Name(other_)}};
            c.plant(cache_, outside_, names);
            std::vector<std::string> planted = Listing(cache_);
            std::map<std::string, FileState> outsideBefore;
            for (const char* f : {"victim", "kept"}) outsideBefore[f] = StateOf(outside_ / f);

            if (cancel) {
                RunLookup([&](HWND dialog) {
                    // Past where the entry's file is opened: its temporary
                    // file is there, or the server was asked for the entry.
                    EXPECT_TRUE(pmtest::WaitUntil([&] {
                        return c.writesEntry ? fs::is_regular_file(fs::symlink_status(cache_ / names.at('T')))
                                             : ServerGotRead();
                    })) << pmtest::Tree();
                    EXPECT_TRUE(pmtest::ClickId(dialog, DID_CANCEL));
                });
                // The match's category came before the read; nothing of
                // the entry after the Cancel.
                EXPECT_EQ(gResults, (std::vector<Result>{{WM_CDDB_CATEGORY, 0, "rock"}}));
            } else {
                RunLookup();
                EXPECT_EQ(gResults, Found());
            }
            if (writer >= 0) ::close(writer);
            writer = -1;

            // Nothing outside changed, and only what the case says inside.
            EXPECT_EQ(Listing(outside_), (std::vector<std::string>{"kept file", "victim file"}));
            for (const char* f : {"victim", "kept"})
                EXPECT_TRUE(StateOf(outside_ / f) == outsideBefore[f]) << f;
            std::vector<std::string> expected;
            for (const std::string& e : cancel ? c.afterCancel : c.afterLookup)
                expected.push_back(names.at(e[0]) + e.substr(1));
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Listing(cache_), expected) << "planted: " << ::testing::PrintToString(planted);
            if (!cancel && c.writesEntry) {
                EXPECT_EQ(ReadFile(cache_ / names.at('E')), EntryText(id_));
            }
            for (const auto& [key, name] : names) {
                fs::path p = cache_ / name;
                if (fs::is_symlink(p)) {
                    EXPECT_EQ(fs::read_symlink(p), outside_ / "victim") << name;
                }
                if (fs::is_regular_file(fs::symlink_status(p)) && !(c.writesEntry && key == 'E')) {
                    EXPECT_EQ(fs::file_size(p), kHugeSparse) << name;
                }
            }
        }
    }
}

}  // namespace

namespace {

// The open refuses a file larger than any entry the cache writes; one that
// grows after it was opened is read no further than that either.
TEST_F(PlantedCacheTest, ACacheFileIsReadNoFurtherThanTheLargestEntryTheCacheWrites) {
    const std::string line = "EXTD=" + std::string(495, 'x') + "\r\n";
    fs::path grown = dir_ / "grown";
    {
        std::ofstream out(grown, std::ios::binary);
        for (int i = 0; i < 1000; ++i) out << line;
    }
    FILE* file = std::fopen(grown.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    cddbtest::ClientHolder client;
    client->listOpen = 1;
    client->listLines = 0;
    char buffer[CDDB_LINE_SIZE];
    size_t lines = 0;
    while (CddbReadCacheLine(client.client, buffer, sizeof buffer, file)) ++lines;
    std::fclose(file);
    EXPECT_EQ(lines, CDDB_ENTRY_MAX_BYTES / line.size() + 1);
}

}  // namespace
