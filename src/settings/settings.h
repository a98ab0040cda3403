// The settings notebook: the one place where the user edits RIPWELL.INI.
//
// The main window runs it modally for its settings command (also on the
// first run of the program):
//
//   WinDlgBox(HWND_DESKTOP, mainFrame, SettingsDlgProc, NULLHANDLE, IDD_SETTINGS, nullptr);
//
// on the PM thread, with the program's resources registered, the controls
// library's classes registered and the CD-ROM module initialised (the
// General page lists its drives). The result is 1 after "~OK", which has
// saved every page, and 2 after "~Cancel", which has saved none; either
// way the dialog's place is kept in "SettingsPos". Two settings may have
// been written before a Cancel: "Files2", whenever the user left the
// second "Files & Dirs" page, and "MP3"/"Plugin", as soon as a chosen
// encoder plug-in validated. The caller re-reads what it needs afterwards.
#pragma once

#include "os2/pmwin.h"

// Sent (never posted) by the notebook to a page: write your controls to
// the profile. Both parameters are 0; the page answers 0.
inline constexpr ULONG WM_SETTINGS_SAVE = WM_USER + 10;
static_assert(WM_SETTINGS_SAVE == 0x100A);

// The dialog procedure of template 202 (IDD_SETTINGS).
MRESULT SettingsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
