// The disc rescan: the rescan thread reads the table of contents of the
// chosen drive and posts the track data to the main window, which fills
// the track container from it.
//
// The PM thread that starts a rescan waits (without dispatching) until the
// thread has ended, so only one rescan exists at a time and the track list
// fills when the main window next dispatches WM_TRACKLIST_READY.
#pragma once

#include "cdrom/cdutils.h"
#include "os2/pmwin.h"
#include "os2/types.h"

// mp1: the TrackInfoArray (the receiver owns it from then on); mp2: the
// drive index.
inline constexpr ULONG WM_TRACKLIST_READY = WM_USER + 5;

inline constexpr ULONG RESCAN_STACK_SIZE = 163840;

// The one request of the rescan thread, filled anew by every rescan.
struct RescanRequest {
    HWND client;   // receives WM_TRACKLIST_READY
    ULONG drive;   // index into the CD-ROM module's drive list
    ULONG discId;  // written by the thread's table-of-contents read; kept when that fails
    HEV done;      // posted by the thread as its last act
};
extern RescanRequest TrackRescanRequest;

// One heap block (std::malloc): its size in bytes (the count word
// included), then one heap CdTrackInfo per track in disc order.
struct TrackInfoArray {
    ULONG byteCount;  // 4 + 4 x n on the 32-bit system: here the header and n pointers
    CdTrackInfo* tracks[1];
};
// The block's size for n tracks, and the n a block's size gives.
ULONG TrackInfoArraySize(ULONG count);
ULONG TrackInfoArrayCount(const TrackInfoArray* array);

// Rescans the disc for the main client window and stores the disc id in
// *discId when the thread has ended; the result of closing the semaphore.
ULONG TrackListRescan(HWND client, ULONG* discId);
// The rescan thread's start routine; its argument is a RescanRequest.
void TrackListRescanThread(void* request);
// Creates one record per track of the array in the container and frees the
// array; 0. The drive is not used.
ULONG TrackListFill(HWND container, ULONG drive, TrackInfoArray* array);
// Frees every track record of the array, then the array; 0.
ULONG TrackListFreeInfoArray(TrackInfoArray* array);
