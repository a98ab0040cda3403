#include "kernel/paths.h"

#include <climits>

#include "kernel/device.h"
#include "os2/errors.h"

namespace os2::kernel {
namespace {

// The longest OS/2 path, its NUL included.
constexpr size_t kOs2MaxPath = 260;
// The longest name of one directory entry on Linux, in bytes.
constexpr size_t kLinuxMaxName = 255;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

void SetError(APIRET* err, APIRET rc) {
    if (err) *err = rc;
}

}  // namespace

char DriveLetterOf(std::string_view name) {
    if (name.size() < 2 || name[1] != ':') return 0;
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return (c >= 'A' && c <= 'Z') ? c : 0;
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char ch : latin1) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {

// Converts utf8, with "?" for what has no ISO-8859-1 form; *exact is
// cleared when that happened.
std::string ToLatin1(std::string_view utf8, bool* exact) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Length and first bits of a well-formed sequence; anything else
        // is one stray byte.
        size_t len = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        bool ok = len != 0 && i + len <= utf8.size();
        for (size_t k = 1; ok && k < len; ++k) {
            auto cc = static_cast<unsigned char>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok || cp > 0xFF) *exact = false;
        if (!ok) {
            out.push_back('?');
            ++i;
            continue;
        }
        out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
        i += len;
    }
    return out;
}

}  // namespace

std::string Utf8ToLatin1(std::string_view utf8) {
    bool exact = true;
    return ToLatin1(utf8, &exact);
}

std::optional<std::string> Utf8ToLatin1Exact(std::string_view utf8) {
    bool exact = true;
    std::string out = ToLatin1(utf8, &exact);
    if (!exact) return std::nullopt;
    return out;
}

std::optional<std::string> MapPathToLinux(std::string_view os2Path, APIRET* err) {
    if (os2Path.empty()) {
        SetError(err, ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    if (os2Path.size() >= kOs2MaxPath) {
        SetError(err, ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }
    std::string_view rest = os2Path;
    bool absolute = false;
    if (char letter = DriveLetterOf(os2Path)) {
        if (letter != 'C') {
            // The CD drives are devices without files; every other letter
            // names nothing.
            bool cd = DeviceIsRegistered(std::string(1, letter) + ":");
            SetError(err, cd ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_DRIVE);
            return std::nullopt;
        }
        rest.remove_prefix(2);
        // "C:name" is relative to the current directory of C:, which is
        // the Linux working directory; "C:" alone is that directory.
        if (rest.empty()) rest = ".";
    }
    if (IsSeparator(rest.front())) absolute = true;

    std::string linux = Latin1ToUtf8(rest);
    for (char& c : linux) {
        if (c == '\\') c = '/';
    }
    if (absolute && linux.empty()) linux = "/";
    // A name is refused when it does not fit, never cut.
    size_t start = 0;
    while (start <= linux.size()) {
        size_t end = linux.find('/', start);
        if (end == std::string::npos) end = linux.size();
        if (end - start > kLinuxMaxName) {
            SetError(err, ERROR_FILENAME_EXCED_RANGE);
            return std::nullopt;
        }
        start = end + 1;
    }
    if (linux.size() >= PATH_MAX) {
        SetError(err, ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }
    SetError(err, NO_ERROR);
    return linux;
}

std::optional<std::string> MapPathFromLinux(std::string_view linuxPath) {
    if (linuxPath.find('\\') != std::string_view::npos) return std::nullopt;
    auto os2 = Utf8ToLatin1Exact(linuxPath);
    if (!os2) return std::nullopt;
    for (char& c : *os2) {
        if (c == '/') c = '\\';
    }
    if (!os2->empty() && os2->front() == '\\') {
        os2->insert(0, "C:");
    } else if (DriveLetterOf(*os2) != 0) {
        return std::nullopt;  // a relative "x:y" would read as drive X:
    }
    return os2;
}

}  // namespace os2::kernel
