// The program's start-up to a listed disc, headless: from the start of a
// process to the moment the main window has filled its track list from the
// rescan's WM_TRACKLIST_READY, on the demo disc, with a profile that has a
// window position (so no first-run notebook opens).
//
//   startup_bench RUNS
//
// Each run starts this executable again as a probe (a process of its own,
// like a user's start): the probe runs the program's own main on a thread
// and tells the parent through a pipe when main begins and when the track
// list has its records, then closes the window. Prints
//   startup_ms N    the median over RUNS of process start to listed disc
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
#include <string>
#include <thread>
#include <vector>

#include "common/ini.h"
#include "common/settings_keys.h"
#include "os2/pmwin.h"
#include "pm/pmcontrols.h"
#include "pm/pmobserver.h"
#include "pm/pmstate.h"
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
    double toMain;    // process start to the probe's main
    double toListed;  // process start to the listed disc
};

bool RunOnce(const fs::path& self, const fs::path& demo, const fs::path& work, RunTimes* times) {
    fs::remove_all(work);
    fs::create_directories(work / "run");
    ::chmod((work / "run").c_str(), 0700);
    fs::current_path(work);
    HINI hini = IniOpen(INI_FILE_NAME);
    const std::pair<const char*, LONG> position[] = {
        {KEY_POS_STATE, 0}, {KEY_POS_X, 100}, {KEY_POS_Y, 100}, {KEY_POS_CX, 550}, {KEY_POS_CY, 420}};
    for (const auto& [key, value] : position) IniWrite(hini, APP_POSITION, key, &value, sizeof value);
    IniClose(hini);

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
    char probe[] = "--probe";
    char* argv[] = {selfText.data(), probe, nullptr};
    pid_t pid = 0;
    const auto start = Clock::now();
    int rc = posix_spawn(&pid, selfText.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return false;
    }
    bool listed = false;
    char what = 0;
    while (::read(pipeFds[0], &what, 1) == 1) {
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (what == 'm') times->toMain = ms;
        if (what == 'r') {
            times->toListed = ms;
            listed = true;
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return listed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0) return Probe();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path demo = self.parent_path().parent_path() / "share" / "ripwell" / "demo" / "demo.cue";
    if (!fs::exists(demo)) {
        std::fprintf(stderr, "startup_bench: no demo disc at %s\n", demo.c_str());
        return 1;
    }
    const fs::path work = self.parent_path().parent_path() / "work" / "startup";
    std::vector<double> listed, toMain;
    for (int i = 0; i < runs; ++i) {
        RunTimes t{};
        if (!RunOnce(self, demo, work, &t)) {
            std::fprintf(stderr, "startup_bench: run %d did not list the demo disc\n", i + 1);
            return 1;
        }
        std::fprintf(stderr, "start-up run %d: %.1f ms to the listed disc (%.1f ms to main)\n", i + 1,
                     t.toListed, t.toMain);
        listed.push_back(t.toListed);
        toMain.push_back(t.toMain);
    }
    std::fprintf(stderr,
                 "start-up: process start to main %.1f ms, main to the listed disc %.1f ms (medians)\n",
                 Median(toMain), Median(listed) - Median(toMain));
    std::printf("startup_ms %.0f\n", Median(listed));
    return 0;
}
