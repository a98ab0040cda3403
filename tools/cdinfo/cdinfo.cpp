// cdinfo: the CD-ROM module on its own. Lists the drives the module finds
// and reads the table of contents of the first one (or of the drive given
// as a 0-based index), printing each track, the CDDB disc id and the CDDB
// query line. It is what the program does at a rescan, without windows.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cdrom/cdutils.h"

static const char* DiscTypeName(USHORT type) {
    switch (type) {
        case CDU_DISC_AUDIO:
            return "audio";
        case CDU_DISC_MIXED:
            return "mixed";
        case CDU_DISC_DATA:
            return "data";
        default:
            return "empty";
    }
}

int main(int argc, char** argv) {
    ULONG drive = argc > 1 ? static_cast<ULONG>(std::strtoul(argv[1], nullptr, 10)) : 0;
    CduResult rc = _CduInit();
    if (rc != 0) {
        std::fprintf(stderr, "cdinfo: the CD-ROM module did not start (%d)\n", rc);
        return 1;
    }
    ULONG count = 0;
    _CduGetCDROMName(&count, nullptr);
    std::printf("%u CD-ROM drive(s)\n", count);
    for (ULONG i = 0; i < count; ++i) {
        char name[CDU_DRIVE_NAME_SIZE] = {};
        char description[CDU_DESCRIPTION_LEN + 1] = {};
        ULONG index = i;
        ULONG length = sizeof description;
        if (_CduGetCDROMName(&index, name) != 0) continue;
        _CduGetCDROMDescription(i, description, &length);
        std::printf("  %u: %s %s\n", i, name, description);
    }
    if (drive >= count) {
        _CduTerminate();
        return count == 0 ? 0 : 1;
    }

    ULONG discId = 0;
    _CduPrepareDrive(drive);
    rc = _CduReadTOC(drive, &discId);
    if (rc != 0) {
        std::fprintf(stderr, "cdinfo: no table of contents (%d)\n", rc);
        _CduReleaseDrive(drive, 0);
        _CduTerminate();
        return 1;
    }
    ULONG tracks = 0;
    _CduGetTrackCount(drive, &tracks);
    std::printf("%s disc, %u track(s), %u s\n", DiscTypeName(_CduGetDiscType()), tracks,
                _CduGetDiscSeconds());
    for (ULONG t = 0; t < tracks; ++t) {
        ULONG size = 0;
        if (_CduGetTrackInfo(drive, t, nullptr, &size) != 0 || size < sizeof(CdTrackInfo)) continue;
        std::vector<unsigned char> block(size);
        auto* info = reinterpret_cast<CdTrackInfo*>(block.data());
        if (_CduGetTrackInfo(drive, t, info, &size) != 0) continue;
        bool data = (info->start[CDU_ADDR_CONTROL] & CDU_CONTROL_DATA) != 0;
        std::printf("  %02u  %02u:%02u.%02u  sector %7u  %7u sectors  %10u bytes  %s\n", t + 1,
                    info->start[CDU_ADDR_MINUTE], info->start[CDU_ADDR_SECOND], info->start[CDU_ADDR_FRAME],
                    info->startSector, info->lengthSectors, info->sizeBytes, data ? "data" : "audio");
    }
    ULONG size = 0;
    if (_CduGetDiscInfo(drive, nullptr, &size) == 0 && size >= sizeof(CdDiscInfo)) {
        std::vector<unsigned char> block(size);
        auto* info = reinterpret_cast<CdDiscInfo*>(block.data());
        if (_CduGetDiscInfo(drive, info, &size) == 0) {
            std::printf("disc id %08x\n", info->discId);
            if (info->queryLine) std::printf("query   %s\n", info->queryLine);
        }
    }
    _CduReleaseDrive(drive, 0);
    _CduTerminate();
    return 0;
}
