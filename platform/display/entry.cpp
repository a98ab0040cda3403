// The process entry of a program of this platform. The program's own
// source keeps its function named main; its executable is linked with
// --wrap=main (ripwell_program() in cmake/Ripwell.cmake), so that the C
// runtime's call of main comes here and the program's main is reached as
// __real_main, on a thread of its own (display/process.cpp). It is linked
// with --wrap=exit as well: a program thread's exit() takes the display
// down before the process's exit handlers run.
#include "display/display.h"

extern "C" int __real_main(int argc, char** argv, char** envp);

extern "C" int __wrap_main(int argc, char** argv, char** envp) {
    return os2::display::RunProgram(&__real_main, argc, argv, envp);
}

extern "C" [[noreturn]] void __real_exit(int status);

extern "C" [[noreturn]] void __wrap_exit(int status) {
    os2::display::BeforeExit();
    __real_exit(status);
}
