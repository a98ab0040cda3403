/*
 * Answers SCSI request blocks sent as device control calls by running them against the program's
 * own drives. A client registers an event semaphore and a transfer buffer, then sends blocks. Each
 * block is copied in, executed under the lock and copied back with its status, and the semaphore
 * is posted if the block asks for it. Sector data and inquiry answers travel through the
 * registered buffer, not through the block, so the buffer has to be registered before such
 * commands.
 */
#include "cdrom/aspi.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "cdrom/drive_table.h"
#include "cdrom/packets.h"
#include "os2/dossem.h"

namespace os2::cdrom {
namespace {

enum : uint8_t {
    kScsiTestUnitReady = 0x00,
    kScsiInquiry = 0x12,
    kScsiReadCd = 0xD8,
    kTargetCheckCondition = 0x02,
    kHostSelectionTimeout = 0x11,
    kSenseNotReady = 0x02,
    kSenseMediumError = 0x03,
    kSenseIllegalRequest = 0x05,
    kSenseAborted = 0x0B,
};

constexpr uint32_t kInquiryBytes = 96;

// SCSI command fields are big-endian: 00 00 01 2C gives 300. The first byte is widened to unsigned
// because shifting a value of 80h or more by 24 would not fit a signed int.
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

class AspiRouter final : public kernel::Device {
  public:
    APIRET IoCtl(ULONG category, ULONG function, void* parm, ULONG parmMax, ULONG* parmLen, void* data,
                 ULONG dataMax, ULONG* dataLen) override {
        if (category != kCatAspi) return kRcUnknownCommand;
        switch (function) {
            case kAspiRegisterSem: {
                if (!parm || parmMax < sizeof(HEV)) return ERROR_INVALID_PARAMETER;
                std::lock_guard lk(mu_);
                // A zero handle turns posting off again, since a block is only posted to a nonzero
                // one.
                std::memcpy(&postSem_, parm, sizeof(HEV));
                if (parmLen) *parmLen = sizeof(HEV);
                return Answer(data, dataMax, dataLen);
            }
            case kAspiLockBuffer: {
                // The packet is the transfer buffer itself; the router keeps
                // its address and moves data through it from now on.
                if (!parm) return ERROR_INVALID_PARAMETER;
                std::lock_guard lk(mu_);
                buffer_ = static_cast<uint8_t*>(parm);
                if (parmLen) *parmLen = parmMax;
                return Answer(data, dataMax, dataLen);
            }
            // NO_ERROR here means only that the block was processed; a failed SCSI command shows
            // in the block's own status and sense bytes.
            case kAspiSendSrb: {
                if (!parm || parmMax < sizeof(AspiSrb)) return ERROR_INVALID_PARAMETER;
                AspiSrb srb;
                std::memcpy(&srb, parm, sizeof srb);
                HEV post;
                {
                    std::lock_guard lk(mu_);
                    Execute(&srb);
                    post = postSem_;
                }
                // The finished block must be in the caller's memory before the post, or a woken
                // thread could read the old status.
                std::memcpy(parm, &srb, sizeof srb);
                if (data && data != parm && dataMax >= sizeof srb) std::memcpy(data, &srb, sizeof srb);
                if (parmLen) *parmLen = sizeof srb;
                if (dataLen) *dataLen = data ? sizeof srb : 0;
                if ((srb.flags & kSrbFlagPost) && post) DosPostEventSem(post);
                return NO_ERROR;
            }
            default:
                return kRcUnknownCommand;
        }
    }

  private:
    static APIRET Answer(void* data, ULONG dataMax, ULONG* dataLen) {
        if (data && dataMax >= 2) {
            std::memset(data, 0, 2);
            if (dataLen) *dataLen = 2;
        }
        return NO_ERROR;
    }

    // Sense bytes go straight after the command bytes in the same array: with a cdbLength of 10
    // they start at cdb[10]. The copy is cut to the caller's senseLength, the 18 bytes built here
    // and the room left in the array.
    static void Sense(AspiSrb* srb, uint8_t key, uint8_t asc) {
        srb->status = kSrbDoneError;
        srb->targetStatus = kTargetCheckCondition;
        uint8_t sense[18] = {0x70, 0, key, 0, 0, 0, 0, 10, 0, 0, 0, 0, asc, 0, 0, 0, 0, 0};
        size_t room = sizeof srb->cdb - std::min<size_t>(srb->cdbLength, sizeof srb->cdb);
        size_t n = std::min({size_t(srb->senseLength), sizeof sense, room});
        std::memcpy(srb->cdb + (sizeof srb->cdb - room), sense, n);
    }

    void Execute(AspiSrb* srb) {
        srb->hostStatus = 0;
        srb->targetStatus = 0;
        if (srb->hostAdapter != 0) {
            srb->status = kSrbInvalidAdapter;
            return;
        }
        if (srb->command == kSrbHaInquiry) {
            // The inquiry is another layout of the same block, so it is copied out, filled in and
            // copied back; fields not set here keep the caller's values.
            AspiHaInquiry ha;
            std::memcpy(&ha, srb, sizeof ha);
            ha.adapterCount = 1;
            ha.adapterScsiId = 7;
            PadField(ha.managerId, sizeof ha.managerId, "RIPWELL ASPI");
            PadField(ha.adapterId, sizeof ha.adapterId, "CD-ROM STAND-IN");
            std::memset(ha.unique, 0, sizeof ha.unique);
            ha.status = kSrbDone;
            std::memcpy(srb, &ha, sizeof ha);
            return;
        }
        if (srb->command != kSrbExecScsi) {
            srb->status = kSrbDoneError;
            return;
        }
        auto drives = AllDrives();
        // The target id indexes the drive list: with two drives, ids 0 and 1 answer and id 2 gets
        // a selection timeout, as an empty bus address would.
        if (srb->target >= drives.size() || srb->lun != 0) {
            srb->status = kSrbDoneError;
            srb->hostStatus = kHostSelectionTimeout;
            return;
        }
        Drive& drive = *drives[srb->target];
        bool dataIn = (srb->flags & kSrbFlagNoData) == kSrbFlagDataIn;
        switch (srb->cdb[0]) {
            case kScsiTestUnitReady:
                if (drive.IsReady())
                    srb->status = kSrbDone;
                else
                    Sense(srb, kSenseNotReady, 0x3A);
                return;
            case kScsiInquiry: {
                uint32_t n = std::min({uint32_t(srb->cdb[4]), srb->dataLength, kInquiryBytes});
                if (!dataIn || !buffer_) return Sense(srb, kSenseIllegalRequest, 0x24);
                uint8_t answer[kInquiryBytes] = {};
                InquiryRecord rec;
                FillInquiry(drive.Inquiry(), &rec);
                // This length counts the bytes after the fifth, so 96 in all gives 91.
                rec.additionalLength = kInquiryBytes - 5;
                std::memcpy(answer, &rec, sizeof rec);
                std::memcpy(buffer_, answer, n);
                srb->status = kSrbDone;
                return;
            }
            case kScsiReadCd: {
                uint32_t lba = Be32(srb->cdb + 2), count = Be32(srb->cdb + 6);
                // The product needs 64 bits: 1,826,092 sectors of 2,352 bytes would wrap to 1,088
                // in 32 bits and pass the size checks. The last check likewise keeps the lead-in
                // offset added below from wrapping.
                uint64_t bytes = uint64_t(count) * kRawSectorBytes;
                if (!dataIn || !buffer_ || count == 0 || bytes > kAspiBufferBytes ||
                    bytes > srb->dataLength || lba > UINT32_MAX - kLeadInFrames)
                    return Sense(srb, kSenseIllegalRequest, 0x24);
                APIRET rc = drive.ReadSectors(lba + kLeadInFrames, count, std::span<uint8_t>(buffer_, bytes));
                // Driver answers become sense keys; 3Ah means no medium, 11h an unrecovered read
                // error and 20h an invalid command. Other failures are reported as an aborted
                // command.
                if (rc == kRcOk)
                    srb->status = kSrbDone;
                else if (rc == kRcNotReady || rc == kRcDriveNotReady)
                    Sense(srb, kSenseNotReady, 0x3A);
                else if (rc == kRcSectorNotFound)
                    Sense(srb, kSenseMediumError, 0x11);
                else if (rc == kRcBadParameter || rc == kRcUnknownCommand)
                    Sense(srb, kSenseIllegalRequest, 0x20);
                else
                    Sense(srb, kSenseAborted, 0);
                return;
            }
            default:
                Sense(srb, kSenseIllegalRequest, 0x20);
                return;
        }
    }

    // Guards both fields below and is held while a command runs, so blocks execute one at a time
    // and the buffer cannot be replaced during a read.
    std::mutex mu_;
    HEV postSem_ = 0;
    // Owned by the caller. While it is null, inquiry and sector reads fail as illegal requests,
    // but the ready test still works.
    uint8_t* buffer_ = nullptr;
};

}  // namespace

std::unique_ptr<kernel::Device> MakeAspiRouter() {
    return std::make_unique<AspiRouter>();
}

}  // namespace os2::cdrom
