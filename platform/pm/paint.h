// Painting without a display: presentation spaces whose drawing calls go to
// the window's paint log (defined in paint.cpp).
#pragma once

#include "os2/pmwin.h"

namespace os2::pm {

// --- with the lock held ------------------------------------------------------
// Drops the presentation spaces of a window that goes.
void LockedForgetSpaces(HWND hwnd);

}  // namespace os2::pm
