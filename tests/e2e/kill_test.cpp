// A program killed while it writes a track (SIGKILL, SIGTERM, SIGINT):
// whatever is under a track's name afterwards is a whole file, the file a
// re-rip was replacing stays as it was, and the next write into the
// directory takes away what the killed one left. A re-rip that fails keeps
// the good copy too. And two copies of the program that write into one
// directory at the same time each keep to their own file.
#include <signal.h>

#include "e2e.h"

namespace e2e {
namespace {

// The names in a directory of the writer's pattern, "RIPWELL.<pid>.$$$":
// a track being written, or what a killed writer left.
std::vector<std::string> WritersTemporaries(const fs::path& d) {
    const std::string prefix = "RIPWELL.", suffix = ".$$$";
    std::vector<std::string> names;
    for (const std::string& name : FilesIn(d)) {
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string pid = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (pid.find_first_not_of("0123456789") == std::string::npos) names.push_back(name);
    }
    return names;
}

class Killed : public E2eTest {
  protected:
    // The track's file as the writer names it with "%n - %s".
    static std::string TrackFile(size_t index) {
        return "0" + std::to_string(index + 1) + " - Audio - Track  " + std::to_string(index + 1) + ".WAV";
    }

    // Writes track 1, with the drive's reads held a third into it; once
    // some of it is written it says so, and the test kills the program then.
    // With replace set the file is there and the overwrite question is
    // answered Yes.
    static std::string WriteUntilMidTrack(const Disc& disc, bool replace) {
        return "wait-items $cnr " + std::to_string(disc.frames.size()) +
               "\n"
               "select $cnr 0\n" +
               HoldIn(disc, 0, disc.frames[0] / 3) + "click $write\n" +
               (replace ? "wait-text $box-text \"File * exist, Overwrite it?\"\n"
                          "answer msgbox yes\n"
                        : "") +
               // Past the first pieces the writer puts into the file.
               "wait-text $sectors \"???*/" + std::to_string(disc.frames[0]) +
               "\"\n"
               "echo mid-track\n"
               "timeout 600\n"
               "wait-file never\n";
    }
};

TEST_F(Killed, MidTrackNoFileUnderATracksNameClaimsMoreThanItHoldsAndTheOldOneStays) {
    Disc disc = MakeDisc("disc", {3000, 300});
    UsedBefore();
    // The good copy of track 1, written whole.
    const fs::path track = out / TrackFile(0);
    ChildEnd first =
        Run("wait-items $cnr 2\n"
            "select $cnr 0\n"
            "click $write\n"
            "wait-file \"" +
                track.string() +
                "\"\n"
                "wait-gone $dlg\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(first.exitCode, 0) << Describe(first);
    ExpectWholeWav(track, disc.Pcm(0));
    const std::vector<uint8_t> good = ReadBytes(track);

    const struct {
        const char* name;
        int sig;
    } signals[] = {{"SIGKILL", SIGKILL}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    int run = 0;
    for (const auto& s : signals) {
        for (bool replace : {false, true}) {
            SCOPED_TRACE(std::string(s.name) + (replace ? ", replacing the good copy" : ", a new file"));
            for (const std::string& left : WritersTemporaries(out)) fs::remove(out / left);
            fs::remove(track);
            if (replace)
                std::ofstream(track, std::ios::binary)
                    .write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
            auto child =
                Start(WriteUntilMidTrack(disc, replace), ImageDrive(disc), "killed" + std::to_string(++run));
            // Until the script says so, or fails (a step's failure is a
            // line of its own on standard error).
            const auto until = std::chrono::steady_clock::now() + kGuard;
            std::string said;
            while ((said = child->ErrSoFar()).find("script: ") == std::string::npos &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_NE(said.find("script: mid-track"), std::string::npos) << said;
            ASSERT_TRUE(child->Signal(s.sig));
            ChildEnd e = child->Wait(kGuard);
            EXPECT_EQ(e.signal, s.sig) << Describe(e);

            // The kill came in the middle of the track: what the writer
            // held, under its own name, is a part of it whose header still
            // claims the whole.
            const std::vector<std::string> temps = WritersTemporaries(out);
            ASSERT_EQ(temps.size(), 1u) << FilesIn(out).size() << " files";
            std::vector<uint8_t> held = ReadBytes(out / temps[0]);
            ASSERT_GT(held.size(), 44u);
            EXPECT_LT(held.size(), 44 + disc.Pcm(0).size());
            EXPECT_EQ(Le32(held, 40), disc.Pcm(0).size());
            // Under the track's name: the good copy, or nothing.
            EXPECT_EQ(FilesIn(out), replace ? (std::vector<std::string>{TrackFile(0), temps[0]})
                                            : (std::vector<std::string>{temps[0]}));
            if (replace) {
                EXPECT_TRUE(ReadBytes(track) == good);
            }
        }
    }

    // A re-rip that fails on a read error keeps the good copy, and the
    // write takes away what the killed one left: its process runs no more.
    ProfileNumber("Advanced", "SecRetry", 0);
    ChildEnd failed =
        Run("wait-items $cnr 2\n"
            "select $cnr 0\n"
            "click $write\n"
            "wait-text $box-text \"File * exist, Overwrite it?\"\n"
            "answer msgbox yes\n"
            "wait-text $box-text \"Fatal error on your CD-ROM*\"\n"
            "answer msgbox ok\n"
            "wait-gone $dlg\n"
            "wait-text $status \"Fatal error. Drive * can not grabs the sectors\"\n"
            "close $frame\n",
            ImageDrive(disc, "fail=1500-1500:8:0"), "rerip");
    ASSERT_EQ(failed.exitCode, 0) << Describe(failed);
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{TrackFile(0)});
    EXPECT_TRUE(ReadBytes(track) == good);
    ExpectWholeWav(track, disc.Pcm(0));
}

// Two copies of the program (started with runtime directories of their
// own, as two users' are) write tracks into one directory at the same
// time. The first is stopped in the middle of its track while the second
// writes its own from start to end; then the first goes on. Each name of
// the writer's is its process's: the second leaves the first's file alone,
// and both end with whole files.
TEST_F(Killed, TwoCopiesWritingIntoOneDirectoryAtOnceBothEndWithWholeFiles) {
    Disc disc = MakeDisc("disc", {3000, 300});
    UsedBefore();
    const fs::path go = dir / "go";
    auto first = Start(
        "wait-items $cnr 2\n"
        "select $cnr 0\n" +
            HoldIn(disc, 0, 1000) +
            "click $write\n"
            "wait-text $sectors \"??*/3000\"\n"
            "echo mid-track\n"
            "timeout 600\n"
            "wait-file \"" +
            go.string() +
            "\"\n"
            "release E:\n"
            "wait-gone $dlg\n"
            "close $frame\n",
        ImageDrive(disc), "first");
    const auto until = std::chrono::steady_clock::now() + kGuard;
    std::string said;
    while ((said = first->ErrSoFar()).find("script: ") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(said.find("script: mid-track"), std::string::npos) << said;
    ASSERT_TRUE(first->Signal(SIGSTOP));
    // The first holds a part of its track under its own name, and nothing
    // under the track's.
    const std::vector<std::string> held = WritersTemporaries(out);
    ASSERT_EQ(held.size(), 1u) << FilesIn(out).size() << " files";
    const std::vector<uint8_t> part = ReadBytes(out / held[0]);
    ASSERT_LT(part.size(), 44 + disc.Pcm(0).size()) << "the first copy ended its track before it was stopped";

    fs::create_directories(dir / "second-runtime");
    startThrough = {"/usr/bin/env", "XDG_RUNTIME_DIR=" + (dir / "second-runtime").string()};
    ChildEnd second =
        Run("wait-items $cnr 2\n"
            "select $cnr 1\n"
            "click $write\n"
            "wait-file \"" +
                (out / TrackFile(1)).string() +
                "\"\n"
                "wait-gone $dlg\n"
                "close $frame\n",
            ImageDrive(disc), "second");
    startThrough.clear();
    EXPECT_EQ(second.exitCode, 0) << Describe(second);
    ExpectWholeWav(out / TrackFile(1), disc.Pcm(1));
    // The first's file is still there.
    EXPECT_EQ(FilesIn(out), (std::vector<std::string>{TrackFile(1), held[0]}));

    std::ofstream(go) << "";
    ASSERT_TRUE(first->Signal(SIGCONT));
    ChildEnd e = first->Wait(kGuard);
    EXPECT_EQ(e.exitCode, 0) << Describe(e);
    ExpectWholeWav(out / TrackFile(0), disc.Pcm(0));
    EXPECT_EQ(FilesIn(out), (std::vector<std::string>{TrackFile(0), TrackFile(1)}));
}

}  // namespace
}  // namespace e2e
