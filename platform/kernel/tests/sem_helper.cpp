// A second process for the named-semaphore tests: creates the semaphore
// named on the command line, prints the result, and with "hold" keeps it
// until it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "os2/dossem.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    HEV h = 0;
    APIRET rc = DosCreateEventSem(argv[1], &h, 0, FALSE);
    std::printf("%u\n", static_cast<unsigned>(rc));
    std::fflush(stdout);
    if (argc > 2 && std::strcmp(argv[2], "hold") == 0) {
        for (;;) ::pause();
    }
    return 0;
}
