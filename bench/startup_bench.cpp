// The program's start-up, headless, on the demo disc: to a listed disc,
// from the start of a process to the moment the main window has filled its
// track list from the rescan's WM_TRACKLIST_READY, with a profile that has
// a window position (so no first-run notebook opens); and to the settings
// notebook of a first run (a profile without a window position) with a
// large profile against a small one.
//
//   startup_bench RUNS
//
// and a CDDB lookup over cddbp against the project's test server
// (tests/cddb_server), which knows the demo disc: from the lookup command
// posted to the main window of a started program to the disc's title in
// its entry field, on a cache of its own that does not know the disc.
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
//   lookup_ms N         the median over RUNS of the lookup
// and each run's figures on standard error.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cdrom/cdrom_control.h"
#include "cdrom/cdutils.h"
#include "common/ini.h"
#include "common/settings_keys.h"
#include "os2/pmwin.h"
#include "pm/pmcontrols.h"
#include "pm/pmobserver.h"
#include "pm/pmstate.h"
#include "profile/profile_format.h"
#include "resources/resource_ids.h"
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

// The disc title that the test server gives the demo disc.
constexpr char kLookupTitle[] = "Bench Title";

// Tells the parent once the track list holds the disc ('r'), then posts the
// lookup command ('l' just before) and tells once the disc's title from the
// server is in its field ('t'). Closes the window then.
class LookupObserver final : public os2::pm::WindowObserver {
  public:
    void OnWindowChanges(std::span<const os2::pm::WindowChange> changes) override {
        for (const auto& c : changes) {
            if (!tracks_ && c.kind == os2::pm::ChangeKind::ControlState) {
                auto state = os2::pm::ControlStateOf(c.hwnd);
                auto* list = std::get_if<os2::pm::ContainerSnapshot>(&state);
                if (!list || list->records.empty()) continue;
                tracks_ = c.hwnd;
                Report('r');
                HWND client = WinQueryWindow(c.hwnd, QW_PARENT);
                Report('l');
                WinPostMsg(client, WM_COMMAND, MPFROMSHORT(CMD_CDDB_LOOKUP),
                           MPFROM2SHORT(CMDSRC_MENU, FALSE));
            }
            if (tracks_ && !titled_ && c.kind == os2::pm::ChangeKind::Text &&
                WinQueryWindowUShort(c.hwnd, QWS_ID) == IDW_DISC_TITLE) {
                char text[64] = "";
                WinQueryWindowText(c.hwnd, sizeof text, text);
                if (std::strcmp(text, kLookupTitle) != 0) continue;
                titled_ = true;
                Report('t');
            }
        }
    }
    HWND Tracks() const { return titled_ ? tracks_.load() : 0; }

  private:
    std::atomic<HWND> tracks_{0};
    std::atomic<bool> titled_{false};
};

// Runs the program on a thread of its own, its windows watched by
// observer, until the observer has the track list or 30 s have gone by;
// close (given the list and the end of the 30 s) then makes the program
// end. Returns the program's exit code, or 2 when the list never came.
template <class Observer, class Close>
int RunUntilListed(Observer& observer, Close close) {
    os2::pm::SetWindowObserver(&observer);
    int rc = 0;
    std::thread program([&] { rc = RipwellMain(0, nullptr, nullptr); });
    const auto guard = Clock::now() + std::chrono::seconds(30);
    while (observer.Tracks() == 0 && Clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    HWND tracks = observer.Tracks();
    if (tracks) close(tracks, guard);
    program.join();
    os2::pm::SetWindowObserver(nullptr);
    return tracks ? rc : 2;
}

int ProbeLookup() {
    Report('m');
    LookupObserver observer;
    return RunUntilListed(observer, [](HWND tracks, Clock::time_point guard) {
        // The lookup dialog closes itself after the last title; its frame
        // takes input again then.
        HWND client = WinQueryWindow(tracks, QW_PARENT);
        HWND frame = WinQueryWindow(client, QW_PARENT);
        while (!WinIsWindowEnabled(frame) && Clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!WinIsWindowEnabled(frame)) {
            // The lookup never ended (a server that went away leaves an
            // error box up, which a close of the main window does not
            // reach): the run failed, and the probe must not wait for it.
            std::fprintf(stderr, "startup_bench: the lookup did not end\n");
            std::_Exit(2);
        }
        WinPostMsg(client, WM_CLOSE, nullptr, nullptr);
    });
}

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
    return RunUntilListed(observer, [](HWND tracks, Clock::time_point) {
        WinPostMsg(WinQueryWindow(tracks, QW_PARENT), WM_CLOSE, nullptr, nullptr);
    });
}

struct RunTimes {
    double toMain;    // process start to the probe's main
    double toEnd;     // process start to the listed disc, or to the notebook
    double lookupMs;  // the lookup command to the disc's title
};

// What a run starts from: the listed disc with a window position, or the
// first-run notebook with that many keys of applications of their own;
// or the listed disc and a lookup on the server at that port.
struct Scenario {
    bool toNotebook;
    size_t keys;
    uint16_t lookupPort = 0;
};

// The project's CDDB test server on 127.0.0.1, with an entry for one disc;
// it ends when its standard input closes.
class CddbServer {
  public:
    CddbServer(const fs::path& dir, uint32_t discId, int tracks) {
        fs::remove_all(dir);
        char id[9];
        std::snprintf(id, sizeof id, "%08x", discId);
        fs::create_directories(dir / "db" / "rock");
        std::ofstream entry(dir / "db" / "rock" / id, std::ios::binary);
        entry << "# xmcd\r\nDISCID=" << id << "\r\nDTITLE=Bench Artist / " << kLookupTitle
              << "\r\nDYEAR=2024\r\n";
        for (int t = 0; t < tracks; ++t) entry << "TTITLE" << t << "=Tone " << t + 1 << "\r\n";
        entry << "EXTD=\r\n";
        for (int t = 0; t < tracks; ++t) entry << "EXTT" << t << "=\r\n";
        entry << "PLAYORDER=\r\n";
        entry.close();
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string script = CDDB_SERVER_SCRIPT, db = (dir / "db").string(),
                    log = (dir / "server.log").string();
        char python[] = "python3";
        char dbFlag[] = "--db", logFlag[] = "--log";
        char* argv[] = {python, script.data(), dbFlag, db.data(), logFlag, log.data(), nullptr};
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        // "cddbp PORT" and "http PORT", once it listens.
        std::string said;
        char c;
        while (pid_ && said.find("http") == std::string::npos && ::read(out[0], &c, 1) == 1) said += c;
        ::close(out[0]);
        unsigned port = 0;
        if (std::sscanf(said.c_str(), "cddbp %u", &port) == 1) port_ = static_cast<uint16_t>(port);
    }
    ~CddbServer() {
        if (stdin_ >= 0) ::close(stdin_);
        if (pid_) ::waitpid(pid_, nullptr, 0);
    }
    uint16_t Port() const { return port_; }

  private:
    pid_t pid_ = 0;
    int stdin_ = -1;
    uint16_t port_ = 0;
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
        if (scenario.lookupPort) {
            fs::create_directories(work / "cache");
            std::string cache = "C:" + (work / "cache").string();
            std::replace(cache.begin(), cache.end(), '/', '\\');
            const std::string server = "127.0.0.1";
            const LONG port = scenario.lookupPort, http = 0;
            IniWrite(hini, SK_CDDB_SERVER.app, SK_CDDB_SERVER.key, server.c_str(), ULONG(server.size() + 1));
            IniWrite(hini, SK_CDDB_PORT.app, SK_CDDB_PORT.key, &port, sizeof port);
            IniWrite(hini, SK_CDDB_USEHTTP.app, SK_CDDB_USEHTTP.key, &http, sizeof http);
            IniWrite(hini, SK_CDDB_DIRECTORY.app, SK_CDDB_DIRECTORY.key, cache.c_str(),
                     ULONG(cache.size() + 1));
        }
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

    // Both ends close at the exec; the probe keeps only its copy of the
    // write end, whichever descriptors the pipe got (the read end may be
    // the probe's number itself).
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kReportFd);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string selfText = self.string();
    std::string probe = scenario.toNotebook   ? "--probe-notebook"
                        : scenario.lookupPort ? "--probe-lookup"
                                              : "--probe";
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
    const char end = scenario.toNotebook ? 'n' : scenario.lookupPort ? 't' : 'r';
    char what = 0;
    double lookupFrom = 0;
    while (::read(pipeFds[0], &what, 1) == 1) {
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (what == 'm') times->toMain = ms;
        if (what == 'l') lookupFrom = ms;
        if (what == end) {
            times->toEnd = ms;
            times->lookupMs = ms - lookupFrom;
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
             int runs, const char* what, double* toMain, double* toEnd, double* lookup = nullptr) {
    std::vector<double> ends, mains, lookups;
    for (int i = 0; i < runs; ++i) {
        RunTimes t{};
        if (!RunOnce(self, demo, work, scenario, &t)) {
            std::fprintf(stderr, "startup_bench: run %d did not reach %s\n", i + 1, what);
            return false;
        }
        if (scenario.lookupPort)
            std::fprintf(stderr, "lookup run %d: %.1f ms\n", i + 1, t.lookupMs);
        else
            std::fprintf(stderr, "start-up run %d: %.1f ms to %s (%.1f ms to main)\n", i + 1, t.toEnd, what,
                         t.toMain);
        ends.push_back(t.toEnd);
        mains.push_back(t.toMain);
        lookups.push_back(t.lookupMs);
    }
    *toMain = Median(mains);
    *toEnd = Median(ends);
    if (lookup) *lookup = Median(lookups);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0) return Probe();
    if (argc > 1 && std::strcmp(argv[1], "--probe-notebook") == 0) return ProbeNotebook();
    if (argc > 1 && std::strcmp(argv[1], "--probe-lookup") == 0) return ProbeLookup();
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
    const double listed0 = listed;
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

    // The lookup: the server knows the demo disc by the id the CD-ROM
    // module gives it.
    uint32_t discId = 0;
    if (!os2::cdrom::ConfigureDrives("image:" + demo.string()).empty() || _CduInit() != 0 ||
        _CduReadTOC(0, &discId) != 0) {
        std::fprintf(stderr, "startup_bench: cannot read the demo disc\n");
        return 1;
    }
    const int tracks = int(CduState.trackCount);
    _CduTerminate();
    double lookup = 0;
    {
        CddbServer server(self.parent_path().parent_path() / "work" / "cddb", discId, tracks);
        if (server.Port() == 0) {
            std::fprintf(stderr, "startup_bench: the CDDB test server did not start\n");
            return 1;
        }
        if (!Measure(self, demo, work, {false, 0, server.Port()}, runs, "the lookup", &toMain, &listed,
                     &lookup))
            return 1;
    }
    std::fprintf(stderr, "lookup: %.1f ms (median)\n", lookup);
    std::printf("startup_ms %.0f\n", listed0);
    std::printf("lookup_ms %.0f\n", lookup);
    std::printf("profile_100k_ms %.1f\n", large / small);
    return 0;
}
