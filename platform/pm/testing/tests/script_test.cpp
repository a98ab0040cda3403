// The scripted driver against a program of the platform started as a
// process of its own (script_probe): what the steps do to its windows, as
// the program tells it on standard output, and how a run ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mkdisc/disc_writer.h"
#include "support/child.h"
#include "support/testdir.h"

namespace {

namespace fs = std::filesystem;
using rwtest::Child;
using rwtest::ChildEnd;

// Runs the probe as a child process under scripts of driver steps and judges it by its exit code,
// its output and the window trees it dumps. Most tests go through ScriptTest::Run, which writes
// the script to a fresh directory, names it in OS2_PM_SCRIPT and waits for the end; two start the
// child themselves because they must act while it runs. Exit code 3 means that the probe closed
// normally, 97 that the driver gave up, with the reason on standard error. The script literals use
// the probe's control and command numbers, so the two programs have to change together. This first
// constant bounds the waiting for a child.
constexpr auto kGuard = std::chrono::seconds(120);
// The code with which the driver ends a program whose script failed. It differs from the probe's
// own 3, so a test can tell the two ends apart.
constexpr int kScriptFailed = 97;

// Holds the directory that a test shares with its child: the script, the dumps and any files made
// on the way lie in it.
class ScriptTest : public ::testing::Test {
  protected:
    // Each test starts with a fresh directory, so a dump or an answer file left by another one
    // cannot satisfy a check.
    void SetUp() override { dir = rwtest::FreshTestDir("pmscript"); }

    // Starts the probe with the script (and drives, "none" unless given).
    ChildEnd Run(const std::string& script, const std::string& drives = "none",
                 const std::string& program = SCRIPT_PROBE) {
        fs::path file = dir / "steps.txt";
        // The temporary stream closes at the end of the statement, so the script is complete on
        // disk before the child starts and reads it.
        std::ofstream(file) << script;
        Child c(program, {}, dir, {{"OS2_PM_SCRIPT", file.string()}, {"OS2_CDROM", drives}}, "probe");
        return c.Wait(kGuard);
    }

    fs::path dir;
};

// What the probe told, a line each.
std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        lines.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Steps run one after another, but the program handles their effects in its own time, so a wait
// step follows where the next one needs a result. Controls are named by id, as in $main/11, or by
// their text without the tilde, as in "Loud".
TEST_F(ScriptTest, StepsReachTheProgramsWindowsInOrder) {
    ChildEnd e =
        Run("let main \"Script probe\"/client\n"
            "let bar \"Script probe\"/menu\n"
            "type $main/11 \"Ann\"\n"
            "wait-text $main/12 \"Hello Ann\"\n"
            "click $main/10\n"
            "click $main/\"Loud\"\n"
            "check-state $main/13 \"checked=1*\"\n"
            "key $main f5\n"
            // A modal dialog: its owner takes nothing while it is up.
            "menu $bar \"Dialog...\"\n"
            "type \"Ask the probe\"/20 \"42\"\n"
            "click \"Ask the probe\"/\"OK\"\n"
            "wait-gone \"Ask the probe\"\n"
            // A message box, answered by its button.
            "menu $bar 502\n"
            "wait-text msgbox/0xFFFE \"Go on?\"\n"
            "answer \"Probe question\" no\n"
            // A pop-up menu: a disabled item is refused, a text finds its id.
            "menu $bar \"Pop-up\"\n"
            "wait-items popup 3\n"
            "check-item popup 2 \"Not now\"\n"
            "menu popup \"Second\"\n"
            "dump " +
            (dir / "tree.txt").string() +
            "\n"
            "close \"Script probe\"\n");
    ASSERT_EQ(e.exitCode, 3) << Describe(e);
    // The whole output is compared, so an extra line fails as surely as a missing one. The numbers
    // are PM's: key 36 is F5, a dialog ended by OK gives 1, and No in the message box gives 7. The
    // refused pop-up item leaves no trace, while "Second" arrives as command 602.
    EXPECT_EQ(Lines(e.out),
              (std::vector<std::string>{"up", "name Ann", "hello", "loud 1", "key 36", "dialog text 42",
                                        "dialog ended 1", "question 7", "command 602", "down"}));
    std::string tree = rwtest::ReadWholeFile(dir / "tree.txt");
    EXPECT_NE(tree.find("\"Script probe\""), std::string::npos) << tree;
    // PM writes its built-in classes as numbers: #6 is the entry field and #5 the static text. The
    // dump was taken after the typing, so both already show Ann.
    EXPECT_NE(tree.find("  #6 id=11 \"Ann\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("#5 id=12 \"Hello Ann\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("- item id=602 \"Second\" checked"), std::string::npos) << tree;
    EXPECT_NE(tree.find("- item id=603 \"Not now\" disabled"), std::string::npos) << tree;
}

// Two clicks queued at once, as a user's two quick clicks: both reach a
// button that only tells; the second on a button whose first click opened
// a modal dialog meets the window disabled and goes nowhere.
TEST_F(ScriptTest, TwoQuickClicksAreTakenAsTheWindowsStandWhenTheProgramComesToEach) {
    ChildEnd e =
        Run("let main \"Script probe\"/client\n"
            "click-twice $main/10\n"
            "click-twice $main/19\n"
            "wait \"Ask the probe\"\n"
            "answer \"Ask the probe\" cancel\n"
            "wait-gone \"Ask the probe\"\n"
            "click $main/10\n"
            "close \"Script probe\"\n");
    ASSERT_EQ(e.exitCode, 3) << Describe(e);
    // The first pair of clicks gives two "hello" lines. The second pair gives a single dialog,
    // cancelled with 2; had the second click got through, another "dialog ended" would follow. The
    // last "hello" shows that the owner takes clicks again.
    EXPECT_EQ(Lines(e.out),
              (std::vector<std::string>{"up", "hello", "hello", "dialog ended 2", "hello", "down"}));
}

TEST_F(ScriptTest, ListsSpinButtonsAndTheDirectoryChooserTakeTheirItems) {
    // The chooser walks real directories, so both branches have to exist before the probe starts.
    fs::create_directories(dir / "a" / "b");
    fs::create_directories(dir / "c");
    ChildEnd e = Run(
        // The probe shows its last event in static 17.
        "let main \"Script probe\"/client\n"
        "select $main/14 \"Jazz\"\n"
        "wait-text $main/17 \"list 2\"\n"
        "select $main/15 1\n"
        "wait-text $main/17 \"combo 1\"\n"
        "double-click $main/14 0\n"
        "wait-text $main/17 \"list enter\"\n"
        "spin-up $main/16\n"
        "wait-state $main/16 \"*shows \\\"1999\\\"*\"\n"
        // Down into a/b, then up twice and into c.
        "menu \"Script probe\"/menu \"Folder...\"\n"
        "choose-dir \"" +
        (dir / "a" / "b").string() +
        "\"\n"
        "menu \"Script probe\"/menu \"Folder...\"\n"
        "choose-dir \"" +
        (dir / "c").string() +
        "/\"\n"
        "dump " +
        (dir / "tree.txt").string() +
        "\n"
        "close \"Script probe\"\n");
    ASSERT_EQ(e.exitCode, 3) << Describe(e);
    std::string os2Dir = rwtest::Os2PathOf(dir);
    // The double-click on item 0 selects it first, hence "list 0" ahead of "list enter". The
    // folders come back as OS/2 paths, and the slash after c in the script does not show up in the
    // result.
    EXPECT_EQ(Lines(e.out), (std::vector<std::string>{"up", "list 2", "combo 1", "list 0", "list enter",
                                                      "year 1999", "folder 1 " + os2Dir + "\\a\\b",
                                                      "folder 1 " + os2Dir + "\\c", "down"}));
    std::string tree = rwtest::ReadWholeFile(dir / "tree.txt");
    // Blues is the selection of the list after the double-click, and Rock that of the combo box,
    // so the dump shows that the two controls keep separate selections.
    EXPECT_NE(tree.find("- item 0 \"Blues\" selected"), std::string::npos) << tree;
    EXPECT_NE(tree.find("- item 1 \"Rock\" selected"), std::string::npos) << tree;
}

// The wait-pos steps are the checks here: a rectangle that does not come about ends the run with
// 97 in place of 3. The first one expects the position that the probe gives its frame at the
// start. Both restores must lead back to 50,60 and 420x320, the last size set before maximising.
TEST_F(ScriptTest, TheFrameIsMovedSizedMaximisedMinimisedAndRestored) {
    ChildEnd e =
        Run("let frame \"Script probe\"\n"
            "wait-pos $frame 100 100 400 300\n"
            "move $frame 50 60\n"
            "wait-pos $frame 50 60 400 300\n"
            "resize $frame 420 320\n"
            "wait-pos $frame 50 60 420 320\n"
            // The desktop's size, then the restore rectangle again.
            "maximize $frame\n"
            "wait-pos $frame 0 0 1024 768\n"
            "restore $frame\n"
            "wait-pos $frame 50 60 420 320\n"
            "minimize $frame\n"
            "wait-pos $frame 0 0 48 48\n"
            "restore $frame\n"
            "wait-pos $frame 50 60 420 320\n"
            "close $frame\n");
    EXPECT_EQ(e.exitCode, 3) << Describe(e);
}

// Records are counted from 0, so "Banana" is 1 and adding 2 gives "selected=1,2". In the later
// pattern "selected=1 *" the blank after the 1 matters: it rules out a longer selection such as
// 1,2. Waiting for static 17 after an action makes sure that the probe has handled it before the
// next step.
TEST_F(ScriptTest, ContainerRecordsAreClickedEditedAndDraggedByIndexOrName) {
    ChildEnd e =
        Run("let cnr \"Script probe\"/client/18\n"
            "let last \"Script probe\"/client/17\n"
            "select $cnr \"Banana\"\n"
            "select-more $cnr 2\n"
            "wait-state $cnr \"* selected=1,2*\"\n"
            "select $cnr 0\n"
            "select-range $cnr 2\n"
            "wait-state $cnr \"* selected=0,1,2*\"\n"
            "select $cnr 1\n"
            "wait-state $cnr \"* selected=1 *\"\n"
            "double-click $cnr \"Cherry\"\n"
            "wait-text $last \"enter Cherry\"\n"
            "context-menu $cnr 0\n"
            "wait-text $last \"context Apple\"\n"
            "context-menu $cnr\n"
            "wait-text $last \"context none\"\n"
            "edit $cnr 1 \"Blueberry\"\n"
            "wait-item $cnr 1 \"Blueberry\"\n"
            "drag $cnr \"Apple\"\n"
            "wait-text $last \"initdrag Apple\"\n"
            "select-all $cnr\n"
            "wait-state $cnr \"* selected=0,1,2*\"\n"
            "dump " +
            (dir / "tree.txt").string() +
            "\n"
            "close \"Script probe\"\n");
    ASSERT_EQ(e.exitCode, 3) << Describe(e);
    // Selecting tells nothing, so the output holds just the enter, context, rename and drag
    // notices. "context none" comes from the request without an index, which falls on no record.
    EXPECT_EQ(Lines(e.out), (std::vector<std::string>{"up", "enter Cherry", "context Apple", "context none",
                                                      "renamed Blueberry", "initdrag Apple", "down"}));
    std::string tree = rwtest::ReadWholeFile(dir / "tree.txt");
    // The rename must have reached the record itself, in its old place, and not merely the probe's
    // output.
    EXPECT_NE(tree.find("- record 1 \"Blueberry\" attr=0x"), std::string::npos) << tree;
}

TEST_F(ScriptTest, FileDialogsDragsAndNotebooksTakeTheirAnswers) {
    // The chosen file and the drop directory have to exist first; the dialog does not accept a
    // missing file, as the end of this test shows.
    std::ofstream(dir / "song.txt") << "la\n";
    fs::create_directories(dir / "out");
    ChildEnd e =
        Run("let bar \"Script probe\"/menu\n"
            "let last \"Script probe\"/client/17\n"
            "menu $bar \"Open...\"\n"
            "choose-file \"" +
            (dir / "song.txt").string() +
            "\"\n"
            "wait-text $last \"file 1 *\"\n"
            // A drag dropped, then one cancelled.
            "menu $bar \"Drag\"\n"
            "drop \"" +
            (dir / "out").string() +
            "\"\n"
            "wait-no-drag\n"
            "wait-text $last \"drag 1\"\n"
            "menu $bar \"Drag\"\n"
            "cancel-drag\n"
            "wait-text $last \"drag 0\"\n"
            "menu $bar \"Book...\"\n"
            "tab \"Probe book\"/30 \"Names\"\n"
            "wait-text $last \"page *\"\n"
            "previous-page \"Probe book\"/30\n"
            "wait-state \"Probe book\"/30 \"*\\\"Sound\\\"\"\n"
            "answer \"Probe book\" ok\n"
            "wait-text $last \"book closed\"\n"
            "close \"Script probe\"\n");
    ASSERT_EQ(e.exitCode, 3) << Describe(e);
    std::vector<std::string> lines = Lines(e.out);
    // Ten lines are up, file, two renders, two drags, two pages, book closed and down. This is an
    // assertion that stops the test, since the checks below index into the vector.
    ASSERT_EQ(lines.size(), 10u) << e.out;
    EXPECT_EQ(lines[1], "file 1 " + rwtest::Os2PathOf(dir / "song.txt"));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 6),
              (std::vector<std::string>{"render one.txt", "render two.txt", "drag 1", "drag 0"}));
    // The page ids are given out by the notebook, so their values are left open. That they differ
    // shows that the book was turned to another page and not told twice about the same one.
    EXPECT_EQ(lines[6].rfind("page ", 0), 0u);
    EXPECT_EQ(lines[7].rfind("page ", 0), 0u);
    EXPECT_NE(lines[6], lines[7]);
    EXPECT_EQ(lines[8], "book closed");
    // The probe writes these files itself when the drop asks it to render them, so their contents
    // prove that the drop reached the right directory.
    EXPECT_EQ(rwtest::ReadWholeFile(dir / "out" / "one.txt"), "rendered\n");
    EXPECT_EQ(rwtest::ReadWholeFile(dir / "out" / "two.txt"), "rendered\n");

    // A file that is not there keeps the dialog up, and the step says why.
    e = Run("timeout 2\nmenu \"Script probe\"/menu \"Open...\"\nchoose-file \"" +
            (dir / "none.txt").string() + "\"\n");
    EXPECT_EQ(e.exitCode, kScriptFailed) << Describe(e);
    EXPECT_NE(e.err.find("script: line 3: choose-file"), std::string::npos) << Describe(e);
    EXPECT_NE(e.err.find("the file dialog stays up"), std::string::npos) << Describe(e);
}

// A step that fails, the script that leads to it and what the run says.
// Where a step only waits for its failure, the steps before it wait for
// what it needs under the default bound, and the failing step's own bound
// is short.
struct FailedStep {
    // Becomes part of the test's name in gtest, so it must be unique within the table and consist
    // of letters and digits.
    const char* name;
    const char* script;
    // Looked for as a part of standard error, so the driver may write more around it. It includes
    // the line number, which shifts when a step is put in front.
    const char* message;
};

// gtest finds this overload by argument type and uses it to print a parameter; without it a
// failure would show the raw bytes of the three pointers.
void PrintTo(const FailedStep& c, std::ostream* os) {
    *os << c.name;
}
// Gives each case its own name in place of an index, so it can be picked out with a filter and
// recognised in a report.
std::string FailedStepName(const ::testing::TestParamInfo<FailedStep>& i) {
    return i.param.name;
}

// Takes Run and the fresh directory from ScriptTest and adds only the parameter.
class ScriptFailedStepTest : public ScriptTest, public ::testing::WithParamInterface<FailedStep> {};

TEST_P(ScriptFailedStepTest, AFailedStepEndsTheRunWithItsLineAndWhatWasSeen) {
    const FailedStep& c = GetParam();
    ChildEnd e = Run(c.script);
    EXPECT_EQ(e.exitCode, kScriptFailed) << c.script << "\n" << Describe(e);
    EXPECT_NE(e.err.find(c.message), std::string::npos) << c.script << "\n" << Describe(e);
    // The probe tells "down" after its message loop, so its absence shows that the driver ended
    // the process there and then, without the normal way out through main.
    EXPECT_EQ(e.out.find("down"), std::string::npos) << c.script;
}

const FailedStep kFailedSteps[] = {
    {"NoSuchWindow", "timeout 0.2\nwait \"Nowhere\"",
     "script: line 2: wait \"Nowhere\": timed out after 0.2 s: no window \"Nowhere\" is shown"},
    {"WindowElsewhere", "wait \"Script probe\"\ntimeout 0.2\nwait-pos \"Script probe\" 1 2 3 4",
     "script: line 3: wait-pos \"Script probe\" 1 2 3 4: timed out after 0.2 s: \"Script probe\" lies at "
     "100,100 400x300"},
    {"PathPartlyThere", "wait \"Script probe\"/client\ntimeout 0.2\nwait \"Script probe\"/client/99",
     "script: line 3: wait \"Script probe\"/client/99: timed out after 0.2 s: no window \"Script "
     "probe\"/client/99 is shown (the first 2 of its 3 parts name windows, the rest none)"},
    {"CheckThatDoesNotHold", "wait \"Script probe\"\ncheck-text \"Script probe\"/client/12 \"Bye\"",
     "script: line 2: check-text \"Script probe\"/client/12 \"Bye\": the check failed: "
     "\"Script probe\"/client/12 shows \"Ready\", not \"Bye\""},
    {"NoContainer", "wait \"Script probe\"/client/14\ntimeout 0.2\nselect-all \"Script probe\"/client/14",
     "script: line 3: select-all \"Script probe\"/client/14: timed out after 0.2 s: \"Script "
     "probe\"/client/14 is no container"},
    {"NoSuchItem",
     "wait-items \"Script probe\"/client/14 3\ntimeout 0.2\nselect \"Script probe\"/client/14 \"Pop\"",
     "script: line 3: select \"Script probe\"/client/14 \"Pop\": timed out after 0.2 s: \"Script "
     "probe\"/client/14 holds no item \"Pop\" (3 items)"},
    {"NoSuchMenuItem", "wait \"Script probe\"/menu\ntimeout 0.2\nmenu \"Script probe\"/menu \"Save\"",
     "script: line 3: menu \"Script probe\"/menu \"Save\": timed out after 0.2 s: the menu has no item "
     "\"Save\""},
    {"DisabledMenuItem", "menu \"Script probe\"/menu 503\nwait-items popup 3\ntimeout 0.2\nmenu popup 603",
     "script: line 4: menu popup 603: timed out after 0.2 s: the menu refused item 603"},
    // The dialog keeps its owner from the user.
    {"OwnerOfADialog",
     "menu \"Script probe\"/menu 501\nwait \"Ask the probe\"\ntimeout 0.2\nclick \"Script "
     "probe\"/client/10",
     "script: line 4: click \"Script probe\"/client/10: timed out after 0.2 s: \"Script probe\"/client/10 "
     "is shown but disabled"},
};

// ValuesIn copies the structures; the strings they point to are literals and live as long as the
// program.
INSTANTIATE_TEST_SUITE_P(Steps, ScriptFailedStepTest, ::testing::ValuesIn(kFailedSteps), FailedStepName);

TEST_F(ScriptTest, AScriptThatDoesNotParseEndsTheProgramBeforeItsFirstWindow) {
    ChildEnd e = Run("wait \"Script probe\"\nsqueak \"Script probe\"\n");
    EXPECT_EQ(e.exitCode, kScriptFailed) << Describe(e);
    EXPECT_NE(e.err.find("steps.txt: line 2: no verb squeak"), std::string::npos) << Describe(e);
    // Not even "up" is told, so the script was refused before the probe had shown its frame.
    EXPECT_EQ(e.out, "");
}

TEST_F(ScriptTest, ExitEndsTheProgramAtOnceWithItsCode) {
    // Waiting for "up" in static 17 settles the order: the probe flushes the line before it sets
    // that text, so the output is certain to hold it when the exit comes.
    ChildEnd e = Run("wait-text \"Script probe\"/client/17 \"up\"\nexit 5\n");
    EXPECT_EQ(e.exitCode, 5) << Describe(e);
    // No "down" follows, as the exit step does not let the probe leave its message loop.
    EXPECT_EQ(e.out, "up\n");
}

TEST_F(ScriptTest, AProgramThatEndsBeforeItsScriptFailsTheRun) {
    // The program's own end comes while the script still waits, or before
    // the script has come to the step: either way the step is named.
    ChildEnd e = Run("menu \"Script probe\"/menu \"Quit\"\nwait \"Never shown\"\n");
    // The probe would have returned 3 after its Quit, but a script with steps left counts as
    // failed and that code wins.
    EXPECT_EQ(e.exitCode, kScriptFailed) << Describe(e);
    EXPECT_TRUE(e.err.find("script: line 2: wait \"Never shown\": the program ended first") !=
                    std::string::npos ||
                e.err.find("script: line 2: wait \"Never shown\": the program ended before this step") !=
                    std::string::npos)
        << Describe(e);
    // "down" is there this time, since the program left its loop by itself.
    EXPECT_EQ(Lines(e.out), (std::vector<std::string>{"up", "down"}));
}

TEST_F(ScriptTest, TheScriptWaitsForAFileThatTheTestWrites) {
    fs::path file = dir / "steps.txt";
    std::ofstream(file) << "wait-file " << (dir / "go").string() << "\nclick \"Script probe\"/client/10\n"
                        << "close \"Script probe\"\n";
    // Started directly and not through Run, which would return only after the child's end and
    // leave no moment to create the file.
    Child c(SCRIPT_PROBE, {}, dir, {{"OS2_PM_SCRIPT", file.string()}, {"OS2_CDROM", "none"}}, "probe");
    // The program is up and waits: nothing is clicked before the file comes.
    auto until = std::chrono::steady_clock::now() + kGuard;
    // Polls the output file that the child writes under its name "probe". This works while the
    // child runs because the probe flushes each line it tells, and the deadline keeps a probe that
    // does not start from hanging the test.
    while (rwtest::ReadWholeFile(dir / "probe.out") != "up\n" && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop also ends at the deadline, so the condition is tested once more. An equal
    // comparison, not a search, shows that no "hello" came before the file.
    ASSERT_EQ(rwtest::ReadWholeFile(dir / "probe.out"), "up\n");
    // The file is empty: its mere existence is what the script waits for.
    std::ofstream(dir / "go") << "";
    ChildEnd e = c.Wait(kGuard);
    EXPECT_EQ(e.exitCode, 3) << Describe(e);
    EXPECT_EQ(Lines(e.out), (std::vector<std::string>{"up", "hello", "down"}));
}

// A test that watches the program from outside asks for the window tree
// when it needs it: each question is answered with the tree as it stands
// then, until the test is through and the script goes on. The script runs
// from the program's start on, so it serves the dumps once the program's
// window shows.
TEST_F(ScriptTest, TheWindowTreeIsWrittenEachTimeTheTestAsksUntilItIsThrough) {
    fs::path file = dir / "steps.txt";
    // Made before the child starts, since the script names this directory and the questions are
    // written into it.
    fs::create_directories(dir / "asked");
    std::ofstream(file) << "wait \"Script probe\"\nserve-dumps " << (dir / "asked").string()
                        << "\nclose \"Script probe\"\n";
    Child c(SCRIPT_PROBE, {}, dir, {{"OS2_PM_SCRIPT", file.string()}, {"OS2_CDROM", "none"}}, "probe");
    // Asks question n by creating n.ask and waits until n.txt turns up as the answer. The numbers
    // keep an earlier answer from being taken for a new one.
    auto ask = [&](int n) {
        std::ofstream(dir / "asked" / (std::to_string(n) + ".ask")) << "";
        fs::path answer = dir / "asked" / (std::to_string(n) + ".txt");
        auto until = std::chrono::steady_clock::now() + kGuard;
        while (!fs::exists(answer) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return rwtest::ReadWholeFile(answer);
    };
    for (int n = 1; n <= 3; ++n) {
        std::string tree = ask(n);
        EXPECT_NE(tree.find("\"Script probe\""), std::string::npos) << n << ": " << tree;
    }
    // A file of this name ends the serving, and the script goes on to its close step; without it
    // the child would run until the guard expires.
    std::ofstream(dir / "asked" / "end") << "";
    ChildEnd e = c.Wait(kGuard);
    EXPECT_EQ(e.exitCode, 3) << Describe(e);
    // Three questions were asked, so a fourth answer would mean that the driver wrote a tree
    // unasked.
    EXPECT_FALSE(fs::exists(dir / "asked" / "4.txt"));
}

TEST_F(ScriptTest, DiscsAreTakenOutAndPutInThroughTheDriversTestControl) {
    discwriter::DiscSpec spec;
    spec.tracks = {discwriter::PatternTrack(300)};
    std::string err;
    // The cue file is both the disc in the drive at the start and the one loaded again later, so
    // nothing below makes sense if writing it failed.
    ASSERT_TRUE(discwriter::WriteDisc((dir / "disc.cue").string(), spec, &err)) << err;
    ChildEnd e = Run(
        // Each step acts and returns; the next waits for what the
        // program made of it.
        "let bar \"Script probe\"/menu\n"
        "let status \"Script probe\"/client/17\n"
        "menu $bar \"Check disc\"\n"
        "wait-text $status \"disc in\"\n"
        "eject E:\n"
        "menu $bar \"Check disc\"\n"
        "wait-text $status \"disc out\"\n"
        "load e \"" +
            (dir / "disc.cue").string() +
            "\"\n"
            "menu $bar \"Check disc\"\n"
            "wait-text $status \"disc in\"\n"
            "close \"Script probe\"\n",
        "image:" + (dir / "disc.cue").string());
    EXPECT_EQ(e.exitCode, 3) << Describe(e);
    // The probe asks for the state of drive E on each menu command, so the three answers follow
    // the eject and the load. The script writes the drive once as "E:" and once as "e", and both
    // are accepted.
    EXPECT_EQ(Lines(e.out), (std::vector<std::string>{"up", "disc in", "disc out", "disc in", "down"}));

    // The drive exists and the image does not, so the load step itself has to fail and name the
    // file.
    e = Run("load E: \"" + (dir / "missing.cue").string() + "\"\n", "image:" + (dir / "disc.cue").string());
    EXPECT_EQ(e.exitCode, kScriptFailed) << Describe(e);
    EXPECT_NE(e.err.find("script: line 1: load E: "), std::string::npos) << Describe(e);
    EXPECT_NE(e.err.find("missing.cue cannot be loaded"), std::string::npos) << Describe(e);
    // The opposite case: the disc is fine, but the image is mounted as E, so there is no F to
    // eject from.
    e = Run("eject F:\n", "image:" + (dir / "disc.cue").string());
    EXPECT_EQ(e.exitCode, kScriptFailed) << Describe(e);
    EXPECT_NE(e.err.find("script: line 1: eject F:: no drive F:"), std::string::npos) << Describe(e);
}

// Uses a second build of the probe that lacks the driver. A script that nobody would carry out
// must end the run with an error, because otherwise the program would just sit there with its
// window open.
TEST_F(ScriptTest, AProgramWithoutTheDriverRefusesAScript) {
    ChildEnd e = Run("wait \"Script probe\"\n", "none", SCRIPT_PROBE_WITHOUT_DRIVER);
    EXPECT_EQ(e.exitCode, kScriptFailed) << Describe(e);
    EXPECT_NE(e.err.find("OS2_PM_SCRIPT is set, but this program was built without the script driver"),
              std::string::npos)
        << Describe(e);
    // As with a script that does not parse, the refusal comes before the probe has told "up".
    EXPECT_EQ(e.out, "");
}

}  // namespace
