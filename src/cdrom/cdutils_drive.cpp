// The CD-ROM module's state, drive discovery and the drive records it
// hands out.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cdrom/cdutils_internal.h"
#include "os2/dosdev.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"

// Holds the module's state and builds the drive list that the other calls look drives up in.
// `_CduInit` asks the device manager for the number of drives and the first letter, tests the
// letters from there on, adds the descriptions by list position and reads each drive's status.
// Only then does it set `initialised`, which most of the record functions check first. Drives are
// opened through `CduOpenDrive`, which also keeps, for each thread, the driver's reason when an
// open fails. `_CduTerminate` frees the lists and clears the state.
CdDiscState CduState;

namespace {

// DASD opens the drive itself and not a file on it. FAIL_ON_ERROR hands media errors back as
// return codes, and DENYNONE lets others keep the drive open.
constexpr ULONG CDU_DRIVE_OPEN_MODE = OPEN_FLAGS_DASD | OPEN_FLAGS_WRITE_THROUGH | OPEN_FLAGS_FAIL_ON_ERROR |
                                      OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY;
static_assert(CDU_DRIVE_OPEN_MODE == 0xE040);

// Device parameters a CD-ROM drive reports.
constexpr BYTE CDU_DEVTYPE_CDROM = 7;
constexpr USHORT CDU_DEVATTR_CDROM = 6;
constexpr USHORT CDU_CDROM_HEADS = 1;
constexpr USHORT CDU_CDROM_SECTORS_PER_TRACK = 0xFFFF;
constexpr USHORT CDU_SCSI_TYPE_CDROM = 5;

constexpr ULONG CDU_FSQ_BUFFER = 792;

// Why the last drive the thread could not open holds no disc it can read.
thread_local char CduProblemText[CDU_DISC_PROBLEM_SIZE];

// Asks the driver why the named drive's disc cannot be read; a driver
// that does not know the request, or has no reason, leaves the text empty.
void CduAskDiscProblem(const char* name) {
    // Cleared first, so every early return below leaves "no reason" and not the text of an older
    // failure.
    CduProblemText[0] = 0;
    BYTE unit = 0;
    if (!CduUnitOfName(name, &unit)) return;
    HFILE manager = 0;
    ULONG action = 0;
    if (DosOpen("CD-ROM2$", &manager, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr) != NO_ERROR)
        return;
    CduDiscProblemParm parm;
    CduSetSignature(parm.sig);
    parm.unit = unit;
    char text[CDU_DISC_PROBLEM_SIZE] = "";
    ULONG parmLen = sizeof parm, dataLen = sizeof text;
    APIRET rc = DosDevIOCtl(manager, CDU_CAT_MANAGER, CDU_MGR_DISCPROBLEM, &parm, sizeof parm, &parmLen, text,
                            sizeof text, &dataLen);
    // Closed before the answer is looked at, so a refused request does not leave the handle open.
    DosClose(manager);
    if (rc != NO_ERROR) return;
    // A driver that fills all 256 bytes would leave the text without an end.
    text[sizeof text - 1] = 0;
    std::memcpy(CduProblemText, text, sizeof text);
}

// Copies a blank-padded inquiry field into a text and trims it.
void CduInquiryText(const char* field, ULONG width, char* text) {
    // The field carries no NUL of its own; `text` needs room for width + 1 bytes.
    std::memcpy(text, field, width);
    text[width] = 0;
    _CduTrimRight(text);
}

// Descriptions are optional: when the device, the memory or the request fails, they stay empty and
// the start goes on.
void CduReadDescriptions() {
    HFILE testcfg = 0;
    ULONG action = 0;
    if (DosOpen("TESTCFG$", &testcfg, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_FLAGS_NOINHERIT | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr) != NO_ERROR)
        return;
    CduTestcfgParm parm = {0, CDU_SCSI_TYPE_CDROM};
    BYTE* data = static_cast<BYTE*>(std::calloc(1, CDU_TESTCFG_DATA));
    if (data) {
        ULONG parmLen = sizeof parm, dataLen = CDU_TESTCFG_DATA;
        if (DosDevIOCtl(testcfg, CDU_CAT_CDROM, CDU_CD_INQUIRY, &parm, sizeof parm, &parmLen, data,
                        CDU_TESTCFG_DATA, &dataLen) == NO_ERROR) {
            // Records belong to the nodes by position; only five fit the
            // packet, so a sixth drive and beyond keep an empty description.
            ULONG k = 0;
            // Bounded three ways: by the nodes that exist, by the count reported and by the
            // packet. The fifth record starts at 2 + 4 x 36 = 146 and ends at 182, within the 200
            // bytes.
            for (CdDriveNode* node = CduState.driveList;
                 node && k < CduState.driveCount && k < CDU_TESTCFG_RECORDS; node = node->next, ++k) {
                CduInquiryRecord rec;
                std::memcpy(&rec, data + CDU_TESTCFG_FIRST + k * sizeof rec, sizeof rec);
                char vendor[sizeof rec.vendor + 1], product[sizeof rec.product + 1],
                    revision[sizeof rec.revision + 1];
                CduInquiryText(rec.vendor, sizeof rec.vendor, vendor);
                CduInquiryText(rec.product, sizeof rec.product, product);
                CduInquiryText(rec.revision, sizeof rec.revision, revision);
                // Fields trimmed to "AB", "CD" and "1.0" give "AB CD 1.0".
                std::snprintf(node->description, sizeof node->description, "%s %s %s", vendor, product,
                              revision);
            }
        }
        std::free(data);
    }
    DosClose(testcfg);
}

}  // namespace

// ---- Shared helpers ---------------------------------------------------------

APIRET CduOpenDrive(const char* name, HFILE* handle) {
    ULONG action = 0;
    // Without this, a drive that is not ready could bring up the system's error popup and wait for
    // the user. The setting holds for the whole process, so it is put back right after the open.
    DosError(FERR_DISABLEHARDERR | FERR_DISABLEEXCEPTION);
    APIRET rc = DosOpen(name, handle, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                        CDU_DRIVE_OPEN_MODE, nullptr);
    DosError(FERR_ENABLEHARDERR | FERR_ENABLEEXCEPTION);
    // A drive that does not open is reported as holding no disc (301); the
    // driver may know better why, and is asked now, while it is so.
    if (rc != NO_ERROR) {
        CduAskDiscProblem(name);
    } else {
        // A reason kept from an earlier failure must not outlive an open that worked.
        CduProblemText[0] = 0;
    }
    return rc;
}

// The pointer leads to the calling thread's own buffer, which its next open of a drive overwrites;
// copy the text to keep it longer.
const char* _CduDiscProblem() {
    return CduProblemText;
}

CdDriveNode* CduFindDrive(ULONG drive) {
    // The index is unsigned, so a stored -1 is 4294967295 and fails here.
    if (drive >= CduState.driveCount) return nullptr;
    CdDriveNode* node = CduState.driveList;
    for (ULONG i = 0; node && i < drive; ++i) node = node->next;
    // The list can be shorter than `driveCount`, and its first node exists even when no letter
    // passed the test; such a node has an empty name.
    if (!node || node->name[0] == 0) return nullptr;
    return node;
}

// A table read from another drive does not count as loaded for this one.
bool CduTableLoaded(ULONG drive) {
    return CduState.trackList && CduState.loadedDrive == drive;
}

APIRET CduQueryStatus(HFILE handle, ULONG* status) {
    CduSigParm parm;
    CduSetSignature(parm.sig);
    // Starts from the caller's value, so `*status` must be set before the call. It is replaced
    // only on success; a failed request leaves the old status word.
    ULONG answer = *status;
    ULONG parmLen = sizeof parm, dataLen = sizeof answer;
    APIRET rc = DosDevIOCtl(handle, CDU_CAT_CDROM, CDU_CD_DEVICESTATUS, &parm, sizeof parm, &parmLen, &answer,
                            sizeof answer, &dataLen);
    if (rc == NO_ERROR) *status = answer;
    return rc;
}

// Addresses the drive by its unit number through the special handle, so no open is needed. A
// request without data passes no length pointer either.
APIRET CduUnitRequest(ULONG function, BYTE command, BYTE unit, PVOID data, ULONG dataSize) {
    CduUnitParm parm = {command, unit};
    ULONG parmLen = sizeof parm, dataLen = dataSize;
    return DosDevIOCtl(HFILE_BY_UNIT, CDU_CAT_DISK, function, &parm, sizeof parm, &parmLen, data, dataSize,
                       data ? &dataLen : nullptr);
}

// Looks at the first letter only: "E:" and "e:" both give 4. `*unit` is left alone when the answer
// is false.
bool CduUnitOfName(const char* name, BYTE* unit) {
    if (!name) return false;
    char c = name[0];
    if (c >= 'A' && c <= 'Z') {
        *unit = static_cast<BYTE>(c - 'A');
        return true;
    }
    if (c >= 'a' && c <= 'z') {
        *unit = static_cast<BYTE>(c - 'a');
        return true;
    }
    return false;
}

// The copy belongs to the caller, who releases it with free; null when memory runs out. `text`
// must not be null.
char* CduDupText(const char* text) {
    size_t len = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(len + 1));
    if (copy) std::memcpy(copy, text, len + 1);
    return copy;
}

// ---- State ---------------------------------------------------------------------

CduResult _CduInit() {
    CdDriveNode* first = static_cast<CdDriveNode*>(std::calloc(1, sizeof(CdDriveNode)));
    if (!first) return ERR_CDU_NO_MEMORY;
    // Stored at once, so `_CduTerminate` can free it even when a later step here fails.
    CduState.driveList = first;

    HFILE manager = 0;
    ULONG action = 0;
    if (DosOpen("CD-ROM2$", &manager, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr) != NO_ERROR)
        return ERR_CDU_NO_DEVICE;
    CduManagerCountData count = {};
    ULONG dataLen = sizeof count;
    APIRET rc = DosDevIOCtl(manager, CDU_CAT_MANAGER, CDU_MGR_DRIVECOUNT, nullptr, 0, nullptr, &count,
                            sizeof count, &dataLen);
    DosClose(manager);
    if (rc != NO_ERROR) return ERR_CDU_NO_DEVICE;
    CduState.driveCount = static_cast<UCHAR>(count.driveCount & 0xFF);

    if (CduState.driveCount != 0) {
        // Letters that are no CD-ROM drive may lie between the drives.
        CdDriveNode* last = nullptr;
        ULONG found = 0;
        // With a first drive of 4 and a count of 2, the search starts at E. If F is no CD-ROM
        // drive, G becomes the second entry, so an index is a place in the list and not a distance
        // between letters.
        for (ULONG letter = 'A' + count.firstDrive; letter <= 'Z' && found < CduState.driveCount; ++letter) {
            char name[CDU_DRIVE_NAME_SIZE] = {static_cast<char>(letter), ':', 0};
            if (!_CduIsCDROMDrive(name)) continue;
            // The first drive found uses the node allocated at the start; later ones get zeroed
            // nodes of their own.
            CdDriveNode* node = last ? static_cast<CdDriveNode*>(std::calloc(1, sizeof(CdDriveNode))) : first;
            if (!node) break;  // the drives found so far stay listed
            std::memcpy(node->name, name, sizeof name);
            if (last) last->next = node;
            last = node;
            ++found;
        }
    }

    // Needs the finished list, since the records are matched to the nodes by position.
    CduReadDescriptions();

    for (CdDriveNode* node = CduState.driveList; node; node = node->next) {
        if (node->name[0] == 0) continue;
        HFILE h = 0;
        // A drive that does not open, for instance an empty one, stays in the list with status 0
        // and does not make the start fail.
        if (CduOpenDrive(node->name, &h) != NO_ERROR) continue;
        _CduLockVolume(h);
        CduQueryStatus(h, &node->deviceStatus);
        DosClose(h);
    }

    // Set last: after an early return the functions that check it answer 312.
    CduState.initialised = 1;
    return 0;
}

CduResult _CduTerminate() {
    // The router, its semaphore and its buffer would outlive the state.
    if (CduState.aspiRouter) _CduAspiClose();
    // Both lists have to be freed before the state is overwritten, which would lose the pointers
    // to them.
    _CduFreeDriveList(CduState.driveList);
    CduForgetTable();
    // Also resets `initialised` and `driveCount`, so later calls are refused until `_CduInit` runs
    // again.
    CduState = CdDiscState{};
    return 0;
}

void _CduFreeDriveList(CdDriveNode* first) {
    while (first) {
        // Read before the node is freed; afterwards it may no longer be touched.
        CdDriveNode* next = first->next;
        std::free(first);
        first = next;
    }
}

// ---- Drive records --------------------------------------------------------------

CduResult _CduGetCDROM(ULONG drive, CdDriveNode** node) {
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    if (!node) return ERR_CDU_INTERNAL;
    // The node handed out still belongs to the module's list and is valid until `_CduTerminate`;
    // the caller must not free it.
    CdDriveNode* found = CduFindDrive(drive);
    if (!found) return ERR_CDU_BAD_DRIVE;
    *node = found;
    return 0;
}

CduResult _CduGetCDROMName(ULONG* indexOrCount, char* name) {
    if (!indexOrCount) return ERR_CDU_INTERNAL;
    // Comes before the check for the start, so a module not yet started answers 309 here and not
    // 312.
    if (CduState.driveCount == 0) {
        *indexOrCount = 0;
        return ERR_CDU_NO_DEVICE;
    }
    if (!name) {
        *indexOrCount = CduState.driveCount;
        return 0;
    }
    CdDriveNode* node = nullptr;
    // The same variable now serves as the index. With two drives, a call without a buffer gives 2,
    // and calls with 0 and 1 then fetch the names.
    CduResult rc = _CduGetCDROM(*indexOrCount, &node);
    if (rc != 0) return rc;
    std::memcpy(name, node->name, std::strlen(node->name) + 1);
    return 0;
}

CduResult _CduGetCDROMDescription(ULONG drive, char* buffer, ULONG* length) {
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    CdDriveNode* node = CduFindDrive(drive);
    if (!node) return ERR_CDU_BAD_DRIVE;
    // Required even when a buffer is given, although `*length` is written only without one.
    if (!length) return ERR_CDU_INTERNAL;
    if (!buffer)
        *length = static_cast<ULONG>(std::strlen(node->description));
    else
        std::memcpy(buffer, node->description, std::strlen(node->description) + 1);
    return 0;
}

CduResult _CduGetDriveStatus(ULONG drive, ULONG* status) {
    if (!status) return ERR_CDU_INTERNAL;
    if (!CduState.initialised) return ERR_CDU_NOT_INIT;
    CdDriveNode* node = CduFindDrive(drive);
    if (!node) return ERR_CDU_BAD_DRIVE;
    HFILE h = 0;
    if (CduOpenDrive(node->name, &h) != NO_ERROR) {
        *status = 0;
        return ERR_CDU_NO_DISC;
    }
    // The answer goes into the node as the last known status. When the request fails, the node
    // keeps its old word while the caller gets 0.
    APIRET rc = CduQueryStatus(h, &node->deviceStatus);
    DosClose(h);
    // A status the drive did not give now would show old door and disc
    // states as current: report the drive as unreadable instead.
    if (rc != NO_ERROR) {
        *status = 0;
        return ERR_CDU_NO_DISC;
    }
    *status = node->deviceStatus;
    return 0;
}

ULONG _CduIsCDROMDrive(const char* name) {
    BYTE unit = 0;
    if (!CduUnitOfName(name, &unit)) return 0;
    // Zeroed, so fields the driver does not fill cannot match the values tested below.
    CduDeviceParamsData params = {};
    // This function counts drives from 1: "E:" is unit 4 and is passed as 5.
    if (DriveQueryDeviceParams(unit + 1u, &params) != NO_ERROR) return 0;
    return params.deviceType == CDU_DEVTYPE_CDROM && params.deviceAttributes == CDU_DEVATTR_CDROM &&
                   params.heads == CDU_CDROM_HEADS && params.sectorsPerTrack == CDU_CDROM_SECTORS_PER_TRACK
               ? 1
               : 0;
}

ULONG _CduLockVolume(HFILE drive) {
    BYTE command = 0;
    ULONG parmLen = sizeof command;
    return DosDevIOCtl(drive, CDU_CAT_DISK, CDU_DSK_LOCKVOLUME, &command, sizeof command, &parmLen, nullptr,
                       0, nullptr) == NO_ERROR
               ? 1
               : 0;
}

APIRET DriveQueryDeviceParams(ULONG driveNumber, PVOID params36) {
    // Drive 0 has to be stopped here, as 0 - 1 cut to a byte would ask for unit 255.
    if (driveNumber == 0 || driveNumber > 26) return ERROR_INVALID_DRIVE;
    return CduUnitRequest(CDU_DSK_DEVICEPARAMS, 0, static_cast<BYTE>(driveNumber - 1), params36,
                          sizeof(CduDeviceParamsData));
}

char* DriveListByFsName(char* buffer, const char* fsName) {
    ULONG used = 0;
    // C to Z are 24 letters; the second condition always leaves one byte for the terminator.
    for (char letter = 'C'; letter <= 'Z' && used + 1 < CDU_DRIVE_LIST_SIZE; ++letter) {
        BYTE removable = 0;
        APIRET rc = CduUnitRequest(CDU_DSK_REMOVABLE, 0, static_cast<BYTE>(letter - 'A'), &removable, 1);
        // A driver that does not support the request still answers for an existing drive, so that
        // letter goes on to the next test.
        if (rc != NO_ERROR && rc != ERROR_NOT_SUPPORTED) continue;

        char device[3] = {letter, ':', 0};
        alignas(FSQBUFFER2) BYTE answer[CDU_FSQ_BUFFER] = {};
        ULONG answerLen = sizeof answer;
        DosError(FERR_DISABLEHARDERR | FERR_DISABLEEXCEPTION);
        rc = DosQueryFSAttach(device, 0, FSAIL_QUERYNAME, reinterpret_cast<PFSQBUFFER2>(answer), &answerLen);
        DosError(FERR_ENABLEHARDERR | FERR_ENABLEEXCEPTION);
        // Not ready and sector not found mean a drive without a readable disc. It is listed when
        // no file system is asked for; otherwise its name counts as empty.
        if (rc != NO_ERROR && rc != ERROR_NOT_READY && rc != ERROR_SECTOR_NOT_FOUND) continue;

        if (fsName) {
            // The FSD name follows the device name and its NUL; a record
            // whose lengths point outside the answer names no file system.
            const char* fsd = "";
            if (rc == NO_ERROR) {
                FSQBUFFER2 head;
                std::memcpy(&head, answer, sizeof head);
                // For a device name of length 2, such as "E:", the file system's name starts 3
                // bytes after the start of `szName`.
                size_t at = offsetof(FSQBUFFER2, szName) + head.cbName + 1u;
                // Both the name and its NUL must lie inside the answer, otherwise the comparison
                // below could read past it.
                if (at + head.cbFSDName < sizeof answer && answer[at + head.cbFSDName] == 0)
                    fsd = reinterpret_cast<const char*>(answer + at);
            }
            // Equal lengths are required first, so the loop can stop at the end of `fsd` without
            // running past `fsName`. Case does not matter.
            bool same = std::strlen(fsd) == std::strlen(fsName);
            for (size_t i = 0; same && fsd[i]; ++i)
                same = std::toupper(static_cast<unsigned char>(fsd[i])) ==
                       std::toupper(static_cast<unsigned char>(fsName[i]));
            if (!same) continue;
        }
        buffer[used++] = letter;
    }
    // When no letter qualifies, the result is an empty text.
    buffer[used] = 0;
    return buffer;
}

// Removes blanks only, not tabs or line ends. A text of blanks alone becomes empty, and null is
// passed back.
char* _CduTrimRight(char* text) {
    if (!text) return nullptr;
    size_t len = std::strlen(text);
    while (len > 0 && text[len - 1] == ' ') text[--len] = 0;
    return text;
}
