// The track container of the main window (id 1600): one record per track
// of the disc, data tracks included, in disc order. A record's 0-based
// position in item order is the track's index for the CD-ROM module, the
// writer and the CDDB titles; position + 1 is its number in file names.
// Nothing reorders, sorts or filters the records.
//
// Every function runs on the PM thread.
#pragma once

#include <cstddef>

#include "os2/pmcnr.h"
#include "os2/pmwin.h"
#include "os2/types.h"

// A track: the container's RECORDCORE and the program's six fields.
//
// The record owns two heap texts (std::malloc): the time text, referenced
// by `timeText` alone, and the title text, one block referenced by five
// pointers (`title`, core.pszIcon, pszText, pszName, pszTree), which all
// name the same block at every moment. Whoever gives a record a new title
// copies it, points all five at the copy and frees the old block once.
// The icon handles belong to the main window.
struct TrackRecord {
    RECORDCORE core;
    char* timeText;      // "%02d:%02d:%02d" of the track's length
    ULONG startSector;   // first sector, counted from the start of track 1
    ULONG totalSectors;  // length in sectors
    ULONG seconds;       // length in seconds (shown in no column)
    char* title;         // "Audio - Track  %d", a CDDB title or what the user typed
    HPOINTER icon;       // the audio-track or the data-track pointer
};
using PTRACKRECORD = TrackRecord*;
static_assert(offsetof(TrackRecord, core) == 0);
static_assert(offsetof(TrackRecord, timeText) < offsetof(TrackRecord, startSector) &&
              offsetof(TrackRecord, startSector) < offsetof(TrackRecord, totalSectors) &&
              offsetof(TrackRecord, totalSectors) < offsetof(TrackRecord, seconds) &&
              offsetof(TrackRecord, seconds) < offsetof(TrackRecord, title) &&
              offsetof(TrackRecord, title) < offsetof(TrackRecord, icon));

// What CM_ALLOCRECORD is asked for beyond the RECORDCORE.
inline constexpr ULONG TRACK_RECORD_EXTRA = sizeof(TrackRecord) - sizeof(RECORDCORE);

// The longest title or time text an in-place edit gives.
inline constexpr ULONG TRACK_EDIT_MAX = 127;

// The detail columns, left to right.
inline constexpr ULONG TRACK_COLUMN_COUNT = 5;

// flWindowAttr of the two views, with and without mini icons.
inline constexpr ULONG TRACK_VIEW_ICON = CV_ICON | CV_TEXT | CA_ORDEREDTARGETEMPH;
inline constexpr ULONG TRACK_VIEW_DETAIL = CV_DETAIL | CA_DETAILSVIEWTITLES | CA_ORDEREDTARGETEMPH;
static_assert(TRACK_VIEW_ICON == 0x00010005 && (TRACK_VIEW_ICON | CV_MINI) == 0x00010025);
static_assert(TRACK_VIEW_DETAIL == 0x00018008 && (TRACK_VIEW_DETAIL | CV_MINI) == 0x00018028);

// Inserts the five detail columns; 0.
ULONG TrackCnrInitColumns(HWND container);
// Switches to the icon view (730) or the detail view (anything else), with
// mini icons when item 731 of the background menu carries its check mark,
// and moves the view's check mark; 0.
ULONG TrackCnrSetView(HWND container, ULONG command);
// Selects every record; the result of the redraw request.
ULONG TrackCnrSelectAll(HWND container);
// The number of selected records.
ULONG TrackCnrCountSelected(HWND container);
// The record at a 0-based position, or none (also for an empty container).
PTRACKRECORD TrackCnrRecordAt(HWND container, ULONG position);
// The record's 0-based position; 0 for an empty container or the first
// record, the number of records for one that is not in the container.
ULONG TrackCnrIndexOf(HWND container, PTRACKRECORD record);
// 1 when the record is one of the container's.
ULONG TrackCnrHasRecord(HWND container, PTRACKRECORD record);
// Takes the source emphasis off every record.
void TrackCnrClearSourceEmphasis(HWND container);
// The first record with source emphasis, or none.
PTRACKRECORD TrackCnrFindSourceRecord(HWND container);
// Removes and frees every record and its two texts; 0. The client's
// record of the last record menu is forgotten with them.
ULONG TrackCnrRemoveAll(HWND container);
// Gives the record at that position a copy of text as its title (the
// caller keeps its text); the result of the redraw request, 0 when there is
// no such record or no memory for the copy.
ULONG TrackCnrSetTrackName(HWND client, ULONG index, const char* text);
// Starts a file drag of the selected tracks, named by "Files"/"FilePattern"
// and the extension, rendered by renderWindow; the drag's result, 0 when
// nothing is selected.
ULONG TrackCnrDragFiles(HWND renderWindow, HWND container, HPOINTER dragPointer, const char* extension,
                        const char* artist, const char* discTitle, ULONG discId);

// The files of the drag under way: while TrackCnrDragFiles runs, the track
// of each file the drag offers, so that each file dropped is written from
// its own track. Empty outside a drag.
struct TrackDragFile {
    char* name;        // the file's name as the drag offers it ("<name>.<ext>")
    ULONG trackIndex;  // 0-based position of its record
    ULONG rendered;    // 1 once a drop has asked for it
};
struct TrackDragList {
    TrackDragFile* files;
    ULONG count;
};
extern TrackDragList TrackDragFiles;

// The track of the next file of the drag named name (the first of that
// name not yet asked for, which is then marked); 0 when found, else 1.
ULONG TrackCnrTakeDragFile(const char* name, ULONG* trackIndex);
