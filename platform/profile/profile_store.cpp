#include "profile/profile_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <thread>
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

    // Gives the descriptor up without closing it.
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }

  private:
    int fd_;
};

// Files read and written, for the tests that count them.
std::atomic<uint64_t> g_reads{0};
std::atomic<uint64_t> g_writes{0};

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    off_t at = 0;
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
        at += n;
    }
    return true;
}

// Why something failed: what, and the host's reason when there is one.
struct Failure {
    std::string what;
    int err = 0;
};

bool Fail(Failure* why, std::string what, int err = 0) {
    *why = Failure{std::move(what), err};
    return false;
}

void Report(const Failure& why, const std::string& path) {
    os2::diag::HostError("os2profile", why.what, path, why.err);
}

FileStamp StampOf(const struct stat& st) {
    auto ns = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<int64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Reads and checks a profile file. Only a regular file is opened (a FIFO
// would block the open, a device is no profile); *stamp is the state of
// the file that was read.
std::optional<ProfileContent> ReadProfileFile(const std::string& path, FileStamp* stamp, Failure* why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        Fail(why, "cannot read", errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        Fail(why, "not a regular file");
        return std::nullopt;
    }
    // Not blocking, should it have become a FIFO since the look.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        Fail(why, "cannot read", errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        Fail(why, "not a regular file");
        return std::nullopt;
    }
    if (static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
        Fail(why, "larger than a profile can be");
        return std::nullopt;
    }
    *stamp = StampOf(st);
    g_reads.fetch_add(1, std::memory_order_relaxed);
    // Read straight into a buffer of the size the file had (one more byte
    // shows that it grew since), which is not cleared first: a large
    // profile's bytes are copied once, and then kept as they are.
    FileBytes bytes(static_cast<size_t>(st.st_size) + 1);
    for (;;) {
        if (bytes.size() == bytes.capacity()) {
            FileBytes more(2 * bytes.capacity());
            std::memcpy(more.data(), bytes.data(), bytes.size());
            more.SetSize(bytes.size());
            bytes = std::move(more);
        }
        ssize_t n = ::read(fd.get(), bytes.data() + bytes.size(), bytes.capacity() - bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Fail(why, "cannot read", errno);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.SetSize(bytes.size() + static_cast<size_t>(n));
    }
    // A file of no bytes is an empty profile, left as it is until a write.
    if (bytes.size() == 0) return ProfileContent{};
    std::string damage;
    auto checked = CheckedProfile::Check(std::move(bytes), &damage);
    if (!checked) {
        Fail(why, "damaged profile, left untouched: " + damage);
        return std::nullopt;
    }
    return ProfileContent(std::move(checked));
}

std::string TempPathOf(const std::string& path) {
    fs::path target(path);
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    return (dir / ("." + target.filename().string() + ".tmp")).string();
}

std::string DirOf(const std::string& path) {
    fs::path target(path);
    return target.has_parent_path() ? target.parent_path().string() : std::string(".");
}

// How long a writer waits for another one before it gives up: far longer
// than a write takes, short enough that a writer stopped in a debugger
// does not hang this one for good.
constexpr auto kLockPatience = std::chrono::seconds(10);

// The write lock of one profile file: its temporary file, held open and
// flock'ed. What was not renamed over the profile is removed again when
// the lock goes.
class WriteLock {
  public:
    WriteLock() = default;
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    ~WriteLock() {
        if (fd_.get() >= 0 && !renamed_) ::unlink(tmp_.c_str());
    }

    // Takes the lock of the profile at path, waiting for another writer
    // while it writes. False, with why, when it cannot.
    bool Take(const std::string& path, Failure* why) {
        tmp_ = TempPathOf(path);
        const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
        for (;;) {
            Fd fd(::open(tmp_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                         0600));
            if (fd.get() < 0) return Fail(why, "cannot write " + tmp_, errno);
            while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
                if (errno != EWOULDBLOCK && errno != EINTR) return Fail(why, "cannot lock " + tmp_, errno);
                if (std::chrono::steady_clock::now() > deadline) {
                    return Fail(why, "another process keeps " + tmp_ + " locked");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            struct stat mine {};
            struct stat named {};
            if (::fstat(fd.get(), &mine) != 0) return Fail(why, "cannot write " + tmp_, errno);
            if (!S_ISREG(mine.st_mode)) return Fail(why, tmp_ + " is not a regular file");
            if (::lstat(tmp_.c_str(), &named) == 0 && SameFile(mine, named)) {
                if (mine.st_nlink != 1) return Fail(why, tmp_ + " has other names");
                fd_.Reset(fd.Release());
                return true;
            }
            // The writer before took the file it had locked away with its
            // rename (or an open removed it): lock the one there now.
            if (std::chrono::steady_clock::now() > deadline) {
                return Fail(why, "another process keeps replacing " + tmp_);
            }
        }
    }

    // Makes bytes the content of the file at path: with replace, renamed
    // over it; else linked to its name, failing with *exists when it
    // exists. *stamp is the state of the new file.
    bool Write(const std::string& path, std::span<const uint8_t> bytes, bool replace, FileStamp* stamp,
               bool* exists, Failure* why) {
        struct stat st {};
        // Keep the permissions of the file being replaced; a new one gets the usual rw-r--r--.
        mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        int fd = fd_.get();
        // Emptied first: a writer that died may have left more in it.
        bool ok =
            ::ftruncate(fd, 0) == 0 && ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
        if (ok && replace) {
            ok = ::rename(tmp_.c_str(), path.c_str()) == 0;
            renamed_ = ok;
        } else if (ok) {
            ok = ::link(tmp_.c_str(), path.c_str()) == 0;
            if (!ok && exists) *exists = errno == EEXIST;
        }
        if (!ok) return Fail(why, "cannot write", errno);
        g_writes.fetch_add(1, std::memory_order_relaxed);
        // The rename itself must survive a crash too.
        Fd d(::open(DirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (d.get() >= 0) ::fsync(d.get());
        // After the rename, which changes the file's change time.
        if (stamp && ::fstat(fd, &st) == 0) *stamp = StampOf(st);
        return true;
    }

  private:
    Fd fd_;
    std::string tmp_;
    bool renamed_ = false;
};

// A temporary file that no writer holds is left from one that died: the
// first open of the profile removes it.
void RemoveStaleTemp(const std::string& path) {
    std::string tmp = TempPathOf(path);
    Fd fd(::open(tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0 || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd.get(), &mine) == 0 && S_ISREG(mine.st_mode) && mine.st_nlink == 1 &&
        ::lstat(tmp.c_str(), &named) == 0 && SameFile(mine, named)) {
        ::unlink(tmp.c_str());
    }
}

bool IsSystemHandle(HINI hini) {
    return hini == HINI_USERPROFILE || hini == HINI_SYSTEMPROFILE;
}

void Apply(ProfileContent& data, const PendingChange& c) {
    switch (c.kind) {
        case PendingChange::Kind::kSet:
            data.Set(c.app, c.key, c.value);
            break;
        case PendingChange::Kind::kRemoveKey:
            data.RemoveKey(c.app, c.key);
            break;
        case PendingChange::Kind::kRemoveApp:
            data.RemoveApp(c.app);
            break;
    }
}

// The copy becomes content, as just read from the file at stamp, with the
// pending changes made again on top, in their order.
void Install(SharedProfile& profile, ProfileContent content, const FileStamp& stamp) {
    profile.stamp = stamp;
    if (profile.pending.empty()) {
        profile.data = std::move(content);
        profile.onDisk.reset();
        return;
    }
    profile.data = content;
    for (const auto& c : profile.pending) Apply(profile.data, c);
    profile.onDisk = std::move(content);
}

// Reads the file into the copy. False, with why, when it is no sound
// profile (the copy stays as it was).
bool Reread(SharedProfile& profile, Failure* why) {
    FileStamp stamp;
    auto content = ReadProfileFile(profile.path, &stamp, why);
    if (!content) return false;
    Install(profile, std::move(*content), stamp);
    return true;
}

// Brings the copy up to date with its file before a write; the caller
// holds the write lock. False, with why, when the file has become
// something that must not be overwritten.
bool Refresh(SharedProfile& profile, Failure* why) {
    struct stat st {};
    if (::stat(profile.path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;  // removed: the write puts the copy back
        return Fail(why, "cannot read", errno);
    }
    if (StampOf(st) == profile.stamp) return true;
    if (!Reread(profile, why)) {
        why->what = "changed on disk by another program: " + why->what;
        return false;
    }
    return true;
}

// Takes the pending changes of one handle back out of the copy.
void TakeBack(SharedProfile& profile, HINI owner) {
    if (std::erase_if(profile.pending, [owner](const PendingChange& c) { return c.owner == owner; }) == 0)
        return;
    if (!profile.onDisk) return;
    ProfileContent content = std::move(*profile.onDisk);
    Install(profile, std::move(content), profile.stamp);
}

// Writes every pending change of the profile; the caller holds
// profile.mu. When that fails (reported), the changes of owner are taken
// back; the others stay pending.
bool Flush(SharedProfile& profile, HINI owner) {
    if (profile.pending.empty()) return true;
    Failure why;
    WriteLock lock;
    bool ok = lock.Take(profile.path, &why) && Refresh(profile, &why);
    if (ok && profile.onDisk && profile.data == *profile.onDisk) {
        // Removals of what is not there, values set to what they were: the
        // file holds it all already.
        profile.pending.clear();
        profile.onDisk.reset();
        return true;
    }
    if (ok) {
        auto bytes = SerializeProfile([&profile](ProfileSink& sink) { profile.data.Each(sink); });
        FileStamp stamp;
        if (!bytes) {
            Fail(&why, "too large for the profile format, not written");
        } else if (lock.Write(profile.path, *bytes, true, &stamp, nullptr, &why)) {
            profile.stamp = stamp;
            profile.pending.clear();
            profile.onDisk.reset();
            return true;
        }
    }
    Report(why, profile.path);
    TakeBack(profile, owner);
    return false;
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

void WriteAllAtExit();

class Registry {
  public:
    // A new handle on the profile, or 0 (reported).
    HINI Open(const std::string& linuxPath) {
        Failure why;
        HINI h = Open(linuxPath, &why);
        if (h == 0) Report(why, linuxPath);
        return h;
    }

    // The handle's profile, no longer reachable through it, or null when
    // it is not open (or is a system handle, which stays open).
    std::shared_ptr<SharedProfile> Release(HINI hini) {
        std::lock_guard lock(mu_);
        if (IsSystemHandle(hini)) return nullptr;
        auto it = handles_.find(hini);
        if (it == handles_.end()) return nullptr;
        auto profile = std::move(it->second);
        handles_.erase(it);
        return profile;
    }

    std::shared_ptr<SharedProfile> Lookup(HINI hini) {
        {
            std::lock_guard lock(mu_);
            auto it = handles_.find(hini);
            if (it != handles_.end()) return it->second;
        }
        if (!IsSystemHandle(hini)) return nullptr;
        HINI h = Open(SystemProfilePath(hini));
        if (h == 0) return nullptr;
        std::lock_guard lock(mu_);
        auto node = handles_.extract(h);
        // Another thread may have opened it meanwhile: its handle stands.
        return handles_.try_emplace(hini, std::move(node.mapped())).first->second;
    }

    // Every profile the process has read.
    std::vector<std::shared_ptr<SharedProfile>> Profiles() {
        std::lock_guard lock(mu_);
        std::vector<std::shared_ptr<SharedProfile>> all;
        for (const auto& [path, profile] : files_) all.push_back(profile);
        return all;
    }

  private:
    HINI Open(const std::string& linuxPath, Failure* why) {
        std::error_code ec;
        fs::path path(linuxPath);
        if (!fs::exists(fs::symlink_status(path, ec))) {
            if (path.filename().empty()) {
                Fail(why, "no file name");
                return 0;
            }
            static const FileHeader kEmpty{kSignature, 0, sizeof(FileHeader), 0, 0};
            WriteLock lock;
            bool exists = false;
            // Another process may create it at the same moment; then its file stands.
            if (!lock.Take(path.string(), why) ||
                (!lock.Write(path.string(), {reinterpret_cast<const uint8_t*>(&kEmpty), sizeof kEmpty}, false,
                             nullptr, &exists, why) &&
                 !exists)) {
                why->what = why->err != 0 ? "cannot create" : "cannot create: " + why->what;
                return 0;
            }
        }
        fs::path canon = fs::canonical(path, ec);
        if (ec) {
            Fail(why, "cannot resolve the path", ec.value());
            return 0;
        }
        auto profile = Intern(canon.string());
        {
            std::lock_guard lock(profile->mu);
            struct stat st {};
            // Unchanged since the copy was read or written: nothing to read.
            bool same = ::stat(profile->path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                        StampOf(st) == profile->stamp;
            if (!same) {
                if (!Reread(*profile, why)) return 0;
                RemoveStaleTemp(profile->path);
            }
        }
        std::lock_guard lock(mu_);
        HINI h = NextHandle();
        handles_.emplace(h, std::move(profile));
        return h;
    }

    // The one copy of the file at a canonical path, made (unread) on the
    // first open.
    std::shared_ptr<SharedProfile> Intern(const std::string& canon) {
        std::lock_guard lock(mu_);
        auto& profile = files_[canon];
        if (!profile) {
            profile = std::make_shared<SharedProfile>();
            profile->path = canon;
            static std::once_flag once;
            std::call_once(once, [] { std::atexit(WriteAllAtExit); });
        }
        return profile;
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
    std::unordered_map<std::string, std::shared_ptr<SharedProfile>> files_;
    std::unordered_map<HINI, std::shared_ptr<SharedProfile>> handles_;
    HINI next_ = 1;
};

// Never destroyed: the exit handler still needs it after static objects
// have gone.
Registry& TheRegistry() {
    static Registry& registry = *new Registry;
    return registry;
}

const pid_t g_processId = ::getpid();

// What handles still open at the exit of the process changed reaches the
// disk, as a close would have written it. A child made by fork that
// exits writes nothing of its parent's.
void WriteAllAtExit() {
    if (::getpid() != g_processId) return;
    for (const auto& profile : TheRegistry().Profiles()) {
        std::lock_guard lock(profile->mu);
        Flush(*profile, 0);
    }
}

}  // namespace

HINI OpenProfileHandle(const std::string& linuxPath) {
    return TheRegistry().Open(linuxPath);
}

bool CloseProfileHandle(HINI hini) {
    auto profile = TheRegistry().Release(hini);
    if (!profile) return false;
    std::lock_guard lock(profile->mu);
    bool changed = std::any_of(profile->pending.begin(), profile->pending.end(),
                               [hini](const PendingChange& c) { return c.owner == hini; });
    return !changed || Flush(*profile, hini);
}

std::shared_ptr<SharedProfile> LookupProfile(HINI hini) {
    return TheRegistry().Lookup(hini);
}

bool ChangeProfile(HINI hini, PendingChange::Kind kind, std::string_view app, std::string_view key,
                   std::span<const uint8_t> value) {
    if (kind == PendingChange::Kind::kSet && !ProfileData::Fits(app, key, value)) return false;
    auto profile = LookupProfile(hini);
    if (!profile) return false;
    std::lock_guard lock(profile->mu);
    PendingChange change{hini, kind, std::string(app), std::string(key), {value.begin(), value.end()}};
    if (!profile->onDisk) profile->onDisk = profile->data;
    Apply(profile->data, change);
    profile->pending.push_back(std::move(change));
    return !IsSystemHandle(hini) || Flush(*profile, hini);
}

DiskCounts DiskCountsForTests() {
    return DiskCounts{g_reads.load(), g_writes.load()};
}

}  // namespace os2::profile
