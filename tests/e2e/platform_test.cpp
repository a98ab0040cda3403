// The program where the host differs from OS/2: a file-size limit and a
// standard output whose reader has gone are error codes there, never a
// signal that ends the process; a FIFO where a file is written is refused
// at once, never waited on. The program is started as a user would start
// it from a shell: with SIGPIPE and SIGXFSZ at their default actions.
#include <sys/stat.h>

#include <cstdio>

#include "served.h"

namespace e2e {
namespace {

// The name the cache gives an entry: the disc id, blank-padded.
std::string CacheName(uint32_t id) {
    char b[9];
    std::snprintf(b, sizeof b, "%8x", id);
    return b;
}

bool IsFifo(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

class Platform : public ServedTest {
  protected:
    // The program started by python3, which first gives both signals their
    // default action (python ignores them itself) and then runs setUp.
    void StartThroughPython(const std::string& setUp) {
        startThrough = {"/usr/bin/python3", "-c",
                        "import os, resource, signal, sys\n"
                        "for s in (signal.SIGPIPE, signal.SIGXFSZ):\n"
                        "    signal.signal(s, signal.SIG_DFL)\n" +
                            setUp + "os.execv(sys.argv[1], sys.argv[1:])\n"};
    }
    void WithFileSizeLimit(size_t bytes) {
        StartThroughPython(
            "hard = resource.getrlimit(resource.RLIMIT_FSIZE)[1]\n"
            "resource.setrlimit(resource.RLIMIT_FSIZE, (" +
            std::to_string(bytes) + ", hard))\n");
    }
    // Standard output a pipe whose reading end is closed before the program
    // starts: `ripwell | true` without the race of true's end.
    void WithBrokenStandardOutput() {
        StartThroughPython(
            "r, w = os.pipe()\n"
            "os.close(r)\n"
            "os.dup2(w, 1)\n"
            "os.close(w)\n");
    }
};

TEST_F(Platform, UnderAFileSizeLimitATrackEndsWithAWriteErrorAndTheJobGoesOn) {
    // The first track is larger than the limit, the second fits.
    Disc disc = MakeDisc("disc", {1200, 75});
    UsedBefore();
    WithFileSizeLimit(256 * 1024);
    ChildEnd e =
        Run("wait-items $cnr 2\n"
            "select-all $cnr\n"
            "click $write\n"
            "wait-text $status \"Can not write file *(DosWrite rc=112)\"\n"
            "wait-gone $dlg\n"
            "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.signal, 0) << Describe(e);
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    // The first track keeps what it holds, up to the limit, under its name,
    // and claims only that: the part of the track read before the failure.
    fs::path first = out / "01 - Audio - Track  1.WAV";
    std::vector<uint8_t> b = ReadBytes(first);
    ASSERT_EQ(b.size(), 256u * 1024) << first;
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    EXPECT_EQ(Le32(b, 40), b.size() - 44);
    const std::vector<uint8_t> pcm = disc.Pcm(0);
    EXPECT_TRUE(std::equal(b.begin() + 44, b.end(), pcm.begin()));
    ExpectWholeWav(out / "02 - Audio - Track  2.WAV", disc.Pcm(1));
    EXPECT_EQ(FilesIn(out),
              (std::vector<std::string>{"01 - Audio - Track  1.WAV", "02 - Audio - Track  2.WAV"}));
}

TEST_F(Platform, UnderAOneBlockFileSizeLimitTheSettingsSaveFailsAndLeavesTheProfileAsItWas) {
    Disc disc = MakeDisc("disc", {300});
    UsedBefore();
    // A profile far past the limit, so that every save of it must fail.
    ProfileText("Notes", "Kept", std::string(4000, 'k'));
    std::vector<uint8_t> before = ReadBytes(dir / "RIPWELL.INI");
    WithFileSizeLimit(512);
    // The window moves, so the close has a changed position to store.
    ChildEnd e =
        Run("wait-items $cnr 1\n"
            "move $frame 140 90\n"
            "close $frame\n",
            ImageDrive(disc));
    EXPECT_EQ(e.signal, 0) << Describe(e);
    EXPECT_FALSE(e.hung) << Describe(e);
    EXPECT_NE(e.exitCode, kScriptFailed) << Describe(e);
    EXPECT_FALSE(fs::exists(dir / ".RIPWELL.INI.tmp"));
    EXPECT_TRUE(ReadBytes(dir / "RIPWELL.INI") == before) << "the profile changed";
}

TEST_F(Platform, WithStandardOutputABrokenPipeALookupAndTheExitComplete) {
    struct Case {
        const char* name;
        size_t extraLines;  // of about 60 bytes each in the entry: the trace grows by them
    } cases[] = {
        {"a trace past 4 KB, written during the lookup", 200},
        {"a small trace, written at the exit", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir = rwtest::FreshTestDir("e2e");
        out = dir / "out";
        fs::create_directories(out);
        Disc disc = MakeDisc("disc", {300, 450});
        UsedBefore();
        std::vector<std::string> lines = {"DTITLE=The Band / Piped Album", "TTITLE0=Upstream",
                                          "TTITLE1=Downstream"};
        for (size_t i = 0; i < c.extraLines; ++i)
            lines.push_back("EXTT1=" + std::string(50, char('a' + i % 26)) + " line " + std::to_string(i));
        Serve(disc, "rock", lines);
        WithBrokenStandardOutput();
        ChildEnd e =
            Run("wait-items $cnr 2\n"
                "click $search\n"
                "wait-item $cnr 0 \"Upstream\"\n"
                "wait-item $cnr 1 \"Downstream\"\n"
                "close $frame\n",
                ImageDrive(disc));
        EXPECT_EQ(e.signal, 0) << Describe(e);
        EXPECT_EQ(e.exitCode, 0) << Describe(e);
        EXPECT_EQ(FilesIn(dir / "cache"), std::vector<std::string>{CacheName(disc.DiscId())});
        server.reset();
    }
}

TEST_F(Platform, AFifoAtATracksFileNameEndsThatTrackAndTheJobGoesOnToItsCancel) {
    Disc disc = MakeDisc("disc", {300, 300, 600});
    UsedBefore();
    fs::path fifo = out / "01 - Audio - Track  1.WAV";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ChildEnd e =
        Run("wait-items $cnr 3\n"
            "select-all $cnr\n" +
                HoldIn(disc, 1) +
                "click $write\n"
                "wait-text $box-text \"File * exist, Overwrite it?\"\n"
                "answer msgbox yes\n"
                "wait-text $status \"Can not replace file *01 - Audio - Track  1.WAV, the old one is kept "
                "(rc=5)\"\n"
                "wait-text $song \"02 - *\"\n" +
                HoldIn(disc, 2) +
                "wait-text $song \"03 - *\"\n"
                "wait-text $sectors \"*/600\"\n" +
                CancelAtTheHold() +
                "wait-gone $dlg\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    // The Yes let the track replace a file; a FIFO is none, and no track
    // the program wrote: it stays as it was, and nothing was written into
    // it (nobody ever read from it, so nothing could be). The track that
    // could not take its name left nothing behind.
    EXPECT_TRUE(IsFifo(fifo));
    ExpectWholeWav(out / "02 - Audio - Track  2.WAV", disc.Pcm(1));
    std::vector<std::string> files = FilesIn(out);
    files.erase(std::remove(files.begin(), files.end(), "03 - Audio - Track  3.WAV"), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"01 - Audio - Track  1.WAV", "02 - Audio - Track  2.WAV"}));
    EXPECT_FALSE(fs::exists(out / "03 - Audio - Track  3.WAV") &&
                 fs::file_size(out / "03 - Audio - Track  3.WAV") >= 44 + disc.Pcm(2).size());
}

TEST_F(Platform, AFifoAtTheCachesTemporaryNameLeavesTheLookupToFinish) {
    Disc disc = MakeDisc("disc", {300, 450});
    UsedBefore();
    Serve(disc, "rock", {"DTITLE=The Band / Some Album", "TTITLE0=First Song", "TTITLE1=Second Song"});
    fs::path fifo = dir / "cache" / (CacheName(disc.DiscId()) + ".new");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ChildEnd e =
        Run("wait-items $cnr 2\n"
            "click $search\n"
            "wait-item $cnr 0 \"First Song\"\n"
            "wait-item $cnr 1 \"Second Song\"\n"
            "wait-text $artist \"The Band\"\n"
            "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    // The stale FIFO went; the entry was cached in a file created new.
    EXPECT_EQ(FilesIn(dir / "cache"), std::vector<std::string>{CacheName(disc.DiscId())});
    EXPECT_FALSE(IsFifo(dir / "cache" / CacheName(disc.DiscId())));
}

}  // namespace
}  // namespace e2e
