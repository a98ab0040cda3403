// Another process writing a profile, for the profile tests:
//   profile_writer_helper PROFILE APP COUNT [HOW]
// writes the keys 0 .. count-1 of the application named in the profile
// named (an OS/2 path), each holding its own number as text, and ends as
// HOW says:
//   close           (the default) through one handle, closed at the end;
//                   exits 0 when every write and the close succeeded
//   handle-per-key  each key through a handle of its own, opened and closed
//                   around its write, as the program does; exits 0 likewise
//   exit            calls exit(0) with the handle still open
//   return          returns 0 from main with the handle still open
//   hold            writes one byte on standard output with the handle still
//                   open and waits for the end of standard input, then ends
//                   through _exit(0) without closing it (the test kills it
//                   before)
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "os2/prf.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return 2;
    const std::string how = argc == 5 ? argv[4] : "close";
    if (how != "close" && how != "handle-per-key" && how != "exit" && how != "return" && how != "hold")
        return 2;
    const bool perKey = how == "handle-per-key";
    int count = std::atoi(argv[3]);
    int failed = 0;
    HINI h = perKey ? 0 : PrfOpenProfile(0, argv[1]);
    if (!perKey && h == 0) return 3;
    for (int k = 0; k < count; ++k) {
        std::string key = std::to_string(k);
        if (perKey) h = PrfOpenProfile(0, argv[1]);
        if (!PrfWriteProfileString(h, argv[2], key.c_str(), key.c_str())) ++failed;
        if (perKey && !PrfCloseProfile(h)) ++failed;
    }
    if (how == "exit") std::exit(0);
    if (how == "return") return 0;
    if (how == "hold") {
        char byte = 'w';
        if (::write(STDOUT_FILENO, &byte, 1) != 1) _exit(4);
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
        _exit(0);
    }
    if (!perKey && !PrfCloseProfile(h)) ++failed;
    return failed == 0 ? 0 : 1;
}
