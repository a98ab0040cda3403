// The table of contents of the loaded disc, its CDDB disc id and query
// line, and the track and disc records handed out from it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cdrom/cdutils_internal.h"
#include "os2/dosdev.h"
#include "os2/dosfile.h"

namespace {

constexpr ULONG CDU_MAX_TRACK = 99;
constexpr ULONG CDU_LEAD_IN_FRAMES = 150;
// Reads of a table that a disc change cut short before the module gives
// up: the driver answers only the first request after a change with 16,
// so a second read is whole unless the disc keeps changing.
constexpr ULONG CDU_TABLE_ATTEMPTS = 3;

// "cddb query", the id, the count, 99 frames and the seconds, each
// number at its widest, with the line feed and the terminator.
constexpr ULONG CDU_QUERY_MAX = 10 + 9 + 11 + CDU_MAX_TRACK * 11 + 11 + 2;

// An audio request that sends the signature alone and gets its answer
// into info.
template <class Info>
APIRET CduSignedAudioRequest(HFILE h, ULONG function, Info* info) {
    CduSigParm parm;
    CduSetSignature(parm.sig);
    ULONG parmLen = sizeof parm, dataLen = sizeof *info;
    return DosDevIOCtl(h, CDU_CAT_AUDIO, function, &parm, sizeof parm, &parmLen, info, sizeof *info,
                       &dataLen);
}

APIRET CduDiscInfoRequest(HFILE h, CduDiscInfoData* info) {
    return CduSignedAudioRequest(h, CDU_AU_DISCINFO, info);
}

APIRET CduTrackInfoRequest(HFILE h, ULONG track, BYTE entry[5]) {
    CduTrackInfoParm parm;
    CduSetSignature(parm.sig);
    // The cast loses nothing, since _CduReadTOC rejects a highest track above 99 before tracks are
    // requested.
    parm.track = static_cast<BYTE>(track);
    CduTrackInfoData data = {};
    ULONG parmLen = sizeof parm, dataLen = sizeof data;
    APIRET rc = DosDevIOCtl(h, CDU_CAT_AUDIO, CDU_AU_TRACKINFO, &parm, sizeof parm, &parmLen, &data,
                            sizeof data, &dataLen);
    // Filled on failure too, from the zeroed data, so callers must test the return code before
    // they use the entry.
    std::memcpy(entry, data.start, sizeof data.start);
    entry[CDU_ADDR_CONTROL] = data.control;
    return rc;
}

APIRET CduSessionInfoRequest(HFILE h, CduSessionInfoData* info) {
    return CduSignedAudioRequest(h, CDU_AU_SESSIONINFO, info);
}

bool CduIsDataTrack(const CdTrackNode* node) {
    // Uses the start address, whose control byte belongs to this track. The one in the end address
    // comes from the track after it.
    return (node->start[CDU_ADDR_CONTROL] & CDU_CONTROL_DATA) != 0;
}

// A refused request as the table's result: 16 (the disc changed, read
// again) passes, any other answer means no disc can be read.
CduResult CduTableAnswer(APIRET rc) {
    if (rc == NO_ERROR) return 0;
    return rc == CDU_RC_UNCERTAIN_MEDIA ? static_cast<CduResult>(rc) : ERR_CDU_NO_DISC;
}

// Builds the nodes of tracks 1 to count. 0, 16, 301 (the driver refused a
// request) or 305.
CduResult CduReadTrackNodes(HFILE h, const CduDiscInfoData& disc) {
    CdTrackNode* last = nullptr;
    for (ULONG t = 1; t <= disc.highestTrack; ++t) {
        BYTE entry[5], following[5];
        if (CduResult rc = CduTableAnswer(CduTrackInfoRequest(h, t, entry)); rc != 0) return rc;
        if (t < disc.highestTrack) {
            if (CduResult rc = CduTableAnswer(CduTrackInfoRequest(h, t + 1, following)); rc != 0) return rc;
        } else {
            std::memcpy(following, disc.leadOut, 3);
            following[3] = entry[3];
            following[CDU_ADDR_CONTROL] = entry[CDU_ADDR_CONTROL];
        }
        CdTrackNode* node = static_cast<CdTrackNode*>(std::calloc(1, sizeof(CdTrackNode)));
        if (!node) return ERR_CDU_NO_MEMORY;
        std::memcpy(node->start, entry, sizeof node->start);
        std::memcpy(node->end, following, sizeof node->end);
        if (last)
            last->next = node;
        else
            CduState.trackList = node;
        last = node;
        ++CduState.trackCount;
    }
    return 0;
}

// A damaged disc or a failing driver may answer anything: only a table of
// tracks 1 to 99 whose starts rise after the lead-in and end before the
// lead-out can be read (else lengths and sizes would wrap).
bool CduTablePlausible(const CduDiscInfoData& disc) {
    if (disc.lowestTrack < 1 || disc.lowestTrack > disc.highestTrack || disc.highestTrack > CDU_MAX_TRACK)
        return false;
    ULONG previous = CDU_LEAD_IN_FRAMES;
    bool first = true;
    for (const CdTrackNode* node = CduState.trackList; node; node = node->next) {
        ULONG frame = CduFrame(node->start);
        // Track 1 may start exactly at frame 150, but each later start must lie beyond the one
        // before: 150 then 150 is refused.
        if (first ? frame < previous : frame <= previous) return false;
        previous = frame;
        first = false;
    }
    // The lead-out must lie strictly past the last start, so the last track has at least one frame
    // too.
    return CduFrame(disc.leadOut) > previous;
}

// Reads the disc's table into the state (the track nodes from none).
// 0; 16 when the disc changed meanwhile; 301, 305 or 306.
CduResult CduReadTable(HFILE h, CduDiscInfoData* disc) {
    _CduFreeTrackList(CduState.trackList);
    CduState.trackList = nullptr;
    CduState.trackCount = 0;
    if (CduResult rc = CduTableAnswer(CduDiscInfoRequest(h, disc)); rc != 0) return rc;
    if (disc->highestTrack < 1 || disc->highestTrack > CDU_MAX_TRACK) return ERR_CDU_NO_TOC;
    if (CduResult rc = CduReadTrackNodes(h, *disc); rc != 0) return rc;
    if (!CduTablePlausible(*disc)) return ERR_CDU_NO_TOC;
    // A drive that cannot tell of sessions has a disc of one, as far as
    // the module knows.
    CduSessionInfoData sessions = {};
    APIRET rc = CduSessionInfoRequest(h, &sessions);
    if (rc == CDU_RC_UNCERTAIN_MEDIA) return static_cast<CduResult>(rc);
    CduState.lastSessionFrame =
        rc == NO_ERROR && sessions.multisession == 1 ? CduFrame(sessions.lastSession) : 0;
    return 0;
}

// 0 when the drive's table is the loaded one, 16 when the disc changed
// since the last request, another code when it differs or is refused.
APIRET CduCompareTable(HFILE h) {
    CduDiscInfoData disc = {};
    if (APIRET rc = CduDiscInfoRequest(h, &disc); rc != NO_ERROR) return rc;
    if (disc.highestTrack != CduState.trackCount || disc.lowestTrack != 1) return ERR_CDU_DISC_CHANGED;
    const CdTrackNode* last = nullptr;
    ULONG t = 1;
    for (const CdTrackNode* node = CduState.trackList; node && t <= CduState.trackCount;
         node = node->next, ++t) {
        BYTE entry[5];
        if (APIRET rc = CduTrackInfoRequest(h, t, entry); rc != NO_ERROR) return rc;
        if (CduFrame(entry) != node->startFrame || entry[CDU_ADDR_CONTROL] != node->start[CDU_ADDR_CONTROL])
            return ERR_CDU_DISC_CHANGED;
        last = node;
    }
    return last && last->endFrame == CduFrame(disc.leadOut) ? NO_ERROR : APIRET(ERR_CDU_DISC_CHANGED);
}

void CduFreeTexts() {
    std::free(CduState.queryLine);
    std::free(CduState.discTextA);
    std::free(CduState.discTextB);
    // Cleared after the frees so that a later call does not free the same texts again.
    CduState.queryLine = CduState.discTextA = CduState.discTextB = nullptr;
}

CdTrackNode* CduTrackAt(ULONG track) {
    // track counts from 0, so on a disc of 12 tracks 11 is the last valid index.
    if (track >= CduState.trackCount) return nullptr;
    CdTrackNode* node = CduState.trackList;
    for (ULONG i = 0; node && i < track; ++i) node = node->next;
    return node;
}

}  // namespace

void CduForgetTable() {
    _CduFreeTrackList(CduState.trackList);
    CduFreeTexts();
    CduState.loadedDrive = 0;
    CduState.discId = 0;
    CduState.reading = 0;
    CduState.discType = 0;
    CduState.playSeconds = 0;
    CduState.trackCount = 0;
    CduState.firstTrackFrame = 0;
    CduState.leadOutSector = 0;
    CduState.lastSessionFrame = 0;
    CduState.trackList = nullptr;
}

CduResult _CduReadTOC(ULONG drive, ULONG* discId) {
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    CdDriveNode* node = CduFindDrive(drive);
    if (!node) return ERR_CDU_BAD_DRIVE;
    HFILE h = 0;
    if (CduOpenDrive(node->name, &h) != NO_ERROR) return ERR_CDU_NO_DISC;

    CduState.loadedDrive = drive;
    CduDiscInfoData disc = {};
    // The driver answers the first request after a disc change with 16
    // and nothing else, and a change while the table is read makes what
    // was read before it another disc's: the table is read from its start.
    CduResult rc = static_cast<CduResult>(CDU_RC_UNCERTAIN_MEDIA);
    for (ULONG attempt = 0; attempt < CDU_TABLE_ATTEMPTS && rc == CDU_RC_UNCERTAIN_MEDIA; ++attempt)
        rc = CduReadTable(h, &disc);
    if (rc == CDU_RC_UNCERTAIN_MEDIA) rc = ERR_CDU_NO_DISC;
    if (rc != 0) {
        // No table stays loaded, and neither the id nor the query line of
        // a disc read before.
        DosClose(h);
        CduForgetTable();
        if (discId) *discId = 0;
        return rc;
    }

    const BYTE* first = CduState.trackList->start;
    CduState.firstTrackFrame = CduFrame(first);
    CduState.leadOutSector = static_cast<LONG>(CduFrame(disc.leadOut) - CduState.firstTrackFrame);
    CduState.playSeconds =
        static_cast<USHORT>((disc.leadOut[CDU_ADDR_MINUTE] * 60u + disc.leadOut[CDU_ADDR_SECOND]) -
                            (first[CDU_ADDR_MINUTE] * 60u + first[CDU_ADDR_SECOND]));
    _CduComputeTrackSectors();
    DosClose(h);

    CduState.discType = _CduGetDiscType();
    if (CduState.discType == CDU_DISC_DATA) {
        // A data-only disc has no CDDB identity; keeping the previous
        // disc's would name this one after it.
        CduState.discId = 0;
        std::free(CduState.queryLine);
        CduState.queryLine = nullptr;
        if (discId) *discId = 0;
        return ERR_CDU_NO_AUDIO;
    }
    CduState.discId = _CduComputeDiscId();
    if (discId) *discId = CduState.discId;
    _CduBuildCddbQuery();
    return 0;
}

USHORT _CduGetDiscType() {
    USHORT type = CDU_DISC_EMPTY;
    ULONG i = 0;
    for (const CdTrackNode* node = CduState.trackList; node && i < CduState.trackCount;
         node = node->next, ++i) {
        // The type moves from empty to audio or data on the first track and to mixed on the first
        // track of the other kind, where it stays. Data, audio, audio gives data, mixed, mixed.
        if (CduIsDataTrack(node)) {
            if (type == CDU_DISC_EMPTY) type = CDU_DISC_DATA;
            if (type == CDU_DISC_AUDIO) type = CDU_DISC_MIXED;
        } else {
            if (type == CDU_DISC_EMPTY) type = CDU_DISC_AUDIO;
            if (type == CDU_DISC_DATA) type = CDU_DISC_MIXED;
        }
    }
    return type;
}

void _CduComputeTrackSectors() {
    for (CdTrackNode* node = CduState.trackList; node; node = node->next) {
        node->startFrame = CduFrame(node->start);
        node->endFrame = CduFrame(node->end);
        // An end before the start gives 0 frames and not a huge wrapped number.
        ULONG frames = node->endFrame >= node->startFrame ? node->endFrame - node->startFrame : 0;
        // The same number of frames gives different sizes: a data track counts CDU_DATA_SECTOR
        // bytes for each frame, any other CDU_RAW_SECTOR.
        node->sizeBytes = frames * (CduIsDataTrack(node) ? CDU_DATA_SECTOR : CDU_RAW_SECTOR);
    }
}

ULONG _CduComputeDiscId() {
    ULONG n = 0, i = 0;
    for (const CdTrackNode* node = CduState.trackList; node && i < CduState.trackCount;
         node = node->next, ++i) {
        // Adds the decimal digits of each start in seconds. Starts at 00:02 and 03:15 are 2 and
        // 195 seconds, so n = 2 + 1 + 9 + 5 = 17. With 400 play seconds and 2 tracks the id is
        // 0x11019002: 0x11, 0x0190, 0x02.
        for (ULONG s = node->start[CDU_ADDR_MINUTE] * 60u + node->start[CDU_ADDR_SECOND]; s > 0; s /= 10)
            n += s % 10;
    }
    return (n % 255) << 24 | static_cast<ULONG>(CduState.playSeconds) << 8 | (CduState.trackCount & 0xFF);
}

char* _CduBuildCddbQuery() {
    // Dropped first, so a failure below leaves no line instead of the previous disc's. The
    // returned pointer belongs to the state, and the caller must not free it.
    std::free(CduState.queryLine);
    CduState.queryLine = nullptr;
    char line[CDU_QUERY_MAX];
    int len = std::snprintf(line, sizeof line, "cddb query %08x %u", static_cast<unsigned>(CduState.discId),
                            static_cast<unsigned>(CduState.trackCount));
    ULONG i = 0;
    // Offsets are absolute frames, with the lead-in counted. Starts at 00:02:00 and 03:15:00 in
    // the disc id example give "cddb query 11019002 2 150 14625 400" and a line feed.
    for (const CdTrackNode* node = CduState.trackList; node && i < CduState.trackCount;
         node = node->next, ++i)
        len += std::snprintf(line + len, sizeof line - len, " %u", static_cast<unsigned>(node->startFrame));
    len += std::snprintf(line + len, sizeof line - len, " %u\n", static_cast<unsigned>(CduState.playSeconds));
    // A line that did not fit is discarded, as a cut one would name the wrong offsets.
    if (len <= 0 || static_cast<size_t>(len) >= sizeof line) return nullptr;
    CduState.queryLine = CduDupText(line);
    return CduState.queryLine;
}

void _CduFreeTrackList(CdTrackNode* first) {
    while (first) {
        CdTrackNode* next = first->next;
        // Each node owns its title. The caller has to clear its own pointer to the list
        // afterwards.
        std::free(first->title);
        std::free(first);
        first = next;
    }
}

CduResult _CduGetTrackCount(ULONG drive, ULONG* count) {
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    if (!CduTableLoaded(drive)) return ERR_CDU_NO_TOC;
    if (!count) return ERR_CDU_INTERNAL;
    if (!CduFindDrive(drive)) return ERR_CDU_BAD_DRIVE;
    *count = CduState.trackCount;
    return 0;
}

// Checks that the drive exists, but takes the track from whichever table is loaded, so callers
// test CduTableLoaded first, as _CduPlayTrack does. The node remains the list's own and must not
// be freed.
CduResult _CduGetTrack(ULONG drive, ULONG track, CdTrackNode** node) {
    if (!CduFindDrive(drive)) return ERR_CDU_BAD_DRIVE;
    CdTrackNode* found = CduTrackAt(track);
    if (!found) return ERR_CDU_BAD_TRACK;
    if (!node) return ERR_CDU_INTERNAL;
    *node = found;
    return 0;
}

CduResult _CduGetTrackInfo(ULONG drive, ULONG track, CdTrackInfo* info, ULONG* size) {
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    if (!CduTableLoaded(drive)) return ERR_CDU_NO_TOC;
    if (!size) return ERR_CDU_INTERNAL;
    if (!CduFindDrive(drive)) return ERR_CDU_BAD_DRIVE;
    const CdTrackNode* node = CduTrackAt(track);
    if (!node) return ERR_CDU_BAD_TRACK;

    ULONG need = sizeof(CdTrackInfo);
    // Counts the terminator, so a track without a title adds 0 and an empty title adds 1.
    ULONG titleSize = node->title ? static_cast<ULONG>(std::strlen(node->title)) + 1 : 0;
    need += titleSize;
    if (!info) {
        *size = need;
        return 0;
    }
    ULONG room = *size;
    // Room for the record alone is enough; a title that does not fit is left out. *size then
    // reports the full need, so the caller can try again with a larger buffer.
    if (room < sizeof(CdTrackInfo)) return ERR_CDU_INTERNAL;
    *size = need;

    std::memcpy(info->start, node->start, sizeof info->start);
    std::memcpy(info->end, node->end, sizeof info->end);
    // Relative to track 1, as _CduReadSectors expects: frame 14,625 on a disc that starts at 150
    // becomes sector 14,475.
    info->startSector = node->startFrame - CduState.firstTrackFrame;
    info->lengthSectors = node->endFrame - node->startFrame;
    info->sizeBytes = node->sizeBytes;
    // Rounded down: 149 sectors give 1 second.
    info->seconds = info->lengthSectors / CDU_FRAMES_PER_SECOND;
    // info->title is also an input: the caller sets it to a non-null value to ask for the title,
    // so it must be initialised before the call.
    if (info->title && node->title && room >= need) {
        // The text sits right behind the record in the caller's buffer and lives as long as that
        // buffer; it is not freed separately.
        info->title = reinterpret_cast<char*>(info + 1);
        std::memcpy(info->title, node->title, titleSize);
    } else {
        info->title = nullptr;
    }
    return 0;
}

CduResult _CduGetDiscInfo(ULONG drive, CdDiscInfo* info, ULONG* size) {
    if (!CduTableLoaded(drive)) return ERR_CDU_NO_TOC;
    // After a data-only disc nothing identifies the disc to CDDB.
    if (CduState.discType == CDU_DISC_DATA || !CduState.queryLine) return ERR_CDU_NO_AUDIO;
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    if (!size) return ERR_CDU_INTERNAL;

    const char* texts[3] = {CduState.queryLine, CduState.discTextA, CduState.discTextB};
    ULONG lengths[3];
    // Reserves three terminators even when a text is missing, so need can exceed what is written.
    // A 36-character query line alone asks for 39 bytes after the record and uses 37.
    ULONG need = sizeof(CdDiscInfo) + 3;
    for (int i = 0; i < 3; ++i) {
        lengths[i] = texts[i] ? static_cast<ULONG>(std::strlen(texts[i])) : 0;
        need += lengths[i];
    }
    if (!info) {
        *size = need;
        return 0;
    }
    if (!CduFindDrive(drive)) return ERR_CDU_BAD_DRIVE;
    // All or nothing, unlike _CduGetTrackInfo: too small a size is refused, and *size keeps the
    // caller's value.
    if (*size < need) return ERR_CDU_INTERNAL;
    *size = need;

    info->discId = CduState.discId;
    info->playSeconds = CduState.playSeconds;
    info->trackCount = CduState.trackCount;
    char* area = reinterpret_cast<char*>(info + 1);
    char** fields[3] = {&info->queryLine, &info->discTextA, &info->discTextB};
    for (int i = 0; i < 3; ++i) {
        if (!texts[i]) {
            *fields[i] = nullptr;
            continue;
        }
        *fields[i] = area;
        // The texts are packed one after another behind the record, each with its terminator, and
        // a missing one takes no space.
        std::memcpy(area, texts[i], lengths[i] + 1);
        area += lengths[i] + 1;
    }
    return 0;
}

CduResult _CduCheckLoadedDisc(HFILE drive) {
    if (!CduState.trackList) return ERR_CDU_NO_TOC;
    // 16 says only that the disc was changed: the same disc may be back.
    for (ULONG attempt = 0; attempt < CDU_TABLE_ATTEMPTS; ++attempt) {
        APIRET rc = CduCompareTable(drive);
        if (rc != CDU_RC_UNCERTAIN_MEDIA) return rc == NO_ERROR ? 0 : ERR_CDU_DISC_CHANGED;
    }
    return ERR_CDU_DISC_CHANGED;
}

ULONG _CduGetDiscSeconds() {
    // Takes no drive and reports no error: it is 0 when no table is loaded.
    return CduState.playSeconds;
}

CduResult _CduSetTrackTitle(ULONG drive, ULONG track, const char* title) {
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    if (!CduTableLoaded(drive)) return ERR_CDU_NO_TOC;
    if (!CduFindDrive(drive)) return ERR_CDU_BAD_DRIVE;
    CdTrackNode* node = CduTrackAt(track);
    if (!node) return ERR_CDU_BAD_TRACK;
    if (!title) return ERR_CDU_INTERNAL;
    char* copy = CduDupText(title);
    if (!copy) return ERR_CDU_NO_MEMORY;
    // The old title is freed only after the copy exists, so a failed allocation keeps it. The new
    // one lasts until the table is freed.
    std::free(node->title);
    node->title = copy;
    return 0;
}

CduResult _CduSetDiscText(ULONG drive, const char* text, ULONG kind) {
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    if (!CduTableLoaded(drive)) return ERR_CDU_NO_TOC;
    if (!CduFindDrive(drive)) return ERR_CDU_BAD_DRIVE;
    if (!text) return ERR_CDU_INTERNAL;
    char** target = kind == CDU_TEXT_A   ? &CduState.discTextA
                    : kind == CDU_TEXT_B ? &CduState.discTextB
                                         : nullptr;
    // A kind that is neither text stores nothing and still returns 0.
    if (!target) return 0;
    // Copied before the old text is freed, so the caller may even pass the text currently stored,
    // and a failed allocation changes nothing.
    char* copy = CduDupText(text);
    if (!copy) return ERR_CDU_NO_MEMORY;
    std::free(*target);
    *target = copy;
    return 0;
}
