// The disc rescan: the rescan thread and the filling of the track list.
#include "shell/rescan.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/ini.h"
#include "common/settings_access.h"
#include "common/status.h"
#include "common/timefuncs.h"
#include "os2/dosproc.h"
#include "os2/dossem.h"
#include "os2/runtime.h"
#include "shell/mainwnd.h"
#include "shell/trackcnr.h"

RescanRequest TrackRescanRequest = {0, 0, 0, 0};

namespace {

constexpr char kAudioName[] = "Audio - Track  %d";
constexpr char kDataName[] = "Data - Track  %d";

// Ends the rescan thread's use of PM and of the drive and lets the waiting
// PM thread go on.
void TrackRescanEnd(RescanRequest* request, HAB hab, HMQ hmq) {
    // The queue goes before the anchor block it was created under. The post comes last because it
    // wakes the PM thread, which then closes the semaphore and may fill the same request for
    // another rescan.
    if (hmq != 0) WinDestroyMsgQueue(hmq);
    if (hab != 0) WinTerminate(hab);
    _CduReleaseDrive(request->drive, 0);
    DosPostEventSem(request->done);
}

// Formats into a stack buffer, then returns an exact-size heap copy that the caller owns, or null
// when memory runs out.
char* TrackFormatText(const char* format, ULONG value) {
    char text[32];
    std::snprintf(text, sizeof text, format, int(value));
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

char* TrackTimeText(ULONG seconds) {
    BYTE parts[3];
    TimeSplitBytes(seconds, parts);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts[0], parts[1], parts[2]);
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace

// Counts from the offset of the first pointer, so any padding after the count word is included.
// With 4-byte pointers, 12 tracks take 4 + 48 = 52 bytes, and TrackInfoArrayCount turns 52 back
// into 12.
ULONG TrackInfoArraySize(ULONG count) {
    return ULONG(offsetof(TrackInfoArray, tracks) + size_t(count) * sizeof(CdTrackInfo*));
}

ULONG TrackInfoArrayCount(const TrackInfoArray* array) {
    // A size below the header would wrap around in the unsigned subtraction and give a huge count.
    if (array == nullptr || array->byteCount < offsetof(TrackInfoArray, tracks)) return 0;
    return ULONG((array->byteCount - offsetof(TrackInfoArray, tracks)) / sizeof(CdTrackInfo*));
}

ULONG TrackListRescan(HWND client, ULONG* discId) {
    ULONG driveCount = 0;
    StatusShowMessage(ULONG(_CduGetCDROMName(&driveCount, nullptr)), FALSE);

    // The list is emptied before anything can fail, so a rescan that fails leaves no tracks of an
    // earlier disc on show.
    TrackCnrRemoveAll(WinWindowFromID(client, IDW_TRACKS));

    ULONG drive = 0;
    // With one drive or none the index stays 0 and the profile is not read.
    if (driveCount > 1) {
        HINI hini = IniOpen(INI_FILE_NAME);
        drive = ULONG(SettingNumber(hini, SK_GENERAL_CDROM));
        IniClose(hini);
    }

    RescanRequest& request = TrackRescanRequest;
    request.client = client;
    request.drive = drive;
    request.done = 0;
    // A rescan that cannot run says so instead of waiting for a thread that
    // never posts.
    if (DosCreateEventSem(nullptr, &request.done, 0, FALSE) != NO_ERROR) {
        StatusShowMessage(ERR_CDU_INTERNAL, FALSE);
        return 0;
    }
    if (_beginthread(TrackListRescanThread, nullptr, RESCAN_STACK_SIZE, &request) == -1) {
        // No thread exists to post the semaphore, so it is closed here and the wait is skipped.
        DosCloseEventSem(request.done);
        request.done = 0;
        StatusShowMessage(ERR_CDU_INTERNAL, FALSE);
        return 0;
    }
    DosWaitEventSem(request.done, SEM_INDEFINITE_WAIT);
    // Closing is allowed only now that the thread has posted. The value returned is that of the
    // close; a failed disc read is reported by the thread on the status line.
    ULONG rc = DosCloseEventSem(request.done);
    request.done = 0;
    *discId = request.discId;
    return rc;
}

void TrackListRescanThread(void* arg) {
    auto* request = static_cast<RescanRequest*>(arg);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 4000);
    const ULONG drive = request->drive;

    // Each step runs only while rc is 0, so the first failure skips the rest and its code is the
    // one reported.
    CduResult rc = _CduPrepareDrive(drive);
    if (rc == 0) rc = _CduReadTOC(drive, &request->discId);
    ULONG count = 0;
    if (rc == 0) rc = _CduGetTrackCount(drive, &count);
    TrackInfoArray* array = nullptr;
    if (rc == 0) {
        array = static_cast<TrackInfoArray*>(std::calloc(1, TrackInfoArraySize(count)));
        if (array == nullptr) rc = ERR_CDU_NO_MEMORY;
    }
    if (rc == 0) {
        // Set before the first track is read, because TrackListFreeInfoArray derives the number of
        // slots from it when the loop breaks off early.
        array->byteCount = TrackInfoArraySize(count);
        for (ULONG i = 0; i < count && rc == 0; ++i) {
            ULONG size = 0;
            // The call without a buffer yields the size to allocate; the second call fills the
            // block.
            rc = _CduGetTrackInfo(drive, i, nullptr, &size);
            if (rc != 0) break;
            auto* info = static_cast<CdTrackInfo*>(std::calloc(1, size));
            if (info == nullptr) {
                rc = ERR_CDU_NO_MEMORY;
                break;
            }
            // Stored before the read, so that a failing read still leaves the block where the
            // array's freeing finds it.
            array->tracks[i] = info;
            rc = _CduGetTrackInfo(drive, i, info, &size);
        }
        // Slots never filled are none, which the freeing skips.
        if (rc != 0) {
            TrackListFreeInfoArray(array);
            array = nullptr;
        }
    }
    // Posted, not sent: the PM thread is blocked on the semaphore and could not answer a sent
    // message. A successful post hands the array over; after a failed one it is still owned here.
    if (rc == 0 && !WinPostMsg(request->client, WM_TRACKLIST_READY, array, MPFROMLONG(drive)))
        TrackListFreeInfoArray(array);
    // A drive that gave no disc may have said why.
    if (rc != 0) StatusShowMessageWithReason(ULONG(rc), rc == ERR_CDU_NO_DISC ? _CduDiscProblem() : "", TRUE);
    TrackRescanEnd(request, hab, hmq);
}

ULONG TrackListFill(HWND container, ULONG, TrackInfoArray* array) {
    // The list holds one disc's tracks once: a rescan that ran before this
    // one's result was filled in leaves no records of its own behind.
    TrackCnrRemoveAll(container);
    const ULONG count = TrackInfoArrayCount(array);
    PTRACKRECORD first = nullptr;
    if (count > 0)
        first = static_cast<PTRACKRECORD>(PVOIDFROMMR(
            WinSendMsg(container, CM_ALLOCRECORD, MPFROMLONG(TRACK_RECORD_EXTRA), MPFROMLONG(count))));
    ULONG made = 0;
    PTRACKRECORD record = first;
    // Walks the chain of linked records that CM_ALLOCRECORD returned. If the allocation failed,
    // the loop does not run and the array is still freed below.
    for (ULONG i = 0; i < count && record != nullptr; ++i, ++made) {
        const CdTrackInfo* info = array->tracks[i];
        record->core.cb = sizeof(RECORDCORE);
        record->startSector = info->startSector;
        record->totalSectors = info->lengthSectors;
        record->seconds = info->seconds;
        record->timeText = TrackTimeText(info->seconds);
        bool data = (info->start[CDU_ADDR_CONTROL] & CDU_CONTROL_DATA) != 0;
        record->icon = data ? TrackPointers.data : TrackPointers.audio;
        record->core.hptrIcon = record->icon;
        // The number is the position on the disc, counted from 1: a data track in slot 1 becomes
        // "Data - Track  2".
        char* title = TrackFormatText(data ? kDataName : kAudioName, i + 1);
        record->title = title;
        // All the container's text fields share the one heap string in title, so it must be freed
        // once only.
        record->core.pszIcon = title;
        record->core.pszText = title;
        record->core.pszName = title;
        record->core.pszTree = title;
        record = reinterpret_cast<PTRACKRECORD>(record->core.preccNextRecord);
    }
    if (first != nullptr && made > 0) {
        RECORDINSERT insert = {};
        insert.cb = sizeof insert;
        insert.pRecordOrder = reinterpret_cast<PRECORDCORE>(uintptr_t(CMA_END));
        insert.pRecordParent = nullptr;
        insert.fInvalidateRecord = TRUE;
        insert.zOrder = CMA_TOP;
        // The whole chain goes in with one message, and the count must match the records filled
        // above.
        insert.cRecordsInsert = made;
        WinSendMsg(container, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&insert));
    }
    // The records hold copied numbers and their own strings, nothing that points into the array.
    TrackListFreeInfoArray(array);
    return 0;
}

ULONG TrackListFreeInfoArray(TrackInfoArray* array) {
    if (array == nullptr) return 0;
    const ULONG count = TrackInfoArrayCount(array);
    // The pointers go before the block that holds them; empty slots are null, which std::free
    // ignores.
    for (ULONG i = 0; i < count; ++i) std::free(array->tracks[i]);
    std::free(array);
    return 0;
}
