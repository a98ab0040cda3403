// The current drive and directory. The process has one drive with files,
// C:, whose current directory is the Linux working directory.
#include <unistd.h>

#include <cstring>
#include <string>

#include "kernel/device.h"
#include "kernel/diag.h"
#include "kernel/errmap.h"
#include "kernel/paths.h"
#include "os2/dosfile.h"

using namespace os2::kernel;

namespace {
// Drive numbers count from 1 for A:, so bit positions and letters subtract one.
constexpr ULONG kDriveC = 3;
}

APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) {
    if (pdisknum == nullptr || plogical == nullptr) return ERROR_INVALID_PARAMETER;
    // Bit 0 stands for A:, so C: gives 1 << 2 = 4; a device registered as "D:" adds 8, making 12.
    ULONG map = 1u << (kDriveC - 1);
    for (char l = 'A'; l <= 'Z'; ++l) {
        if (DeviceIsRegistered(std::string(1, l) + ":")) map |= 1u << (l - 'A');
    }
    *pdisknum = kDriveC;
    *plogical = map;
    return NO_ERROR;
}

APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf) {
    if (pcbBuf == nullptr) return ERROR_INVALID_PARAMETER;
    if (disknum != 0 && disknum != kDriveC) {
        // Number 4 becomes "D:". The limit of 26 is tested first so that the sum stays a letter; 0
        // never gets here.
        bool cd =
            disknum <= 26 && DeviceIsRegistered(std::string(1, static_cast<char>('A' + disknum - 1)) + ":");
        return cd ? ERROR_NOT_READY : ERROR_INVALID_DRIVE;
    }
    std::string cwd(PATH_MAX, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return ErrnoToOs2(errno, "DosQueryCurrentDir");
    // getcwd ends the path with a NUL inside the larger buffer; the unused tail must go before the
    // path is mapped.
    cwd.resize(std::strlen(cwd.c_str()));
    // "C:\home\me" without "C:\": the directory below the root.
    auto named = MapPathFromLinux(cwd);
    if (!named) {
        // Shown changed, the name would lead to another directory.
        os2::diag::Problem(
            "DosQueryCurrentDir",
            "the working directory has no OS/2 name (a backslash, a byte that is not UTF-8 or a "
            "character beyond ISO-8859-1)",
            cwd);
        return ERROR_INVALID_NAME;
    }
    std::string os2 = std::move(*named);
    if (os2.size() >= 3) {
        os2.erase(0, 3);
    } else {
        os2.clear();
    }
    // Counts the NUL too: "home\me" needs 8 bytes, the root 1.
    ULONG need = static_cast<ULONG>(os2.size() + 1);
    // Nothing is copied in part: the caller gets the needed size and can call again with that much
    // room.
    if (pBuf == nullptr || *pcbBuf < need) {
        *pcbBuf = need;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memcpy(pBuf, os2.c_str(), need);
    *pcbBuf = need;
    return NO_ERROR;
}
