// The devices of the driver stand-in as the kernel sees them: the drive
// letters, the device manager "CD-ROM2$", "TESTCFG$", the unit requests of
// category 08h and the ASPI router "aspirou$" (aspi.cpp). The drive table
// is one process-wide list, replaced whole by a re-configuration.
#include "cdrom/manager.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "cdrom/aspi.h"
#include "cdrom/cdrom_control.h"
#include "cdrom/config.h"
#include "cdrom/drive.h"
#include "cdrom/linux_backend.h"
#include "cdrom/packets.h"
#include "kernel/device.h"
#include "kernel/diag.h"
#include "os2/errors.h"

namespace os2::cdrom {
namespace {

// One mutex guards every field. It is held for table lookups and swaps, while drive requests run
// on shared_ptr copies taken out of the table (FindDrive, AllDrives), so a slow read does not
// block the other callers. The fields other than drives and registered are left alone by Install
// and so outlive a re-configuration.
struct Registry {
    std::mutex mu;
    std::vector<std::shared_ptr<Drive>> drives;  // in letter order from E:
    // Kept apart from drives so that Install can still tell, after the swap, which letters the new
    // table dropped.
    std::vector<char> registered;                // letters known to the kernel
    bool managerAbsent = false;
    bool testcfgAbsent = false;
    // When set, even to 0, this replaces the table's size in the device manager's answer;
    // DriveCount() still gives the real size.
    std::optional<uint16_t> reportedCount;
};

// Function-local, so a program's static initialisers may configure drives
// in any order.
Registry& Reg() {
    static Registry r;
    return r;
}

// An open drive letter. It shares ownership of its Drive, so a handle opened before a
// re-configuration still has a live object to talk to after the table has dropped it.
class DriveHandle final : public kernel::Device {
  public:
    explicit DriveHandle(std::shared_ptr<Drive> d) : drive_(std::move(d)) {}
    // The handle's address is its identity towards the drive: the same pointer goes along with
    // each request, so the drive can tell whose handle is closing.
    ~DriveHandle() override { drive_->CloseHandle(this); }
    APIRET IoCtl(ULONG category, ULONG function, void* parm, ULONG parmMax, ULONG* parmLen, void* data,
                 ULONG dataMax, ULONG* dataLen) override {
        return drive_->HandleRequest(this, category, function, parm, parmMax, parmLen, data, dataMax,
                                     dataLen);
    }

  private:
    std::shared_ptr<Drive> drive_;
};

class ManagerDevice final : public kernel::Device {
  public:
    APIRET IoCtl(ULONG category, ULONG function, void*, ULONG, ULONG* parmLen, void* data, ULONG dataMax,
                 ULONG* dataLen) override {
        if (category != kCatManager || function != kManagerDriveCount) return kRcUnknownCommand;
        if (!data || dataMax < sizeof(ManagerCountData)) return kRcBadParameter;
        // Built in a local and copied out with memcpy, because the caller's buffer is raw memory
        // that may not be aligned for the struct.
        ManagerCountData c{};
        {
            Registry& r = Reg();
            std::lock_guard lk(r.mu);
            c.driveCount = r.reportedCount ? *r.reportedCount : static_cast<uint16_t>(r.drives.size());
            // Drive numbers count from A = 0, so a table starting at E: answers 4. An empty table
            // also answers 4, with a count of 0 unless reportedCount says otherwise.
            c.firstDrive = static_cast<uint16_t>((r.drives.empty() ? 'E' : r.drives.front()->Letter()) - 'A');
        }
        std::memcpy(data, &c, sizeof c);
        if (parmLen) *parmLen = 0;
        if (dataLen) *dataLen = sizeof c;
        return kRcOk;
    }
};

// Describes all the drives in one answer: a 16-bit count, then one InquiryRecord for each drive in
// table order.
class TestcfgDevice final : public kernel::Device {
  public:
    APIRET IoCtl(ULONG category, ULONG function, void* parm, ULONG parmMax, ULONG* parmLen, void* data,
                 ULONG dataMax, ULONG* dataLen) override {
        if (category != kCatCdrom || function != kCdInquiry) return kRcUnknownCommand;
        TestcfgParm p;
        if (!parm || parmMax < sizeof p) return kRcBadParameter;
        std::memcpy(&p, parm, sizeof p);
        if (p.zero != 0 || p.deviceType != 5) return kRcBadParameter;
        // The count alone must fit. With dataMax of exactly 2 the request succeeds and answers a
        // count of 0, whatever the number of drives.
        if (!data || dataMax < 2) return kRcBadParameter;
        // A copy of the table, so the Inquiry() calls below, which may read from the host, run
        // without the registry's lock.
        auto drives = AllDrives();
        // As many records as the caller's packet holds; further drives
        // are not described.
        size_t fit = (dataMax - 2) / sizeof(InquiryRecord);
        size_t n = std::min(fit, drives.size());
        auto* out = static_cast<uint8_t*>(data);
        // Clears the whole of the caller's buffer, not just the part filled below, so nothing
        // stale is left after the last record.
        std::memset(out, 0, dataMax);
        // The count is of the records written, not of the drives present, so a caller that walks
        // the records stays inside its buffer.
        uint16_t count = static_cast<uint16_t>(n);
        std::memcpy(out, &count, 2);
        for (size_t k = 0; k < n; ++k) {
            InquiryRecord rec;
            FillInquiry(drives[k]->Inquiry(), &rec);
            std::memcpy(out + 2 + k * sizeof rec, &rec, sizeof rec);
        }
        if (parmLen) *parmLen = sizeof p;
        if (dataLen) *dataLen = static_cast<ULONG>(2 + n * sizeof(InquiryRecord));
        return kRcOk;
    }
};

// These requests come without a drive handle: the drive is named by the unit at the start of the
// parameter packet. The packet is then passed on whole, for the drive to read the rest.
APIRET UnitHandler(ULONG category, ULONG function, void* parm, ULONG parmMax, ULONG* parmLen, void* data,
                   ULONG dataMax, ULONG* dataLen) {
    if (category != kCatDisk) return kRcUnknownCommand;
    if (!parm || parmMax < sizeof(UnitParm)) return kRcBadParameter;
    UnitParm up;
    std::memcpy(&up, parm, sizeof up);
    // Units count from A = 0: unit 4 is drive E:.
    auto drive = FindDrive(static_cast<char>('A' + up.unit));
    if (!drive) return kRcInvalidDrive;
    return drive->UnitRequest(function, parm, parmMax, parmLen, data, dataMax, dataLen);
}

// Install calls this each time, but the fixed device names and the unit handler are registered
// once per process. What may change later is looked up inside the openers instead.
void HookKernel() {
    static std::once_flag once;
    std::call_once(once, [] {
        kernel::RegisterDevice("CD-ROM2$",
                               [](std::string_view, ULONG, std::unique_ptr<kernel::Device>* out) -> APIRET {
                                   {
                                       Registry& reg = Reg();
                                       std::lock_guard lk(reg.mu);
                                       // Checked at each open, so the switch takes effect without
                                       // registering the name again. A handle that is already open
                                       // keeps working.
                                       if (reg.managerAbsent) return ERROR_FILE_NOT_FOUND;
                                   }
                                   *out = std::make_unique<ManagerDevice>();
                                   return NO_ERROR;
                               });
        kernel::RegisterDevice("TESTCFG$",
                               [](std::string_view, ULONG, std::unique_ptr<kernel::Device>* out) -> APIRET {
                                   {
                                       Registry& reg = Reg();
                                       std::lock_guard lk(reg.mu);
                                       if (reg.testcfgAbsent) return ERROR_FILE_NOT_FOUND;
                                   }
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

// Runs at each open of a drive letter and looks the letter up afresh, so it finds the drive of the
// current table, not the one present when the letter was registered.
APIRET OpenLetter(char letter, std::unique_ptr<kernel::Device>* out) {
    auto drive = FindDrive(letter);
    if (!drive) return ERROR_NOT_READY;
    // Whatever code the drive refuses with, the opener sees only ERROR_NOT_READY.
    if (APIRET rc = drive->Open(); rc != kRcOk) return ERROR_NOT_READY;
    *out = std::make_unique<DriveHandle>(std::move(drive));
    return NO_ERROR;
}

// Replaces the drive table with drives made from configs.
std::string Install(const std::vector<DriveConfig>& configs) {
    // The new drives are made in full before the table is touched and without the lock, so
    // requests go on against the old table meanwhile.
    std::vector<std::shared_ptr<Drive>> drives;
    std::string err;
    for (const DriveConfig& c : configs) {
        std::unique_ptr<DriveBackend> backend;
        for (const BackendEntry& b : Backends())
            if (c.backend == b.name) backend = b.make(c.target, c.options.startEmpty, &err);
        if (!backend) {
            // A reason already written by the backend's make is kept; this text is for when there
            // is none, as when no backend has the name.
            if (err.empty()) err = "no backend \"" + c.backend + "\"";
            // All or nothing: one drive that cannot be made discards those made before it. The
            // code below still runs, so the result is an empty table and not the old one.
            drives.clear();
            break;
        }
        drives.push_back(std::make_shared<Drive>(c.letter, std::move(backend), c.options));
    }
    // The kernel's registry has its own lock and calls our openers under
    // it; never call into it while holding ours.
    HookKernel();
    Registry& r = Reg();
    std::vector<char> gone;
    {
        std::lock_guard lk(r.mu);
        // Open handles may hold these drives beyond the swap, so each is retired before the table
        // lets go of it.
        for (auto& d : r.drives) d->Retire();
        r.drives = std::move(drives);
        std::vector<char> now;
        for (auto& d : r.drives) now.push_back(d->Letter());
        // With E, F and G registered and a new table of E and F, gone becomes G.
        for (char l : r.registered)
            if (std::find(now.begin(), now.end(), l) == now.end()) gone.push_back(l);
        r.registered = now;
    }
    // The lock is released by now, and gone is a local copy, so the kernel can be called freely.
    for (char l : gone) {
        kernel::UnregisterDevice(std::string(1, l) + ":");
        kernel::SetDriveFsName(l, "");
    }
    for (const auto& d : AllDrives()) {
        char l = d->Letter();
        // The opener captures the letter and not the Drive; a captured pointer would keep a
        // retired drive in use after the next re-configuration.
        kernel::RegisterDevice(std::string(1, l) + ":",
                               [l](std::string_view, ULONG, std::unique_ptr<kernel::Device>* out) {
                                   return OpenLetter(l, out);
                               });
        kernel::SetDriveFsName(l, "CDFS");
    }
    // A non-empty text means that no drives are installed, not that the previous ones are still
    // there.
    return err;
}

// Empty when the link cannot be read; the error_code overload keeps that from throwing during
// static initialisation.
std::string ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// Drives become devices as soon as a program that links the library
// starts; the linker keeps this object (see CMakeLists.txt).
const struct Registrar {
    Registrar() {
        std::string err = ConfigureFromEnvironment();
        // A constructor run before main has no caller to return the error to, so it is reported
        // here and the program starts without drives.
        if (!err.empty()) os2::diag::Problem("CD-ROM driver", err);
    }
} registrar;

}  // namespace

// Takes either case of the letter. The returned pointer keeps the drive alive even if the table is
// replaced while the caller uses it; null when no drive has the letter.
std::shared_ptr<Drive> FindDrive(char letter) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    Registry& r = Reg();
    std::lock_guard lk(r.mu);
    for (auto& d : r.drives)
        if (d->Letter() == letter) return d;
    return nullptr;
}

std::vector<std::shared_ptr<Drive>> AllDrives() {
    Registry& r = Reg();
    std::lock_guard lk(r.mu);
    return r.drives;
}

std::span<const BackendEntry> Backends() {
    // Function-local like the registry: the drives are configured from
    // static initialisers.
    static const std::array<BackendEntry, 2> backends = {{
        {.name = "image",
         .make = [](std::string_view target, bool startEmpty,
                    std::string* err) { return MakeImageBackend(target, startEmpty, err); }},
        {.name = "linux",
         .make = [](std::string_view target, bool, std::string*) -> std::unique_ptr<DriveBackend> {
             // Construction does not touch the device, which is opened at the first request. A
             // wrong path therefore shows up as a failing drive and not as a configuration error,
             // and startEmpty has no effect here.
             return MakeLinuxBackend(std::string(target), RealLinuxSyscalls());
         }},
    }};
    return backends;
}

std::string ConfigureDrives(std::string_view spec) {
    std::vector<DriveConfig> configs;
    std::string err;
    if (!ParseDriveSpec(spec, &configs, &err)) {
        // A spec that does not parse removes the drives there were, just as a failing backend does
        // in Install.
        Install({});
        return err;
    }
    return Install(configs);
}

std::string ConfigureFromEnvironment() {
    // A variable that is set but empty still counts as a spec; the defaults apply only when it is
    // not set at all.
    if (const char* spec = std::getenv("OS2_CDROM")) return ConfigureDrives(spec);
    std::string dir = ExecutableDir();
    // The demo disc is found relative to the executable: from /opt/x/bin it is looked for under
    // /opt/x/share. Without a known directory the path stays empty.
    std::string demo = dir.empty() ? std::string() : dir + "/../share/ripwell/demo/demo.cue";
    return Install(DefaultDrives("/dev", demo));
}

std::string MountImage(char letter, const std::string& cuePath) {
    auto d = FindDrive(letter);
    if (!d) return "no drive " + std::string(1, letter) + ":";
    return d->InsertDisc(cuePath);
}

bool RemoveDisc(char letter) {
    auto d = FindDrive(letter);
    // InsertDisc answers with an error text, so empty means success. A missing drive also gives
    // false.
    return d && d->InsertDisc("").empty();
}

// As with the setters below, the result says only whether the drive exists. The setting lives in
// the Drive object, so a re-configuration, which makes new ones, loses it.
bool InjectReadFault(char letter, const ReadFault& fault) {
    auto d = FindDrive(letter);
    if (d) d->AddFault(fault);
    return d != nullptr;
}

bool ClearFaults(char letter) {
    auto d = FindDrive(letter);
    if (d) d->ClearFaults();
    return d != nullptr;
}

bool SetNoCdda(char letter, bool noCdda) {
    auto d = FindDrive(letter);
    if (d) d->SetNoCdda(noCdda);
    return d != nullptr;
}

bool SetBusy(char letter, APIRET code) {
    auto d = FindDrive(letter);
    if (d) d->SetBusy(code);
    return d != nullptr;
}

bool SetReadDelayMs(char letter, uint32_t ms) {
    auto d = FindDrive(letter);
    if (d) d->SetReadDelayMs(ms);
    return d != nullptr;
}

bool SetInquiry(char letter, std::string_view vendor, std::string_view product, std::string_view revision) {
    auto d = FindDrive(letter);
    if (d) d->SetInquiry({std::string(vendor), std::string(product), std::string(revision)});
    return d != nullptr;
}

std::optional<DriveCounters> QueryCounters(char letter) {
    auto d = FindDrive(letter);
    if (!d) return std::nullopt;
    return d->Counters();
}

bool ResetCounters(char letter) {
    auto d = FindDrive(letter);
    if (d) d->ResetCounters();
    return d != nullptr;
}

void SetDeviceManagerAbsent(bool absent) {
    Registry& r = Reg();
    std::lock_guard lk(r.mu);
    r.managerAbsent = absent;
}

void SetTestcfgAbsent(bool absent) {
    Registry& r = Reg();
    std::lock_guard lk(r.mu);
    r.testcfgAbsent = absent;
}

void SetReportedDriveCount(std::optional<uint16_t> count) {
    Registry& r = Reg();
    std::lock_guard lk(r.mu);
    r.reportedCount = count;
}

uint16_t DriveCount() {
    Registry& r = Reg();
    std::lock_guard lk(r.mu);
    return static_cast<uint16_t>(r.drives.size());
}

// An empty table gives 0 here, whereas the device manager answers as if the first drive were E:.
char FirstDriveLetter() {
    Registry& r = Reg();
    std::lock_guard lk(r.mu);
    return r.drives.empty() ? 0 : r.drives.front()->Letter();
}

}  // namespace os2::cdrom
