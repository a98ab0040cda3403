// Writing tracks from the main window: the selection as WAV (read back by
// sox) and as MP3 through LAME.DLL (decoded by mpg123, its tag read by
// mutagen), "Write this track" on the first track, the subdirectory of
// "CreateDirs", Enter on the list, Cancel during the second of three
// tracks, and a drag of two tracks dropped on a directory.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

#include "cddb/cddblookup.h"
#include "shell/writedlg.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

class WriteTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        UsedBefore();
        // The encoder keeps the test's own priority: at the idle class, the
        // program's default, a loaded machine starves it.
        SetNumber(SK_ADVANCED_ENCCLASS, 0);
    }

    // The disc of most tests: four pattern tracks of 10, 12, 8 and 6 seconds.
    const DiscSpec disc_ = Disc({Pattern(750), Pattern(900), Pattern(600), Pattern(450)});

    static std::string Name(size_t index, const char* ext) {
        char text[64];
        std::snprintf(text, sizeof text, "%02zu - Audio - Track  %zu.%s", index + 1, index + 1, ext);
        return text;
    }
    fs::path Out(size_t index, const char* ext = "WAV") const { return out_ / Name(index, ext); }

    // The files in the output directory (recursively), by relative name.
    std::set<std::string> OutFiles() const {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(out_))
            if (e.is_regular_file() && e.path().extension() != ".raw")
                names.insert(fs::relative(e.path(), out_).string());
        return names;
    }

    // The PCM of a WAV file as sox reads it.
    static std::vector<uint8_t> SoxPcm(const fs::path& wav) {
        fs::path raw = wav;
        raw += ".raw";
        ToolResult r = RunTool("sox " + Quoted(wav) + " -t raw -e signed -b 16 -c 2 -r 44100 " + Quoted(raw));
        EXPECT_EQ(r.status, 0) << r.output;
        std::vector<uint8_t> pcm = ReadBytes(raw);
        fs::remove(raw);
        return pcm;
    }

    // Starts a write of the selection with the toolbar's button and waits
    // until it has written the files given.
    void WriteSelection(const std::vector<fs::path>& files) {
        ASSERT_TRUE(pmtest::Click(ToolbarButton(CMD_WRITE_SELECTED)));
        WaitForWriting(files);
    }
    // The writing has ended when its files are there and the dialog is not
    // (it ends only after the last writer thread has).
    static void WaitForWriting(const std::vector<fs::path>& files) {
        EXPECT_TRUE(pmtest::WaitUntil([&] {
            for (const auto& f : files)
                if (!fs::exists(f)) return false;
            return FindDialog(IDD_WRITING) == 0 && pmtest::Info(Frame()).reachable;
        })) << pmtest::Tree();
    }
};

// Three selected tracks become three WAV files named by the pattern, each
// holding exactly the track's audio.
TEST_F(WriteTest, TheSelectionIsWrittenAsWav) {
    UseDisc(disc_);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(4));
    SelectTracks({0, 1, 3});
    WriteSelection({Out(0), Out(1), Out(3)});
    EXPECT_EQ(OutFiles(), (std::set<std::string>{Name(0, "WAV"), Name(1, "WAV"), Name(3, "WAV")}));
    for (size_t i : {0u, 1u, 3u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SoxPcm(Out(i)), TrackPcm(disc_, i));
    }
    EXPECT_EQ(Text(SK_GENERAL_FORMAT), "WAV") << "the output type is stored before the write";
    EXPECT_EQ(CloseProgram(), 0);
}

// MP3 through the project's plug-in: files that decode to the track's
// length and carry the ID3v1 tag of the track, the fields and the genre.
TEST_F(WriteTest, TheSelectionIsWrittenAsMp3WithItsTag) {
    ToolResult mutagen = RunTool("/usr/bin/python3 -c 'import mutagen'");
    ASSERT_EQ(mutagen.status, 0) << "python3 with mutagen is needed";
    SetText(SK_MP3_PLUGIN, rwtest::Os2PathOf(fs::path(LAME_PLUGIN_FILE)));
    SetString(SK_GENERAL_FORMAT, "MP3");
    SetString(SK_GENERAL_BITRATE, "128");
    UseDisc(disc_);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(4));
    ASSERT_EQ(pmtest::Text(ToolbarButton(IDW_FORMAT_BUTTON)), "MP3");
    ASSERT_TRUE(pmtest::Type(Child(IDW_ARTIST), "Some Band"));
    ASSERT_TRUE(pmtest::Type(Child(IDW_DISC_TITLE), "Some Album"));
    WinPostMsg(Client(), WM_CDDB_CATEGORY, strdup("jazz"), nullptr);
    ASSERT_TRUE(pmtest::WaitUntil(
        [&] { return pmtest::Control<pmtest::ComboBoxSnapshot>(Child(IDW_GENRE))->selected == 8; }));
    SelectTracks({1, 2});
    WriteSelection({Out(1, "MP3"), Out(2, "MP3")});
    EXPECT_EQ(OutFiles(), (std::set<std::string>{Name(1, "MP3"), Name(2, "MP3")}));
    const char* script =
        "import sys\n"
        "from mutagen.id3 import ParseID3v1\n"
        "f = ParseID3v1(open(sys.argv[1], 'rb').read()[-128:])\n"
        "print(f['TIT2'].text[0] + '|' + f['TPE1'].text[0] + '|' + f['TALB'].text[0] + '|' + "
        "f['TCON'].genres[0])\n";
    std::ofstream(dir_ / "tag.py") << script;
    for (size_t i : {1u, 2u}) {
        SCOPED_TRACE(i);
        fs::path wav = dir_ / "decoded.wav";
        ToolResult decode = RunTool("mpg123 -q -w " + Quoted(wav) + " " + Quoted(Out(i, "MP3")));
        ASSERT_EQ(decode.status, 0) << decode.output;
        ToolResult samples = RunTool("sox --i -s " + Quoted(wav));
        // The decoder cannot trim the encoder's delay without a VBR header:
        // the length is the track's within a tenth of a second.
        long want = long(disc_.tracks[i].frames) * 588;
        EXPECT_NEAR(std::strtol(samples.output.c_str(), nullptr, 10), want, 4410) << samples.output;
        ToolResult tag = RunTool("/usr/bin/python3 " + Quoted(dir_ / "tag.py") + " " + Quoted(Out(i, "MP3")));
        EXPECT_EQ(tag.output, "Audio - Track  " + std::to_string(i + 1) + "|Some Band|Some Album|Jazz\n");
    }
    EXPECT_EQ(CloseProgram(), 0);
}

// "Write this track" writes its one track, also the first of the disc,
// whatever else is selected; Enter on a record writes the selection, and
// Enter where no record is writes nothing.
TEST_F(WriteTest, OneTrackTheSelectionAndNothing) {
    UseDisc(disc_);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(4));
    SelectTracks({1, 2, 3});
    ASSERT_TRUE(pmtest::ContextMenuOnRecord(Tracks(), Record(0)));
    HWND menu = PopupMenu();
    ASSERT_TRUE(pmtest::ChooseMenuItem(menu, CMD_WRITE_TRACK));
    WaitForWriting({Out(0)});
    EXPECT_EQ(OutFiles(), (std::set<std::string>{Name(0, "WAV")}));
    EXPECT_EQ(SoxPcm(Out(0)), TrackPcm(disc_, 0));

    fs::remove(Out(0));
    ASSERT_TRUE(pmtest::DoubleClickRecord(Tracks(), Record(2)));  // its first click selects it alone
    WaitForWriting({Out(2)});
    EXPECT_EQ(OutFiles(), (std::set<std::string>{Name(2, "WAV")}));

    auto list = TrackList();
    LONG below = list.records.back().rect.yBottom - 20;
    ASSERT_TRUE(pmtest::DoubleClickAt(Tracks(), 200, below > 0 ? below : 5));
    HWND box = pmtest::WaitForMessageBox("Warning");
    ASSERT_NE(box, 0u) << pmtest::Tree();
    EXPECT_NE(pmtest::Tree(box).find("Nothing is selected"), std::string::npos);
    ASSERT_TRUE(pmtest::AnswerMessageBox(box, MBID_OK));
    EXPECT_TRUE(pmtest::WaitForGone(box));
    EXPECT_EQ(OutFiles(), (std::set<std::string>{Name(2, "WAV")}));
    EXPECT_EQ(CloseProgram(), 0);
}

// "CreateDirs" 1 writes into the subdirectory named by "DirPattern", made
// when missing; with any other value the files go into the directory.
TEST_F(WriteTest, TheDiscsSubdirectory) {
    UseDisc(disc_);
    SetText(SK_FILES_DIRECTORY, Os2Out() + "\\");
    SetText(SK_FILES_DIRPATTERN, "%a - %t");
    SetNumber(SK_FILES_CREATEDIRS, 1);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(4));
    ASSERT_TRUE(pmtest::Type(Child(IDW_ARTIST), "Band"));
    SelectTracks({3});
    WriteSelection({out_ / "Band - Unknown" / Name(3, "WAV")});
    // No artist typed into the title: "Unknown" takes its place.
    EXPECT_EQ(OutFiles(), (std::set<std::string>{"Band - Unknown/" + Name(3, "WAV")}));

    SetNumber(SK_FILES_CREATEDIRS, 2);
    WriteSelection({Out(3)});
    EXPECT_EQ(OutFiles(), (std::set<std::string>{"Band - Unknown/" + Name(3, "WAV"), Name(3, "WAV")}));
    EXPECT_EQ(CloseProgram(), 0);
}

// Cancel while the second of three tracks is read: the first file is whole,
// the second a WAV that claims only what it holds, the third never begun.
TEST_F(WriteTest, CancelStopsTheSecondTrackAndNeverStartsTheThird) {
    os2::kernel::ClockUseVirtual(0, 1781524800);
    UseDisc(disc_, "?slow=5");
    Start();
    ASSERT_TRUE(AdvanceUntil([&] { return WaitForMain(0ms) != 0 && TrackList().records.size() == 4; }));
    SelectTracks({0, 1, 3});
    ASSERT_TRUE(pmtest::Click(ToolbarButton(CMD_WRITE_SELECTED)));
    HWND dialog = 0;
    const std::string second = Name(1, "WAV").substr(0, Name(1, "WAV").size() - 4);
    ASSERT_TRUE(AdvanceUntil(
        [&] {
            dialog = FindDialog(IDD_WRITING);
            if (!dialog) return false;
            std::string sector = pmtest::Text(WinWindowFromID(dialog, IDC_WRITE_SECTOR));
            // Some of the second track's 900 sectors are read.
            return pmtest::Text(WinWindowFromID(dialog, IDC_WRITE_SONG)) == second &&
                   sector.ends_with("/900") && sector.rfind("0/", 0) != 0;
        },
        5))
        << pmtest::Tree();
    ASSERT_TRUE(pmtest::ClickId(dialog, DID_CANCEL));
    ASSERT_TRUE(AdvanceUntil([&] { return !WinIsWindow(0, dialog); }));
    os2::kernel::ClockUseReal();

    EXPECT_EQ(SoxPcm(Out(0)), TrackPcm(disc_, 0));
    ASSERT_TRUE(fs::exists(Out(1)));
    std::vector<uint8_t> partial = ReadBytes(Out(1));
    ASSERT_GE(partial.size(), 44u);
    uint32_t dataSize = 0;
    std::memcpy(&dataSize, partial.data() + 40, 4);
    EXPECT_EQ(dataSize, partial.size() - 44) << "the header claims what the file holds";
    EXPECT_LT(dataSize, disc_.tracks[1].frames * CDU_RAW_SECTOR);
    std::vector<uint8_t> pcm = SoxPcm(Out(1));
    std::vector<uint8_t> whole = TrackPcm(disc_, 1);
    ASSERT_EQ(pcm.size(), dataSize);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), whole.begin()));
    EXPECT_FALSE(fs::exists(Out(3)));
    EXPECT_EQ(CloseProgram(), 0);
}

// Two selected tracks dragged onto a directory: each is written there
// once, under the name the drag offered, with no question about a file
// that is already there.
TEST_F(WriteTest, ADropOfTwoDraggedTracksWritesEachOnce) {
    UseDisc(disc_);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(4));
    fs::path folder = dir_ / "folder";
    fs::create_directories(folder);
    SelectTracks({0, 2});
    ASSERT_TRUE(pmtest::DragRecord(Tracks(), Record(0)));
    HWND drag = pmtest::WaitForDrag();
    ASSERT_NE(drag, 0u) << pmtest::Tree();
    auto files = pmtest::Control<pmtest::DragSnapshot>(drag)->files;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].target, Name(0, "WAV"));
    EXPECT_EQ(files[1].target, Name(2, "WAV"));
    ASSERT_TRUE(pmtest::DropOnDirectory(drag, folder.string()));
    EXPECT_TRUE(pmtest::WaitForGone(drag)) << pmtest::Tree();
    WaitForWriting({folder / Name(0, "WAV"), folder / Name(2, "WAV")});
    EXPECT_EQ(pmtest::FindMessageBox(), 0u) << pmtest::Tree();
    EXPECT_EQ(SoxPcm(folder / Name(0, "WAV")), TrackPcm(disc_, 0));
    EXPECT_EQ(SoxPcm(folder / Name(2, "WAV")), TrackPcm(disc_, 2));
    size_t count = 0;
    for (const auto& e : fs::directory_iterator(folder)) count += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(OutFiles().empty()) << "the drop's folder, not the output directory";
    EXPECT_EQ(CloseProgram(), 0);
}

// The window hwndDragFiles names: it notes how each render was answered.
std::vector<ULONG> gRendered;
MRESULT DragStandInProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == DM_FILERENDERED) {
        gRendered.push_back(LONGFROMMP(mp2));
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Each file of a drag is rendered from its own track, and the drag hears
// "rendered" only when that track's file is in the directory: not after a
// failed read, not for a file the drag did not offer.
TEST_F(WriteTest, ARenderedFileIsAnsweredByWhatWasWritten) {
    UseDisc(disc_);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(4));
    SelectTracks({1, 2, 3});
    // What the drag's start stores for the writer.
    SetString(SK_GENERAL_FORMAT, "WAV");
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_TRUE(WinRegisterClass(hab, "ShellDragStandIn", DragStandInProc, 0, 0));
    HWND dragWindow =
        WinCreateWindow(HWND_OBJECT, "ShellDragStandIn", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(dragWindow, 0u);

    struct Case {
        const char* what;
        std::string offered;  // the drag's name of its one file (track 3, index 2)
        std::string asked;    // what the drop renders
        bool failRead;
        ULONG answer;
        bool written;
    };
    const std::string name = Name(2, "WAV");
    const Case cases[] = {
        {"the file offered", name, name, false, TRUE, true},
        {"a read that fails", name, name, true, FALSE, false},
        {"a file never offered", name, "stranger.WAV", false, FALSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gRendered.clear();
        fs::path folder = dir_ / "folder";
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (c.failRead) {
            ASSERT_TRUE(os2::cdrom::InjectReadFault('E', {1650 + 20, 1650 + 20, 8, 0}));
        }
        // The drag under way, as TrackCnrDragFiles leaves it while it runs.
        TrackDragFile file = {strdup(c.offered.c_str()), 2, 0};
        TrackDragFiles = {&file, 1};
        RENDERFILE render = {dragWindow, DrgAddStrHandle(c.asked.c_str()),
                             DrgAddStrHandle(rwtest::Os2PathOf(folder / c.asked).c_str()), FALSE, 0};
        std::thread answering;
        if (c.failRead) {
            answering = std::thread([] {
                HWND box = pmtest::WaitForMessageBox();
                if (box) pmtest::AnswerMessageBox(box, MBID_OK);
            });
        }
        EXPECT_EQ(LONGFROMMR(WinSendMsg(Client(), DM_RENDERFILE, &render, nullptr)), ULONG(FALSE));
        if (answering.joinable()) answering.join();
        TrackDragFiles = {nullptr, 0};
        std::free(file.name);
        DrgDeleteStrHandle(render.hstrSource);
        DrgDeleteStrHandle(render.hstrTarget);
        os2::cdrom::ClearFaults('E');
        EXPECT_EQ(gRendered, std::vector<ULONG>{c.answer});
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(folder)) files += e.is_regular_file() ? 1 : 0;
        if (c.written) {
            EXPECT_EQ(files, 1u);
            EXPECT_EQ(SoxPcm(folder / name), TrackPcm(disc_, 2)) << "only the track of the file";
        }
        if (!c.failRead && !c.written) {
            EXPECT_EQ(files, 0u);
        }
    }
    WinDestroyWindow(dragWindow);
    WinDestroyMsgQueue(hmq);
    EXPECT_EQ(CloseProgram(), 0);
}

}  // namespace
}  // namespace shelltest
