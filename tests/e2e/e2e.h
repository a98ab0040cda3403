// The end-to-end tests' fixture: the real program (bin/ripwell) started
// headless as a process of its own, in a fresh directory that holds its
// RIPWELL.INI, on disc images made for the test, driven by a script of the
// scripted driver (OS2_PM_SCRIPT, platform/pm/testing/README.md). The tests
// check what a user would see: the windows (a dump of the tree), the files
// written (read back by sox, mpg123 and python3-mutagen) and the exit code.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mkdisc/disc_writer.h"
#include "os2/prf.h"
#include "support/child.h"
#include "support/testdir.h"
#include "support/tools.h"

namespace e2e {

namespace fs = std::filesystem;
using rwtest::Child;
using rwtest::ChildEnd;

// Each run may take this long before it counts as hung: a guard only.
inline constexpr auto kGuard = std::chrono::seconds(240);
inline constexpr int kScriptFailed = 97;
inline constexpr char kTitle[] = "Ripwell 2.0 (Release candidate #2.01)";

// The names every script starts with: the program's windows and the
// controls the scripts use, each by its window id once.
inline const std::string kNames = std::string("let frame \"") + kTitle +
                                  "\"\n"
                                  "let main $frame/client\n"
                                  "let cnr $main/1600\n"
                                  "let tools $main/1500/0xFFF9\n"
                                  "let status $main/428\n"
                                  "let album $main/902\n"
                                  "let artist $main/903\n"
                                  "let genre $main/603\n"
                                  // the toolbar's buttons
                                  "let rescan $tools/506\n"
                                  "let write $tools/507\n"
                                  "let search $tools/509\n"
                                  "let format $tools/510\n"
                                  // the writing dialog
                                  "let dlg \"Writing track\"\n"
                                  "let song $dlg/456\n"
                                  "let sectors $dlg/430\n"
                                  "let dlg-cancel $dlg/2\n"
                                  // the lookup dialog
                                  "let lookup \"CDDB Connection...\"\n"
                                  "let lookup-status $lookup/431\n"
                                  "let lookup-cancel $lookup/2\n"
                                  // the settings notebook
                                  "let settings \"Settings\"\n"
                                  "let pages $settings/1000\n"
                                  "let settings-ok $settings/1\n"
                                  "let plugin-find $settings//514\n"
                                  "let plugin-name $settings//924\n"
                                  // a message box's text
                                  "let box-text msgbox/0xFFFE\n";

// A disc image and what its tracks hold.
struct Disc {
    std::string cue;
    std::vector<uint32_t> frames;  // each track's length in frames
    // The first frame of track i (0-based), absolute (track 1 at 00:02:00).
    uint32_t StartFrame(size_t i) const {
        uint32_t at = 150;
        for (size_t k = 0; k < i; ++k) at += frames[k];
        return at;
    }
    // The HSG sector of track i's first frame (00:02:00 is sector 0), as
    // the drive's hold counts.
    uint32_t StartSector(size_t i) const { return StartFrame(i) - 150; }
    // The CDDB disc id of the table of contents.
    uint32_t DiscId() const {
        auto digits = [](uint32_t n) {
            uint32_t s = 0;
            for (; n; n /= 10) s += n % 10;
            return s;
        };
        uint32_t sum = 0;
        for (size_t i = 0; i < frames.size(); ++i) sum += digits(StartFrame(i) / 75);
        uint32_t length = StartFrame(frames.size()) / 75 - StartFrame(0) / 75;
        return ((sum % 0xFF) << 24) | (length << 8) | uint32_t(frames.size());
    }
    // The audio of track i as the image holds it: 2,352 bytes a frame.
    std::vector<uint8_t> Pcm(size_t i) const {
        std::vector<uint8_t> pcm(size_t(frames[i]) * 2352);
        for (uint32_t f = 0; f < frames[i]; ++f)
            discwriter::PatternFrame(uint32_t(i + 1), StartFrame(i) + f, pcm.data() + size_t(f) * 2352);
        return pcm;
    }
};

using rwtest::Quoted;
using rwtest::ReadBytes;
using rwtest::RunTool;
using rwtest::ToolResult;

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The names of the files in a directory (not below it).
inline std::vector<std::string> FilesIn(const fs::path& d) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(d, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every file below a directory, as paths relative to it.
inline std::vector<std::string> FilesBelow(const fs::path& d) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(d, ec))
        if (!e.is_directory()) names.push_back(fs::relative(e.path(), d).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The line of the window-tree dump that holds `what`, "" when none does.
inline std::string DumpLine(const std::string& dump, const std::string& what) {
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);)
        if (line.find(what) != std::string::npos) return line;
    return {};
}

// The main frame's line of a dump (a window on the desktop, with the title).
inline std::string FrameLine(const std::string& dump) {
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("#1 id=", 0) == 0 && line.find(std::string("\"") + kTitle + "\"") != std::string::npos)
            return line;
    return {};
}

// The record lines of the container 1600 in a dump, in item order.
inline std::vector<std::string> Records(const std::string& dump) {
    std::vector<std::string> out;
    std::istringstream lines(dump);
    bool inContainer = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" id=1600 ") != std::string::npos) {
            inContainer = true;
            continue;
        }
        if (!inContainer) continue;
        size_t at = line.find("- record ");
        if (at == std::string::npos) {
            if (line.find("- column ") == std::string::npos) inContainer = false;
            continue;
        }
        out.push_back(line.substr(at + 2));
    }
    return out;
}

class E2eTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = rwtest::FreshTestDir("e2e");
        out = dir / "out";
        fs::create_directories(out);
    }
    void TearDown() override {
        // The X server removes its socket and lock as it ends.
        if (xServer) xServer->Terminate();
    }

    // A disc of pattern tracks of these lengths (frames), written as
    // <dir>/<name>.cue and its bin.
    Disc MakeDisc(const std::string& name, const std::vector<uint32_t>& frames) {
        Disc d;
        d.cue = (dir / (name + ".cue")).string();
        d.frames = frames;
        discwriter::DiscSpec spec;
        for (uint32_t f : frames) spec.tracks.push_back(discwriter::PatternTrack(f));
        std::string err;
        EXPECT_TRUE(discwriter::WriteDisc(d.cue, spec, &err)) << err;
        return d;
    }

    // The program's profile, written before it starts.
    void ProfileText(const char* app, const char* key, const std::string& value) {
        HINI h = PrfOpenProfile(0, rwtest::Os2PathOf(dir / "RIPWELL.INI").c_str());
        ASSERT_NE(h, 0u);
        EXPECT_TRUE(PrfWriteProfileString(h, app, key, value.c_str()));
        PrfCloseProfile(h);
    }
    void ProfileNumber(const char* app, const char* key, int32_t value) {
        HINI h = PrfOpenProfile(0, rwtest::Os2PathOf(dir / "RIPWELL.INI").c_str());
        ASSERT_NE(h, 0u);
        EXPECT_TRUE(PrfWriteProfileData(h, app, key, &value, sizeof value));
        PrfCloseProfile(h);
    }
    std::optional<int32_t> ReadProfileNumber(const char* app, const char* key) {
        HINI h = PrfOpenProfile(0, rwtest::Os2PathOf(dir / "RIPWELL.INI").c_str());
        if (!h) return std::nullopt;
        int32_t v = 0;
        ULONG size = sizeof v;
        BOOL ok = PrfQueryProfileData(h, app, key, &v, &size);
        PrfCloseProfile(h);
        if (!ok || size != sizeof v) return std::nullopt;
        return v;
    }
    // A program that has run before: its window's place is known (so the
    // first-run notebook stays shut), the detail view is shown, and tracks
    // are written into out/ as "NN - title".
    void UsedBefore() {
        ProfileNumber("Position", "state", 0);
        ProfileNumber("Position", "x", 100);
        ProfileNumber("Position", "y", 80);
        ProfileNumber("Position", "cx", 600);
        ProfileNumber("Position", "cy", 450);
        ProfileNumber("View", "View", 720);
        ProfileText("Files", "Directory", rwtest::Os2PathOf(out));
        ProfileText("Files", "FilePattern", "%n - %s");
        ProfileNumber("Files", "CreateDirs", 0);
    }

    // Starts the program with the script (the names of kNames first).
    std::unique_ptr<Child> Start(const std::string& script, const std::string& drives,
                                 const std::string& name = "ripwell") {
        fs::path file = dir / (name + ".script");
        std::ofstream(file) << kNames << script;
        std::vector<std::string> command = startThrough;
        command.push_back(RIPWELL_PROGRAM);
        return std::make_unique<Child>(command.front(),
                                       std::vector<std::string>(command.begin() + 1, command.end()), dir,
                                       std::map<std::string, std::optional<std::string>>{
                                           {"OS2_PM_SCRIPT", file.string()},
                                           {"OS2_CDROM", drives},
                                           {"OS2_DISPLAY", display},
                                           {"QT_QPA_PLATFORM", xDisplay ? "xcb" : "offscreen"},
                                           {"DISPLAY", xDisplay},
                                           {"WAYLAND_DISPLAY", std::nullopt},
                                           // Named semaphores (the single-instance check) and
                                           // the user's profiles stay in the test's directory.
                                           {"XDG_RUNTIME_DIR", dir.string()},
                                           {"XDG_CONFIG_HOME", (dir / "config").string()},
                                           {"LANG", "C"},
                                           {"LC_ALL", std::nullopt},
                                           {"LC_MESSAGES", std::nullopt}},
                                       name);
    }
    ChildEnd Run(const std::string& script, const std::string& drives, const std::string& name = "ripwell") {
        return Start(script, drives, name)->Wait(kGuard);
    }
    static std::string ImageDrive(const Disc& d, const std::string& options = "") {
        return "image:" + d.cue + (options.empty() ? "" : "?" + options);
    }
    // A step that holds the image drive's reads from a sector of track i
    // (0-based) on: the writer stays in that track, whatever the machine's
    // speed, until a later hold or a release lets it go.
    static std::string HoldIn(const Disc& d, size_t track, uint32_t sectorsIn = 100) {
        return "hold E: " + std::to_string(d.StartSector(track) + sectorsIn) + "\n";
    }

    // The user's Cancel on the writing dialog while the writer waits at the
    // drive's hold, and then the hold lifted. The waiting writer keeps the
    // dialog up; the dialog takes a later click only once it has handled
    // what was posted to it before, so the Cancel's command is in when the
    // reads go on.
    static std::string CancelAtTheHold() {
        return "wait-held E:\n"
               "click $dlg-cancel\n"
               "click $song\n"
               "release E:\n";
    }

    // Waits (within the guard) until the file exists.
    static bool WaitForFile(const fs::path& p) {
        auto until = std::chrono::steady_clock::now() + kGuard;
        while (!fs::exists(p)) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::string Dump(const std::string& name) { return rwtest::ReadWholeFile(dir / name); }
    std::string DumpPath(const std::string& name) { return (dir / name).string(); }

    // A WAV file of the writer: a 44-byte header whose sizes say what it
    // holds, and the track's audio as it is on the disc; sox agrees.
    void ExpectWholeWav(const fs::path& wav, const std::vector<uint8_t>& pcm) {
        std::vector<uint8_t> b = ReadBytes(wav);
        ASSERT_GE(b.size(), 44u) << wav;
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        EXPECT_EQ(Le32(b, 4), b.size() - 8) << wav;
        EXPECT_EQ(Le32(b, 40), b.size() - 44) << wav;
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), b.begin() + 44) && b.size() == pcm.size() + 44)
            << wav << ": the audio differs from the disc's (" << b.size() - 44 << " bytes, " << pcm.size()
            << " on the disc)";
        ToolResult s = RunTool("sox --i -s " + Quoted(wav));
        EXPECT_EQ(s.status, 0) << s.output;
        EXPECT_EQ(std::strtoul(s.output.c_str(), nullptr, 10), pcm.size() / 4) << s.output;
    }

    // An X server of the test's own (Xvfb, no window manager) that the
    // program's display then shows its windows on; false when there is no
    // Xvfb or it does not come up. Xvfb picks a display free on the host
    // and writes its number to its standard output once it takes
    // connections. It never resets: by default an X server resets when its
    // last client leaves, and drops a client that connects meanwhile (a
    // window manager or the program starting as a tool that looked at the
    // screen disconnects).
    bool StartXServer(const std::string& screen = "1024x768x24") {
        const char* xvfb = "/usr/bin/Xvfb";
        if (::access(xvfb, X_OK) != 0) return false;
        xServer = std::make_unique<Child>(xvfb,
                                          std::vector<std::string>{"-displayfd", "1", "-screen", "0", screen,
                                                                   "-nolisten", "tcp", "-noreset"},
                                          dir, std::map<std::string, std::optional<std::string>>{}, "xvfb");
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            std::string said = rwtest::ReadWholeFile(dir / "xvfb.out");
            if (!said.empty() && said.back() == '\n' &&
                said.find_first_not_of("0123456789\n") == std::string::npos) {
                xDisplay = ":" + said.substr(0, said.find('\n'));
                return true;
            }
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    fs::path dir;
    fs::path out;
    // A command the program is started through, which gets the program's
    // path as its last word (a shell that sets a limit first and execs
    // it: "/bin/sh", "-c", "ulimit -f 8 && exec \"$0\""); empty: none.
    std::vector<std::string> startThrough;
    // "qt" runs the program on the desktop display (offscreen, or on the X
    // server started), the display on the process's main thread and the
    // script beside it.
    std::string display = "headless";
    std::optional<std::string> xDisplay;
    std::unique_ptr<Child> xServer;  // killed with the fixture
};

}  // namespace e2e
