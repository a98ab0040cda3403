// The CD-ROM drives, through the drive's test control.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cdrom/cdrom_control.h"
#include "pm/testing/script_runner.h"

namespace os2::pm::script {

// --- the CD-ROM drives
std::string Runner::Eject(const std::vector<Arg>& a) {
    if (!os2::cdrom::RemoveDisc(a[0].text[0])) return "no drive " + a[0].text + ":";
    return {};
}

std::string Runner::Load(const std::vector<Arg>& a) {
    std::string err = os2::cdrom::MountImage(a[0].text[0], a[1].text);
    if (!err.empty()) return "the disc " + a[1].text + " cannot be loaded: " + err;
    return {};
}

std::string Runner::Slow(const std::vector<Arg>& a) {
    if (!os2::cdrom::SetReadDelayMs(a[0].text[0], uint32_t(a[1].number)))
        return "no drive " + a[0].text + ":";
    return {};
}

std::string Runner::Hold(const std::vector<Arg>& a) {
    if (!os2::cdrom::HoldReads(a[0].text[0], uint32_t(a[1].number))) return "no drive " + a[0].text + ":";
    return {};
}

std::string Runner::Release(const std::vector<Arg>& a) {
    if (!os2::cdrom::HoldReads(a[0].text[0], std::nullopt)) return "no drive " + a[0].text + ":";
    return {};
}

// A read of the drive waits at its hold: the reader has come as far as
// the hold lets it and stays there until the script lets it go.
std::string Runner::WaitHeld(const std::vector<Arg>& a) {
    const std::string drive = a[0].text;
    return Wait([&](std::string* why) {
        std::optional<os2::cdrom::DriveCounters> c = os2::cdrom::QueryCounters(drive[0]);
        if (!c) {
            *why = "no drive " + drive + ":";
            return false;
        }
        if (c->heldReads > 0) return true;
        *why = "no read of drive " + drive + ": waits at its hold";
        return false;
    });
}

}  // namespace os2::pm::script
