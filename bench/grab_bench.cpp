// The track writer's benchmark: one generated disc of 11 minutes (a
// 10-minute and a 1-minute track), written through the writer thread as
// the writing dialog runs it, against the plainest ways to do the same
// work.
//
//   grab_bench WORKDIR PLUGIN.DLL [RUNS]
//     wav_vs_copy       the whole disc as WAV through the engine, against a
//                       read/write copy of the image's bytes to the same
//                       directory (medians of RUNS runs, interleaved)
//                       Each grab includes the CD-ROM module's 200 ms wait
//                       after it closes the tray; standard error also gives
//                       the ratios without it.
//     mp3_vs_lame       the whole disc as MP3 at 128 kbps CBR through the
//                       plug-in, against the lame command line on the same
//                       PCM at the same settings (joint stereo, -q 5, no
//                       Info tag, no ReplayGain analysis, which the plug-in
//                       does not do either)
//     memory_growth_kb  peak resident memory of writing the long track
//                       minus that of writing the short one, each in a
//                       process of its own, the larger of WAV and MP3
//
// The three results go to standard output, one line each; the runs that
// make them go to standard error.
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
#include <string>
#include <vector>

#include "cdrom/cdutils.h"
#include "common/ini.h"
#include "common/settings_keys.h"
#include "os2/dosproc.h"
#include "os2/pmwin.h"
#include "os2/runtime.h"
#include "os2test/cdrom_control.h"
#include "os2test/disc_writer.h"
#include "writer/writejob.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kLongFrames = 10 * 60 * 75;
constexpr uint32_t kShortFrames = 60 * 75;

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

// The writing dialog as far as the writer thread needs one: it frees the
// progress copies and ends its loop when the track is done.
MRESULT SinkProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_WRITE_PROGRESS) {
        std::free(mp1);
        return nullptr;
    }
    if (msg == WM_WRITE_TRACKDONE) {
        WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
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
    WinRegisterClass(pm.hab, "BenchSink", SinkProc, 0, 0);
    pm.sink =
        WinCreateWindow(HWND_DESKTOP, "BenchSink", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 204, nullptr, nullptr);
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

int Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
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
int MemoryChild(const fs::path& work, const std::string& format, ULONG track) {
    fs::current_path(work);
    LoadDisc(work / "disc.cue");
    SetString(SK_GENERAL_FORMAT, format);
    Pm pm = StartPm();
    fs::path out = work / ("mem-" + format + "-" + std::to_string(track));
    Clear(out);
    WriteTrack(pm, track, Os2Path(out), "t");
    fs::remove_all(out);
    std::printf("%ld\n", PeakKb());
    return 0;
}

long MeasurePeak(const std::string& self, const fs::path& work, const std::string& format, ULONG track) {
    fs::path result = work / "peak.txt";
    std::string command = "'" + self + "' --memory '" + work.string() + "' " + format + " " +
                          std::to_string(track) + " > '" + result.string() + "'";
    if (std::system(command.c_str()) != 0) return -1;
    FILE* f = std::fopen(result.c_str(), "r");
    long kb = -1;
    if (f) {
        if (std::fscanf(f, "%ld", &kb) != 1) kb = -1;
        std::fclose(f);
    }
    return kb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--memory")
        return MemoryChild(argv[2], argv[3], ULONG(std::atoi(argv[4])));
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WORKDIR PLUGIN.DLL [RUNS]\n", argv[0]);
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]);
    const fs::path plugin = fs::absolute(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::string self = fs::canonical("/proc/self/exe").string();
    fs::create_directories(work);
    fs::current_path(work);
    fs::remove(INI_FILE_NAME);

    // The disc: a 10-minute and a 1-minute track of tones.
    discwriter::DiscSpec disc;
    discwriter::TrackSpec t;
    t.kind = discwriter::SourceKind::Tone;
    t.frames = kLongFrames;
    t.hz = 440;
    disc.tracks.push_back(t);
    t.frames = kShortFrames;
    t.hz = 659.25;
    disc.tracks.push_back(t);
    std::string err;
    if (!discwriter::WriteDisc((work / "disc.cue").string(), disc, &err)) {
        std::fprintf(stderr, "cannot make the disc: %s\n", err.c_str());
        return 1;
    }
    LoadDisc(work / "disc.cue");
    SetText(SK_MP3_PLUGIN, Os2Path(plugin));
    SetString(SK_GENERAL_BITRATE, "128");
    SetNumber(SK_ADVANCED_ENCCLASS, 0);
    Pm pm = StartPm();

    const fs::path out = work / "out";
    const fs::path pcm = work / "pcm";
    const std::string os2Out = Os2Path(out);
    const ULONG tracks = CduState.trackCount;

    // WAV against a plain copy of the image's bytes.
    SetString(SK_GENERAL_FORMAT, "WAV");
    std::vector<double> copy, wav;
    auto timeCopy = [&] {
        Clear(out);
        ::sync();
        auto start = Clock::now();
        PlainCopy(work / "disc.bin", out / "disc.bin");
        copy.push_back(Seconds(start));
    };
    auto timeWav = [&] {
        Clear(out);
        ::sync();
        auto start = Clock::now();
        for (ULONG i = 0; i < tracks; ++i) WriteTrack(pm, i, os2Out, "track" + std::to_string(i + 1));
        wav.push_back(Seconds(start));
    };
    // Each run starts from a clean page cache (nothing left to write back
    // from the run before), and the order alternates, so neither side
    // pays for the other's writes.
    for (int r = 0; r < runs; ++r) {
        if (r % 2 == 0) {
            timeCopy();
            timeWav();
        } else {
            timeWav();
            timeCopy();
        }
        std::fprintf(stderr, "run %d: copy %.3f s, wav %.3f s\n", r + 1, copy.back(), wav.back());
    }
    const double settle = 0.2 * tracks;
    std::fprintf(stderr, "wav without the tray waits: %.2f x the copy\n",
                 (Median(wav) - settle) / Median(copy));

    // The engine's WAV files are the PCM that lame gets.
    Clear(out);
    for (ULONG i = 0; i < tracks; ++i) WriteTrack(pm, i, os2Out, "track" + std::to_string(i + 1));
    Clear(pcm);
    for (ULONG i = 0; i < tracks; ++i) {
        std::string name = "track" + std::to_string(i + 1) + ".WAV";
        fs::rename(out / name, pcm / name);
    }

    // For a profile of the WAV road alone.
    if (std::getenv("GRAB_BENCH_WAV_ONLY")) {
        std::printf("wav_vs_copy %.2f\n", Median(wav) / Median(copy));
        return 0;
    }

    // MP3 through the plug-in against the lame command line.
    SetString(SK_GENERAL_FORMAT, "MP3");
    std::vector<double> mp3, lame, mp3Cpu, lameCpu;
    bool lameFailed = false;
    auto timeMp3 = [&] {
        Clear(out);
        ::sync();
        const double cpu = CpuSeconds(RUSAGE_SELF);
        auto start = Clock::now();
        for (ULONG i = 0; i < tracks; ++i) WriteTrack(pm, i, os2Out, "track" + std::to_string(i + 1));
        mp3.push_back(Seconds(start));
        mp3Cpu.push_back(CpuSeconds(RUSAGE_SELF) - cpu);
    };
    auto timeLame = [&] {
        Clear(out);
        ::sync();
        const double cpu = CpuSeconds(RUSAGE_CHILDREN);
        auto start = Clock::now();
        for (ULONG i = 0; i < tracks; ++i) {
            std::string n = "track" + std::to_string(i + 1);
            if (Run({"lame", "--silent", "--noreplaygain", "-b", "128", "-m", "j", "-q", "5", "-t",
                     (pcm / (n + ".WAV")).string(), (out / (n + ".lame.mp3")).string()}) != 0)
                lameFailed = true;
        }
        lame.push_back(Seconds(start));
        lameCpu.push_back(CpuSeconds(RUSAGE_CHILDREN) - cpu);
    };
    for (int r = 0; r < runs && !lameFailed; ++r) {
        if (r % 2 == 0) {
            timeMp3();
            timeLame();
        } else {
            timeLame();
            timeMp3();
        }
        std::fprintf(stderr, "run %d: mp3 %.3f s (cpu %.3f s), lame %.3f s (cpu %.3f s)\n", r + 1, mp3.back(),
                     mp3Cpu.back(), lame.back(), lameCpu.back());
    }
    if (lameFailed) {
        std::fprintf(stderr, "lame failed\n");
        return 1;
    }
    std::fprintf(stderr, "mp3 in processor time: %.2f x lame\n", Median(mp3Cpu) / Median(lameCpu));
    std::fprintf(stderr, "mp3 without the tray waits: %.2f x lame\n", (Median(mp3) - settle) / Median(lame));
    fs::remove_all(out);
    fs::remove_all(pcm);

    // Peak memory of the long track against the short one.
    long growth = LONG_MIN;
    for (const char* format : {"WAV", "MP3"}) {
        long longKb = MeasurePeak(self, work, format, 0);
        long shortKb = MeasurePeak(self, work, format, 1);
        if (longKb < 0 || shortKb < 0) {
            std::fprintf(stderr, "the memory run failed\n");
            return 1;
        }
        std::fprintf(stderr, "%s: peak %ld KB (10 min), %ld KB (1 min)\n", format, longKb, shortKb);
        growth = std::max(growth, longKb - shortKb);
    }

    std::printf("wav_vs_copy %.2f\n", Median(wav) / Median(copy));
    std::printf("mp3_vs_lame %.2f\n", Median(mp3) / Median(lame));
    std::printf("memory_growth_kb %ld\n", growth);
    return 0;
}
