// What the fuzz targets share: a client made as CddbCreate makes it but
// without reading the profile (a fuzz run must not create RIPWELL.INI where
// it runs), and no trace; and the world a lookup needs to reach the cache:
// a disc in drive E: (an image written once per process) and a cache
// directory of the process's own, emptied before every input.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "cddb/cddbclient.h"
#include "cdrom/cdutils.h"
#include "common/eafuncs.h"
#include "kernel/clock.h"
#include "mkdisc/disc_writer.h"
#include "os2/dosfile.h"

namespace fuzzworld {

namespace fs = std::filesystem;

struct World {
    fs::path dir;          // the process's own directory
    fs::path cache;        // the cache directory, Linux path
    std::string cacheOs2;  // the same as the program names it
};

inline World& TheWorld() {
    static World world;
    return world;
}

inline void RemoveWorld() {
    std::error_code ec;
    if (!TheWorld().dir.empty()) fs::remove_all(TheWorld().dir, ec);
}

// Once per process: the disc and the cache directory, beside the
// executable (extended attributes need a file system that keeps them, as
// the build directory's does), removed when the process ends.
inline void MakeWorld(const char* name) {
    World& w = TheWorld();
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path base = ec ? fs::temp_directory_path() : exe.parent_path().parent_path() / "fuzz-work";
    w.dir = base / (std::string(name) + "-" + std::to_string(::getpid()));
    w.cache = w.dir / "cache";
    fs::create_directories(w.cache);
    std::atexit(RemoveWorld);
    discwriter::DiscSpec spec;
    for (uint32_t frames : {300u, 450u, 600u}) spec.tracks.push_back(discwriter::PatternTrack(frames));
    std::string err;
    if (!discwriter::WriteDisc((w.dir / "disc.cue").string(), spec, &err)) {
        std::fprintf(stderr, "fuzz: no disc: %s\n", err.c_str());
        std::abort();
    }
    ::setenv("OS2_CDROM", ("image:" + (w.dir / "disc.cue").string()).c_str(), 1);
    if (_CduInit() != 0) std::abort();
    // The drive's preparation waits for its tray to settle (a fifth of a
    // second of the platform's clock, at every lookup of the cache): on a
    // virtual clock that a thread of its own moves on, such waits end at
    // once and every input runs in what its own code takes.
    os2::kernel::ClockUseVirtual();
    std::thread([] {
        for (;;) {
            os2::kernel::ClockAdvanceMs(1000);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }).detach();
    w.cacheOs2 = "C:" + w.cache.string();
    for (char& c : w.cacheOs2)
        if (c == '/') c = '\\';
}

// Every input starts from an empty cache.
inline void EmptyCache() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(TheWorld().cache, ec)) fs::remove_all(entry.path(), ec);
}

// The cache file of a disc id, Linux path.
inline fs::path CacheFile(ULONG discId) {
    char name[9];
    std::snprintf(name, sizeof name, "%8x", static_cast<unsigned>(discId));
    return TheWorld().cache / name;
}

// Puts text into the cache file of a disc id with the category attribute.
inline void PlantCacheFile(ULONG discId, const std::string& text, const std::string& category) {
    fs::path file = CacheFile(discId);
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::string os2 = TheWorld().cacheOs2 + "\\" + file.filename().string();
    HFILE handle = 0;
    ULONG action = 0;
    if (DosOpen(os2.c_str(), &handle, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr) == NO_ERROR) {
        EaWriteAscii(handle, CDDB_CATEGORY_EA, category.c_str());
        DosClose(handle);
    }
}

}  // namespace fuzzworld

inline CddbClient* FuzzClient() {
    SockTraceFile = nullptr;
    auto* client = static_cast<CddbClient*>(std::malloc(sizeof(CddbClient)));
    std::memset(static_cast<void*>(client), 0, sizeof *client);
    SockCreate(client);
    client->cacheDirFixed = 1;
    return client;
}

// A client whose cache is the world's.
inline CddbClient* FuzzCachingClient() {
    CddbClient* client = FuzzClient();
    std::snprintf(client->cacheDir, sizeof client->cacheDir, "%s", fuzzworld::TheWorld().cacheOs2.c_str());
    return client;
}

// The user takes the last line the chooser showed.
inline void FuzzChooser(CddbClient* client) {
    char line[CDDB_MATCHLINE_SIZE];
    while (CddbReadListLine(client, line, sizeof line))
        std::memcpy(client->matchLine, line, std::strlen(line) + 1);
}
