// Where the engine writes a track and when the file takes the track's
// name: under the writer's own name in the same directory until the grab
// ends, so that a file under the track's name is always one the grab
// finished (or ended early and says so), and a replacement that does not
// come about leaves the old file as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "writer_fixture.h"

using namespace wtest;

namespace {

const std::vector<BYTE> kOld = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};

// What the callback saw of the output directory while the track was read,
// and what it does to it (on the writer thread).
struct Midway {
    fs::path dir;
    std::string name;       // the track's file
    ULONG at = 0;           // done count at which to look and act
    bool abort = false;     // then set the abort flag
    bool dropTemp = false;  // then remove the file being written
    bool looked = false;
    bool nameExisted = false;
    std::vector<BYTE> nameHeld;
    bool tempExisted = false;
    std::vector<std::string> files;
};
Midway g_midway;

Midway LookAt(const fs::path& dir, const std::string& name, ULONG at, bool abort = false,
              bool dropTemp = false) {
    Midway m;
    m.dir = dir;
    m.name = name;
    m.at = at;
    m.abort = abort;
    m.dropTemp = dropTemp;
    return m;
}

LONG LookingCallback(HWND, const GrabProgress* p) {
    Midway& m = g_midway;
    if (m.looked || p->done < m.at) return 0;
    m.looked = true;
    m.nameExisted = fs::exists(m.dir / m.name);
    if (m.nameExisted) m.nameHeld = ReadBytes(m.dir / m.name);
    m.tempExisted = fs::exists(m.dir / OwnTempName());
    for (const auto& e : fs::directory_iterator(m.dir)) m.files.push_back(e.path().filename().string());
    std::sort(m.files.begin(), m.files.end());
    if (m.dropTemp) fs::remove(m.dir / OwnTempName());
    if (m.abort) AbortWriteFlag = 1;
    return 0;
}

std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(WriterTest, ATrackTakesItsNameOnlyWhenItsGrabEnds) {
    LoadDisc(Disc({Pattern(100)}));
    const CdTrackNode* node = Track(0);
    const std::vector<BYTE> audio = ImageFrames(node->startFrame, node->endFrame);
    answers_["File Exist"] = MBID_YES;
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "a file of that name is replaced" : "a new file");
        g_seen = Seen{};
        fs::remove(OutFile("t.RAW"));
        if (existed) std::ofstream(OutFile("t.RAW"), std::ios::binary).write("precious", 8);
        g_midway = LookAt(out_, "t.RAW", 54);
        ASSERT_EQ(Grab(0, GRAB_FORMAT_RAW, "t", 0, nullptr, LookingCallback), 0) << AllStatus();
        ASSERT_TRUE(g_midway.looked);
        // Midway the track's name holds what it held before, and the track
        // is written beside it.
        EXPECT_EQ(g_midway.nameExisted, existed);
        if (existed) {
            EXPECT_EQ(g_midway.nameHeld, kOld);
        }
        EXPECT_TRUE(g_midway.tempExisted);
        EXPECT_EQ(g_midway.files, existed ? (std::vector<std::string>{OwnTempName(), "t.RAW"})
                                          : (std::vector<std::string>{OwnTempName()}));
        EXPECT_TRUE(ReadBytes(OutFile("t.RAW")) == audio);
        EXPECT_EQ(FilesIn(out_), std::vector<std::string>{"t.RAW"});
        EXPECT_TRUE(g_seen.status.empty()) << AllStatus();
    }
}

// A process that has ended and was waited for: no process runs under its
// id (until the system hands the id out again, which it does last).
PID EndedProcess() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<PID>(child);
}

std::string TempOf(PID pid) {
    return "RIPWELL." + std::to_string(pid) + ".$$$";
}

TEST_F(WriterTest, TheWritersOwnNameCarriesTheProcessId) {
    EXPECT_EQ(OwnTempName(), TempOf(static_cast<PID>(::getpid())));
    const struct {
        const char* name;
        PID owner;
    } names[] = {
        {"RIPWELL.1.$$$", 1},          {"RIPWELL.4294967295.$$$", 4294967295u},
        {"RIPWELL.4294967296.$$$", 0}, {"RIPWELL.12345678901.$$$", 0},
        {"RIPWELL.0.$$$", 0},          {"RIPWELL.0123.$$$", 0},
        {"RIPWELL.12a.$$$", 0},        {"RIPWELL.-12.$$$", 0},
        {"RIPWELL..$$$", 0},           {"RIPWELL.$$$", 0},
        {"RIPWELL.12.$$$.WAV", 0},     {"ripwell.12.$$$", 0},
        {"XRIPWELL.12.$$$", 0},
    };
    for (const auto& n : names) EXPECT_EQ(GrabTempOwner(n.name), n.owner) << n.name;
}

TEST_F(WriterTest, WhatAKilledGrabLeftGoesWithTheNextGrabIntoItsDirectory) {
    LoadDisc(Disc({Pattern(30)}));
    const fs::path other = dir_ / "other";
    fs::create_directories(other);
    const std::string ended = TempOf(EndedProcess());
    // The parent of the test runs, and so does the system's first process,
    // which is another user's unless the test runs as root.
    const std::string running = TempOf(static_cast<PID>(::getppid()));
    const std::string others = TempOf(1);
    for (const fs::path& d : {out_, other}) {
        // Left by a grab of this process's id, and of a process that ended.
        std::ofstream(d / OwnTempName()) << "RIFF left by a killed grab";
        std::ofstream(d / ended) << "RIFF left by a killed grab";
        // Being written by processes that run.
        std::ofstream(d / running) << "RIFF being written";
        std::ofstream(d / others) << "RIFF being written";
        // Names that only look like the writer's own stay.
        std::ofstream(d / "RIPWELL.$$$.WAV") << "a user's";
        std::ofstream(d / "RIPWELL.0123.$$$") << "a user's";
        std::ofstream(d / "X.$$$") << "a user's";
    }
    ASSERT_EQ(Grab(0, GRAB_FORMAT_WAV, "t"), 0) << AllStatus();
    std::vector<std::string> kept = {
        "RIPWELL.$$$.WAV", "RIPWELL.0123.$$$", "X.$$$", running, others, "t.WAV"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(FilesIn(out_), kept);
    const std::vector<BYTE> held = ReadBytes(out_ / running);
    EXPECT_EQ(std::string(held.begin(), held.end()), "RIFF being written");
    // Another directory is left alone.
    std::vector<std::string> untouched = {OwnTempName(),      ended,  running, others, "RIPWELL.$$$.WAV",
                                          "RIPWELL.0123.$$$", "X.$$$"};
    std::sort(untouched.begin(), untouched.end());
    EXPECT_EQ(FilesIn(other), untouched);

    // A directory of the writer's own name is no file of the writer's: the
    // grab says it cannot make its file.
    fs::create_directories(dir_ / "blocked" / OwnTempName());
    const std::string blocked = rwtest::Os2PathOf(dir_ / "blocked");
    g_seen = Seen{};
    CduResult rc = OnWriterThread(
        [&] { return GrabTrackWav(0, 0, blocked.c_str(), "t", WriteProgressCallback, dialog_); });
    EXPECT_EQ(rc, ERR_CDU_NO_DISC);
    EXPECT_EQ(g_seen.status, std::vector<std::string>{"Can not create file " + blocked + "\\t.WAV (rc=110)"});
    EXPECT_TRUE(fs::is_directory(dir_ / "blocked" / OwnTempName()));
    EXPECT_FALSE(fs::exists(dir_ / "blocked" / "t.WAV"));
}

TEST_F(WriterTest, AReplacementThatDoesNotComeAboutKeepsTheOldFile) {
    const std::string path = Os2Out() + "\\t.WAV";
    struct Case {
        const char* name;
        std::string drive;  // options of the image drive
        LONG secRetry;
        Midway midway;
        CduResult result;
        std::string status;  // the last status text
    } cases[] = {
        {"a read error",
         "?fail=60-60:8:0",
         0,
         {},
         8,
         "Fatal error. Drive RIPWELL CD IMAGE DRIVE 1.0 can not grabs the sectors"},
        {"a cancel", "", 20, LookAt(out_, "t.WAV", 27, true), ERR_CDU_CANCELLED,
         "File " + path + " exist. User canceled acction"},
        {"the file written is gone when it is to take the name", "", 20,
         LookAt(out_, "t.WAV", 27, false, true), CduResult(ERROR_FILE_NOT_FOUND),
         "Can not replace file " + path + ", the old one is kept (rc=2)"},
    };
    answers_["File Exist"] = MBID_YES;
    answers_["Fatal Error"] = MBID_OK;
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_seen = Seen{};
        AbortWriteFlag = 0;
        LoadDisc(Disc({Pattern(100)}), c.drive, "disc" + std::to_string(++i) + ".cue");
        SetNumber(SK_ADVANCED_SECRETRY, c.secRetry);
        std::ofstream(OutFile("t.WAV"), std::ios::binary).write("precious", 8);
        g_midway = c.midway;
        EXPECT_EQ(Grab(0, GRAB_FORMAT_WAV, "t", 0, nullptr, c.midway.at ? LookingCallback : nullptr),
                  c.result);
        EXPECT_EQ(ReadBytes(OutFile("t.WAV")), kOld);
        EXPECT_EQ(FilesIn(out_), std::vector<std::string>{"t.WAV"});
        ASSERT_FALSE(g_seen.status.empty());
        EXPECT_EQ(g_seen.status.back(), c.status) << AllStatus();
        _CduTerminate();
    }
}

// A grab that ends early into no file of that name keeps what it read
// under the track's name; one that wrote nothing, or not even a whole WAV
// header, leaves no file.
TEST_F(WriterTest, AFileThatHoldsNothingIsNotKept) {
    LoadDisc(Disc({Pattern(100)}), "?fail=0-0:8:0");
    SetNumber(SK_ADVANCED_SECRETRY, 0);
    answers_["Fatal Error"] = MBID_OK;
    for (ULONG format : {GRAB_FORMAT_WAV, GRAB_FORMAT_RAW}) {
        SCOPED_TRACE(format == GRAB_FORMAT_WAV ? "WAV" : "RAW");
        EXPECT_EQ(Grab(0, format, "none"), 8);
    }
    // The WAV header was written: a WAV of no audio, which says so.
    const std::vector<BYTE> wav = ReadBytes(OutFile("none.WAV"));
    ASSERT_EQ(wav.size(), WAV_HEADER_SIZE);
    WavHeader h;
    std::memcpy(&h, wav.data(), sizeof h);
    EXPECT_EQ(h.dataSize, 0u);
    EXPECT_EQ(h.riffSize, 36u);
    EXPECT_EQ(FilesIn(out_), std::vector<std::string>{"none.WAV"});
}

}  // namespace
