// The settings notebook as a whole, driven as a user would: the first run
// on an empty profile with every default and what OK stores (read back by
// prfdump), Cancel, the save when the second "Files & Dirs" page is left,
// the dialog's place and size, the anchor layout, and the pages' order.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "settings_test_util.h"

namespace {

using namespace settingstest;

// prfdump's form of a 4-byte number.
std::string DumpNumber(const std::string& key, LONG v) {
    // The unsigned copy makes the shifts below well defined for negative values as well. The bytes
    // are printed lowest first, so 1124 (0x464) gives "hex 64 04 00 00 (int 1124)".
    auto u = ULONG(v);
    // Everything but the key takes at most 39 characters, which leaves room for a key of 88;
    // snprintf would cut a longer line short.
    char line[128];
    std::snprintf(line, sizeof line, "  %s = hex %02x %02x %02x %02x (int %d)\n", key.c_str(), u & 0xFF,
                  (u >> 8) & 0xFF, (u >> 16) & 0xFF, (u >> 24) & 0xFF, int(v));
    return line;
}
// prfdump's form of a text stored with its NUL.
std::string DumpText(const std::string& key, const std::string& value) {
    // Backslashes and quotes get a backslash in front, so C:\TEMP is expected as "C:\\TEMP". The
    // value is passed without its NUL, and the expected line does not show one.
    std::string escaped;
    for (char c : value) {
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c;
    }
    return "  " + key + " = \"" + escaped + "\"\n";
}

// Adds nothing to the shared fixture but a name for the tests here. SetUp gives each test a fresh
// directory, so no test sees settings that another one stored.
class NotebookTest : public SettingsTest {};

// The text expected in one control. The page is a SETTINGS_PAGE_* number, which Notebook::Item
// uses as a position in the notebook's list of pages.
struct TextShown {
    ULONG page;
    ULONG id;
    std::string text;
};
// The check state expected of one button. It is a number and not a bool because Checked answers 99
// when there is no button to ask, which matches neither 0 nor 1.
struct CheckShown {
    ULONG page;
    ULONG id;
    ULONG checked;
};
// One enabled state shared by several controls of a page. Expecting true also proves that the
// control exists, since Enabled answers false for window 0.
struct EnableShown {
    ULONG page;
    std::vector<ULONG> ids;
    bool enabled;
};

// The tables are compared on the open dialog before anything is changed, then OK is clicked and
// the whole profile is compared with one expected dump.
TEST_F(NotebookTest, FirstRunShowsEveryDefaultAndOkStoresThemAll) {
    // The directory differs from run to run, so it cannot be a literal. It is the default of both
    // the files directory and the CDDB cache directory.
    const std::string cwd = Os2Dir();
    // The two samples are the patterns filled in: "%a - %n - %s" shows as "Grey Harbour - 01 -
    // Lantern Road", with the track number in two digits.
    const std::vector<TextShown> texts = {
        {SETTINGS_PAGE_GENERAL, IDC_GEN_DRIVES, GENERAL_NO_DRIVE_TEXT},
        {SETTINGS_PAGE_GENERAL, IDC_GEN_TEMPDIR, "C:\\TEMP"},
        {SETTINGS_PAGE_GENERAL, IDC_GEN_USERNAME, "anonymous"},
        {SETTINGS_PAGE_GENERAL, IDC_GEN_HOSTNAME, "localhost"},
        {SETTINGS_PAGE_ADVANCED, IDC_ADV_GRABCLASS, "0"},
        {SETTINGS_PAGE_ADVANCED, IDC_ADV_GRABDELTA, "0"},
        {SETTINGS_PAGE_ADVANCED, IDC_ADV_ENCCLASS, "1"},
        {SETTINGS_PAGE_ADVANCED, IDC_ADV_ENCDELTA, "0"},
        {SETTINGS_PAGE_ADVANCED, IDC_ADV_SECBURST, "27"},
        {SETTINGS_PAGE_ADVANCED, IDC_ADV_SPINDELAY, "0"},
        {SETTINGS_PAGE_ADVANCED, IDC_ADV_SECRETRY, "20"},
        {SETTINGS_PAGE_ADVANCED, IDC_ADV_JITTRETRY, "10"},
        {SETTINGS_PAGE_FILES, IDC_FILES_DIRPATTERN, "%a - %t"},
        {SETTINGS_PAGE_FILES, IDC_FILES_FILEPATTERN, "%a - %n - %s"},
        {SETTINGS_PAGE_FILES, IDC_FILES_DIRECTORY, cwd},
        {SETTINGS_PAGE_FILES, IDC_FILES_DIRSAMPLE, "Grey Harbour - Slate and Stone"},
        {SETTINGS_PAGE_FILES, IDC_FILES_FILESAMPLE, "Grey Harbour - 01 - Lantern Road"},
        {SETTINGS_PAGE_FILES2, IDC_FILES2_REPLACEWITH, ""},
        {SETTINGS_PAGE_MP3, IDC_MP3_PLUGIN, ""},
        {SETTINGS_PAGE_MP3, IDC_MP3_ENCQUALITY, "5"},
        {SETTINGS_PAGE_MP3, IDC_MP3_VBRQUALITY, "3"},
        {SETTINGS_PAGE_MP3, IDC_MP3_MINBITRATE, "32"},
        {SETTINGS_PAGE_MP3, IDC_MP3_MAXBITRATE, "192"},
        {SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_SERVER, "gnudb.gnudb.org"},
        {SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_PORT, "8880"},
        {SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_HTTPSERVER, "gnudb.gnudb.org"},
        {SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_HTTPDIR, "/~cddb/cddb.cgi"},
        {SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_PROXYSERVER, ""},
        {SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_PROXYPORT, "80"},
        {SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_CACHEDIR, cwd},
        {SETTINGS_PAGE_ID3, IDC_ID3_TITLE_TEXT, ""},
        {SETTINGS_PAGE_ID3, IDC_ID3_ARTIST_TEXT, ""},
        {SETTINGS_PAGE_ID3, IDC_ID3_ALBUM_TEXT, ""},
        {SETTINGS_PAGE_ID3, IDC_ID3_COMMENT_TEXT, "encoded using Ripwell!"},
    };
    // In each set of alternatives one button is on: names as they are for files and for
    // directories, joint stereo, and one source for each ID3 field. The comment alone starts on
    // its pattern, which is why its text below is enabled while the other three are not.
    const std::vector<CheckShown> checks = {
        {SETTINGS_PAGE_ADVANCED, IDC_ADV_PRIOAUTO, 1},
        {SETTINGS_PAGE_ADVANCED, IDC_ADV_DEJITTER, 0},
        {SETTINGS_PAGE_ADVANCED, IDC_ADV_CONTAFTERFAIL, 0},
        {SETTINGS_PAGE_FILES, IDC_FILES_CREATEDIRS, 0},
        {SETTINGS_PAGE_FILES2, IDC_FILES2_REPLACE, 0},
        {SETTINGS_PAGE_FILES2, IDC_FILES2_FILES_ASIS, 1},
        {SETTINGS_PAGE_FILES2, IDC_FILES2_FILES_LOWER, 0},
        {SETTINGS_PAGE_FILES2, IDC_FILES2_FILES_UPPER, 0},
        {SETTINGS_PAGE_FILES2, IDC_FILES2_DIRS_ASIS, 1},
        {SETTINGS_PAGE_FILES2, IDC_FILES2_DIRS_LOWER, 0},
        {SETTINGS_PAGE_FILES2, IDC_FILES2_DIRS_UPPER, 0},
        {SETTINGS_PAGE_MP3, IDC_MP3_MONO, 0},
        {SETTINGS_PAGE_MP3, IDC_MP3_STEREO, 0},
        {SETTINGS_PAGE_MP3, IDC_MP3_JOINT, 1},
        {SETTINGS_PAGE_MP3, IDC_MP3_ORIGINAL, 0},
        {SETTINGS_PAGE_MP3, IDC_MP3_COPYRIGHT, 0},
        {SETTINGS_PAGE_MP3, IDC_MP3_USEVBR, 0},
        {SETTINGS_PAGE_MP3, IDC_MP3_VBRHEADER, 0},
        {SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_USEHTTP, 0},
        {SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_USEPROXY, 0},
        {SETTINGS_PAGE_ID3, IDC_ID3_TITLE_CDDB, 1},
        {SETTINGS_PAGE_ID3, IDC_ID3_TITLE_PATTERN, 0},
        {SETTINGS_PAGE_ID3, IDC_ID3_ARTIST_CDDB, 1},
        {SETTINGS_PAGE_ID3, IDC_ID3_ALBUM_CDDB, 1},
        {SETTINGS_PAGE_ID3, IDC_ID3_COMMENT_CDDB, 0},
        {SETTINGS_PAGE_ID3, IDC_ID3_COMMENT_PATTERN, 1},
        {SETTINGS_PAGE_ID3, IDC_ID3_COMMENT_EMPTY, 0},
    };
    // The disabled groups go with the states above: the class and delta fields with automatic
    // priority on, the jitter fields with dejitter off, the directory pattern with directory
    // creation off, the proxy fields with the proxy off. Disabled fields still hold values, and OK
    // stores them too, such as JittRetry 10.
    const std::vector<EnableShown> enables = {
        {SETTINGS_PAGE_ADVANCED,
         {IDC_ADV_GRABCLASS, IDC_ADV_GRABDELTA, IDC_ADV_ENCCLASS, IDC_ADV_ENCDELTA, IDC_ADV_CLASSLABEL,
          IDC_ADV_DELTALABEL, IDC_ADV_GRABLABEL, IDC_ADV_ENCLABEL, IDC_ADV_JITTERGROUP, IDC_ADV_JITTERLABEL,
          IDC_ADV_JITTRETRY, IDC_ADV_CONTAFTERFAIL},
         false},
        {SETTINGS_PAGE_ADVANCED, {IDC_ADV_PRIOAUTO, IDC_ADV_DEJITTER, IDC_ADV_SECBURST}, true},
        {SETTINGS_PAGE_FILES,
         {IDC_FILES_DIRPATTERN, IDC_FILES_DIRSAMPLE, IDC_FILES_SAMPLELABEL, IDC_FILES_PATTERNLABEL},
         false},
        {SETTINGS_PAGE_FILES, {IDC_FILES_FILEPATTERN, IDC_FILES_CREATEDIRS}, true},
        {SETTINGS_PAGE_MP3,
         {IDC_MP3_MONO, IDC_MP3_STEREO, IDC_MP3_JOINT, IDC_MP3_ORIGINAL, IDC_MP3_COPYRIGHT, IDC_MP3_USEVBR,
          IDC_MP3_OPTGROUP, IDC_MP3_VBRGROUP, IDC_MP3_MINLABEL, IDC_MP3_MAXLABEL, IDC_MP3_MINBITRATE,
          IDC_MP3_MAXBITRATE, IDC_MP3_VBRQUALITY, IDC_MP3_VBRQLABEL, IDC_MP3_VBRHEADER},
         false},
        {SETTINGS_PAGE_MP3, {IDC_MP3_ENCQUALITY, IDC_MP3_FIND, IDC_MP3_PLUGIN}, true},
        {SETTINGS_PAGE_CDDB,
         {IDC_CDDBPAGE_PROXYSERVER, IDC_CDDBPAGE_PROXYPORT, IDC_CDDBPAGE_PROXYADDRLABEL,
          IDC_CDDBPAGE_PROXYPORTLABEL, IDC_CDDBPAGE_PROXYGROUP},
         false},
        {SETTINGS_PAGE_ID3,
         {IDC_ID3_TITLE_TEXT, IDC_ID3_TITLE_LABEL, IDC_ID3_ARTIST_TEXT, IDC_ID3_ARTIST_LABEL,
          IDC_ID3_ALBUM_TEXT, IDC_ID3_ALBUM_LABEL},
         false},
        {SETTINGS_PAGE_ID3, {IDC_ID3_COMMENT_TEXT, IDC_ID3_COMMENT_LABEL}, true},
    };

    // Written on the user's thread and read here after the dialog has ended. RunSettings joins
    // that thread before it returns, so the value is complete by then.
    SWP place{};
    // The function passed in runs on a second thread while this one is inside the modal dialog. It
    // has to end with OK or Cancel, because RunSettings does not return while the dialog is up.
    ULONG result = RunSettings([&](const Notebook& nb) {
        for (const TextShown& t : texts)
            EXPECT_EQ(Text(nb.Item(t.page, t.id)), t.text) << "page " << t.page << ", control " << t.id;
        for (const CheckShown& c : checks)
            EXPECT_EQ(Checked(nb.Item(c.page, c.id)), c.checked) << "page " << c.page << ", control " << c.id;
        for (const EnableShown& e : enables) {
            for (ULONG id : e.ids)
                EXPECT_EQ(Enabled(nb.Item(e.page, id)), e.enabled) << "page " << e.page << ", control " << id;
        }
        // SetUp configured no drives, so the list holds just the placeholder text, selected at
        // position 0. The optional is empty if the control cannot be read as a combo box, hence
        // the ASSERT before it is used.
        std::optional<pmtest::ComboBoxSnapshot> drives =
            pmtest::Control<pmtest::ComboBoxSnapshot>(nb.Item(SETTINGS_PAGE_GENERAL, IDC_GEN_DRIVES));
        ASSERT_TRUE(drives);
        EXPECT_EQ(drives->items, std::vector<std::string>{GENERAL_NO_DRIVE_TEXT});
        EXPECT_EQ(drives->selected, 0);
        // The place has to be asked for before OK, while the window still exists; the SettingsPos
        // lines of the dump are built from it.
        WinQueryWindowPos(nb.dialog, &place);
        EXPECT_TRUE(nb.Ok());
    });
    EXPECT_EQ(result, DID_OK);

    // The dump is taken once the dialog has ended, by a separate program that reads the file
    // itself, so this checks what reached the disk and not what the process remembers.
    PrfdumpRun dump = Prfdump();
    EXPECT_EQ(dump.exitCode, 0);
    // The whole output is one string, so a missing key, an extra key or a changed order fails as
    // well as a wrong value. Some stored numbers are not what the page shows: the bit rates 32 and
    // 192 are stored as 0 and 10, and the choice to leave file names as they are is stored as
    // 1124.
    std::string want =
        "[General]\n" + DumpNumber("CD-ROM", 0) + DumpText("TempDir", "C:\\TEMP") +
        DumpText("UserName", "anonymous") + DumpText("HostName", "localhost") + "[Advanced]\n" +
        DumpNumber("PrioAuto", 1) + DumpNumber("GrabClass", 0) + DumpNumber("EncClass", 1) +
        DumpNumber("GrabDelta", 0) + DumpNumber("EncDelta", 0) + DumpNumber("SecBurst", 27) +
        DumpNumber("SpinDelay", 0) + DumpNumber("SecRetry", 20) + DumpNumber("JittRetry", 10) +
        DumpNumber("JitterOpts", 0) + DumpNumber("ContAfterFail", 0) + "[Files]\n" +
        DumpText("DirPattern", "%a - %t") + DumpText("FilePattern", "%a - %n - %s") +
        DumpText("Directory", cwd) + DumpNumber("CreateDirs", 0) + "[Files2]\n" +
        DumpNumber("FilesCase", 1124) + DumpNumber("DirsCase", 1127) + DumpText("ReplaceWith", "") +
        DumpNumber("Replace", 0) + "[MP3]\n" + DumpNumber("Channels", 1231) + DumpNumber("Original", 0) +
        DumpNumber("Protected", 0) + DumpNumber("CreateVBRTAG", 0) + DumpNumber("UseVBR", 0) +
        DumpNumber("VBRQuality", 3) + DumpNumber("EncoderQuality", 5) + DumpNumber("MinimumBitrate", 0) +
        DumpNumber("MaximumBitrate", 10) + "[CDDB]\n" + DumpText("Directory", cwd) +
        DumpText("Server", "gnudb.gnudb.org") + DumpNumber("Port", 8880) +
        DumpText("HTTPServer", "gnudb.gnudb.org") + DumpText("HTTPDir", "/~cddb/cddb.cgi") +
        DumpText("ProxyServer", "") + DumpNumber("ProxyPort", 80) + DumpNumber("UseProxy", 0) +
        DumpNumber("UseHTTP", 0) + "[ID3]\n" + DumpNumber("TitleOption", 1216) +
        DumpNumber("CommentOption", 1226) + DumpNumber("ArtistOption", 1219) +
        DumpNumber("AlbumOption", 1222) + DumpText("TitlePattern", "") + DumpText("AlbumPattern", "") +
        DumpText("CommentPattern", "encoded using Ripwell!") + DumpText("ArtistPattern", "") +
        "[SettingsPos]\n" + DumpNumber("state", 0) + DumpNumber("x", place.x) + DumpNumber("y", place.y) +
        DumpNumber("cx", place.cx) + DumpNumber("cy", place.cy);
    EXPECT_EQ(dump.out, want);
}

// The place is stored on Cancel too, so the expected profile is not empty but holds the
// SettingsPos section alone.
TEST_F(NotebookTest, CancelStoresNothingButThePlace) {
    SWP place{};
    ULONG result = RunSettings([&](const Notebook& nb) {
        // Changes on several pages, none of them kept.
        EXPECT_TRUE(nb.Type(SETTINGS_PAGE_GENERAL, IDC_GEN_USERNAME, "joe"));
        // This turn leaves the General page with a changed user name, so the test also shows that
        // leaving that page stores nothing, unlike the second "Files & Dirs" page.
        EXPECT_TRUE(nb.TurnTo("Advanced", SETTINGS_PAGE_ADVANCED));
        // The box is on by default, so the click makes a real change that would show in the dump
        // if it were kept.
        EXPECT_TRUE(nb.Click(SETTINGS_PAGE_ADVANCED, IDC_ADV_PRIOAUTO));
        WinQueryWindowPos(nb.dialog, &place);
        EXPECT_TRUE(nb.Cancel());
    });
    EXPECT_EQ(result, DID_CANCEL);
    PrfdumpRun dump = Prfdump();
    // Comparing the full text rules out any other section, which reading single keys would not.
    EXPECT_EQ(dump.out, "[SettingsPos]\n" + DumpNumber("state", 0) + DumpNumber("x", place.x) +
                            DumpNumber("y", place.y) + DumpNumber("cx", place.cx) +
                            DumpNumber("cy", place.cy));
}

// The positions checked here are what the other tests rely on: Notebook::Page takes a
// SETTINGS_PAGE_* number as an index into this same list.
TEST_F(NotebookTest, PagesStandInTheirOrderWithTabsAndStatusLines) {
    RunSettings([&](const Notebook& nb) {
        std::optional<pmtest::NotebookSnapshot> s = pmtest::Control<pmtest::NotebookSnapshot>(nb.book);
        ASSERT_TRUE(s);
        // The tab is the text on the notebook, while the caption is the text of the page's own
        // window. The two may differ, as in the first row with "General" and "CD-ROM".
        struct Want {
            std::string tab;
            ULONG style;
            std::string status;
            std::string caption;
        };
        // The second files page has no tab text, and its style has bit 0x80 where the others have
        // 0x40. It is reached by turning on from the page before it, not by a tab.
        const std::vector<Want> want = {
            {"General", 0x0141, "", "CD-ROM"},
            {"Advanced", 0x0141, "", "Advanced"},
            {"Files & Dirs", 0x0141, "Page 1 of 2", "Files & Paths"},
            {"", 0x0181, "Page 2 of 2", "Files & Paths"},
            {"MP3 Options", 0x0141, "", "MP3 Options"},
            {"CDDB", 0x0141, "", "CDDB"},
            {"MP3 ID3 Tag", 0x0141, "", "ID3 tag"},
        };
        // The count is asserted first because the loop indexes the snapshot by the expected rows
        // and would run past the end of a shorter list.
        ASSERT_EQ(s->pages.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(s->pages[i].tab, want[i].tab) << i;
            EXPECT_EQ(s->pages[i].style, want[i].style) << i;
            EXPECT_EQ(s->pages[i].status, want[i].status) << i;
            EXPECT_EQ(pmtest::Info(s->pages[i].window).text, want[i].caption) << i;
        }
        // The notebook opens on its first page.
        EXPECT_EQ(s->current, s->pages[0].id);
        // The tabbed-dialog look with the major tabs on top.
        EXPECT_EQ(pmtest::Info(nb.book).style & 0x0844u, 0x0844u);
        EXPECT_TRUE(nb.Cancel());
    });
}

// Leaving the second "Files & Dirs" page stores its rules at once, and the
// first page's samples show them; nothing else is stored.
TEST_F(NotebookTest, LeavingTheSecondFilesPageSavesFiles2AndRefreshesTheSamples) {
    RunSettings([&](const Notebook& nb) {
        EXPECT_TRUE(nb.TurnTo("Files & Dirs", SETTINGS_PAGE_FILES));
        // The page has no tab to click, so the way to it is the step to the next page.
        EXPECT_TRUE(nb.TurnToNext(SETTINGS_PAGE_FILES2));
        EXPECT_TRUE(nb.Click(SETTINGS_PAGE_FILES2, IDC_FILES2_FILES_UPPER));
        EXPECT_TRUE(nb.Click(SETTINGS_PAGE_FILES2, IDC_FILES2_REPLACE));
        EXPECT_TRUE(nb.Type(SETTINGS_PAGE_FILES2, IDC_FILES2_REPLACEWITH, "_"));
        // Click and Type return after the PM thread has handled them, so a save made on each
        // change would already be in the profile here. ReadNumber gives an empty optional for a
        // missing key.
        EXPECT_FALSE(ReadNumber(SK_FILES2_FILESCASE)) << "not before the page is left";

        // Turning to another tab is what triggers the save; TurnTo waits for the new page and then
        // for the queue, so the reads below come after it.
        EXPECT_TRUE(nb.TurnTo("MP3 Options", SETTINGS_PAGE_MP3));
        EXPECT_EQ(ReadNumber(SK_FILES2_FILESCASE), 1126);
        // Nobody touched the directory choice, yet it is stored with its default: leaving the page
        // saves all four settings, not just the changed ones.
        EXPECT_EQ(ReadNumber(SK_FILES2_DIRSCASE), 1127);
        EXPECT_EQ(ReadNumber(SK_FILES2_REPLACE), 1);
        // The length is given because the stored text includes its NUL, and a string built from
        // the bare literal would stop before it.
        EXPECT_EQ(ReadBytes(SK_FILES2_REPLACEWITH), std::string("_\0", 2));
        EXPECT_FALSE(ReadNumber(SK_FILES_CREATEDIRS)) << "the first page waits for OK";

        EXPECT_TRUE(nb.TurnTo("Files & Dirs", SETTINGS_PAGE_FILES));
        // The file rules are upper case and "_" for a space, so "Grey Harbour - 01 - Lantern Road"
        // becomes the text below.
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_FILES, IDC_FILES_FILESAMPLE)),
                  "GREY_HARBOUR_-_01_-_LANTERN_ROAD");
        // The replacement applies to directories too, but their case choice is separate and was
        // left as it is, so the letters keep their case.
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_FILES, IDC_FILES_DIRSAMPLE)), "Grey_Harbour_-_Slate_and_Stone");
        EXPECT_TRUE(nb.Cancel());
    });
    // Cancel leaves what leaving the page stored.
    EXPECT_EQ(ReadNumber(SK_FILES2_FILESCASE), 1126);
    // A key of the General page is still missing, so neither the turns nor Cancel saved the rest.
    EXPECT_FALSE(ReadNumber(SK_GENERAL_CDROM));
}

// The counterpart of the test above: here the dialog is closed while the second files page is
// still showing, so the save on leaving does not take part.
TEST_F(NotebookTest, OkStoresTheSecondFilesPageWithoutLeavingIt) {
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // Each round starts without a profile, so a value stored in one cannot answer for the
        // other. The file need not exist; fs::remove then just returns false.
        fs::remove(dir_ / INI_FILE_NAME);
        RunSettings([&](const Notebook& nb) {
            EXPECT_TRUE(nb.TurnTo("Files & Dirs", SETTINGS_PAGE_FILES));
            EXPECT_TRUE(nb.TurnToNext(SETTINGS_PAGE_FILES2));
            EXPECT_TRUE(nb.Click(SETTINGS_PAGE_FILES2, IDC_FILES2_DIRS_LOWER));
            EXPECT_TRUE(ok ? nb.Ok() : nb.Cancel());
        });
        // After OK the lower-case choice is stored as 1128. After Cancel the key must be missing
        // altogether, which the empty optional stands for.
        EXPECT_EQ(ReadNumber(SK_FILES2_DIRSCASE), ok ? std::optional<LONG>(1128) : std::nullopt);
    }
}

// The dialog comes back where and as large as it was left; a place that
// lies wholly off a smaller desktop is centred there instead.
TEST_F(NotebookTest, ComesBackWhereAndAsLargeAsItWasLeft) {
    // The place and size of the first opening, which all later expectations are worked out from.
    SWP first{};
    RunSettings([&](const Notebook& nb) {
        WinQueryWindowPos(nb.dialog, &first);
        EXPECT_TRUE(nb.Cancel());
    });
    // First opening: centred on the desktop at the template's size.
    EXPECT_EQ(first.x, (1024 - first.cx) / 2);
    EXPECT_EQ(first.y, (768 - first.cy) / 2);

    // Second opening: make the dialog larger, move it, and close it with OK. Each change is waited
    // for before the next, since the window belongs to the other thread.
    RunSettings([&](const Notebook& nb) {
        EXPECT_TRUE(pmtest::ResizeFrame(nb.dialog, first.cx + 40, first.cy + 30));
        EXPECT_TRUE(pmtest::WaitUntil([&] { return pmtest::Info(nb.dialog).cx == first.cx + 40; }));
        // With SWP_MOVE alone the size arguments are ignored, so the zeros do not undo the resize.
        WinSetWindowPos(nb.dialog, 0, 700, 500, 0, 0, SWP_MOVE);
        EXPECT_TRUE(pmtest::WaitUntil([&] { return pmtest::Info(nb.dialog).x == 700; }));
        EXPECT_TRUE(nb.Ok());
    });
    // These keys are read by section and name. The y and cy values are checked through the next
    // opening instead.
    EXPECT_EQ(ReadNumber(APP_SETTINGSPOS, "x"), 700);
    EXPECT_EQ(ReadNumber(APP_SETTINGSPOS, "cx"), first.cx + 40);

    // Third opening, on the same desktop: all four values come back, and closing with Cancel
    // leaves the dialog where it was for the next step.
    RunSettings([&](const Notebook& nb) {
        pmtest::WindowInfo w = pmtest::Info(nb.dialog);
        EXPECT_EQ(w.x, 700);
        EXPECT_EQ(w.y, 500);
        EXPECT_EQ(w.cx, first.cx + 40);
        EXPECT_EQ(w.cy, first.cy + 30);
        EXPECT_TRUE(nb.Cancel());
    });

    // On 640 x 480 the stored corner at 700, 500 lies beyond both edges, so no part of the dialog
    // would show. SetUp restores 1024 x 768 for the next test.
    pmtest::SetDesktopSize(640, 480);
    RunSettings([&](const Notebook& nb) {
        pmtest::WindowInfo w = pmtest::Info(nb.dialog);
        // Only the place is given up; the stored size is still used, and the centring is worked
        // out from it.
        EXPECT_EQ(w.cx, first.cx + 40);
        EXPECT_EQ(w.x, (640 - w.cx) / 2);
        EXPECT_EQ(w.y, (480 - w.cy) / 2);
        EXPECT_TRUE(nb.Cancel());
    });
}

// Sizing the dialog sizes the notebook by the same amount, from the
// template's positions however often it happens, and keeps OK and Cancel
// side by side under it.
TEST_F(NotebookTest, TheNotebookFollowsTheDialogsSize) {
    RunSettings([&](const Notebook& nb) {
        HWND ok = pmtest::FindById(nb.dialog, DID_OK);
        HWND cancel = pmtest::FindById(nb.dialog, DID_CANCEL);
        // The starting sizes are taken once, and every step below is measured from them and not
        // from the step before, so an error that adds up from one resize to the next would show.
        const pmtest::WindowInfo dialog = pmtest::Info(nb.dialog);
        const pmtest::WindowInfo book = pmtest::Info(nb.book);
        const pmtest::WindowInfo button = pmtest::Info(ok);
        struct Size {
            LONG dcx, dcy;
        };
        // The steps grow, shrink below the starting size, return to it exactly and repeat an
        // earlier size, which must give the same layout again.
        for (Size s : {Size{40, 0}, Size{40, 24}, Size{-60, -30}, Size{0, 0}, Size{40, 24}}) {
            SCOPED_TRACE(std::to_string(s.dcx) + " x " + std::to_string(s.dcy));
            ASSERT_TRUE(pmtest::ResizeFrame(nb.dialog, dialog.cx + s.dcx, dialog.cy + s.dcy));
            // From 40 x 0 to 40 x 24 the width does not change, so this wait ends at once; the
            // Sync after it is what lets the queued work finish before the height is read.
            ASSERT_TRUE(pmtest::WaitUntil([&] { return pmtest::Info(nb.book).cx == book.cx + s.dcx; }));
            ASSERT_TRUE(nb.Sync());
            pmtest::WindowInfo b = pmtest::Info(nb.book);
            EXPECT_EQ(b.x, book.x);
            // PM counts y from the bottom, so a taller dialog leaves the lower edge of the
            // notebook and the row of buttons where they were, and the notebook grows upward.
            EXPECT_EQ(b.y, book.y);
            EXPECT_EQ(b.cy, book.cy + s.dcy);
            // The left edge of a single centred button; OK and Cancel stand half a button and 2
            // pixels to either side. With a notebook 400 wide and buttons 80 wide it is 160, so OK
            // is at 118 and ends at 198, and Cancel starts at 202.
            LONG centre = (b.cx - button.cx) / 2;
            pmtest::WindowInfo o = pmtest::Info(ok);
            pmtest::WindowInfo c = pmtest::Info(cancel);
            EXPECT_EQ(o.x, centre - button.cx / 2 - 2);
            EXPECT_EQ(c.x, centre + button.cx / 2 + 2);
            EXPECT_EQ(o.y, button.y);
            EXPECT_EQ(c.y, button.y);
            EXPECT_EQ(o.cx, button.cx);
            EXPECT_EQ(c.cx, button.cx);
        }
        // After five resizes there is still one recorded position per layout entry, so resizing
        // does not add further records.
        EXPECT_EQ(SettingsLayoutState.controlPos.size(), SETTINGS_LAYOUT_ENTRIES);
        EXPECT_TRUE(nb.Cancel());
    });
    // The recorded positions go with the dialog, so openings do not add up.
    EXPECT_TRUE(SettingsLayoutState.controlPos.empty());
    // The other state shared between openings is back at zero as well, so the next dialog starts
    // afresh.
    EXPECT_EQ(SettingsLayoutState.captured, 0u);
    EXPECT_EQ(SettingsReady, 0u);
}

// Uncalled by the dialog itself: the major tabs sized to the widest and
// tallest tab text.
TEST_F(NotebookTest, FitTabsSizesTheMajorTabsToTheirTexts) {
    // Called on the PM thread, where the notebook lives.
    static ULONG answer = 0;
    // The hook runs on the PM thread after SettingsDlgProc has seen the message. The number must
    // differ from kSyncMsg, which HookedSettingsDlgProc answers itself without calling the hook.
    // TearDown clears the hook again.
    DialogHook() = [](HWND dialog, ULONG msg, MPARAM, MPARAM) {
        if (msg == WM_USER + 501) answer = NotebookFitTabs(WinWindowFromID(dialog, IDC_NOTEBOOK));
    };
    RunSettings([&](const Notebook& nb) {
        ASSERT_TRUE(WinPostMsg(nb.dialog, WM_USER + 501, nullptr, nullptr));
        // The posted message and the sync message go through one queue in order, so once Sync
        // returns the hook has run and its answer can be read here.
        ASSERT_TRUE(nb.Sync());
        EXPECT_EQ(answer, 1u);
        // "Files & Dirs" is the longest, 12 characters of 8 x 16 pixels:
        // 96 x 16, with a third more across and half more up.
        std::optional<pmtest::NotebookSnapshot> s = pmtest::Control<pmtest::NotebookSnapshot>(nb.book);
        ASSERT_TRUE(s);
        // 96 + 32 = 128 across and 16 + 8 = 24 up.
        EXPECT_EQ(s->majorTab.cx, 128);
        EXPECT_EQ(s->majorTab.cy, 24);
        EXPECT_TRUE(nb.Cancel());
    });
}

// A profile that cannot be opened: the pages show their defaults or their
// templates, and neither OK nor the dialog's end writes a byte over it.
TEST_F(NotebookTest, AProfileThatCannotBeOpenedIsLeftAsItWas) {
    // The length is spelled out because the bytes contain NULs, at which a string built from the
    // bare literal would end.
    const std::string damaged("\xFE\xFF\xFF\xFF\0\0\0\0\x14\0\0\0\0\0\0\0\0\0\0\0", 20);
    {
        // The inner block closes the stream, so the bytes are in the file before the profile is
        // opened below.
        std::ofstream file(dir_ / INI_FILE_NAME, std::ios::binary);
        file << damaged;
    }
    // The test rests on this file being refused; if it opened, the checks below would prove
    // nothing.
    ASSERT_EQ(IniOpen(INI_FILE_NAME), 0u);
    // The warning comes once per process and this variable remembers that, so it is cleared after
    // the probe above to make the warning appear in the next run.
    IniUnreadableTold = 0;
    ULONG result = RunSettings([&](const Notebook& nb) {
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_GENERAL, IDC_GEN_USERNAME)), "anonymous");
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_GENERAL, IDC_GEN_TEMPDIR)), "C:\\TEMP");
        EXPECT_EQ(Checked(nb.Item(SETTINGS_PAGE_ADVANCED, IDC_ADV_PRIOAUTO)), 1u);
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_ADVANCED, IDC_ADV_SECBURST)), "27");
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_FILES, IDC_FILES_FILEPATTERN)), "%a - %n - %s");
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_CDDB, IDC_CDDBPAGE_SERVER)), "gnudb.gnudb.org");
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_ENCQUALITY)), "5");
        // OK keeps nothing, and says so.
        EXPECT_TRUE(nb.Ok());
        // The click on OK has returned, but the dialog stays up until this box is answered, so the
        // test has to find it and close it.
        HWND box = pmtest::WaitForMessageBox("Warning");
        ASSERT_NE(box, 0u) << pmtest::Tree();
        // The doubled backslash looks for a backslash and an n: the window tree prints a line
        // break as those two characters.
        EXPECT_NE(pmtest::Tree(box).find("Can not read RIPWELL.INI!\\nSettings will not be kept."),
                  std::string::npos)
            << pmtest::Tree(box);
        // The box belongs to the dialog and not to the main window.
        EXPECT_EQ(pmtest::Info(box).owner, nb.dialog);
        EXPECT_TRUE(pmtest::AnswerMessageBox(box, MBID_OK));
    });
    EXPECT_EQ(result, DID_OK);
    // Once in the program's life: the next OK ends the notebook at once.
    result = RunSettings([&](const Notebook& nb) { EXPECT_TRUE(nb.Ok()); });
    // Nobody answers a box in this second run, so if the warning came again the dialog would not
    // end and the watchdog would step in.
    EXPECT_EQ(result, DID_OK);
    std::ifstream file(dir_ / INI_FILE_NAME, std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration. The stream-buffer
    // iterators take each byte as it is, white space and NULs included.
    std::string now((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Byte for byte the same after two runs with OK, so the dialog's place was not written either.
    EXPECT_EQ(now, damaged);
}

}  // namespace
