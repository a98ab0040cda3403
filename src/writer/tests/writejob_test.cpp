// The writer thread, started as the writing dialog starts it: the output
// type, bitrate and drive it reads, the progress it posts and the end
// message it always posts.
#include <gtest/gtest.h>

#include <cstring>

#include "os2/dosproc.h"
#include "os2/runtime.h"
#include "writer_fixture.h"

using namespace wtest;

namespace {

class WriteJobTest : public WriterTest {
  protected:
    // Starts the thread with the dialog's stack size, dispatches until the
    // end message has come and waits for the thread as the dialog does.
    void RunJob(WriteJobItem* item) {
        int tid = _beginthread(WriteJobThread, nullptr, 327680, item);
        ASSERT_GT(tid, 0);
        std::set<HWND> answered;
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (g_seen.trackDone == 0 && std::chrono::steady_clock::now() < guard) {
            Pump();
            AnswerBoxes(&answered);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(g_seen.trackDone, 1);
        TID t = TID(tid);
        EXPECT_EQ(DosWaitThread(&t, DCWW_WAIT), 0u);
        Pump();
        EXPECT_EQ(g_seen.trackDone, 1);
    }

    WriteJobItem Item(ULONG track, const char* name) {
        WriteJobItem item{};
        item.dialog = dialog_;
        std::snprintf(item.baseName, sizeof item.baseName, "%s", name);
        directory_ = Os2Out();
        item.directory = directory_.c_str();
        item.trackIndex = track;
        Id3ResetTag(&item.tag);
        std::strcpy(item.tag.title, "Job");
        Id3BuildTag(&item.tag);
        return item;
    }

    // Each case starts with nothing seen, no profile and nothing written.
    void FreshCase() {
        g_seen = Seen{};
        fs::remove(dir_ / INI_FILE_NAME);
        for (const auto& e : fs::directory_iterator(out_)) fs::remove(e.path());
    }
    // The names of the files written.
    std::vector<fs::path> OutFiles() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(out_)) files.push_back(e.path().filename());
        return files;
    }

    static ULONG Now() {
        ULONG s = 0;
        DosQuerySysInfo(QSV_TIME_LOW, QSV_TIME_LOW, &s, sizeof s);
        return s;
    }

    std::string directory_;
};

TEST_F(WriteJobTest, TheOutputTypeChoosesTheFileAndProgressComesBeforeEveryBurst) {
    struct Case {
        const char* name;
        const char* format;   // none: missing
        const char* bitrate;  // none: missing
        const char* file;     // none: nothing is written
        int bitrateAt9;       // what the test plug-in's plain form carried, -1: not MP3
    } cases[] = {
        {"WAV", "WAV", nullptr, "job.WAV", -1},
        {"RAW", "RAW", nullptr, "job.RAW", -1},
        {"MP3 at 192 kbps", "MP3", "192", "job.MP3", 192},
        {"MP3 with VBR", "MP3", "VBR", "job.MP3", 0},
        {"MP3 without a bitrate", "MP3", nullptr, "job.MP3", 0},
        {"no output type", nullptr, "128", nullptr, -1},
        {"an unknown output type", "OGG", "128", nullptr, -1},
    };
    LoadDisc(Disc({Pattern(100)}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase();
        TestPluginControl* plugin = UseTestPlugin();
        ASSERT_NE(plugin, nullptr);
        if (c.format) SetString(SK_GENERAL_FORMAT, c.format);
        if (c.bitrate) SetString(SK_GENERAL_BITRATE, c.bitrate);

        WriteJobItem item = Item(0, "job");
        const ULONG before = Now();
        RunJob(&item);
        const ULONG after = Now();

        std::vector<fs::path> files = OutFiles();
        if (!c.file) {
            EXPECT_TRUE(files.empty());
            EXPECT_TRUE(g_seen.progress.empty());
            EXPECT_EQ(g_seen.status, std::vector<std::string>{"Unknown output type"});
            continue;
        }
        EXPECT_EQ(files, std::vector<fs::path>{c.file});
        // 100 sectors in bursts of 27: four bursts, then the end.
        const ULONG want[] = {0, 27, 54, 81, 100};
        ASSERT_EQ(g_seen.progress.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(g_seen.progress[i].done, want[i]);
            EXPECT_EQ(g_seen.progress[i].total, 100u);
            EXPECT_EQ(g_seen.progress[i].startTime, g_seen.progress[0].startTime);
        }
        EXPECT_GE(g_seen.progress[0].startTime, before);
        EXPECT_LE(g_seen.progress[0].startTime, after);
        if (c.bitrateAt9 >= 0) {
            uint32_t bitrate;
            std::memcpy(&bitrate, plugin->lastConfig + 9, 4);
            EXPECT_EQ(bitrate, uint32_t(c.bitrateAt9));
            std::vector<BYTE> mp3 = ReadBytes(OutFile(c.file));
            ASSERT_GE(mp3.size(), ID3_BLOCK_SIZE);
            EXPECT_EQ(std::memcmp(mp3.data() + mp3.size() - ID3_BLOCK_SIZE, item.tag.block, ID3_BLOCK_SIZE),
                      0);
        }
        EXPECT_TRUE(g_seen.status.empty()) << AllStatus();
    }
}

// The output type the window showed comes with the item and goes before
// what the profile holds, also when the profile cannot be read at all.
TEST_F(WriteJobTest, TheWindowsOutputTypeGoesBeforeTheProfiles) {
    struct Case {
        const char* name;
        const char* stored;  // "General"/"Format"; none: the profile is damaged
        const char* shown;
        const char* bitrate;
        const char* file;
        int bitrateAt9;
    } cases[] = {
        {"RAW shown, WAV stored", "WAV", "RAW", "128", "job.RAW", -1},
        {"MP3 at 256 shown, RAW stored", "RAW", "MP3", "256", "job.MP3", 256},
        {"WAV shown, the profile damaged", nullptr, "WAV", "128", "job.WAV", -1},
    };
    LoadDisc(Disc({Pattern(30)}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshCase();
        TestPluginControl* plugin = UseTestPlugin();
        ASSERT_NE(plugin, nullptr);
        if (c.stored) {
            SetString(SK_GENERAL_FORMAT, c.stored);
            SetString(SK_GENERAL_BITRATE, "64");
        } else {
            std::ofstream(dir_ / INI_FILE_NAME, std::ios::binary) << std::string("\xFE\xFF\xFF\xFF", 4);
        }
        WriteJobItem item = Item(0, "job");
        item.format = c.shown;
        item.bitrate = c.bitrate;
        RunJob(&item);
        std::vector<fs::path> files = OutFiles();
        EXPECT_EQ(files, std::vector<fs::path>{c.file});
        if (c.bitrateAt9 >= 0) {
            uint32_t bitrate;
            std::memcpy(&bitrate, plugin->lastConfig + 9, 4);
            EXPECT_EQ(bitrate, uint32_t(c.bitrateAt9));
        }
        EXPECT_TRUE(g_seen.status.empty()) << AllStatus();
    }
}

TEST_F(WriteJobTest, TheStoredDriveIsUsedAsItStands) {
    LoadDisc(Disc({Pattern(30)}));
    SetString(SK_GENERAL_FORMAT, "WAV");
    SetNumber(SK_GENERAL_CDROM, -1);  // the page had no selection
    WriteJobItem item = Item(0, "job");
    RunJob(&item);
    EXPECT_EQ(g_seen.status,
              std::vector<std::string>{"Can not get inforation about CD-ROM (_CduGetCDROM rc=302)"});
    EXPECT_TRUE(g_seen.progress.empty());
    EXPECT_FALSE(fs::exists(OutFile("job.WAV")));
}

}  // namespace

namespace {

// The copy of a progress that no window takes is freed again (the leak
// checker of the sanitizer build sees it otherwise).
TEST_F(WriteJobTest, AProgressThatCannotBePostedIsNotKept) {
    const GrabProgress p = {1, 2, 3};
    EXPECT_EQ(WriteProgressCallback(0, &p), 0);
    WinDestroyWindow(dialog_);
    EXPECT_EQ(WriteProgressCallback(dialog_, &p), 0);
    dialog_ = 0;
    Pump();
    EXPECT_TRUE(g_seen.progress.empty());
}

}  // namespace
