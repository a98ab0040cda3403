#include "resources/program_resources.h"

#include "os2/pmres.h"
#include "resources/dialog_templates.h"
#include "resources/text_tables.h"

const Os2ResourceTable* ResProgramResources() {
    static const Os2ResourceTable table = {
        .strings = ResStringTable,
        .messages = ResMessageTable,
        .dialogs = ResDialogTable,
    };
    return &table;
}

APIRET ResRegisterProgramResources() {
    return Os2RegisterProgramResources(ResProgramResources());
}
