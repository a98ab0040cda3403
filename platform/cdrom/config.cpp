/*
 * Turns a drive configuration text, or a listing of a device directory, into DriveConfig records
 * with letters given out from E: upward. ParseDriveSpec cuts the text into entries and an entry
 * into letter, backend, target and options; ParseOption then fills the entry's DriveOptions.
 * Backend names are checked against the table from Backends(), but no target is opened here. The
 * first error empties the result, so a caller gets the whole list or nothing.
 */
#include "cdrom/config.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace os2::cdrom {
namespace {

// The number must fill the whole text: "12x", "-1", " 1" and values past 32 bits fail. *out may
// still have changed after a failure, as "12x" leaves 12 there.
bool Number(std::string_view s, uint32_t* out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Gives at least one part, and keeps empty ones: "a;;b" gives "a", "", "b". The parts are views
// into s and live no longer than its text.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    size_t pos = 0;
    for (;;) {
        size_t next = s.find(sep, pos);
        parts.push_back(s.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
        if (next == std::string_view::npos) return parts;
        pos = next + 1;
    }
}

bool ParseOption(std::string_view opt, DriveOptions* o, std::string* why) {
    std::string_view key = opt.substr(0, opt.find('='));
    std::string_view value = opt.size() > key.size() ? opt.substr(key.size() + 1) : std::string_view();
    // Tells "busy" from "busy=": both have an empty value, but the second is then refused as a bad
    // number.
    bool hasValue = opt.size() > key.size();
    if (key == "fail") {
        // fail=A-B:CODE:TIMES
        auto parts = Split(value, ':');
        // A single sector is a range of one part, so front and back are the same: "7:8:1" fails
        // sector 7 once, "10-20:8:3" sectors 10 to 20 three times.
        auto range = parts.empty() ? std::vector<std::string_view>{} : Split(parts[0], '-');
        ReadFault f;
        if (parts.size() != 3 || range.size() > 2 || !Number(range[0], &f.firstSector) ||
            !Number(range.back(), &f.lastSector) || !Number(parts[1], &f.code) ||
            !Number(parts[2], &f.times) || f.lastSector < f.firstSector || f.code == 0) {
            *why = "fail= wants FIRST-LAST:CODE:TIMES";
            return false;
        }
        o->faults.push_back(f);
    } else if (key == "busy") {
        o->busyCode = 13;
        if (hasValue && (!Number(value, &o->busyCode) || o->busyCode == 0)) {
            *why = "busy= wants a non-zero code";
            return false;
        }
    } else if (key == "slow") {
        if (!Number(value, &o->readDelayMs)) {
            *why = "slow= wants milliseconds";
            return false;
        }
    } else if (key == "nocdda" && !hasValue) {
        o->noCdda = true;
    } else if (key == "nodisc" && !hasValue) {
        o->startEmpty = true;
    } else if (key == "vendor" || key == "product" || key == "rev") {
        if (!o->inquiry) o->inquiry = InquiryText{};
        (key == "vendor"    ? o->inquiry->vendor
         : key == "product" ? o->inquiry->product
                            : o->inquiry->revision) = std::string(value);
    } else {
        *why = "unknown option \"" + std::string(opt) + "\"";
        return false;
    }
    return true;
}

}  // namespace

bool ParseDriveSpec(std::string_view spec, std::vector<DriveConfig>* out, std::string* err) {
    out->clear();
    if (spec.empty() || spec == "none") return true;
    char next = 'E';
    for (std::string_view entry : Split(spec, ';')) {
        if (entry.empty()) continue;
        // Kept for messages, since entry loses its "X=" below.
        std::string_view whole = entry;
        auto fail = [&](const std::string& why) {
            *err = "OS2_CDROM entry \"" + std::string(whole) + "\": " + why;
            out->clear();
            return false;
        };
        DriveConfig c;
        if (entry.size() >= 2 && entry[1] == '=') {
            char l = static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0])));
            // The letter is a check and not a choice: "F=" in the first entry fails because E is
            // due.
            if (l != next)
                return fail(std::string("drive letters run from E: without gaps; expected ") + next);
            entry.remove_prefix(2);
        }
        // E to Z allow 22 drives; a 23rd entry ends here.
        if (next > 'Z') return fail("no drive letter left");
        c.letter = next++;
        // The first colon ends the backend name, so a target may hold more of them, but its first
        // "?" starts the options.
        size_t colon = entry.find(':');
        if (colon == std::string_view::npos) return fail("wants backend:target");
        c.backend = std::string(entry.substr(0, colon));
        std::string_view rest = entry.substr(colon + 1);
        size_t q = rest.find('?');
        c.target = std::string(rest.substr(0, q));
        auto backends = Backends();
        if (std::none_of(backends.begin(), backends.end(),
                         [&](const BackendEntry& b) { return c.backend == b.name; }))
            return fail("unknown backend \"" + c.backend + "\"");
        if (c.target.empty()) return fail("no target");
        if (q != std::string_view::npos) {
            for (std::string_view opt : Split(rest.substr(q + 1), '&')) {
                std::string why;
                if (!opt.empty() && !ParseOption(opt, &c.options, &why)) return fail(why);
            }
        }
        out->push_back(std::move(c));
    }
    return true;
}

std::vector<DriveConfig> DefaultDrives(const std::string& devDir, const std::string& demoCue) {
    std::vector<std::pair<uint32_t, std::string>> found;
    std::error_code ec;
    // With the error code passed in, a directory that cannot be opened gives an empty loop, and
    // the demo disc gets its turn.
    for (const auto& e : std::filesystem::directory_iterator(devDir, ec)) {
        std::string name = e.path().filename().string();
        uint32_t n;
        if (name.size() > 2 && name.compare(0, 2, "sr") == 0 && Number(std::string_view(name).substr(2), &n))
            found.emplace_back(n, e.path().string());
    }
    // Sorts by the number, so sr2 comes before sr10, which a sort by name would turn round.
    std::sort(found.begin(), found.end());
    std::vector<DriveConfig> drives;
    char letter = 'E';
    for (const auto& [n, path] : found) {
        if (letter > 'Z') break;
        DriveConfig c;
        c.letter = letter++;
        c.backend = "linux";
        c.target = path;
        drives.push_back(std::move(c));
    }
    if (drives.empty() && !demoCue.empty() && std::filesystem::exists(demoCue, ec)) {
        DriveConfig c;
        c.letter = 'E';
        c.backend = "image";
        c.target = demoCue;
        drives.push_back(std::move(c));
    }
    return drives;
}

}  // namespace os2::cdrom
