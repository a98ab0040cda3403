// The main window's controls: the toolbar and its two text buttons as the
// profile and the plug-in leave them, the output-type and bitrate menus,
// the genre list, the layout of the children (also beside a vertical
// toolbar) and the status line's clearing timer.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/status.h"
#include "os2/dosmodule.h"
#include "shell/trackcnr.h"
#include "shell/uicontrols.h"
#include "shell_fixture.h"
#include "writer/tests/testplugin.h"

namespace shelltest {
namespace {

class ControlsTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        SetPosition(100, 50, 600, 450);
        UseDisc(Disc({Pattern(750), Pattern(900)}));
    }
    void TearDown() override {
        ShellTest::TearDown();
        if (plugin_) DosFreeModule(plugin_);
    }

    static std::string LamePlugin() { return rwtest::Os2PathOf(fs::path(LAME_PLUGIN_FILE)); }
    // The test plug-in, kept loaded so that its control block stays the one
    // the program's loads see.
    TestPluginControl* UseTestPlugin() {
        std::string path = rwtest::Os2PathOf(fs::path(TEST_PLUGIN_FILE));
        SetText(SK_MP3_PLUGIN, path);
        char failed[260] = "";
        EXPECT_EQ(DosLoadModule(failed, sizeof failed, path.c_str(), &plugin_), 0u) << failed;
        PFN reset = nullptr, block = nullptr;
        EXPECT_EQ(DosQueryProcAddr(plugin_, 0, "TestPluginReset", &reset), 0u);
        EXPECT_EQ(DosQueryProcAddr(plugin_, 0, "TestPluginControlBlock", &block), 0u);
        if (!reset || !block) return nullptr;
        reinterpret_cast<void (*)()>(reset)();
        return reinterpret_cast<TestPluginControl* (*)()>(reinterpret_cast<void (*)()>(block))();
    }

    static bool Visible(HWND hwnd) { return (pmtest::Info(hwnd).style & WS_VISIBLE) != 0; }
    static std::optional<pmtest::MenuItemSnapshot> MenuItem(HWND menu, USHORT id) {
        auto m = pmtest::Control<pmtest::MenuSnapshot>(menu);
        if (!m) return std::nullopt;
        for (const auto& item : m->items)
            if (item.id == id) return item;
        return std::nullopt;
    }
    // Opens a menu by its command, returns the pop-up and its snapshot.
    static HWND OpenMenu(USHORT command) {
        Command(command);
        return PopupMenu();
    }

    HMODULE plugin_ = 0;
};

// The toolbar's items in order, with their groups and tool tips.
TEST_F(ControlsTest, TheToolbarHoldsItsEightItems) {
    ASSERT_NE(StartAndWait(), 0u);
    auto bar = pmtest::Control<pmtest::ToolbarSnapshot>(Child(IDW_TOOLBAR));
    ASSERT_TRUE(bar);
    struct Want {
        ULONG id;
        bool separator;
        ULONG group;
        const char* tooltip;
    };
    const Want want[] = {
        {506, false, 0, "Rescan tracks"},
        {507, false, 0, "Write track(s)"},
        {509, false, 0, "Search in CDDB base"},
        {201, true, 0, ""},
        {505, false, 1, "Settings"},
        {202, true, 1, ""},
        {510, false, 1, "Output type"},
        {512, false, 1, "Bitrate"},
    };
    ASSERT_EQ(bar->items.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].id);
        EXPECT_EQ(bar->items[i].id, want[i].id);
        EXPECT_EQ(bar->items[i].separator, want[i].separator);
        EXPECT_EQ(bar->items[i].group, want[i].group);
        EXPECT_EQ(bar->items[i].tooltip, want[i].tooltip);
    }
    auto settings = pmtest::Control<pmtest::WinButtonSnapshot>(ToolbarButton(CMD_SETTINGS));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->bitmaps, (std::vector<ULONG>{IDB_TOOL_SETTINGS, IDB_TOOL_SETTINGS_PRESSED}));
    auto rescan = pmtest::Control<pmtest::WinButtonSnapshot>(ToolbarButton(CMD_RESCAN));
    ASSERT_TRUE(rescan);
    EXPECT_EQ(rescan->bitmaps, (std::vector<ULONG>{IDB_TOOL_RESCAN}));
    EXPECT_EQ(CloseProgram(), 0);
}

// The two text buttons as the profile and the plug-in leave them; a stored
// MP3 that no plug-in backs comes back as WAV.
TEST_F(ControlsTest, TheOutputTypeAndBitrateComeFromTheProfile) {
    struct Case {
        const char* format;  // none: missing
        const char* bitrate;
        bool plugin;
        const char* shownFormat;
        const char* shownBitrate;
        bool bitrateVisible;
    };
    const Case cases[] = {
        {nullptr, nullptr, false, "WAV", "128", false}, {"MP3", "VBR", true, "MP3", "VBR", true},
        {"MP3", "192", false, "WAV", "192", false},     {"RAW", "192", true, "RAW", "192", false},
        {"WAV", "64", true, "WAV", "64", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format ? c.format : "-") + " " + (c.plugin ? "with" : "without") +
                     " plug-in");
        SetString(SK_GENERAL_FORMAT, c.format ? c.format : "");
        SetString(SK_GENERAL_BITRATE, c.bitrate ? c.bitrate : "");
        SetText(SK_MP3_PLUGIN, c.plugin ? LamePlugin() : "");
        ASSERT_NE(StartAndWait(), 0u);
        EXPECT_EQ(pmtest::Text(ToolbarButton(IDW_FORMAT_BUTTON)), c.shownFormat);
        EXPECT_EQ(pmtest::Text(ToolbarButton(IDW_BITRATE_BUTTON)), c.shownBitrate);
        EXPECT_EQ(Visible(ToolbarButton(IDW_BITRATE_BUTTON)), c.bitrateVisible);
        EXPECT_EQ(CloseProgram(), 0);
        program_.reset();
        // Closing stores nothing the user did not choose: a stored MP3
        // stays for a session whose plug-in is back.
        EXPECT_EQ(Text(SK_GENERAL_FORMAT), c.format ? c.format : "");
        EXPECT_EQ(Text(SK_GENERAL_BITRATE), c.bitrate ? c.bitrate : "");
    }
}

// Choosing the output type and the bitrate changes the buttons; the
// profile learns of them only when the window closes (or a write starts).
TEST_F(ControlsTest, TheMenusSetTheOutputTypeAndBitrate) {
    SetText(SK_MP3_PLUGIN, LamePlugin());
    ASSERT_NE(StartAndWait(), 0u);
    HWND menu = OpenMenu(CMD_OUTPUT_MENU);
    ASSERT_NE(menu, 0u) << pmtest::Tree();
    EXPECT_FALSE(MenuItem(menu, CMD_FORMAT_MP3)->attribute & MIA_DISABLED)
        << "MP3 is offered with the plug-in";
    ASSERT_TRUE(pmtest::ChooseMenuItem(menu, CMD_FORMAT_RAW));
    ASSERT_TRUE(pmtest::WaitForText(ToolbarButton(IDW_FORMAT_BUTTON), "RAW"));
    EXPECT_FALSE(Visible(ToolbarButton(IDW_BITRATE_BUTTON)));

    menu = OpenMenu(CMD_OUTPUT_MENU);
    ASSERT_TRUE(pmtest::ChooseMenuItem(menu, CMD_FORMAT_MP3));
    ASSERT_TRUE(pmtest::WaitForText(ToolbarButton(IDW_FORMAT_BUTTON), "MP3"));
    EXPECT_TRUE(Visible(ToolbarButton(IDW_BITRATE_BUTTON)));

    menu = OpenMenu(CMD_BITRATE_MENU);
    ASSERT_NE(menu, 0u);
    ASSERT_TRUE(pmtest::ChooseMenuItem(menu, CMD_BITRATE_BASE + 160));
    ASSERT_TRUE(pmtest::WaitForText(ToolbarButton(IDW_BITRATE_BUTTON), "160"));
    EXPECT_EQ(Text(SK_GENERAL_FORMAT), "") << "nothing is stored before a write or the close";

    EXPECT_EQ(CloseProgram(), 0);
    EXPECT_EQ(Text(SK_GENERAL_FORMAT), "MP3");
    EXPECT_EQ(Text(SK_GENERAL_BITRATE), "160");
}

// "VBR" is offered only while the plug-in supports it and the MP3 options
// ask for it; without a usable plug-in it keeps its state and MP3 is no
// longer offered.
TEST_F(ControlsTest, TheBitrateMenuOffersVbrAsThePlugInAndSettingsAllow) {
    TestPluginControl* plugin = UseTestPlugin();
    ASSERT_NE(plugin, nullptr);
    ASSERT_NE(StartAndWait(), 0u);
    struct Step {
        const char* what;
        bool pluginNamed;
        uint32_t vbrSupported;
        std::optional<LONG> useVbr;
        bool vbrEnabled;
        bool mp3Enabled;
    };
    const Step steps[] = {
        {"supported and asked for", true, 1, 1, true, true},
        {"asked for no more", true, 1, 0, false, true},
        {"asked for again", true, 1, 1, true, true},
        {"UseVBR missing keeps the state", true, 1, std::nullopt, true, true},
        {"no plug-in keeps the state", false, 1, 0, true, false},
        {"a plug-in without VBR", true, 0, 1, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        SetText(SK_MP3_PLUGIN, s.pluginNamed ? rwtest::Os2PathOf(fs::path(TEST_PLUGIN_FILE)) : "");
        plugin->vbrSupported = s.vbrSupported;
        HINI hini = IniOpen(INI_FILE_NAME);
        IniWrite(hini, SK_MP3_USEVBR.app, SK_MP3_USEVBR.key, nullptr, 0);
        IniClose(hini);
        if (s.useVbr) SetNumber(SK_MP3_USEVBR, *s.useVbr);
        HWND menu = OpenMenu(CMD_BITRATE_MENU);
        ASSERT_NE(menu, 0u);
        EXPECT_EQ(!(MenuItem(menu, CMD_BITRATE_VBR)->attribute & MIA_DISABLED), s.vbrEnabled);
        ASSERT_TRUE(pmtest::DismissMenu(menu));
        ASSERT_TRUE(pmtest::WaitUntil(
            [&] { return pmtest::Control<pmtest::MenuSnapshot>(menu)->popupActive == false; }));
        HWND format = OpenMenu(CMD_OUTPUT_MENU);
        ASSERT_NE(format, 0u);
        EXPECT_EQ(!(MenuItem(format, CMD_FORMAT_MP3)->attribute & MIA_DISABLED), s.mp3Enabled);
        ASSERT_TRUE(pmtest::DismissMenu(format));
        ASSERT_TRUE(pmtest::WaitUntil(
            [&] { return pmtest::Control<pmtest::MenuSnapshot>(format)->popupActive == false; }));
    }
    HWND menu = OpenMenu(CMD_BITRATE_MENU);
    ASSERT_TRUE(pmtest::ChooseMenuItem(menu, CMD_BITRATE_BASE + 320));
    EXPECT_TRUE(pmtest::WaitForText(ToolbarButton(IDW_BITRATE_BUTTON), "320"));
    EXPECT_EQ(CloseProgram(), 0);
}

// After the notebook, MP3 is offered only when the plug-in still loads; an
// output type of MP3 without it falls back to WAV.
TEST_F(ControlsTest, TheNotebookDecidesWhetherMp3IsOffered) {
    SetText(SK_MP3_PLUGIN, LamePlugin());
    SetString(SK_GENERAL_FORMAT, "MP3");
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_EQ(pmtest::Text(ToolbarButton(IDW_FORMAT_BUTTON)), "MP3");
    struct Step {
        const char* what;
        std::string plugin;  // what the profile names while the notebook is open
        bool mp3Offered;
        const char* format;
    };
    const Step steps[] = {
        {"the plug-in goes", rwtest::Os2PathOf(dir_ / "GONE.DLL"), false, "WAV"},
        {"it comes back", LamePlugin(), true, "WAV"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Command(CMD_SETTINGS);
        HWND notebook = WaitForDialog(IDD_SETTINGS);
        ASSERT_NE(notebook, 0u) << pmtest::Tree();
        SetText(SK_MP3_PLUGIN, s.plugin);
        ASSERT_TRUE(pmtest::ClickId(notebook, DID_CANCEL));
        ASSERT_TRUE(pmtest::WaitForGone(notebook));
        ASSERT_TRUE(pmtest::WaitForText(ToolbarButton(IDW_FORMAT_BUTTON), s.format));
        EXPECT_FALSE(Visible(ToolbarButton(IDW_BITRATE_BUTTON)));
        HWND menu = OpenMenu(CMD_OUTPUT_MENU);
        ASSERT_NE(menu, 0u);
        EXPECT_EQ(!(MenuItem(menu, CMD_FORMAT_MP3)->attribute & MIA_DISABLED), s.mp3Offered);
        ASSERT_TRUE(pmtest::DismissMenu(menu));
        ASSERT_TRUE(
            pmtest::WaitUntil([&] { return !pmtest::Control<pmtest::MenuSnapshot>(menu)->popupActive; }));
    }
    EXPECT_EQ(CloseProgram(), 0);
}

// Two toggles of the mini icons bring back the check mark and the
// container's style; the view stays.
TEST_F(ControlsTest, MiniIconsToggleBackAndForth) {
    SetNumber(SK_VIEW_VIEW, CMD_VIEW_DETAIL);
    SetNumber(SK_VIEW_MINIICONS, MINIICONS_CHECKED);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(2));
    const ULONG style = pmtest::Info(Tracks()).style;
    EXPECT_TRUE(style & CCS_MINIICONS);
    Command(CMD_VIEW_MINI);
    EXPECT_TRUE(pmtest::WaitUntil([&] { return TrackList().windowAttr == TRACK_VIEW_DETAIL; }));
    EXPECT_FALSE(pmtest::Info(Tracks()).style & CCS_MINIICONS);
    Command(CMD_VIEW_MINI);
    EXPECT_TRUE(pmtest::WaitUntil([&] { return TrackList().windowAttr == (TRACK_VIEW_DETAIL | CV_MINI); }));
    EXPECT_EQ(pmtest::Info(Tracks()).style, style);
    Command(CMD_VIEW_ICON);
    EXPECT_TRUE(pmtest::WaitUntil([&] { return TrackList().windowAttr == (TRACK_VIEW_ICON | CV_MINI); }));
    EXPECT_EQ(CloseProgram(), 0);
    EXPECT_EQ(Number(SK_VIEW_VIEW), LONG(CMD_VIEW_ICON));
    EXPECT_EQ(Number(SK_VIEW_MINIICONS), LONG(MINIICONS_CHECKED));
}

// The children lie where the client's size and the toolbar put them, and
// a toolbar moved to the side takes the container with it.
TEST_F(ControlsTest, TheChildrenFollowTheToolbar) {
    ASSERT_NE(StartAndWait(), 0u);
    auto pos = [](HWND hwnd) {
        SWP swp = {};
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    };
    SWP client = pos(Client());
    SWP toolbar = pos(Child(IDW_TOOLBAR));
    SWP tracks = pos(Tracks());
    EXPECT_EQ(tracks.x, 10);
    EXPECT_EQ(tracks.y, 27);
    EXPECT_EQ(tracks.cx, client.cx - 20);
    EXPECT_EQ(tracks.cy, client.cy - toolbar.cy - 80);
    SWP status = pos(Child(IDW_STATUS));
    EXPECT_EQ(status.y, 0);
    EXPECT_EQ(status.cy, 22);

    ASSERT_TRUE(pmtest::DockToolbar(Child(IDW_TOOLBAR), true));
    EXPECT_TRUE(pmtest::WaitUntil([&] { return pos(Tracks()).x != 10; })) << pmtest::Tree(Client());
    toolbar = pos(Child(IDW_TOOLBAR));
    tracks = pos(Tracks());
    EXPECT_EQ(tracks.x, toolbar.cx + 10);
    EXPECT_EQ(tracks.cx, client.cx - toolbar.cx - 20);
    EXPECT_EQ(tracks.cy, client.cy - 80);

    ASSERT_TRUE(pmtest::DockToolbar(Child(IDW_TOOLBAR), false));
    EXPECT_TRUE(pmtest::WaitUntil([&] { return pos(Tracks()).x == 10; }));
    EXPECT_EQ(CloseProgram(), 0);
}

// A reported text stays for the full 30 seconds of the clearing timer.
TEST_F(ControlsTest, TheStatusLineIsClearedAfterThirtySeconds) {
    os2::kernel::ClockUseVirtual(0, 1781524800);
    Start();
    ASSERT_TRUE(AdvanceUntil([&] { return WaitForMain(0ms) != 0 && TrackList().records.size() == 2; }));
    ASSERT_TRUE(StatusReportError("%s", "Something to read"));
    ASSERT_TRUE(pmtest::WaitForText(Child(IDW_STATUS), "Something to read"));
    os2::kernel::ClockAdvanceMs(29'000);
    // The timer has not run: the window answers other work meanwhile.
    Command(CMD_VIEW_DETAIL);
    ASSERT_TRUE(pmtest::WaitUntil([&] { return TrackList().windowAttr == TRACK_VIEW_DETAIL; }));
    EXPECT_EQ(StatusText(), "Something to read");
    os2::kernel::ClockAdvanceMs(1'000);
    EXPECT_TRUE(pmtest::WaitForText(Child(IDW_STATUS), ""));
    os2::kernel::ClockUseReal();
    EXPECT_EQ(CloseProgram(), 0);
}

// ---- Pieces on the test's own thread ------------------------------------

class PiecesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(ResRegisterProgramResources(), 0u);
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        PanelkitRegisterClasses(hab_);
        WinRegisterClass(hab_, "ShellPiecesClient", WinDefWindowProc, 0, 4);
        client_ = WinCreateWindow(HWND_DESKTOP, "ShellPiecesClient", "", WS_VISIBLE, 0, 0, 550, 420, 0,
                                  HWND_TOP, FID_CLIENT, nullptr, nullptr);
        ASSERT_NE(client_, 0u);
    }
    void TearDown() override {
        WinDestroyWindow(client_);
        WinDestroyMsgQueue(hmq_);
    }
    HWND Make(PCSZ cls, ULONG style, ULONG id) {
        return WinCreateWindow(client_, cls, "", style, 0, 0, 0, 0, client_, HWND_TOP, id, nullptr, nullptr);
    }
    static SWP Pos(HWND hwnd) {
        SWP swp = {};
        WinQueryWindowPos(hwnd, &swp);
        return swp;
    }
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HWND client_ = 0;
};

// The places the layout gives a 550 x 420 client, with the toolbar along
// the top (40 pixels high) and down the side (40 pixels wide).
TEST_F(PiecesTest, TheLayoutOfA550By420Client) {
    Make(WC_STATUS, 0x8000000F, IDW_STATUS);
    Make(WC_STATUS, 0x8000000F, IDW_TITLE_LABEL);
    Make(WC_STATUS, 0x8000000F, IDW_ARTIST_LABEL);
    Make(WC_ENTRYFIELD, 0x80030008, IDW_DISC_TITLE);
    Make(WC_ENTRYFIELD, 0x80030008, IDW_ARTIST);
    Make(WC_STATUS, 0x80000800, IDW_CORNER);
    Make(WC_COMBOBOX, 0x80000004, IDW_GENRE);
    Make(WC_SPINBUTTON, 0x80000012, IDW_YEAR);
    HWND tracks = Make(WC_CONTAINER, 0x809, IDW_TRACKS);
    SWP bar = {};
    bar.cx = 550;
    bar.cy = 40;
    MainLayout(client_, bar, FALSE);
    auto expect = [&](ULONG id, LONG x, LONG y, LONG cx, LONG cy) {
        SCOPED_TRACE(id);
        SWP p = Pos(WinWindowFromID(client_, id));
        EXPECT_EQ(p.x, x);
        EXPECT_EQ(p.y, y);
        EXPECT_EQ(p.cx, cx);
        EXPECT_EQ(p.cy, cy);
    };
    expect(IDW_TRACKS, 10, 27, 530, 300);
    expect(IDW_CORNER, 538, 0, 12, 12);
    expect(IDW_STATUS, 8, 0, 524, 22);
    expect(IDW_TITLE_LABEL, 8, 330, 90, 24);
    // Each entry field's window takes in its margin: both line up with
    // their labels, and the combo box and the spin button stand beside them.
    expect(IDW_DISC_TITLE, 97, 330, 325, 24);
    expect(IDW_ARTIST_LABEL, 8, 354, 90, 24);
    expect(IDW_ARTIST, 97, 354, 325, 24);
    expect(IDW_GENRE, 422, 254, 120, 124);
    expect(IDW_YEAR, 422, 330, 120, 124);
    EXPECT_TRUE(pmtest::Info(tracks).style & WS_VISIBLE) << "the layout shows the container";

    bar.cx = 40;
    bar.cy = 420;
    MainLayout(client_, bar, TRUE);
    expect(IDW_TRACKS, 50, 27, 490, 340);
    expect(IDW_STATUS, 48, 0, 484, 22);
}

// The genres in number order, and the choice of one by a CDDB category.
TEST_F(PiecesTest, TheGenreListAndItsChoiceByName) {
    HWND combo = Make(WC_COMBOBOX, 0x80000004, IDW_GENRE);
    UiFillGenreList(combo);
    auto list = pmtest::Control<pmtest::ComboBoxSnapshot>(combo);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->items.size(), 147u);
    EXPECT_EQ(list->items[0], "Blues");
    EXPECT_EQ(list->items[17], "Rock");
    EXPECT_EQ(list->items[78], "Rock & Roll");
    EXPECT_EQ(list->items[146], "JPop");
    EXPECT_EQ(list->selected, -1) << "no genre until one is chosen";

    struct Case {
        const char* text;
        LONG selected;  // after the call
    };
    const Case cases[] = {
        {"ROCK", 17}, {"newage", 17},     {"Rock & Roll", 78},  {"classical", 32}, {"misc", 32},
        {"data", 32}, {"soundtrack", 24}, {"Rock & Roll ", 24}, {"", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UiSelectGenreByName(combo, c.text);
        EXPECT_EQ(pmtest::Control<pmtest::ComboBoxSnapshot>(combo)->selected, c.selected);
    }
}

}  // namespace
}  // namespace shelltest
