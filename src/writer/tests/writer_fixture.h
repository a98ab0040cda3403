// Helpers of the track writer's tests.
//
// The test's own thread plays the PM thread: it owns the controls
// library's status line and a stand-in writing dialog, pumps their
// messages and answers the message boxes that the engine shows on the
// writer thread, as a user would, through the test driver. Discs are images made with the image
// writer, in drives configured for one test. Every test runs in a fresh
// directory of its own, which holds its RIPWELL.INI.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cdrom/cdrom_control.h"
#include "cdrom/cdutils.h"
#include "common/ini.h"
#include "common/settings_keys.h"
#include "common/status.h"
#include "common/tests/profile_testing.h"
#include "os2/dosmodule.h"
#include "os2/pmwin.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"
#include "support/discs.h"
#include "support/pmthread.h"
#include "support/testdir.h"
#include "support/tools.h"
#include "testplugin.h"
#include "writer/grab.h"
#include "writer/writejob.h"

namespace wtest {

namespace fs = std::filesystem;
using os2test::Data;
using os2test::Disc;
using os2test::DiscSpec;
using os2test::InNextSession;
using os2test::Pattern;
using os2test::TrackSpec;

struct SeenBox {
    std::string caption;
    std::string text;
    ULONG id;
    HWND owner;
};

// What reached the test's windows; touched only on the test's thread.
struct Seen {
    std::vector<std::string> status;
    std::vector<GrabProgress> progress;
    int trackDone = 0;
    std::vector<SeenBox> boxes;
};
inline Seen g_seen;

inline PFNWP g_statusProc = nullptr;

// Sits between reporting's subclass and the status line ("WC_STATUS" of
// the controls library) and keeps what the line shows after each text it
// takes.
inline MRESULT RecordingStatusProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT result = g_statusProc(hwnd, msg, mp1, mp2);
    auto* params = static_cast<WNDPARAMS*>(mp1);
    if (msg == WM_SETWINDOWPARAMS && params && (params->fsStatus & WPM_TEXT)) {
        char shown[STATUS_TEXT_MAX + 2] = "";
        WinQueryWindowText(hwnd, sizeof shown, shown);
        g_seen.status.emplace_back(shown);
    }
    return result;
}

// The writing dialog as far as the writer thread talks to it.
inline MRESULT DialogStandInProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_WRITE_PROGRESS) {
        auto* values = static_cast<GrabProgress*>(mp1);
        g_seen.progress.push_back(*values);
        std::free(values);
        return nullptr;
    }
    if (msg == WM_WRITE_TRACKDONE) {
        ++g_seen.trackDone;
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

using profiletest::RemoveKey;
using profiletest::SetNumber;
using profiletest::SetString;
using profiletest::SetText;
using rwtest::PythonWithMutagen;
using rwtest::Quoted;
using rwtest::ReadBytes;
using rwtest::RunTool;
using rwtest::ToolResult;

// The Linux path of the test plug-in variant ("TESTPLUG", "NOENC", ...).
// The name this process's grabs write a track under until it ends.
inline std::string OwnTempName() {
    char name[GRAB_TEMP_NAME_MAX + 1];
    GrabTempName(name, sizeof name);
    return name;
}

inline fs::path TestPluginFile(const std::string& name) {
    return fs::path(TEST_PLUGIN_DIR) / (name + ".DLL");
}

class WriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_seen = Seen{};
        AbortWriteFlag = 0;
        dir_ = rwtest::FreshTestDir("writer");
        fs::current_path(dir_);
        out_ = dir_ / "out";
        fs::create_directories(out_);
        // The encoder keeps the test's own priority: at the idle class, the
        // program's default, a loaded machine starves it. The tests of the
        // priorities set their own.
        SetNumber(SK_ADVANCED_ENCCLASS, 0);

        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        ASSERT_NE(hmq_, 0u);
        ASSERT_TRUE(WinRegisterClass(hab_, "RwTestClient", WinDefWindowProc, 0, 0));
        ASSERT_TRUE(PanelkitRegisterClasses(hab_));
        ASSERT_TRUE(WinRegisterClass(hab_, "RwTestWriteDialog", DialogStandInProc, 0, 0));
        client_ = WinCreateWindow(HWND_DESKTOP, "RwTestClient", "", WS_VISIBLE, 0, 0, 550, 420, 0, HWND_TOP,
                                  1, nullptr, nullptr);
        ASSERT_NE(client_, 0u);
        // The style the main window gives its status line.
        status_ = WinCreateWindow(client_, WC_STATUS, "", 0x8000000F, 0, 0, 500, 20, client_, HWND_TOP, 428,
                                  nullptr, nullptr);
        ASSERT_NE(status_, 0u);
        g_statusProc = WinSubclassWindow(status_, RecordingStatusProc);
        ASSERT_NE(g_statusProc, nullptr);
        StatusSetWindow(status_);
        dialog_ = WinCreateWindow(HWND_DESKTOP, "RwTestWriteDialog", "Writing track", WS_VISIBLE, 10, 10, 260,
                                  76, 0, HWND_TOP, 204, nullptr, nullptr);
        ASSERT_NE(dialog_, 0u);
    }

    void TearDown() override {
        for (HMODULE m : plugins_) DosFreeModule(m);
        _CduTerminate();
        os2::cdrom::ConfigureDrives("none");
        AbortWriteFlag = 0;
        WinDestroyWindow(dialog_);
        WinDestroyWindow(client_);
        StatusLineWindow = 0;
        WinDestroyMsgQueue(hmq_);
        WinTerminate(hab_);
        fs::current_path(dir_.parent_path());
        // The files of a failed test stay for a look.
        if (!HasFailure()) {
            std::error_code ec;
            fs::remove_all(dir_, ec);
        }
    }

    // ---- Profile ---------------------------------------------------------

    // ---- Plug-ins --------------------------------------------------------

    // Names the plug-in in the profile and returns the test plug-in's
    // control block (reset), kept loaded for the test.
    TestPluginControl* UseTestPlugin(const std::string& name = "TESTPLUG") {
        fs::path file = TestPluginFile(name);
        SetText(SK_MP3_PLUGIN, rwtest::Os2PathOf(file));
        HMODULE m = 0;
        char failed[260] = "";
        EXPECT_EQ(DosLoadModule(failed, sizeof failed, rwtest::Os2PathOf(file).c_str(), &m), 0u) << failed;
        if (m == 0) return nullptr;
        plugins_.push_back(m);
        PFN reset = nullptr, block = nullptr;
        EXPECT_EQ(DosQueryProcAddr(m, 0, "TestPluginReset", &reset), 0u);
        EXPECT_EQ(DosQueryProcAddr(m, 0, "TestPluginControlBlock", &block), 0u);
        if (!reset || !block) return nullptr;
        reinterpret_cast<void (*)()>(reset)();
        return reinterpret_cast<TestPluginControl* (*)()>(reinterpret_cast<void (*)()>(block))();
    }
    static std::string LamePluginOs2Path() { return rwtest::Os2PathOf(fs::path(LAME_PLUGIN_FILE)); }

    // ---- Discs -----------------------------------------------------------

    std::string MakeDisc(const DiscSpec& spec, const std::string& name = "disc.cue") {
        return os2test::WriteDisc(dir_, spec, name);
    }
    // Drive E: with the disc (its cue sheet named so), its table of
    // contents loaded as a rescan leaves it.
    void LoadDisc(const DiscSpec& spec, const std::string& options = "",
                  const std::string& name = "disc.cue") {
        ASSERT_EQ(os2::cdrom::ConfigureDrives("image:" + MakeDisc(spec, name) + options), "");
        ASSERT_EQ(_CduInit(), 0);
        ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
    }
    static CdTrackNode* Track(ULONG index) {
        CdTrackNode* node = nullptr;
        EXPECT_EQ(_CduGetTrack(0, index, &node), 0);
        return node;
    }
    // What the image holds at absolute frames [first, end): pattern frames
    // of the track they lie in (0 before track 1).
    static std::vector<BYTE> ImageFrames(ULONG first, ULONG end) {
        std::vector<BYTE> pcm(size_t(end - first) * CDU_RAW_SECTOR);
        for (ULONG f = first; f < end; ++f) {
            uint32_t track = 0, i = 0;
            for (const CdTrackNode* t = CduState.trackList; t; t = t->next, ++i)
                if (f >= t->startFrame) track = i + 1;
            discwriter::PatternFrame(track, f, pcm.data() + size_t(f - first) * CDU_RAW_SECTOR);
        }
        return pcm;
    }

    // ---- Running the writer ----------------------------------------------

    // Runs work on a thread of its own, as the writer thread, while this
    // thread dispatches its windows' messages and answers message boxes by
    // caption from answers_ (a box without an answer fails the test and is
    // closed).
    CduResult OnWriterThread(const std::function<CduResult()>& work) {
        std::atomic<bool> done{false};
        CduResult rc = 0;
        std::thread writer([&] {
            rc = work();
            done = true;
        });
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::set<HWND> answered;
        while (!done) {
            Pump();
            AnswerBoxes(&answered);
            if (std::chrono::steady_clock::now() > guard) {
                ADD_FAILURE() << "the writer thread did not end";
                AbortWriteFlag = 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writer.join();
        Pump();
        return rc;
    }

    // The engine for one track of drive 0 into out_.
    CduResult Grab(ULONG track, ULONG format, const std::string& name, ULONG bitrate = 0,
                   const Id3Tag* tag = nullptr, GrabProgressFn callback = nullptr) {
        const std::string dir = rwtest::Os2PathOf(out_);
        return OnWriterThread([&] {
            return GrabTrack(0, track, dir.c_str(), name.c_str(), callback, format, dialog_, bitrate, tag);
        });
    }

    void Pump() {
        QMSG q;
        while (WinPeekMsg(hab_, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab_, &q);
    }

    void AnswerBoxes(std::set<HWND>* answered) {
        for (const auto& info : os2::pm::SnapshotWindows()) {
            if (!info.messageBox || !info.visible || answered->count(info.hwnd)) continue;
            answered->insert(info.hwnd);
            HWND textWindow = WinWindowFromID(info.hwnd, 0xFFFE);
            g_seen.boxes.push_back({info.text, pmtest::Text(textWindow), info.id, info.owner});
            auto it = answers_.find(info.text);
            if (it == answers_.end()) {
                ADD_FAILURE() << "unexpected box \"" << info.text << "\": " << pmtest::Text(textWindow);
                // Whatever declines: No, else Cancel, else OK.
                for (ULONG button : {MBID_NO, MBID_CANCEL, MBID_OK})
                    if (pmtest::AnswerMessageBox(info.hwnd, button)) break;
            } else {
                pmtest::AnswerMessageBox(info.hwnd, it->second);
            }
        }
    }

    bool StatusSaid(const std::string& text) const {
        for (const auto& s : g_seen.status)
            if (s == text) return true;
        return false;
    }
    std::string AllStatus() const {
        std::string all;
        for (const auto& s : g_seen.status) all += "[" + s + "] ";
        return all;
    }

    fs::path OutFile(const std::string& name) const { return out_ / name; }
    std::string Os2Out() const { return rwtest::Os2PathOf(out_); }

    fs::path dir_;
    fs::path out_;
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HWND client_ = 0;
    HWND status_ = 0;
    HWND dialog_ = 0;
    std::map<std::string, ULONG> answers_;
    std::vector<HMODULE> plugins_;
};

}  // namespace wtest
