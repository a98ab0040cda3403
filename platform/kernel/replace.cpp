// Replacing a file by another in one step.
//
// DosMove never replaces its target, so a program that writes a file under
// a name of its own and then gives it the name of the file it replaces
// would have to delete that file first, and for a moment neither would
// hold the name. DosReplaceFile is that last step without the moment: the
// name names the old file until it names the new one.
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "kernel/errmap.h"
#include "kernel/paths.h"
#include "os2/dosfile.h"

using namespace os2::kernel;

APIRET DosReplaceFile(PCSZ pszOld, PCSZ pszNew) {
    if (pszOld == nullptr || pszNew == nullptr) return ERROR_INVALID_PARAMETER;
    APIRET rc = NO_ERROR;
    auto from = MapPathToLinux(pszOld, &rc);
    if (!from) return rc;
    auto to = MapPathToLinux(pszNew, &rc);
    if (!to) return rc;
    struct stat st {};
    if (::lstat(from->c_str(), &st) != 0)
        return errno == ENOENT ? MissingPathError(*from) : ErrnoToOs2(errno, "DosReplaceFile", *from);
    // Files only: a directory moved onto a name would take a whole tree
    // where a file was.
    if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
    // And onto a file only: a FIFO, a socket or a device at the name is no
    // file, as it is none to DosOpen and DosCopy, and stays. A symbolic
    // link there is a name like any other: the link is replaced, never
    // what it points to.
    struct stat at {};
    if (::lstat(to->c_str(), &at) == 0 && !S_ISREG(at.st_mode) && !S_ISLNK(at.st_mode))
        return ERROR_ACCESS_DENIED;
    if (::rename(from->c_str(), to->c_str()) == 0) return NO_ERROR;
    int err = errno;
    if (err == EISDIR || err == ENOTEMPTY || err == EEXIST) return ERROR_ACCESS_DENIED;
    if (err == ENOENT)
        return ::lstat(from->c_str(), &st) != 0 ? MissingPathError(*from) : ERROR_PATH_NOT_FOUND;
    return ErrnoToOs2(err, "DosReplaceFile", *from);
}
