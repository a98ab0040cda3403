// A resource module built in several forms, one fault each (RESMOD_FAULT),
// to show that a module's table is checked before it is read.
#include "os2/pmres.h"

#define RESMOD_SOUND 0
#define RESMOD_BAD_VERSION 1
#define RESMOD_BAD_SIZE 2
#define RESMOD_NULL_TABLE 3
#define RESMOD_NULL_LIST 4
#define RESMOD_NO_EXPORT 5

namespace {

constexpr StringTableEntry kStrings[] = {{1, "module text"}};
constexpr ImageColor kPalette[] = {{'#', 0x112233}, {' ', IMAGE_TRANSPARENT}};
constexpr const char* kRows[] = {"# ", " #"};
constexpr ImageTemplate kPointers[] = {{.id = 7, .cx = 2, .cy = 2, .palette = kPalette, .rows = kRows}};

[[maybe_unused]] constexpr Os2ResourceTable kResources = {
    .strings = kStrings,
    .pointers = kPointers,
};

// The table as a module built by other means lays it out (os2/pmres.h):
// here with a string list that has a count but no data behind it.
struct RawList {
    const void* data;
    size_t count;
};
struct RawTable {
    ULONG cb;
    ULONG version;
    RawList lists[6];
};
static_assert(sizeof(RawTable) == sizeof(Os2ResourceTable));
[[maybe_unused]] const RawTable kNullList = {
    sizeof(Os2ResourceTable), OS2_RESOURCE_TABLE_VERSION, {{nullptr, 3}, {}, {}, {}, {kPointers, 1}, {}}};

}  // namespace

#if RESMOD_FAULT != RESMOD_NO_EXPORT
extern "C" const Os2ResourceTable* Os2ModuleResources(void) {
#if RESMOD_FAULT == RESMOD_SOUND
    return &kResources;
#elif RESMOD_FAULT == RESMOD_BAD_VERSION
    static constexpr Os2ResourceTable kOther = [] {
        Os2ResourceTable table = kResources;
        table.version = OS2_RESOURCE_TABLE_VERSION + 1;
        return table;
    }();
    return &kOther;
#elif RESMOD_FAULT == RESMOD_BAD_SIZE
    static constexpr Os2ResourceTable kOther = [] {
        Os2ResourceTable table = kResources;
        table.cb = sizeof(Os2ResourceTable) - sizeof(std::span<const ImageTemplate>);
        return table;
    }();
    return &kOther;
#elif RESMOD_FAULT == RESMOD_NULL_TABLE
    return nullptr;
#elif RESMOD_FAULT == RESMOD_NULL_LIST
    return reinterpret_cast<const Os2ResourceTable*>(&kNullList);
#endif
}
#endif

extern "C" ULONG resInit(void) {
    return 0;
}
