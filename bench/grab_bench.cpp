// The track writer's benchmark: a disc made by mkdisc, written through the
// writer thread to the writing dialog as the program runs them, against
// the plainest ways to do the same work.
//
//   grab_bench WORKDIR PLUGIN.DLL DISC.cue MEMORY.cue [RUNS]
//     wav_vs_copy       DISC as WAV through the engine, against a read/write
//                       copy of the image's bytes to the same directory: the
//                       median of the ratios of RUNS pairs of runs
//     wav_vs_paranoia   DISC as WAV through the engine, against cd-paranoia
//                       -Z reading the same cue sheet into the same
//                       directory (the median of RUNS paired ratios); the
//                       files of both are checked to hold the same PCM
//     mp3_vs_lame       MEMORY as MP3 at 128 kbps CBR through the plug-in,
//                       against the lame command line on the same PCM at the
//                       same settings (joint stereo, -q 5, no Info tag, no
//                       ReplayGain analysis, which the plug-in does not do
//                       either), paired the same way
//     memory_growth_kb  peak resident memory of writing MEMORY's first track
//                       minus that of writing its second, each in a process
//                       of its own, the larger of WAV and MP3
//
// The results go to standard output, one line each; the runs that make
// them go to standard error. MEMORY is a disc of a long and a short track
// (10 minutes and 1 minute).
//
// The encoder runs at the priority the grab itself runs at ("EncClass" 0):
// lame runs at the same, and the machine may be shared, where the idle
// class would measure the other users.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cdrom/cdrom_control.h"
#include "cdrom/cdutils.h"
#include "common/ini.h"
#include "common/settings_keys.h"
#include "os2/dosproc.h"
#include "os2/pmwin.h"
#include "os2/runtime.h"
#include "panelkit/panelkit.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "shell/writedlg.h"
#include "writer/writejob.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Os2Path(const fs::path& p) {
    std::string s = "C:" + fs::absolute(p).string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

void SetString(const SettingKey& k, const std::string& v) {
    HINI h = IniOpen(INI_FILE_NAME);
    IniWrite(h, k.app, k.key, v.c_str(), 0);
    IniClose(h);
}
void SetText(const SettingKey& k, const std::string& v) {
    HINI h = IniOpen(INI_FILE_NAME);
    IniWrite(h, k.app, k.key, v.c_str(), ULONG(v.size() + 1));
    IniClose(h);
}
void SetNumber(const SettingKey& k, LONG v) {
    HINI h = IniOpen(INI_FILE_NAME);
    IniWrite(h, k.app, k.key, &v, sizeof v);
    IniClose(h);
}

// The writing dialog 204 as the program shows it, showing each progress
// report as the program's dialog does; it ends its loop when the track is
// done.
MRESULT BenchDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_WRITE_PROGRESS) {
        auto* progress = static_cast<GrabProgress*>(PVOIDFROMMP(mp1));
        if (progress) WriteDlgShowProgress(hwnd, progress);
        std::free(progress);
        return nullptr;
    }
    if (msg == WM_WRITE_TRACKDONE) {
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

struct Pm {
    HAB hab = 0;
    HMQ hmq = 0;
    HWND sink = 0;
};

Pm StartPm() {
    Pm pm;
    pm.hab = WinInitialize(0);
    pm.hmq = WinCreateMsgQueue(pm.hab, 0);
    ResRegisterProgramResources();
    PanelkitRegisterClasses(pm.hab);
    pm.sink = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, BenchDlgProc, 0, IDD_WRITING, nullptr);
    if (!pm.sink) {
        std::fprintf(stderr, "cannot load the writing dialog\n");
        std::exit(1);
    }
    return pm;
}

// One track through the writer thread, as the writing dialog starts it.
void WriteTrack(const Pm& pm, ULONG track, const std::string& dir, const std::string& name) {
    WriteJobItem item{};
    item.dialog = pm.sink;
    std::snprintf(item.baseName, sizeof item.baseName, "%s", name.c_str());
    item.directory = dir.c_str();
    item.trackIndex = track;
    Id3FillFromSettings(&item.tag, "Bench", "Ripwell", "Bench disc", 2024, 0);
    int tid = _beginthread(WriteJobThread, nullptr, 327680, &item);
    if (tid < 0) {
        std::fprintf(stderr, "cannot start the writer thread\n");
        std::exit(1);
    }
    QMSG q;
    while (WinGetMsg(pm.hab, &q, 0, 0, 0)) WinDispatchMsg(pm.hab, &q);
    TID t = TID(tid);
    DosWaitThread(&t, DCWW_WAIT);
}

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A copy as plain as it gets: read and write in 128 KiB pieces.
void PlainCopy(const fs::path& from, const fs::path& to) {
    int in = ::open(from.c_str(), O_RDONLY);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buf(128 * 1024);
    ssize_t n;
    while ((n = ::read(in, buf.data(), buf.size())) > 0)
        if (::write(out, buf.data(), size_t(n)) != n) break;
    ::close(in);
    ::close(out);
}

// Runs a command in dir (its standard error into errLog, when given) and
// waits for it; its exit code, -1 when it could not run or did not end by
// itself.
int Run(const std::vector<std::string>& argv, const fs::path& dir = {}, const fs::path& errLog = {}) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errLog.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errLog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Clear(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

// User and system time of the process (RUSAGE_SELF) or of its children
// that have been waited for.
double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long PeakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void LoadDisc(const fs::path& cue) {
    if (!os2::cdrom::ConfigureDrives("image:" + cue.string()).empty() || _CduInit() != 0 ||
        _CduReadTOC(0, nullptr) != 0) {
        std::fprintf(stderr, "cannot load %s\n", cue.c_str());
        std::exit(1);
    }
}

// The child of the memory measurement: one track in one format.
int MemoryChild(const fs::path& work, const fs::path& cue, const std::string& format, ULONG track) {
    fs::current_path(work);
    LoadDisc(cue);
    SetString(SK_GENERAL_FORMAT, format);
    Pm pm = StartPm();
    fs::path out = work / ("mem-" + format + "-" + std::to_string(track));
    Clear(out);
    WriteTrack(pm, track, Os2Path(out), "t");
    fs::remove_all(out);
    std::printf("%ld\n", PeakKb());
    return 0;
}

long MeasurePeak(const std::string& self, const fs::path& work, const fs::path& cue,
                 const std::string& format, ULONG track) {
    fs::path result = work / "peak.txt";
    std::string command = "'" + self + "' --memory '" + work.string() + "' '" + cue.string() + "' " + format +
                          " " + std::to_string(track) + " > '" + result.string() + "'";
    if (std::system(command.c_str()) != 0) return -1;
    FILE* f = std::fopen(result.c_str(), "r");
    long kb = -1;
    if (f) {
        if (std::fscanf(f, "%ld", &kb) != 1) kb = -1;
        std::fclose(f);
    }
    return kb;
}

// The PCM of a WAV file: what follows its "data" chunk's header.
std::string PcmOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = bytes.find("data", 12);
    return at == std::string::npos || at + 8 > bytes.size() ? std::string() : bytes.substr(at + 8);
}

// A pair of runs in alternating order (even runs a first, odd runs b
// first), each into an empty directory and after a sync, so that neither
// side pays for the other's files; gives the two times.
template <class A, class B>
std::pair<double, double> Pair(int run, const fs::path& dir, A a, B b) {
    double ta = 0, tb = 0;
    auto time = [&](auto& side, double* t) {
        Clear(dir);
        ::sync();
        auto start = Clock::now();
        side();
        *t = Seconds(start);
    };
    if (run % 2 == 0) {
        time(a, &ta);
        time(b, &tb);
    } else {
        time(b, &tb);
        time(a, &ta);
    }
    return {ta, tb};
}

// The median of the ratios of paired runs.
struct Paired {
    std::vector<double> a, b, ratio;
    void Add(std::pair<double, double> t) {
        a.push_back(t.first);
        b.push_back(t.second);
        ratio.push_back(t.first / t.second);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--memory")
        return MemoryChild(argv[2], argv[3], argv[4], ULONG(std::atoi(argv[5])));
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s WORKDIR PLUGIN.DLL DISC.cue MEMORY.cue [RUNS]\n", argv[0]);
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]);
    const fs::path plugin = fs::absolute(argv[2]);
    const fs::path disc = fs::absolute(argv[3]);
    const fs::path memoryDisc = fs::absolute(argv[4]);
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 5;
    const std::string self = fs::canonical("/proc/self/exe").string();
    fs::create_directories(work);
    fs::current_path(work);
    fs::remove(INI_FILE_NAME);
    SetText(SK_MP3_PLUGIN, Os2Path(plugin));
    SetString(SK_GENERAL_BITRATE, "128");
    SetNumber(SK_ADVANCED_ENCCLASS, 0);
    Pm pm = StartPm();

    const fs::path out = work / "out";
    const fs::path pcm = work / "pcm";
    const std::string os2Out = Os2Path(out);
    auto writeDisc = [&] {
        for (ULONG i = 0; i < CduState.trackCount; ++i)
            WriteTrack(pm, i, os2Out, "track" + std::to_string(i + 1));
    };

    // The whole disc as WAV against a plain copy of the image's bytes, and
    // against cd-paranoia reading the same sheet.
    LoadDisc(disc);
    const ULONG tracks = CduState.trackCount;
    SetString(SK_GENERAL_FORMAT, "WAV");
    fs::path bin;
    for (const auto& e : fs::directory_iterator(disc.parent_path()))
        if (e.path().stem() == disc.stem() && e.path().extension() == ".bin") bin = e.path();
    if (bin.empty()) {
        std::fprintf(stderr, "%s has no image file beside it\n", disc.c_str());
        return 1;
    }
    Paired copy, paranoia;
    bool paranoiaFailed = false;
    for (int r = 0; r < runs; ++r) {
        copy.Add(Pair(r, out, writeDisc, [&] { PlainCopy(bin, out / "disc.bin"); }));
        paranoia.Add(Pair(r + 1, out, writeDisc, [&] {
            if (Run({"cd-paranoia", "-q", "-d", disc.string(), "-Z", "-B"}, out, work / "cd-paranoia.log") !=
                0)
                paranoiaFailed = true;
        }));
        std::fprintf(stderr, "run %d: wav %.3f s, copy %.3f s; wav %.3f s, cd-paranoia %.3f s\n", r + 1,
                     copy.a.back(), copy.b.back(), paranoia.a.back(), paranoia.b.back());
        if (paranoiaFailed) {
            std::fprintf(stderr, "cd-paranoia failed\n");
            return 1;
        }
    }
    // The engine's files must hold the PCM of cd-paranoia's, track by track.
    Clear(out);
    if (Run({"cd-paranoia", "-q", "-d", disc.string(), "-Z", "-B"}, out, work / "cd-paranoia.log") != 0) {
        std::fprintf(stderr, "cd-paranoia failed\n");
        return 1;
    }
    Clear(pcm);
    for (ULONG i = 0; i < tracks; ++i) WriteTrack(pm, i, Os2Path(pcm), "track" + std::to_string(i + 1));
    for (ULONG i = 0; i < tracks; ++i) {
        char theirs[32];
        std::snprintf(theirs, sizeof theirs, "track%02u.cdda.wav", unsigned(i + 1));
        if (PcmOf(pcm / ("track" + std::to_string(i + 1) + ".WAV")) != PcmOf(out / theirs)) {
            std::fprintf(stderr, "track %u: the engine's PCM is not cd-paranoia's\n", unsigned(i + 1));
            return 1;
        }
    }
    std::fprintf(stderr, "%u tracks: the same PCM as cd-paranoia's\n", unsigned(tracks));
    std::fprintf(stderr, "medians: wav %.3f s, copy %.3f s, cd-paranoia %.3f s\n", Median(copy.a),
                 Median(copy.b), Median(paranoia.b));
    fs::remove_all(out);
    fs::remove_all(pcm);
    const double wavVsCopy = Median(copy.ratio);
    const double wavVsParanoia = Median(paranoia.ratio);

    // For a profile of the WAV road alone.
    if (std::getenv("GRAB_BENCH_WAV_ONLY")) {
        std::printf("wav_vs_copy %.2f\n", wavVsCopy);
        std::printf("wav_vs_paranoia %.2f\n", wavVsParanoia);
        return 0;
    }

    // MP3 through the plug-in against the lame command line, on the PCM
    // of the engine's own WAV files.
    LoadDisc(memoryDisc);
    const ULONG mp3Tracks = CduState.trackCount;
    Clear(pcm);
    for (ULONG i = 0; i < mp3Tracks; ++i) WriteTrack(pm, i, Os2Path(pcm), "track" + std::to_string(i + 1));
    SetString(SK_GENERAL_FORMAT, "MP3");
    Paired mp3;
    std::vector<double> mp3Cpu, lameCpu;
    bool lameFailed = false;
    for (int r = 0; r < runs && !lameFailed; ++r) {
        double selfCpu = 0, childCpu = 0;
        mp3.Add(Pair(
            r, out,
            [&] {
                const double cpu = CpuSeconds(RUSAGE_SELF);
                writeDisc();
                selfCpu = CpuSeconds(RUSAGE_SELF) - cpu;
            },
            [&] {
                const double cpu = CpuSeconds(RUSAGE_CHILDREN);
                for (ULONG i = 0; i < mp3Tracks; ++i) {
                    std::string n = "track" + std::to_string(i + 1);
                    if (Run({"lame", "--silent", "--noreplaygain", "-b", "128", "-m", "j", "-q", "5", "-t",
                             (pcm / (n + ".WAV")).string(), (out / (n + ".lame.mp3")).string()}) != 0)
                        lameFailed = true;
                }
                childCpu = CpuSeconds(RUSAGE_CHILDREN) - cpu;
            }));
        mp3Cpu.push_back(selfCpu);
        lameCpu.push_back(childCpu);
        std::fprintf(stderr, "run %d: mp3 %.3f s (cpu %.3f s), lame %.3f s (cpu %.3f s)\n", r + 1,
                     mp3.a.back(), mp3Cpu.back(), mp3.b.back(), lameCpu.back());
    }
    if (lameFailed) {
        std::fprintf(stderr, "lame failed\n");
        return 1;
    }
    std::fprintf(stderr, "mp3 in processor time: %.2f x lame\n", Median(mp3Cpu) / Median(lameCpu));
    fs::remove_all(out);
    fs::remove_all(pcm);

    // Peak memory of the long track against the short one.
    long growth = LONG_MIN;
    for (const char* format : {"WAV", "MP3"}) {
        long longKb = MeasurePeak(self, work, memoryDisc, format, 0);
        long shortKb = MeasurePeak(self, work, memoryDisc, format, 1);
        if (longKb < 0 || shortKb < 0) {
            std::fprintf(stderr, "the memory run failed\n");
            return 1;
        }
        std::fprintf(stderr, "%s: peak %ld KB (long track), %ld KB (short track)\n", format, longKb, shortKb);
        growth = std::max(growth, longKb - shortKb);
    }

    std::printf("wav_vs_copy %.2f\n", wavVsCopy);
    std::printf("wav_vs_paranoia %.2f\n", wavVsParanoia);
    std::printf("mp3_vs_lame %.2f\n", Median(mp3.ratio));
    std::printf("memory_growth_kb %ld\n", growth);
    return 0;
}
