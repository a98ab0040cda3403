// cdinfo --cddb as a user runs it: a generated disc in an image drive, the
// CDDB test server over cddbp and HTTP (directly and through tinyproxy),
// the cache in a directory of the test's own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "cddb_server/peers.h"
#include "mkdisc/disc_writer.h"
#include "os2/prf.h"
#include "support/child.h"
#include "support/testdir.h"

namespace {

namespace fs = std::filesystem;

// Runs the built cdinfo as a child process through the shell and compares its printed text and
// exit code. SetUp writes a disc image and takes its disc id from a plain listing, as the server
// entries and the expected output are built from that id. A test calls Serve() first, since
// Cddbp() and the request counts need the running server, then runs lookups with Cdinfo(). Runs in
// one test share its directory, so a cache filled by one run can answer the next.
struct Outcome {
    std::string out;
    int exitCode;
};

class CdinfoCddbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = rwtest::FreshTestDir("cdinfo");
        discwriter::DiscSpec spec;
        for (uint32_t frames : {300u, 450u, 600u}) spec.tracks.push_back(discwriter::PatternTrack(frames));
        std::string err;
        // A fatal failure here or below skips the test body, so no test runs without a disc id.
        ASSERT_TRUE(discwriter::WriteDisc((dir_ / "disc.cue").string(), spec, &err)) << err;
        Outcome listing = Cdinfo("");
        size_t at = listing.out.find("disc id ");
        ASSERT_NE(at, std::string::npos) << listing.out;
        // "disc id " is 8 characters long and the id is printed with %08x, so the 8 characters
        // after the label are the whole id.
        id_ = listing.out.substr(at + 8, 8);
        fs::create_directories(dir_ / "cache");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }

    // cdinfo in the test's directory, with the disc in drive E:.
    Outcome Cdinfo(const std::string& args) {
        // The cd matters: cdinfo looks for RIPWELL.INI in the current directory, and the relative
        // "--cache cache" resolves there too. args stays unquoted so that the shell splits it into
        // words.
        std::string command = "cd '" + dir_.string() +
                              "' && OS2_CDROM='image:" + (dir_ / "disc.cue").string() + "' '" + CDINFO_EXE +
                              "' " + args + " 2>&1";
        Outcome run{"", -1};
        if (FILE* p = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.out.append(buffer, n);
            int status = pclose(p);
            // -1 stands for a run that did not start or was ended by a signal, so it can't be
            // mistaken for one of cdinfo's own exit codes.
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return run;
    }

    // With entry false the server gets no entry for the disc, and the test writes what it needs
    // itself.
    void Serve(const std::string& config = "{}", bool entry = true) {
        server_.emplace(dir_ / "server", dir_ / "db", config);
        ASSERT_TRUE(server_->Running());
        if (entry)
            cddbpeers::WriteEntry(
                dir_ / "db", "rock", id_,
                {"# xmcd", "DISCID=" + id_, "DTITLE=Some Band / Some Album", "TTITLE0=First",
                 "TTITLE1=Second", "EXTT0=", "EXTT1=Live\\nin the studio", "TTITLE2=Third", "EXTT2="});
    }
    std::string Cddbp() {
        return "--cddb --server 127.0.0.1 --port " + std::to_string(server_->CddbpPort()) + " --cache cache";
    }
    // The nine spaces indent only the first line of an extended text: the "\\n" in EXTT1 comes out
    // as a real line feed. Tracks 1 and 3 have empty texts and so no such line.
    std::string Found(const std::string& category = "rock") {
        return "category " + category + "\ndisc id  " + id_ +
               "\nartist   Some Band\ntitle    Some Album\ntrack 01 First\ntrack 02 Second\n"
               "         Live\nin the studio\ntrack 03 Third\n";
    }

    fs::path dir_;
    std::string id_;
    std::optional<cddbpeers::CddbServer> server_;
};

TEST_F(CdinfoCddbTest, PrintsWhatTheDialogWouldHaveFilledInAndThenAnswersFromTheCache) {
    Serve();
    Outcome first = Cdinfo(Cddbp());
    EXPECT_EQ(first.exitCode, 0) << first.out;
    EXPECT_EQ(first.out, Found());
    size_t requests = server_->Requests().size();
    EXPECT_EQ(requests, 4u);
    Outcome second = Cdinfo(Cddbp());
    EXPECT_EQ(second.out, Found());
    // An unchanged count shows that the second answer came from the cache; the equal output alone
    // would not.
    EXPECT_EQ(server_->Requests().size(), requests);
}

TEST_F(CdinfoCddbTest, LooksUpOverHttpDirectlyAndThroughTinyproxy) {
    Serve();
    cddbpeers::Tinyproxy proxy(dir_ / "proxy");
    ASSERT_TRUE(proxy.Running());
    std::string http = "--cddb --http --server 127.0.0.1 --port " + std::to_string(server_->HttpPort());
    Outcome direct = Cdinfo(http);
    EXPECT_EQ(direct.out, Found()) << "no cache: every lookup asks the server";
    Outcome proxied = Cdinfo(http + " --proxy 127.0.0.1:" + std::to_string(proxy.Port()));
    EXPECT_EQ(proxied.out, Found()) << proxy.Log();
    auto requests = server_->Requests();
    ASSERT_EQ(requests.size(), 6u);
    // Both runs print the same, so the Via header on the last request is what proves that it
    // passed through the proxy.
    EXPECT_NE(requests.back().headers["Via"].find("tinyproxy"), std::string::npos);
}

TEST_F(CdinfoCddbTest, AnswersTheChooserWithTheMatchAskedFor) {
    // The pieces join to {"inexact": {"<id>": [...]}}, two matches for the id of this disc.
    Serve(R"({"inexact": {")" + id_ +
              R"(": ["jazz 0badcafe Other / Disc", "blues 0badcafe Some Band / Some Album"]}})",
          false);
    cddbpeers::WriteEntry(dir_ / "db", "blues", "0badcafe",
                          {"DTITLE=Some Band / Some Album", "TTITLE0=Blue"});
    cddbpeers::WriteEntry(dir_ / "db", "jazz", "0badcafe", {"DTITLE=Other / Disc", "TTITLE0=Jazz"});
    // Without --choose the first match is taken, here jazz.
    Outcome first = Cdinfo(Cddbp());
    EXPECT_NE(first.out.find("category jazz\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("track 01 Jazz\n"), std::string::npos) << first.out;
    // Emptied so that the second lookup must ask the server again and reach the chooser, not reuse
    // what the first one stored.
    fs::remove_all(dir_ / "cache");
    fs::create_directories(dir_ / "cache");
    Outcome second = Cdinfo(Cddbp() + " --choose 2");
    EXPECT_NE(second.out.find("  * 2: blues 0badcafe Some Band / Some Album\n"), std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("category blues\n"), std::string::npos) << second.out;
}

TEST_F(CdinfoCddbTest, FailuresPrintTheirTextAndExitNonZero) {
    Serve("{}", false);
    Outcome unknown = Cdinfo(Cddbp());
    // 2 means that the server answered but does not know the disc; a failed connection gives 1, as
    // below.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.out, "Can not find information about this CD\nstatus: Quering CD\n");
    Outcome refused = Cdinfo("--cddb --server 127.0.0.1 --port " + std::to_string(cddbpeers::UnusedPort()));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "Socket Error: Connection refused\nstatus: Connecting...\n");
}

// The profile is read when there is one, and never created or written.
TEST_F(CdinfoCddbTest, ReadsTheProfileAndNeverMakesOrChangesIt) {
    Serve();
    Outcome first = Cdinfo(Cddbp());
    EXPECT_EQ(first.out, Found());
    EXPECT_FALSE(fs::exists(dir_ / "RIPWELL.INI"));
    // The first run filled this cache; left in place, it could answer without the profile's server
    // being asked.
    fs::remove_all(dir_ / "cache");
    fs::create_directories(dir_ / "cache");
    {
        HINI h = PrfOpenProfile(0, rwtest::Os2PathOf(dir_ / "RIPWELL.INI").c_str());
        ASSERT_NE(h, 0u);
        int32_t port = server_->CddbpPort();
        EXPECT_TRUE(PrfWriteProfileString(h, "CDDB", "Server", "127.0.0.1"));
        // The port is stored as four binary bytes, not as text like the two strings around it.
        EXPECT_TRUE(PrfWriteProfileData(h, "CDDB", "Port", &port, sizeof port));
        EXPECT_TRUE(PrfWriteProfileString(h, "CDDB", "Directory", rwtest::Os2PathOf(dir_ / "cache").c_str()));
        PrfCloseProfile(h);
    }
    std::string before = rwtest::ReadWholeFile(dir_ / "RIPWELL.INI");
    auto stamp = fs::last_write_time(dir_ / "RIPWELL.INI");
    // No options, so server, port and cache directory can come only from the profile.
    Outcome fromProfile = Cdinfo("--cddb");
    EXPECT_EQ(fromProfile.out, Found()) << "the server and the cache of the profile";
    // A default-constructed iterator is the end, so inequality means that the lookup stored
    // something in the profile's cache directory.
    EXPECT_EQ(fs::directory_iterator(dir_ / "cache") == fs::directory_iterator(), false);
    EXPECT_EQ(rwtest::ReadWholeFile(dir_ / "RIPWELL.INI"), before);
    // Equal bytes alone would miss a rewrite of the same content; the time stamp catches that.
    EXPECT_EQ(fs::last_write_time(dir_ / "RIPWELL.INI"), stamp);
}

// Bytes of a title that would steer the terminal are shown escaped.
TEST_F(CdinfoCddbTest, ControlBytesFromTheServerAreShownEscaped) {
    Serve("{}", false);
    // Raw control bytes must come out as text, 0x07 as the four characters \x07. The tab is sent
    // in the entry format's own escape, backslash and t, and is printed as a real tab.
    cddbpeers::WriteEntry(
        dir_ / "db", "rock", id_,
        {"DTITLE=Bell\x07 / Clear\x1b[2J", "TTITLE0=Back\x08space", "TTITLE1=Tab\\there", "TTITLE2=Del\x7f"});
    Outcome run = Cdinfo(Cddbp());
    EXPECT_EQ(run.out, "category rock\ndisc id  " + id_ +
                           "\nartist   Bell\\x07\ntitle    Clear\\x1b[2J\ntrack 01 Back\\x08space\n"
                           "track 02 Tab\there\ntrack 03 Del\\x7f\n");
}

}  // namespace
