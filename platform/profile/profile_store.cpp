#include "profile/profile_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "kernel/diag.h"
#include "os2/prf.h"

namespace os2::profile {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor on every way out.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }
    int get() const { return fd_; }
    bool Close() {
        if (fd_ < 0) return true;
        // Not retried on EINTR: the descriptor may already be gone and reused.
        int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, std::string* why) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        *why = std::string("cannot read: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = std::string("cannot read: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

// The files of HINI_USERPROFILE and HINI_SYSTEMPROFILE, which have no
// place on Linux: under $XDG_CONFIG_HOME/ripwell-os2 (~/.config without it).
std::string SystemProfilePath(HINI hini) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path dir;
    if (xdg && xdg[0] == '/') {
        dir = xdg;
    } else {
        const char* home = std::getenv("HOME");
        dir = fs::path(home && home[0] == '/' ? home : "/") / ".config";
    }
    dir /= "ripwell-os2";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return (dir / (hini == HINI_USERPROFILE ? "OS2.INI" : "OS2SYS.INI")).string();
}

class Registry {
  public:
    HINI Open(const std::string& linuxPath, std::string* why) {
        std::lock_guard lock(mu_);
        return OpenLocked(linuxPath, why);
    }

    bool Close(HINI hini) {
        std::lock_guard lock(mu_);
        if (IsSystemHandle(hini)) return false;
        auto it = handles_.find(hini);
        if (it == handles_.end()) return false;
        std::string path = it->second->path;
        handles_.erase(it);
        // The copy goes with its last handle; the next open reads the file.
        auto f = files_.find(path);
        if (f != files_.end() && f->second.expired()) files_.erase(f);
        return true;
    }

    std::shared_ptr<SharedProfile> Lookup(HINI hini) {
        std::lock_guard lock(mu_);
        auto it = handles_.find(hini);
        if (it != handles_.end()) return it->second;
        if (!IsSystemHandle(hini)) return nullptr;
        std::string why;
        std::string path = SystemProfilePath(hini);
        HINI h = OpenLocked(path, &why);
        if (h == 0) {
            os2::diag::Problem("os2profile", why, path);
            return nullptr;
        }
        auto node = handles_.extract(h);
        node.key() = hini;
        return handles_.insert(std::move(node)).position->second;
    }

  private:
    static bool IsSystemHandle(HINI hini) { return hini == HINI_USERPROFILE || hini == HINI_SYSTEMPROFILE; }

    HINI OpenLocked(const std::string& linuxPath, std::string* why) {
        std::error_code ec;
        fs::path path(linuxPath);
        if (!fs::exists(fs::symlink_status(path, ec))) {
            if (path.filename().empty()) {
                *why = "no file name";
                return 0;
            }
            static const FileHeader kEmpty{kSignature, 0, sizeof(FileHeader), 0, 0};
            bool exists = false;
            // Another process may create it at the same moment; then its file stands.
            if (!WriteFileAtomic(path.string(), {reinterpret_cast<const uint8_t*>(&kEmpty), sizeof kEmpty},
                                 false, &exists) &&
                !exists) {
                *why = std::string("cannot create: ") + std::strerror(errno);
                return 0;
            }
        }
        fs::path canon = fs::canonical(path, ec);
        if (ec) {
            *why = "cannot resolve the path: " + ec.message();
            return 0;
        }
        std::shared_ptr<SharedProfile> profile = files_[canon.string()].lock();
        if (!profile) {
            auto bytes = ReadWholeFile(canon.string(), why);
            if (!bytes) return 0;
            auto data =
                bytes->empty() ? std::optional<ProfileData>(ProfileData{}) : ParseProfile(*bytes, why);
            if (!data) {
                *why = "damaged profile, left untouched: " + *why;
                return 0;
            }
            profile = std::make_shared<SharedProfile>();
            profile->path = canon.string();
            profile->data = std::move(*data);
            files_[profile->path] = profile;
        }
        HINI h = NextHandle();
        handles_.emplace(h, std::move(profile));
        return h;
    }

    // Handles count up and are not reused soon, so a stale handle does not
    // reach another caller's profile.
    HINI NextHandle() {
        for (;;) {
            HINI h = next_++;
            if (next_ >= HINI_SYSTEMPROFILE) next_ = 1;
            if (h != 0 && !handles_.contains(h)) return h;
        }
    }

    std::mutex mu_;
    std::unordered_map<std::string, std::weak_ptr<SharedProfile>> files_;
    std::unordered_map<HINI, std::shared_ptr<SharedProfile>> handles_;
    HINI next_ = 1;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, bool replace, bool* exists) {
    if (exists) *exists = false;
    fs::path target(path);
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');

    Fd fd(::mkstemp(name.data()));
    if (fd.get() < 0) return false;
    const char* tmp = name.data();
    struct stat st {};
    // Keep the permissions of the file being replaced; a new one gets the usual rw-r--r--.
    mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    if (ok) {
        if (replace) {
            ok = ::rename(tmp, path.c_str()) == 0;
        } else {
            ok = ::link(tmp, path.c_str()) == 0;
            if (!ok && exists) *exists = errno == EEXIST;
        }
    }
    int saved = errno;
    if (!ok || !replace) ::unlink(tmp);
    if (ok) {
        // The rename itself must survive a crash too.
        Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (d.get() >= 0) ::fsync(d.get());
    }
    errno = saved;
    return ok;
}

HINI OpenProfileHandle(const std::string& linuxPath, std::string* why) {
    return TheRegistry().Open(linuxPath, why);
}

bool CloseProfileHandle(HINI hini) {
    return TheRegistry().Close(hini);
}

std::shared_ptr<SharedProfile> LookupProfile(HINI hini) {
    return TheRegistry().Lookup(hini);
}

bool CommitProfile(SharedProfile& profile, ProfileData next) {
    auto bytes = SerializeProfile(next);
    if (!bytes || !WriteFileAtomic(profile.path, *bytes, true)) return false;
    profile.data = std::move(next);
    return true;
}

}  // namespace os2::profile
