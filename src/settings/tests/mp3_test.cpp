// The MP3 Options page with the project's own encoder plug-in LAME.DLL, a
// test plug-in without beVersion and a file that is no library: the file
// dialog, the plug-in's check and information box, the enable rules and
// the bitrates from the list of 14.
#include <fstream>

#include "settings_test_util.h"

namespace {

using namespace settingstest;

const ULONG kPluginControls[] = {IDC_MP3_MONO,      IDC_MP3_STEREO, IDC_MP3_JOINT,   IDC_MP3_ORIGINAL,
                                 IDC_MP3_COPYRIGHT, IDC_MP3_USEVBR, IDC_MP3_OPTGROUP};
const ULONG kVbrControls[] = {IDC_MP3_VBRGROUP,   IDC_MP3_MINLABEL,   IDC_MP3_MAXLABEL,  IDC_MP3_MINBITRATE,
                              IDC_MP3_MAXBITRATE, IDC_MP3_VBRQUALITY, IDC_MP3_VBRQLABEL, IDC_MP3_VBRHEADER};

class Mp3Test : public SettingsTest {
  protected:
    // The plug-in's path as the file dialog gives it back.
    static std::string Os2PathOfFile(const char* linuxPath) {
        return rwtest::Os2PathOf(fs::canonical(linuxPath));
    }

    // "~Find" on the page that shows, the file chosen by its full path (or
    // the dialog cancelled when there is none).
    static void Find(const Notebook& nb, const std::string& linuxPath) {
        EXPECT_TRUE(pmtest::Click(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_FIND)));
        HWND dlg = pmtest::WaitForFileDialog();
        ASSERT_NE(dlg, 0u) << pmtest::Tree();
        std::optional<pmtest::FileDialogSnapshot> shown =
            pmtest::Control<pmtest::FileDialogSnapshot>(pmtest::FileDialogList(dlg));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title, "Add MP3 Encoder Plugin");
        EXPECT_EQ(shown->pattern, "*.DLL");
        EXPECT_EQ(pmtest::Text(pmtest::FindById(dlg, DID_OK)), "Add");
        if (linuxPath.empty()) {
            EXPECT_TRUE(pmtest::FileDialogCancel(dlg));
        } else {
            EXPECT_TRUE(pmtest::ChooseFile(dlg, linuxPath));
            EXPECT_TRUE(pmtest::FileDialogOk(dlg));
        }
        EXPECT_TRUE(pmtest::WaitForGone(dlg));
    }
    // The box that follows a choice: its text, answered with OK.
    static std::string AnswerBox(const Notebook& nb, const std::string& caption) {
        HWND box = pmtest::WaitForMessageBox(caption);
        EXPECT_NE(box, 0u) << pmtest::Tree();
        std::string text;
        for (const pmtest::WindowInfo& w : os2::pm::SnapshotWindows()) {
            if (w.parent == box && w.cls == WC_STATIC && w.text.size() > text.size()) text = w.text;
        }
        EXPECT_TRUE(pmtest::AnswerMessageBox(box, MBID_OK));
        EXPECT_TRUE(pmtest::WaitForGone(box));
        EXPECT_TRUE(nb.Sync());
        return text;
    }
    static void ExpectEnabled(const Notebook& nb, const ULONG (&ids)[7], bool enabled) {
        for (ULONG id : ids) EXPECT_EQ(Enabled(nb.Item(SETTINGS_PAGE_MP3, id)), enabled) << id;
    }
    static void ExpectEnabled(const Notebook& nb, const ULONG (&ids)[8], bool enabled) {
        for (ULONG id : ids) EXPECT_EQ(Enabled(nb.Item(SETTINGS_PAGE_MP3, id)), enabled) << id;
    }
};

// A plug-in that validates is stored as soon as it is chosen (Cancel does
// not undo it), with its information box; the page then offers what it can.
TEST_F(Mp3Test, ChoosingTheProjectsPluginStoresItAtOnceAndShowsItsBox) {
    const std::string lame = Os2PathOfFile(LAME_PLUGIN_FILE);
    std::string boxText;
    RunSettings([&](const Notebook& nb) {
        ASSERT_TRUE(nb.TurnTo("MP3 Options", SETTINGS_PAGE_MP3));
        ExpectEnabled(nb, kPluginControls, false);
        Find(nb, LAME_PLUGIN_FILE);
        boxText = AnswerBox(nb, "LAME");
        EXPECT_EQ(ReadBytes(SK_MP3_PLUGIN), lame + '\0') << "stored before the notebook's OK";
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_PLUGIN)), "LAME.DLL");
        ExpectEnabled(nb, kPluginControls, true);
        ExpectEnabled(nb, kVbrControls, false);
        EXPECT_TRUE(nb.Click(SETTINGS_PAGE_MP3, IDC_MP3_USEVBR));
        ExpectEnabled(nb, kVbrControls, true);
        EXPECT_TRUE(nb.Cancel());
    });
    EXPECT_NE(boxText.find("This plugin does  support VBR encoding"), std::string::npos) << boxText;
    EXPECT_EQ(ReadBytes(SK_MP3_PLUGIN), lame + '\0');
    EXPECT_FALSE(ReadNumber(SK_MP3_USEVBR)) << "the rest waits for OK";
}

// A file that does not validate is not taken: the page says why, and the
// plug-in stored before stays stored.
TEST_F(Mp3Test, AnInvalidFileStoresNothingAndSaysWhy) {
    const std::string lame = Os2PathOfFile(LAME_PLUGIN_FILE);
    WriteText(SK_MP3_PLUGIN, lame);
    std::ofstream(dir_ / "JUNK.DLL") << "no library\n";
    struct Case {
        std::string file;
        std::string why;
    };
    const Case cases[] = {
        {std::string(TEST_PLUGIN_DIR) + "/NOVER.DLL", "Function beVersion can not found"},
        {(dir_ / "JUNK.DLL").string(), "Can not load MP3 plugin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RunSettings([&](const Notebook& nb) {
            ASSERT_TRUE(nb.TurnTo("MP3 Options", SETTINGS_PAGE_MP3));
            EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_PLUGIN)), "LAME.DLL");
            ExpectEnabled(nb, kPluginControls, true);
            Find(nb, c.file);
            EXPECT_EQ(AnswerBox(nb, "Add MP3 Encoder Plugin"), c.why);
            EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_PLUGIN)), "");
            ExpectEnabled(nb, kPluginControls, false);
            ExpectEnabled(nb, kVbrControls, false);
            EXPECT_TRUE(nb.Ok());
        });
        EXPECT_EQ(ReadBytes(SK_MP3_PLUGIN), lame + '\0');
    }
}

// A plug-in whose file name is longer than an entry field's default limit
// shows whole.
TEST_F(Mp3Test, ALongPluginFileNameShowsWhole) {
    const std::string name = std::string(60, 'L') + ".DLL";
    fs::copy_file(LAME_PLUGIN_FILE, dir_ / name);
    WriteText(SK_MP3_PLUGIN, rwtest::Os2PathOf(dir_ / name));
    RunSettings([&](const Notebook& nb) {
        ASSERT_TRUE(nb.TurnTo("MP3 Options", SETTINGS_PAGE_MP3));
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_PLUGIN)), name);
        EXPECT_TRUE(nb.Cancel());
    });
}

TEST_F(Mp3Test, CancellingTheFileDialogChangesNothing) {
    RunSettings([&](const Notebook& nb) {
        ASSERT_TRUE(nb.TurnTo("MP3 Options", SETTINGS_PAGE_MP3));
        Find(nb, "");
        EXPECT_TRUE(nb.Sync());
        EXPECT_FALSE(pmtest::FindMessageBox());
        EXPECT_TRUE(nb.Cancel());
    });
    EXPECT_FALSE(ReadBytes(SK_MP3_PLUGIN));
}

// With a stored plug-in that validates, the VBR details follow its VBR
// support; one that no longer validates disables everything it governs.
TEST_F(Mp3Test, AStoredPluginIsCheckedQuietlyWhenThePageLoads) {
    WriteText(SK_MP3_PLUGIN, Os2PathOfFile(LAME_PLUGIN_FILE));
    WriteNumber(SK_MP3_USEVBR, 0);
    RunSettings([&](const Notebook& nb) {
        EXPECT_FALSE(pmtest::FindMessageBox()) << "no box while loading";
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_PLUGIN)), "LAME.DLL");
        ExpectEnabled(nb, kPluginControls, true);
        ExpectEnabled(nb, kVbrControls, true);
        EXPECT_TRUE(nb.Cancel());
    });
    WriteText(SK_MP3_PLUGIN, std::string(TEST_PLUGIN_DIR) + "/NOVER.DLL");
    RunSettings([&](const Notebook& nb) {
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_PLUGIN)), "");
        ExpectEnabled(nb, kPluginControls, false);
        ExpectEnabled(nb, kVbrControls, false);
        EXPECT_TRUE(Enabled(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_ENCQUALITY)));
        EXPECT_TRUE(nb.Cancel());
    });
}

// The bitrates are chosen from the list of 14 and stored as its indexes;
// the other options as numbers and check states.
TEST_F(Mp3Test, TheOptionsAreStoredOnOk) {
    WriteText(SK_MP3_PLUGIN, Os2PathOfFile(LAME_PLUGIN_FILE));
    WriteNumber(SK_MP3_CHANNELS, 1230);
    RunSettings([&](const Notebook& nb) {
        const ULONG page = SETTINGS_PAGE_MP3;
        ASSERT_TRUE(nb.TurnTo("MP3 Options", page));
        EXPECT_EQ(Checked(nb.Item(page, IDC_MP3_STEREO)), 1u);
        EXPECT_EQ(Checked(nb.Item(page, IDC_MP3_JOINT)), 0u);
        EXPECT_TRUE(nb.Click(page, IDC_MP3_MONO));
        EXPECT_TRUE(nb.Click(page, IDC_MP3_COPYRIGHT));
        EXPECT_TRUE(nb.Click(page, IDC_MP3_USEVBR));
        EXPECT_TRUE(nb.Click(page, IDC_MP3_VBRHEADER));
        // Not stored: the minimum the list starts with, the maximum the
        // plug-in loader takes for a missing one.
        EXPECT_EQ(Text(nb.Item(page, IDC_MP3_MINBITRATE)), "32");
        EXPECT_EQ(Text(nb.Item(page, IDC_MP3_MAXBITRATE)), "192");
        for (int i = 0; i < 9; ++i) EXPECT_TRUE(pmtest::SpinUp(nb.Item(page, IDC_MP3_MINBITRATE)));
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(pmtest::SpinUp(nb.Item(page, IDC_MP3_MAXBITRATE)));
        EXPECT_TRUE(pmtest::SpinDown(nb.Item(page, IDC_MP3_VBRQUALITY)));
        EXPECT_TRUE(pmtest::SpinUp(nb.Item(page, IDC_MP3_ENCQUALITY)));
        EXPECT_TRUE(nb.Sync());
        EXPECT_EQ(Text(nb.Item(page, IDC_MP3_MINBITRATE)), "160");
        EXPECT_EQ(Text(nb.Item(page, IDC_MP3_MAXBITRATE)), "256");
        // Read-only: the user only spins them.
        EXPECT_FALSE(pmtest::Type(nb.Item(page, IDC_MP3_MINBITRATE), "999"));
        EXPECT_TRUE(nb.Ok());
    });
    EXPECT_EQ(ReadNumber(SK_MP3_CHANNELS), 1229);
    EXPECT_EQ(ReadNumber(SK_MP3_PROTECTED), 1);
    EXPECT_EQ(ReadNumber(SK_MP3_ORIGINAL), 0);
    EXPECT_EQ(ReadNumber(SK_MP3_USEVBR), 1);
    EXPECT_EQ(ReadNumber(SK_MP3_CREATEVBRTAG), 1);
    EXPECT_EQ(ReadNumber(SK_MP3_MINIMUMBITRATE), 9);
    EXPECT_EQ(ReadNumber(SK_MP3_MAXIMUMBITRATE), 12);
    EXPECT_EQ(ReadNumber(SK_MP3_VBRQUALITY), 2);
    EXPECT_EQ(ReadNumber(SK_MP3_ENCODERQUALITY), 6);

    // Back as they were stored; indexes and qualities outside the lists
    // show what the page starts with.
    RunSettings([&](const Notebook& nb) {
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_MINBITRATE)), "160");
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_MAXBITRATE)), "256");
        EXPECT_EQ(Checked(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_MONO)), 1u);
        EXPECT_EQ(Checked(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_USEVBR)), 1u);
        EXPECT_TRUE(nb.Cancel());
    });
    WriteNumber(SK_MP3_MINIMUMBITRATE, 14);
    WriteNumber(SK_MP3_MAXIMUMBITRATE, -1);
    WriteNumber(SK_MP3_VBRQUALITY, 10);
    WriteNumber(SK_MP3_ENCODERQUALITY, -1);
    WriteNumber(SK_MP3_CHANNELS, 1228);
    RunSettings([&](const Notebook& nb) {
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_MINBITRATE)), "32");
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_MAXBITRATE)), "192");
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_VBRQUALITY)), "3");
        EXPECT_EQ(Text(nb.Item(SETTINGS_PAGE_MP3, IDC_MP3_ENCQUALITY)), "5");
        for (ULONG id : {IDC_MP3_MONO, IDC_MP3_STEREO, IDC_MP3_JOINT})
            EXPECT_EQ(Checked(nb.Item(SETTINGS_PAGE_MP3, id)), 0u) << id;
        EXPECT_TRUE(nb.Ok());
    });
    EXPECT_EQ(ReadNumber(SK_MP3_CHANNELS), 0) << "no channel button checked";
    EXPECT_EQ(ReadNumber(SK_MP3_MAXIMUMBITRATE), 10) << "192 kbps, as the loader takes a missing one";
}

}  // namespace
