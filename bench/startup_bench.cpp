// The program's start-up, headless, on the demo disc: to a listed disc,
// from the start of a process to the moment the main window has filled its
// track list from the rescan's WM_TRACKLIST_READY, with a profile that has
// a window position (so no first-run notebook opens); and to the settings
// notebook of a first run (a profile without a window position) with a
// large profile against a small one.
//
//   startup_bench RUNS
//
// Each run starts this executable again as a probe (a process of its own,
// like a user's start): the probe runs the program's own main on a thread
// and tells the parent through a pipe when main begins and when the track
// list has its records (then closes the window), or when the notebook is
// shown (then ends there: what follows is not measured). Prints
//   startup_ms N        the median over RUNS of process start to listed disc
//   profile_100k_ms X   the median over RUNS of process start to the
//                       notebook with 100,000 keys more in the profile, as a
//                       ratio to the same with a profile of 10 keys; each
//                       key in an application of its own, beside the
//                       program's (the longest list of applications to
//                       look through, as well as the file to read)
// and each run's figures on standard error.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/ini.h"
#include "common/settings_keys.h"
#include "os2/pmwin.h"
#include "pm/pmcontrols.h"
#include "pm/pmobserver.h"
#include "pm/pmstate.h"
#include "profile/profile_format.h"
#include "shell/mainwnd.h"

int RipwellMain(int argc, char* argv[], char* envp[]);

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kReportFd = 3;

void Report(char what) {
    ssize_t n = ::write(kReportFd, &what, 1);
    (void)n;
}

// Tells the parent once the track container holds the disc's records.
class ListedObserver final : public os2::pm::WindowObserver {
  public:
    void OnWindowChanges(std::span<const os2::pm::WindowChange> changes) override {
        for (const auto& c : changes) {
            if (listed_ || c.kind != os2::pm::ChangeKind::ControlState) continue;
            auto state = os2::pm::ControlStateOf(c.hwnd);
            auto* list = std::get_if<os2::pm::ContainerSnapshot>(&state);
            if (!list || list->records.empty()) continue;
            listed_ = true;
            tracks_ = c.hwnd;
            Report('r');
        }
    }
    HWND Tracks() const { return listed_ ? tracks_.load() : 0; }

  private:
    std::atomic<bool> listed_{false};
    std::atomic<HWND> tracks_{0};
};

// Tells the parent once the first-run notebook is shown, and ends the
// process there.
class NotebookObserver final : public os2::pm::WindowObserver {
  public:
    void OnWindowChanges(std::span<const os2::pm::WindowChange> changes) override {
        for (const auto& c : changes) {
            if (c.kind != os2::pm::ChangeKind::Shown || !WinIsWindowVisible(c.hwnd)) continue;
            char text[32] = "";
            WinQueryWindowText(c.hwnd, sizeof text, text);
            if (std::strcmp(text, "Settings") != 0 || WinWindowFromID(c.hwnd, kNotebookId) == 0) continue;
            Report('n');
            _exit(0);
        }
    }

  private:
    static constexpr ULONG kNotebookId = 1000;
};

int ProbeNotebook() {
    Report('m');
    static NotebookObserver observer;
    os2::pm::SetWindowObserver(&observer);
    RipwellMain(0, nullptr, nullptr);
    return 2;  // the program ended without showing the notebook
}

int Probe() {
    Report('m');
    ListedObserver observer;
    os2::pm::SetWindowObserver(&observer);
    int rc = 0;
    std::thread program([&] { rc = RipwellMain(0, nullptr, nullptr); });
    const auto guard = Clock::now() + std::chrono::seconds(30);
    while (observer.Tracks() == 0 && Clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    HWND tracks = observer.Tracks();
    if (tracks) WinPostMsg(WinQueryWindow(tracks, QW_PARENT), WM_CLOSE, nullptr, nullptr);
    program.join();
    os2::pm::SetWindowObserver(nullptr);
    return tracks ? rc : 2;
}

struct RunTimes {
    double toMain;  // process start to the probe's main
    double toEnd;   // process start to the listed disc, or to the notebook
};

// What a run starts from: the listed disc with a window position, or the
// first-run notebook with that many keys of applications of their own.
struct Scenario {
    bool toNotebook;
    size_t keys;
};

// A profile of a first run: no window position, and the keys given, each
// in an application of its own.
void WriteFirstRunProfile(const fs::path& file, size_t keys) {
    os2::profile::ProfileData data;
    const std::vector<uint8_t> value = {'a', ' ', 'v', 'a', 'l', 'u', 'e', 0};
    data.apps.reserve(keys);
    for (size_t k = 0; k < keys; ++k)
        data.apps.push_back({"Application " + std::to_string(k), {{"Key", value}}});
    auto bytes = os2::profile::SerializeProfile(data);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
}

bool RunOnce(const fs::path& self, const fs::path& demo, const fs::path& work, const Scenario& scenario,
             RunTimes* times) {
    fs::remove_all(work);
    fs::create_directories(work / "run");
    ::chmod((work / "run").c_str(), 0700);
    fs::current_path(work);
    if (scenario.toNotebook) {
        WriteFirstRunProfile(work / INI_FILE_NAME, scenario.keys);
    } else {
        HINI hini = IniOpen(INI_FILE_NAME);
        const std::pair<const char*, LONG> position[] = {
            {KEY_POS_STATE, 0}, {KEY_POS_X, 100}, {KEY_POS_Y, 100}, {KEY_POS_CX, 550}, {KEY_POS_CY, 420}};
        for (const auto& [key, value] : position) IniWrite(hini, APP_POSITION, key, &value, sizeof value);
        IniClose(hini);
    }

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "OS2_CDROM=", 10) != 0 && std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
            env.emplace_back(*e);
    env.push_back("OS2_CDROM=image:" + demo.string());
    env.push_back("XDG_RUNTIME_DIR=" + (work / "run").string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kReportFd);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string selfText = self.string();
    std::string probe = scenario.toNotebook ? "--probe-notebook" : "--probe";
    char* argv[] = {selfText.data(), probe.data(), nullptr};
    pid_t pid = 0;
    const auto start = Clock::now();
    int rc = posix_spawn(&pid, selfText.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return false;
    }
    bool reached = false;
    const char end = scenario.toNotebook ? 'n' : 'r';
    char what = 0;
    while (::read(pipeFds[0], &what, 1) == 1) {
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (what == 'm') times->toMain = ms;
        if (what == end) {
            times->toEnd = ms;
            reached = true;
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return reached && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The medians over runs of a scenario: to main, and to its end. False
// when a run did not come there.
bool Measure(const fs::path& self, const fs::path& demo, const fs::path& work, const Scenario& scenario,
             int runs, const char* what, double* toMain, double* toEnd) {
    std::vector<double> ends, mains;
    for (int i = 0; i < runs; ++i) {
        RunTimes t{};
        if (!RunOnce(self, demo, work, scenario, &t)) {
            std::fprintf(stderr, "startup_bench: run %d did not reach %s\n", i + 1, what);
            return false;
        }
        std::fprintf(stderr, "start-up run %d: %.1f ms to %s (%.1f ms to main)\n", i + 1, t.toEnd, what,
                     t.toMain);
        ends.push_back(t.toEnd);
        mains.push_back(t.toMain);
    }
    *toMain = Median(mains);
    *toEnd = Median(ends);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0) return Probe();
    if (argc > 1 && std::strcmp(argv[1], "--probe-notebook") == 0) return ProbeNotebook();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path demo = self.parent_path().parent_path() / "share" / "ripwell" / "demo" / "demo.cue";
    if (!fs::exists(demo)) {
        std::fprintf(stderr, "startup_bench: no demo disc at %s\n", demo.c_str());
        return 1;
    }
    const fs::path work = self.parent_path().parent_path() / "work" / "startup";
    double toMain = 0, listed = 0;
    if (!Measure(self, demo, work, {false, 0}, runs, "the listed disc", &toMain, &listed)) return 1;
    std::fprintf(stderr,
                 "start-up: process start to main %.1f ms, main to the listed disc %.1f ms (medians)\n",
                 toMain, listed - toMain);
    double small = 0, large = 0;
    if (!Measure(self, demo, work, {true, 10}, runs, "the notebook (10 keys)", &toMain, &small) ||
        !Measure(self, demo, work, {true, 100000}, runs, "the notebook (100,000 keys)", &toMain, &large))
        return 1;
    std::fprintf(stderr,
                 "start-up to the notebook: %.1f ms with 10 keys, %.1f ms with 100,000 keys (medians)\n",
                 small, large);
    std::printf("startup_ms %.0f\n", listed);
    std::printf("profile_100k_ms %.1f\n", large / small);
    return 0;
}
