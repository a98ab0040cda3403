// Start-up as the user meets it: a second copy while one runs, the first
// run on an empty profile, and the window where it was left.
#include "e2e.h"

namespace e2e {
namespace {

class Start : public E2eTest {};

TEST_F(Start, ASecondCopyWhileTheFirstRunsEndsWithItsBoxAndExitCodeOne) {
    Disc disc = MakeDisc("disc", {300, 450});
    UsedBefore();
    // The first copy stays up until the test lets it go.
    auto first = E2eTest::Start(
        "wait-items $cnr 2\n"
        "dump " +
            DumpPath("first-up.txt") +
            "\n"
            "wait-file \"" +
            (dir / "go").string() +
            "\"\n"
            "wait-items $cnr 2\n"
            "close $frame\n",
        ImageDrive(disc), "first");
    ASSERT_TRUE(WaitForFile(dir / "first-up.txt"));
    ChildEnd second =
        Run("wait-text $box-text \"Another copy of Ripwell is runing!\"\n"
            "check-text msgbox \"Ripwell Error!!!\"\n"
            "answer msgbox ok\n",
            ImageDrive(disc), "second");
    EXPECT_EQ(second.exitCode, 1) << Describe(second);
    // The first goes on as before.
    std::ofstream(dir / "go") << "";
    ChildEnd e = first->Wait(kGuard);
    EXPECT_EQ(e.exitCode, 0) << Describe(e);
}

TEST_F(Start, TheFirstRunOpensTheNotebookBeforeTheDiscIsReadWhileTheWindowIsHidden) {
    Disc disc = MakeDisc("disc", {300, 450});
    ChildEnd e =
        Run("wait $pages\n"
            // The splash's picture is up, the main window not yet.
            "check //461\n"
            "check-gone $frame\n"
            "dump " +
                DumpPath("notebook.txt") +
                "\n"
                "answer $settings cancel\n"
                "wait-items $cnr 2\n"
                "check-gone //461\n"
                "dump " +
                DumpPath("shown.txt") +
                "\n"
                "close $frame\n",
            ImageDrive(disc));
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    // Before the notebook closed the list was empty; the window is then
    // centred on the 1024 x 768 desktop at 550 x 420.
    std::string before = DumpLine(Dump("notebook.txt"), " id=1600 ");
    EXPECT_NE(before.find("records=0"), std::string::npos) << before;
    std::string frame = FrameLine(Dump("shown.txt"));
    EXPECT_NE(frame.find(" pos=237,174,550x420 visible"), std::string::npos) << frame;
    // A second start is no first run.
    e = Run("wait-items $cnr 2\ncheck-gone $settings\nclose $frame\n", ImageDrive(disc), "again");
    EXPECT_EQ(e.exitCode, 0) << Describe(e);
}

// A disc image that cannot be read at start is a drive whose disc cannot
// be read: the status line says there is no disc it can read and, in the
// driver's words, why. An empty drive knows no reason: its text is the
// code's alone.
TEST_F(Start, ABrokenImageAtStartSaysWhyInTheStatusLine) {
    UsedBefore();
    Disc disc = MakeDisc("disc", {300});
    const fs::path broken = dir / "broken.cue";
    std::ofstream(broken) << "REM made by hand\nFILE \"missing.bin\" BINARY\n  TRACK 01 AUDIO\n";
    const struct {
        const char* what;
        std::string drive;
        std::string text;
    } cases[] = {
        {"a sheet whose file is missing", "image:" + broken.string(),
         "Error CDU001: No CD disk in drive (" + broken.string() +
             ":2: missing.bin: cannot open: No such file or directory)"},
        {"an empty drive", ImageDrive(disc, "nodisc"), "Error CDU001: No CD disk in drive"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChildEnd e = Run("wait-text $status \"" + c.text +
                             "\"\n"
                             "check-items $cnr 0\n"
                             "close $frame\n",
                         c.drive, "start" + std::to_string(++run));
        EXPECT_EQ(e.exitCode, 0) << Describe(e);
    }
}

TEST_F(Start, TheWindowComesBackWhereItWasLeftAndAsItWasLeft) {
    Disc disc = MakeDisc("disc", {300});
    UsedBefore();
    ChildEnd e =
        Run("wait-items $cnr 1\n"
            "move $frame 150 120\n"
            "resize $frame 700 520\n"
            "wait-pos $frame 150 120 700 520\n"
            "close $frame\n",
            ImageDrive(disc), "moved");
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    // Back there; then left maximised.
    e =
        Run("wait-items $cnr 1\n"
            "check-pos $frame 150 120 700 520\n"
            "maximize $frame\n"
            "wait-pos $frame 0 0 1024 768\n"
            "close $frame\n",
            ImageDrive(disc), "back");
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    // Maximised again, and restored to where it was before.
    e =
        Run("wait-items $cnr 1\n"
            "check-pos $frame 0 0 1024 768\n"
            "dump " +
                DumpPath("maximised.txt") +
                "\n"
                "restore $frame\n"
                "wait-pos $frame 150 120 700 520\n"
                "close $frame\n",
            ImageDrive(disc), "maximised");
    ASSERT_EQ(e.exitCode, 0) << Describe(e);
    std::string frame = FrameLine(Dump("maximised.txt"));
    uint32_t style = std::stoul(frame.substr(frame.find("style=") + 6, 10), nullptr, 16);
    EXPECT_TRUE(style & 0x00800000) << frame;  // WS_MAXIMIZED
}

}  // namespace
}  // namespace e2e
