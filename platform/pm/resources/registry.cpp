// Where resources come from: the program's table (module 0) and the tables
// that loaded modules export.
#include "pm/resources/registry.h"

#include <atomic>
#include <cstring>
#include <span>

#include "os2/dosmodule.h"
#include "os2/errors.h"

namespace {

// More entries than any real module has; a larger count is a misread table.
constexpr size_t kMaxEntries = 65536;

std::atomic<const Os2ResourceTable*> programTable{nullptr};

template <typename T>
bool ListIsSound(std::span<const T> list) {
    return list.size() <= kMaxEntries && (list.empty() || list.data() != nullptr);
}

bool TableIsSound(const Os2ResourceTable* table) {
    if (table == nullptr || table->cb != sizeof(Os2ResourceTable) ||
        table->version != OS2_RESOURCE_TABLE_VERSION) {
        return false;
    }
    return ListIsSound(table->strings) && ListIsSound(table->messages) && ListIsSound(table->dialogs) &&
           ListIsSound(table->menus) && ListIsSound(table->pointers) && ListIsSound(table->bitmaps);
}

bool MenuIsSound(std::span<const MenuItemTemplate> items, int depth) {
    if (depth > OS2_MENU_MAX_DEPTH || !ListIsSound(items)) return false;
    for (const MenuItemTemplate& item : items) {
        if (!item.submenu.empty() && !MenuIsSound(item.submenu, depth + 1)) return false;
    }
    return true;
}

bool DialogIsSound(const DlgTemplate& dlg) {
    if (!ListIsSound(dlg.controls)) return false;
    for (const DlgControl& ctl : dlg.controls) {
        if (ctl.pszClass == nullptr || !ListIsSound(ctl.presParams) || !ListIsSound(ctl.ctlData))
            return false;
    }
    return true;
}

// The first entry with the id: a later duplicate never shadows it.
template <typename T>
const T* FindById(std::span<const T> list, ULONG id) {
    for (const T& entry : list) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

}  // namespace

APIRET Os2RegisterProgramResources(const Os2ResourceTable* table) {
    if (table == nullptr) return ERROR_INVALID_PARAMETER;
    if (!TableIsSound(table)) return ERROR_BAD_FORMAT;
    programTable.store(table, std::memory_order_release);
    return NO_ERROR;
}

const Os2ResourceTable* Os2ResourceTableOf(HMODULE hmod) {
    if (hmod == NULLHANDLE) return programTable.load(std::memory_order_acquire);
    // Asked afresh each time rather than cached: a freed module's handle may
    // come back for another module, and nothing tells us when it is freed.
    PFN pfn = nullptr;
    if (DosQueryProcAddr(hmod, 0, OS2_MODULE_RESOURCES_ENTRY, &pfn) != NO_ERROR || pfn == nullptr) {
        return nullptr;
    }
    // Through void (*)(): the one function type GCC lets any other be cast to.
    auto entry = reinterpret_cast<PFNOS2MODULERESOURCES>(reinterpret_cast<void (*)()>(pfn));
    const Os2ResourceTable* table = entry();
    return TableIsSound(table) ? table : nullptr;
}

const DlgTemplate* FindDialogTemplate(HMODULE hmod, ULONG id) {
    const Os2ResourceTable* table = Os2ResourceTableOf(hmod);
    if (table == nullptr) return nullptr;
    const DlgTemplate* dlg = FindById(table->dialogs, id);
    return dlg != nullptr && DialogIsSound(*dlg) ? dlg : nullptr;
}

const MenuTemplate* FindMenuTemplate(HMODULE hmod, ULONG id) {
    const Os2ResourceTable* table = Os2ResourceTableOf(hmod);
    if (table == nullptr) return nullptr;
    const MenuTemplate* menu = FindById(table->menus, id);
    return menu != nullptr && MenuIsSound(menu->items, 1) ? menu : nullptr;
}

const ImageTemplate* FindImageTemplate(HMODULE hmod, ULONG type, ULONG id) {
    const Os2ResourceTable* table = Os2ResourceTableOf(hmod);
    if (table == nullptr) return nullptr;
    switch (type) {
        case RT_POINTER:
            return FindById(table->pointers, id);
        case RT_BITMAP:
            return FindById(table->bitmaps, id);
        default:
            return nullptr;
    }
}

const char* FindResourceText(HMODULE hmod, ULONG type, ULONG id) {
    const Os2ResourceTable* table = Os2ResourceTableOf(hmod);
    if (table == nullptr) return nullptr;
    const ResTextEntry* entry = nullptr;
    switch (type) {
        case RT_STRING:
            entry = FindById(table->strings, id);
            break;
        case RT_MESSAGE:
            entry = FindById(table->messages, id);
            break;
        default:
            return nullptr;
    }
    return entry != nullptr ? entry->text : nullptr;
}
