// One CD-ROM drive as the driver presents it: the requests of categories
// 80h, 81h and 08h decoded from their packets, over a backend. Every path
// into the backend passes here, which is where the drive's lock, the
// injected faults and the counters live.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cdrom/backend.h"
#include "cdrom/cdrom_control.h"
#include "os2/types.h"

namespace os2::cdrom {

struct DriveOptions {
    std::vector<ReadFault> faults;
    APIRET busyCode = 0;
    uint32_t readDelayMs = 0;
    bool noCdda = false;
    bool startEmpty = false;
    std::optional<InquiryText> inquiry;
};

class Drive {
  public:
    Drive(char letter, std::unique_ptr<DriveBackend> backend, DriveOptions options);

    char Letter() const { return letter_; }

    // A DosOpen of the letter: kRcOk, or kRcDriveNotReady without a disc.
    APIRET Open();
    // A request on an open handle; owner names the handle (for the volume lock).
    APIRET HandleRequest(const void* owner, ULONG category, ULONG function, void* parm, ULONG parmMax,
                         ULONG* parmLen, void* data, ULONG dataMax, ULONG* dataLen);
    // A category 08h request by unit (handle -1).
    APIRET UnitRequest(ULONG function, void* parm, ULONG parmMax, ULONG* parmLen, void* data, ULONG dataMax,
                       ULONG* dataLen);
    void CloseHandle(const void* owner);

    // Raw sectors from an absolute frame, with the injected faults; READ
    // LONG and the ASPI router both read here.
    APIRET ReadSectors(uint32_t startFrame, uint32_t count, std::span<uint8_t> out);
    bool IsReady();
    InquiryText Inquiry();
    // Why the drive's disc cannot be read (request 82h/6Fh), or "".
    std::string DiscProblem();

    // After a re-configuration the drive object may live on in open
    // handles; it then answers every request with kRcDriveNotReady.
    void Retire();

    // Test control.
    std::string InsertDisc(const std::string& cuePath);
    void AddFault(const ReadFault& f);
    void ClearFaults();
    void SetNoCdda(bool v);
    void SetBusy(APIRET code);
    void SetReadDelayMs(uint32_t ms);
    void HoldReads(std::optional<uint32_t> fromSector);
    void SetInquiry(InquiryText text);
    DriveCounters Counters();
    void ResetCounters();

  private:
    struct Fault {
        ReadFault rule;
        uint32_t left;
    };
    APIRET Cdrom(const void* owner, ULONG function, std::span<const uint8_t> parm, ULONG* parmLen,
                 std::span<uint8_t> data, ULONG* dataLen);
    APIRET Audio(ULONG function, std::span<const uint8_t> parm, ULONG* parmLen, std::span<uint8_t> data,
                 ULONG* dataLen);
    uint32_t StatusWordLocked();
    void NoteMediumChangeLocked();
    bool TakeMediumChangeLocked();
    APIRET ReadLocked(uint32_t startFrame, uint32_t count, std::span<uint8_t> out);
    // Waits while a hold keeps a read of these frames from the drive.
    void AwaitHoldLocked(std::unique_lock<std::mutex>& lk, uint32_t startFrame, uint32_t count);

    std::mutex mu_;
    const char letter_;
    std::unique_ptr<DriveBackend> backend_;
    std::vector<Fault> faults_;
    APIRET busy_ = 0;
    uint32_t readDelayMs_ = 0;
    std::optional<uint32_t> holdFrom_;  // HSG sector
    std::condition_variable holdChanged_;
    bool noCdda_ = false;
    std::optional<InquiryText> inquiry_;
    bool retired_ = false;
    const void* volumeOwner_ = nullptr;
    // The disc was changed and no request of the medium has said so yet.
    bool mediumChanged_ = false;
    DriveCounters counters_;
};

// Fixed-width, blank-padded copy of s into a field (cut at its width).
void PadField(char* field, size_t width, std::string_view s);
// The 36-byte SCSI INQUIRY record of a drive.
struct InquiryRecord;
void FillInquiry(const InquiryText& text, InquiryRecord* rec);

}  // namespace os2::cdrom
