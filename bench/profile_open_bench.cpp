// How long PrfOpenProfile takes on large profiles. Run it by hand on a
// release build:
//   build/gcc/bin/profile_open_bench [keys...]   (default 40000 160000)
// For each count it writes three profiles of that many keys (one
// application holding them all, one application per key, and the square
// root of the count of applications with as many keys each) and prints the
// best of three opens of each, in milliseconds. Every open reads and checks
// the whole file: no handle stays open between them.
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

double BestOpenMs(const fs::path& file) {
    const std::string os2 = os2::kernel::MapPathFromLinux(fs::absolute(file).string()).value();
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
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
    std::printf("%10s %14s %14s %14s\n", "keys", "1 app (ms)", "1 key/app (ms)", "sqrt x sqrt (ms)");
    for (size_t n : counts) {
        const size_t root = std::max<size_t>(1, static_cast<size_t>(std::sqrt(static_cast<double>(n))));
        const ProfileData shapes[] = {Make(1, n), Make(n, 1), Make(root, n / root)};
        double ms[3];
        for (int s = 0; s < 3; ++s) {
            auto bytes = os2::profile::SerializeProfile(shapes[s]);
            fs::path file = dir / ("BENCH" + std::to_string(s) + ".INI");
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()),
                       static_cast<std::streamsize>(bytes->size()));
            ms[s] = BestOpenMs(file);
        }
        std::printf("%10zu %14.1f %14.1f %14.1f\n", n, ms[0], ms[1], ms[2]);
    }
    fs::remove_all(dir);
    return 0;
}
