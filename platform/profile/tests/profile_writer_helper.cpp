// Another process writing a profile, for the profile tests: opens the
// profile named (an OS/2 path) once, writes the keys 0 .. count-1 of the
// application named, each holding its own number as text, closes it and
// exits 0 when every write succeeded.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "os2/prf.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    HINI h = PrfOpenProfile(0, argv[1]);
    if (h == 0) return 3;
    int count = std::atoi(argv[3]);
    int failed = 0;
    for (int k = 0; k < count; ++k) {
        std::string key = std::to_string(k);
        if (!PrfWriteProfileString(h, argv[2], key.c_str(), key.c_str())) ++failed;
    }
    PrfCloseProfile(h);
    return failed == 0 ? 0 : 1;
}
