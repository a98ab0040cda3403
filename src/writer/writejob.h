// The writer thread: writes the track of one job item of the writing
// dialog and tells the dialog when it is done.
//
// The dialog starts one thread per item, one after the other, and frees an
// item only after its thread has ended. The thread posts:
//   WM_WRITE_PROGRESS  mp1: a heap copy of the engine's GrabProgress, made
//                      with malloc; the receiver frees it with free
//                      (before every burst and once at the end); mp2 0.
//   WM_WRITE_TRACKDONE mp1: the grab's result (0: the whole track is in its
//                      file; 311 for an output type that is none of the
//                      three; 318 when the disc in the drive is not the
//                      listed one, after which the dialog starts no further
//                      track); mp2 0. In every case, as the thread's last act.
#pragma once

#include "os2/pmwin.h"
#include "os2/types.h"
#include "writer/grab.h"
#include "writer/id3tag.h"
#include "writer/namepattern.h"

inline constexpr ULONG WM_WRITE_PROGRESS = WM_USER + 1;
inline constexpr ULONG WM_WRITE_TRACKDONE = WM_USER + 2;

// One track to write, allocated and linked by the writing dialog in
// container order. The thread reads it and writes nothing in it.
struct WriteJobItem {
    HWND dialog;                      // receives the thread's messages
    char baseName[NAME_BUFFER_SIZE];  // the file's name without directory and extension
    const char* directory;            // the write request's directory (not a copy)
    const char* format;               // the output type the window shows ("WAV", "RAW", "MP3"), or none
    const char* bitrate;              // the bitrate it shows ("128", "VBR"), or none
    ULONG trackIndex;                 // 0-based position among all records of the track list
    Id3Tag tag;                       // filled for every item; only MP3 files get it
    WriteJobItem* next;
};

// The thread's start routine; its argument is a WriteJobItem. It writes
// the output type and bitrate the item carries, the window's (the profile
// holds them too, but may not be readable or writable); an item without
// them takes "General"/"Format" and "Bitrate". The drive is the profile's.
void WriteJobThread(void* item);

// Posts a heap copy of the progress to the dialog; 0.
LONG WriteProgressCallback(HWND dialog, const GrabProgress* progress);
