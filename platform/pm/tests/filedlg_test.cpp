// The file dialog as the MP3 page opens it ("*.DLL", title and OK text of
// its own, owned by a window inside a dialog), answered through the test
// driver on a real directory: it returns the real path of a real file.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "fixture.h"
#include "kernel/paths.h"
#include "os2/pmstddlg.h"
#include "pm/pminput.h"
#include "pm/testing/pmtest.h"
#include "support/testdir.h"

namespace {

using Names = std::vector<std::string>;

// Prepares a directory with known entries and an owner dialog. Run shows the file dialog on the
// test's thread while a second thread answers it, and Shown and NamesOf turn its list into values
// that can be compared.
class FileDialog : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        dir = rwtest::FreshTestDir("pm");
        // Each file contains its own name, so its size is the length of that name; a test below
        // relies on this.
        for (const char* name : {"lame_enc.DLL", "other.dll", "readme.txt", ".hidden.dll"})
            std::ofstream(dir / name) << name;
        std::filesystem::create_directories(dir / "plugins");
        std::ofstream(dir / "plugins" / "x.DLL") << "x";
        owner = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, kDlgClose, nullptr);
        ASSERT_NE(owner, 0u);
        WinShowWindow(owner, TRUE);
    }
    void TearDown() override {
        WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    std::string Os2(const std::filesystem::path& p) const {
        return os2::kernel::MapPathFromLinux(p.string()).value();
    }
    // The structure starts zeroed, so the fields a case does not set are 0 or null. The start path
    // is copied without a length check and must fit szFullFile with its null.
    FILEDLG Request(const std::string& start, ULONG fl = FDS_OPEN_DIALOG | FDS_CENTER) const {
        FILEDLG fd{};
        fd.cbSize = sizeof fd;
        fd.fl = fl;
        fd.pszTitle = "Add MP3 Encoder Plugin";
        fd.pszOKButton = "Add";
        std::strcpy(fd.szFullFile, start.c_str());
        return fd;
    }
    // Runs the dialog on this thread, owned by a field of a dialog, while
    // user() answers it from another thread.
    HWND Run(FILEDLG* fd, const std::function<void(HWND dlg)>& user) {
        // WinFileDlg does not return until the dialog is answered, so the answers come from this
        // thread. If no dialog appears it simply ends, and the join below still completes.
        std::thread driver([&] {
            HWND dlg = pmtest::WaitForFileDialog();
            if (!dlg) return;
            user(dlg);
            // A dialog the case left up ends here, so no case can hang.
            if (!pmtest::WaitForGone(dlg)) pmtest::FileDialogCancel(dlg);
        });
        // The owner passed is the entry field, not the dialog around it; the dialog is
        // nevertheless the window that has to be disabled.
        HWND r = WinFileDlg(HWND_DESKTOP, WinWindowFromID(owner, kIdEntry), fd);
        driver.join();
        return r;
    }
    static pmtest::FileDialogSnapshot Shown(HWND dlg) {
        // Dereferences the result directly, so the dialog must still be up and its list present.
        return *pmtest::Control<pmtest::FileDialogSnapshot>(pmtest::FileDialogList(dlg));
    }
    static Names NamesOf(const pmtest::FileDialogSnapshot& s) {
        Names n;
        // A directory gets a trailing backslash, so one comparison checks names, kinds and order:
        // "plugins" becomes "plugins\".
        for (const auto& e : s.entries) n.push_back(e.name + (e.directory ? "\\" : ""));
        return n;
    }
    std::filesystem::path dir;
    HWND owner = 0;
};

// Collects what the dialog shows while it is up, because its windows are gone once Run returns;
// most checks then work on those copies.
TEST_F(FileDialog, TheMp3PagesRequestListsTheDirectoryAndReturnsTheRealPathOfTheFileChosen) {
    FILEDLG fd = Request(Os2(dir) + "\\*.DLL");
    pmtest::FileDialogSnapshot shown;
    pmtest::WindowInfo info;
    bool ownerDisabled = false;
    std::string okText, nameField, tree;
    HWND r = Run(&fd, [&](HWND dlg) {
        shown = Shown(dlg);
        tree = pmtest::Tree(dlg);
        info = pmtest::Info(dlg);
        // Taken while the dialog is up; the last check of the test asks again after it has closed.
        ownerDisabled = !pmtest::Info(owner).reachable;
        okText = pmtest::Text(pmtest::FindById(dlg, DID_OK));
        EXPECT_TRUE(pmtest::ChooseFile(dlg, "lame_enc.DLL"));
        HWND field = pmtest::FindById(dlg, os2::pm::FILEDLG_ID_NAME);
        // Waits until the chosen name has reached the entry field, so that OK does not act on the
        // earlier text.
        EXPECT_TRUE(pmtest::WaitForText(field, "lame_enc.DLL"));
        nameField = pmtest::Text(field);
        EXPECT_TRUE(pmtest::FileDialogOk(dlg));
    });
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(fd.lSRC, FDS_SUCCESSFUL);
    EXPECT_EQ(fd.lReturn, LONG(DID_OK));
    EXPECT_EQ(std::string(fd.szFullFile), Os2(dir / "lame_enc.DLL"));
    // Maps the returned path back to Linux and requires an ordinary file there, so a well-formed
    // path to nothing would not pass.
    EXPECT_TRUE(std::filesystem::is_regular_file(os2::kernel::MapPathToLinux(fd.szFullFile).value()));

    EXPECT_EQ(shown.title, "Add MP3 Encoder Plugin");
    EXPECT_EQ(info.text, "Add MP3 Encoder Plugin");
    EXPECT_EQ(okText, "Add");
    EXPECT_EQ(shown.directory, Os2(dir));
    EXPECT_EQ(shown.pattern, "*.DLL");
    // Directories first, then the files the pattern takes without regard to
    // case; hidden files stay hidden.
    EXPECT_EQ(NamesOf(shown), (Names{"..\\", "plugins\\", "lame_enc.DLL", "other.dll"}));
    // Index 2 is lame_enc.DLL, after the two directories; its content is its 12-character name.
    EXPECT_EQ(shown.entries[2].size, 12u);
    EXPECT_NE(tree.find("\"" + Os2(dir) + "\\*.DLL\" entries=4"), std::string::npos) << tree;
    // Centred on the desktop, its owner's dialog disabled while it is up.
    SWP desk;
    WinQueryWindowPos(HWND_DESKTOP, &desk);
    // Half of the spare width lies to the left: on a desktop 640 wide, a dialog 240 wide would
    // start at 200.
    EXPECT_EQ(info.x, (desk.cx - info.cx) / 2);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(pmtest::Info(owner).reachable);
}

// Each case drives one way of answering and states the expected lReturn and path. A cancelled
// dialog must leave szFullFile exactly as the request filled it.
TEST_F(FileDialog, EachWayTheUserAnswersGivesItsPathOrNone) {
    const std::string unchanged = "unchanged";
    struct Case {
        const char* what;
        ULONG fl;
        std::function<void(HWND)> user;
        LONG answer;
        std::filesystem::path path;  // below dir; "unchanged": szFullFile as given
    } cases[] = {
        {"a full Linux path typed", FDS_OPEN_DIALOG,
         [&](HWND d) {
             pmtest::ChooseFile(d, (dir / "plugins" / "x.DLL").string());
             pmtest::FileDialogOk(d);
         },
         DID_OK, "plugins/x.DLL"},
        {"into a directory and a file there", FDS_OPEN_DIALOG,
         [&](HWND d) {
             pmtest::ChangeDirectory(d, "plugins");
             // The file may be chosen only once the new directory is listed; before that, the name
             // would be looked for in the old one.
             pmtest::WaitUntil([&] { return Shown(d).directory == Os2(dir / "plugins"); });
             pmtest::ChooseFile(d, "x.DLL");
             pmtest::FileDialogOk(d);
         },
         DID_OK, "plugins/x.DLL"},
        {"down and up again by the parent", FDS_OPEN_DIALOG,
         [&](HWND d) {
             pmtest::ChangeDirectory(d, Os2(dir / "plugins"));
             pmtest::WaitUntil([&] { return Shown(d).directory == Os2(dir / "plugins"); });
             pmtest::ChangeDirectory(d, "..");
             pmtest::WaitUntil([&] { return Shown(d).directory == Os2(dir); });
             pmtest::ChooseFile(d, "other.dll");
             pmtest::FileDialogOk(d);
         },
         DID_OK, "other.dll"},
        {"a pattern typed, then a file it shows", FDS_OPEN_DIALOG,
         [&](HWND d) {
             // OK on a pattern lists again instead of closing the dialog. The directories stay in
             // the list whatever the pattern, so the wait expects them beside readme.txt.
             pmtest::Type(pmtest::FindById(d, os2::pm::FILEDLG_ID_NAME), "*.txt");
             pmtest::FileDialogOk(d);
             pmtest::WaitUntil([&] { return NamesOf(Shown(d)) == Names{"..\\", "plugins\\", "readme.txt"}; });
             pmtest::ChooseFile(d, "readme.txt");
             pmtest::FileDialogOk(d);
         },
         DID_OK, "readme.txt"},
        {"a double click on a file", FDS_OPEN_DIALOG,
         [&](HWND d) { os2::pm::input::OpenFileEntry(pmtest::FileDialogList(d), "other.dll"); }, DID_OK,
         "other.dll"},
        {"a name that is not there, then Cancel", FDS_OPEN_DIALOG,
         [&](HWND d) {
             pmtest::ChooseFile(d, Os2(dir / "missing.dll"));
             pmtest::FileDialogOk(d);
             // An open dialog refuses a missing file by showing a message and staying up, so the
             // case has to cancel it.
             pmtest::WaitUntil([&] { return !Shown(d).message.empty(); });
             EXPECT_TRUE(pmtest::Info(d).visible);
             pmtest::FileDialogCancel(d);
         },
         DID_CANCEL, unchanged},
        {"a new name in a save dialog", FDS_SAVEAS_DIALOG,
         [&](HWND d) {
             // Unlike the open dialog, the save dialog accepts a name that does not exist yet.
             pmtest::ChooseFile(d, Os2(dir / "new.dll"));
             pmtest::FileDialogOk(d);
         },
         DID_OK, "new.dll"},
        {"Cancel", FDS_OPEN_DIALOG, [&](HWND d) { pmtest::FileDialogCancel(d); }, DID_CANCEL, unchanged},
        {"the system menu's Close", FDS_OPEN_DIALOG, [&](HWND d) { pmtest::Close(d); }, DID_CANCEL,
         unchanged},
    };
    for (const Case& c : cases) {
        std::string start = Os2(dir) + "\\*.DLL";
        FILEDLG fd = Request(start, c.fl);
        EXPECT_EQ(Run(&fd, c.user), 1u) << c.what;
        EXPECT_EQ(fd.lReturn, c.answer) << c.what;
        // The sentinel selects the start string, pattern included; any other path is taken below
        // dir and put in OS/2 form, so "plugins/x.DLL" is compared with backslashes.
        std::string want = c.path == unchanged ? start : Os2(dir / c.path);
        EXPECT_EQ(std::string(fd.szFullFile), want) << c.what;
    }
}

// Here the roles are swapped: the dialog runs on a worker with a queue of its own and no owner,
// and the test's thread is the user.
TEST_F(FileDialog, TheDefaultPatternIsFromTheCurrentDirectoryAndAnyThreadWithAQueueRunsIt) {
    std::filesystem::path cwd = std::filesystem::current_path();
    // The current directory belongs to the whole process, so it is set before the worker starts
    // and put back after the worker is joined.
    std::filesystem::current_path(dir / "plugins");
    FILEDLG fd = Request("*.DLL");
    HWND r = 0;
    std::thread worker([&] {
        HAB h = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(h, 0);
        r = WinFileDlg(HWND_DESKTOP, 0, &fd);
        WinDestroyMsgQueue(q);
        WinTerminate(h);
    });
    HWND dlg = pmtest::WaitForFileDialog();
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(Shown(dlg).directory, Os2(dir / "plugins"));
    EXPECT_EQ(NamesOf(Shown(dlg)), (Names{"..\\", "x.DLL"}));
    EXPECT_TRUE(pmtest::ChooseFile(dlg, "x.DLL"));
    EXPECT_TRUE(pmtest::FileDialogOk(dlg));
    // Only after the join may r and fd be read, since the worker writes both.
    worker.join();
    std::filesystem::current_path(cwd);
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(std::string(fd.szFullFile), Os2(dir / "plugins" / "x.DLL"));
}

// A refusal returns 0 without showing a dialog and leaves the reason in lSRC.
TEST_F(FileDialog, RequestsItCannotServeAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::function<void(FILEDLG&)> change;
        LONG reason;
    } cases[] = {
        {"no size", [](FILEDLG& f) { f.cbSize = 0; }, FDS_ERR_INVALID_VERSION},
        {"modeless", [](FILEDLG& f) { f.fl |= FDS_MODELESS; }, FDS_ERR_INVALID_DIALOG},
        {"a start path without its end",
         [](FILEDLG& f) { std::memset(f.szFullFile, 'a', sizeof f.szFullFile); }, FDS_ERR_PATH_TOO_LONG},
    };
    for (const Case& c : cases) {
        FILEDLG fd = Request("*.DLL");
        c.change(fd);
        EXPECT_EQ(WinFileDlg(HWND_DESKTOP, 0, &fd), 0u) << c.what;
        EXPECT_EQ(fd.lSRC, c.reason) << c.what;
    }
    FILEDLG fd = Request("*.DLL");
    HWND r = 1;
    // The thread has neither an anchor block nor a message queue. As r starts at 1, the 0 must
    // come from the call.
    std::thread([&] { r = WinFileDlg(HWND_DESKTOP, 0, &fd); }).join();
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(fd.lSRC, FDS_ERR_DIALOG_LOAD_ERROR);
}

}  // namespace
