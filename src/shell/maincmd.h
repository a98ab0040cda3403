// The commands of the main window (WM_COMMAND of its client): menu bar,
// toolbar, the pop-up menus, and the view and settings commands start-up
// sends.
#pragma once

#include "os2/pmwin.h"
#include "os2/types.h"

MRESULT MainOnCommand(HWND client, MPARAM mp1, MPARAM mp2);
