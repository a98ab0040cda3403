// Shared set-up of the CDDB client's tests: the test's thread as the PM
// thread with the controls library's status line (the texts it shows are
// collected), the program's resources and the library's classes for the
// chooser, the trace captured in a file, a fresh working directory (the
// profile RIPWELL.INI lives there), generated discs in image drives, and
// profile and database writers.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cddb/cddbclient.h"
#include "cdrom/cdrom_control.h"
#include "cdrom/cdutils.h"
#include "common/ini.h"
#include "common/settings_keys.h"
#include "common/status.h"
#include "common/tests/profile_testing.h"
#include "os2/pmwin.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "support/discs.h"
#include "support/testdir.h"

namespace cddbtest {

namespace fs = std::filesystem;

inline std::vector<std::string>& TakenTexts() {
    static std::vector<std::string> texts;
    return texts;
}

inline PFNWP& StatusLineProc() {
    static PFNWP proc = nullptr;
    return proc;
}

// Sits between reporting's subclass and the status line ("WC_STATUS") and
// keeps what the line shows after each text it takes.
inline MRESULT RecordingStatusProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT result = StatusLineProc()(hwnd, msg, mp1, mp2);
    auto* params = static_cast<WNDPARAMS*>(mp1);
    if (msg == WM_SETWINDOWPARAMS && params && (params->fsStatus & WPM_TEXT)) {
        char shown[STATUS_TEXT_MAX + 2] = "";
        WinQueryWindowText(hwnd, sizeof shown, shown);
        TakenTexts().emplace_back(shown);
    }
    return result;
}

class CddbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = rwtest::FreshTestDir("cddb");
        home_ = fs::current_path();
        fs::current_path(dir_);
        TakenTexts().clear();
        // The chooser's template is the program's.
        ASSERT_EQ(ResRegisterProgramResources(), 0u);
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        ASSERT_NE(hmq_, 0u);
        ASSERT_TRUE(WinRegisterClass(hab_, "CddbTestClient", WinDefWindowProc, 0, 0));
        ASSERT_TRUE(PanelkitRegisterClasses(hab_));
        client_ = WinCreateWindow(HWND_DESKTOP, "CddbTestClient", "", 0, 0, 0, 550, 420, 0, HWND_TOP, 1,
                                  nullptr, nullptr);
        // The style the main window gives its status line.
        status_ = WinCreateWindow(client_, WC_STATUS, "", 0x8000000F, 0, 0, 500, 20, client_, HWND_TOP, 428,
                                  nullptr, nullptr);
        ASSERT_NE(status_, 0u);
        StatusLineProc() = WinSubclassWindow(status_, RecordingStatusProc);
        ASSERT_NE(StatusLineProc(), nullptr);
        StatusSetWindow(status_);
        tracePath_ = dir_ / "trace.txt";
        SockTraceFile = std::fopen(tracePath_.c_str(), "w+b");
        ASSERT_NE(SockTraceFile, nullptr);
    }

    void TearDown() override {
        std::fclose(SockTraceFile);
        SockTraceFile = stdout;
        _CduTerminate();
        os2::cdrom::ConfigureDrives("none");
        WinDestroyWindow(client_);
        StatusLineWindow = 0;
        WinDestroyMsgQueue(hmq_);
        fs::current_path(home_);
        if (!HasFailure()) fs::remove_all(dir_);
    }

    // The texts reported to the status line so far, after dispatching what
    // is queued for this thread.
    std::vector<std::string> StatusTexts() {
        QMSG q;
        while (WinPeekMsg(hab_, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab_, &q);
        return TakenTexts();
    }

    std::string Trace() {
        std::fflush(SockTraceFile);
        std::ifstream file(tracePath_, std::ios::binary);
        std::stringstream s;
        s << file.rdbuf();
        return s.str();
    }

    // A disc of pattern tracks of the given lengths (frames) in drive E:,
    // its table of contents read; returns its disc id.
    ULONG LoadDisc(const std::vector<uint32_t>& frames) {
        discwriter::DiscSpec spec;
        for (uint32_t f : frames) spec.tracks.push_back(discwriter::PatternTrack(f));
        EXPECT_EQ(os2::cdrom::ConfigureDrives("image:" + os2test::WriteDisc(dir_, spec)), "");
        EXPECT_EQ(_CduInit(), 0);
        ULONG id = 0;
        EXPECT_EQ(_CduReadTOC(0, &id), 0);
        return id;
    }

    // The disc's "cddb query" line, as the CD-ROM module builds it.
    static std::string QueryLine() { return CduState.queryLine ? CduState.queryLine : ""; }

    static void WriteProfileText(const SettingKey& key, const std::string& value) {
        profiletest::SetText(key, value);
    }
    static void WriteProfileNumber(const SettingKey& key, LONG value) { profiletest::SetNumber(key, value); }

    static std::string Hex(ULONG id) {
        char text[9];
        std::snprintf(text, sizeof text, "%08x", unsigned(id));
        return text;
    }
    // The cache file name of a disc id (blank-padded, as the cache names it).
    fs::path CacheFile(const fs::path& cacheDir, ULONG id) {
        char name[9];
        std::snprintf(name, sizeof name, "%8x", unsigned(id));
        return cacheDir / name;
    }
    static std::string ReadFile(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream s;
        s << file.rdbuf();
        return s.str();
    }

    fs::path dir_;
    fs::path home_;
    fs::path tracePath_;
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HWND client_ = 0;
    HWND status_ = 0;
};

// The inexact-match chooser (dialog 206) when it is up, else 0.
inline constexpr char kChooserTitle[] = "Found inexact matches, list follows:";
inline bool IsChooser(const pmtest::WindowInfo& w) {
    return w.dialog && w.visible && w.text == kChooserTitle;
}
inline HWND WaitForChooser() {
    return pmtest::WaitForWindow(IsChooser);
}

// What the chooser showed when it came up.
struct ChooserSeen {
    bool shown = false;
    std::vector<std::string> items;
    LONG selected = LIT_NONE;
};

// The user at the chooser, on a thread of its own: once the chooser is up
// it notes what the list shows and answers with act (the chooser and its
// list). Stop() ends the wait for a chooser that has not come.
class ChooserUser {
  public:
    explicit ChooserUser(std::function<void(HWND chooser, HWND list)> act)
        : thread_([this, act = std::move(act)] {
              HWND chooser = 0;
              pmtest::WaitUntil([&] {
                  chooser = pmtest::FindWindow(IsChooser);
                  return chooser != 0 || stop_.load();
              });
              if (chooser == 0) return;
              HWND list = WinWindowFromID(chooser, IDC_CDDB_MATCHLIST);
              auto state = pmtest::Control<pmtest::ListBoxSnapshot>(list);
              EXPECT_TRUE(state) << pmtest::Tree(chooser);
              seen_.shown = true;
              if (state) {
                  seen_.items = state->items;
                  seen_.selected = state->selected;
              }
              act(chooser, list);
          }) {}
    ~ChooserUser() { Stop(); }
    ChooserUser(const ChooserUser&) = delete;
    ChooserUser& operator=(const ChooserUser&) = delete;

    // Ends the user's thread; what it saw may be read afterwards.
    const ChooserSeen& Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return seen_;
    }

  private:
    std::atomic<bool> stop_{false};
    ChooserSeen seen_;
    std::thread thread_;
};

// A client made as the lookup dialog makes it, destroyed with the test.
struct ClientHolder {
    ClientHolder() : client(CddbNew()) {}
    ~ClientHolder() {
        if (client) CddbDestroy(client, 3);
    }
    CddbClient* operator->() { return client; }
    CddbClient* client;
};

}  // namespace cddbtest
