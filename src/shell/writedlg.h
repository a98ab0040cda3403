// The write start and the writing dialog 204 "Writing track".
//
// A write command fills the one write request from the main window and the
// profile and runs the dialog modally; the dialog makes one job item per
// track to write and runs one writer thread per item, one after the other,
// showing the progress the writer posts, until the last track is done or
// the user cancels.
//
// Cancel stops the writing at once: the abort flag is set when the command
// arrives, no further track is started, and the dialog waits for the
// running writer to report its end before it waits for the thread, so the
// writer's own boxes (the overwrite question, a read error) stay usable
// meanwhile.
#pragma once

#include "common/settings_keys.h"
#include "os2/pmwin.h"
#include "os2/types.h"
#include "shell/trackcnr.h"
#include "writer/namepattern.h"
#include "writer/writejob.h"

// The one write request, filled by WriteStart or by drop rendering and
// handed to the dialog as its creation data.
struct WriteRequest {
    PTRACKRECORD firstRecord;  // the one record to write, or the container's first
    char directory[NAME_BUFFER_SIZE];
    char discTitle[NAME_BUFFER_SIZE];
    char artist[NAME_BUFFER_SIZE];
    ULONG discId;
    LONG genre;                      // index into the genre list, -1 for none
    LONG year;                       // 0 for none
    ULONG singleTrack;               // 1: only firstRecord; 0: every selected record
    char format[FORMAT_READ_SIZE];   // the output type the window shows
    char bitrate[FORMAT_READ_SIZE];  // the bitrate it shows
};
extern WriteRequest WriteJob;

// The position WriteStart takes for "every selected record"; any position
// from 0 names the one record to write.
inline constexpr LONG WRITE_SELECTION = -1;

inline constexpr ULONG WRITE_FIRST_STACK = 327680;
inline constexpr ULONG WRITE_NEXT_STACK = 296000;

// The dialog's result: every track it was asked for has been written, or
// not (a failure, a cancel, nothing to write).
inline constexpr ULONG WRITE_DLG_ALL_WRITTEN = DID_OK;
inline constexpr ULONG WRITE_DLG_NOT_ALL = DID_CANCEL;

// The text a write request takes for an empty disc title or artist.
inline constexpr char WRITE_UNKNOWN_TEXT[] = "Unknown";
// The status-line text when the loaded table of contents is no longer the
// listed disc's (a lookup read another disc's).
inline constexpr char WRITE_DISC_CHANGED_TEXT[] =
    "The disc was changed since the track list was read: writing stopped. Rescan the disc to write from it";

// The process-wide values of the writing.
extern TID WriterThreadId;
extern ULONG LastProgressSecond;

// Writes the selected records (position WRITE_SELECTION) or the one at
// position; the dialog's result, or 0 when there is no such record.
ULONG WriteStart(HWND container, LONG position, ULONG discId);
MRESULT WriteDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// After WM_WRITE_TRACKDONE: waits for the thread, frees its item and
// starts the next (or ends the dialog).
void WriteDlgNextJob(HWND hwnd, TID* threadId);
// Shows one progress report of the writer.
void WriteDlgShowProgress(HWND hwnd, const GrabProgress* progress);

// Fills the request's disc title and artist from the main window's entry
// fields 902 and 903 ("Unknown" for an empty one).
void WriteReadDiscTexts(HWND client, WriteRequest* request);
// Fills genre and year from the combo box 603 and the spin button 1310.
void WriteReadGenreAndYear(HWND client, WriteRequest* request);
// Fills the output type and bitrate from the toolbar's buttons 510 and 512.
void WriteReadOutputType(HWND client, WriteRequest* request);
