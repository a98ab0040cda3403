// The menus as the window manager loads them: the menu bar through the
// main frame's FCF_MENU, the pop-ups through WinLoadMenu, with the items,
// check marks and disabled states the main window's commands start from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "os2/errors.h"
#include "os2/pmmenu.h"
#include "os2/pmres.h"
#include "os2/pmwin.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "support/pmthread.h"

namespace {

// Each test gets a frame window created with the program's own resources, reads menus from it or
// loads pop-ups through it, and compares them with tables written out in the test. Items turns a
// menu window into a list by asking it with menu messages, and Shape reduces that list to pairs of
// id and style that compare in one step. A submenu is reached through the handle kept in its item,
// so the tests go down one level at a time. Check marks and disabled states are read separately,
// with Attributes.
struct Item {
    USHORT id;
    USHORT style;  // MIS_TEXT, MIS_SUBMENU or MIS_SEPARATOR
    std::string text;
    HWND submenu;
};

class Menus : public os2test::PmThreadTest {
  protected:
    void SetUp() override {
        PmThreadTest::SetUp();
        // A fatal failure in the base class's SetUp only ends that function, so it has to be asked
        // for here before anything uses the window manager.
        if (HasFatalFailure()) return;
        // Registration comes before the frame: FCF_MENU and FCF_ICON make WinCreateStdWindow load
        // the menu and the icon with the id IDR_MAIN.
        ASSERT_EQ(ResRegisterProgramResources(), NO_ERROR);
        ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_ICON;
        frame_ =
            WinCreateStdWindow(HWND_DESKTOP, 0, &flags, nullptr, "menus", 0, NULLHANDLE, IDR_MAIN, nullptr);
        ASSERT_NE(frame_, 0u);
    }
    void TearDown() override {
        WinDestroyWindow(frame_);
        PmThreadTest::TearDown();
    }

    static std::vector<Item> Items(HWND menu) {
        std::vector<Item> items;
        SHORT n = SHORT(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, nullptr, nullptr)));
        for (SHORT i = 0; i < n; ++i) {
            // Goes from position to id and from id to item. The FALSE in the query keeps the
            // search in this menu, so an item of a submenu is not taken for one of its own.
            USHORT id =
                SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(USHORT(i)), nullptr));
            MENUITEM mi{};
            // By position: separators share one id.
            WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), &mi);
            // A separator is not asked for a text and keeps the empty one.
            char text[64] = "";
            if (!(mi.afStyle & MIS_SEPARATOR))
                WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), text);
            // The mask drops the other style bits, so that a style can be compared for equality
            // with kText, kSub or kSep.
            items.push_back(
                {id, USHORT(mi.afStyle & (MIS_TEXT | MIS_SUBMENU | MIS_SEPARATOR)), text, mi.hwndSubMenu});
        }
        return items;
    }
    // TRUE lets the search go into submenus: the view commands are found from the container pop-up
    // although they sit one level down. The mask limits the answer to the two states the tests
    // compare.
    static USHORT Attributes(HWND menu, USHORT id) {
        return SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
                                       MPFROMSHORT(MIA_CHECKED | MIA_DISABLED)));
    }
    HWND Popup(ULONG id) {
        HWND menu = WinLoadMenu(frame_, NULLHANDLE, id);
        // An ASSERT cannot be used in a function that returns a value, so after a failed load the
        // test runs on with a null handle.
        EXPECT_NE(menu, 0u) << "menu " << id;
        return menu;
    }

    HWND frame_ = 0;
};

constexpr USHORT kText = MIS_TEXT;
constexpr USHORT kSub = MIS_TEXT | MIS_SUBMENU;
constexpr USHORT kSep = MIS_SEPARATOR;

// Separators get id 0 whatever id they carry, so the expected lists can write each as {0, kSep}.
std::vector<std::pair<USHORT, USHORT>> Shape(const std::vector<Item>& items) {
    std::vector<std::pair<USHORT, USHORT>> shape;
    for (const Item& i : items) shape.emplace_back(i.style == kSep ? 0 : i.id, i.style);
    return shape;
}

using ShapeList = std::vector<std::pair<USHORT, USHORT>>;

// The frame's menu holds the bar's structure; start-up fills in the texts.
TEST_F(Menus, MenuBarHasTheFileAndHelpMenusWithoutTexts) {
    HWND bar = WinWindowFromID(frame_, FID_MENU);
    ASSERT_NE(bar, 0u);
    std::vector<Item> top = Items(bar);
    // Fatal on a mismatch, since the lines below index both entries.
    ASSERT_EQ(Shape(top), (ShapeList{{MENU_FILE, kSub}, {MENU_HELP, kSub}}));
    EXPECT_EQ(Shape(Items(top[0].submenu)), (ShapeList{{CMD_SETTINGS, kText}, {0, kSep}, {CMD_EXIT, kText}}));
    EXPECT_EQ(Shape(Items(top[1].submenu)),
              (ShapeList{{CMD_HELP_INDEX, kText}, {0, kSep}, {CMD_ABOUT, kText}}));
    for (HWND menu : {bar, top[0].submenu, top[1].submenu})
        for (const Item& i : Items(menu)) EXPECT_EQ(i.text, "") << i.id;
}

TEST_F(Menus, PopupsHoldTheCommandsInOrder) {
    HWND container = Popup(IDR_POPUP_CONTAINER);
    std::vector<Item> items = Items(container);
    EXPECT_EQ(Shape(items), (ShapeList{{MENU_VIEW, kSub},
                                       {0, kSep},
                                       {CMD_RESCAN, kText},
                                       {CMD_WRITE_SELECTED, kText},
                                       {0, kSep},
                                       {CMD_SETTINGS, kText},
                                       {0, kSep},
                                       {CMD_SELECT_ALL, kText}}));
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(
        Shape(Items(items[0].submenu)),
        (ShapeList{{CMD_VIEW_DETAIL, kText}, {CMD_VIEW_ICON, kText}, {0, kSep}, {CMD_VIEW_MINI, kText}}));
    EXPECT_EQ(Shape(Items(Popup(IDR_POPUP_FORMAT))),
              (ShapeList{{CMD_FORMAT_WAV, kText}, {CMD_FORMAT_RAW, kText}, {CMD_FORMAT_MP3, kText}}));
    EXPECT_EQ(Shape(Items(Popup(IDR_POPUP_TRACK))),
              (ShapeList{{CMD_WRITE_TRACK, kText}, {CMD_PLAY_TRACK, kText}}));
}

// Each bitrate's command is 3500 + the kbps its text names, the fourteen
// bitrates of the program in order, then VBR.
TEST_F(Menus, BitrateItemsNameTheirBitrate) {
    const int kbps[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    std::vector<Item> items = Items(Popup(IDR_POPUP_BITRATE));
    // The fourteen bitrates plus a separator and VBR make 16 items. Fatal, because the loop
    // indexes by position.
    ASSERT_EQ(items.size(), std::size(kbps) + 2);
    for (size_t i = 0; i < std::size(kbps); ++i) {
        EXPECT_EQ(items[i].id, CMD_BITRATE_BASE + kbps[i]) << i;
        // atoi stops at the first character that is not a digit, so a unit after the number does
        // not matter.
        EXPECT_EQ(std::atoi(items[i].text.c_str()), kbps[i]) << items[i].id;
    }
    EXPECT_EQ(items[std::size(kbps)].style, kSep);
    EXPECT_EQ(items.back().id, CMD_BITRATE_VBR);
    EXPECT_EQ(items.back().text, "VBR");
}

// The view items all start checked (start-up then picks the saved view and
// toggles the mini icons off unless they were on), MP3 and VBR start
// disabled until an encoder plug-in offers them.
TEST_F(Menus, ItemsStartCheckedOrDisabledAsTheCommandsExpect) {
    HWND container = Popup(IDR_POPUP_CONTAINER);
    HWND format = Popup(IDR_POPUP_FORMAT);
    HWND bitrate = Popup(IDR_POPUP_BITRATE);
    const struct {
        HWND menu;
        USHORT id;
        USHORT attributes;
    } cases[] = {
        {container, CMD_VIEW_DETAIL, MIA_CHECKED},
        {container, CMD_VIEW_ICON, MIA_CHECKED},
        {container, CMD_VIEW_MINI, MIA_CHECKED},
        {container, CMD_RESCAN, 0},
        {container, CMD_SELECT_ALL, 0},
        {format, CMD_FORMAT_WAV, 0},
        {format, CMD_FORMAT_RAW, 0},
        {format, CMD_FORMAT_MP3, MIA_DISABLED},
        {bitrate, CMD_BITRATE_BASE + 128, 0},
        {bitrate, CMD_BITRATE_VBR, MIA_DISABLED},
    };
    for (const auto& c : cases) EXPECT_EQ(Attributes(c.menu, c.id), c.attributes) << c.id;
}

}  // namespace
