// The General page and the CD-ROM Info dialog, with image drives: the drive
// list and the stored drive, the defaults of the texts, and what "~Test"
// shows of a drive's status word.
#include "os2/pmres.h"
#include "settings_test_util.h"

namespace {

using namespace settingstest;

// Helpers for running the notebook against image drives. Each test sets up its drives, profile
// values or environment before RunSettings, because the page reads them while it loads.
class GeneralTest : public SettingsTest {
  protected:
    // Options follow the cue sheet's path after a question mark, so "nocdda" ends the text in
    // "?nocdda". Callers join several drives with a semicolon.
    static std::string DemoDrive(const std::string& options = "") {
        return std::string("image:") + DEMO_CUE + (options.empty() ? "" : "?" + options);
    }
    static std::string Description(ULONG drive) {
        char text[64] = "";
        ULONG length = 0;
        // The call without a buffer only fetches the length, which the second call then takes
        // along with the buffer.
        EXPECT_EQ(_CduGetCDROMDescription(drive, nullptr, &length), 0);
        EXPECT_EQ(_CduGetCDROMDescription(drive, text, &length), 0);
        return text;
    }
    static std::optional<pmtest::ComboBoxSnapshot> Drives(const Notebook& nb) {
        return pmtest::Control<pmtest::ComboBoxSnapshot>(nb.Item(SETTINGS_PAGE_GENERAL, IDC_GEN_DRIVES));
    }
};

TEST_F(GeneralTest, ListsEachDriveAndStoresTheOneChosen) {
    // The two drives differ only in their product name, so the descriptions tell which image
    // stands behind which letter.
    UseDrives(DemoDrive("vendor=ACME&product=CD-ONE") + ";" + DemoDrive("vendor=ACME&product=CD-TWO"));
    const std::vector<std::string> items = {"(E:) " + Description(0), "(F:) " + Description(1)};
    ASSERT_NE(items[0], items[1]);
    RunSettings([&](const Notebook& nb) {
        std::optional<pmtest::ComboBoxSnapshot> drives = Drives(nb);
        ASSERT_TRUE(drives);
        EXPECT_EQ(drives->items, items);
        EXPECT_EQ(drives->selected, 0) << "the first drive when none is stored";
        EXPECT_TRUE(pmtest::SelectItem(nb.Item(SETTINGS_PAGE_GENERAL, IDC_GEN_DRIVES), 1));
        EXPECT_TRUE(nb.Sync());
        EXPECT_TRUE(nb.Ok());
    });
    // The profile holds the zero-based position in the list, not the drive letter: the second
    // item, F:, is stored as 1.
    EXPECT_EQ(ReadNumber(SK_GENERAL_CDROM), 1);

    RunSettings([&](const Notebook& nb) {
        EXPECT_EQ(Drives(nb)->selected, 1);
        EXPECT_TRUE(nb.Cancel());
    });
}

TEST_F(GeneralTest, AStoredDriveBeyondTheListSelectsNoneAndOkStoresMinusOne) {
    UseDrives(DemoDrive() + ";" + DemoDrive());
    // Two drives make 0 and 1 the valid positions, so 5 points at no item.
    WriteNumber(SK_GENERAL_CDROM, 5);
    RunSettings([&](const Notebook& nb) {
        EXPECT_EQ(Drives(nb)->selected, -1);
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_GENERAL, IDC_GEN_DRIVES)), "") << "no longer \"Searching...\"";
        EXPECT_TRUE(nb.Ok());
    });
    // OK saves the list's "nothing selected" value, which replaces the 5 that was stored.
    EXPECT_EQ(ReadNumber(SK_GENERAL_CDROM), -1);
}

// The temporary directory's default comes from the environment, and the
// user name's is "anonymous" again after it was stored empty.
TEST_F(GeneralTest, TextDefaultsComeBackForMissingAndEmptyValues) {
    struct Case {
        const char* temp;
        const char* tmp;
        const char* tmpdir;
        std::string shown;
    };
    // Each row takes away one more variable, which pins the order of preference: TEMP before TMP
    // before TMPDIR, and an empty field when none is set.
    const Case cases[] = {
        {"C:\\T1", "C:\\T2", "C:\\T3", "C:\\T1"},
        {nullptr, "C:\\T2", "C:\\T3", "C:\\T2"},
        {nullptr, nullptr, "C:\\T3", "C:\\T3"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // The environment outlives a row, so an absent variable must be removed; otherwise the
        // second row would still find C:\T1 in TEMP.
        for (auto [name, value] : {std::pair{"TEMP", c.temp}, {"TMP", c.tmp}, {"TMPDIR", c.tmpdir}}) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
        RunSettings([&](const Notebook& nb) {
            EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_GENERAL, IDC_GEN_TEMPDIR)), c.shown);
            // Cancel keeps the shown default out of the profile. After an OK the next row would
            // find a stored directory and no longer test the environment.
            EXPECT_TRUE(nb.Cancel());
        });
    }

    RunSettings([&](const Notebook& nb) {
        EXPECT_TRUE(nb.Type(SETTINGS_PAGE_GENERAL, IDC_GEN_USERNAME, ""));
        EXPECT_TRUE(nb.Ok());
    });
    // The entry exists and holds a single NUL, which differs from a missing entry. The run below
    // expects the page to treat both alike.
    EXPECT_EQ(ReadBytes(SK_GENERAL_USERNAME), std::string(1, '\0'));
    RunSettings([&](const Notebook& nb) {
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_GENERAL, IDC_GEN_USERNAME)), "anonymous");
        EXPECT_TRUE(nb.Cancel());
    });
}

// What "~Test" shows for a drive: a mark per capability bit, the colour of
// "Support CDDA transfer", the four state texts and the description.
TEST_F(GeneralTest, CdRomInfoShowsTheDrivesCapabilities) {
    // The order must match CDINFO_BITMAP_SET, CDINFO_BITMAP_CLEAR and CDINFO_BITMAP_UNKNOWN,
    // because a mark is used below as the index into the dialog's bitmaps.
    enum Mark { kSet, kClear, kUnknown };
    struct Case {
        const char* name;
        std::string drives;
        std::vector<Mark> marks;  // 418 to 426
        LONG cddaColour;
        bool stateShown;
        std::vector<bool> stateEnabled;  // 410 to 413
        bool lockDoor = false;
    };
    // Compared with the first row, "nocdda" changes just the last mark and the colour, and the
    // locked door just the second state text. The two rows with an unreadable status expect
    // unknown marks, black text and hidden states.
    const Case cases[] = {
        {"demo drive",
         DemoDrive(),
         {kSet, kClear, kSet, kClear, kClear, kClear, kSet, kClear, kSet},
         CLR_DARKGREEN,
         true,
         {false, false, false, false}},
        {"image drive without CD-DA",
         DemoDrive("nocdda"),
         {kSet, kClear, kSet, kClear, kClear, kClear, kSet, kClear, kClear},
         CLR_RED,
         true,
         {false, false, false, false}},
        {"demo drive with its door locked",
         DemoDrive(),
         {kSet, kClear, kSet, kClear, kClear, kClear, kSet, kClear, kSet},
         CLR_DARKGREEN,
         true,
         {false, true, false, false},
         true},
        // A drive without a disc cannot be opened, so its status is unknown.
        {"image drive without a disc",
         DemoDrive("nodisc"),
         std::vector<Mark>(9, kUnknown),
         CLR_BLACK,
         false,
         {false, false, false, false}},
        {"no drive", "none", std::vector<Mark>(9, kUnknown), CLR_BLACK, false, {false, false, false, false}},
    };
    // In the order of Case::marks: position i here is the control that must show marks[i].
    const ULONG bitmapIds[] = {IDC_INFO_RAW_BMP,        IDC_INFO_WRITE_BMP,    IDC_INFO_PLAY_BMP,
                               IDC_INFO_INTERLEAVE_BMP, IDC_INFO_PREFETCH_BMP, IDC_INFO_CHANNELS_BMP,
                               IDC_INFO_REDBOOK_BMP,    IDC_INFO_XA_BMP,       IDC_INFO_CDDA_BMP};
    // In the order of Case::stateEnabled, so the locked row's {false, true, false, false} enables
    // IDC_INFO_LOCKED alone.
    const ULONG stateIds[] = {IDC_INFO_PLAYING, IDC_INFO_LOCKED, IDC_INFO_DOOROPEN, IDC_INFO_NODISC};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseDrives(c.drives);
        // The door has to be locked after UseDrives has set up the drive and before "~Test" reads
        // its status.
        if (c.lockDoor) {
            ASSERT_EQ(_CduPrepareDrive(0), 0);
        }
        // With "none" there is no drive 0 to ask, and the dialog's description is expected to be
        // empty. The drive without a disc still has one.
        const std::string description = c.drives == "none" ? "" : Description(0);
        // Kept outside the lambda so that the handles can be tried again after the dialog is gone.
        HBITMAP shown[CDINFO_BITMAP_COUNT] = {};
        RunSettings([&](const Notebook& nb) {
            EXPECT_TRUE(pmtest::Click(nb.Item(SETTINGS_PAGE_GENERAL, IDC_GEN_TEST)));
            HWND info = pmtest::WaitForWindow(
                [](const pmtest::WindowInfo& w) { return w.dialog && w.visible && w.text == "CD-ROM Info"; });
            ASSERT_NE(info, 0u) << pmtest::Tree();
            for (ULONG i = 0; i < CDINFO_BITMAP_COUNT; ++i) {
                // CdInfoBitmaps is valid only while the dialog is up, so the handles are copied
                // now.
                shown[i] = CdInfoBitmaps[i];
                BITMAPINFOHEADER2 header{};
                // The caller states how much of the header to fill; 16 bytes reach from cbFix
                // through cx, cy, the planes and the bit count.
                header.cbFix = 16;
                EXPECT_TRUE(GpiQueryBitmapInfoHeader(shown[i], &header)) << i;
                EXPECT_EQ(header.cx, 20u);
                EXPECT_EQ(header.cy, 20u);
            }
            for (size_t i = 0; i < 9; ++i) {
                std::optional<pmtest::StaticSnapshot> s =
                    pmtest::Control<pmtest::StaticSnapshot>(pmtest::FindById(info, bitmapIds[i]));
                ASSERT_TRUE(s);
                // For the "nocdda" row the ninth mark is kClear, so IDC_INFO_CDDA_BMP must show
                // shown[1].
                EXPECT_EQ(s->handle, shown[c.marks[i]]) << "mark " << bitmapIds[i];
            }
            // 99 is none of the expected colours, so a control without a colour of its own fails
            // the check. QPF_NOINHERIT keeps a parent's colour from passing for it, which means
            // that black too must be set on the control.
            LONG colour = 99;
            ULONG found = 0;
            WinQueryPresParam(pmtest::FindById(info, IDC_INFO_CDDA_TEXT), PP_FOREGROUNDCOLORINDEX, 0, &found,
                              sizeof colour, &colour, QPF_NOINHERIT);
            EXPECT_EQ(colour, c.cddaColour);
            for (size_t i = 0; i < 4; ++i) {
                pmtest::WindowInfo w = pmtest::Info(pmtest::FindById(info, stateIds[i]));
                // Visibility and enabling are separate style bits and are checked apart: the
                // hidden texts of an unreadable drive are expected to be disabled as well.
                EXPECT_EQ((w.style & WS_VISIBLE) != 0, c.stateShown) << stateIds[i];
                EXPECT_EQ((w.style & WS_DISABLED) == 0, bool(c.stateEnabled[i])) << stateIds[i];
            }
            EXPECT_EQ(Text(pmtest::FindById(info, IDC_INFO_DESCRIPTION)), description);
            // Centred on the desktop, over the notebook.
            pmtest::WindowInfo w = pmtest::Info(info);
            // The desktop is taken to be 1024 wide; a box 400 wide would have to stand at x = 312.
            EXPECT_EQ(w.x, (1024 - w.cx) / 2);
            // Its modal loop disables the notebook once the box is up.
            EXPECT_TRUE(pmtest::WaitUntil([&] { return !pmtest::Info(nb.dialog).reachable; }));

            EXPECT_TRUE(pmtest::ClickId(info, DID_OK));
            // The box must be gone before the notebook is looked at, since its modal loop is what
            // keeps the notebook disabled.
            EXPECT_TRUE(pmtest::WaitForGone(info));
            EXPECT_TRUE(nb.Sync());
            EXPECT_TRUE(pmtest::Info(nb.dialog).reachable) << "the notebook is still up";
            EXPECT_TRUE(nb.Cancel());
        });
        // The bitmaps went with the dialog.
        for (HBITMAP b : shown) {
            BITMAPINFOHEADER2 header{};
            // The size is filled in as before, so that the failure expected here comes from the
            // destroyed bitmap and not from an unset header.
            header.cbFix = 16;
            EXPECT_FALSE(GpiQueryBitmapInfoHeader(b, &header));
        }
    }
}

}  // namespace
