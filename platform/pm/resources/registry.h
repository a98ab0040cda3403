// The resource registry as the rest of the platform sees it: templates by
// (module, id) for the window manager, and the pixels behind pointer and
// bitmap handles for a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "os2/pmres.h"
#include "os2/pmtemplates.h"
#include "os2/types.h"

// The resource table of a module: the program's own for NULLHANDLE, else
// the table that the module exports. nullptr when there is none or it was
// refused. The table lives as long as the module stays loaded.
const Os2ResourceTable* Os2ResourceTableOf(HMODULE hmod);

// Templates of a module, nullptr when absent or malformed (a control without
// a class, a menu nested deeper than OS2_MENU_MAX_DEPTH, ...). The pointer is
// valid while the module stays loaded.
const DlgTemplate* FindDialogTemplate(HMODULE hmod, ULONG id);
const MenuTemplate* FindMenuTemplate(HMODULE hmod, ULONG id);
// The template of a pointer/icon (RT_POINTER) or bitmap (RT_BITMAP).
const ImageTemplate* FindImageTemplate(HMODULE hmod, ULONG type, ULONG id);
// A text of the string (RT_STRING) or message (RT_MESSAGE) table.
const char* FindResourceText(HMODULE hmod, ULONG type, ULONG id);

inline constexpr int OS2_MENU_MAX_DEPTH = 8;

// A loaded pointer or bitmap as a display draws it.
struct Os2Image {
    ULONG cx = 0;
    ULONG cy = 0;
    USHORT xHotspot = 0;  // from the lower left
    USHORT yHotspot = 0;
    USHORT cBitCount = 0;        // colour depth of the resource's palette (1, 4 or 8)
    std::vector<uint32_t> argb;  // cx * cy pixels 0xAARRGGBB, top row first; alpha 0 is see-through
};

// Copies the picture behind a handle into *out. FALSE for a handle that is
// not a loaded pointer (QueryPointerImage) or bitmap (QueryBitmapImage).
BOOL QueryPointerImage(HPOINTER hptr, Os2Image* out);
BOOL QueryBitmapImage(HBITMAP hbm, Os2Image* out);
// How many bitmap handles are loaded and not yet deleted.
size_t LoadedBitmapCount();
