// The second way to a drive, through the ASPI router's SCSI request
// blocks, and the name=value texts joined by "&".
#include <cctype>
#include <cstring>

#include "cdrom/cdutils_internal.h"
#include "os2/dosdev.h"
#include "os2/dosfile.h"
#include "os2/dosproc.h"
#include "os2/dossem.h"

namespace {

constexpr const char* CDU_ASPI_DEVICE = "aspirou$";

// SCSI command blocks carry numbers with the highest byte first: 0x00012345 is stored as 00 01 23
// 45.
void CduPutBe32(BYTE* at, ULONG value) {
    at[0] = static_cast<BYTE>(value >> 24);
    at[1] = static_cast<BYTE>(value >> 16);
    at[2] = static_cast<BYTE>(value >> 8);
    at[3] = static_cast<BYTE>(value);
}

// Only an existing device is opened and nothing is created, so a router that is not loaded makes
// the call fail. _CduAspiPresent relies on that.
APIRET CduOpenRouter(HFILE* h) {
    ULONG action = 0;
    return DosOpen(CDU_ASPI_DEVICE, h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                   OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE, nullptr);
}

// A request block for an SCSI command of the given unit, zeroed first.
void CduScsiSrb(CduAspiSrb* srb, UCHAR hostAdapter, UCHAR target, UCHAR unit, BYTE flags, ULONG dataLength,
                BYTE cdbLength) {
    // This also sets status to 0, which is neither of the two completion values tested later.
    std::memset(srb, 0, sizeof *srb);
    srb->command = CDU_SRB_EXEC_SCSI;
    srb->hostAdapter = hostAdapter;
    srb->flags = flags;
    srb->target = target;
    srb->lun = unit;
    srb->dataLength = dataLength;
    srb->senseLength = CDU_SENSE_LENGTH;
    srb->cdbLength = cdbLength;
    // The unit number sits in the top three bits of this byte: unit 2 gives 0x40. Only 0 to 7 fit.
    srb->cdb[1] = static_cast<BYTE>(unit << 5);
}

// Sends the block and waits for the router's post; the status it wrote
// back, or 0 when the send or the wait failed.
BYTE CduScsiRun(CduAspiSrb* srb) {
    if (_CduAspiSendSrb(srb) != NO_ERROR) return 0;
    // The status is read only after the post, because the request may still be running when the
    // send returns.
    if (!_CduAspiWaitPost()) return 0;
    return srb->status;
}

// The data a completed request left in the transfer buffer.
ULONG CduCopyOut(const CduAspiSrb& srb, PVOID dest) {
    // The router writes the whole block back, dataLength included, so the length is checked
    // against the buffer again before the copy.
    if (srb.status != CDU_SRB_DONE || !CduState.aspiBuffer || srb.dataLength > CDU_ASPI_BUFFER_SIZE) return 0;
    std::memcpy(dest, CduState.aspiBuffer, srb.dataLength);
    return 1;
}

}  // namespace

ULONG _CduAspiPresent() {
    HFILE h = 0;
    if (CduOpenRouter(&h) != NO_ERROR) return 0;
    DosClose(h);
    return 1;
}

// The steps build on each other: open the router, create the semaphore, register it, allocate the
// buffer, hand the buffer over. After a failure the remaining steps are skipped.
ULONG _CduAspiOpen() {
    if (CduOpenRouter(&CduState.aspiRouter) != NO_ERROR) {
        // _CduAspiClose takes a nonzero handle for an open one.
        CduState.aspiRouter = 0;
        return 0;
    }
    bool ok = DosCreateEventSem(nullptr, &CduState.aspiPostSem, DC_SEM_SHARED, FALSE) == NO_ERROR;
    if (ok) {
        HEV sem = CduState.aspiPostSem;
        // Preset to a failure value, so a driver that leaves the answer unwritten is not taken for
        // a success.
        USHORT answer = 1;
        ULONG parmLen = sizeof sem, dataLen = sizeof answer;
        ok = DosDevIOCtl(CduState.aspiRouter, CDU_CAT_ASPI, CDU_ASPI_REGISTERSEM, &sem, sizeof sem, &parmLen,
                         &answer, sizeof answer, &dataLen) == NO_ERROR &&
             answer == 0;
    }
    // 27 raw sectors need 63,504 bytes and fit; 28 would need 65,856. OBJ_TILE keeps the memory
    // addressable by 16-bit code.
    if (ok)
        ok = DosAllocMem(&CduState.aspiBuffer, CDU_ASPI_BUFFER_SIZE,
                         PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_TILE) == NO_ERROR;
    if (ok) {
        USHORT answer = 1;
        ULONG parmLen = 4, dataLen = sizeof answer;
        // The parameter packet is the transfer buffer itself, not a variable that holds its
        // address.
        ok = DosDevIOCtl(CduState.aspiRouter, CDU_CAT_ASPI, CDU_ASPI_LOCKBUFFER, CduState.aspiBuffer, 4,
                         &parmLen, &answer, sizeof answer, &dataLen) == NO_ERROR &&
             answer == 0;
    }
    if (!ok) {
        // Nothing of a half-opened path stays behind.
        _CduAspiClose();
        return 0;
    }
    return 1;
}

// Each field is tested by itself, so this also clears up a path that was opened only in part. With
// the fields zeroed, a second call does nothing and returns NO_ERROR.
APIRET _CduAspiClose() {
    APIRET rc = NO_ERROR;
    if (CduState.aspiBuffer) rc = DosFreeMem(CduState.aspiBuffer);
    if (CduState.aspiPostSem) rc = DosCloseEventSem(CduState.aspiPostSem);
    if (CduState.aspiRouter) rc = DosClose(CduState.aspiRouter);
    CduState.aspiBuffer = nullptr;
    CduState.aspiPostSem = 0;
    CduState.aspiRouter = 0;
    return rc;
}

APIRET _CduAspiSendSrb(PVOID srb192) {
    ULONG parmLen = CDU_SRB_SIZE, dataLen = CDU_SRB_SIZE;
    // One block serves as parameter and data packet, so the router's status comes back in the
    // caller's own block.
    return DosDevIOCtl(CduState.aspiRouter, CDU_CAT_ASPI, CDU_ASPI_SENDSRB, srb192, CDU_SRB_SIZE, &parmLen,
                       srb192, CDU_SRB_SIZE, &dataLen);
}

ULONG _CduAspiWaitPost() {
    if (DosWaitEventSem(CduState.aspiPostSem, SEM_INDEFINITE_WAIT) != NO_ERROR) return 0;
    ULONG posts = 0;
    // An event semaphore stays posted until it is reset. Without this, the next wait would return
    // at once on the old post, before its own request was done.
    return DosResetEventSem(CduState.aspiPostSem, &posts) == NO_ERROR ? 1 : 0;
}

ULONG _CduAspiReadCdda(UCHAR hostAdapter, UCHAR target, UCHAR unit, ULONG lba, ULONG count, PVOID dest) {
    // More would not fit the transfer buffer that the data is copied from.
    if (count == 0 || count > CDU_MAX_SECTORS || !dest) return 0;
    CduAspiSrb srb;
    CduScsiSrb(&srb, hostAdapter, target, unit, CDU_SRB_FLAGS_DATA_IN, count * CDU_RAW_SECTOR, 12);
    srb.cdb[0] = CDU_SCSI_READ_CDDA;
    // Bytes 2 to 5 hold the start sector, bytes 6 to 9 the sector count.
    CduPutBe32(srb.cdb + 2, lba);
    CduPutBe32(srb.cdb + 6, count);
    if (CduScsiRun(&srb) != CDU_SRB_DONE) return 0;
    return CduCopyOut(srb, dest);
}

ULONG _CduAspiInquiry(UCHAR hostAdapter, UCHAR target, UCHAR unit, PVOID dest96) {
    if (!dest96) return 0;
    CduAspiSrb srb;
    CduScsiSrb(&srb, hostAdapter, target, unit, CDU_SRB_FLAGS_DATA_IN, CDU_INQUIRY_SIZE, 6);
    srb.cdb[0] = CDU_SCSI_INQUIRY;
    srb.cdb[4] = CDU_INQUIRY_SIZE;
    if (CduScsiRun(&srb) != CDU_SRB_DONE) return 0;
    return CduCopyOut(srb, dest96);
}

ULONG _CduAspiTestUnitReady(UCHAR hostAdapter, UCHAR target, UCHAR unit) {
    CduAspiSrb srb;
    CduScsiSrb(&srb, hostAdapter, target, unit, CDU_SRB_FLAGS_NO_DATA, 0, 6);
    srb.cdb[0] = CDU_SCSI_TEST_UNIT_READY;
    BYTE status = CduScsiRun(&srb);
    // A request that completed with an error counts too, so 1 means that it was carried out, not
    // that the unit is ready.
    return status == CDU_SRB_DONE || status == CDU_SRB_DONE_ERROR ? 1 : 0;
}

ULONG _CduAspiHostAdapterInquiry(UCHAR hostAdapter) {
    CduAspiSrb srb;
    std::memset(&srb, 0, sizeof srb);
    srb.command = CDU_SRB_HA_INQUIRY;
    srb.hostAdapter = hostAdapter;
    // No post is asked for in the flags, so the status is read straight after the send. Unlike its
    // neighbours this returns 0 for success, 1 for a failed send and 2 for any other status.
    if (_CduAspiSendSrb(&srb) != NO_ERROR) return 1;
    return srb.status == CDU_SRB_DONE ? 0 : 2;
}

char* _CduQueryStrGetValue(const char* text, const char* name, char* value, ULONG size) {
    if (!value || size == 0) return value;
    value[0] = 0;
    if (!text || !name || !*name) return value;
    size_t nameLen = std::strlen(name);
    for (const char* at = std::strstr(text, name); at; at = std::strstr(at + 1, name)) {
        // A hit counts only as a whole name. For "id" in "xid=1&id=2" the first hit follows an "x"
        // and is passed over; the second follows "&" and gives "2". Case matters here.
        if ((at != text && at[-1] != '&') || at[nameLen] != '=') continue;
        const char* from = at + nameLen + 1;
        size_t len = std::strcspn(from, "&");
        // With size 4, "abcdef" is cut to "abc" and the result is value + 3.
        if (len > size - 1) len = size - 1;
        std::memcpy(value, from, len);
        value[len] = 0;
        return value + len;
    }
    return value;
}

char* _CduQueryStrUpperNames(char* text) {
    if (!text) return text;
    bool inName = true;
    for (char* p = text; *p; ++p) {
        // Only "&" starts a new name, so a further "=" inside a value changes nothing:
        // "cmd=Read&id=a=b" becomes "CMD=Read&ID=a=b".
        if (*p == '&')
            inName = true;
        else if (*p == '=')
            inName = false;
        else if (inName)
            *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    return text;
}
