#include "resources/program_resources.h"

#include <vector>

#include "os2/pmres.h"
#include "resources/resource_tables.h"
#include "resources/text_tables.h"

namespace {

// The platform looks dialogs up in one list; each area of the program keeps
// its own templates, joined here once.
std::span<const DlgTemplate> ResAllDialogs() {
    static const std::vector<DlgTemplate> all = [] {
        std::vector<DlgTemplate> joined;
        for (std::span<const DlgTemplate> list : {ResSettingsDialogs, ResShellDialogs, ResCddbDialogs}) {
            joined.insert(joined.end(), list.begin(), list.end());
        }
        return joined;
    }();
    return all;
}

}  // namespace

const Os2ResourceTable* ResProgramResources() {
    static const Os2ResourceTable table = {
        .strings = ResStringTable,
        .messages = ResMessageTable,
        .dialogs = ResAllDialogs(),
        .menus = ResMenuTable,
        .pointers = ResPointerTable,
        .bitmaps = ResBitmapTable,
    };
    return &table;
}

APIRET ResRegisterProgramResources() {
    return Os2RegisterProgramResources(ResProgramResources());
}
