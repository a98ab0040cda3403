// Event semaphores.
//
// A named semaphore ("\SEM32\...") also holds an flock'ed file in a
// directory of the user's own (under $XDG_RUNTIME_DIR when that works,
// else /tmp/os2sem-<uid>): while one process has the lock, a create of the
// same name elsewhere fails with ERROR_DUPLICATE_NAME, and the kernel
// drops the lock when the process ends, a crash included. The files are
// never removed: unlinking one while another process opens it would let
// two processes own the name. Posting and waiting work within the
// process; across processes only the name is shared.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kernel/clock.h"
#include "kernel/diag.h"
#include "kernel/errmap.h"
#include "os2/dossem.h"

namespace os2::kernel {
namespace {

constexpr std::string_view kNamePrefix = "\\SEM32\\";
constexpr size_t kMaxName = 255;
constexpr ULONG kMaxPosts = 0xFFFF;

struct EventSem {
    std::mutex mu;
    std::condition_variable posted;
    ULONG postCount = 0;
    int waiters = 0;
    int opens = 1;
    std::string name;  // upper case; empty for a private semaphore
    int lockFd = -1;

    ~EventSem() {
        if (lockFd >= 0) ::close(lockFd);  // releases the flock
    }
};

struct SemTable {
    std::mutex mu;
    std::map<HEV, std::shared_ptr<EventSem>> sems;
    std::map<std::string, HEV> byName;
    HEV next = 1;
};

SemTable& Table() {
    static SemTable t;
    return t;
}

std::shared_ptr<EventSem> Find(HEV h) {
    SemTable& t = Table();
    std::lock_guard lk(t.mu);
    auto it = t.sems.find(h);
    return it == t.sems.end() ? nullptr : it->second;
}

std::string UpperName(std::string_view s) {
    std::string u(s);
    for (char& c : u) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '/') c = '\\';
    }
    return u;
}

// A file name that cannot leave the lock directory: letters, digits, "-"
// and "_" stand for themselves, every other byte is "%XX".
std::string LockFileName(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// A directory for the lock files, made private to the user when it does
// not exist; one that another user owns or that is a link is not used.
// The error number of what failed, or 0.
int UsableLockDirectory(const std::string& d) {
    if (::mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    struct stat st {};
    if (::lstat(d.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return EACCES;
    return 0;
}

// The directory of the lock files: under $XDG_RUNTIME_DIR when it is set
// and works, else /tmp/os2sem-<uid>. Every process of the user with the
// same environment picks the same one.
APIRET LockDirectory(std::string* dir) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        std::string d = std::string(runtime) + "/os2sem";
        if (UsableLockDirectory(d) == 0) {
            *dir = d;
            return NO_ERROR;
        }
    }
    std::string d = "/tmp/os2sem-" + std::to_string(::getuid());
    if (int err = UsableLockDirectory(d); err != 0) {
        os2::diag::HostError("DosCreateEventSem", "no directory for named semaphores", d, err);
        return err == EACCES ? ERROR_ACCESS_DENIED : ErrnoToOs2(err);
    }
    *dir = d;
    return NO_ERROR;
}

// The lock file of name in dir. A spelled name longer than one directory
// entry may be is split into directories of 254 bytes and a "+" each
// ("+" is spelled "%2B" in names, so no lock file is named like one) and
// a last part for the file.
APIRET LockPath(const std::string& dir, const std::string& name, std::string* path) {
    constexpr size_t kEntryMax = 255;
    std::string spelled = LockFileName(name);
    std::string p = dir;
    size_t at = 0;
    while (spelled.size() - at > kEntryMax) {
        p += "/" + spelled.substr(at, kEntryMax - 1) + "+";
        at += kEntryMax - 1;
        if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) {
            int err = errno;
            os2::diag::HostError("DosCreateEventSem", "cannot make a directory for a long name", p, err);
            return ErrnoToOs2(err);
        }
    }
    *path = p + "/" + spelled.substr(at);
    return NO_ERROR;
}

// Takes the system-wide lock of name; ERROR_DUPLICATE_NAME when another
// process holds it.
APIRET LockName(const std::string& name, int* fd) {
    std::string dir;
    APIRET rc = LockDirectory(&dir);
    if (rc != NO_ERROR) return rc;
    std::string path;
    rc = LockPath(dir, name, &path);
    if (rc != NO_ERROR) return rc;
    int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0) {
        int err = errno;
        os2::diag::HostError("DosCreateEventSem", "cannot make the lock file", path, err);
        return ErrnoToOs2(err);
    }
    if (::flock(f, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        ::close(f);
        return err == EWOULDBLOCK ? ERROR_DUPLICATE_NAME : ErrnoToOs2(err);
    }
    *fd = f;
    return NO_ERROR;
}

}  // namespace
}  // namespace os2::kernel

using namespace os2::kernel;

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState) {
    if (phev == nullptr) return ERROR_INVALID_PARAMETER;
    if (flAttr & ~static_cast<ULONG>(DC_SEM_SHARED)) return ERROR_INVALID_PARAMETER;
    auto sem = std::make_shared<EventSem>();
    sem->postCount = fState ? 1 : 0;
    SemTable& t = Table();
    if (pszName != nullptr) {
        std::string name = UpperName(pszName);
        if (name.size() <= kNamePrefix.size() || name.size() > kMaxName ||
            name.compare(0, kNamePrefix.size(), kNamePrefix) != 0) {
            return ERROR_INVALID_NAME;
        }
        std::lock_guard lk(t.mu);
        if (t.byName.count(name)) return ERROR_DUPLICATE_NAME;
        APIRET rc = LockName(name, &sem->lockFd);
        if (rc != NO_ERROR) return rc;
        sem->name = name;
        HEV h = t.next++;
        t.sems[h] = sem;
        t.byName[name] = h;
        *phev = h;
        return NO_ERROR;
    }
    std::lock_guard lk(t.mu);
    HEV h = t.next++;
    t.sems[h] = std::move(sem);
    *phev = h;
    return NO_ERROR;
}

APIRET DosOpenEventSem(PCSZ pszName, PHEV phev) {
    if (phev == nullptr) return ERROR_INVALID_PARAMETER;
    SemTable& t = Table();
    std::lock_guard lk(t.mu);
    HEV h = *phev;
    if (pszName != nullptr) {
        auto it = t.byName.find(UpperName(pszName));
        if (it == t.byName.end()) return ERROR_SEM_NOT_FOUND;
        h = it->second;
    }
    auto it = t.sems.find(h);
    if (it == t.sems.end()) return pszName ? ERROR_SEM_NOT_FOUND : ERROR_INVALID_HANDLE;
    std::lock_guard slk(it->second->mu);
    ++it->second->opens;
    *phev = h;
    return NO_ERROR;
}

APIRET DosCloseEventSem(HEV hev) {
    SemTable& t = Table();
    std::shared_ptr<EventSem> last;  // destroyed outside the locks
    std::lock_guard lk(t.mu);
    auto it = t.sems.find(hev);
    if (it == t.sems.end()) return ERROR_INVALID_HANDLE;
    EventSem& sem = *it->second;
    {
        std::lock_guard slk(sem.mu);
        if (sem.waiters > 0) return ERROR_SEM_BUSY;
        if (--sem.opens > 0) return NO_ERROR;
    }
    if (!sem.name.empty()) t.byName.erase(sem.name);
    last = std::move(it->second);
    t.sems.erase(it);
    return NO_ERROR;
}

APIRET DosPostEventSem(HEV hev) {
    auto sem = Find(hev);
    if (!sem) return ERROR_INVALID_HANDLE;
    {
        std::lock_guard lk(sem->mu);
        if (sem->postCount >= kMaxPosts) return ERROR_TOO_MANY_POSTS;
        // A post of a posted semaphore still counts.
        if (sem->postCount++ > 0) return ERROR_ALREADY_POSTED;
    }
    sem->posted.notify_all();
    return NO_ERROR;
}

APIRET DosResetEventSem(HEV hev, PULONG pulPostCt) {
    auto sem = Find(hev);
    if (!sem) return ERROR_INVALID_HANDLE;
    std::lock_guard lk(sem->mu);
    if (pulPostCt) *pulPostCt = sem->postCount;
    if (sem->postCount == 0) return ERROR_ALREADY_RESET;
    sem->postCount = 0;
    return NO_ERROR;
}

APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout) {
    auto sem = Find(hev);
    if (!sem) return ERROR_INVALID_HANDLE;
    std::unique_lock lk(sem->mu);
    auto isPosted = [&] { return sem->postCount > 0; };
    if (isPosted()) return NO_ERROR;
    if (ulTimeout == SEM_IMMEDIATE_RETURN) return ERROR_TIMEOUT;
    ++sem->waiters;
    bool ok = true;
    if (ulTimeout == SEM_INDEFINITE_WAIT) {
        sem->posted.wait(lk, isPosted);
    } else {
        ok = ClockWaitUntil(lk, sem->posted, ClockNowMs() + ulTimeout, isPosted);
    }
    --sem->waiters;
    return ok ? NO_ERROR : ERROR_TIMEOUT;
}

APIRET DosQueryEventSem(HEV hev, PULONG pulPostCt) {
    if (pulPostCt == nullptr) return ERROR_INVALID_PARAMETER;
    auto sem = Find(hev);
    if (!sem) return ERROR_INVALID_HANDLE;
    std::lock_guard lk(sem->mu);
    *pulPostCt = sem->postCount;
    return NO_ERROR;
}
