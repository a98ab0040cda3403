// The grabbing engine: copies one audio track of the disc in a drive to a
// WAV file (44-byte RIFF header and the PCM data), a RAW file (the
// 2,352-byte sectors as read) or an MP3 file (the PCM fed to the encoder
// plug-in, then the ID3v1 tag).
//
// It runs on the writer thread, one call per track, and creates and ends
// that thread's anchor block and message queue for its boxes (so it is
// not called on a thread that has a queue of its own); it reads the track in
// bursts of raw sectors, reports its progress through a callback before
// every burst and once at the end, stops when `AbortWriteFlag` is set,
// asks before it replaces a file and reports every failure itself (status
// line or message box). The file is written under a name of the writer's
// own in the same directory and takes the track's name only when the grab
// ends, so that a grab that is killed leaves nothing under that name. A
// file that ends early (abort, read error, full disk, encoder failure)
// never claims more audio than it holds (a WAV header is corrected to the
// data written), never replaces the file the user let it replace, and is
// not kept when it holds nothing.
#pragma once

#include <atomic>

#include "cdrom/cdutils.h"
#include "os2/types.h"
#include "writer/id3tag.h"

enum : ULONG { GRAB_FORMAT_WAV = 0, GRAB_FORMAT_RAW = 1, GRAB_FORMAT_MP3 = 2 };

inline constexpr ULONG WAV_HEADER_SIZE = 44;

// Where a track is written until its grab ends, in the directory of its
// file, so that a grab that is killed leaves no file under the track's
// name, and one that fails leaves the file it was to replace as it was:
// "RIPWELL.<pid>.$$$", the process id in decimal. A process writes one
// track at a time, so one name serves each process; other copies of the
// program that write into the same directory at the same time have names
// of their own. What a grab killed before left goes when the next grab
// begins there: under this process's name, and under a name of the
// pattern whose process no longer runs. A file whose process runs is that
// process's, whoever started it, and stays.
inline constexpr char GRAB_TEMP_PREFIX[] = "RIPWELL.";
inline constexpr char GRAB_TEMP_SUFFIX[] = ".$$$";
// The longest name of the pattern, without its NUL.
inline constexpr ULONG GRAB_TEMP_NAME_MAX = sizeof GRAB_TEMP_PREFIX - 1 + 10 + sizeof GRAB_TEMP_SUFFIX - 1;

// This process's name of the pattern, without a directory, into name
// (at least GRAB_TEMP_NAME_MAX + 1 bytes).
void GrabTempName(char* name, ULONG size);
// The process id that a name of the pattern carries: digits only, without
// a leading 0, as GrabTempName writes them; 0 for any other name.
PID GrabTempOwner(const char* name);

// Progress of the track being written. The callback's pointer is valid
// only during the call.
struct GrabProgress {
    ULONG done;       // sectors read so far
    ULONG total;      // sectors of the track
    ULONG startTime;  // calendar seconds when the grab was ready to begin
};

// Called with the owner window; its result is ignored.
using GrabProgressFn = LONG (*)(HWND owner, const GrabProgress* progress);

// Non-zero asks the running grab to stop at its next burst; the writing
// dialog sets it from the PM thread.
extern std::atomic<ULONG> AbortWriteFlag;

#pragma pack(push, 1)
struct WavHeader {
    char riff[4];  // "RIFF"
    uint32_t riffSize;
    char wave[4];  // "WAVE"
    char fmt[4];   // "fmt "
    uint32_t fmtSize;
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSecond;
    uint32_t bytesPerSecond;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    char data[4];  // "data"
    uint32_t dataSize;
};
#pragma pack(pop)
static_assert(sizeof(WavHeader) == WAV_HEADER_SIZE);
static_assert(offsetof(WavHeader, riffSize) == 4 && offsetof(WavHeader, dataSize) == 40);

// Copies the track (0-based index) of the drive to "dir\name.WAV", ".RAW"
// or ".MP3". bitrate (kbps, 0 for VBR) and tag (or none) count for MP3.
// Returns 0 when the whole track was written, else non-zero: 311 for a
// format code that is none of the three (nothing is done), the CD-ROM
// module's code (drive, track, table of another drive: 306), 313 (no
// CD-DA), 301 (no disc, or the file cannot be created), -1 (the user kept
// an existing file, or the abort flag stopped the grab, also in the
// middle of a burst's retries), 318 (the disc in the drive is not the one
// whose table is loaded: compared before the file is made, and when a
// read answers that the disc was changed), 305 (memory),
// 206 (the path would not fit), the plug-in loader's code, 315 (the
// encoder refused its stream or failed on it), the driver's code of a
// failed read, or the platform's code of a failed write or of the file
// that could not take its name.
CduResult GrabTrack(ULONG drive, ULONG track, const char* directory, const char* baseName,
                    GrabProgressFn callback, ULONG format, HWND owner, ULONG bitrate, const Id3Tag* tag);
CduResult GrabTrackWav(ULONG drive, ULONG track, const char* directory, const char* baseName,
                       GrabProgressFn callback, HWND owner);
CduResult GrabTrackRaw(ULONG drive, ULONG track, const char* directory, const char* baseName,
                       GrabProgressFn callback, HWND owner);
CduResult GrabTrackMp3(ULONG drive, ULONG track, const char* directory, const char* baseName,
                       GrabProgressFn callback, HWND owner, ULONG bitrate, const Id3Tag* tag);

// The fatal read-error box for the six driver codes it knows, and always
// the status text.
void GrabReportReadError(HWND owner, APIRET code, const char* description);

// Fills the 44-byte header of a WAV file of that many sectors; 0.
ULONG _CduMakeWavHeader(ULONG sectors, void* header);
