// The grabbing engine when the disc in the drive is no longer the one the
// track list was read from (changed before a track's file is made, or in
// the middle of a track), and a Cancel while a burst is being retried.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "writer_fixture.h"

using namespace wtest;

namespace {

const std::string kChanged =
    "The disc in drive E: was changed: writing stopped. Rescan the disc to write from it";

struct ChangeCase {
    const char* name;
    std::function<void()> change;
    bool sameDisc;
};

TEST_F(WriterTest, AnotherDiscBeforeATrackWritesNothingFromItAndSaysSo) {
    const std::string listed = MakeDisc(Disc({Pattern(60), Pattern(40)}), "listed.cue");
    const std::string other = MakeDisc(Disc({Pattern(45), Pattern(55)}), "other.cue");
    const ChangeCase cases[] = {
        {"another disc loaded", [&] { EXPECT_EQ(os2::cdrom::MountImage('E', other), ""); }, false},
        {"taken out, then another put in",
         [&] {
             EXPECT_TRUE(os2::cdrom::RemoveDisc('E'));
             EXPECT_EQ(os2::cdrom::MountImage('E', other), "");
         },
         false},
        // Someone asked the drive since, so it no longer answers that the
        // disc changed: only the table shows it.
        {"another disc, its change told to another request",
         [&] {
             EXPECT_EQ(os2::cdrom::MountImage('E', other), "");
             ULONG size = 0;
             EXPECT_EQ(_CduGetVolumeSize(0, &size), 0);
         },
         false},
        {"the same disc loaded again", [&] { EXPECT_EQ(os2::cdrom::MountImage('E', listed), ""); }, true},
    };
    answers_["File Exist"] = MBID_YES;
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_seen = Seen{};
        ASSERT_EQ(os2::cdrom::ConfigureDrives("image:" + listed), "");
        ASSERT_EQ(_CduInit(), 0);
        ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
        const CdTrackNode* node = Track(1);
        const std::vector<BYTE> audio = ImageFrames(node->startFrame, node->endFrame);
        std::ofstream(OutFile("kept.RAW")) << "precious";
        c.change();

        CduResult rc = Grab(1, GRAB_FORMAT_RAW, "kept");
        if (c.sameDisc) {
            EXPECT_EQ(rc, 0) << AllStatus();
            EXPECT_TRUE(ReadBytes(OutFile("kept.RAW")) == audio);
            EXPECT_TRUE(g_seen.status.empty()) << AllStatus();
        } else {
            EXPECT_EQ(rc, ERR_CDU_DISC_CHANGED);
            EXPECT_EQ(ReadBytes(OutFile("kept.RAW")),
                      (std::vector<BYTE>{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
            EXPECT_EQ(g_seen.status, std::vector<std::string>{kChanged});
            EXPECT_TRUE(g_seen.progress.empty());
            // Nor does a track without a file make one.
            g_seen = Seen{};
            EXPECT_EQ(Grab(0, GRAB_FORMAT_WAV, "new"), ERR_CDU_DISC_CHANGED);
            EXPECT_FALSE(fs::exists(OutFile("new.WAV")));
            EXPECT_EQ(g_seen.status, std::vector<std::string>{kChanged});
            EXPECT_TRUE(g_seen.boxes.empty());
        }
        EXPECT_FALSE(os2::cdrom::QueryCounters('E')->doorLocked) << "the drive is released";
        _CduTerminate();
    }
}

// Puts g_mountDisc into the drive once the grab has read this many sectors.
std::atomic<ULONG> g_mountAt{0};
std::string g_mountDisc;
std::atomic<bool> g_mounted{false};
LONG MountingCallback(HWND, const GrabProgress* p) {
    if (p->done >= g_mountAt && !g_mounted.exchange(true)) {
        EXPECT_EQ(os2::cdrom::MountImage('E', g_mountDisc), "");
    }
    return 0;
}

TEST_F(WriterTest, AnotherDiscInTheMiddleOfATrackEndsItWithTheFirstDiscsSectorsOnly) {
    const std::string listed = MakeDisc(Disc({Pattern(100)}), "listed.cue");
    const std::string other = MakeDisc(Disc({Pattern(30), Pattern(70)}), "other.cue");
    answers_["Fatal Error"] = MBID_OK;
    for (bool sameDisc : {false, true}) {
        SCOPED_TRACE(sameDisc ? "the same disc again" : "another disc");
        g_seen = Seen{};
        ASSERT_EQ(os2::cdrom::ConfigureDrives("image:" + listed), "");
        ASSERT_EQ(_CduInit(), 0);
        ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
        const CdTrackNode* node = Track(0);
        // Before the third burst, which the drive then answers with
        // uncertain media.
        g_mountAt = 54;
        g_mountDisc = sameDisc ? listed : other;
        g_mounted = false;
        const std::string name = sameDisc ? "same" : "spliced";
        CduResult rc = Grab(0, GRAB_FORMAT_WAV, name, 0, nullptr, MountingCallback);
        ASSERT_TRUE(g_mounted);

        const ULONG sectors = sameDisc ? 100 : 54;
        const std::vector<BYTE> audio = ImageFrames(node->startFrame, node->startFrame + sectors);
        std::vector<BYTE> wav = ReadBytes(OutFile(name + ".WAV"));
        ASSERT_EQ(wav.size(), WAV_HEADER_SIZE + audio.size());
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), wav.begin() + WAV_HEADER_SIZE));
        WavHeader h;
        std::memcpy(&h, wav.data(), sizeof h);
        EXPECT_EQ(h.dataSize, audio.size());
        if (sameDisc) {
            EXPECT_EQ(rc, 0);
            EXPECT_TRUE(g_seen.boxes.empty());
            EXPECT_TRUE(g_seen.status.empty()) << AllStatus();
        } else {
            EXPECT_EQ(rc, ERR_CDU_DISC_CHANGED);
            ASSERT_EQ(g_seen.boxes.size(), 1u);
            EXPECT_EQ(
                g_seen.boxes[0].text,
                "Fatal error on your CD-ROM (RIPWELL CD IMAGE DRIVE 1.0)\nDescription\nUncertain media.");
            ASSERT_FALSE(g_seen.status.empty());
            EXPECT_EQ(g_seen.status.back(), kChanged);
        }
        _CduTerminate();
    }
}

// Cancels the grab from its callback before the burst at this sector.
std::atomic<ULONG> g_cancelAt{0};
LONG CancellingCallback(HWND, const GrabProgress* p) {
    if (p->done >= g_cancelAt) AbortWriteFlag = 1;
    return 0;
}

TEST_F(WriterTest, CancelEndsTheRetriesOfABurstAtTheirNextWaitAndShowsNoBox) {
    // Up to 999 reads of a burst with 300 ms before each retry: minutes
    // when waited out.
    struct Case {
        const char* name;
        bool fromTheCallback;  // else from another thread, once the retries run
    } cases[] = {{"Cancel just before the burst", true}, {"Cancel while the burst is retried", false}};
    answers_["Fatal Error"] = MBID_OK;
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_seen = Seen{};
        AbortWriteFlag = 0;
        LoadDisc(Disc({Pattern(100)}));
        SetNumber(SK_ADVANCED_SECRETRY, 999);
        SetNumber(SK_ADVANCED_SPINDELAY, 300);
        // HSG sector 30 lies in the second burst and is never found.
        ASSERT_TRUE(os2::cdrom::InjectReadFault('E', {30, 30, 8, 0}));
        const CdTrackNode* node = Track(0);
        g_cancelAt = c.fromTheCallback ? 27 : 1000;
        std::thread canceller;
        if (!c.fromTheCallback) {
            canceller = std::thread([] {
                while (os2::cdrom::QueryCounters('E')->failedReads < 3)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                AbortWriteFlag = 1;
            });
        }
        const std::string name = "cancelled" + std::to_string(++i);
        CduResult rc = Grab(0, GRAB_FORMAT_WAV, name, 0, nullptr, CancellingCallback);
        if (canceller.joinable()) canceller.join();

        EXPECT_EQ(rc, ERR_CDU_CANCELLED);
        EXPECT_TRUE(g_seen.boxes.empty());
        EXPECT_TRUE(g_seen.status.empty()) << AllStatus();
        os2::cdrom::DriveCounters counters = *os2::cdrom::QueryCounters('E');
        if (c.fromTheCallback) {
            // The first wait after the failed read ends the retries: no
            // seek, no second read.
            EXPECT_EQ(counters.failedReads, 1u);
            EXPECT_EQ(counters.seeks, 0u);
        } else {
            EXPECT_LT(counters.failedReads, 10u);
        }
        const std::vector<BYTE> audio = ImageFrames(node->startFrame, node->startFrame + 27);
        std::vector<BYTE> wav = ReadBytes(OutFile(name + ".WAV"));
        ASSERT_EQ(wav.size(), WAV_HEADER_SIZE + audio.size());
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), wav.begin() + WAV_HEADER_SIZE));
        _CduTerminate();
    }
}

}  // namespace
