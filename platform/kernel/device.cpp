/*
 * Keeps the process-wide registry of device openers, drive file-system names and the handler for
 * requests without an open, all behind one mutex. Device names are folded to upper case both when
 * stored and when looked up, so "e:" finds what was registered as "E:". Opens and unit requests
 * copy the callable under the lock and invoke it after release, so replacing or removing it
 * meanwhile does not disturb a call already under way.
 */
#include "kernel/device.h"

#include <map>
#include <mutex>

#include "os2/errors.h"

namespace os2::kernel {
namespace {

// Folds only a to z, so the result does not depend on the locale and other bytes pass unchanged.
std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return u;
}

struct Registry {
    std::mutex mu;
    std::map<std::string, DeviceOpener> openers;  // by upper-case name
    std::map<char, std::string> fsNames;
    UnitRequestHandler unitHandler;
};

// Built on first use, so a registration made from another file's static initializer still finds it
// constructed.
Registry& Reg() {
    static Registry r;
    return r;
}

}  // namespace

void RegisterDevice(std::string name, DeviceOpener opener) {
    Registry& r = Reg();
    std::lock_guard lk(r.mu);
    r.openers[Upper(name)] = std::move(opener);
}

void UnregisterDevice(std::string_view name) {
    Registry& r = Reg();
    std::lock_guard lk(r.mu);
    r.openers.erase(Upper(name));
}

void SetUnitRequestHandler(UnitRequestHandler handler) {
    Registry& r = Reg();
    std::lock_guard lk(r.mu);
    r.unitHandler = std::move(handler);
}

void SetDriveFsName(char letter, std::string fsdName) {
    Registry& r = Reg();
    char l = Upper(std::string_view(&letter, 1))[0];
    std::lock_guard lk(r.mu);
    // Erasing makes DriveFsName return nullopt, which AttachOfDrive answers with ERROR_NOT_READY.
    if (fsdName.empty()) {
        r.fsNames.erase(l);
    } else {
        r.fsNames[l] = std::move(fsdName);
    }
}

bool DeviceIsRegistered(std::string_view name) {
    Registry& r = Reg();
    std::lock_guard lk(r.mu);
    return r.openers.count(Upper(name)) != 0;
}

APIRET DeviceOpen(std::string_view name, ULONG openMode, std::unique_ptr<Device>* out) {
    DeviceOpener opener;
    {
        Registry& r = Reg();
        std::lock_guard lk(r.mu);
        auto it = r.openers.find(Upper(name));
        if (it == r.openers.end()) return ERROR_FILE_NOT_FOUND;
        // Copied because the iterator may no longer be valid once the lock is released.
        opener = it->second;
    }
    // The driver runs without the registry's lock: it may register or
    // look up names itself.
    APIRET rc = opener(name, openMode, out);
    // Success without a device object counts as a failure, so NO_ERROR means that *out is not
    // null.
    if (rc == NO_ERROR && !*out) rc = ERROR_GEN_FAILURE;
    return rc;
}

APIRET DeviceUnitRequest(ULONG category, ULONG function, void* parm, ULONG parmMax, ULONG* parmLen,
                         void* data, ULONG dataMax, ULONG* dataLen) {
    UnitRequestHandler handler;
    {
        Registry& r = Reg();
        std::lock_guard lk(r.mu);
        handler = r.unitHandler;
    }
    // Calling an empty std::function would throw.
    if (!handler) return ERROR_INVALID_HANDLE;
    return handler(category, function, parm, parmMax, parmLen, data, dataMax, dataLen);
}

std::optional<std::string> DriveFsName(char letter) {
    Registry& r = Reg();
    std::lock_guard lk(r.mu);
    // The letter is not folded here, while the keys are upper case: 'e' would find nothing.
    auto it = r.fsNames.find(letter);
    if (it == r.fsNames.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> DeviceNames() {
    Registry& r = Reg();
    std::lock_guard lk(r.mu);
    std::vector<std::string> names;
    // The map iterates in key order, which gives the sorted result.
    for (const auto& [name, opener] : r.openers) names.push_back(name);
    return names;
}

}  // namespace os2::kernel
