// What the main window does where the profile says nothing or cannot be
// read, and with what the user did not choose: a damaged profile is told
// once and writes follow the window; a missing output directory is the
// current one; a directory ending in a backslash takes its subdirectory
// with one; closing keeps a stored output type the window could not show;
// the writing dialog's figures start afresh with each track; a drag whose
// items cannot be read is told once per drag; a dragged track whose name is
// too long is refused alone, with the writer's text.
#include <gtest/gtest.h>

#include <cstring>

#include "cddb/cddblookup.h"
#include "shell/writedlg.h"
#include "shell_fixture.h"
#include "support/child.h"

namespace shelltest {
namespace {

const std::string kDamaged("\xFE\xFF\xFF\xFF\0\0\0\0\x14\0\0\0\0\0\0\0\0\0\0\0", 20);

class DefaultsTest : public ShellTest {
  protected:
    static std::string Name(size_t index, const char* ext = "WAV") {
        char text[64];
        std::snprintf(text, sizeof text, "%02zu - Audio - Track  %zu.%s", index + 1, index + 1, ext);
        return text;
    }
    // Writes the selection with the toolbar's button until the file is
    // there and the dialog has gone.
    static void WriteSelection(const fs::path& file) {
        ASSERT_TRUE(pmtest::Click(ToolbarButton(CMD_WRITE_SELECTED)));
        EXPECT_TRUE(pmtest::WaitUntil([&] {
            return fs::exists(file) && FindDialog(IDD_WRITING) == 0 && pmtest::Info(Frame()).reachable;
        })) << pmtest::Tree();
    }
    static std::string BoxText(HWND box) { return pmtest::Text(WinWindowFromID(box, 0xFFFE)); }
    // Closes the main window once it takes input again (a modal dialog
    // that has just ended gives it back a little later).
    std::optional<int> CloseWhenFree() {
        EXPECT_TRUE(pmtest::WaitUntil([] { return pmtest::Info(Frame()).reachable; })) << pmtest::Tree();
        return CloseProgram();
    }

    const DiscSpec disc_ = Disc({Pattern(300), Pattern(216), Pattern(216)});
};

TEST_F(DefaultsTest, ADamagedProfileIsToldOnceAndWritesTakeTheWindowsOutputType) {
    std::ofstream(dir_ / INI_FILE_NAME, std::ios::binary) << kDamaged;
    IniUnreadableTold = 0;
    UseDisc(disc_);
    Start();
    HWND box = pmtest::WaitForMessageBox("Warning");
    ASSERT_NE(box, 0u) << pmtest::Tree();
    EXPECT_EQ(BoxText(box), "Can not read RIPWELL.INI!\nSettings will not be kept.");
    EXPECT_EQ(pmtest::Info(box).owner, Frame());
    ASSERT_TRUE(pmtest::AnswerMessageBox(box, MBID_OK));
    // No first run: a notebook whose OK keeps nothing is not offered.
    ASSERT_NE(WaitForMain(), 0u);
    ASSERT_TRUE(WaitForTracks(3));
    EXPECT_EQ(FindDialog(IDD_SETTINGS), 0u);

    // Neither output type nor pattern nor directory can be read: WAV, as
    // the window shows, named by the track number, in the current
    // directory; and nothing more is said of the profile.
    SelectTracks({1});
    const fs::path root = "/02.WAV";
    const bool wasInRoot = fs::exists(root);
    WriteSelection(dir_ / "02.WAV");
    if (!wasInRoot && fs::exists(root)) {
        ADD_FAILURE() << "written into the root directory";
        fs::remove(root);
    }
    EXPECT_EQ(pmtest::FindMessageBox(), 0u) << pmtest::Tree();
    EXPECT_NE(StatusText(), "Unknown output type");
    std::vector<uint8_t> wav = ReadBytes(dir_ / "02.WAV");
    EXPECT_EQ(wav.size(), 44 + TrackPcm(disc_, 1).size());
    EXPECT_EQ(CloseWhenFree(), 0);
    EXPECT_EQ(rwtest::ReadWholeFile(dir_ / INI_FILE_NAME), kDamaged);
}

TEST_F(DefaultsTest, AMissingOutputDirectoryIsTheCurrentOne) {
    SetPosition(100, 50, 600, 450);
    SetText(SK_FILES_FILEPATTERN, "%n - %s");
    UseDisc(disc_);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(3));
    SelectTracks({0});
    const fs::path root = fs::path("/") / Name(0);
    const bool wasInRoot = fs::exists(root);
    WriteSelection(dir_ / Name(0));
    EXPECT_EQ(ReadBytes(dir_ / Name(0)).size(), 44 + TrackPcm(disc_, 0).size());
    if (!wasInRoot && fs::exists(root)) {
        ADD_FAILURE() << "written into the root directory";
        fs::remove(root);
    }
    EXPECT_EQ(CloseWhenFree(), 0);
}

TEST_F(DefaultsTest, ADirectoryEndingInABackslashTakesItsSubdirectoryWithOne) {
    SetPosition(100, 50, 600, 450);
    SetText(SK_FILES_FILEPATTERN, "%n - %s");
    SetText(SK_FILES_DIRECTORY, Os2Out() + "\\");
    SetText(SK_FILES_DIRPATTERN, "%a");
    SetNumber(SK_FILES_CREATEDIRS, 1);
    fs::create_directories(out_ / "Band");
    std::ofstream(out_ / "Band" / Name(0)) << "kept";
    UseDisc(disc_);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(3));
    ASSERT_TRUE(pmtest::Type(Child(IDW_ARTIST), "Band"));
    ASSERT_TRUE(pmtest::WaitForText(Child(IDW_ARTIST), "Band"));
    SelectTracks({0});
    ASSERT_TRUE(pmtest::Click(ToolbarButton(CMD_WRITE_SELECTED)));
    // The path the writer asks about is the one it writes.
    HWND box = pmtest::WaitForMessageBox("File Exist");
    ASSERT_NE(box, 0u) << pmtest::Tree();
    EXPECT_EQ(BoxText(box), "File " + Os2Out() + "\\Band\\" + Name(0) + " exist, Overwrite it?");
    ASSERT_TRUE(pmtest::AnswerMessageBox(box, MBID_NO));
    EXPECT_TRUE(pmtest::WaitUntil([] { return FindDialog(IDD_WRITING) == 0; }));
    EXPECT_EQ(rwtest::ReadWholeFile(out_ / "Band" / Name(0)), "kept");
    EXPECT_EQ(CloseWhenFree(), 0);
}

// "MP3" stored while no plug-in backs it: the window shows WAV, and closing
// keeps the stored choice; what the user chooses is kept, and only that.
TEST_F(DefaultsTest, ClosingKeepsOnlyWhatTheUserChose) {
    SetPosition(100, 50, 600, 450);
    SetString(SK_GENERAL_FORMAT, "MP3");
    SetString(SK_GENERAL_BITRATE, "192");
    struct Run {
        const char* what;
        std::function<void()> user;
        std::string format, bitrate;  // stored after the close
    } runs[] = {
        {"nothing chosen", [] {}, "MP3", "192"},
        {"a bitrate chosen", [] { Command(USHORT(CMD_BITRATE_BASE + 256)); }, "MP3", "256"},
        {"an output type chosen", [] { Command(CMD_FORMAT_RAW); }, "RAW", "256"},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        ASSERT_NE(StartAndWait(), 0u);
        EXPECT_TRUE(pmtest::WaitForText(ToolbarButton(IDW_FORMAT_BUTTON), "WAV"));
        r.user();
        if (r.format == "RAW") {
            EXPECT_TRUE(pmtest::WaitForText(ToolbarButton(IDW_FORMAT_BUTTON), "RAW"));
        } else if (r.bitrate != "192") {
            EXPECT_TRUE(pmtest::WaitForText(ToolbarButton(IDW_BITRATE_BUTTON), r.bitrate));
        }
        EXPECT_EQ(CloseWhenFree(), 0);
        program_.reset();
        EXPECT_EQ(Text(SK_GENERAL_FORMAT), r.format);
        EXPECT_EQ(Text(SK_GENERAL_BITRATE), r.bitrate);
        SetString(SK_GENERAL_FORMAT, "MP3");
    }

    // MP3 chosen, then the notebook takes the plug-in away: the window
    // shows WAV, and the choice kept is the user's.
    SetText(SK_MP3_PLUGIN, rwtest::Os2PathOf(fs::canonical(LAME_PLUGIN_FILE)));
    SetString(SK_GENERAL_FORMAT, "RAW");
    ASSERT_NE(StartAndWait(), 0u);
    Command(CMD_FORMAT_MP3);
    EXPECT_TRUE(pmtest::WaitForText(ToolbarButton(IDW_FORMAT_BUTTON), "MP3"));
    SetText(SK_MP3_PLUGIN, "");
    Command(CMD_SETTINGS);
    HWND settings = WaitForDialog(IDD_SETTINGS);
    ASSERT_NE(settings, 0u) << pmtest::Tree();
    ASSERT_TRUE(pmtest::ClickId(settings, DID_CANCEL));
    EXPECT_TRUE(pmtest::WaitForText(ToolbarButton(IDW_FORMAT_BUTTON), "WAV"));
    EXPECT_EQ(CloseWhenFree(), 0);
    EXPECT_EQ(Text(SK_GENERAL_FORMAT), "MP3");
}

TEST_F(DefaultsTest, TheWritingDialogsFiguresStartAfreshWithEachTrack) {
    SetPosition(100, 50, 600, 450);
    SetText(SK_FILES_FILEPATTERN, "%n - %s");
    SetText(SK_FILES_DIRECTORY, Os2Out());
    os2::kernel::ClockUseVirtual(0, 1781524800);
    // Eight bursts of a quarter second each: the first track shows its
    // figures before it ends.
    UseDisc(disc_, "?slow=250");
    Start();
    ASSERT_TRUE(AdvanceUntil([&] { return WaitForMain(0ms) != 0 && TrackList().records.size() == 3; }));
    SelectTracks({1, 2});
    ASSERT_TRUE(pmtest::Click(ToolbarButton(CMD_WRITE_SELECTED)));
    HWND dialog = 0;
    auto field = [&](ULONG id) { return pmtest::Text(WinWindowFromID(dialog, id)); };
    ASSERT_TRUE(AdvanceUntil([&] {
        dialog = FindDialog(IDD_WRITING);
        return dialog != 0 && !field(IDC_WRITE_SPEED).empty();
    })) << pmtest::Tree();
    EXPECT_FALSE(field(IDC_WRITE_TIME).empty());
    // The first track is done when its file has its name; the clock stands
    // from then on, so the second shows no figure of its own yet.
    ASSERT_TRUE(AdvanceUntil([&] { return fs::exists(out_ / Name(1)); }));
    const std::string second = Name(2).substr(0, Name(2).size() - 4);
    ASSERT_TRUE(pmtest::WaitUntil([&] { return field(IDC_WRITE_SONG) == second; })) << pmtest::Tree();
    EXPECT_EQ(field(IDC_WRITE_SPEED), "");
    EXPECT_EQ(field(IDC_WRITE_TIME), "");
    EXPECT_EQ(field(IDC_WRITE_ETA), "");
    ASSERT_TRUE(pmtest::ClickId(dialog, DID_CANCEL));
    ASSERT_TRUE(AdvanceUntil([&] { return !WinIsWindow(0, dialog); }));
    os2::kernel::ClockUseReal();
    EXPECT_EQ(CloseWhenFree(), 0);
}

TEST_F(DefaultsTest, ADragWhoseItemsCannotBeReadIsToldOncePerDrag) {
    SetPosition(100, 50, 600, 450);
    SetNumber(SK_VIEW_VIEW, CMD_VIEW_DETAIL);
    UseDisc(disc_);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(3));
    // Drag information no drag made: its items cannot be had. Both drags
    // bring it at the same address, as a later drag may.
    DRAGINFO foreign{};
    foreign.cditem = 1;
    auto over = [&] { return pmtest::DragOverContainer(Tracks(), &foreign, 300, 300); };
    auto left = [] { return !TrackList().dragOver; };
    for (int drag = 1; drag <= 2; ++drag) {
        SCOPED_TRACE("drag " + std::to_string(drag));
        ASSERT_TRUE(over());
        HWND box = pmtest::WaitForMessageBox();
        ASSERT_NE(box, 0u) << pmtest::Tree();
        EXPECT_EQ(BoxText(box), "Error querying drag item.");
        ASSERT_TRUE(pmtest::AnswerMessageBox(box, MBID_OK));
        EXPECT_TRUE(pmtest::WaitForGone(box));
        // Moving on and leaving: nothing more is shown for this drag.
        ASSERT_TRUE(over());
        ASSERT_TRUE(over());
        ASSERT_TRUE(pmtest::DragLeaveContainer(Tracks(), &foreign));
        EXPECT_TRUE(pmtest::WaitUntil([&] { return left() || pmtest::FindMessageBox() != 0; }));
        EXPECT_EQ(pmtest::FindMessageBox(), 0u) << pmtest::Tree();
    }
    EXPECT_EQ(CloseWhenFree(), 0);
}

// A title that makes the file's name longer than the program's names: the
// drag offers the name cut at 259 characters, the drop is taken, the other
// track is written, and the writer says why the long one is not.
TEST_F(DefaultsTest, ADraggedTrackWhoseNameIsTooLongIsRefusedAloneWithTheWritersText) {
    SetPosition(100, 50, 600, 450);
    SetText(SK_FILES_FILEPATTERN, "%n - %s");
    SetText(SK_FILES_DIRECTORY, Os2Out());
    SetString(SK_GENERAL_FORMAT, "WAV");
    UseDisc(disc_);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(3));
    const std::string title(300, 't');
    WinPostMsg(Client(), WM_CDDB_TRACKTITLE, MPFROMLONG(0), strdup(title.c_str()));
    ASSERT_TRUE(pmtest::WaitUntil([&] { return TrackList().records[0].text == title; }));
    const fs::path folder = dir_ / "folder";
    fs::create_directories(folder);
    SelectTracks({0, 1});
    ASSERT_TRUE(pmtest::DragRecord(Tracks(), Record(0)));
    HWND drag = pmtest::WaitForDrag();
    ASSERT_NE(drag, 0u) << pmtest::Tree();
    auto files = pmtest::Control<pmtest::DragSnapshot>(drag)->files;
    ASSERT_EQ(files.size(), 2u);
    // "01 - " and the title, cut: the name is 259 characters, the dot and
    // extension beyond them.
    const std::string expanded = ("01 - " + title).substr(0, 259);
    EXPECT_EQ(files[0].target, expanded);
    EXPECT_EQ(files[1].target, Name(1));
    ASSERT_TRUE(pmtest::DropOnDirectory(drag, folder.string()));
    EXPECT_TRUE(pmtest::WaitForGone(drag)) << pmtest::Tree();
    EXPECT_TRUE(pmtest::WaitUntil([&] {
        return fs::exists(folder / Name(1)) && FindDialog(IDD_WRITING) == 0 &&
               pmtest::Info(Frame()).reachable;
    })) << pmtest::Tree();
    EXPECT_EQ(StatusText().rfind("File name " + rwtest::Os2PathOf(folder) + "\\" + expanded, 0), 0u)
        << StatusText();
    EXPECT_NE(StatusText().find(" is too long"), std::string::npos) << StatusText();
    size_t count = 0;
    for (const auto& e : fs::directory_iterator(folder)) count += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(CloseWhenFree(), 0);
}

}  // namespace
}  // namespace shelltest
