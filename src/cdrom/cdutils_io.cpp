// Requests that act on a drive: raw sector reads, the tray and the door
// around each use of a disc, and audio play.
#include <atomic>
#include <cstring>

#include "cdrom/cdutils_internal.h"
#include "os2/dosdev.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"

namespace {

constexpr ULONG CDU_TRAY_SETTLE_MS = 200;
// A wait that a cancel may end is slept in pieces this long at most.
constexpr ULONG CDU_CANCEL_SLICE_MS = 20;
// The driver's HSG sector 0 is this absolute frame (00:02:00).
constexpr ULONG CDU_HSG_ORIGIN = 150;

// Read sector numbers count from the start of track 1, and the driver's
// from 00:02:00; they agree only when track 1 starts there. Turn the
// first into the second so a disc whose track 1 starts later is read
// where its table says. A sector so large that the sum passes 32 bits
// has no HSG number; wrapped, it would name the frames before track 1.
bool CduHsgSector(ULONG sector, ULONG* hsg) {
    ULONG offset = CduState.firstTrackFrame > CDU_HSG_ORIGIN ? CduState.firstTrackFrame - CDU_HSG_ORIGIN : 0;
    if (sector > 0xFFFFFFFFu - offset) return false;
    *hsg = sector + offset;
    return true;
}

// A request that carries only a parameter packet.
template <class Parm>
APIRET CduSend(HFILE h, ULONG category, ULONG function, Parm& parm) {
    ULONG parmLen = sizeof parm;
    return DosDevIOCtl(h, category, function, &parm, sizeof parm, &parmLen, nullptr, 0, nullptr);
}

APIRET CduDoorLock(HFILE h, BYTE lock) {
    CduDoorLockParm parm;
    CduSetSignature(parm.sig);
    parm.lock = lock;
    return CduSend(h, CDU_CAT_CDROM, CDU_CD_DOORLOCK, parm);
}

APIRET CduSeek(HFILE h, ULONG sector) {
    CduSeekParm parm;
    CduSetSignature(parm.sig);
    parm.addrMode = CDU_ADDR_HSG;
    parm.sector = sector;
    return CduSend(h, CDU_CAT_CDROM, CDU_CD_SEEK, parm);
}

APIRET CduStop(HFILE h) {
    CduSigParm parm;
    CduSetSignature(parm.sig);
    return CduSend(h, CDU_CAT_AUDIO, CDU_AU_STOP, parm);
}

APIRET CduPlay(HFILE h, const BYTE* start, const BYTE* end) {
    CduPlayParm parm = {};
    CduSetSignature(parm.sig);
    parm.addrMode = CDU_ADDR_REDBOOK;
    std::memcpy(parm.start, start, 3);
    std::memcpy(parm.end, end, 3);
    return CduSend(h, CDU_CAT_AUDIO, CDU_AU_PLAY, parm);
}

// A request that takes what it does from the caller or from the disc as
// it is now goes out once more when the driver answers that the disc was
// changed and did nothing: the change is the caller's to find out, not a
// reason to lose the request.
template <class Send>
APIRET CduAgainIfUncertain(Send send) {
    APIRET rc = send();
    return rc == CDU_RC_UNCERTAIN_MEDIA ? send() : rc;
}

ULONG CduMsCount() {
    ULONG ms = 0;
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ms, sizeof ms);
    return ms;
}

// Waits delayMs; false when a set cancel flag ended the wait (or stood
// before it).
bool CduWaitUnlessCancelled(ULONG delayMs, const std::atomic<ULONG>* cancel) {
    if (!cancel) {
        DosSleep(delayMs);
        return true;
    }
    const ULONG start = CduMsCount();
    for (;;) {
        if (cancel->load() != 0) return false;
        ULONG waited = CduMsCount() - start;
        if (waited >= delayMs) return true;
        ULONG left = delayMs - waited;
        DosSleep(left < CDU_CANCEL_SLICE_MS ? left : CDU_CANCEL_SLICE_MS);
    }
}

APIRET CduEjectLoad(const char* driveName, BYTE command) {
    BYTE unit = 0;
    if (!CduUnitOfName(driveName, &unit)) return ERROR_INVALID_DRIVE;
    return CduUnitRequest(CDU_DSK_EJECTLOAD, command, unit, nullptr, 0);
}

}  // namespace

APIRET _CduReadLong(HFILE drive, ULONG sector, ULONG count, PVOID buffer) {
    CduReadLongParm parm = {};
    CduSetSignature(parm.sig);
    parm.addrMode = CDU_ADDR_HSG;
    parm.sectors = static_cast<USHORT>(count);
    // The driver refuses with 19 an HSG sector whose absolute frame does
    // not fit 32 bits; so does the module for one whose HSG number does not.
    ULONG hsg = 0;
    if (!CduHsgSector(sector, &hsg)) return CDU_RC_BAD_PARAMETER;
    parm.start = hsg;
    ULONG parmLen = sizeof parm, dataLen = count * CDU_RAW_SECTOR;
    // The play state is asked for from another thread while a writer reads.
    std::atomic_ref<ULONG> reading(CduState.reading);
    reading.store(1, std::memory_order_relaxed);
    APIRET rc = DosDevIOCtl(drive, CDU_CAT_CDROM, CDU_CD_READLONG, &parm, sizeof parm, &parmLen, buffer,
                            count * CDU_RAW_SECTOR, &dataLen);
    reading.store(0, std::memory_order_relaxed);
    return rc;
}

APIRET _CduReadSectorsRetry(HFILE drive, ULONG sector, ULONG count, PVOID buffer, ULONG attempts,
                            ULONG delayMs, const std::atomic<ULONG>* cancel) {
    ULONG failed = 0;
    for (;;) {
        APIRET rc = _CduReadLong(drive, sector, count, buffer);
        if (rc != CDU_RC_SECTOR_NOT_FOUND) return rc;
        ++failed;
        // Up to 999 waits of up to 999 ms: a user who cancels does not
        // wait them out.
        if (!CduWaitUnlessCancelled(delayMs, cancel)) return rc;
        // The seek only moves the head away before the next try, and where
        // it lands changes no read. So it keeps naming firstTrackFrame, the
        // literal start sector of track 1, while the reads address the HSG
        // sector F - 150 of an absolute frame F.
        APIRET seek = CduSeek(drive, CduState.firstTrackFrame);
        if (seek != NO_ERROR && seek != CDU_RC_SECTOR_NOT_FOUND) return seek;
        if (failed >= attempts) return CDU_RC_SECTOR_NOT_FOUND;
    }
}

CduResult _CduReadSectors(ULONG drive, ULONG sector, ULONG count, PVOID buffer) {
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    if (count == 0 || count > CDU_MAX_SECTORS || !buffer) return ERR_CDU_INTERNAL;
    CdDriveNode* node = CduFindDrive(drive);
    if (!node) return ERR_CDU_BAD_DRIVE;
    if (static_cast<LONG>(sector) < 0 || static_cast<LONG>(sector) > CduState.leadOutSector)
        return ERR_CDU_NO_SECTOR;
    if (!CduTableLoaded(drive)) return ERR_CDU_NO_TOC;
    if (CduState.discType == CDU_DISC_DATA) return ERR_CDU_NO_AUDIO;
    if ((node->deviceStatus & CDU_ST_CDDA) == 0) return ERR_CDU_NO_CDDA;
    HFILE h = 0;
    if (CduOpenDrive(node->name, &h) != NO_ERROR) return ERR_CDU_NO_DISC;
    APIRET rc = _CduReadLong(h, sector, count, buffer);
    DosClose(h);
    return rc == NO_ERROR ? 0 : -1;
}

CduResult _CduPrepareDrive(ULONG drive) {
    CdDriveNode* node = nullptr;
    CduResult rc = _CduGetCDROM(drive, &node);
    if (rc != 0) return rc;
    if (_CduLoadMedia(node->name) == NO_ERROR) DosSleep(CDU_TRAY_SETTLE_MS);
    HFILE h = 0;
    if (CduOpenDrive(node->name, &h) != NO_ERROR) return ERR_CDU_NO_DISC;
    CduDoorLock(h, 1);
    CduQueryStatus(h, &node->deviceStatus);
    DosClose(h);
    return 0;
}

CduResult _CduReleaseDrive(ULONG drive, ULONG flag) {
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    CdDriveNode* node = CduFindDrive(drive);
    if (!node) return ERR_CDU_BAD_DRIVE;
    CduResult rc = 0;
    HFILE h = 0;
    if (CduOpenDrive(node->name, &h) != NO_ERROR) {
        rc = ERR_CDU_NO_DISC;
    } else {
        CduDoorLock(h, 0);
        DosClose(h);
    }
    if (flag == 1) {
        _CduEjectMedia(node->name);
        CduForgetTable();
    }
    return rc;
}

CduResult _CduPlayTrack(ULONG drive, ULONG track) {
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    if (!CduTableLoaded(drive)) return ERR_CDU_NO_TOC;
    CdDriveNode* node = CduFindDrive(drive);
    if (!node) return ERR_CDU_BAD_DRIVE;
    CdTrackNode* t = nullptr;
    if (_CduGetTrack(drive, track, &t) != 0) return ERR_CDU_BAD_TRACK;
    if (CduState.discType == CDU_DISC_DATA) return ERR_CDU_NO_AUDIO;
    HFILE h = 0;
    if (CduOpenDrive(node->name, &h) != NO_ERROR) return ERR_CDU_NO_DISC;
    APIRET stop = CduStop(h);
    APIRET play = CduAgainIfUncertain([&] { return CduPlay(h, t->start, t->end); });
    DosClose(h);
    return stop == CDU_RC_BUSY || play == CDU_RC_BUSY ? ERR_CDU_BUSY : 0;
}

CduResult _CduStopAudio(ULONG drive) {
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    CdDriveNode* node = CduFindDrive(drive);
    if (!node) return ERR_CDU_BAD_DRIVE;
    HFILE h = 0;
    if (CduOpenDrive(node->name, &h) != NO_ERROR) return ERR_CDU_NO_DISC;
    APIRET rc = CduStop(h);
    DosClose(h);
    return rc == CDU_RC_BUSY ? ERR_CDU_BUSY : 0;
}

CduResult _CduGetPlayState(ULONG drive, CdPlayState* state) {
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    CdDriveNode* node = CduFindDrive(drive);
    if (!node) return ERR_CDU_BAD_DRIVE;
    if (!CduTableLoaded(drive)) return ERR_CDU_NO_TOC;
    if (!state) return ERR_CDU_INTERNAL;
    HFILE h = 0;
    if (CduOpenDrive(node->name, &h) != NO_ERROR) return ERR_CDU_NO_DISC;

    CduHeadLocationParm parm = {};
    CduSetSignature(parm.sig);
    parm.addrMode = CDU_ADDR_REDBOOK;
    CduAgainIfUncertain([&] {
        ULONG parmLen = sizeof parm, dataLen = sizeof state->headPosition;
        return DosDevIOCtl(h, CDU_CAT_CDROM, CDU_CD_HEADLOCATION, &parm, sizeof parm, &parmLen,
                           state->headPosition, sizeof state->headPosition, &dataLen);
    });
    ULONG head = CduFrame(state->headPosition);

    bool set = false;
    if (std::atomic_ref<ULONG>(CduState.reading).load(std::memory_order_relaxed) == 1) {
        state->state = 2;
        set = true;
    } else {
        ULONG status = 0;
        if (CduQueryStatus(h, &status) == NO_ERROR && (status & CDU_ST_PLAYING)) {
            state->state = 1;
            set = true;
        }
    }
    if (set) {
        ULONG i = 0;
        for (const CdTrackNode* t = CduState.trackList; t && i < CduState.trackCount; t = t->next, ++i) {
            if (t->startFrame < head && t->endFrame > head) {
                state->trackIndex = static_cast<LONG>(i);
                break;
            }
        }
    }
    DosClose(h);
    return 0;
}

CduResult _CduGetVolumeSize(ULONG drive, ULONG* size) {
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    CdDriveNode* node = CduFindDrive(drive);
    if (!node) return ERR_CDU_BAD_DRIVE;
    if (!size) return ERR_CDU_INTERNAL;
    HFILE h = 0;
    if (CduOpenDrive(node->name, &h) != NO_ERROR) return ERR_CDU_NO_DISC;
    CduSigParm parm;
    CduSetSignature(parm.sig);
    ULONG sectors = 0;
    APIRET rc = CduAgainIfUncertain([&] {
        ULONG parmLen = sizeof parm, dataLen = sizeof sectors;
        return DosDevIOCtl(h, CDU_CAT_CDROM, CDU_CD_VOLUMESIZE, &parm, sizeof parm, &parmLen, &sectors,
                           sizeof sectors, &dataLen);
    });
    DosClose(h);
    if (rc != NO_ERROR) return -1;
    *size = sectors;
    return 0;
}

APIRET _CduEjectMedia(const char* driveName) {
    return CduEjectLoad(driveName, CDU_EJECT);
}

APIRET _CduLoadMedia(const char* driveName) {
    return CduEjectLoad(driveName, CDU_LOAD);
}
