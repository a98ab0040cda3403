// The directory chooser through the test driver, over real directories:
// what it lists, going into directories and up, and what it gives back for
// OK and Cancel, while its owner's window is disabled.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "os2/errors.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"
#include "support/testdir.h"

namespace fs = std::filesystem;

namespace {

// The chooser as a settings page runs it: on the program's thread, owned by
// a window of the main window's frame, for the text of an entry field.
class ChooserRun {
  public:
    explicit ChooserRun(const std::string& current) {
        // At most 259 characters and the terminator fit, so a longer text is cut. The copy has to
        // come before the thread starts, because the thread hands field_ to the chooser.
        std::snprintf(field_, sizeof field_, "%s", current.c_str());
        thread_ = std::thread([this] {
            os2test::PmThreadScope pm;
            ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU;
            HWND client = 0;
            HWND frame =
                WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, kOwnerClass, "Settings", 0, 0, 0, &client);
            // Stored before the chooser runs, so a test that has already found the chooser's
            // window reads a frame other than 0.
            frame_ = frame;
            DirChooserRequest request{};
            request.pszCurrent = field_;
            result_ = PanelkitDirChooser(1, client, &request);
            chosen_ = request.szResult;
            // Asked before the frame is destroyed, since afterwards there would be no window left
            // to ask about.
            ownerEnabledAfter_ = WinIsWindowEnabled(frame) != FALSE;
            WinDestroyWindow(frame);
        });
    }
    // A std::thread destroyed while still joinable ends the process. Joining here also keeps the
    // members alive until the thread has stopped writing to them, for a test that returns early
    // from a failed ASSERT.
    ~ChooserRun() {
        if (thread_.joinable()) thread_.join();
    }
    // The chooser's answer and the text the caller then puts into its field.
    ULONG Join() {
        // Call this once per run: it leaves the thread unjoinable, so the destructor skips its own
        // join.
        thread_.join();
        return result_;
    }
    // Read this after Join(). The string is written by the chooser's thread without a lock, and
    // the join is what makes that write visible here.
    const std::string& Chosen() const { return chosen_; }
    HWND Frame() const { return frame_; }
    // Whether the owner's frame was enabled again when the chooser returned.
    bool OwnerEnabledAfter() const { return ownerEnabledAfter_; }

  private:
    char field_[260] = "";
    // Atomic because tests read the frame while the chooser's thread is still running.
    std::atomic<HWND> frame_{0};
    std::atomic<ULONG> result_{0};
    std::atomic<bool> ownerEnabledAfter_{false};
    std::string chosen_;
    std::thread thread_;
};

class DirChooser : public PanelkitTest {
  protected:
    void SetUp() override {
        PanelkitTest::SetUp();
        root = rwtest::FreshTestDir("panelkit");
        // The names on disk are UTF-8, so the two bytes C3 B6 come back as the single byte F6 in
        // the list. A backslash is an ordinary character in a Linux name but separates directories
        // in an OS/2 path.
        for (const char* d : {"alpha", "Beta", "gamma/inner", "gamma/zeta", "Bj\xC3\xB6rk",
                              // names no OS/2 path can give
                              "\xE6\x97\xA5\xE6\x9C\xAC", "back\\slash"})
            fs::create_directories(root / d);
        // Serves two tests: the listing must leave it out, and a chooser given its path must open
        // at root.
        std::ofstream(root / "notes.txt") << "not a directory\n";
        fs::create_directory_symlink(root / "alpha", root / "link");
        os2root = rwtest::Os2PathOf(root);
    }
    std::string Os2(const std::string& below) { return os2root + "\\" + below; }
    fs::path root;
    std::string os2root;
};

TEST_F(DirChooser, ListsSubdirectoriesAndGivesBackTheOneChosen) {
    ChooserRun run(os2root);
    HWND chooser = pmtest::WaitForDirChooser();
    ASSERT_NE(chooser, 0u);
    // Modal: the owner's frame is disabled while the chooser is up.
    ASSERT_NE(run.Frame(), 0u);
    EXPECT_FALSE(WinIsWindowEnabled(run.Frame()));

    auto shown = pmtest::DirChooser(chooser);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->directory, os2root);
    // Directories only (a link to one counts), by name without regard to
    // case, in the process code page.
    EXPECT_EQ(shown->entries, (std::vector<std::string>{"..", "alpha", "Beta", "Bj\xF6rk", "gamma", "link"}));
    EXPECT_EQ(shown->selected, -1);

    // The state is read straight afterwards without a wait, so the test relies on this call
    // returning after the chooser has moved.
    ASSERT_TRUE(pmtest::DirChooserOpen(chooser, "gamma"));
    shown = pmtest::DirChooser(chooser);
    EXPECT_EQ(shown->directory, Os2("gamma"));
    EXPECT_EQ(shown->entries, (std::vector<std::string>{"..", "inner", "zeta"}));
    EXPECT_NE(pmtest::Tree(chooser).find("dir=\"" + Os2("gamma") + "\" items=3"), std::string::npos);
    ASSERT_TRUE(pmtest::DirChooserSelect(chooser, "zeta"));
    // Index 0 is "..", 1 is "inner" and 2 is "zeta".
    EXPECT_EQ(pmtest::DirChooser(chooser)->selected, 2);
    ASSERT_TRUE(pmtest::DirChooserOk(chooser));

    EXPECT_EQ(run.Join(), ULONG(DID_OK));
    // The selected name is joined to the directory shown: zeta was never opened, yet it is the
    // answer.
    EXPECT_EQ(run.Chosen(), Os2("gamma\\zeta"));
    EXPECT_TRUE(run.OwnerEnabledAfter());
    EXPECT_TRUE(pmtest::WaitForGone(chooser));
}

TEST_F(DirChooser, AnswersEveryWayOut) {
    const std::string gamma = Os2("gamma");
    struct Case {
        const char* name;
        std::string current;             // the caller's text
        std::string opensAt;             // the directory shown first
        std::function<void(HWND)> user;  // what the user does, ending the chooser
        ULONG answer;
        std::string chosen;  // what the caller puts into its field
    } cases[] = {
        {"OK without a selection takes the directory shown", gamma, gamma,
         [](HWND c) { EXPECT_TRUE(pmtest::DirChooserOk(c)); }, DID_OK, gamma},
        {"Cancel leaves the caller's text", gamma, gamma,
         [](HWND c) {
             // Moving to another directory first shows that a cancel ignores where the chooser
             // went: the result was filled with the caller's text before the dialog ran, and only
             // OK overwrites it.
             EXPECT_TRUE(pmtest::DirChooserOpen(c, "inner"));
             EXPECT_TRUE(pmtest::DirChooserCancel(c));
         },
         DID_CANCEL, gamma},
        {"closing is a cancel", "c:/" + root.string().substr(1) + "/gamma/", gamma,
         [](HWND c) { EXPECT_TRUE(pmtest::Close(c)); }, DID_CANCEL,
         "c:/" + root.string().substr(1) + "/gamma/"},
        {"a directory that is gone opens where it was", Os2("gamma\\missing\\deeper"), gamma,
         [](HWND c) { EXPECT_TRUE(pmtest::DirChooserOk(c)); }, DID_OK, gamma},
        {"a file opens at its directory", Os2("notes.txt"), os2root,
         [](HWND c) { EXPECT_TRUE(pmtest::DirChooserOk(c)); }, DID_OK, os2root},
        {"up selects nothing", gamma, gamma,
         [](HWND c) {
             // Going up keeps "gamma" in view without selecting it. OK therefore yields the
             // directory shown, the root, and not gamma again.
             EXPECT_TRUE(pmtest::DirChooserOpen(c, ".."));
             EXPECT_EQ(pmtest::DirChooser(c)->selected, -1);
             EXPECT_TRUE(pmtest::DirChooserOk(c));
         },
         DID_OK, os2root},
        {"the parent entry chosen", gamma, gamma,
         [](HWND c) {
             // The selected ".." is resolved to the parent path, so the result is the root itself
             // and not a path ending in "..".
             EXPECT_TRUE(pmtest::DirChooserSelect(c, ".."));
             EXPECT_TRUE(pmtest::DirChooserOk(c));
         },
         DID_OK, os2root},
        {"a name in the process code page", os2root, os2root,
         [](HWND c) {
             EXPECT_TRUE(pmtest::DirChooserOpen(c, "Bj\xF6rk"));
             EXPECT_TRUE(pmtest::DirChooserOk(c));
         },
         DID_OK, Os2("Bj\xF6rk")},
        {"keys: Enter goes in, Backspace up, Escape cancels", gamma, gamma,
         [](HWND c) {
             // The list's window id, kIdList in dirchooser.cpp, where it is private to that file.
             // The two values must stay equal.
             HWND list = WinWindowFromID(c, 0x0102);
             EXPECT_TRUE(pmtest::DirChooserSelect(c, "inner"));
             EXPECT_TRUE(pmtest::PressKey(list, VK_ENTER));
             EXPECT_TRUE(
                 pmtest::WaitUntil([&] { return pmtest::DirChooser(c)->directory.ends_with("inner"); }));
             // Pressed after the wait above, because Backspace while the list still showed gamma
             // would go up to the root and the next wait would never see gamma.
             EXPECT_TRUE(pmtest::PressKey(list, VK_BACKSPACE));
             EXPECT_TRUE(
                 pmtest::WaitUntil([&] { return pmtest::DirChooser(c)->directory.ends_with("gamma"); }));
             // The list does not handle Escape, so the key is left to the dialog, which cancels.
             EXPECT_TRUE(pmtest::PressKey(list, VK_ESC));
         },
         DID_CANCEL, gamma},
        {"the arrows move the selection and stop at the ends", gamma, gamma,
         [](HWND c) {
             HWND list = WinWindowFromID(c, 0x0102);
             auto selectedAfter = [&](USHORT vk) {
                 EXPECT_TRUE(pmtest::PressKey(list, vk));
                 return pmtest::DirChooser(c)->selected;
             };
             // With nothing selected the first arrow goes to the top row, 0. The three entries
             // "..", "inner" and "zeta" then allow 1 and 2; a further Down asks for 3 and is
             // clamped to 2, and Up returns to 1, "inner", which OK takes.
             EXPECT_EQ(selectedAfter(VK_DOWN), 0) << "the first arrow selects the first entry";
             EXPECT_EQ(selectedAfter(VK_DOWN), 1);
             EXPECT_EQ(selectedAfter(VK_DOWN), 2);
             EXPECT_EQ(selectedAfter(VK_DOWN), 2);
             EXPECT_EQ(selectedAfter(VK_UP), 1);
             EXPECT_TRUE(pmtest::DirChooserOk(c));
         },
         DID_OK, gamma + "\\inner"},
        {"Enter without a selection is OK", gamma, gamma,
         [](HWND c) { EXPECT_TRUE(pmtest::PressKey(WinWindowFromID(c, 0x0102), VK_ENTER)); }, DID_OK, gamma},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChooserRun run(k.current);
        HWND chooser = pmtest::WaitForDirChooser();
        ASSERT_NE(chooser, 0u);
        EXPECT_EQ(pmtest::DirChooser(chooser)->directory, k.opensAt);
        // Each case must end the dialog in here, or the Join below would wait forever.
        k.user(chooser);
        EXPECT_EQ(run.Join(), k.answer);
        EXPECT_EQ(run.Chosen(), k.chosen);
        EXPECT_TRUE(run.OwnerEnabledAfter());
        EXPECT_TRUE(pmtest::WaitForGone(chooser));
    }
}

TEST_F(DirChooser, StaysWhereItIsWhenADirectoryCannotBeOpened) {
    ChooserRun run(os2root);
    HWND chooser = pmtest::WaitForDirChooser();
    ASSERT_NE(chooser, 0u);
    // Counted beforehand so that the check is on the one alarm added, whatever was recorded
    // earlier.
    size_t alarms = pmtest::Alarms().size();
    // The list still holds "alpha", so the entry can be opened, but reading it fails. The chooser
    // returns that error before it touches the list, which is why the old directory stays shown.
    fs::remove(root / "alpha");  // after it was listed
    EXPECT_FALSE(pmtest::DirChooserOpen(chooser, "alpha"));
    auto shown = pmtest::DirChooser(chooser);
    EXPECT_EQ(shown->directory, os2root);
    EXPECT_EQ(shown->error, ULONG(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(pmtest::Alarms().size(), alarms + 1);
    // The next entry opens again.
    EXPECT_TRUE(pmtest::DirChooserOpen(chooser, "Beta"));
    // Opening an entry clears the earlier error, and a successful move leaves it at 0.
    EXPECT_EQ(pmtest::DirChooser(chooser)->error, 0u);
    EXPECT_TRUE(pmtest::DirChooserCancel(chooser));
    EXPECT_EQ(run.Join(), ULONG(DID_CANCEL));
    EXPECT_EQ(run.Chosen(), os2root);
}

TEST_F(DirChooser, WithoutAMessageQueueLeavesTheCallersText) {
    DirChooserRequest request{};
    char field[260] = "C:\\tmp";
    request.pszCurrent = field;
    ULONG answer = 0;
    // This thread sets up no PmThreadScope, so the chooser's window cannot be made. The caller's
    // text is copied into the result before that attempt, so it survives the error. The join comes
    // before answer is read.
    std::thread([&] { answer = PanelkitDirChooser(1, HWND_DESKTOP, &request); }).join();
    EXPECT_EQ(answer, ULONG(DID_ERROR));
    EXPECT_STREQ(request.szResult, "C:\\tmp");
    // A null request is refused before anything is written or any window is made.
    EXPECT_EQ(PanelkitDirChooser(1, HWND_DESKTOP, nullptr), ULONG(DID_ERROR));
}

TEST_F(DirChooser, OpensAtTheWorkingDirectoryForAnEmptyText) {
    ChooserRun run("");
    HWND chooser = pmtest::WaitForDirChooser();
    ASSERT_NE(chooser, 0u);
    // The working directory belongs to the whole process, so the value read on this thread is the
    // one the chooser's thread sees.
    EXPECT_EQ(pmtest::DirChooser(chooser)->directory, rwtest::Os2PathOf(fs::current_path()));
    EXPECT_TRUE(pmtest::DirChooserOk(chooser));
    EXPECT_EQ(run.Join(), ULONG(DID_OK));
    EXPECT_EQ(run.Chosen(), rwtest::Os2PathOf(fs::current_path()));
}

}  // namespace
