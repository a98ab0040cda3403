// The runtime library's calls that take OS/2 paths or hand out texts.
#include "os2/runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "kernel/paths.h"

using namespace os2::kernel;

FILE* Os2Fopen(const char* os2Path, const char* mode) {
    if (os2Path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    auto path = MapPathToLinux(os2Path);
    if (!path) {
        errno = ENOENT;
        return nullptr;
    }
    // Linux has no text mode: "t" goes, and descriptors never leak into
    // child processes. "f" asks for the file itself (see runtime.h).
    std::string m;
    bool fileItself = false;
    for (const char* p = mode; *p; ++p) {
        if (*p == 'f') {
            fileItself = true;
        } else if (*p != 't') {
            m.push_back(*p);
        }
    }
    bool reading = !m.empty() && m.front() == 'r' && m.find('+') == std::string::npos;
    if (fileItself && !reading) {
        errno = EINVAL;
        return nullptr;
    }
    if (!reading) {
        m.push_back('e');
        return std::fopen(path->c_str(), m.c_str());
    }
    // For reading, Linux opens a directory too, which the system does not;
    // and the open does not wait for a writer of a FIFO.
    int fd =
        ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (fileItself ? O_NOFOLLOW : 0));
    if (fd < 0) return nullptr;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (S_ISDIR(st.st_mode)) {
        err = EISDIR;
    } else if (fileItself && !S_ISREG(st.st_mode)) {
        err = EACCES;
    }
    if (err != 0) {
        ::close(fd);
        errno = err;
        return nullptr;
    }
    // Reads then wait for data as they would after a plain open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = ::fdopen(fd, m.c_str());
    if (f == nullptr) {
        err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}

const char* Os2Getenv(const char* name) {
    if (name == nullptr) return nullptr;
    const char* value = std::getenv(name);
    if (value == nullptr) return nullptr;
    std::string latin1 = Utf8ToLatin1(value);
    // Each distinct value of a name keeps its own buffer for the life of
    // the process, so a pointer handed out earlier stays valid when the
    // variable changes.
    static std::mutex mu;
    static std::map<std::string, std::deque<std::string>> values;
    std::lock_guard lk(mu);
    std::deque<std::string>& seen = values[name];
    for (const std::string& v : seen) {
        if (v == latin1) return v.c_str();
    }
    seen.push_back(std::move(latin1));
    return seen.back().c_str();
}
