// prfdump FILE: prints every application, key and value of a binary OS/2
// profile. A value is shown as text when it ends with its NUL and holds
// only printable ASCII before it, else as hex bytes; a 4-byte value also
// as the little-endian number the program stores that way.
//
// Exit codes: 0 printed, 1 the file cannot be read, is no regular file or
// is damaged, 2 usage.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "profile/profile_format.h"

namespace {

bool IsText(const std::vector<uint8_t>& v) {
    if (v.empty() || v.back() != 0) return false;
    for (size_t i = 0; i + 1 < v.size(); ++i)
        if (v[i] < 0x20 || v[i] > 0x7E) return false;
    return true;
}

// Names are printed as they are, but a control byte could drive the
// terminal: such bytes (and bytes above ASCII) show as \xNN.
std::string Escaped(const std::string& name) {
    std::string out;
    char hex[5];
    for (unsigned char c : name) {
        if (c >= 0x20 && c <= 0x7E && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string Describe(const std::vector<uint8_t>& v) {
    std::string out;
    if (IsText(v)) {
        out = "\"";
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            if (v[i] == '"' || v[i] == '\\') out += '\\';
            out += static_cast<char>(v[i]);
        }
        return out + "\"";
    }
    out = "hex";
    if (v.empty()) return out + " (empty)";
    char hex[4];
    for (uint8_t b : v) {
        std::snprintf(hex, sizeof hex, " %02x", b);
        out += hex;
    }
    if (v.size() == 4) {
        int32_t n =
            static_cast<int32_t>(static_cast<uint32_t>(v[0]) | static_cast<uint32_t>(v[1]) << 8 |
                                 static_cast<uint32_t>(v[2]) << 16 | static_cast<uint32_t>(v[3]) << 24);
        out += " (int " + std::to_string(n) + ")";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prfdump FILE\n");
        return 2;
    }
    // Non-blocking, so that a FIFO opens at once (and is then refused)
    // instead of waiting for a writer; a regular file's reads never wait.
    int fd = ::open(argv[1], O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "prfdump: %s: cannot open: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "prfdump: %s: not a regular file\n", argv[1]);
        ::close(fd);
        return 1;
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::fprintf(stderr, "prfdump: %s: cannot read: %s\n", argv[1], std::strerror(errno));
            ::close(fd);
            return 1;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    ::close(fd);
    // A 0-byte file is what the platform takes for a new, empty profile.
    if (bytes.empty()) return 0;
    std::string why;
    auto data = os2::profile::ParseProfile(bytes, &why);
    if (!data) {
        std::fprintf(stderr, "prfdump: %s: damaged profile: %s\n", argv[1], why.c_str());
        return 1;
    }
    for (const auto& app : data->apps) {
        std::printf("[%s]\n", Escaped(app.name).c_str());
        for (const auto& key : app.keys)
            std::printf("  %s = %s\n", Escaped(key.name).c_str(), Describe(key.value).c_str());
    }
    return 0;
}
