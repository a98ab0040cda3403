// Shared set-up of the CDDB client's tests: the test's thread as the PM
// thread with a stand-in status line (the texts reporting hands it are
// collected), the trace captured in a file, a fresh working directory (the
// profile RIPWELL.INI lives there), generated discs in image drives, and
// profile and database writers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cddb/cddbclient.h"
#include "cdrom/cdutils.h"
#include "common/ini.h"
#include "common/settings_keys.h"
#include "common/status.h"
#include "os2/pmwin.h"
#include "os2test/cdrom_control.h"
#include "os2test/disc_writer.h"
#include "support/testdir.h"

namespace cddbtest {

namespace fs = std::filesystem;

inline std::vector<std::string>& TakenTexts() {
    static std::vector<std::string> texts;
    return texts;
}

// Takes text as "WC_STATUS" does, through WM_SETWINDOWPARAMS.
inline MRESULT StandInStatusProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SETWINDOWPARAMS) {
        auto* params = static_cast<WNDPARAMS*>(mp1);
        if (params && (params->fsStatus & WPM_TEXT)) TakenTexts().emplace_back(params->pszText);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class CddbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = rwtest::FreshTestDir("cddb");
        home_ = fs::current_path();
        fs::current_path(dir_);
        TakenTexts().clear();
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        ASSERT_NE(hmq_, 0u);
        WinRegisterClass(hab_, "CddbTestClient", WinDefWindowProc, 0, 0);
        WinRegisterClass(hab_, "CddbTestStatus", StandInStatusProc, 0, 0);
        client_ = WinCreateWindow(HWND_DESKTOP, "CddbTestClient", "", 0, 0, 0, 550, 420, 0, HWND_TOP, 1,
                                  nullptr, nullptr);
        status_ = WinCreateWindow(client_, "CddbTestStatus", "", 0, 0, 0, 500, 20, client_, HWND_TOP, 428,
                                  nullptr, nullptr);
        ASSERT_NE(status_, 0u);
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
        std::string cue = (dir_ / "disc.cue").string();
        std::string err;
        EXPECT_TRUE(discwriter::WriteDisc(cue, spec, &err)) << err;
        EXPECT_EQ(os2::cdrom::ConfigureDrives("image:" + cue), "");
        EXPECT_EQ(_CduInit(), 0);
        ULONG id = 0;
        EXPECT_EQ(_CduReadTOC(0, &id), 0);
        return id;
    }

    // The disc's "cddb query" line, as the CD-ROM module builds it.
    static std::string QueryLine() { return CduState.queryLine ? CduState.queryLine : ""; }

    static void WriteProfileText(const SettingKey& key, const std::string& value) {
        HINI hini = IniOpen(INI_FILE_NAME);
        ASSERT_NE(hini, 0u);
        EXPECT_TRUE(IniWrite(hini, key.app, key.key, value.c_str(), ULONG(value.size() + 1)));
        IniClose(hini);
    }
    static void WriteProfileNumber(const SettingKey& key, LONG value) {
        HINI hini = IniOpen(INI_FILE_NAME);
        ASSERT_NE(hini, 0u);
        EXPECT_TRUE(IniWrite(hini, key.app, key.key, &value, sizeof value));
        IniClose(hini);
    }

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
