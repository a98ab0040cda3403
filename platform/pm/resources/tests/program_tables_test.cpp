// The program's own tables (module 0): registration, texts and their
// buffer edges, dialog and menu templates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "os2/errors.h"
#include "os2/pmres.h"
#include "pm/resources/registry.h"

namespace {

// The ids are not in ascending order: 42 follows 3009, so a lookup that relied on sorted ids would
// miss it. Id 3009 is present with an empty text, which gives the same answer as an absent id:
// length 0 and an empty buffer.
constexpr StringTableEntry kStrings[] = {
    {3003, "~File"}, {3006, "~Exit"}, {3009, ""},
    {42, "first"},   {42, "second"},  // a duplicate id never shadows the first
};
// Message 3003 differs from string 3003: the two tables are apart.
constexpr MessageTableEntry kMessages[] = {
    {301, "Error CDU001: No CD disk in drive"},
    {3003, "message 3003"},
};

constexpr DlgPresParam kBlack[] = {{.id = 15, .ulValue = 0}};
constexpr DlgControl kControls[] = {
    MakeDlgControl("~Cancel", 2, 108, 1, 50, 14, "WC_WINBUTTON", 0x80030040),
    MakeDlgControl("", 456, 57, 68, 200, 6, "#5", 0, kBlack),
};
// The null pszClass is what gets dialog 999 refused. Its id is in the table, so the null result
// tests the check of the controls and not a failed search.
constexpr DlgControl kNoClass[] = {{.pszClass = nullptr, .id = 1}};
constexpr DlgTemplate kDialogs[] = {
    {.id = 204,
     .flStyle = 0x94000080,
     .pszTitle = "Writing track",
     .x = 10,
     .y = 66,
     .cx = 260,
     .cy = 76,
     .controls = kControls},
    {.id = 999, .pszTitle = "broken", .controls = kNoClass},
};

// The order matters to the menu test, which reaches id 703 as submenu[2], behind the item with id
// 0.
constexpr MenuItemTemplate kFileItems[] = {
    {.id = 505, .pszText = ""},
    {.id = 0, .afStyle = 0x0004},
    {.id = 703, .pszText = ""},
};
constexpr MenuItemTemplate kBar[] = {{.id = 701, .pszText = "", .afStyle = 0x0010, .submenu = kFileItems}};
// Nine levels, one more than a menu may have.
constexpr MenuItemTemplate kLevel9[] = {{.id = 9}};
// An inner level must be declared before the level that holds it. The depth counted from kLevelN
// down to kLevel9 is 10 - N: kLevel3 gives 7, kLevel2 gives 8 and kLevel1 gives 9.
constexpr MenuItemTemplate kLevel8[] = {{.id = 8, .submenu = kLevel9}};
constexpr MenuItemTemplate kLevel7[] = {{.id = 7, .submenu = kLevel8}};
constexpr MenuItemTemplate kLevel6[] = {{.id = 6, .submenu = kLevel7}};
constexpr MenuItemTemplate kLevel5[] = {{.id = 5, .submenu = kLevel6}};
constexpr MenuItemTemplate kLevel4[] = {{.id = 4, .submenu = kLevel5}};
constexpr MenuItemTemplate kLevel3[] = {{.id = 3, .submenu = kLevel4}};
constexpr MenuItemTemplate kLevel2[] = {{.id = 2, .submenu = kLevel3}};
constexpr MenuTemplate kMenus[] = {
    {101, kBar},
    {6000, kLevel2},  // eight levels: the deepest allowed
    {6001, kLevel3},
};
constexpr MenuItemTemplate kLevel1[] = {{.id = 1, .submenu = kLevel2}};
// A table of its own, so that the nine-level menu is registered by the depth test alone.
constexpr MenuTemplate kTooDeep[] = {{6002, kLevel1}};

// The version and cb fields keep their defaults, which registration accepts. Registration keeps
// the pointer, as Os2ResourceTableOf shows, so an accepted table must have static storage.
constexpr Os2ResourceTable kProgram = {
    .strings = kStrings,
    .messages = kMessages,
    .dialogs = kDialogs,
    .menus = kMenus,
};

class ProgramTables : public ::testing::Test {
  protected:
    // Registers kProgram again before each test, because two of the tests leave another table
    // registered. A failed ASSERT here also keeps the test body from running.
    void SetUp() override { ASSERT_EQ(Os2RegisterProgramResources(&kProgram), NO_ERROR); }
};

TEST_F(ProgramTables, RegistrationRefusesBadTablesAndKeepsTheEarlierOne) {
    // Copies on the stack are enough for the two bad tables: they are refused, so no pointer to
    // them stays behind.
    Os2ResourceTable wrongVersion = kProgram;
    wrongVersion.version = OS2_RESOURCE_TABLE_VERSION + 1;
    Os2ResourceTable wrongSize = kProgram;
    wrongSize.cb = sizeof(Os2ResourceTable) + 8;
    // This one is accepted and stays registered after the test returns, hence static.
    static const Os2ResourceTable empty;  // defaults: a sound table without resources

    EXPECT_EQ(Os2RegisterProgramResources(nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Os2RegisterProgramResources(&wrongVersion), ERROR_BAD_FORMAT);
    EXPECT_EQ(Os2RegisterProgramResources(&wrongSize), ERROR_BAD_FORMAT);
    // After three refusals NULLHANDLE, module 0, still leads to the table from SetUp.
    EXPECT_EQ(Os2ResourceTableOf(NULLHANDLE), &kProgram);

    ASSERT_EQ(Os2RegisterProgramResources(&empty), NO_ERROR);
    // The old content proves that a failed load still writes the NUL.
    char buffer[16] = "sentinel";
    EXPECT_EQ(WinLoadString(0, NULLHANDLE, 3003, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(ProgramTables, StringAndMessageTablesAreSeparate) {
    char buffer[256];
    // The result is the length without the NUL: "~File" gives 5.
    EXPECT_EQ(WinLoadString(0, NULLHANDLE, 3003, sizeof buffer, buffer), 5);
    EXPECT_STREQ(buffer, "~File");
    EXPECT_EQ(WinLoadMessage(0, NULLHANDLE, 3003, sizeof buffer, buffer), 12);
    EXPECT_STREQ(buffer, "message 3003");
    EXPECT_EQ(WinLoadMessage(0, NULLHANDLE, 301, sizeof buffer, buffer), 33);
    EXPECT_STREQ(buffer, "Error CDU001: No CD disk in drive");
    // 301 is a message, not a string; 3006 a string, not a message.
    EXPECT_EQ(WinLoadString(0, NULLHANDLE, 301, sizeof buffer, buffer), 0);
    EXPECT_EQ(WinLoadMessage(0, NULLHANDLE, 3006, sizeof buffer, buffer), 0);
    EXPECT_EQ(WinLoadString(0, NULLHANDLE, 42, sizeof buffer, buffer), 5);
    EXPECT_STREQ(buffer, "first");
}

// Texts are cut to cchMax - 1 characters and a NUL; nothing is written at
// or past cchMax.
TEST_F(ProgramTables, BufferEdges) {
    struct Case {
        ULONG id;
        LONG cchMax;
        LONG expected;
        const char* text;  // nullptr: the buffer is not touched at all
    };
    const Case cases[] = {
        {3003, 6, 5, "~File"},                      // exact fit
        {3003, 5, 4, "~Fil"},                       // one too small
        {3003, 2, 1, "~"},      {3003, 1, 0, ""},   // room for the NUL only
        {3003, 0, 0, nullptr},                      // no room at all
        {3003, -1, 0, nullptr}, {3009, 16, 0, ""},  // an empty text
        {7777, 16, 0, ""},                          // absent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " cchMax " + std::to_string(c.cchMax));
        char buffer[32];
        // The fill makes a stray write visible. With cchMax 5, strnlen stops at 4, "~Fil" is
        // copied, the NUL goes to index 4, and bytes 5 to 31 must still be '#'.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(WinLoadString(0, NULLHANDLE, c.id, c.cchMax, buffer), c.expected);
        // Stays 0 for a case without text, so all 32 bytes are checked when cchMax is 0 or -1.
        size_t untouchedFrom = 0;
        if (c.text != nullptr) {
            EXPECT_STREQ(buffer, c.text);
            untouchedFrom = std::strlen(c.text) + 1;
        }
        for (size_t i = untouchedFrom; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << "byte " << i;
    }
    EXPECT_EQ(WinLoadString(0, NULLHANDLE, 3003, 16, nullptr), 0);
    EXPECT_EQ(WinLoadMessage(0, NULLHANDLE, 301, 16, nullptr), 0);
}

TEST_F(ProgramTables, DialogTemplatesAreFoundAndCheckedByTheirControls) {
    const DlgTemplate* dlg = FindDialogTemplate(NULLHANDLE, 204);
    // Compares addresses: the lookup returns the table's own entry, not a copy.
    ASSERT_EQ(dlg, &kDialogs[0]);
    ASSERT_EQ(dlg->controls.size(), 2u);
    EXPECT_STREQ(dlg->controls[1].pszClass, "#5");
    EXPECT_EQ(dlg->controls[1].presParams[0].id, 15u);

    EXPECT_EQ(FindDialogTemplate(NULLHANDLE, 205), nullptr);
    EXPECT_EQ(FindDialogTemplate(NULLHANDLE, 999), nullptr);  // a control without a class
}

TEST_F(ProgramTables, MenuTemplatesAreFoundUpToTheirDepthLimit) {
    const MenuTemplate* bar = FindMenuTemplate(NULLHANDLE, 101);
    ASSERT_EQ(bar, &kMenus[0]);
    EXPECT_EQ(bar->items[0].submenu[2].id, 703u);
    EXPECT_NE(FindMenuTemplate(NULLHANDLE, 6000), nullptr);
    EXPECT_NE(FindMenuTemplate(NULLHANDLE, 6001), nullptr);
    EXPECT_EQ(FindMenuTemplate(NULLHANDLE, 6660), nullptr);

    // Replaces kProgram and stays registered after the test, so it needs static storage too.
    static constexpr Os2ResourceTable deep = {.menus = kTooDeep};
    ASSERT_EQ(Os2RegisterProgramResources(&deep), NO_ERROR);
    EXPECT_EQ(FindMenuTemplate(NULLHANDLE, 6002), nullptr);
}

}  // namespace
