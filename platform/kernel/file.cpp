// Files: open, read, write, seek, close, and the directory-entry calls.
//
// Share modes are accepted and not enforced: within the process every
// opener gets its own descriptor, as a layer without share locks does.
// (The MP3 writer closes its file before the encoder reopens it.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/device.h"
#include "kernel/diag.h"
#include "kernel/ea.h"
#include "kernel/errmap.h"
#include "kernel/file_io.h"
#include "kernel/handles.h"
#include "kernel/paths.h"
#include "os2/dosfile.h"

using namespace os2::kernel;

namespace {

constexpr ULONG kAccessMask = 0x0007;
constexpr ULONG kShareMask = 0x0070;
constexpr ULONG kExistsMask = 0x000F;
constexpr ULONG kNewMask = 0x00F0;

// Device names may be given as "\DEV\NAME" as well.
std::string_view DeviceNameOf(std::string_view name) {
    if (name.size() > 5 && (name[0] == '\\' || name[0] == '/') && (name[1] == 'D' || name[1] == 'd') &&
        (name[2] == 'E' || name[2] == 'e') && (name[3] == 'V' || name[3] == 'v') &&
        (name[4] == '\\' || name[4] == '/')) {
        name.remove_prefix(5);
    }
    return name;
}

APIRET OpenDevice(std::string_view name, ULONG mode, PHFILE phf, PULONG pulAction) {
    auto file = std::make_shared<OpenFile>();
    APIRET rc = DeviceOpen(name, mode, &file->device);
    if (rc != NO_ERROR) return rc;
    HFILE h = HandleAdd(std::move(file));
    if (h == 0) return ERROR_TOO_MANY_OPEN_FILES;
    *phf = h;
    if (pulAction) *pulAction = FILE_EXISTED;
    return NO_ERROR;
}

// A drive opened as a whole (DASD): only the CD drives are devices; C:
// is not opened raw.
APIRET OpenDrive(std::string_view name, ULONG mode, PHFILE phf, PULONG pulAction) {
    char letter = DriveLetterOf(name);
    if (letter == 0 || name.size() != 2) return ERROR_INVALID_PARAMETER;
    std::string drive{letter, ':'};
    if (DeviceIsRegistered(drive)) return OpenDevice(drive, mode, phf, pulAction);
    return letter == 'C' ? ERROR_ACCESS_DENIED : ERROR_INVALID_DRIVE;
}

int LinuxAccess(ULONG access) {
    switch (access) {
        case OPEN_ACCESS_READONLY:
            return O_RDONLY;
        case OPEN_ACCESS_WRITEONLY:
            return O_WRONLY;
        default:
            return O_RDWR;
    }
}

// What an open found where a file was asked for: a regular file, or a
// character device (/dev/null, /dev/full: a device its name asks for, as
// NUL is one on OS/2). A FIFO, a socket, a block device or a directory is
// refused. The open was made non-blocking, so that a FIFO never held it;
// what is kept gets its blocking reads and writes back.
APIRET CheckOpened(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ErrnoToOs2(errno, "DosOpen", path);
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) return ERROR_ACCESS_DENIED;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return ErrnoToOs2(errno, "DosOpen", path);
    return NO_ERROR;
}

// The error of an open of an existing name that failed with err. A FIFO
// without a reader and a socket refuse a non-blocking open with ENXIO,
// which for them says only that they are no file.
APIRET OpenError(const std::string& path, int err) {
    struct stat st {};
    if (err == ENXIO && ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        return ERROR_ACCESS_DENIED;
    return ErrnoToOs2(err, "DosOpen", path);
}

// Opens or creates the file as the open actions say; *action tells what
// happened. A file to be replaced is opened as it is: the caller empties
// it only once nothing else can fail, so an open that fails leaves it
// whole. No open waits: not for the other end of a FIFO, nor for a
// device's line.
APIRET OpenPath(const std::string& path, ULONG openFlags, int accessFlags, ULONG attribute, int* fd,
                ULONG* action) {
    ULONG ifExists = openFlags & kExistsMask;
    ULONG ifNew = openFlags & kNewMask;
    mode_t perm = (attribute & FILE_READONLY) ? 0444 : 0666;
    int base = accessFlags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const FileSyscalls& io = FileIo();
    // A file that vanishes after the first open failed, or appears after
    // the create failed, sends the loop round again; a few rounds cover
    // such races before the open gives up.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (ifExists != OPEN_ACTION_FAIL_IF_EXISTS) {
            int f = io.open(path.c_str(), base, 0);
            if (f >= 0) {
                if (APIRET rc = CheckOpened(f, path); rc != NO_ERROR) {
                    ::close(f);
                    return rc;
                }
                *fd = f;
                *action = ifExists == OPEN_ACTION_REPLACE_IF_EXISTS ? FILE_TRUNCATED : FILE_EXISTED;
                return NO_ERROR;
            }
            if (f != -ENOENT) return OpenError(path, -f);
            if (ifNew != OPEN_ACTION_CREATE_IF_NEW) {
                APIRET missing = MissingPathError(path);
                return missing == ERROR_FILE_NOT_FOUND ? ERROR_OPEN_FAILED : missing;
            }
        }
        if (ifNew == OPEN_ACTION_CREATE_IF_NEW) {
            // O_EXCL makes a new file or fails: it never follows a link
            // that stands at the name, nor opens what is there.
            int f = io.open(path.c_str(), base | O_CREAT | O_EXCL, perm);
            if (f >= 0) {
                if (APIRET rc = CheckOpened(f, path); rc != NO_ERROR) {
                    ::close(f);
                    ::unlink(path.c_str());
                    return rc;
                }
                *fd = f;
                *action = FILE_CREATED;
                return NO_ERROR;
            }
            if (f == -ENOENT) return MissingPathError(path);
            if (f != -EEXIST) return ErrnoToOs2(-f, "DosOpen", path);
            if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_OPEN_FAILED;
            continue;  // someone created it meanwhile: open it as existing
        }
        return ERROR_OPEN_FAILED;
    }
    return ERROR_OPEN_FAILED;
}

// Sets the size of an open file, also through a descriptor opened for
// reading only (a replace asked for with read access), which ftruncate
// refuses: then through the descriptor's own name in /proc, which is
// the same file whatever has become of its path meanwhile.
bool SetFileSize(int fd, ULONG size) {
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0) return true;
    if (errno != EINVAL && errno != EBADF) return false;
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::truncate(self.c_str(), static_cast<off_t>(size)) == 0;
}

}  // namespace

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
    if (pszFileName == nullptr || phf == nullptr) return ERROR_INVALID_PARAMETER;
    ULONG access = fsOpenMode & kAccessMask;
    if (access > OPEN_ACCESS_READWRITE) return ERROR_INVALID_ACCESS;
    ULONG share = fsOpenMode & kShareMask;
    if (share < OPEN_SHARE_DENYREADWRITE || share > OPEN_SHARE_DENYNONE) return ERROR_INVALID_PARAMETER;
    if ((fsOpenFlags & ~(kExistsMask | kNewMask)) != 0 || (fsOpenFlags & kExistsMask) > 2 ||
        (fsOpenFlags & kNewMask) > OPEN_ACTION_CREATE_IF_NEW || fsOpenFlags == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    std::string_view name(pszFileName);
    if (fsOpenMode & OPEN_FLAGS_DASD) return OpenDrive(name, fsOpenMode, phf, pulAction);
    std::string_view device = DeviceNameOf(name);
    if (DeviceIsRegistered(device)) return OpenDevice(device, fsOpenMode, phf, pulAction);

    APIRET rc = NO_ERROR;
    auto path = MapPathToLinux(name, &rc);
    if (!path) return rc;
    int accessFlags = LinuxAccess(access);
    if (fsOpenMode & OPEN_FLAGS_WRITE_THROUGH) accessFlags |= O_DSYNC;
    int fd = -1;
    ULONG action = 0;
    rc = OpenPath(*path, fsOpenFlags, accessFlags, ulAttribute, &fd, &action);
    if (rc != NO_ERROR) return rc;

    auto file = std::make_shared<OpenFile>();
    file->fd = fd;
    file->linuxPath = *path;
    // A failed open leaves nothing behind: a file this call created is
    // removed again, and the EAs it set on an existing one are put back.
    EaUndo eaUndo;
    auto fail = [&](APIRET err) {
        if (action == FILE_CREATED) {
            ::unlink(path->c_str());
        } else {
            EaRestore(EaTarget{fd, nullptr}, eaUndo);
        }
        return err;
    };
    if (action != FILE_EXISTED && peaop2 != nullptr && peaop2->fpFEA2List != nullptr) {
        rc = EaSet(EaTarget{fd, nullptr}, peaop2, &eaUndo);
        if (rc != NO_ERROR) return fail(rc);
    }
    // The handle is taken before the file is emptied, so that the last
    // step that can fail is the one that changes the file.
    HFILE h = HandleAdd(file);
    if (h == 0) return fail(ERROR_TOO_MANY_OPEN_FILES);
    bool resize = action == FILE_TRUNCATED || (action == FILE_CREATED && cbFile != 0);
    if (resize && !SetFileSize(fd, cbFile)) {
        APIRET err = ErrnoToOs2(errno, "DosOpen", *path);
        HandleRemove(h);
        return fail(err);
    }
    *phf = h;
    if (pulAction) *pulAction = action;
    return NO_ERROR;
}

APIRET DosClose(HFILE hFile) {
    return HandleRemove(hFile) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
    if (pcbActual == nullptr || (pBuffer == nullptr && cbRead != 0)) return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    auto file = HandleFind(hFile);
    if (!file) return ERROR_INVALID_HANDLE;
    if (file->device) return file->device->Read(pBuffer, cbRead, pcbActual);
    auto* p = static_cast<char*>(pBuffer);
    const FileSyscalls& io = FileIo();
    ULONG done = 0;
    // Reads until the count or the end of the file, as the system does;
    // a device may deliver less at a time.
    while (done < cbRead) {
        ssize_t n = io.read(file->fd, p + done, cbRead - done);
        if (n == -EINTR) continue;
        if (n < 0) {
            *pcbActual = done;
            return n == -EBADF ? ERROR_ACCESS_DENIED : ErrnoToOs2(int(-n), "DosRead", file->linuxPath);
        }
        if (n == 0) break;
        done += static_cast<ULONG>(n);
    }
    *pcbActual = done;
    return NO_ERROR;
}

APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual) {
    if (pcbActual == nullptr || (pBuffer == nullptr && cbWrite != 0)) return ERROR_INVALID_PARAMETER;
    *pcbActual = 0;
    auto file = HandleFind(hFile);
    if (!file) return ERROR_INVALID_HANDLE;
    if (file->device) return ERROR_INVALID_FUNCTION;
    const auto* p = static_cast<const char*>(pBuffer);
    const FileSyscalls& io = FileIo();
    ULONG done = 0;
    while (done < cbWrite) {
        ssize_t n = io.write(file->fd, p + done, cbWrite - done);
        if (n == -EINTR) continue;
        if (n < 0) {
            *pcbActual = done;
            // A descriptor opened for reading only refuses writes.
            return n == -EBADF ? ERROR_ACCESS_DENIED : ErrnoToOs2(int(-n), "DosWrite", file->linuxPath);
        }
        // A write that takes none of the bytes would take none the next
        // time either: it failed, with what reached the file before.
        if (n == 0) {
            *pcbActual = done;
            os2::diag::Problem("DosWrite", "the file took none of the bytes written", file->linuxPath);
            return ERROR_WRITE_FAULT;
        }
        done += static_cast<ULONG>(n);
    }
    *pcbActual = done;
    return NO_ERROR;
}

APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual) {
    int whence = 0;
    switch (method) {
        case FILE_BEGIN:
            whence = SEEK_SET;
            break;
        case FILE_CURRENT:
            whence = SEEK_CUR;
            break;
        case FILE_END:
            whence = SEEK_END;
            break;
        default:
            return ERROR_INVALID_FUNCTION;
    }
    auto file = HandleFind(hFile);
    if (!file) return ERROR_INVALID_HANDLE;
    if (file->device) return ERROR_INVALID_FUNCTION;
    off_t cur = ::lseek(file->fd, 0, SEEK_CUR);
    if (cur < 0) return ErrnoToOs2(errno, "DosSetFilePtr", file->linuxPath);
    off_t from = whence == SEEK_SET ? 0 : cur;
    if (whence == SEEK_END) {
        struct stat st {};
        if (::fstat(file->fd, &st) != 0) return ErrnoToOs2(errno, "DosSetFilePtr", file->linuxPath);
        from = st.st_size;
    }
    int64_t target = static_cast<int64_t>(from) + ib;
    if (target < 0) return ERROR_NEGATIVE_SEEK;
    if (target > 0xFFFFFFFFll) return ERROR_SEEK;
    if (::lseek(file->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        return ErrnoToOs2(errno, "DosSetFilePtr", file->linuxPath);
    }
    if (ibActual) *ibActual = static_cast<ULONG>(target);
    return NO_ERROR;
}

APIRET DosResetBuffer(HFILE hFile) {
    if (hFile == 0xFFFFFFFFu) {
        ::sync();
        return NO_ERROR;
    }
    auto file = HandleFind(hFile);
    if (!file) return ERROR_INVALID_HANDLE;
    if (file->device || file->fd <= 2) return NO_ERROR;
    return ::fsync(file->fd) == 0 ? NO_ERROR : ErrnoToOs2(errno, "DosResetBuffer", file->linuxPath);
}
