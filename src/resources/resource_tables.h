// The program's dialogs, menus and pictures, table by table; the program's
// resource table (program_resources.cpp) joins them. Each list is constant
// data that lives as long as the process.
#pragma once

#include <span>

#include "os2/pmtemplates.h"

// 202 (the settings notebook), 203 (CD-ROM Info) and the notebook's pages
// 300, 301, 304, 305, 306, 307 and 308.
extern const std::span<const DlgTemplate> ResSettingsDialogs;
// 204 (writing tracks) and 207 (the splash and About box).
extern const std::span<const DlgTemplate> ResShellDialogs;
// 205 (the CDDB lookup) and 206 (the inexact-match chooser).
extern const std::span<const DlgTemplate> ResCddbDialogs;
// The menu bar 101 and the pop-up menus 6660 to 6663.
extern const std::span<const MenuTemplate> ResMenuTable;
// Pointers 800 and 805 and the icon 101.
extern const std::span<const ImageTemplate> ResPointerTable;
// Bitmaps 1400 to 1403, 5000 to 5003 and 5103.
extern const std::span<const ImageTemplate> ResBitmapTable;
