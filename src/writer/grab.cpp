// The grabbing engine: one track to one WAV, RAW or MP3 file.
#include "writer/grab.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ini.h"
#include "common/pathfuncs.h"
#include "common/settings_access.h"
#include "common/status.h"
#include "os2/dosfile.h"
#include "os2/dosmodule.h"
#include "os2/dosproc.h"
#include "os2/pmwin.h"
#include "writer/mp3plugin.h"

std::atomic<ULONG> AbortWriteFlag{0};

namespace {

constexpr ULONG GRAB_BOX_ID = 1000;
// The line the drive-open text has always named.
constexpr int GRAB_OPEN_LINE = 2219;
// Lead-out, lead-in and pregap between the audio session of an enhanced
// CD and its data session: the last audio track's table end lies this far
// behind its audio.
constexpr ULONG GRAB_SESSION_GAP = 11400;
// Sanity bounds on what a plug-in's beInitStream may answer; beyond them
// the chunk loop could not end or the buffers would be absurd.
constexpr ULONG GRAB_MAX_CHUNK_SAMPLES = 1u << 20;
constexpr ULONG GRAB_MAX_OUTPUT_BYTES = 16u << 20;

const char* const kExtensions[] = {"WAV", "RAW", "MP3"};

struct GrabSettings {
    ULONG secBurst;
    ULONG secRetry;
    ULONG spinDelay;
    ULONG grabClass;
    LONG grabDelta;
    ULONG encClass;
    LONG encDelta;
};

GrabSettings GrabReadSettings() {
    HINI hini = IniOpen(INI_FILE_NAME);
    GrabSettings s;
    // Outside its range a number counts as missing, so a damaged profile
    // cannot make a retry sleep for days.
    s.secBurst = SettingNumber(hini, SK_ADVANCED_SECBURST);
    s.secRetry = SettingNumber(hini, SK_ADVANCED_SECRETRY);
    s.spinDelay = SettingNumber(hini, SK_ADVANCED_SPINDELAY);
    s.grabClass = SettingNumber(hini, SK_ADVANCED_GRABCLASS);
    s.grabDelta = SettingNumber(hini, SK_ADVANCED_GRABDELTA);
    s.encClass = SettingNumber(hini, SK_ADVANCED_ENCCLASS);
    s.encDelta = SettingNumber(hini, SK_ADVANCED_ENCDELTA);
    IniClose(hini);
    return s;
}

ULONG GrabNow() {
    ULONG seconds = 0;
    DosQuerySysInfo(QSV_TIME_LOW, QSV_TIME_LOW, &seconds, sizeof seconds);
    return seconds;
}

// Removes from the directory what grabs of processes that no longer run
// left under the writer's pattern. Only names of the pattern are looked
// at, and a process that still runs keeps its file, whoever started it.
void GrabRemoveStaleTemps(const char* directory, PID self) {
    char spec[PATH_BUFFER_SIZE];
    int length = std::snprintf(spec, sizeof spec, "%s\\%s*%s", directory, GRAB_TEMP_PREFIX, GRAB_TEMP_SUFFIX);
    if (length < 0 || static_cast<ULONG>(length) >= sizeof spec) return;
    HDIR search = HDIR_CREATE;
    FILEFINDBUF3 entry;
    ULONG count = 1;
    APIRET rc = DosFindFirst(spec, &search, FILE_NORMAL, &entry, sizeof entry, &count, FIL_STANDARD);
    if (rc != NO_ERROR) return;
    for (; rc == NO_ERROR; count = 1, rc = DosFindNext(search, &entry, sizeof entry, &count)) {
        const PID owner = GrabTempOwner(entry.achName);
        if (owner == 0 || owner == self || DosVerifyPidTid(owner, 1) != ERROR_INVALID_PROCID) continue;
        char path[PATH_BUFFER_SIZE];
        length = std::snprintf(path, sizeof path, "%s\\%s", directory, entry.achName);
        if (length > 0 && static_cast<ULONG>(length) < sizeof path) DosDelete(path);
    }
    DosFindClose(search);
}

bool GrabIsData(const CdTrackNode* node) {
    return (node->start[CDU_ADDR_CONTROL] & CDU_CONTROL_DATA) != 0;
}

// The frame after the track's audio. The table ends the last audio track
// of an enhanced CD at its data track, past the gap between the sessions,
// where nothing can be read. Only a data track that the drive places in a
// later session has that gap before it; in the same session it follows
// the audio at once.
ULONG GrabEndFrame(const CdTrackNode* node) {
    const CdTrackNode* next = node->next;
    if (GrabIsData(node) || next == nullptr || !GrabIsData(next)) return node->endFrame;
    const ULONG session = CduState.lastSessionFrame;
    if (session == 0 || node->startFrame >= session || next->startFrame < session) return node->endFrame;
    for (const CdTrackNode* later = next->next; later; later = later->next)
        if (!GrabIsData(later)) return node->endFrame;
    if (node->endFrame - node->startFrame <= GRAB_SESSION_GAP) return node->endFrame;
    return node->endFrame - GRAB_SESSION_GAP;
}

// Everything one grab holds, so that every way out can pass through the
// same end.
struct Grab {
    ULONG drive;
    ULONG format;
    HWND owner;
    GrabProgressFn callback;
    const Id3Tag* tag;
    GrabSettings settings;
    char path[PATH_BUFFER_SIZE];      // the track's file
    char tempPath[PATH_BUFFER_SIZE];  // the file while it is written
    bool replacing = false;           // the user let it replace a file of that name

    HAB hab = 0;
    HMQ hmq = 0;
    CdDriveNode* driveNode = nullptr;
    CdTrackNode* trackNode = nullptr;
    bool driveReleased = true;
    HFILE cd = 0;
    bool cdOpen = false;
    HFILE file = 0;
    bool fileOpen = false;
    GrabProgress progress = {0, 0, 0};

    BYTE* readBuffer = nullptr;
    BYTE* outBuffer = nullptr;
    ULONG outBufferSize = 0;
    ULONG chunkSamples = 0;
    HBE_STREAM stream = 0;
    bool streamOpen = false;
    bool streamFinished = false;

    ULONG headerBytes = 0;  // of the WAV header that reached the file
    ULONG dataBytes = 0;    // audio bytes that reached the file
    bool writeFailed = false;
    CduResult result = 0;
};

void GrabEndQueue(Grab& g) {
    if (g.hmq) WinDestroyMsgQueue(g.hmq);
    if (g.hab) WinTerminate(g.hab);
    g.hmq = 0;
    g.hab = 0;
}

// Reported once: the first failed write says what happened; later ones
// only follow from it.
void GrabWriteFailed(Grab& g, APIRET rc) {
    if (!g.writeFailed) StatusReportError("Can not write file %s (DosWrite rc=%u)", g.path, unsigned(rc));
    g.writeFailed = true;
    if (g.result == 0) g.result = static_cast<CduResult>(rc);
}

// The disc in the drive is not the one the track list was read from; the
// tracks still to come are not on it either.
void GrabDiscChanged(Grab& g) {
    StatusReportError("The disc in drive %s was changed: writing stopped. Rescan the disc to write from it",
                      g.driveNode->name);
    g.result = ERR_CDU_DISC_CHANGED;
}

// Writes all of data or reports the failure; *reached counts what did
// reach the file, a short count included.
bool GrabWrite(Grab& g, const void* data, ULONG length, ULONG* reached) {
    ULONG written = 0;
    APIRET rc = DosWrite(g.file, data, length, &written);
    *reached += written;
    if (rc == NO_ERROR && written == length) return true;
    GrabWriteFailed(g, rc != NO_ERROR ? rc : ERROR_DISK_FULL);
    return false;
}

// One size field of the WAV header, rewritten in place; a short count is
// a failed write as much as an error is.
APIRET GrabPutSize(Grab& g, ULONG offset, uint32_t value) {
    ULONG at = 0, written = 0;
    APIRET rc = DosSetFilePtr(g.file, LONG(offset), FILE_BEGIN, &at);
    if (rc == NO_ERROR) rc = DosWrite(g.file, &value, sizeof value, &written);
    if (rc == NO_ERROR && written != sizeof value) rc = ERROR_DISK_FULL;
    return rc;
}

// A WAV file that ended early gets the sizes of the whole sample frames
// it holds, so that no player reads past its end. False when the file
// does not hold a whole header or its sizes could not be put right: it
// then claims what it does not hold.
bool GrabCorrectWavHeader(Grab& g) {
    if (g.headerBytes != WAV_HEADER_SIZE) return false;
    ULONG data = g.dataBytes - g.dataBytes % 4;
    if (data == g.progress.total * CDU_RAW_SECTOR) return true;
    APIRET rc = GrabPutSize(g, offsetof(WavHeader, riffSize), data + WAV_HEADER_SIZE - 8);
    if (rc == NO_ERROR) rc = GrabPutSize(g, offsetof(WavHeader, dataSize), data);
    ULONG at = 0;
    if (rc == NO_ERROR) rc = DosSetFilePtr(g.file, 0, FILE_END, &at);
    if (rc == NO_ERROR) return true;
    GrabWriteFailed(g, rc);
    return false;
}

// The file written gets the track's name when it holds something a
// player can take: a whole track, or the part of one read before a
// cancel or a failure. A part never replaces a file of that name, and a
// file that holds nothing, or claims what it does not hold, goes.
void GrabNameFile(Grab& g, ULONG size, bool honest) {
    const bool whole = g.result == 0;
    if (size == 0 || !honest || (g.replacing && !whole)) {
        DosDelete(g.tempPath);
        if (g.replacing && g.result == ERR_CDU_CANCELLED)
            StatusReportError("File %s exist. User canceled acction", g.path);
        return;
    }
    APIRET rc = g.replacing ? DosReplaceFile(g.tempPath, g.path) : DosMove(g.tempPath, g.path);
    if (rc == NO_ERROR) return;
    DosDelete(g.tempPath);
    if (g.replacing) {
        StatusReportError("Can not replace file %s, the old one is kept (rc=%u)", g.path, unsigned(rc));
    } else {
        StatusReportError("Can not create file %s (rc=%u)", g.path, unsigned(rc));
    }
    if (g.result == 0) g.result = static_cast<CduResult>(rc);
}

// The common end of every grab that got as far as its output file, and
// the clean-up of those that did not.
CduResult GrabEnd(Grab& g) {
    if (g.fileOpen) {
        g.progress.done = g.progress.total;
        if (g.callback) g.callback(g.owner, &g.progress);
    }
    if (g.streamOpen && !g.streamFinished) PluginEntries.beCloseStream(g.stream);
    std::free(g.readBuffer);
    std::free(g.outBuffer);
    g.readBuffer = g.outBuffer = nullptr;
    if (g.cdOpen) DosClose(g.cd);
    g.cdOpen = false;
    if (g.fileOpen) {
        bool honest = g.format != GRAB_FORMAT_WAV || GrabCorrectWavHeader(g);
        if (g.tag) {
            LONG rc = Id3WriteTag(g.file, g.tag);
            if (rc > 0) GrabWriteFailed(g, static_cast<APIRET>(rc));
        }
        // An end that cannot be found counts as something written.
        ULONG size = 1;
        DosSetFilePtr(g.file, 0, FILE_END, &size);
        DosClose(g.file);
        g.fileOpen = false;
        // The plug-in opens the file itself to put its header in, so the
        // file must be closed (and its tag in place) first.
        if (g.streamFinished) PluginEntries.beWriteVBRHeader(g.tempPath);
        GrabNameFile(g, size, honest);
    }
    if (!g.driveReleased) _CduReleaseDrive(g.drive, 0);
    g.driveReleased = true;
    // PluginModule was cleared when this grab began, so whatever it holds
    // now is this grab's own load.
    if (PluginModule != 0) DosFreeModule(PluginModule);
    PluginModule = 0;
    PluginEntries = {};
    GrabEndQueue(g);
    return g.result;
}

// Loads the plug-in, opens its stream and allocates the MP3 buffers; on
// failure g.result says why and the plug-in's text has been shown.
bool GrabStartEncoder(Grab& g, ULONG bitrate) {
    EncoderConfig config;
    CduResult rc = Mp3PluginLoad(bitrate, &config);
    if (rc != 0) {
        // -1 stays the user's "keep the file".
        g.result = rc == -1 ? ERR_CDU_PLUGIN_ENTRY : rc;
        return false;
    }
    ULONG samples = 0, outSize = 0;
    HBE_STREAM stream = 0;
    BE_ERR init = PluginEntries.beInitStream(&config, &samples, &outSize, &stream);
    if (init != BE_ERR_SUCCESSFUL) {
        StatusReportError("Can not initialize MP3 encoder (beInitStream rc=%u)", unsigned(init));
        g.result = ERR_CDU_ENCODER_INIT;
        return false;
    }
    g.stream = stream;
    g.streamOpen = true;
    if (samples == 0 || samples > GRAB_MAX_CHUNK_SAMPLES || outSize == 0 || outSize > GRAB_MAX_OUTPUT_BYTES) {
        StatusReportError("Can not use MP3 encoder (beInitStream gives %u samples, %u bytes)",
                          unsigned(samples), unsigned(outSize));
        g.result = ERR_CDU_ENCODER_INIT;
        return false;
    }
    g.chunkSamples = samples;
    g.outBufferSize = outSize;
    g.outBuffer = static_cast<BYTE*>(std::malloc(outSize));
    g.readBuffer = static_cast<BYTE*>(std::malloc(g.settings.secBurst * CDU_RAW_SECTOR + 2 * samples));
    if (!g.outBuffer || !g.readBuffer) {
        StatusShowMessage(ERR_CDU_NO_MEMORY, TRUE);
        g.result = ERR_CDU_NO_MEMORY;
        return false;
    }
    return true;
}

// An encoder call that failed ends the grab: what it would have made of
// the samples is missing from the file.
bool GrabEncoderFailed(Grab& g, const char* call, BE_ERR rc) {
    StatusReportError("Can not encode file %s (%s rc=%u)", g.path, call, unsigned(rc));
    g.result = ERR_CDU_ENCODER_INIT;
    return false;
}

// Encodes one chunk and writes what the plug-in produced, never more
// than its buffer holds.
bool GrabEncode(Grab& g, const BYTE* pcm, ULONG samples) {
    uint32_t produced = 0;
    BE_ERR rc = PluginEntries.beEncodeChunk(g.stream, samples, reinterpret_cast<const int16_t*>(pcm),
                                            g.outBuffer, &produced);
    if (rc != BE_ERR_SUCCESSFUL) return GrabEncoderFailed(g, "beEncodeChunk", rc);
    if (produced > g.outBufferSize) produced = g.outBufferSize;
    return produced == 0 || GrabWrite(g, g.outBuffer, produced, &g.dataBytes);
}

// The last chunk, the encoder's flush and the end of the stream.
bool GrabFinishEncoder(Grab& g, ULONG pending) {
    if (!GrabEncode(g, g.readBuffer, pending / 2)) return false;
    uint32_t produced = 0;
    BE_ERR rc = PluginEntries.beDeinitStream(g.stream, g.outBuffer, &produced);
    if (rc != BE_ERR_SUCCESSFUL) return GrabEncoderFailed(g, "beDeinitStream", rc);
    if (produced > g.outBufferSize) produced = g.outBufferSize;
    if (produced > 0 && !GrabWrite(g, g.outBuffer, produced, &g.dataBytes)) return false;
    PluginEntries.beCloseStream(g.stream);
    g.streamFinished = true;
    return true;
}

// Class 0 with delta 0 changes nothing, so it costs no call.
void GrabSetPriority(ULONG priorityClass, LONG delta) {
    if (priorityClass != PRTYC_NOCHANGE || delta != 0) DosSetPriority(PRTYS_THREAD, priorityClass, delta, 0);
}

// WAV and RAW files are written in pieces of 128 KiB that start and end
// on such a boundary of the file (the last one ends with the track). A
// burst is 63,504 bytes: written as it comes, each write would end inside
// a page of the system's file cache and keep the cache from its large
// pages, which makes the writes about a third dearer.
constexpr ULONG GRAB_WRITE_PIECE = 128 * 1024;

// The burst loop. Sector numbers count from the start of track 1. The
// bytes read and not yet written (WAV, RAW: less than a piece; MP3: less
// than a chunk) are *pending on return; true when the last burst was read.
bool GrabReadBursts(Grab& g, ULONG position, ULONG end, ULONG* pendingOut) {
    const GrabSettings& s = g.settings;
    const ULONG chunkBytes = 2 * g.chunkSamples;
    ULONG& pending = *pendingOut;
    bool readAgain = false;  // the burst is read again: the disc changed, and the same came back
    while (position < end) {
        if (AbortWriteFlag.load() != 0) {
            g.result = ERR_CDU_CANCELLED;
            return false;
        }
        if (g.callback) g.callback(g.owner, &g.progress);
        ULONG count = end - position < s.secBurst ? end - position : s.secBurst;
        BYTE* into = g.readBuffer + pending;
        APIRET rc = s.secRetry > 0 ? _CduReadSectorsRetry(g.cd, position, count, into, s.secRetry,
                                                          s.spinDelay, &AbortWriteFlag)
                                   : _CduReadLong(g.cd, position, count, into);
        if (rc != NO_ERROR) {
            // Retries that a cancel ended are the user's end, not the drive's.
            if (AbortWriteFlag.load() != 0) {
                g.result = ERR_CDU_CANCELLED;
                return false;
            }
            // The disc was changed since the last request: with the same
            // disc back the burst is read again; another disc ends the job
            // before a sector of it reaches the file.
            if (rc == CDU_RC_UNCERTAIN_MEDIA && !readAgain && _CduCheckLoadedDisc(g.cd) == 0) {
                readAgain = true;
                continue;
            }
            GrabReportReadError(g.owner, rc, g.driveNode->description);
            g.result = static_cast<CduResult>(rc);
            if (rc == CDU_RC_UNCERTAIN_MEDIA) GrabDiscChanged(g);
            return false;
        }
        readAgain = false;
        if (g.format != GRAB_FORMAT_MP3) {
            // Up to the last boundary of a piece; the rest goes with the
            // next burst.
            ULONG have = pending + count * CDU_RAW_SECTOR;
            ULONG past = (g.headerBytes + g.dataBytes + have) % GRAB_WRITE_PIECE;
            ULONG now = have > past ? have - past : 0;
            if (now > 0 && !GrabWrite(g, g.readBuffer, now, &g.dataBytes)) return false;
            pending = have - now;
            std::memmove(g.readBuffer, g.readBuffer + now, pending);
        } else {
            ULONG have = pending + count * CDU_RAW_SECTOR;
            ULONG at = 0;
            for (; have - at >= chunkBytes; at += chunkBytes) {
                GrabSetPriority(s.encClass, s.encDelta);
                bool written = GrabEncode(g, g.readBuffer + at, g.chunkSamples);
                GrabSetPriority(s.grabClass, s.grabDelta);
                if (!written) return false;
            }
            pending = have - at;
            std::memmove(g.readBuffer, g.readBuffer + at, pending);
        }
        g.progress.done += count;
        position += count;
    }
    return true;
}

void GrabReadTrack(Grab& g, ULONG position, ULONG end) {
    ULONG pending = 0;
    bool whole = GrabReadBursts(g, position, end, &pending);
    if (g.format == GRAB_FORMAT_MP3) {
        if (whole) GrabFinishEncoder(g, pending);
    } else if (pending > 0 && !g.writeFailed) {
        // What was read reaches the file, also before a cancel or a failure.
        GrabWrite(g, g.readBuffer, pending, &g.dataBytes);
    }
}

}  // namespace

void GrabTempName(char* name, ULONG size) {
    PPIB pib = nullptr;
    DosGetInfoBlocks(nullptr, &pib);
    std::snprintf(name, size, "%s%u%s", GRAB_TEMP_PREFIX, unsigned(pib->pib_ulpid), GRAB_TEMP_SUFFIX);
}

PID GrabTempOwner(const char* name) {
    const size_t prefix = sizeof GRAB_TEMP_PREFIX - 1, suffix = sizeof GRAB_TEMP_SUFFIX - 1;
    const size_t length = std::strlen(name);
    if (length <= prefix + suffix || std::strncmp(name, GRAB_TEMP_PREFIX, prefix) != 0 ||
        std::strcmp(name + length - suffix, GRAB_TEMP_SUFFIX) != 0)
        return 0;
    const char* digits = name + prefix;
    const size_t count = length - prefix - suffix;
    if (count > 10 || digits[0] == '0') return 0;
    uint64_t pid = 0;
    for (size_t i = 0; i < count; ++i) {
        if (digits[i] < '0' || digits[i] > '9') return 0;
        pid = pid * 10 + static_cast<uint64_t>(digits[i] - '0');
    }
    return pid > 0xFFFFFFFFu ? 0 : static_cast<PID>(pid);
}

ULONG _CduMakeWavHeader(ULONG sectors, void* header) {
    WavHeader h;
    std::memcpy(h.riff, "RIFF", 4);
    h.riffSize = sectors * CDU_RAW_SECTOR + 36;
    std::memcpy(h.wave, "WAVE", 4);
    std::memcpy(h.fmt, "fmt ", 4);
    h.fmtSize = 16;
    h.formatTag = 1;
    h.channels = 2;
    h.samplesPerSecond = 44100;
    h.bytesPerSecond = 176400;
    h.blockAlign = 4;
    h.bitsPerSample = 16;
    std::memcpy(h.data, "data", 4);
    h.dataSize = sectors * CDU_RAW_SECTOR;
    std::memcpy(header, &h, sizeof h);
    return 0;
}

void GrabReportReadError(HWND owner, APIRET code, const char* description) {
    static const struct {
        APIRET code;
        const char* text;
    } kTexts[] = {
        {2, "Device not ready:  The drive is not ready, or the controller  does not respond."},
        {3, "Unknown command:  The drive does not support this request."},
        {8,
         "Sector not found:  The requested sector is not on the disc.\nData address cannot be found\nor if "
         "the "
         "minutes/seconds/frame address cannot be found."},
        {16, "Uncertain media."},
        {19, "Unsupported parameter:\nThe addressing mode is out of range\n or not supported"},
        {20, "Device already in use."},
    };
    for (const auto& t : kTexts) {
        if (t.code != code) continue;
        char text[STATUS_TEXT_MAX + 1];
        std::snprintf(text, sizeof text, "Fatal error on your CD-ROM (%s)\nDescription\n%s", description,
                      t.text);
        WinMessageBox(HWND_DESKTOP, owner, text, "Fatal Error", GRAB_BOX_ID, MB_OK | MB_ERROR | MB_MOVEABLE);
        break;
    }
    StatusReportError("Fatal error. Drive %s can not grabs the sectors", description);
}

CduResult GrabTrack(ULONG drive, ULONG track, const char* directory, const char* baseName,
                    GrabProgressFn callback, ULONG format, HWND owner, ULONG bitrate, const Id3Tag* tag) {
    if (format > GRAB_FORMAT_MP3) return ERR_CDU_INTERNAL;
    Grab g;
    g.drive = drive;
    g.format = format;
    g.owner = owner;
    g.callback = callback;
    g.tag = g.format == GRAB_FORMAT_MP3 ? tag : nullptr;
    // A handle left by an earlier grab is not this grab's to free.
    PluginModule = 0;
    PluginEntries = {};

    g.hab = WinInitialize(0);
    g.hmq = WinCreateMsgQueue(g.hab, 0);
    g.settings = GrabReadSettings();
    GrabSetPriority(g.settings.grabClass, g.settings.grabDelta);

    // A path that does not fit is refused whole: a cut one would name
    // another file.
    int length =
        std::snprintf(g.path, sizeof g.path, "%s\\%s.%s", directory, baseName, kExtensions[g.format]);
    char tempName[GRAB_TEMP_NAME_MAX + 1];
    GrabTempName(tempName, sizeof tempName);
    int tempLength = std::snprintf(g.tempPath, sizeof g.tempPath, "%s\\%s", directory, tempName);
    if (length < 0 || static_cast<ULONG>(length) >= sizeof g.path || tempLength < 0 ||
        static_cast<ULONG>(tempLength) >= sizeof g.tempPath) {
        StatusReportError("File name %s\\%s.%s is too long", directory, baseName, kExtensions[g.format]);
        g.result = ERROR_FILENAME_EXCED_RANGE;
        return GrabEnd(g);
    }

    CduResult rc = _CduGetCDROM(drive, &g.driveNode);
    if (rc != 0) {
        StatusReportError("Can not get inforation about CD-ROM (_CduGetCDROM rc=%d)", static_cast<int>(rc));
        g.result = rc;
        return GrabEnd(g);
    }
    rc = _CduGetTrack(drive, track, &g.trackNode);
    // The track's frames are those of the table loaded last; read from
    // another drive they would be another disc's.
    if (rc == 0 && (CduState.trackList == nullptr || CduState.loadedDrive != drive)) rc = ERR_CDU_NO_TOC;
    if (rc != 0) {
        StatusReportError("Can not get inforation about track %d (_CduGetTrack rc=%d)",
                          static_cast<int>(track), static_cast<int>(rc));
        g.result = rc;
        return GrabEnd(g);
    }
    if ((g.driveNode->deviceStatus & CDU_ST_CDDA) == 0) {
        StatusReportError("%s", "Disk can not grab audio disks");
        g.result = ERR_CDU_NO_CDDA;
        return GrabEnd(g);
    }

    _CduPrepareDrive(drive);
    g.driveReleased = false;
    ULONG action = 0;
    DosError(FERR_DISABLEHARDERR | FERR_DISABLEEXCEPTION);
    APIRET orc = DosOpen(g.driveNode->name, &g.cd, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                         OPEN_FLAGS_DASD | OPEN_FLAGS_WRITE_THROUGH | OPEN_FLAGS_FAIL_ON_ERROR |
                             OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY,
                         nullptr);
    DosError(FERR_ENABLEHARDERR | FERR_ENABLEEXCEPTION);
    if (orc != NO_ERROR) {
        StatusReportError("Fatal Error - No CD? (DosOpen rc=%u [cdutils at line %d])", unsigned(orc),
                          GRAB_OPEN_LINE);
        g.result = ERR_CDU_NO_DISC;
        return GrabEnd(g);
    }
    g.cdOpen = true;

    // Everything that can fail before a byte is written comes first, so
    // that a failure leaves an existing file as it was and makes no new one.
    if (g.format == GRAB_FORMAT_MP3) {
        if (!GrabStartEncoder(g, bitrate)) return GrabEnd(g);
    } else {
        g.readBuffer =
            static_cast<BYTE*>(std::malloc(g.settings.secBurst * CDU_RAW_SECTOR + GRAB_WRITE_PIECE));
        if (!g.readBuffer) {
            StatusShowMessage(ERR_CDU_NO_MEMORY, TRUE);
            g.result = ERR_CDU_NO_MEMORY;
            return GrabEnd(g);
        }
    }

    // A cancel that came while the drive was being set up stops the grab
    // before it asks anything or touches a file.
    if (AbortWriteFlag.load() != 0) {
        g.result = ERR_CDU_CANCELLED;
        return GrabEnd(g);
    }
    if (PathIsReadable(g.path)) {
        char question[STATUS_TEXT_MAX + 1];
        std::snprintf(question, sizeof question, "File %s exist, Overwrite it?", g.path);
        ULONG answer = WinMessageBox(HWND_DESKTOP, owner, question, "File Exist", GRAB_BOX_ID,
                                     MB_YESNO | MB_QUERY | MB_MOVEABLE);
        // Only a Yes replaces the file; a box that could not be shown is
        // no consent.
        if (answer != MBID_YES) {
            StatusReportError("File %s exist. User canceled acction", g.path);
            g.result = ERR_CDU_CANCELLED;
            return GrabEnd(g);
        }
        if (AbortWriteFlag.load() != 0) {
            g.result = ERR_CDU_CANCELLED;
            return GrabEnd(g);
        }
        g.replacing = true;
    }

    // The disc may have been changed since the list was read or since the
    // last track; another disc's sectors never go into a file named after
    // this one's track.
    if (_CduCheckLoadedDisc(g.cd) != 0) {
        GrabDiscChanged(g);
        return GrabEnd(g);
    }

    // What a grab that was killed left goes: under this process's name
    // (no other process that runs has its id), and under the names of
    // processes that no longer run.
    PPIB pib = nullptr;
    DosGetInfoBlocks(nullptr, &pib);
    GrabRemoveStaleTemps(directory, pib->pib_ulpid);
    DosDelete(g.tempPath);
    orc = DosOpen(g.tempPath, &g.file, &action, 0, FILE_NORMAL,
                  OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                  OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr);
    if (orc != NO_ERROR) {
        StatusReportError("Can not create file %s (rc=%u)", g.path, unsigned(orc));
        g.result = ERR_CDU_NO_DISC;
        return GrabEnd(g);
    }
    g.fileOpen = true;

    const ULONG startFrame = g.trackNode->startFrame;
    const ULONG endFrame = GrabEndFrame(g.trackNode);
    g.progress.done = 0;
    g.progress.total = endFrame - startFrame;
    g.progress.startTime = GrabNow();
    if (g.format == GRAB_FORMAT_WAV) {
        BYTE header[WAV_HEADER_SIZE];
        _CduMakeWavHeader(g.progress.total, header);
        if (!GrabWrite(g, header, sizeof header, &g.headerBytes)) return GrabEnd(g);
    }

    const ULONG first = CduState.firstTrackFrame;
    GrabReadTrack(g, startFrame - first, endFrame - first);
    return GrabEnd(g);
}

CduResult GrabTrackWav(ULONG drive, ULONG track, const char* directory, const char* baseName,
                       GrabProgressFn callback, HWND owner) {
    return GrabTrack(drive, track, directory, baseName, callback, GRAB_FORMAT_WAV, owner, 0, nullptr);
}

CduResult GrabTrackRaw(ULONG drive, ULONG track, const char* directory, const char* baseName,
                       GrabProgressFn callback, HWND owner) {
    return GrabTrack(drive, track, directory, baseName, callback, GRAB_FORMAT_RAW, owner, 0, nullptr);
}

CduResult GrabTrackMp3(ULONG drive, ULONG track, const char* directory, const char* baseName,
                       GrabProgressFn callback, HWND owner, ULONG bitrate, const Id3Tag* tag) {
    return GrabTrack(drive, track, directory, baseName, callback, GRAB_FORMAT_MP3, owner, bitrate, tag);
}
