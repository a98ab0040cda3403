/*
 * Publishes the CD-ROM names to the kernel and routes what arrives on them to the drive table.
 * PublishDrives starts it all: it registers the fixed names once, then compares the table's
 * letters with those it published last time. A drive letter is looked up again at each open, and
 * the resulting handle shares ownership of the drive it found, so its requests stay with that
 * drive even if the table changes. The manager and TESTCFG$ devices hold no state and walk the
 * table for each request. One mutex guards the published letters and the injected faults.
 */
#include "cdrom/devices.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cdrom/aspi.h"
#include "cdrom/drive_table.h"
#include "cdrom/packets.h"
#include "kernel/device.h"
#include "kernel/paths.h"
#include "os2/errors.h"

namespace os2::cdrom {
namespace {

// mu guards both fields below it. letters is what the last PublishDrives published, kept so that
// the next call can tell which letters have gone.
struct Names {
    std::mutex mu;
    std::vector<char> letters;  // the drive letters the kernel knows
    ManagerFaults faults;
};

// Built at first use, which the language makes thread-safe, so callers do not depend on the order
// in which static objects are constructed.
Names& TheNames() {
    static Names n;
    return n;
}

// Returns a copy, so callers test the faults without holding the lock. A changed fault is seen by
// the next call.
ManagerFaults Faults() {
    Names& n = TheNames();
    std::lock_guard lk(n.mu);
    return n.faults;
}

// The handle's own address is its identity towards the drive: requests pass it as owner, and the
// destructor passes it again so that a volume lock taken through this handle is given up.
class DriveHandle final : public kernel::Device {
  public:
    explicit DriveHandle(std::shared_ptr<Drive> d) : drive_(std::move(d)) {}
    ~DriveHandle() override { drive_->CloseHandle(this); }
    APIRET IoCtl(ULONG category, ULONG function, void* parm, ULONG parmMax, ULONG* parmLen, void* data,
                 ULONG dataMax, ULONG* dataLen) override {
        return drive_->HandleRequest(this, category, function, parm, parmMax, parmLen, data, dataMax,
                                     dataLen);
    }

  private:
    std::shared_ptr<Drive> drive_;
};

// 82h/6Fh: the text of why a drive's disc cannot be read, in the process
// code page, ended by a NUL and cut to the data packet; "" when the drive
// knows of no such reason.
APIRET DiscProblemRequest(void* parm, ULONG parmMax, ULONG* parmLen, void* data, ULONG dataMax,
                          ULONG* dataLen) {
    DiscProblemParm p;
    if (!parm || parmMax < sizeof p) return kRcBadParameter;
    std::memcpy(&p, parm, sizeof p);
    // An empty data packet is refused because the cut below computes dataMax - 1 and the NUL needs
    // a byte.
    if (std::memcmp(p.sig, kSignature, sizeof p.sig) != 0 || !data || dataMax == 0) return kRcBadParameter;
    // Units count from A: unit 4 is drive E.
    auto drive = FindDrive(static_cast<char>('A' + p.unit));
    if (!drive) return kRcInvalidDrive;
    std::string text = kernel::Utf8ToLatin1(drive->DiscProblem());
    // With dataMax 8, a text of 10 characters is cut to 7, and the NUL fills the eighth byte; the
    // reported length is then 8.
    if (text.size() >= dataMax) text.resize(dataMax - 1);
    std::memcpy(data, text.c_str(), text.size() + 1);
    if (parmLen) *parmLen = sizeof p;
    if (dataLen) *dataLen = static_cast<ULONG>(text.size() + 1);
    return kRcOk;
}

class ManagerDevice final : public kernel::Device {
  public:
    APIRET IoCtl(ULONG category, ULONG function, void* parm, ULONG parmMax, ULONG* parmLen, void* data,
                 ULONG dataMax, ULONG* dataLen) override {
        if (category == kCatManager && function == kManagerDiscProblem)
            return DiscProblemRequest(parm, parmMax, parmLen, data, dataMax, dataLen);
        if (category != kCatManager || function != kManagerDriveCount) return kRcUnknownCommand;
        if (!data || dataMax < sizeof(ManagerCountData)) return kRcBadParameter;
        auto drives = AllDrives();
        // A count set by a test replaces driveCount alone. firstDrive still comes from the table,
        // so the two may disagree, and a set count of 0 is a real answer, distinct from none set.
        std::optional<uint16_t> reported = Faults().reportedCount;
        ManagerCountData c{};
        c.driveCount = reported ? *reported : static_cast<uint16_t>(drives.size());
        // A letter becomes a number from A = 0, so a first drive F gives 5. Without drives the
        // answer is 4, for E, and front() is not called on the empty list.
        c.firstDrive = static_cast<uint16_t>((drives.empty() ? 'E' : drives.front()->Letter()) - 'A');
        std::memcpy(data, &c, sizeof c);
        if (parmLen) *parmLen = 0;
        if (dataLen) *dataLen = sizeof c;
        return kRcOk;
    }
};

// Answers one inquiry with a 2-byte count followed by that many records, packed without gaps.
class TestcfgDevice final : public kernel::Device {
  public:
    APIRET IoCtl(ULONG category, ULONG function, void* parm, ULONG parmMax, ULONG* parmLen, void* data,
                 ULONG dataMax, ULONG* dataLen) override {
        if (category != kCatCdrom || function != kCdInquiry) return kRcUnknownCommand;
        TestcfgParm p;
        if (!parm || parmMax < sizeof p) return kRcBadParameter;
        std::memcpy(&p, parm, sizeof p);
        // 5 is also the value FillInquiry writes as the peripheral type of each record.
        if (p.zero != 0 || p.deviceType != 5) return kRcBadParameter;
        // The count needs two bytes, and the subtraction below would wrap for a smaller packet.
        if (!data || dataMax < 2) return kRcBadParameter;
        auto drives = AllDrives();
        // As many records as the caller's packet holds; further drives
        // are not described.
        size_t fit = (dataMax - 2) / sizeof(InquiryRecord);
        // With 36-byte records and dataMax 100, fit is 98 / 36 = 2. Three drives then give a count
        // of 2 and a length of 74.
        size_t n = std::min(fit, drives.size());
        auto* out = static_cast<uint8_t*>(data);
        // Clears the caller's whole packet, including what lies beyond the length reported at the
        // end.
        std::memset(out, 0, dataMax);
        uint16_t count = static_cast<uint16_t>(n);
        std::memcpy(out, &count, 2);
        for (size_t k = 0; k < n; ++k) {
            InquiryRecord rec;
            FillInquiry(drives[k]->Inquiry(), &rec);
            // Records start at offsets 2, 38, 74 and so on, which need not suit the record's
            // alignment, hence the copy from a local.
            std::memcpy(out + 2 + k * sizeof rec, &rec, sizeof rec);
        }
        if (parmLen) *parmLen = sizeof p;
        if (dataLen) *dataLen = static_cast<ULONG>(2 + n * sizeof(InquiryRecord));
        return kRcOk;
    }
};

// Reads the packet only to find the drive. The untouched packet goes on to UnitRequest, which
// decodes it again and sets the lengths.
APIRET UnitHandler(ULONG category, ULONG function, void* parm, ULONG parmMax, ULONG* parmLen, void* data,
                   ULONG dataMax, ULONG* dataLen) {
    if (category != kCatDisk) return kRcUnknownCommand;
    if (!parm || parmMax < sizeof(UnitParm)) return kRcBadParameter;
    UnitParm up;
    std::memcpy(&up, parm, sizeof up);
    auto drive = FindDrive(static_cast<char>('A' + up.unit));
    if (!drive) return kRcInvalidDrive;
    return drive->UnitRequest(function, parm, parmMax, parmLen, data, dataMax, dataLen);
}

// call_once also makes a second thread wait until the first has registered everything, so no
// caller goes on to the letters before the fixed names exist.
void RegisterFixedNames() {
    static std::once_flag once;
    std::call_once(once, [] {
        kernel::RegisterDevice("CD-ROM2$",
                               [](std::string_view, ULONG, std::unique_ptr<kernel::Device>* out) -> APIRET {
                                   // Tested at each open, not at registration, so a test can
                                   // switch the fault on and off later; handles already open are
                                   // not affected.
                                   if (Faults().managerAbsent) return ERROR_FILE_NOT_FOUND;
                                   *out = std::make_unique<ManagerDevice>();
                                   return NO_ERROR;
                               });
        kernel::RegisterDevice("TESTCFG$",
                               [](std::string_view, ULONG, std::unique_ptr<kernel::Device>* out) -> APIRET {
                                   if (Faults().testcfgAbsent) return ERROR_FILE_NOT_FOUND;
                                   *out = std::make_unique<TestcfgDevice>();
                                   return NO_ERROR;
                               });
        kernel::RegisterDevice("aspirou$",
                               [](std::string_view, ULONG, std::unique_ptr<kernel::Device>* out) -> APIRET {
                                   *out = MakeAspiRouter();
                                   return NO_ERROR;
                               });
        kernel::SetUnitRequestHandler(UnitHandler);
    });
}

// A DosOpen of a drive letter: the drive as it is now, which a
// re-configuration may have replaced since the letter was registered.
APIRET OpenLetter(char letter, std::unique_ptr<kernel::Device>* out) {
    auto drive = FindDrive(letter);
    if (!drive) return ERROR_NOT_READY;
    // Only a refusal of access keeps its own code; other failures, including a drive retired since
    // the look-up, become not ready. The handle is made after this test, so a failed open leaves
    // out untouched.
    if (APIRET rc = drive->Open(); rc != kRcOk)
        return rc == kRcAccessDenied ? ERROR_ACCESS_DENIED : ERROR_NOT_READY;
    *out = std::make_unique<DriveHandle>(std::move(drive));
    return NO_ERROR;
}

}  // namespace

void PublishDrives() {
    // The kernel calls openers without its registry's lock, and ours take
    // the drive table's lock only for a look-up. Nothing here calls into
    // the kernel while holding a lock of ours, so the locks never nest.
    RegisterFixedNames();
    std::vector<char> now;
    for (const auto& d : AllDrives()) now.push_back(d->Letter());
    std::vector<char> gone;
    {
        Names& n = TheNames();
        std::lock_guard lk(n.mu);
        // If E and F were published and the table now has F and G, gone is E alone. Comparing and
        // storing under one lock gives each concurrent caller a complete earlier list.
        for (char l : n.letters)
            if (std::find(now.begin(), now.end(), l) == now.end()) gone.push_back(l);
        n.letters = now;
    }
    for (char l : gone) {
        kernel::UnregisterDevice(std::string(1, l) + ":");
        kernel::SetDriveFsName(l, "");
    }
    for (char l : now) {
        kernel::RegisterDevice(std::string(1, l) + ":",
                               [l](std::string_view, ULONG, std::unique_ptr<kernel::Device>* out) {
                                   return OpenLetter(l, out);
                               });
        kernel::SetDriveFsName(l, "CDFS");
    }
}

// change runs with the mutex held. It must not call PublishDrives or ChangeManagerFaults, since
// the mutex is not recursive and the thread would block on itself.
void ChangeManagerFaults(const std::function<void(ManagerFaults&)>& change) {
    Names& n = TheNames();
    std::lock_guard lk(n.mu);
    change(n.faults);
}

}  // namespace os2::cdrom
