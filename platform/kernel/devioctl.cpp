// Device requests and file-system attachment queries.
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/device.h"
#include "kernel/handles.h"
#include "kernel/paths.h"
#include "os2/dosdev.h"

using namespace os2::kernel;

namespace {

// The Linux file system type of "/", from the mount table (the last
// mount on "/" is the one in effect), in upper case.
std::string RootFsName() {
    // Stays the answer when the mount table cannot be opened or has no entry for "/".
    std::string name = "LINUX";
    if (FILE* f = std::fopen("/proc/self/mounts", "re")) {
        char line[1024];
        while (std::fgets(line, sizeof line, f)) {
            char dev[256], dir[256], type[64];
            // The widths are one less than the arrays, leaving room for the terminating NUL.
            if (std::sscanf(line, "%255s %255s %63s", dev, dir, type) == 3 && std::strcmp(dir, "/") == 0) {
                // The loop goes on after a match, so a later mount on "/" overrides an earlier
                // one.
                name = type;
            }
        }
        std::fclose(f);
    }
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

// Writes the answer record: device name, FSD name, no FSD data.
APIRET FillAttach(USHORT type, const std::string& name, const std::string& fsd, PFSQBUFFER2 out, PULONG len) {
    // Eight bytes for the four USHORT fields, then both strings with their NULs: "C:" with "EXT4"
    // needs 8 + 3 + 5 = 16. The lengths stored in the header leave the NULs out.
    size_t need = 8 + name.size() + 1 + fsd.size() + 1;
    // Checked before anything is written, so a buffer that is too short stays untouched.
    if (*len < need) return ERROR_BUFFER_OVERFLOW;
    auto* p = reinterpret_cast<BYTE*>(out);
    USHORT header[4] = {type, static_cast<USHORT>(name.size()), static_cast<USHORT>(fsd.size()), 0};
    std::memcpy(p, header, sizeof header);
    std::memcpy(p + 8, name.c_str(), name.size() + 1);
    std::memcpy(p + 8 + name.size() + 1, fsd.c_str(), fsd.size() + 1);
    *len = static_cast<ULONG>(need);
    return NO_ERROR;
}

// The letter is compared and looked up as given, so it must be upper case.
APIRET AttachOfDrive(char letter, PFSQBUFFER2 out, PULONG len) {
    std::string drive{letter, ':'};
    // C: stands for the Linux root and is answered without any driver having registered it.
    if (letter == 'C') return FillAttach(FSAT_LOCALDRV, drive, RootFsName(), out, len);
    if (!DeviceIsRegistered(drive)) return ERROR_INVALID_DRIVE;
    auto fsd = DriveFsName(letter);
    // A drive that its driver names no file system for is not ready.
    if (!fsd) return ERROR_NOT_READY;
    return FillAttach(FSAT_LOCALDRV, drive, *fsd, out, len);
}

}  // namespace

APIRET DosDevIOCtl(HFILE hDevice, ULONG category, ULONG function, PVOID pParams, ULONG cbParmLenMax,
                   PULONG pcbParmLen, PVOID pData, ULONG cbDataLenMax, PULONG pcbDataLen) {
    // Tested before the handle look-up, because this value stands for no open handle; the request
    // goes to the handler set with SetUnitRequestHandler.
    if (hDevice == HFILE_BY_UNIT) {
        return DeviceUnitRequest(category, function, pParams, cbParmLenMax, pcbParmLen, pData, cbDataLenMax,
                                 pcbDataLen);
    }
    auto file = HandleFind(hDevice);
    if (!file) return ERROR_INVALID_HANDLE;
    // The handle is open but has no device behind it, so there is nothing to take the request.
    if (!file->device) return ERROR_INVALID_FUNCTION;
    return file->device->IoCtl(category, function, pParams, cbParmLenMax, pcbParmLen, pData, cbDataLenMax,
                               pcbDataLen);
}

APIRET DosQueryFSAttach(PCSZ pszDeviceName, ULONG ulOrdinal, ULONG ulFSAInfoLevel, PFSQBUFFER2 pfsqb,
                        PULONG pcbBuffLength) {
    if (pfsqb == nullptr || pcbBuffLength == nullptr) return ERROR_INVALID_PARAMETER;
    switch (ulFSAInfoLevel) {
        case FSAIL_QUERYNAME: {
            if (pszDeviceName == nullptr) return ERROR_INVALID_PARAMETER;
            std::string_view name(pszDeviceName);
            char letter = DriveLetterOf(name);
            // Only a bare drive such as "E:" is answered as a drive. A longer name goes on to the
            // device look-up and, if not registered, fails below with a code that depends on
            // whether it began with a drive letter.
            if (letter != 0 && name.size() == 2) return AttachOfDrive(letter, pfsqb, pcbBuffLength);
            if (DeviceIsRegistered(name)) {
                std::string upper(name);
                // The registry matches without regard to case, so the name is folded to give the
                // same spelling that FSAIL_DEVNUMBER reports.
                for (char& c : upper) {
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                }
                return FillAttach(FSAT_CHARDEV, upper, "", pfsqb, pcbBuffLength);
            }
            return letter != 0 ? ERROR_INVALID_DRIVE : ERROR_INVALID_PARAMETER;
        }
        case FSAIL_DRVNUMBER:
            // 1 is A:, 3 is C:.
            if (ulOrdinal < 1 || ulOrdinal > 26) return ERROR_INVALID_DRIVE;
            // Ordinal 5 gives 'A' + 5 - 1, which is 'E'.
            return AttachOfDrive(static_cast<char>('A' + ulOrdinal - 1), pfsqb, pcbBuffLength);
        case FSAIL_DEVNUMBER: {
            // The ordinal-th device that is not a drive letter, from 1.
            ULONG n = 0;
            // The list is a sorted copy, so ordinals follow name order and shift when devices are
            // registered or removed. With "CD-ROM2$", "E:" and "X$" registered, ordinal 2 skips
            // the drive and answers "X$".
            for (const std::string& dev : DeviceNames()) {
                if (DriveLetterOf(dev) != 0 && dev.size() == 2) continue;
                // The count is raised before the comparison, so ordinal 0 matches nothing and ends
                // in ERROR_NO_MORE_ITEMS.
                if (++n == ulOrdinal) return FillAttach(FSAT_CHARDEV, dev, "", pfsqb, pcbBuffLength);
            }
            return ERROR_NO_MORE_ITEMS;
        }
        default:
            return ERROR_INVALID_LEVEL;
    }
}
