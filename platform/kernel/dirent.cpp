// Directory entries: delete, move, copy, make and remove directories.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "kernel/diag.h"
#include "kernel/ea.h"
#include "kernel/errmap.h"
#include "kernel/file_io.h"
#include "kernel/paths.h"
#include "os2/dosfile.h"

using namespace os2::kernel;

namespace {

// The Linux path of a path argument; false with *rc set when there is
// none.
bool MapArg(PCSZ os2, std::string* out, APIRET* rc) {
    if (os2 == nullptr) {
        *rc = ERROR_INVALID_PARAMETER;
        return false;
    }
    auto mapped = MapPathToLinux(os2, rc);
    if (!mapped) return false;
    *out = std::move(*mapped);
    return true;
}

APIRET FailureFor(const char* where, const std::string& path, int err) {
    return err == ENOENT ? MissingPathError(path) : ErrnoToOs2(err, where, path);
}

// Closes a descriptor on every path out of DosCopy.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

APIRET DosDelete(PCSZ pszFile) {
    std::string path;
    if (APIRET rc = NO_ERROR; !MapArg(pszFile, &path, &rc)) return rc;
    if (::unlink(path.c_str()) == 0) return NO_ERROR;
    return FailureFor("DosDelete", path, errno);
}

APIRET DosMove(PCSZ pszOld, PCSZ pszNew) {
    std::string from;
    if (APIRET rc = NO_ERROR; !MapArg(pszOld, &from, &rc)) return rc;
    std::string to;
    if (APIRET rc = NO_ERROR; !MapArg(pszNew, &to, &rc)) return rc;
    // The system never replaces an existing target.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return NO_ERROR;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the no-replace rename: link and unlink
        // keep the same promise for files.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return NO_ERROR;
        }
        err = errno;
    }
    if (err == EEXIST || err == ENOTEMPTY) return ERROR_ACCESS_DENIED;
    if (err == ENOENT) {
        struct stat st {};
        return ::stat(from.c_str(), &st) != 0 ? MissingPathError(from) : ERROR_PATH_NOT_FOUND;
    }
    return ErrnoToOs2(err, "DosMove", from);
}

APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG option) {
    if (option & ~(DCPY_EXISTING | DCPY_APPEND | DCPY_FAILEAS)) return ERROR_INVALID_PARAMETER;
    std::string from;
    if (APIRET rc = NO_ERROR; !MapArg(pszSource, &from, &rc)) return rc;
    std::string to;
    if (APIRET rc = NO_ERROR; !MapArg(pszTarget, &to, &rc)) return rc;
    const FileSyscalls& io = FileIo();
    // Neither open waits for the other end of a FIFO (O_NONBLOCK, which a
    // regular file's reads and writes do not heed). The source is the file
    // at its name, never one a symbolic link there points to (O_NOFOLLOW):
    // a caller that checked the file at the name copies that file or
    // nothing, whatever took its place since. What is copied is the file
    // that was opened, as fstat tells, not whatever the name means now.
    Fd src;
    src.fd = io.open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0);
    if (src.fd < 0) {
        struct stat link {};
        if (-src.fd == ELOOP && ::lstat(from.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            return ERROR_ACCESS_DENIED;
        return FailureFor("DosCopy", from, -src.fd);
    }
    struct stat st {};
    if (::fstat(src.fd, &st) != 0) return ErrnoToOs2(errno, "DosCopy", from);
    // Only files are copied: a directory tree is not, and a FIFO, a socket
    // or a device is no file.
    if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;

    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (option & DCPY_APPEND) {
        flags |= O_APPEND;
    } else if (option & DCPY_EXISTING) {
        flags |= O_TRUNC;
    } else {
        flags |= O_EXCL;  // an existing target is kept
    }
    // A file onto itself is refused before the open, whose O_TRUNC would
    // already have emptied it.
    struct stat dstSt {};
    bool existed = ::stat(to.c_str(), &dstSt) == 0;
    if (existed && dstSt.st_dev == st.st_dev && dstSt.st_ino == st.st_ino) return ERROR_ACCESS_DENIED;
    Fd dst;
    dst.fd = io.open(to.c_str(), flags, st.st_mode & 0777);
    if (dst.fd < 0) {
        int err = -dst.fd;
        // A FIFO without a reader, and a socket, refuse the open (ENXIO).
        if (err == EEXIST || err == EISDIR || err == ENXIO) return ERROR_ACCESS_DENIED;
        return FailureFor("DosCopy", to, err);
    }
    auto fail = [&](APIRET rc) {
        if (!existed) ::unlink(to.c_str());
        return rc;
    };
    if (::fstat(dst.fd, &dstSt) != 0) return fail(ErrnoToOs2(errno, "DosCopy", to));
    // A file is copied into a file only. The target may also have become
    // the source since the check (a link made meanwhile): appending it to
    // itself would never end.
    if (!S_ISREG(dstSt.st_mode) || (dstSt.st_dev == st.st_dev && dstSt.st_ino == st.st_ino)) {
        return ERROR_ACCESS_DENIED;
    }

    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t n = io.read(src.fd, buf.data(), buf.size());
        if (n == -EINTR) continue;
        if (n < 0) return fail(ErrnoToOs2(int(-n), "DosCopy", from));
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = io.write(dst.fd, buf.data() + done, static_cast<size_t>(n - done));
            if (w == -EINTR) continue;
            if (w < 0) return fail(ErrnoToOs2(int(-w), "DosCopy", to));
            // A write that takes none of the bytes would take none the
            // next time either.
            if (w == 0) {
                os2::diag::Problem("DosCopy", "the file took none of the bytes written", to);
                return fail(ERROR_WRITE_FAULT);
            }
            done += w;
        }
    }
    APIRET rc = EaCopyAll(src.fd, dst.fd);
    if (rc == ERROR_EAS_NOT_SUPPORTED && !(option & DCPY_FAILEAS)) rc = NO_ERROR;
    if (rc != NO_ERROR) return fail(rc);
    if (!(option & DCPY_APPEND)) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(dst.fd, times);
    }
    return NO_ERROR;
}

APIRET DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2) {
    std::string path;
    if (APIRET rc = NO_ERROR; !MapArg(pszDirName, &path, &rc)) return rc;
    if (::mkdir(path.c_str(), 0777) != 0) {
        if (errno == EEXIST) return ERROR_ACCESS_DENIED;
        return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToOs2(errno, "DosCreateDir", path);
    }
    if (peaop2 != nullptr && peaop2->fpFEA2List != nullptr) {
        APIRET rc = EaSet(EaTarget{-1, path.c_str()}, peaop2);
        if (rc != NO_ERROR) {
            ::rmdir(path.c_str());
            return rc;
        }
    }
    return NO_ERROR;
}

APIRET DosDeleteDir(PCSZ pszDir) {
    std::string path;
    if (APIRET rc = NO_ERROR; !MapArg(pszDir, &path, &rc)) return rc;
    if (::rmdir(path.c_str()) == 0) return NO_ERROR;
    if (errno == ENOENT) return ERROR_PATH_NOT_FOUND;
    return ErrnoToOs2(errno, "DosDeleteDir", path);
}
