// The table of backends a drive can be made of, by the name that a
// configuration entry gives ("image:...", "linux:...").
#include <array>

#include "cdrom/backend.h"
#include "cdrom/linux_backend.h"

namespace os2::cdrom {

std::span<const BackendEntry> Backends() {
    // Function-local: the drives are configured from static initialisers.
    static const std::array<BackendEntry, 2> backends = {{
        {.name = "image",
         .make = [](std::string_view target, bool startEmpty,
                    std::string* err) { return MakeImageBackend(target, startEmpty, err); }},
        {.name = "linux",
         .make = [](std::string_view target, bool, std::string*) -> std::unique_ptr<DriveBackend> {
             return MakeLinuxBackend(std::string(target), RealLinuxSyscalls());
         }},
    }};
    return backends;
}

}  // namespace os2::cdrom
