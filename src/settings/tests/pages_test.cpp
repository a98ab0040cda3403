// The Advanced, Files & Dirs, CDDB and ID3 tag pages driven as a user
// would: their toggles and enable rules, the live samples, what a stored
// value the page could never have written shows, the directory chooser,
// and texts longer than an entry field's default limit.
#include <atomic>

#include "settings_test_util.h"

namespace {

using namespace settingstest;

// Adds nothing to the base, which supplies dir_ and the helpers; the name groups the tests of the
// single pages.
class PagesTest : public SettingsTest {};

// --- Advanced ----------------------------------------------------------------------

TEST_F(PagesTest, AutomaticPriorityResetsAndLocksTheFourPriorities) {
    // Automatic priority is on by default, so it is stored as off to bring the page up with its
    // priorities unlocked and the stored numbers in view.
    WriteNumber(SK_ADVANCED_PRIOAUTO, 0);
    WriteNumber(SK_ADVANCED_GRABCLASS, 3);
    WriteNumber(SK_ADVANCED_ENCDELTA, -7);
    WriteNumber(SK_ADVANCED_SECBURST, 12);
    const ULONG priorities[] = {IDC_ADV_GRABCLASS,  IDC_ADV_GRABDELTA,  IDC_ADV_ENCCLASS,  IDC_ADV_ENCDELTA,
                                IDC_ADV_CLASSLABEL, IDC_ADV_DELTALABEL, IDC_ADV_GRABLABEL, IDC_ADV_ENCLABEL};
    RunSettings([&](const Notebook& nb) {
        const ULONG page = SETTINGS_PAGE_ADVANCED;
        ASSERT_TRUE(nb.TurnTo("Advanced", page));
        EXPECT_EQ(Checked(nb.Item(page, IDC_ADV_PRIOAUTO)), 0u);
        EXPECT_EQ(Text(nb.Item(page, IDC_ADV_GRABCLASS)), "3");
        EXPECT_EQ(Text(nb.Item(page, IDC_ADV_ENCDELTA)), "-7");
        EXPECT_EQ(Text(nb.Item(page, IDC_ADV_ENCCLASS)), "1") << "missing: its default";
        EXPECT_EQ(Text(nb.Item(page, IDC_ADV_SECBURST)), "12");
        for (ULONG id : priorities) EXPECT_TRUE(Enabled(nb.Item(page, id))) << id;

        // The class goes up to 4, then automatic priority takes it back.
        EXPECT_TRUE(pmtest::SpinUp(nb.Item(page, IDC_ADV_GRABCLASS)));
        // Sync waits until the spin has been handled, as the field may still show 3 before that.
        EXPECT_TRUE(nb.Sync());
        EXPECT_EQ(Text(nb.Item(page, IDC_ADV_GRABCLASS)), "4");
        EXPECT_TRUE(nb.Click(page, IDC_ADV_PRIOAUTO));
        EXPECT_EQ(Checked(nb.Item(page, IDC_ADV_PRIOAUTO)), 1u);
        // Switching on writes the defaults into the fields themselves: 4 and -7 both become 0. OK
        // stores what the fields show, so the 3 and -7 in the profile are overwritten at the end.
        EXPECT_EQ(Text(nb.Item(page, IDC_ADV_GRABCLASS)), "0");
        EXPECT_EQ(Text(nb.Item(page, IDC_ADV_ENCDELTA)), "0");
        for (ULONG id : priorities) EXPECT_FALSE(Enabled(nb.Item(page, id))) << id;

        // The second half of a double click is no second toggle.
        HWND box = nb.Item(page, IDC_ADV_PRIOAUTO);
        // The notice goes straight to the page without the box being clicked, so a handler that
        // also toggled on BN_DBLCLICKED would leave the box unchecked. The first parameter packs
        // the control id in its low half and the notification code in its high half.
        EXPECT_TRUE(WinPostMsg(nb.Page(page), WM_CONTROL, MPFROM2SHORT(IDC_ADV_PRIOAUTO, BN_DBLCLICKED),
                               MPFROMHWND(box)));
        EXPECT_TRUE(nb.Sync());
        EXPECT_EQ(Checked(box), 1u);

        // Off again: the values shown stay and can be changed.
        EXPECT_TRUE(nb.Click(page, IDC_ADV_PRIOAUTO));
        EXPECT_EQ(Checked(box), 0u);
        for (ULONG id : priorities) EXPECT_TRUE(Enabled(nb.Item(page, id))) << id;
        EXPECT_EQ(Text(nb.Item(page, IDC_ADV_ENCCLASS)), "1");
        EXPECT_TRUE(nb.Click(page, IDC_ADV_PRIOAUTO));
        // SecBurst is outside the group, so it stays editable with automatic priority on and keeps
        // what is typed.
        EXPECT_TRUE(nb.Type(page, IDC_ADV_SECBURST, "20"));
        EXPECT_TRUE(nb.Ok());
    });
    EXPECT_EQ(ReadNumber(SK_ADVANCED_PRIOAUTO), 1);
    EXPECT_EQ(ReadNumber(SK_ADVANCED_GRABCLASS), 0);
    EXPECT_EQ(ReadNumber(SK_ADVANCED_ENCDELTA), 0);
    EXPECT_EQ(ReadNumber(SK_ADVANCED_SECBURST), 20);
}

TEST_F(PagesTest, DeJitteringEnablesItsOptionsWhoseValuesAreStoredEitherWay) {
    const ULONG jitter[] = {IDC_ADV_JITTERGROUP, IDC_ADV_JITTERLABEL, IDC_ADV_JITTRETRY,
                            IDC_ADV_CONTAFTERFAIL};
    RunSettings([&](const Notebook& nb) {
        const ULONG page = SETTINGS_PAGE_ADVANCED;
        ASSERT_TRUE(nb.TurnTo("Advanced", page));
        EXPECT_TRUE(nb.Click(page, IDC_ADV_DEJITTER));
        for (ULONG id : jitter) EXPECT_TRUE(Enabled(nb.Item(page, id))) << id;
        EXPECT_TRUE(nb.Type(page, IDC_ADV_JITTRETRY, "42"));
        EXPECT_TRUE(nb.Click(page, IDC_ADV_CONTAFTERFAIL));
        // The box is off again when OK is pressed, so the other values are read from disabled
        // controls: JitterOpts becomes 0, while 42 and the check mark are stored all the same.
        EXPECT_TRUE(nb.Click(page, IDC_ADV_DEJITTER));
        for (ULONG id : jitter) EXPECT_FALSE(Enabled(nb.Item(page, id))) << id;
        EXPECT_TRUE(nb.Ok());
    });
    EXPECT_EQ(ReadNumber(SK_ADVANCED_JITTEROPTS), 0);
    EXPECT_EQ(ReadNumber(SK_ADVANCED_JITTRETRY), 42);
    EXPECT_EQ(ReadNumber(SK_ADVANCED_CONTAFTERFAIL), 1);
}

// A stored number outside what the page allows (or of another size) counts
// as missing: the page shows its default and OK stores that.
TEST_F(PagesTest, AdvancedValuesOutsideTheirRangesShowTheDefaults) {
    WriteNumber(SK_ADVANCED_PRIOAUTO, 0);
    // shown is both what the page must display and what OK must store. key refers to the global
    // key, so a row names the setting to write and to read back.
    struct Case {
        const SettingKey& key;
        LONG stored;
        ULONG id;
        LONG shown;
    };
    // EncDelta 31 and JittRetry 999 are accepted and come back unchanged. The other rows are
    // replaced by their defaults and not moved to the nearest limit: SecRetry 1000 shows 20 and
    // GrabDelta -32 shows 0.
    const Case cases[] = {
        {SK_ADVANCED_GRABCLASS, 5, IDC_ADV_GRABCLASS, 0},
        {SK_ADVANCED_GRABDELTA, -32, IDC_ADV_GRABDELTA, 0},
        {SK_ADVANCED_ENCCLASS, -1, IDC_ADV_ENCCLASS, 1},
        {SK_ADVANCED_ENCDELTA, 31, IDC_ADV_ENCDELTA, 31},
        {SK_ADVANCED_SECBURST, 28, IDC_ADV_SECBURST, 27},
        {SK_ADVANCED_SECRETRY, 1000, IDC_ADV_SECRETRY, 20},
        {SK_ADVANCED_SPINDELAY, 0x7FFFFFFF, IDC_ADV_SPINDELAY, 0},
        {SK_ADVANCED_JITTRETRY, 999, IDC_ADV_JITTRETRY, 999},
    };
    for (const Case& c : cases) WriteNumber(c.key, c.stored);
    {
        // This comes after the loop, whose 4-byte number would otherwise replace it. The default
        // 27 must show because the stored size is wrong, whatever the value.
        HINI hini = IniOpen(INI_FILE_NAME);
        const SHORT two = 7;  // a number of 2 bytes is missing
        IniWrite(hini, SK_ADVANCED_SECBURST.app, SK_ADVANCED_SECBURST.key, &two, sizeof two);
        IniClose(hini);
    }
    RunSettings([&](const Notebook& nb) {
        for (const Case& c : cases)
            EXPECT_EQ(SpinValue(nb.Item(SETTINGS_PAGE_ADVANCED, c.id)), c.shown) << c.key.key;
        EXPECT_TRUE(nb.Ok());
    });
    for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.key), c.shown) << c.key.key;
}

// --- Files & Dirs -------------------------------------------------------------------

TEST_F(PagesTest, TypingAPatternUpdatesItsSampleAtOnce) {
    struct Case {
        ULONG field;
        std::string typed;
        ULONG sample;
        std::string shown;
    };
    // A slash or a colon in a pattern comes out as _ in the sample, and an empty file pattern
    // leaves the track number, 01.
    const Case cases[] = {
        {IDC_FILES_FILEPATTERN, "%c", IDC_FILES_FILESAMPLE, "00cddb1d"},
        {IDC_FILES_FILEPATTERN, "%n. %s", IDC_FILES_FILESAMPLE, "01. Lantern Road"},
        {IDC_FILES_FILEPATTERN, "%a/%s", IDC_FILES_FILESAMPLE, "Grey Harbour_Lantern Road"},
        {IDC_FILES_FILEPATTERN, "", IDC_FILES_FILESAMPLE, "01"},
        {IDC_FILES_DIRPATTERN, "%t (%c)", IDC_FILES_DIRSAMPLE, "Slate and Stone (00cddb1d)"},
        {IDC_FILES_DIRPATTERN, "%a:%t", IDC_FILES_DIRSAMPLE, "Grey Harbour_Slate and Stone"},
    };
    RunSettings([&](const Notebook& nb) {
        const ULONG page = SETTINGS_PAGE_FILES;
        ASSERT_TRUE(nb.TurnTo("Files & Dirs", page));
        // The directory pattern is disabled until subdirectories are switched on, and the last two
        // rows type into it.
        EXPECT_TRUE(nb.Click(page, IDC_FILES_CREATEDIRS));
        for (const Case& c : cases) {
            // Type replaces what the field held, so the rows do not build on one another. The wait
            // that follows is needed because the sample changes when the page handles the
            // notification, which may be after Type returns.
            EXPECT_TRUE(pmtest::Type(nb.Item(page, c.field), c.typed));
            // Seen as soon as the field's change is handled.
            EXPECT_TRUE(pmtest::WaitForText(nb.Item(page, c.sample), c.shown)) << c.typed;
        }
        EXPECT_TRUE(nb.Cancel());
    });
}

TEST_F(PagesTest, TheSamplesFollowTheStoredBlankAndCaseRules) {
    // filesCase and dirsCase are stored as button ids, which is why they also serve below to look
    // up the button that must be on.
    struct Case {
        LONG replace;
        std::string with;
        LONG filesCase;
        LONG dirsCase;
        std::string file;
        std::string dir;
    };
    // With replacement on, an empty text removes the blanks: Grey Harbour - 01 becomes
    // GreyHarbour-01. The third row has replacement off, so its _ has no effect and the blanks
    // stay, while 1125 turns the file name to lower case and 1129 the directory to upper case.
    const Case cases[] = {
        {1, "_", 1124, 1127, "Grey_Harbour_-_01_-_Lantern_Road", "Grey_Harbour_-_Slate_and_Stone"},
        {1, "", 1124, 1127, "GreyHarbour-01-LanternRoad", "GreyHarbour-SlateandStone"},
        {0, "_", 1125, 1129, "grey harbour - 01 - lantern road", "GREY HARBOUR - SLATE AND STONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The rules must be in the profile before the dialog opens, as the samples are read
        // without a page being turned or a pattern typed.
        WriteNumber(SK_FILES2_REPLACE, c.replace);
        WriteText(SK_FILES2_REPLACEWITH, c.with);
        WriteNumber(SK_FILES2_FILESCASE, c.filesCase);
        WriteNumber(SK_FILES2_DIRSCASE, c.dirsCase);
        RunSettings([&](const Notebook& nb) {
            EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_FILES, IDC_FILES_FILESAMPLE)), c.file);
            EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_FILES, IDC_FILES_DIRSAMPLE)), c.dir);
            EXPECT_EQ(Checked(nb.Item(SETTINGS_PAGE_FILES2, ULONG(c.filesCase))), 1u);
            EXPECT_EQ(Checked(nb.Item(SETTINGS_PAGE_FILES2, ULONG(c.dirsCase))), 1u);
            EXPECT_EQ(Checked(nb.Item(SETTINGS_PAGE_FILES2, IDC_FILES2_REPLACE)), ULONG(c.replace));
            EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_FILES2, IDC_FILES2_REPLACEWITH)), c.with);
            EXPECT_TRUE(nb.Cancel());
        });
    }
}

TEST_F(PagesTest, SubdirectoriesAndPatternsAreStoredOnOk) {
    const ULONG dirControls[] = {IDC_FILES_DIRPATTERN, IDC_FILES_DIRSAMPLE, IDC_FILES_SAMPLELABEL,
                                 IDC_FILES_PATTERNLABEL};
    RunSettings([&](const Notebook& nb) {
        const ULONG page = SETTINGS_PAGE_FILES;
        ASSERT_TRUE(nb.TurnTo("Files & Dirs", page));
        EXPECT_TRUE(nb.Click(page, IDC_FILES_CREATEDIRS));
        EXPECT_EQ(Checked(nb.Item(page, IDC_FILES_CREATEDIRS)), 1u);
        for (ULONG id : dirControls) EXPECT_TRUE(Enabled(nb.Item(page, id))) << id;
        // The second half of a double click is no second toggle.
        HWND box = nb.Item(page, IDC_FILES_CREATEDIRS);
        EXPECT_TRUE(WinPostMsg(nb.Page(page), WM_CONTROL, MPFROM2SHORT(IDC_FILES_CREATEDIRS, BN_DBLCLICKED),
                               MPFROMHWND(box)));
        EXPECT_TRUE(nb.Sync());
        EXPECT_EQ(Checked(box), 1u);
        EXPECT_TRUE(nb.Type(page, IDC_FILES_DIRPATTERN, "%t"));
        EXPECT_TRUE(nb.Type(page, IDC_FILES_FILEPATTERN, ""));
        // The output directory is the chooser's to change, not the user's.
        EXPECT_FALSE(pmtest::Type(nb.Item(page, IDC_FILES_DIRECTORY), "C:\\elsewhere"));
        EXPECT_TRUE(nb.Ok());
    });
    EXPECT_EQ(ReadNumber(SK_FILES_CREATEDIRS), 1);
    // The stored texts end in their NUL, so %t takes 3 bytes, and the emptied pattern is a single
    // NUL and not a missing key.
    EXPECT_EQ(ReadBytes(SK_FILES_DIRPATTERN), std::string("%t\0", 3));
    EXPECT_EQ(ReadBytes(SK_FILES_FILEPATTERN), std::string(1, '\0'));

    // The second opening fills the page from the profile alone. It shows that the directory
    // controls are enabled by the stored check mark as well as by a click, and that the empty
    // pattern gives way to the default when shown, not when stored.
    RunSettings([&](const Notebook& nb) {
        const ULONG page = SETTINGS_PAGE_FILES;
        EXPECT_EQ(Checked(nb.Item(page, IDC_FILES_CREATEDIRS)), 1u);
        for (ULONG id : dirControls) EXPECT_TRUE(Enabled(nb.Item(page, id))) << id;
        EXPECT_EQ(Text(nb.Item(page, IDC_FILES_DIRPATTERN)), "%t");
        EXPECT_EQ(Text(nb.Item(page, IDC_FILES_FILEPATTERN)), "%a - %n - %s")
            << "an empty pattern: the default";
        EXPECT_TRUE(nb.Cancel());
    });
}

TEST_F(PagesTest, TheReplacementTakesOneCharacterAndAnUnknownCaseChecksNothing) {
    WriteNumber(SK_FILES2_FILESCASE, 1127);  // a button of the other group
    RunSettings([&](const Notebook& nb) {
        const ULONG page = SETTINGS_PAGE_FILES2;
        // The loop relies on the three button ids being consecutive.
        for (ULONG id = IDC_FILES2_FILES_ASIS; id <= IDC_FILES2_FILES_UPPER; ++id)
            EXPECT_EQ(Checked(nb.Item(page, id)), 0u) << id;
        // DirsCase is missing, so this group shows its default. The 1127 in FilesCase is handled
        // differently: a stored number that fits no button of its group does not fall back but
        // leaves the group without a check mark.
        EXPECT_EQ(Checked(nb.Item(page, IDC_FILES2_DIRS_ASIS)), 1u);
        ASSERT_TRUE(nb.TurnTo("Files & Dirs", SETTINGS_PAGE_FILES));
        ASSERT_TRUE(nb.TurnToNext(page));
        // The field takes one character, so the + is refused and the - typed before it stays.
        EXPECT_TRUE(nb.Type(page, IDC_FILES2_REPLACEWITH, "-+"));
        EXPECT_EQ(Text(nb.Item(page, IDC_FILES2_REPLACEWITH)), "-");
        EXPECT_TRUE(nb.Ok());
    });
    EXPECT_EQ(ReadBytes(SK_FILES2_REPLACEWITH), std::string("-\0", 2));
    EXPECT_EQ(ReadNumber(SK_FILES2_FILESCASE), 1127) << "a group without a choice keeps what was stored";
    EXPECT_EQ(ReadNumber(SK_FILES2_DIRSCASE), 1127);
}

// --- The directory chooser of three pages -----------------------------------------------

TEST_F(PagesTest, BrowseChangesOnlyTheFieldUntilOk) {
    // The chooser selects this directory by name further down, so it has to exist beforehand.
    fs::create_directories(dir_ / "chosen");
    // field shows the directory and key is where OK stores it. The button that opens the chooser
    // has the id 504 on all three pages.
    struct Case {
        const char* tab;
        ULONG page;
        ULONG field;
        const SettingKey& key;
    };
    const Case cases[] = {
        {"General", SETTINGS_PAGE_GENERAL, IDC_GEN_TEMPDIR, SK_GENERAL_TEMPDIR},
        {"Files & Dirs", SETTINGS_PAGE_FILES, IDC_FILES_DIRECTORY, SK_FILES_DIRECTORY},
        {"CDDB", SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_CACHEDIR, SK_CDDB_DIRECTORY},
    };
    const std::string chosen = Os2Dir() + "\\chosen";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        WriteText(c.key, Os2Dir());
        // Cancel goes first: its pass must find and leave the directory stored above, while the
        // pass with OK overwrites it.
        for (bool ok : {false, true}) {
            RunSettings([&](const Notebook& nb) {
                ASSERT_TRUE(nb.TurnTo(c.tab, c.page));
                // Cancelled, the chooser leaves the field as it was.
                EXPECT_TRUE(pmtest::Click(nb.Item(c.page, 504)));
                HWND chooser = pmtest::WaitForDirChooser();
                ASSERT_NE(chooser, 0u);
                EXPECT_TRUE(pmtest::DirChooserCancel(chooser));
                EXPECT_TRUE(pmtest::WaitForGone(chooser));
                // The page may still have to deal with the chooser's result once that window is
                // gone, so Sync comes before the field is read.
                EXPECT_TRUE(nb.Sync());
                EXPECT_EQ(Text(nb.Item(c.page, c.field)), Os2Dir());

                EXPECT_TRUE(pmtest::Click(nb.Item(c.page, 504)));
                chooser = pmtest::WaitForDirChooser();
                ASSERT_NE(chooser, 0u);
                EXPECT_TRUE(pmtest::DirChooserSelect(chooser, "chosen"));
                EXPECT_TRUE(pmtest::DirChooserOk(chooser));
                EXPECT_TRUE(pmtest::WaitForGone(chooser));
                EXPECT_TRUE(nb.Sync());
                EXPECT_EQ(Text(nb.Item(c.page, c.field)), chosen);
                EXPECT_TRUE(ok ? nb.Ok() : nb.Cancel());
            });
            EXPECT_EQ(ReadBytes(c.key), (ok ? chosen : Os2Dir()) + '\0');
        }
    }
}

// --- CDDB ----------------------------------------------------------------------------

// The CDDB page's notifications from "U~se Proxy", counted as the page
// receives them.
std::atomic<int> gProxyNotices{0};
// The procedure the page had before it was subclassed. The hook sets it, and the counting
// procedure has to hand messages on to it or the page would stop working.
PFNWP gCddbPageProc = nullptr;
// Counts notices of whatever kind from the one check box, known by the control id in the low half
// of mp1, and passes the message on unchanged. It runs on the PM thread while the test reads the
// counter, hence the atomic.
MRESULT CountingCddbPageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == IDC_CDDBPAGE_USEPROXY) ++gProxyNotices;
    return gCddbPageProc(hwnd, msg, mp1, mp2);
}

TEST_F(PagesTest, TheProxyGroupFollowsItsCheckBoxWithoutALoop) {
    gProxyNotices = 0;
    // The page is subclassed at WM_INITDLG, before the test gets to click. The lambda has no
    // captures, so the old procedure goes into a global.
    DialogHook() = [](HWND, ULONG msg, MPARAM, MPARAM) {
        if (msg == WM_INITDLG)
            gCddbPageProc = WinSubclassWindow(SettingsPages[SETTINGS_PAGE_CDDB].window, CountingCddbPageProc);
    };
    const ULONG proxy[] = {IDC_CDDBPAGE_PROXYSERVER, IDC_CDDBPAGE_PROXYPORT, IDC_CDDBPAGE_PROXYADDRLABEL,
                           IDC_CDDBPAGE_PROXYPORTLABEL, IDC_CDDBPAGE_PROXYGROUP};
    RunSettings([&](const Notebook& nb) {
        const ULONG page = SETTINGS_PAGE_CDDB;
        ASSERT_TRUE(nb.TurnTo("CDDB", page));
        EXPECT_TRUE(nb.Click(page, IDC_CDDBPAGE_USEPROXY));
        EXPECT_EQ(Checked(nb.Item(page, IDC_CDDBPAGE_USEPROXY)), 1u);
        for (ULONG id : proxy) EXPECT_TRUE(Enabled(nb.Item(page, id))) << id;
        EXPECT_TRUE(nb.Type(page, IDC_CDDBPAGE_PROXYSERVER, "proxy.example"));
        EXPECT_TRUE(nb.Type(page, IDC_CDDBPAGE_PROXYPORT, "3128"));
        // Switching off again leaves the proxy's name and port in their disabled fields, and OK
        // stores them from there.
        EXPECT_TRUE(nb.Click(page, IDC_CDDBPAGE_USEPROXY));
        EXPECT_EQ(Checked(nb.Item(page, IDC_CDDBPAGE_USEPROXY)), 0u);
        for (ULONG id : proxy) EXPECT_FALSE(Enabled(nb.Item(page, id))) << id;
        // "Use HTTP CDDB Server" enables nothing.
        EXPECT_TRUE(nb.Click(page, IDC_CDDBPAGE_USEHTTP));
        for (ULONG id : proxy) EXPECT_FALSE(Enabled(nb.Item(page, id))) << id;
        // Lets notices still queued arrive before the count. Two clicks must give 2; a handler
        // that set the box in a way that notified the page again would push the number up.
        EXPECT_TRUE(nb.Sync());
        EXPECT_EQ(gProxyNotices.load(), 2) << "one notification per click";
        EXPECT_TRUE(nb.Ok());
    });
    EXPECT_EQ(gProxyNotices.load(), 2);
    EXPECT_EQ(ReadNumber(SK_CDDB_USEPROXY), 0);
    EXPECT_EQ(ReadNumber(SK_CDDB_USEHTTP), 1);
    EXPECT_EQ(ReadBytes(SK_CDDB_PROXYSERVER), std::string("proxy.example") + '\0');
    EXPECT_EQ(ReadNumber(SK_CDDB_PROXYPORT), 3128);

    // Stored on, the group comes up enabled.
    DialogHook() = nullptr;
    // Written between the two openings, so the group's state now has to come from the profile
    // without a click.
    WriteNumber(SK_CDDB_USEPROXY, 1);
    RunSettings([&](const Notebook& nb) {
        for (ULONG id : proxy) EXPECT_TRUE(Enabled(nb.Item(SETTINGS_PAGE_CDDB, id))) << id;
        EXPECT_TRUE(nb.Cancel());
    });
}

// Ports are 16-bit and 0 names none: a stored value beyond that shows the
// default, and the spin buttons take no more.
TEST_F(PagesTest, PortsStayWithinWhatAConnectionCanUse) {
    struct Case {
        LONG stored;
        std::string port;
        std::string proxyPort;
    };
    // Both keys get the same number, but their defaults differ: 8880 for the server and 80 for the
    // proxy. 65535 and 1 still pass. 70000 cut to 16 bits would be 4464; the default has to show
    // instead.
    const Case cases[] = {
        {65535, "65535", "65535"},
        {1, "1", "1"},
        {70000, "8880", "80"},
        {0, "8880", "80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteNumber(SK_CDDB_PORT, c.stored);
        WriteNumber(SK_CDDB_PROXYPORT, c.stored);
        RunSettings([&](const Notebook& nb) {
            EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_PORT)), c.port);
            EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_PROXYPORT)), c.proxyPort);
            EXPECT_TRUE(nb.Cancel());
        });
    }
    WriteNumber(SK_CDDB_PORT, 8880);
    RunSettings([&](const Notebook& nb) {
        ASSERT_TRUE(nb.TurnTo("CDDB", SETTINGS_PAGE_CDDB));
        // A port beyond 65535 is no value: the one shown before is kept.
        EXPECT_TRUE(nb.Type(SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_PORT, "70000"));
        EXPECT_TRUE(nb.Ok());
    });
    EXPECT_EQ(ReadNumber(SK_CDDB_PORT), 8880);
}

TEST_F(PagesTest, ClearedCddbTextsAreStoredEmptyAndServersComeBack) {
    WriteText(SK_CDDB_PROXYSERVER, "proxy.example");
    RunSettings([&](const Notebook& nb) {
        const ULONG page = SETTINGS_PAGE_CDDB;
        ASSERT_TRUE(nb.TurnTo("CDDB", page));
        // The proxy fields are disabled at first, so the box has to be on before the name can be
        // cleared.
        EXPECT_TRUE(nb.Click(page, IDC_CDDBPAGE_USEPROXY));
        EXPECT_TRUE(nb.Type(page, IDC_CDDBPAGE_PROXYSERVER, ""));
        EXPECT_TRUE(nb.Type(page, IDC_CDDBPAGE_SERVER, ""));
        EXPECT_TRUE(nb.Ok());
    });
    EXPECT_EQ(ReadBytes(SK_CDDB_PROXYSERVER), std::string(1, '\0'));
    EXPECT_EQ(ReadBytes(SK_CDDB_SERVER), std::string(1, '\0'));
    RunSettings([&](const Notebook& nb) {
        // Of the two texts stored empty, the proxy's stays empty while the server's shows its
        // default: an empty proxy is a value of its own, but an empty server counts as missing.
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_PROXYSERVER)), "");
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_SERVER)), "gnudb.gnudb.org");
        EXPECT_TRUE(nb.Cancel());
    });
}

// --- ID3 tag -----------------------------------------------------------------------------

TEST_F(PagesTest, OnlyUsePatternEnablesAGroupsPattern) {
    RunSettings([&](const Notebook& nb) {
        const ULONG page = SETTINGS_PAGE_ID3;
        ASSERT_TRUE(nb.TurnTo("MP3 ID3 Tag", page));
        // The buttons of a group exclude one another, so this click also takes the check mark from
        // the CDDB button.
        EXPECT_TRUE(nb.Click(page, IDC_ID3_ARTIST_PATTERN));
        EXPECT_TRUE(Enabled(nb.Item(page, IDC_ID3_ARTIST_TEXT)));
        EXPECT_TRUE(Enabled(nb.Item(page, IDC_ID3_ARTIST_LABEL)));
        EXPECT_EQ(Checked(nb.Item(page, IDC_ID3_ARTIST_CDDB)), 0u);
        EXPECT_TRUE(nb.Type(page, IDC_ID3_ARTIST_TEXT, "Various"));
        // Leaving the pattern option disables the text without clearing it, and OK stores it from
        // the disabled field, so it is there again in the next opening.
        EXPECT_TRUE(nb.Click(page, IDC_ID3_ARTIST_EMPTY));
        EXPECT_FALSE(Enabled(nb.Item(page, IDC_ID3_ARTIST_TEXT)));
        EXPECT_FALSE(Enabled(nb.Item(page, IDC_ID3_ARTIST_LABEL)));
        EXPECT_EQ(Text(nb.Item(page, IDC_ID3_ARTIST_TEXT)), "Various");
        // Other groups are untouched.
        EXPECT_TRUE(Enabled(nb.Item(page, IDC_ID3_COMMENT_TEXT)));
        EXPECT_FALSE(Enabled(nb.Item(page, IDC_ID3_TITLE_TEXT)));
        EXPECT_TRUE(nb.Click(page, IDC_ID3_COMMENT_CDDB));
        EXPECT_TRUE(nb.Ok());
    });
    // The options are stored as button ids: 1219 is the artist's CDDB button, the default, and
    // 1221 its empty one. The comment went from its default 1226 to 1225, and the title stays at
    // 1216.
    EXPECT_EQ(ReadNumber(SK_ID3_ARTISTOPTION), 1221);
    EXPECT_EQ(ReadNumber(SK_ID3_COMMENTOPTION), 1225);
    EXPECT_EQ(ReadNumber(SK_ID3_TITLEOPTION), 1216);
    EXPECT_EQ(ReadBytes(SK_ID3_ARTISTPATTERN), std::string("Various") + '\0');

    RunSettings([&](const Notebook& nb) {
        const ULONG page = SETTINGS_PAGE_ID3;
        EXPECT_EQ(Checked(nb.Item(page, IDC_ID3_ARTIST_EMPTY)), 1u);
        EXPECT_EQ(Text(nb.Item(page, IDC_ID3_ARTIST_TEXT)), "Various");
        EXPECT_FALSE(Enabled(nb.Item(page, IDC_ID3_ARTIST_TEXT)));
        EXPECT_EQ(Checked(nb.Item(page, IDC_ID3_COMMENT_CDDB)), 1u);
        EXPECT_FALSE(Enabled(nb.Item(page, IDC_ID3_COMMENT_TEXT)));
        EXPECT_TRUE(nb.Cancel());
    });
}

TEST_F(PagesTest, AnUnknownOptionChecksNoButtonAndAClearedCommentComesBack) {
    WriteNumber(SK_ID3_ALBUMOPTION, 999);
    WriteText(SK_ID3_COMMENTPATTERN, "");
    RunSettings([&](const Notebook& nb) {
        const ULONG page = SETTINGS_PAGE_ID3;
        // 999 belongs to no button of the group, so none may be on. The loop needs the ids to be
        // consecutive.
        for (ULONG id = IDC_ID3_ALBUM_CDDB; id <= IDC_ID3_ALBUM_EMPTY; ++id)
            EXPECT_EQ(Checked(nb.Item(page, id)), 0u) << id;
        EXPECT_TRUE(Enabled(nb.Item(page, IDC_ID3_ALBUM_TEXT))) << "as the template has it";
        // The emptied comment shows its default, and OK then stores what is shown, so the empty
        // text in the profile is replaced.
        EXPECT_EQ(Text(nb.Item(page, IDC_ID3_COMMENT_TEXT)), "encoded using Ripwell!");
        EXPECT_TRUE(nb.Ok());
    });
    EXPECT_EQ(ReadNumber(SK_ID3_ALBUMOPTION), 999) << "a group without a choice keeps what was stored";
    EXPECT_EQ(ReadBytes(SK_ID3_COMMENTPATTERN), std::string("encoded using Ripwell!") + '\0');
}

// --- Texts longer than an entry field's default limit ----------------------------------------

// Every text the pages show and write back comes back whole, up to what
// its reader takes.
TEST_F(PagesTest, LongTextsSurviveAnOpeningAndOk) {
    struct Case {
        const SettingKey& key;
        size_t length;
    };
    // The lengths do not count the NUL: 259 for directories, 255 for the other texts and 49 for
    // the ID3 patterns. A field with a lower limit than its row would cut the text, and OK would
    // store the cut one.
    const Case cases[] = {
        {SK_GENERAL_TEMPDIR, 259},  {SK_GENERAL_USERNAME, 255},  {SK_GENERAL_HOSTNAME, 255},
        {SK_FILES_DIRPATTERN, 255}, {SK_FILES_FILEPATTERN, 255}, {SK_FILES_DIRECTORY, 259},
        {SK_CDDB_DIRECTORY, 259},   {SK_CDDB_SERVER, 255},       {SK_CDDB_HTTPSERVER, 255},
        {SK_CDDB_HTTPDIR, 255},     {SK_CDDB_PROXYSERVER, 255},  {SK_ID3_TITLEPATTERN, 49},
        {SK_ID3_ARTISTPATTERN, 49}, {SK_ID3_ALBUMPATTERN, 49},   {SK_ID3_COMMENTPATTERN, 49},
    };
    // Builds a text that tells settings and positions apart: the key's name and a colon, then
    // letters chosen by position. A prefix of 9 characters, such as UserName: with its colon, is
    // followed by j, and the alphabet starts over after z, so a cut, a shift or a mixed-up key
    // shows.
    auto value = [](const Case& c) {
        std::string v = std::string(c.key.key) + ":";
        while (v.size() < c.length) v += char('a' + v.size() % 26);
        return v;
    };
    for (const Case& c : cases) WriteText(c.key, value(c));
    RunSettings([&](const Notebook& nb) {
        // And the user may type as much.
        std::string typed(300, 'u');
        // 300 characters are offered and the field stops at 255, the length in the table. The long
        // name stored before is replaced.
        EXPECT_TRUE(nb.Type(SETTINGS_PAGE_GENERAL, IDC_GEN_USERNAME, typed));
        EXPECT_TRUE(nb.Ok());
    });
    for (const Case& c : cases) {
        // Comparing addresses identifies the row, as key refers to the global object itself. This
        // is the one setting typed over; the others must come back as written.
        if (&c.key == &SK_GENERAL_USERNAME)
            EXPECT_EQ(ReadBytes(c.key), std::string(255, 'u') + '\0');
        else
            EXPECT_EQ(ReadBytes(c.key), value(c) + '\0') << c.key.key;
    }
}

// --- Keys ----------------------------------------------------------------------------------

// Enter and Escape in a page's field reach the page as commands; no page
// is dismissed by one, so none vanishes from the notebook.
TEST_F(PagesTest, EnterAndEscapeLeaveEveryPageUp) {
    struct Case {
        const char* tab;  // none: the minor page after "Files & Dirs"
        ULONG page;
        ULONG field;
    };
    // The order matters: the row without a tab is reached by going one page on, so the first Files
    // & Dirs page has to be the one before it.
    const Case cases[] = {
        {"General", SETTINGS_PAGE_GENERAL, IDC_GEN_USERNAME},
        {"Advanced", SETTINGS_PAGE_ADVANCED, IDC_ADV_SECBURST},
        {"Files & Dirs", SETTINGS_PAGE_FILES, IDC_FILES_FILEPATTERN},
        {nullptr, SETTINGS_PAGE_FILES2, IDC_FILES2_REPLACEWITH},
        {"MP3 Options", SETTINGS_PAGE_MP3, IDC_MP3_PLUGIN},
        {"CDDB", SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_SERVER},
        {"MP3 ID3 Tag", SETTINGS_PAGE_ID3, IDC_ID3_COMMENT_TEXT},
    };
    RunSettings([&](const Notebook& nb) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.page);
            ASSERT_TRUE(c.tab ? nb.TurnTo(c.tab, c.page) : nb.TurnToNext(c.page));
            // The page is looked at after Sync, when the command has been handled. PM's default
            // dialog procedure dismisses a dialog on such a command, so a page that passed it on
            // would vanish here.
            for (USHORT key : {VK_ENTER, VK_ESC}) {
                EXPECT_TRUE(pmtest::PressKey(nb.Item(c.page, c.field), key)) << key;
                EXPECT_TRUE(nb.Sync());
                EXPECT_TRUE(pmtest::Info(nb.Page(c.page)).visible) << key;
            }
        }
        EXPECT_TRUE(pmtest::Info(nb.dialog).visible);
        EXPECT_TRUE(nb.Cancel());
    });
    // CD-ROM is among the numbers OK stores, so its absence shows that Enter did not act as OK. A
    // key of the second files page would not do here, since leaving that page stores its values
    // anyway.
    EXPECT_FALSE(ReadNumber(SK_GENERAL_CDROM)) << "no key saved a page";
}

}  // namespace
