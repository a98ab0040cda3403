// How long PrfOpenProfile takes on large profiles. Run it by hand on a
// release build:
//   build/gcc/bin/profile_open_bench [keys...]   (default 40000 160000)
// For each count it writes three profiles of that many keys (one
// application holding them all, one application per key, and the square
// root of the count of applications with as many keys each) and prints for
// each, in milliseconds, the best of three opens that read and check the
// whole file (each after the file's modification time moved, as another
// writer's change would move it) and the best of three opens of the file
// unchanged since, which only look at it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/paths.h"
#include "os2/prf.h"
#include "profile/profile_format.h"

namespace {

namespace fs = std::filesystem;
using os2::profile::ProfileData;

ProfileData Make(size_t apps, size_t keysPerApp) {
    ProfileData data;
    const std::vector<uint8_t> value = {'v', 'a', 'l', 'u', 'e', 0};
    data.apps.reserve(apps);
    for (size_t a = 0; a < apps; ++a) {
        os2::profile::ProfileApp app{"Application " + std::to_string(a), {}};
        app.keys.reserve(keysPerApp);
        for (size_t k = 0; k < keysPerApp; ++k) app.keys.push_back({"Key " + std::to_string(k), value});
        data.apps.push_back(std::move(app));
    }
    return data;
}

// With changed, the file looks changed before each open.
double BestOpenMs(const fs::path& file, bool changed) {
    const std::string os2 = os2::kernel::MapPathFromLinux(fs::absolute(file).string()).value();
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        if (changed) {
            struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000 + run, 0}};
            ::utimensat(AT_FDCWD, file.c_str(), times, 0);
        }
        auto start = std::chrono::steady_clock::now();
        HINI h = PrfOpenProfile(0, os2.c_str());
        auto end = std::chrono::steady_clock::now();
        if (h == 0) {
            std::fprintf(stderr, "cannot open %s\n", file.c_str());
            std::exit(1);
        }
        PrfCloseProfile(h);
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<size_t> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::strtoul(argv[i], nullptr, 10));
    if (counts.empty()) counts = {40000, 160000};
    fs::path dir = fs::temp_directory_path() / ("profile_open_bench." + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::printf("%10s %10s %16s %16s %16s\n", "keys", "open", "1 app (ms)", "1 key/app (ms)",
                "sqrt x sqrt (ms)");
    for (size_t n : counts) {
        const size_t root = std::max<size_t>(1, static_cast<size_t>(std::sqrt(static_cast<double>(n))));
        const ProfileData shapes[] = {Make(1, n), Make(n, 1), Make(root, n / root)};
        double read[3];
        double unchanged[3];
        for (int s = 0; s < 3; ++s) {
            auto bytes = os2::profile::SerializeProfile(shapes[s]);
            fs::path file = dir / ("BENCH" + std::to_string(s) + ".INI");
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()),
                       static_cast<std::streamsize>(bytes->size()));
            read[s] = BestOpenMs(file, true);
            unchanged[s] = BestOpenMs(file, false);
        }
        std::printf("%10zu %10s %16.1f %16.1f %16.1f\n", n, "read", read[0], read[1], read[2]);
        std::printf("%10s %10s %16.3f %16.3f %16.3f\n", "", "unchanged", unchanged[0], unchanged[1],
                    unchanged[2]);
    }
    fs::remove_all(dir);
    return 0;
}
