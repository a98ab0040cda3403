// The track container and the rescan: records made from the track data,
// their texts, columns and views, positions, renaming and removal (on the
// test's own thread); and in the running program the rescan of a disc, a
// changed disc and none, the CDDB results, in-place edits, the record and
// background menus, play, and a record menu that outlives its record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "cddb/cddblookup.h"
#include "os2/pmres.h"
#include "shell/popups.h"
#include "shell/rescan.h"
#include "shell/trackcnr.h"
#include "shell/uicontrols.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// ---- The container on the test's own thread ------------------------------

class TrackCnrTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(ResRegisterProgramResources(), 0u);
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        WinRegisterClass(hab_, "ShellTracksClient", WinDefWindowProc, 0, 4);
        client_ = WinCreateWindow(HWND_DESKTOP, "ShellTracksClient", "", WS_VISIBLE, 0, 0, 550, 420, 0,
                                  HWND_TOP, FID_CLIENT, nullptr, nullptr);
        cnr_ = WinCreateWindow(client_, WC_CONTAINER, nullptr, WS_VISIBLE | 0x809, 10, 27, 530, 300, client_,
                               HWND_TOP, IDW_TRACKS, nullptr, nullptr);
        ASSERT_NE(cnr_, 0u);
        PopupMenus.container = WinLoadMenu(client_, 0, IDR_POPUP_CONTAINER);
        TrackPointers.audio = WinLoadPointer(HWND_DESKTOP, 0, IDP_AUDIO_TRACK);
        TrackPointers.data = WinLoadPointer(HWND_DESKTOP, 0, IDP_DATA_TRACK);
        TrackCnrInitColumns(cnr_);
    }
    void TearDown() override {
        TrackCnrRemoveAll(cnr_);
        WinSendMsg(cnr_, CM_REMOVEDETAILFIELDINFO, nullptr, MPFROM2SHORT(0, CMA_FREE));
        WinDestroyPointer(TrackPointers.audio);
        WinDestroyPointer(TrackPointers.data);
        TrackPointers = {0, 0};
        WinDestroyWindow(client_);
        PopupMenus = {0, 0, 0, 0};
        WinDestroyMsgQueue(hmq_);
    }

    struct Track {
        ULONG startSector;
        ULONG lengthSectors;
        ULONG seconds;
        bool data;
    };
    // The array the rescan thread would post for these tracks.
    static TrackInfoArray* MakeArray(const std::vector<Track>& tracks) {
        auto* array = static_cast<TrackInfoArray*>(std::calloc(1, TrackInfoArraySize(ULONG(tracks.size()))));
        array->byteCount = TrackInfoArraySize(ULONG(tracks.size()));
        for (size_t i = 0; i < tracks.size(); ++i) {
            auto* info = static_cast<CdTrackInfo*>(std::calloc(1, sizeof(CdTrackInfo)));
            info->startSector = tracks[i].startSector;
            info->lengthSectors = tracks[i].lengthSectors;
            info->seconds = tracks[i].seconds;
            info->start[CDU_ADDR_CONTROL] = tracks[i].data ? CDU_CONTROL_DATA : 0;
            array->tracks[i] = info;
        }
        return array;
    }
    void Fill(const std::vector<Track>& tracks) { TrackListFill(cnr_, 0, MakeArray(tracks)); }
    pmtest::ContainerSnapshot List() const {
        return pmtest::Control<pmtest::ContainerSnapshot>(cnr_).value_or(pmtest::ContainerSnapshot{});
    }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HWND client_ = 0;
    HWND cnr_ = 0;
};

// One record per track in disc order: the two names, the icons, the time
// text and the sector columns.
TEST_F(TrackCnrTest, RecordsFollowTheTrackData) {
    std::vector<Track> tracks;
    for (ULONG i = 0; i < 11; ++i) tracks.push_back({i * 4500, 4500, 60, false});
    tracks.back().seconds = 3725;
    tracks[0].seconds = 59;
    tracks.push_back({49500, 3000, 40, true});
    Fill(tracks);
    auto list = List();
    ASSERT_EQ(list.records.size(), 12u);
    ASSERT_EQ(list.columns.size(), 5u);
    EXPECT_EQ(list.columns[1].title, "Track name");
    EXPECT_EQ(list.columns[2].title, "Track Time");
    EXPECT_EQ(list.columns[3].title, "Sector Start");
    EXPECT_EQ(list.columns[4].title, "Total sectors");
    EXPECT_TRUE(list.columns[1].editable && list.columns[2].editable);
    EXPECT_FALSE(list.columns[3].editable);
    for (size_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.records[i].text, "Audio - Track  " + std::to_string(i + 1));
        EXPECT_EQ(list.records[i].icon, TrackPointers.audio);
        ASSERT_EQ(list.records[i].columns.size(), 5u);
        EXPECT_EQ(list.records[i].columns[1], list.records[i].text);
        EXPECT_EQ(list.records[i].columns[3], std::to_string(i * 4500));
        EXPECT_EQ(list.records[i].columns[4], "4500");
    }
    EXPECT_EQ(list.records[0].columns[2], "00:00:59");
    EXPECT_EQ(list.records[1].columns[2], "00:01:00");
    EXPECT_EQ(list.records[10].columns[2], "01:02:05");
    EXPECT_EQ(list.records[11].text, "Data - Track  12");
    EXPECT_EQ(list.records[11].icon, TrackPointers.data);
}

// Positions: none past the end or in an empty list; the index of a record
// that is not there is the number of records.
TEST_F(TrackCnrTest, PositionsAndTheirEdges) {
    EXPECT_EQ(TrackCnrRecordAt(cnr_, 0), nullptr);
    EXPECT_EQ(TrackCnrIndexOf(cnr_, nullptr), 0u);
    Fill({{0, 750, 10, false}, {750, 750, 10, false}, {1500, 750, 10, false}});
    auto* first = TrackCnrRecordAt(cnr_, 0);
    auto* third = TrackCnrRecordAt(cnr_, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(TrackCnrRecordAt(cnr_, 3), nullptr);
    EXPECT_EQ(TrackCnrIndexOf(cnr_, first), 0u);
    EXPECT_EQ(TrackCnrIndexOf(cnr_, third), 2u);
    TrackRecord stranger = {};
    EXPECT_EQ(TrackCnrIndexOf(cnr_, &stranger), 3u);
    EXPECT_EQ(TrackCnrHasRecord(cnr_, &stranger), 0u);
    EXPECT_EQ(third->startSector, 1500u);
}

// A new title is one copy behind all five references; a position without
// a record changes nothing; removal frees every text once and forgets the
// record of the last record menu.
TEST_F(TrackCnrTest, RenamingAndRemoval) {
    Fill({{0, 750, 10, false}, {750, 750, 10, false}});
    char title[32] = "Second Song";
    EXPECT_NE(TrackCnrSetTrackName(client_, 1, title), 0u);
    std::strcpy(title, "changed after");
    auto* second = TrackCnrRecordAt(cnr_, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->title, "Second Song");
    for (PSZ ref : {second->core.pszIcon, second->core.pszText, second->core.pszName, second->core.pszTree})
        EXPECT_EQ(ref, second->title);
    EXPECT_EQ(List().records[1].text, "Second Song");
    EXPECT_EQ(TrackCnrSetTrackName(client_, 2, "nobody"), 0u);
    EXPECT_EQ(List().records[0].text, "Audio - Track  1");

    WinSetWindowPtr(client_, QWL_USER, second);
    EXPECT_EQ(TrackCnrRemoveAll(cnr_), 0u);
    EXPECT_TRUE(List().records.empty());
    EXPECT_EQ(WinQueryWindowPtr(client_, QWL_USER), nullptr);
}

// The views and their mini icons as the background menu's check marks
// say.
TEST_F(TrackCnrTest, ViewsFollowTheMenu) {
    struct Case {
        ULONG command;
        bool mini;
        ULONG windowAttr;
        USHORT checkedIcon;
    };
    const Case cases[] = {
        {CMD_VIEW_ICON, true, 0x00010025, MIA_CHECKED},  {CMD_VIEW_DETAIL, false, 0x00018008, 0},
        {CMD_VIEW_ICON, false, 0x00010005, MIA_CHECKED}, {CMD_VIEW_DETAIL, true, 0x00018028, 0},
        {CMD_VIEW_MINI, false, 0x00018008, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        WinSendMsg(PopupMenus.container, MM_SETITEMATTR, MPFROM2SHORT(CMD_VIEW_MINI, TRUE),
                   MPFROM2SHORT(MIA_CHECKED, c.mini ? MIA_CHECKED : 0));
        EXPECT_EQ(TrackCnrSetView(cnr_, c.command), 0u);
        EXPECT_EQ(List().windowAttr, c.windowAttr);
        EXPECT_EQ(MainQueryChecked(PopupMenus.container, CMD_VIEW_ICON), c.checkedIcon);
        EXPECT_EQ(MainQueryChecked(PopupMenus.container, CMD_VIEW_DETAIL), c.checkedIcon ? 0 : MIA_CHECKED);
    }
}

TEST_F(TrackCnrTest, SelectAllSelectsEveryRecord) {
    Fill({{0, 750, 10, false}, {750, 750, 10, false}, {1500, 750, 10, true}});
    EXPECT_EQ(TrackCnrCountSelected(cnr_), 0u);
    TrackCnrSelectAll(cnr_);
    EXPECT_EQ(TrackCnrCountSelected(cnr_), 3u);
    for (const auto& r : List().records) EXPECT_TRUE(r.attributes & CRA_SELECTED);
}

// ---- In the running program ----------------------------------------------

class TracksTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        SetPosition(100, 50, 600, 450);
        SetNumber(SK_VIEW_VIEW, CMD_VIEW_DETAIL);
    }
    static void Post(ULONG msg, MPARAM mp1, MPARAM mp2) { WinPostMsg(Client(), msg, mp1, mp2); }
    static char* HeapText(const std::string& text) {
        auto* p = static_cast<char*>(std::malloc(text.size() + 1));
        std::memcpy(p, text.c_str(), text.size() + 1);
        return p;
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& r : TrackList().records) names.push_back(r.text);
        return names;
    }
};

// The first rescan lists the disc; a changed disc is listed after Rescan;
// an empty drive says so and keeps the disc id of the last disc.
TEST_F(TracksTest, RescanListsTheDiscInTheDrive) {
    DiscSpec first = Disc({Pattern(750), Pattern(1125), Data(600)});
    UseDisc(first);
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(3)) << pmtest::Tree(Tracks());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Audio - Track  1", "Audio - Track  2", "Data - Track  3"}));
    auto list = TrackList();
    EXPECT_EQ(list.records[1].columns[2], "00:00:15");
    EXPECT_EQ(list.records[1].columns[3], "750");
    EXPECT_EQ(list.records[1].columns[4], "1125");
    const ULONG firstId = CurrentDiscId;
    EXPECT_NE(firstId, 0u);

    ASSERT_EQ(
        os2::cdrom::MountImage(
            'E', MakeDisc(Disc({Pattern(900), Pattern(900), Pattern(900), Pattern(900)}), "second.cue")),
        "");
    Command(CMD_RESCAN);
    ASSERT_TRUE(WaitForTracks(4)) << pmtest::Tree(Tracks());
    EXPECT_EQ(TrackList().records[3].columns[3], "2700");
    EXPECT_NE(CurrentDiscId, firstId);
    const ULONG secondId = CurrentDiscId;

    ASSERT_TRUE(os2::cdrom::RemoveDisc('E'));
    Command(CMD_RESCAN);
    EXPECT_TRUE(pmtest::WaitForText(Child(IDW_STATUS), "Error CDU001: No CD disk in drive")) << StatusText();
    EXPECT_TRUE(TrackList().records.empty());
    EXPECT_EQ(CurrentDiscId, secondId);
    EXPECT_FALSE(os2::cdrom::QueryCounters('E')->doorLocked) << "the door is unlocked after each rescan";
    EXPECT_EQ(CloseProgram(), 0);
}

// What the lookup passes on renames the track at that position, fills the
// two fields and chooses the genre of a category that names one.
TEST_F(TracksTest, CddbResultsReachTheWindow) {
    UseDisc(Disc({Pattern(750), Pattern(750), Pattern(750), Pattern(750)}));
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(4));
    Post(WM_CDDB_TRACKTITLE, MPFROMLONG(3), HeapText("The Fourth"));
    Post(WM_CDDB_TRACKTITLE, MPFROMLONG(4), HeapText("Beyond the disc"));
    Post(WM_CDDB_ARTIST, HeapText("Some Band"), nullptr);
    Post(WM_CDDB_DISCTITLE, HeapText("Some Album"), nullptr);
    Post(WM_CDDB_CATEGORY, HeapText("rock"), nullptr);
    ASSERT_TRUE(pmtest::WaitForText(Child(IDW_DISC_TITLE), "Some Album"));
    EXPECT_EQ(pmtest::Text(Child(IDW_ARTIST)), "Some Band");
    EXPECT_TRUE(pmtest::WaitUntil([&] { return Names()[3] == "The Fourth"; }));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Audio - Track  1", "Audio - Track  2", "Audio - Track  3",
                                                 "The Fourth"}));
    EXPECT_TRUE(pmtest::WaitUntil(
        [&] { return pmtest::Control<pmtest::ComboBoxSnapshot>(Child(IDW_GENRE))->selected == 17; }));
    Post(WM_CDDB_CATEGORY, HeapText("newage"), nullptr);
    Post(WM_CDDB_DISCTITLE, HeapText("Other Album"), nullptr);
    ASSERT_TRUE(pmtest::WaitForText(Child(IDW_DISC_TITLE), "Other Album"));
    EXPECT_EQ(pmtest::Control<pmtest::ComboBoxSnapshot>(Child(IDW_GENRE))->selected, 17);
    EXPECT_EQ(CloseProgram(), 0);
}

// A title edited in place is the record's title everywhere; a time text
// edited in place changes that text alone; an edit is cut at 127.
TEST_F(TracksTest, InPlaceEditsKeepTheirText) {
    UseDisc(Disc({Pattern(750), Pattern(750)}));
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(2));
    struct Case {
        LONG column;  // -1: the name in the icon view
        std::string typed;
        size_t record;
        std::vector<std::string> names;
        std::string time;  // of the record edited
    };
    const std::string longTitle(130, 'x');
    const Case cases[] = {
        {1, "My Song", 0, {"My Song", "Audio - Track  2"}, "00:00:10"},
        {2, "99:99:99", 0, {"My Song", "Audio - Track  2"}, "99:99:99"},
        {1, longTitle, 1, {"My Song", longTitle.substr(0, 127)}, "00:00:10"},
        {-1, "Iconic", 1, {"My Song", "Iconic"}, "00:00:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 20));
        if (c.column < 0) {
            Command(CMD_VIEW_ICON);
            ASSERT_TRUE(pmtest::WaitUntil([&] { return TrackList().view == CV_ICON; }));
        }
        ASSERT_TRUE(pmtest::BeginRecordEdit(Tracks(), Record(c.record), c.column));
        ASSERT_TRUE(pmtest::WaitUntil([&] { return TrackList().editing != nullptr; }));
        ASSERT_TRUE(pmtest::Type(Tracks(), c.typed));
        ASSERT_TRUE(pmtest::EndRecordEdit(Tracks(), true));
        ASSERT_TRUE(pmtest::WaitUntil([&] { return TrackList().editing == nullptr && Names() == c.names; }))
            << Names()[c.record];
        if (c.column >= 0) {
            EXPECT_EQ(TrackList().records[c.record].columns[2], c.time);
        }
    }
    Command(CMD_VIEW_DETAIL);
    ASSERT_TRUE(pmtest::WaitUntil([&] { return TrackList().view == CV_DETAIL; }));
    EXPECT_EQ(TrackList().records[1].columns[1], "Iconic");
    EXPECT_EQ(CloseProgram(), 0);
}

// The record menu gives its record source emphasis until it ends; the
// background has its own menu.
TEST_F(TracksTest, TheRecordAndBackgroundMenus) {
    UseDisc(Disc({Pattern(750), Pattern(750)}));
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(2));
    ASSERT_TRUE(pmtest::ContextMenuOnRecord(Tracks(), Record(1)));
    HWND menu = PopupMenu();
    ASSERT_NE(menu, 0u);
    auto items = pmtest::Control<pmtest::MenuSnapshot>(menu)->items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "Write this track");
    EXPECT_TRUE(TrackList().records[1].attributes & CRA_SOURCE);
    EXPECT_FALSE(TrackList().records[0].attributes & CRA_SOURCE);
    ASSERT_TRUE(pmtest::DismissMenu(menu));
    EXPECT_TRUE(pmtest::WaitUntil([&] { return !(TrackList().records[1].attributes & CRA_SOURCE); }));

    auto list = TrackList();
    LONG belowAll = list.records.back().rect.yBottom - 20;
    ASSERT_TRUE(pmtest::ContextMenuAt(Tracks(), 200, belowAll > 0 ? belowAll : 5));
    menu = PopupMenu();
    ASSERT_NE(menu, 0u);
    items = pmtest::Control<pmtest::MenuSnapshot>(menu)->items;
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].text, "View");
    ASSERT_TRUE(pmtest::ChooseMenuItem(menu, CMD_SELECT_ALL));
    EXPECT_TRUE(pmtest::WaitUntil([&] {
        auto l = TrackList();
        return (l.records[0].attributes & CRA_SELECTED) && (l.records[1].attributes & CRA_SELECTED);
    }));
    EXPECT_EQ(CloseProgram(), 0);
}

// "Play this track" plays the record's track; a record menu whose record
// has gone with a rescan does nothing.
TEST_F(TracksTest, PlayAndAStaleRecordMenu) {
    UseDisc(Disc({Pattern(750), Pattern(750)}));
    ASSERT_NE(StartAndWait(), 0u);
    ASSERT_TRUE(WaitForTracks(2));
    ASSERT_TRUE(pmtest::ContextMenuOnRecord(Tracks(), Record(1)));
    HWND menu = PopupMenu();
    ASSERT_TRUE(pmtest::ChooseMenuItem(menu, CMD_PLAY_TRACK));
    EXPECT_TRUE(pmtest::WaitUntil([&] { return os2::cdrom::QueryCounters('E')->plays == 1; }));

    Command(CMD_RESCAN);
    Command(CMD_PLAY_TRACK);
    Command(CMD_WRITE_TRACK);
    Command(CMD_VIEW_ICON);
    ASSERT_TRUE(pmtest::WaitUntil([&] { return TrackList().view == CV_ICON; }));
    EXPECT_EQ(os2::cdrom::QueryCounters('E')->plays, 1u);
    EXPECT_EQ(FindDialog(IDD_WRITING), 0u);
    EXPECT_EQ(CloseProgram(), 0);
}

}  // namespace
}  // namespace shelltest
