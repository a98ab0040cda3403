// The test-control API of cdrom_control.h on the drive table: discs put
// in and taken out, faults, counters, and the device manager's faults.
#include "cdrom/cdrom_control.h"
#include "cdrom/devices.h"
#include "cdrom/drive_table.h"

namespace os2::cdrom {
namespace {

// Calls f on the drive of a letter; false when there is none.
template <class F>
bool WithDrive(char letter, F f) {
    // The result tells only whether the letter has a drive. What f did is not reported, so the
    // setters below answer true as soon as the drive is found.
    auto d = FindDrive(letter);
    if (d) f(*d);
    return d != nullptr;
}

}  // namespace

// An empty string means success here, so a missing drive needs a text of its own. Any other text
// is InsertDisc's answer, passed on unchanged.
std::string MountImage(char letter, const std::string& cuePath) {
    auto d = FindDrive(letter);
    if (!d) return "no drive " + std::string(1, letter) + ":";
    return d->InsertDisc(cuePath);
}

bool RemoveDisc(char letter) {
    auto d = FindDrive(letter);
    // An empty path takes the disc out, and an empty error text back is the success. The test of d
    // comes first, so a letter without a drive gives false and is not dereferenced.
    return d && d->InsertDisc("").empty();
}

bool InjectReadFault(char letter, const ReadFault& fault) {
    return WithDrive(letter, [&](Drive& d) { d.AddFault(fault); });
}

bool ClearFaults(char letter) {
    return WithDrive(letter, [](Drive& d) { d.ClearFaults(); });
}

bool SetNoCdda(char letter, bool noCdda) {
    return WithDrive(letter, [&](Drive& d) { d.SetNoCdda(noCdda); });
}

bool SetBusy(char letter, APIRET code) {
    return WithDrive(letter, [&](Drive& d) { d.SetBusy(code); });
}

bool SetReadDelayMs(char letter, uint32_t ms) {
    return WithDrive(letter, [&](Drive& d) { d.SetReadDelayMs(ms); });
}

bool HoldReads(char letter, std::optional<uint32_t> fromSector) {
    return WithDrive(letter, [&](Drive& d) { d.HoldReads(fromSector); });
}

bool SetInquiry(char letter, std::string_view vendor, std::string_view product, std::string_view revision) {
    return WithDrive(letter, [&](Drive& d) {
        d.SetInquiry({std::string(vendor), std::string(product), std::string(revision)});
    });
}

std::optional<DriveCounters> QueryCounters(char letter) {
    auto d = FindDrive(letter);
    // nullopt keeps "no such drive" apart from a drive whose counts are all zero.
    if (!d) return std::nullopt;
    return d->Counters();
}

bool ResetCounters(char letter) {
    return WithDrive(letter, [](Drive& d) { d.ResetCounters(); });
}

void SetDeviceManagerAbsent(bool absent) {
    // The lambda changes one field in place, so the other manager faults a test has set stay as
    // they are.
    ChangeManagerFaults([&](ManagerFaults& f) { f.managerAbsent = absent; });
}

void SetTestcfgAbsent(bool absent) {
    ChangeManagerFaults([&](ManagerFaults& f) { f.testcfgAbsent = absent; });
}

void SetReportedDriveCount(std::optional<uint16_t> count) {
    ChangeManagerFaults([&](ManagerFaults& f) { f.reportedCount = count; });
}

uint16_t DriveCount() {
    return static_cast<uint16_t>(AllDrives().size());
}

char FirstDriveLetter() {
    // The list is taken once, so the test for empty and front() look at the same drives even if
    // another thread re-configures them in between.
    auto drives = AllDrives();
    return drives.empty() ? 0 : drives.front()->Letter();
}

}  // namespace os2::cdrom
