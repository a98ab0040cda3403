// Profile access: every setting lives in RIPWELL.INI (settings_keys.h).
//
// Each access opens the profile, reads or writes a few values and closes
// it again; nothing is cached, and several threads may hold handles at
// once. A handle of 0 (a failed open) is never passed to the platform:
// reads then find every value missing and writes do nothing.
#pragma once

#include <atomic>

#include "os2/types.h"

// The profile of that name, or 0 when it cannot be opened. A profile that
// does not exist yet is created, as the system's profiles are.
HINI IniOpen(const char* fileName);
// Whether the profile of that name exists (a reader that must not create
// one asks first).
BOOL IniExists(const char* fileName);
// Text flag set: reads a text into buffer (size counts the NUL; a longer
// value is cut) and returns its length, 0 when missing or empty, -1 when
// the platform's query fails. Text flag clear: reads exactly size bytes
// and returns size, or 0 (buffer untouched) when the key is missing or
// stored with another size.
LONG IniRead(HINI hini, const char* app, const char* key, void* buffer, ULONG size, BOOL isText);
// length > 0 writes that many bytes; length 0 writes data as a profile
// string, and deletes the key when data is none or the empty text.
BOOL IniWrite(HINI hini, const char* app, const char* key, const void* data, ULONG length);
BOOL IniClose(HINI hini);
// The stored size in bytes, 0 when missing.
ULONG IniQuerySize(HINI hini, const char* app, const char* key);
// General/"CD-ROM" of the named profile, 0 when missing. A stored -1 (no
// selection on the page) comes back as 0xFFFFFFFF, which no drive list
// accepts.
ULONG IniGetSelectedDrive(const char* fileName);
// Stores "state", "x", "y", "cx", "cy" of the window under app; for a
// minimised or maximised window the position it is restored to. 1 when
// written, 0 when the profile or the window's position cannot be had.
ULONG IniSaveWindowPos(HWND hwnd, const char* fileName, const char* app);
// Sets the window to the five stored values (SWP_SHOW added when show is
// set). 1 when all five were present, else 0 and the window is untouched.
ULONG IniRestoreWindowPos(HWND hwnd, const char* fileName, const char* app, BOOL show);
// Tells the user, once in the process's life, that the profile cannot be
// read and settings will not be kept (a message box owned by owner). The
// program then runs on the defaults; every caller that finds the profile
// unreadable where the user expects a setting to be kept calls it.
void IniTellUnreadable(HWND owner);
// Set once the box has been shown.
extern std::atomic<ULONG> IniUnreadableTold;

// The text of that box.
inline constexpr char INI_UNREADABLE_TEXT[] = "Can not read RIPWELL.INI!\nSettings will not be kept.";
