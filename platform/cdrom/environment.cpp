// Configuration: drives made from a configuration (OS2_CDROM, or what a
// test gives) through the backend table, put into the drive table and made
// the kernel's devices, as soon as a program that links the library starts.
#include <cstdlib>
#include <filesystem>

#include "cdrom/cdrom_control.h"
#include "cdrom/config.h"
#include "cdrom/devices.h"
#include "cdrom/drive_table.h"
#include "kernel/diag.h"

namespace os2::cdrom {
namespace {

// Replaces the drive table with drives made from configs: all of them, or
// none when one cannot be made. An image drive whose sheet cannot be read
// is made all the same, as a drive whose disc cannot be read; the first
// such reason is returned.
std::string Install(const std::vector<DriveConfig>& configs) {
    std::vector<std::shared_ptr<Drive>> drives;
    std::string err;
    for (const DriveConfig& c : configs) {
        std::unique_ptr<DriveBackend> backend;
        std::string why;
        for (const BackendEntry& b : Backends())
            if (c.backend == b.name) backend = b.make(c.target, c.options.startEmpty, &why);
        if (!backend) {
            err = why.empty() ? "no backend \"" + c.backend + "\"" : why;
            drives.clear();
            break;
        }
        if (err.empty()) err = why;
        drives.push_back(std::make_shared<Drive>(c.letter, std::move(backend), c.options));
    }
    ReplaceDrives(std::move(drives));
    PublishDrives();
    return err;
}

std::string ExecutableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// The linker keeps this object (see CMakeLists.txt).
const struct Registrar {
    Registrar() {
        std::string err = ConfigureFromEnvironment();
        if (!err.empty()) os2::diag::Problem("CD-ROM driver", err);
    }
} registrar;

}  // namespace

std::string ConfigureDrives(std::string_view spec) {
    std::vector<DriveConfig> configs;
    std::string err;
    if (!ParseDriveSpec(spec, &configs, &err)) {
        Install({});
        return err;
    }
    return Install(configs);
}

std::string ConfigureFromEnvironment() {
    if (const char* spec = std::getenv("OS2_CDROM")) return ConfigureDrives(spec);
    std::string dir = ExecutableDir();
    std::string demo = dir.empty() ? std::string() : dir + "/../share/ripwell/demo/demo.cue";
    return Install(DefaultDrives("/dev", demo));
}

}  // namespace os2::cdrom
