// Helpers of the main window's tests.
//
// The program's own main (compiled here as RipwellMain) runs on a thread
// of its own, which becomes its PM thread; the test's thread is the user at
// a headless desktop and acts only through the test driver. Every test
// runs in a fresh directory of its own, which holds its RIPWELL.INI and the
// lock file of the single-instance semaphore, with generated discs in
// image drives.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cdrom/cdrom_control.h"
#include "cdrom/cdutils.h"
#include "common/ini.h"
#include "common/settings_keys.h"
#include "common/tests/profile_testing.h"
#include "common/textcache.h"
#include "kernel/clock.h"
#include "mkdisc/disc_writer.h"
#include "os2/pmcnr.h"
#include "os2/pmwin.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "shell/mainwnd.h"
#include "support/program_end.h"
#include "support/testdir.h"
#include "support/tools.h"

int RipwellMain(int argc, char* argv[], char* envp[]);

namespace shelltest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using discwriter::DiscSpec;

inline constexpr auto kProgramGuard = 120s;

inline DiscSpec Disc(std::initializer_list<discwriter::TrackSpec> tracks) {
    DiscSpec d;
    d.tracks = tracks;
    return d;
}
inline discwriter::TrackSpec Pattern(uint32_t frames) {
    return discwriter::PatternTrack(frames);
}
inline discwriter::TrackSpec Data(uint32_t frames) {
    return discwriter::DataTrack(frames);
}

using profiletest::Number;
using profiletest::SetNumber;
using profiletest::SetString;
using profiletest::SetText;
using profiletest::Text;
using rwtest::Quoted;
using rwtest::ReadBytes;
using rwtest::RunTool;
using rwtest::ToolResult;

// The program under test: its main on a thread, and a watchdog that ends
// the test program with the window tree when the run hangs.
class ProgramRun {
  public:
    ProgramRun() {
        thread_ = std::thread([this] {
            int rc = RipwellMain(0, nullptr, nullptr);
            std::lock_guard lk(mu_);
            exitCode_ = rc;
            cv_.notify_all();
        });
        watchdog_ = std::thread([this] {
            std::unique_lock lk(mu_);
            if (!cv_.wait_for(lk, kProgramGuard, [this] { return exitCode_.has_value() || stop_; })) {
                std::fprintf(stderr, "the program did not end:\n%s\n", pmtest::Tree().c_str());
                std::_Exit(1);
            }
        });
    }
    ~ProgramRun() {
        thread_.join();
        // A process runs main once and keeps its text cache to the end; the
        // tests run it again and again.
        if (TextCacheInstance != nullptr) {
            MsgTableDestroy(TextCacheInstance);
            std::free(TextCacheInstance);
            TextCacheInstance = nullptr;
        }
        {
            std::lock_guard lk(mu_);
            stop_ = true;
        }
        cv_.notify_all();
        watchdog_.join();
    }
    // The exit code once main has returned, within the guard.
    std::optional<int> Wait(std::chrono::milliseconds limit = pmtest::kHangGuard) {
        std::unique_lock lk(mu_);
        cv_.wait_for(lk, limit, [this] { return exitCode_.has_value(); });
        return exitCode_;
    }
    bool Ended() {
        std::lock_guard lk(mu_);
        return exitCode_.has_value();
    }

  private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::optional<int> exitCode_;
    bool stop_ = false;
    std::thread thread_;
    std::thread watchdog_;
};

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = rwtest::FreshTestDir("shell");
        home_ = fs::current_path();
        fs::current_path(dir_);
        // The single-instance semaphore's lock file lives in the test's
        // own directory, so that runs side by side stay apart.
        fs::path run = dir_ / "run";
        fs::create_directories(run);
        ::chmod(run.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        out_ = dir_ / "out";
        fs::create_directories(out_);
        ASSERT_EQ(ResRegisterProgramResources(), 0u);
        pmtest::SetDesktopSize(1024, 768);
        pmtest::SetPointer(300, 300);
    }

    void TearDown() override {
        os2::kernel::ClockUseReal();
        if (program_) {
            // A test that failed under a dialog leaves it up; its message
            // shows now instead of after the watchdog's guard.
            if (!program_->Ended()) EndProgram();
            program_.reset();
        }
        os2::cdrom::ConfigureDrives("none");
        fs::current_path(home_);
        if (!HasFailure()) {
            std::error_code ec;
            fs::remove_all(dir_, ec);
        }
    }

    // ---- Profile ---------------------------------------------------------

    // A saved window position, so that the run is not a first run.
    static void SetPosition(LONG x, LONG y, LONG cx, LONG cy, LONG state = 0) {
        SetNumber(APP_POSITION, KEY_POS_STATE, state);
        SetNumber(APP_POSITION, KEY_POS_X, x);
        SetNumber(APP_POSITION, KEY_POS_Y, y);
        SetNumber(APP_POSITION, KEY_POS_CX, cx);
        SetNumber(APP_POSITION, KEY_POS_CY, cy);
    }
    std::string Os2Out() const { return rwtest::Os2PathOf(out_); }
    // The output directory, the file pattern and no subdirectory.
    void SetOutput(const std::string& filePattern = "%n - %s") {
        SetText(SK_FILES_DIRECTORY, Os2Out());
        SetText(SK_FILES_FILEPATTERN, filePattern);
    }

    // A program that has run before: its window's place is saved, it shows
    // the detail view, and it writes tracks into out/ as "NN - title".
    void UsedBefore() {
        SetPosition(100, 50, 600, 450);
        SetNumber(SK_VIEW_VIEW, CMD_VIEW_DETAIL);
        SetOutput("%n - %s");
    }

    // ---- Discs -----------------------------------------------------------

    std::string MakeDisc(const DiscSpec& spec, const std::string& name = "disc.cue") {
        std::string cue = (dir_ / name).string();
        std::string err;
        EXPECT_TRUE(discwriter::WriteDisc(cue, spec, &err)) << err;
        return cue;
    }
    void UseDisc(const DiscSpec& spec, const std::string& options = "") {
        ASSERT_EQ(os2::cdrom::ConfigureDrives("image:" + MakeDisc(spec) + options), "");
    }
    // Frames of a pattern disc as the image holds them: the PCM a track's
    // file must hold, from the disc's own layout (track 1 at frame 150).
    static std::vector<uint8_t> TrackPcm(const DiscSpec& spec, size_t index) {
        uint32_t start = spec.track1StartFrame;
        for (size_t i = 0; i < index; ++i) start += spec.tracks[i].frames;
        const uint32_t frames = spec.tracks[index].frames;
        std::vector<uint8_t> pcm(size_t(frames) * CDU_RAW_SECTOR);
        for (uint32_t f = 0; f < frames; ++f)
            discwriter::PatternFrame(uint32_t(index + 1), start + f, pcm.data() + size_t(f) * CDU_RAW_SECTOR);
        return pcm;
    }

    // ---- The program -----------------------------------------------------

    void Start() { program_.emplace(); }
    // Starts the program and waits until its main window is shown.
    HWND StartAndWait() {
        Start();
        return WaitForMain();
    }
    static HWND WaitForMain(std::chrono::milliseconds limit = pmtest::kHangGuard) {
        return pmtest::WaitForWindow(
            [](const pmtest::WindowInfo& w) { return w.cls == MAIN_CLASS_NAME && w.visible; }, limit);
    }
    static HWND Client() {
        return pmtest::FindWindow([](const pmtest::WindowInfo& w) { return w.cls == MAIN_CLASS_NAME; });
    }
    static HWND Frame() { return WinQueryWindow(Client(), QW_PARENT); }
    static HWND Child(ULONG id) { return WinWindowFromID(Client(), id); }
    static HWND Tracks() { return Child(IDW_TRACKS); }
    static HWND ToolbarButton(ULONG id) {
        return WinWindowFromID(WinWindowFromID(Child(IDW_TOOLBAR), TOOLBAR_ITEMS_ID), id);
    }
    static pmtest::ContainerSnapshot TrackList() {
        return pmtest::Control<pmtest::ContainerSnapshot>(Tracks()).value_or(pmtest::ContainerSnapshot{});
    }
    static bool WaitForTracks(size_t count) {
        return pmtest::WaitUntil([&] { return TrackList().records.size() == count; });
    }
    static const RECORDCORE* Record(size_t index) {
        auto list = TrackList();
        return index < list.records.size() ? static_cast<const RECORDCORE*>(list.records[index].record)
                                           : nullptr;
    }
    static std::string StatusText() { return pmtest::Text(Child(IDW_STATUS)); }

    // Sends a command as the user's menu would (posted from the desktop).
    static void Command(USHORT id) {
        WinPostMsg(Client(), WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    }
    // Selects exactly the records at the given positions.
    static void SelectTracks(std::initializer_list<size_t> positions) {
        bool first = true;
        for (size_t p : positions) {
            pmtest::ClickRecord(Tracks(), Record(p), first ? 0 : KC_CTRL);
            first = false;
        }
        std::set<size_t> want(positions);
        pmtest::WaitUntil([&] {
            auto list = TrackList();
            for (size_t i = 0; i < list.records.size(); ++i)
                if (bool(list.records[i].attributes & CRA_SELECTED) != bool(want.count(i))) return false;
            return true;
        });
    }

    // The dialog of that id up and visible.
    static HWND WaitForDialog(ULONG id) {
        return pmtest::WaitForWindow(
            [id](const pmtest::WindowInfo& w) { return w.dialog && w.id == id && w.visible; });
    }
    static HWND FindDialog(ULONG id) {
        return pmtest::FindWindow(
            [id](const pmtest::WindowInfo& w) { return w.dialog && w.id == id && w.visible; });
    }
    static HWND PopupMenu() {
        return pmtest::WaitForWindow([](const pmtest::WindowInfo& w) {
            auto m = std::get_if<pmtest::MenuSnapshot>(&w.control);
            return m && m->popupActive;
        });
    }

    // Under the virtual clock: moves it on in steps until cond holds (the
    // program's waits, such as the tray's settling time, pass so), within
    // a hang guard of real time.
    static bool AdvanceUntil(const std::function<bool()>& cond, int64_t stepMs = 20) {
        const auto guard = std::chrono::steady_clock::now() + pmtest::kHangGuard;
        while (!cond()) {
            if (std::chrono::steady_clock::now() > guard) return false;
            os2::kernel::ClockAdvanceMs(stepMs);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Closes the main window and returns main's result. A dialog that has
    // just gone leaves its owner disabled for a moment: the close waits
    // until the window takes input, as a user's would.
    std::optional<int> CloseProgram() {
        EXPECT_TRUE(pmtest::WaitUntil([] { return pmtest::Info(Frame()).reachable; })) << pmtest::Tree();
        pmtest::Close(Frame());
        return program_->Wait();
    }

    static HWND FrontDialog() { return rwtest::FrontDialog(); }
    // Ends the program whatever it shows (rwtest::EndProgram): main's
    // result, or nullopt when it did not end within the limit.
    std::optional<int> EndProgram(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        auto frame = [] { return Client() ? Frame() : HWND(0); };
        auto wait = [](const std::function<bool()>& cond, std::chrono::milliseconds l) {
            return pmtest::WaitUntil(cond, l);
        };
        if (!rwtest::EndProgram(
                frame, [this] { return program_->Ended(); }, wait, limit))
            return std::nullopt;
        return program_->Wait();
    }

    fs::path dir_;
    fs::path home_;
    fs::path out_;
    std::optional<ProgramRun> program_;
};

}  // namespace shelltest
