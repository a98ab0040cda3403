// Painting without a display: presentation spaces whose drawing calls go to
// the window's paint log (defined in paint.cpp).
#pragma once

#include "os2/pmwin.h"

namespace os2::pm {

// --- with the lock held ------------------------------------------------------
// Drops the presentation spaces of a window that goes.
void LockedForgetSpaces(HWND hwnd);
// WinQueryPresParam of a window whose record is at hand (a control's state
// copy reads its colours so).
struct Window;
ULONG LockedQueryPresParam(const Window* w, ULONG id1, ULONG id2, PULONG pulId, ULONG cbBuf, PVOID pbBuf,
                           ULONG fs);

}  // namespace os2::pm
