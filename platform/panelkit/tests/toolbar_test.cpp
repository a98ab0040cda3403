// The toolbar through the test driver: the program's eight items laid out
// in its item area, their tool tips, the commands of its buttons, and what
// the owner hears when the user moves it to the side.
#include <string>
#include <vector>

#include "fixture.h"
#include "os2/pmstdctl.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"

namespace {

constexpr ULONG kToolbarStyle = 0x80808800;
// Also the value the layout test reads back from an item's window, and the one from which the
// command test clears WS_VISIBLE.
constexpr ULONG kButtonStyle = 0x80000041;

// A separator has no text, size or tool tip of its own; its width comes from the toolbar's
// creation data. The group matters for wrapping: a row too narrow for both groups breaks between
// them.
struct ProgramItem {
    ULONG id;
    bool separator;
    const char* text;
    ULONG group, cx, cy;
    const char* tooltip;
};
// As the main window adds them.
const ProgramItem kItems[] = {
    {506, false, "#5000\t", 0, 30, 30, "Rescan tracks"},
    {507, false, "#5001\t", 0, 30, 30, "Write track(s)"},
    {509, false, "#5002\t", 0, 30, 30, "Search in CDDB base"},
    {201, true, nullptr, 0, 0, 0, nullptr},
    {505, false, "#5003#5103\t", 1, 30, 30, "Settings"},
    {202, true, nullptr, 1, 0, 0, nullptr},
    {510, false, "WAV", 1, 60, 30, "Output type"},
    {512, false, "128", 1, 60, 30, "Bitrate"},
};

class Toolbar : public PanelkitTest {
  protected:
    void SetUp() override {
        PanelkitTest::SetUp();
        ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, kOwnerClass, "Ripwell", 0, 0, 0, &client);
        ASSERT_NE(frame, 0u);
        // The client is the program's 550 x 420.
        WinSetWindowPos(frame, 0, 10, 10, 550 + 8, 420 + 8 + 20, SWP_MOVE | SWP_SIZE);
        SWP c{};
        WinQueryWindowPos(client, &c);
        // The frame's 558 x 448 must leave exactly this client, as the expected rectangles are
        // worked out from 550 and 420.
        ASSERT_EQ(c.cx, 550);
        ASSERT_EQ(c.cy, 420);
        ToolbarCreateData data{6, 15, 500};
        // The bar is a child of the client but owned by the frame, so its notifications go to the
        // frame first. Its size is zero until TBM_RECALC lays it out.
        bar = WinCreateWindow(client, WC_TOOLBAR, "Ripwell Tools", kToolbarStyle, 0, 0, 0, 0, frame, HWND_TOP,
                              1500, &data, nullptr);
        ASSERT_NE(bar, 0u);
    }
    void TearDown() override {
        // Destroying the frame takes the client, the bar and the items with it.
        WinDestroyWindow(frame);
        PanelkitTest::TearDown();
    }
    void AddProgramItems() {
        for (const ProgramItem& i : kItems) {
            ToolbarItemDesc item{TBI_APPEND, i.group, i.separator ? TBIF_SEPARATOR : TBIF_CONTROL,
                                 i.cx,       i.cy,    i.id};
            ToolbarControlDesc ctl{WC_WINBUTTON, i.text, kButtonStyle, 0, 0};
            ASSERT_TRUE(LONGFROMMR(WinSendMsg(bar, TBM_ADDITEM, &item, i.separator ? nullptr : &ctl)))
                << i.id;
            // The tip comes after the item because TBM_SETTOOLTIP refuses an id the bar does not
            // hold.
            if (i.tooltip) {
                ASSERT_TRUE(
                    LONGFROMMR(WinSendMsg(bar, TBM_SETTOOLTIP, MPFROMLONG(i.id), MPFROMP(i.tooltip))));
            }
        }
        WinSendMsg(bar, TBM_RECALC, nullptr, nullptr);
    }
    SWP Pos(HWND h) {
        SWP s{};
        WinQueryWindowPos(h, &s);
        return s;
    }
    // The item windows are children of this area, not of the bar, so Item has to search here.
    HWND Area() { return WinWindowFromID(bar, TOOLBAR_ITEMS_ID); }
    HWND Item(ULONG id) { return WinWindowFromID(Area(), id); }
    // What the client heard, after dispatching what is queued.
    std::vector<Heard> Heard_() {
        // Posted messages reach the journal once they are dispatched, so pumping comes before
        // reading.
        Pump();
        std::vector<Heard> all = HeardBy(client);
        // Skips what earlier calls returned: with seen at 2 and three entries in all, the third
        // alone is returned.
        std::vector<Heard> fresh(all.begin() + long(seen), all.end());
        seen = all.size();
        return fresh;
    }
    HWND frame = 0, client = 0, bar = 0;
    size_t seen = 0;
};

// The lower left corner and the size, as in an SWP, with y counted upwards from the bottom of the
// parent.
struct Rect {
    LONG x, y, cx, cy;
    bool operator==(const Rect&) const = default;
};
Rect RectOf(const SWP& s) {
    return {s.x, s.y, s.cx, s.cy};
}

TEST_F(Toolbar, LaysTheProgramsItemsOutAlongTheTopOfItsParent) {
    AddProgramItems();
    // Worked through for 550: 506 covers 5 to 35, 507 starts at 37 and 509 at 69, ending at 99.
    // The separator takes 101 to 116, so 505 starts at 118. The height is 5 + 30 + 5 = 40, which
    // puts the bar at 420 - 40 = 380. One row needs 294 pixels, so at 200 there are two: 5 + 30 +
    // 2 + 30 + 5 = 72 high, the upper one at 37.
    struct Case {
        LONG parentCx;
        Rect bar;
        std::vector<std::pair<ULONG, Rect>> items;  // in the item area
    } cases[] = {
        // One row: 5 pixels around the items, 2 between, 15 for a separator.
        {550,
         {0, 380, 550, 40},
         {{506, {5, 5, 30, 30}},
          {509, {69, 5, 30, 30}},
          {505, {118, 5, 30, 30}},
          {510, {167, 5, 60, 30}},
          {512, {229, 5, 60, 30}}}},
        // Too narrow for both groups: the second starts a row of its own.
        {200,
         {0, 420 - 72, 200, 72},
         {{506, {5, 37, 30, 30}}, {509, {69, 37, 30, 30}}, {505, {5, 5, 30, 30}}, {510, {54, 5, 60, 30}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parentCx);
        // SWP_SIZE alone makes the call ignore the position and the window order passed with it.
        WinSetWindowPos(client, 0, 0, 0, c.parentCx, 420, SWP_SIZE);
        WinSendMsg(bar, TBM_RECALC, nullptr, nullptr);
        EXPECT_EQ(RectOf(Pos(bar)), c.bar);
        // The area fills the bar from its corner, so item positions read the same in either
        // window.
        EXPECT_EQ(RectOf(Pos(Area())), (Rect{0, 0, c.bar.cx, c.bar.cy}));
        for (const auto& [id, r] : c.items) EXPECT_EQ(RectOf(Pos(Item(id))), r) << id;
    }
    // The program's re-layout tells it nothing.
    EXPECT_TRUE(Heard_().empty());

    // Taken after the narrow case, which is why the first separator is expected on the upper row,
    // at y 37.
    auto s = pmtest::Control<pmtest::ToolbarSnapshot>(bar);
    ASSERT_TRUE(s);
    // Fatal, because the loop below indexes the snapshot by the length of kItems.
    ASSERT_EQ(s->items.size(), std::size(kItems));
    EXPECT_EQ(s->area, Area());
    EXPECT_EQ(s->separatorGap, 15);
    EXPECT_EQ(s->tooltipDelay, 500u);
    for (size_t k = 0; k < std::size(kItems); ++k) {
        const ProgramItem& i = kItems[k];
        const pmtest::ToolbarItemSnapshot& got = s->items[k];
        EXPECT_EQ(got.id, i.id);
        EXPECT_EQ(got.separator, i.separator);
        EXPECT_EQ(got.group, i.group);
        EXPECT_EQ(got.tooltip, i.tooltip ? i.tooltip : "");
        EXPECT_EQ(got.window, i.separator ? 0u : Item(i.id));
    }
    // A separator's gap is where the layout left it.
    EXPECT_EQ((Rect{s->items[3].x, s->items[3].y, s->items[3].cx, s->items[3].cy}), (Rect{101, 37, 15, 30}));
    // The item windows are the program's to change.
    EXPECT_EQ(pmtest::Text(Item(510)), "WAV");
    EXPECT_EQ(WinQueryWindowULong(Item(512), QWL_STYLE), kButtonStyle);
    EXPECT_NE(pmtest::Tree(client).find("items=8"), std::string::npos);
}

TEST_F(Toolbar, AButtonCommandsTheClientOnce) {
    AddProgramItems();
    // Drops whatever the setup caused, so that the count below covers the two clicks alone.
    Heard_();
    ASSERT_TRUE(pmtest::Click(Item(506)));
    ASSERT_TRUE(pmtest::Click(Item(512)));
    std::vector<Heard> heard = Heard_();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].msg, WM_COMMAND);
    EXPECT_EQ(heard[0].mp1, 506u);
    EXPECT_EQ(heard[1].mp1, 512u);
    // A hidden button takes no clicks.
    WinSetWindowULong(Item(512), QWL_STYLE, kButtonStyle & ~WS_VISIBLE);
    EXPECT_FALSE(pmtest::Click(Item(512)));
    EXPECT_TRUE(Heard_().empty());
}

TEST_F(Toolbar, MovedToTheSideItTellsTheOwnerItsNewAreaOnce) {
    AddProgramItems();
    EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, TBM_QUERYFLAGS, nullptr, nullptr)), 0u);
    struct Step {
        // The second step repeats the first: docking succeeds again, but the owner must hear
        // nothing. The width of 70 is the widest item, 60, with a margin of 5 on both sides; the
        // height is the client's 420.
        bool vertical;
        size_t notices;
        Rect bar;
    } steps[] = {
        // Down the left side, as wide as its widest item and the margins.
        {true, 1, {0, 0, 70, 420}},
        {true, 0, {0, 0, 70, 420}},  // already there
        {false, 1, {0, 380, 550, 40}},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.vertical);
        ASSERT_TRUE(pmtest::DockToolbar(bar, st.vertical));
        std::vector<Heard> heard = Heard_();
        ASSERT_EQ(heard.size(), st.notices);
        EXPECT_EQ(RectOf(Pos(bar)), st.bar);
        ULONG flags = st.vertical ? TBF_VERTICAL : 0;
        EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, TBM_QUERYFLAGS, nullptr, nullptr)), flags);
        EXPECT_EQ(pmtest::Control<pmtest::ToolbarSnapshot>(bar)->flags, flags);
        // With no notice expected, heard is empty and must not be indexed below.
        if (st.notices == 0) continue;
        // Through the frame, which passes it on to its client.
        EXPECT_EQ(heard[0].msg, WM_CONTROL);
        // The low word is the bar's id, the high word the notification code.
        EXPECT_EQ(heard[0].mp1, 1500u | (ULONG(TBN_LAYOUTCHANGED) << 16));
        ASSERT_TRUE(heard[0].hasNotice);
        // The notice gives edges, so they are turned into a corner and a size: right 70 less left
        // 0 is a width of 70.
        EXPECT_EQ((Rect{heard[0].left, heard[0].bottom, heard[0].right - heard[0].left,
                        heard[0].top - heard[0].bottom}),
                  st.bar);
        EXPECT_EQ(heard[0].flags, flags);
    }
    // Vertical, the items go down the column, each centred across it.
    ASSERT_TRUE(pmtest::DockToolbar(bar, true));
    Heard_();
    // Across, (70 - 30) / 2 = 20; down from the top, 420 - 5 - 30 = 385.
    EXPECT_EQ(RectOf(Pos(Item(506))), (Rect{20, 385, 30, 30}));
    // Going down with gaps of 2, 507 is at 353, 509 at 321, the separator at 304, 505 at 272 and
    // the next separator at 255, so 510 is at 255 - 2 - 30 = 223.
    EXPECT_EQ(RectOf(Pos(Item(510))), (Rect{5, 223, 60, 30}));
    EXPECT_NE(pmtest::Tree(client).find("items=8 vertical"), std::string::npos);

    // Behind a modal window the user cannot reach it.
    WinEnableWindow(frame, FALSE);
    // It is the frame that is disabled, not the bar itself; a window above the bar is enough to
    // refuse the user.
    EXPECT_FALSE(pmtest::DockToolbar(bar, false));
    WinEnableWindow(frame, TRUE);
    EXPECT_TRUE(Heard_().empty());
}

TEST_F(Toolbar, TakesItemsWhereTheyAreAskedForAndRefusesUnsoundOnes) {
    ToolbarControlDesc button{WC_WINBUTTON, "#5000\t", kButtonStyle, 0, 0};
    ToolbarControlDesc noClass{nullptr, "x", kButtonStyle, 0, 0};
    ToolbarControlDesc unknown{"NoSuchClass", "x", kButtonStyle, 0, 0};
    struct Case {
        const char* name;
        // The first field is the index to insert at, then come group, flags, width, height and id.
        ToolbarItemDesc item;
        const ToolbarControlDesc* ctl;
        bool taken;
    } cases[] = {
        {"appended", {TBI_APPEND, 0, TBIF_CONTROL, 30, 30, 506}, &button, true},
        {"a separator at the end", {TBI_APPEND, 0, TBIF_SEPARATOR, 0, 0, 201}, nullptr, true},
        {"at the start", {0, 0, TBIF_CONTROL, 30, 30, 507}, &button, true},
        {"past the end appends", {99, 1, TBIF_CONTROL, 30, 30, 509}, &button, true},
        {"a control without its description", {TBI_APPEND, 0, TBIF_CONTROL, 30, 30, 1}, nullptr, false},
        {"a control without a class", {TBI_APPEND, 0, TBIF_CONTROL, 30, 30, 2}, &noClass, false},
        {"a class nobody registered", {TBI_APPEND, 0, TBIF_CONTROL, 30, 30, 3}, &unknown, false},
        {"a size no toolbar has", {TBI_APPEND, 0, TBIF_CONTROL, 30, 100000, 4}, &button, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Message parameters take pointers to non-const, hence the casts. Comparing with zero
        // turns the result into the bool that taken holds.
        EXPECT_EQ(LONGFROMMR(WinSendMsg(bar, TBM_ADDITEM, const_cast<ToolbarItemDesc*>(&c.item),
                                        const_cast<ToolbarControlDesc*>(c.ctl))) != 0,
                  c.taken);
    }
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(bar, TBM_ADDITEM, nullptr, nullptr)));
    auto s = pmtest::Control<pmtest::ToolbarSnapshot>(bar);
    ASSERT_TRUE(s);
    std::vector<ULONG> ids;
    for (const auto& i : s->items) ids.push_back(i.id);
    // 506 and 201 are appended, 507 goes in at index 0 before them, and index 99 lies past the
    // end, so 509 comes last. The refused ids 1 to 4 must leave no trace.
    EXPECT_EQ(ids, (std::vector<ULONG>{507, 506, 201, 509}));
    // A tool tip needs its item; a later one replaces the first.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(bar, TBM_SETTOOLTIP, MPFROMLONG(777), MPFROMP("none"))));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(bar, TBM_SETTOOLTIP, MPFROMLONG(506), MPFROMP("first"))));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(bar, TBM_SETTOOLTIP, MPFROMLONG(506), MPFROMP("Rescan tracks"))));
    // Index 1 is item 506, in the order checked above.
    EXPECT_EQ(pmtest::Control<pmtest::ToolbarSnapshot>(bar)->items[1].tooltip, "Rescan tracks");
}

}  // namespace
