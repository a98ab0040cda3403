// Shared set-up of the settings notebook's tests: the test's thread is the
// program's PM thread (its own queue, the program's resources and the
// controls library's classes registered) with a stand-in main window that
// owns the notebook; a fresh working directory holds RIPWELL.INI; the
// drives come from images; and the test driver, on a thread of its own,
// is the user while the notebook runs modally here, as the main window's
// settings command runs it.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cdrom/cdrom_control.h"
#include "cdrom/cdutils.h"
#include "common/ini.h"
#include "common/settings_keys.h"
#include "common/tests/profile_testing.h"
#include "os2/pmwin.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "settings/settings_pages.h"
#include "support/testdir.h"
#include "support/watchdog.h"

namespace settingstest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The message a test posts to the notebook to know that everything posted
// before it on the PM thread has been handled: one queue holds the
// messages of all the thread's windows, in order.
inline constexpr ULONG kSyncMsg = WM_USER + 500;
inline std::atomic<ULONG>& SyncSeen() {
    static std::atomic<ULONG> seen{0};
    return seen;
}

// What the user's thread sees of the notebook that is up.
struct Notebook {
    HWND dialog = 0;
    HWND book = 0;

    // The window of page n (SETTINGS_PAGE_*), from the notebook's pages.
    HWND Page(ULONG n) const {
        std::optional<pmtest::NotebookSnapshot> s = pmtest::Control<pmtest::NotebookSnapshot>(book);
        return s && n < s->pages.size() ? s->pages[n].window : 0;
    }
    ULONG PageId(ULONG n) const {
        std::optional<pmtest::NotebookSnapshot> s = pmtest::Control<pmtest::NotebookSnapshot>(book);
        return s && n < s->pages.size() ? s->pages[n].id : 0;
    }
    HWND Item(ULONG page, ULONG id) const { return pmtest::FindById(Page(page), id); }
    // Waits until the PM thread has handled what was posted so far.
    bool Sync() const {
        static std::atomic<ULONG> next{0};
        ULONG n = ++next;
        return WinPostMsg(dialog, kSyncMsg, MPFROMLONG(n), nullptr) &&
               pmtest::WaitUntil([&] { return SyncSeen().load() >= n; });
    }
    // Turns to the page with the tab (a major page) and waits until it shows.
    bool TurnTo(const std::string& tab, ULONG page) const {
        return pmtest::ClickNotebookTab(book, tab) &&
               pmtest::WaitUntil([&] { return pmtest::Info(Page(page)).visible; }) && Sync();
    }
    bool TurnToNext(ULONG page) const {
        return pmtest::NotebookNextPage(book) &&
               pmtest::WaitUntil([&] { return pmtest::Info(Page(page)).visible; }) && Sync();
    }
    // A click on a control of a page, handled by the time this returns.
    bool Click(ULONG page, ULONG id) const { return pmtest::Click(Item(page, id)) && Sync(); }
    bool Type(ULONG page, ULONG id, const std::string& text) const {
        return pmtest::Type(Item(page, id), text) && Sync();
    }
    bool Ok() const { return pmtest::ClickId(dialog, DID_OK); }
    bool Cancel() const { return pmtest::ClickId(dialog, DID_CANCEL); }
};

// A control's state as the user sees it.
inline std::string Text(HWND hwnd) {
    return pmtest::Text(hwnd);
}
inline bool Enabled(HWND hwnd) {
    return hwnd != 0 && (pmtest::Info(hwnd).style & WS_DISABLED) == 0;
}
inline ULONG Checked(HWND hwnd) {
    std::optional<pmtest::ButtonSnapshot> b = pmtest::Control<pmtest::ButtonSnapshot>(hwnd);
    return b ? b->checked : 99;
}
inline LONG SpinValue(HWND hwnd) {
    std::optional<pmtest::SpinButtonSnapshot> s = pmtest::Control<pmtest::SpinButtonSnapshot>(hwnd);
    return s ? s->value : -99999;
}

// The procedure the notebook runs with in a test: the program's own, and
// a hook the test may set to see each message first (on the PM thread).
inline std::function<void(HWND, ULONG, MPARAM, MPARAM)>& DialogHook() {
    static std::function<void(HWND, ULONG, MPARAM, MPARAM)> hook;
    return hook;
}
inline MRESULT HookedSettingsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == kSyncMsg) {
        SyncSeen() = LONGFROMMP(mp1);
        return nullptr;
    }
    MRESULT result = SettingsDlgProc(hwnd, msg, mp1, mp2);
    if (DialogHook()) DialogHook()(hwnd, msg, mp1, mp2);
    return result;
}

struct PrfdumpRun {
    int exitCode = -1;
    std::string out;
};

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = rwtest::FreshTestDir("settings");
        home_ = fs::current_path();
        fs::current_path(dir_);
        // The temporary directory's default comes from the environment.
        setenv("TEMP", "C:\\TEMP", 1);
        unsetenv("TMP");
        unsetenv("TMPDIR");
        pmtest::SetDesktopSize(1024, 768);
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        ASSERT_NE(hmq_, 0u);
        ASSERT_EQ(ResRegisterProgramResources(), 0u);
        ASSERT_TRUE(PanelkitRegisterClasses(hab_));
        WinRegisterClass(hab_, "SettingsTestMain", WinDefWindowProc, 0, 0);
        main_ = WinCreateWindow(HWND_DESKTOP, "SettingsTestMain", "main", WS_VISIBLE, 0, 0, 550, 420, 0,
                                HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(main_, 0u);
        UseDrives("none");
        DialogHook() = nullptr;
    }

    void TearDown() override {
        DialogHook() = nullptr;
        _CduTerminate();
        os2::cdrom::ConfigureDrives("none");
        WinDestroyWindow(main_);
        WinDestroyMsgQueue(hmq_);
        fs::current_path(home_);
        if (!HasFailure()) fs::remove_all(dir_);
    }

    // The drives of the CD-ROM module, as the program finds them at start.
    void UseDrives(const std::string& spec) {
        _CduTerminate();
        ASSERT_EQ(os2::cdrom::ConfigureDrives(spec), "");
        _CduInit();
    }

    // Runs the notebook as the settings command does, with user acting from
    // a thread of its own meanwhile. Returns the dialog's result.
    ULONG RunSettings(const std::function<void(const Notebook&)>& user) {
        // Its guard lies above several waits that ran out (pmtest::kHangGuard
        // each), so that a test that fails that way still reports as it goes on.
        rwtest::Watchdog watchdog("the notebook", 120s);
        std::thread acting([&] {
            Notebook nb;
            nb.dialog = pmtest::WaitForWindow(
                [](const pmtest::WindowInfo& w) { return w.dialog && w.visible && w.text == "Settings"; });
            ASSERT_NE(nb.dialog, 0u) << pmtest::Tree();
            nb.book = pmtest::FindById(nb.dialog, IDC_NOTEBOOK);
            // Every page has loaded, and what their loads posted has acted.
            ASSERT_TRUE(nb.Sync());
            user(nb);
        });
        ULONG result =
            WinDlgBox(HWND_DESKTOP, main_, HookedSettingsDlgProc, NULLHANDLE, IDD_SETTINGS, nullptr);
        acting.join();
        return result;
    }

    static void WriteText(const SettingKey& key, const std::string& value) {
        profiletest::SetText(key, value);
    }
    static void WriteNumber(const SettingKey& key, LONG value) { profiletest::SetNumber(key, value); }
    static void WriteNumber(const char* app, const char* key, LONG value) {
        profiletest::SetNumber(app, key, value);
    }
    static std::optional<LONG> ReadNumber(const SettingKey& key) { return profiletest::Number(key); }
    static std::optional<LONG> ReadNumber(const char* app, const char* key) {
        return profiletest::Number(app, key);
    }
    // The stored bytes of a text, its NUL included; none when missing.
    static std::optional<std::string> ReadBytes(const SettingKey& key) {
        HINI hini = IniOpen(INI_FILE_NAME);
        ULONG size = IniQuerySize(hini, key.app, key.key);
        std::optional<std::string> out;
        if (size > 0) {
            std::string bytes(size, '?');
            if (IniRead(hini, key.app, key.key, bytes.data(), size, FALSE) == LONG(size)) out = bytes;
        }
        IniClose(hini);
        return out;
    }

    // prfdump on the profile: what the user would see of it.
    PrfdumpRun Prfdump() {
        std::string cmd = std::string("'") + PRFDUMP_EXE + "' '" + (dir_ / INI_FILE_NAME).string() + "' 2>&1";
        PrfdumpRun r;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (p == nullptr) return r;
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) r.out += buf;
        int status = ::pclose(p);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    // The working directory as the program names it.
    std::string Os2Dir() const { return rwtest::Os2PathOf(fs::weakly_canonical(dir_)); }

    fs::path dir_;
    fs::path home_;
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HWND main_ = 0;
};

}  // namespace settingstest
