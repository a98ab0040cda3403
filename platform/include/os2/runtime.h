// The runtime library's services that take OS/2 paths or start threads.
// The program uses these in place of the C library's own, so that every
// path it names goes through the platform's drive-letter mapping.
#pragma once

#include <cstdio>

#include "os2/types.h"

// Starts a thread running start(arg) with a stack of at least stackSize
// bytes. Returns the thread id for DosWaitThread (2, 3, ...; 1 is the
// process's first thread), or -1 on failure. The stack argument is
// ignored (as on OS/2, where it was obsolete).
int _beginthread(void (*start)(void*), void* stack, unsigned stackSize, void* arg);
// Ends the calling thread.
[[noreturn]] void _endthread();

// fopen with an OS/2 path. For reading, a directory is refused and the
// open never waits for a FIFO's writer. An "f" in a mode for reading
// ("rf", "rbf") asks for the file itself: a regular file, never reached
// through a symbolic link at the last part of the path, never a FIFO,
// socket or device (errno ELOOP for a link, EACCES for the others). What
// a user may keep behind a link elsewhere (a directory on the path, a
// file named without "f") opens as before.
FILE* Os2Fopen(const char* os2Path, const char* mode);
// getenv with the value converted to the process code page.
const char* Os2Getenv(const char* name);
