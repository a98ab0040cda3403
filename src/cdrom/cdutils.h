// The CD-ROM module: the only code of the program that talks to CD-ROM
// drives. It keeps one process-wide state (the drive list and the table of
// contents loaded last), shows nothing and reports nothing itself; every
// function returns a result code whose text is the message with the same
// id.
//
// Drive indexes are 0-based positions in the drive list, taken as unsigned
// 32-bit values, so a stored -1 is simply an invalid index (302). Track
// indexes are 0-based (index 0 is track 1).
//
// Record-filling functions work in two calls: first with no record, which
// reports the size; then with a block of that size that the caller
// allocates and owns.
//
// No lock is taken: the program runs one use of a disc at a time.
#pragma once

#include <atomic>

#include "os2/types.h"

using CduResult = int32_t;

enum : CduResult {
    ERR_CDU_NO_DISC = 301,
    ERR_CDU_BAD_DRIVE = 302,
    ERR_CDU_BAD_TRACK = 303,
    ERR_CDU_NO_AUDIO = 304,
    ERR_CDU_NO_MEMORY = 305,
    ERR_CDU_NO_TOC = 306,
    ERR_CDU_BUSY = 308,
    ERR_CDU_NO_DEVICE = 309,
    ERR_CDU_NO_SECTOR = 310,
    ERR_CDU_INTERNAL = 311,
    ERR_CDU_NOT_INIT = 312,
    ERR_CDU_NO_CDDA = 313,
    // Results of the track writer, carried by the same type.
    ERR_CDU_ENCODER_INIT = 315,
    ERR_CDU_PLUGIN_LOAD = 316,
    ERR_CDU_PLUGIN_ENTRY = 317,
    // The disc in the drive is not the one whose table of contents is
    // loaded (also given by `_CduCheckLoadedDisc`).
    ERR_CDU_DISC_CHANGED = 318,
    ERR_CDU_CANCELLED = -1,
};

// The driver's answer to the first request of the medium after the disc
// was changed (ejected and loaded, or replaced); the request did nothing.
constexpr APIRET CDU_RC_UNCERTAIN_MEDIA = 16;

// Device status word bits (request 80h/60h).
enum : ULONG {
    CDU_ST_DOOR_OPEN = 1u << 0,
    CDU_ST_DOOR_UNLOCKED = 1u << 1,
    CDU_ST_RAW_COOKED = 1u << 2,
    CDU_ST_CAN_WRITE = 1u << 3,
    CDU_ST_PLAYS_AUDIO = 1u << 4,
    CDU_ST_ISO_INTERLEAVE = 1u << 5,
    CDU_ST_PREFETCH = 1u << 7,
    CDU_ST_AUDIO_CHANNELS = 1u << 8,
    CDU_ST_RED_BOOK = 1u << 9,
    CDU_ST_XA = 1u << 10,
    CDU_ST_NO_DISC = 1u << 11,
    CDU_ST_PLAYING = 1u << 12,
    CDU_ST_CDDA = 1u << 30,
};

// Disc types (`discType`).
enum : LONG { CDU_DISC_EMPTY = 0, CDU_DISC_AUDIO = 1, CDU_DISC_MIXED = 2, CDU_DISC_DATA = 3 };

// Kinds of `_CduSetDiscText`.
enum : ULONG { CDU_TEXT_A = 10, CDU_TEXT_B = 11 };

constexpr ULONG CDU_RAW_SECTOR = 2352;
constexpr ULONG CDU_DATA_SECTOR = 2048;
constexpr ULONG CDU_MAX_SECTORS = 27;  // per READ LONG request: 63,504 bytes
constexpr ULONG CDU_FRAMES_PER_SECOND = 75;
// The room of the text `_CduDiscProblem` gives, with its NUL.
constexpr ULONG CDU_DISC_PROBLEM_SIZE = 256;
// The room `_CduGetCDROMName` writes into.
constexpr ULONG CDU_DRIVE_NAME_SIZE = 7;
// The longest description: vendor (8), product (16), revision (4) and two blanks.
constexpr ULONG CDU_DESCRIPTION_LEN = 30;
// What `DriveListByFsName` writes at most: 24 letters and the terminator.
constexpr ULONG CDU_DRIVE_LIST_SIZE = 25;

struct CdDriveNode {
    char name[CDU_DRIVE_NAME_SIZE];             // "E:"
    ULONG deviceStatus;                         // last status word read; 0 until one is read
    char description[CDU_DESCRIPTION_LEN + 1];  // "vendor product revision", or empty
    CdDriveNode* next;
};

// A track's address as the driver reports it: frame, second, minute, a
// reserved byte, then the control byte (0x40 set: data track).
enum : ULONG { CDU_ADDR_FRAME = 0, CDU_ADDR_SECOND = 1, CDU_ADDR_MINUTE = 2, CDU_ADDR_CONTROL = 4 };
constexpr BYTE CDU_CONTROL_DATA = 0x40;

struct CdTrackNode {
    BYTE start[5];
    BYTE end[5];       // the next track's start, or the lead-out for the last track
    ULONG startFrame;  // absolute frames, lead-in included
    ULONG endFrame;
    ULONG sizeBytes;  // frames x 2,352 (audio) or x 2,048 (data)
    char* title;      // heap text or none
    CdTrackNode* next;
};

struct CdDiscState {
    ULONG loadedDrive;
    ULONG discId;
    ULONG reading;  // 1 while a READ LONG request of the module runs
    LONG discType;  // CDU_DISC_*
    USHORT playSeconds;
    ULONG trackCount;
    ULONG firstTrackFrame;  // read sector numbers count from this absolute frame
    LONG leadOutSector;     // the lead-out, counted from firstTrackFrame
    // Absolute frame at which the disc's last session begins; 0 for a disc
    // of one session or a drive that cannot tell.
    ULONG lastSessionFrame;
    char* queryLine;
    char* discTextA;
    char* discTextB;
    CdTrackNode* trackList;
    UCHAR driveCount;  // as the device manager reports it
    ULONG initialised;
    CdDriveNode* driveList;
    HFILE aspiRouter;
    HEV aspiPostSem;
    PVOID aspiBuffer;
};

// The module's one state. Callers read it (the grabbing engine takes
// `firstTrackFrame` and `leadOutSector`); only the module writes it.
extern CdDiscState CduState;

struct CdTrackInfo {
    BYTE start[5];
    BYTE end[5];
    ULONG startSector;    // startFrame - firstTrackFrame (0 for track 1)
    ULONG lengthSectors;  // endFrame - startFrame
    ULONG sizeBytes;
    ULONG seconds;  // lengthSectors / 75, the remainder dropped
    char* title;    // in: none for no title; out: the title behind the record, or none
};

struct CdDiscInfo {
    ULONG discId;
    ULONG playSeconds;
    ULONG trackCount;
    char* queryLine;  // into the text area behind the record, or none
    char* discTextA;
    char* discTextB;
};

struct CdPlayState {
    LONG state;            // 1 playing audio, 2 the module reads sectors; else not written
    LONG trackIndex;       // track under the head; not written when none holds it
    BYTE headPosition[4];  // frame, second, minute, reserved
};

// ---- State and drive discovery ---------------------------------------------

// Finds the drives; 0, 305 or 309. A device manager that reports no
// drive gives 0 with `driveCount` 0.
CduResult _CduInit();
// Frees everything and sets the whole state back to zero; 0.
CduResult _CduTerminate();
// 312, 311 (no out pointer), 302, else the drive's node. A node whose name
// stayed empty (no letter passed the test) is not a valid index.
CduResult _CduGetCDROM(ULONG drive, CdDriveNode** node);
// With no buffer: *indexOrCount = driveCount. With a buffer of at least
// CDU_DRIVE_NAME_SIZE bytes: *indexOrCount is a drive index and its name
// is copied. 309 (count 0) when there is no drive.
CduResult _CduGetCDROMName(ULONG* indexOrCount, char* name);
// With no buffer, *length = the description's length; with one, the
// description and its terminator are copied (length + 1 bytes, at most
// CDU_DESCRIPTION_LEN + 1).
CduResult _CduGetCDROMDescription(ULONG drive, char* buffer, ULONG* length);
// Asks the drive for its status word. 301 with *status 0 when the drive
// cannot be opened or does not answer the request.
CduResult _CduGetDriveStatus(ULONG drive, ULONG* status);
// Why the disc could not be read, in the driver's words, when the calling
// thread's last call of the module gave 301 because the drive would not
// open: the module asks the driver then (the stand-in driver's request
// 82h/6Fh on "CD-ROM2$"). "" when that open worked, or when the driver
// gives no reason (a drive without a disc, a real drive). The text stays
// until the thread's next open of a drive; at most
// CDU_DISC_PROBLEM_SIZE - 1 characters.
const char* _CduDiscProblem();
// 1 when the device parameters of the drive named ("E:") are those of a
// CD-ROM drive.
ULONG _CduIsCDROMDrive(const char* name);
// 1 when the driver locks the volume of the open drive.
ULONG _CduLockVolume(HFILE drive);
// Device parameters (36 bytes) of drive number 1 = A:; 15 for 0.
APIRET DriveQueryDeviceParams(ULONG driveNumber, PVOID params36);
// The letters C to Z of removable drives attached to the named file
// system (any, when none is named), as one text in a buffer of at least
// CDU_DRIVE_LIST_SIZE bytes. Returns the buffer.
char* DriveListByFsName(char* buffer, const char* fsName);
// Removes trailing blanks in place.
char* _CduTrimRight(char* text);
void _CduFreeDriveList(CdDriveNode* first);

// ---- Table of contents, disc id and query line -----------------------------

// Reads the table of contents of the disc in the drive and replaces the
// loaded one; 0, 301, 302, 304, 305, 306 (a table the driver answers
// that cannot be a disc's), 312. The start of the disc's last session
// comes with it, when the drive tells it.
CduResult _CduReadTOC(ULONG drive, ULONG* discId);
// Whether the disc in the open drive is the one whose table of contents
// is loaded (the same tracks, kinds and lead-out): 0; 306 when no table is
// loaded; 318 when it is another disc or the drive does not say.
CduResult _CduCheckLoadedDisc(HFILE drive);
CduResult _CduGetTrackCount(ULONG drive, ULONG* count);
// The node of the table loaded last, whatever drive it is of.
CduResult _CduGetTrack(ULONG drive, ULONG track, CdTrackNode** node);
// *size: out, the size the record needs (with the title behind it). With a
// block, *size on entry is the block's size: 311 when it is smaller than
// CdTrackInfo, and the title is handed out only when it fits.
CduResult _CduGetTrackInfo(ULONG drive, ULONG track, CdTrackInfo* info, ULONG* size);
// *size as for _CduGetTrackInfo; with a block too small for the record
// and its texts, 311 and nothing is written. 304 when the loaded disc has
// no audio (no disc id, no query line).
CduResult _CduGetDiscInfo(ULONG drive, CdDiscInfo* info, ULONG* size);
ULONG _CduGetDiscSeconds();
USHORT _CduGetDiscType();
void _CduComputeTrackSectors();
ULONG _CduComputeDiscId();
// Builds `queryLine` anew and returns it (none when memory runs out).
char* _CduBuildCddbQuery();
void _CduFreeTrackList(CdTrackNode* first);
CduResult _CduSetTrackTitle(ULONG drive, ULONG track, const char* title);
CduResult _CduSetDiscText(ULONG drive, const char* text, ULONG kind);

// ---- Sector reading, play, tray and door -----------------------------------

// Reads count raw sectors (1 to CDU_MAX_SECTORS; the caller keeps it there)
// from sector, counted from `firstTrackFrame`, into buffer
// (count x 2,352 bytes). Returns the driver's code.
APIRET _CduReadLong(HFILE drive, ULONG sector, ULONG count, PVOID buffer);
// Retries reads answered 8 (sector not found): each failure waits delayMs
// and seeks; at most `attempts` reads, at least one. A cancel flag that is
// set ends the retries at the next wait (also within one), with the last
// read's answer.
APIRET _CduReadSectorsRetry(HFILE drive, ULONG sector, ULONG count, PVOID buffer, ULONG attempts,
                            ULONG delayMs, const std::atomic<ULONG>* cancel = nullptr);
// The whole read on a drive index with its checks; 0, -1 (the driver
// refused the read) or a code.
CduResult _CduReadSectors(ULONG drive, ULONG sector, ULONG count, PVOID buffer);
// Closes the tray, locks the door and refreshes the status word.
CduResult _CduPrepareDrive(ULONG drive);
// Unlocks the door; flag 1 also ejects and forgets the table of contents.
CduResult _CduReleaseDrive(ULONG drive, ULONG flag);
CduResult _CduPlayTrack(ULONG drive, ULONG track);
CduResult _CduStopAudio(ULONG drive);
CduResult _CduGetPlayState(ULONG drive, CdPlayState* state);
CduResult _CduGetVolumeSize(ULONG drive, ULONG* size);
APIRET _CduEjectMedia(const char* driveName);
APIRET _CduLoadMedia(const char* driveName);

// ---- ASPI read path and query-string functions -----------------------------

constexpr ULONG CDU_SRB_SIZE = 192;
constexpr ULONG CDU_ASPI_BUFFER_SIZE = 65535;
constexpr ULONG CDU_INQUIRY_SIZE = 96;

ULONG _CduAspiPresent();
ULONG _CduAspiOpen();
APIRET _CduAspiClose();
APIRET _CduAspiSendSrb(PVOID srb192);
ULONG _CduAspiWaitPost();
// Refuses (0) a count of 0 or above CDU_MAX_SECTORS, which would not fit
// the transfer buffer.
ULONG _CduAspiReadCdda(UCHAR hostAdapter, UCHAR target, UCHAR unit, ULONG lba, ULONG count, PVOID dest);
ULONG _CduAspiInquiry(UCHAR hostAdapter, UCHAR target, UCHAR unit, PVOID dest96);
ULONG _CduAspiTestUnitReady(UCHAR hostAdapter, UCHAR target, UCHAR unit);
ULONG _CduAspiHostAdapterInquiry(UCHAR hostAdapter);
// Copies the value of name in "a=1&b=2" into value (at most size - 1
// characters and a terminator; empty when the name is not there) and
// returns the position of the terminator.
char* _CduQueryStrGetValue(const char* text, const char* name, char* value, ULONG size);
// Upper-cases the names of "name=value&..." in place; returns the text.
char* _CduQueryStrUpperNames(char* text);
