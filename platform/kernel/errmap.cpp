/*
 * Turns errno values into OS/2 codes by walking one constant table, and settles ENOENT by looking
 * at the directory that should hold the name. The table sees only the number, so ENOENT leaves it
 * as ERROR_FILE_NOT_FOUND; a caller with the path at hand asks MissingPathError instead. Neither
 * function keeps state.
 */
#include "kernel/errmap.h"

#include <sys/stat.h>

#include <cerrno>

#include "kernel/diag.h"
#include "os2/errors.h"

namespace os2::kernel {
namespace {

struct ErrnoRow {
    int err;
    APIRET rc;
};

// Kept in step with the table in README.md; errmap_test reads that table
// and checks it against this one.
constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ELOOP, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {ENOTEMPTY, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_WRITE_PROTECT},
    {EEXIST, ERROR_FILE_EXISTS},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {EPIPE, ERROR_BROKEN_PIPE},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EBADF, ERROR_INVALID_HANDLE},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EIO, ERROR_GEN_FAILURE},
    {ENXIO, ERROR_NOT_READY},
    {ENODEV, ERROR_NOT_READY},
    {ENOMEDIUM, ERROR_NOT_READY},
    {ENOTSUP, ERROR_NOT_SUPPORTED},
    {EINTR, ERROR_INTERRUPT},
    {ETIMEDOUT, ERROR_TIMEOUT},
};

}  // namespace

APIRET ErrnoToOs2(int err, std::string_view where, std::string_view path) {
    APIRET rc = ERROR_GEN_FAILURE;
    for (const ErrnoRow& row : kErrnoTable) {
        // The walk goes on after a match, so of two rows for one errno the later would win.
        if (row.err == err) rc = row.rc;
    }
    if (rc == ERROR_GEN_FAILURE && !where.empty()) os2::diag::HostError(where, "general failure", path, err);
    return rc;
}

APIRET MissingPathError(const std::string& linuxPath) {
    std::string::size_type slash = linuxPath.find_last_of('/');
    if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;  // relative to the cwd, which exists
    // "/a/b" gives "/a", but "/a" has its slash at 0 and would give an empty name, which stat
    // refuses; the root is named outright.
    std::string dir = slash == 0 ? "/" : linuxPath.substr(0, slash);
    struct stat st {};
    // stat follows links, so a link to a directory counts as one. A failed stat, even for lack of
    // search permission, ends as path not found.
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

}  // namespace os2::kernel
