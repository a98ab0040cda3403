// Menus made from templates (defined in controls/menu.cpp).
#pragma once

#include "os2/pmwin.h"

namespace os2::pm {

// A menu of the module's template idMenu as child FID_MENU of parent (a
// menu bar when the parent is a frame); 0 when there is no such template.
HWND CreateMenuFromTemplate(HWND parent, HWND owner, HMODULE hmod, ULONG idMenu);

}  // namespace os2::pm
