// The kernel's side of device drivers. A driver registers the names it
// answers to ("CD-ROM2$", a drive letter for DASD opens); DosOpen hands
// such opens to it, and DosDevIOCtl, DosRead and DosClose on the handle
// reach the device object it returned.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os2/errors.h"
#include "os2/types.h"

namespace os2::kernel {

// An open instance of a device. Requests come from any thread; the device
// does its own locking.
class Device {
  public:
    virtual ~Device() = default;
    // Returns NO_ERROR or the OS/2 error the driver answers with. The
    // length pointers may be null; when given, they hold the packet sizes
    // on entry and are set to the sizes used.
    virtual APIRET IoCtl(ULONG category, ULONG function, void* parm, ULONG parmMax, ULONG* parmLen,
                         void* data, ULONG dataMax, ULONG* dataLen) = 0;
    // A device that delivers no data refuses reads.
    virtual APIRET Read(void* /*buf*/, ULONG /*len*/, ULONG* /*actual*/) { return ERROR_INVALID_FUNCTION; }
};

// Opens a device: fills *out and returns NO_ERROR, or returns an OS/2
// error (ERROR_NOT_READY for a drive without a disc, ...).
using DeviceOpener =
    std::function<APIRET(std::string_view name, ULONG openMode, std::unique_ptr<Device>* out)>;

// Names are compared without regard to case. A drive is registered as
// "E:". Registering a name again replaces its opener.
void RegisterDevice(std::string name, DeviceOpener opener);
void UnregisterDevice(std::string_view name);

// Category 08h requests sent with handle -1 (by drive unit, without an
// open) go to this handler.
using UnitRequestHandler = std::function<APIRET(ULONG category, ULONG function, void* parm, ULONG parmMax,
                                                ULONG* parmLen, void* data, ULONG dataMax, ULONG* dataLen)>;
void SetUnitRequestHandler(UnitRequestHandler handler);

// What DosQueryFSAttach reports for a registered drive letter: the FSD
// name ("CDFS") or empty for none.
void SetDriveFsName(char letter, std::string fsdName);

// The kernel's own look-ups (DosOpen, DosDevIOCtl, DosQueryFSAttach and
// the path mapping use them).
bool DeviceIsRegistered(std::string_view name);
// Calls the opener of name; ERROR_FILE_NOT_FOUND when none is registered.
APIRET DeviceOpen(std::string_view name, ULONG openMode, std::unique_ptr<Device>* out);
// ERROR_INVALID_HANDLE when no unit handler is set.
APIRET DeviceUnitRequest(ULONG category, ULONG function, void* parm, ULONG parmMax, ULONG* parmLen,
                         void* data, ULONG dataMax, ULONG* dataLen);
// The FSD name set for a drive letter (upper case), nullopt when none is.
std::optional<std::string> DriveFsName(char letter);
// Every registered name, in upper case, sorted.
std::vector<std::string> DeviceNames();

}  // namespace os2::kernel
