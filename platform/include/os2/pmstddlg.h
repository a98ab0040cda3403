// The standard file dialog (WinFileDlg): the FILEDLG record, its flags and
// its result codes.
//
// The dialog is modal on the calling thread (which needs a queue) and
// disables its owner's top-level window while it runs. It lists the real
// directory it shows: its subdirectories (and ".." below the root), then
// the files that match the pattern. The user picks a file from the list or
// types a name or a path (a directory goes there, a name with '*' or '?'
// becomes the pattern) and ends the dialog with its OK or Cancel button.
#pragma once

#include <cstddef>

#include "os2/dosfile.h"
#include "os2/pmwin.h"

inline constexpr ULONG FDS_CENTER = 0x00000001;  // centred on the parent (else at x, y)
inline constexpr ULONG FDS_CUSTOM = 0x00000002;
inline constexpr ULONG FDS_FILTERUNION = 0x00000004;
inline constexpr ULONG FDS_HELPBUTTON = 0x00000008;
inline constexpr ULONG FDS_APPLYBUTTON = 0x00000010;
inline constexpr ULONG FDS_PRELOAD_VOLINFO = 0x00000020;
inline constexpr ULONG FDS_MODELESS = 0x00000040;
inline constexpr ULONG FDS_INCLUDE_EAS = 0x00000080;
inline constexpr ULONG FDS_OPEN_DIALOG = 0x00000100;    // the file must exist
inline constexpr ULONG FDS_SAVEAS_DIALOG = 0x00000200;  // its directory must exist
inline constexpr ULONG FDS_MULTIPLESEL = 0x00000400;
inline constexpr ULONG FDS_ENABLEFILELB = 0x00000800;
inline constexpr ULONG FDS_NATIONAL_LANGUAGE = 0x80000000;

// FILEDLG.lSRC.
inline constexpr LONG FDS_SUCCESSFUL = 0;
inline constexpr LONG FDS_ERR_DEALLOCATE_MEMORY = 1;
inline constexpr LONG FDS_ERR_FILTER_TRUNC = 2;
inline constexpr LONG FDS_ERR_INVALID_DIALOG = 3;
inline constexpr LONG FDS_ERR_INVALID_DRIVE = 4;
inline constexpr LONG FDS_ERR_INVALID_FILTER = 5;
inline constexpr LONG FDS_ERR_INVALID_PATHFILE = 6;
inline constexpr LONG FDS_ERR_OUT_OF_MEMORY = 7;
inline constexpr LONG FDS_ERR_PATH_TOO_LONG = 8;
inline constexpr LONG FDS_ERR_TOO_MANY_FILE_TYPES = 9;
inline constexpr LONG FDS_ERR_INVALID_VERSION = 10;
inline constexpr LONG FDS_ERR_INVALID_CUSTOM_HANDLE = 11;
inline constexpr LONG FDS_ERR_DIALOG_LOAD_ERROR = 12;
inline constexpr LONG FDS_ERR_DRIVE_ERROR = 13;

using APSZ = PSZ[1];
using PAPSZ = APSZ*;

// The request and its answer, in the system's field order; pointers are
// pointer-sized. The texts the dialog only reads are const here.
struct FILEDLG {
    ULONG cbSize;  // sizeof(FILEDLG)
    ULONG fl;      // FDS_*
    ULONG ulUser;
    LONG lReturn;      // DID_OK or DID_CANCEL: how the user ended the dialog
    LONG lSRC;         // FDS_SUCCESSFUL or FDS_ERR_*
    PCSZ pszTitle;     // null: "Open" or "Save As"
    PCSZ pszOKButton;  // null: "OK"
    PFNWP pfnDlgProc;
    PCSZ pszIType;
    PAPSZ papszITypeList;
    PCSZ pszIDrive;
    PAPSZ papszIDriveList;
    HMODULE hMod;
    // In: where to start, a directory and a name or a pattern ("*.DLL",
    // "C:\music\*.wav", "C:\music\"); a relative one is from the
    // current directory. Out, after OK: the full path of the file chosen.
    CHAR szFullFile[CCHMAXPATH];
    PAPSZ papszFQFilename;
    ULONG ulFQFCount;
    USHORT usDlgId;
    SHORT x;  // position in the parent without FDS_CENTER
    SHORT y;
    SHORT sEAType;
};
static_assert(offsetof(FILEDLG, lSRC) < offsetof(FILEDLG, pszTitle) &&
              offsetof(FILEDLG, pszTitle) < offsetof(FILEDLG, pszOKButton) &&
              offsetof(FILEDLG, pszOKButton) < offsetof(FILEDLG, pfnDlgProc) &&
              offsetof(FILEDLG, papszIDriveList) < offsetof(FILEDLG, hMod) &&
              offsetof(FILEDLG, hMod) < offsetof(FILEDLG, szFullFile) &&
              offsetof(FILEDLG, szFullFile) < offsetof(FILEDLG, papszFQFilename) &&
              offsetof(FILEDLG, usDlgId) < offsetof(FILEDLG, x) &&
              offsetof(FILEDLG, y) < offsetof(FILEDLG, sEAType));
using PFILEDLG = FILEDLG*;

// Runs the dialog; TRUE (1) when it ran, with lReturn telling how it ended,
// 0 when it could not (lSRC says why: a record whose cbSize is not
// sizeof(FILEDLG) gives FDS_ERR_INVALID_VERSION, a start path that is not
// terminated within szFullFile FDS_ERR_PATH_TOO_LONG, a thread without a
// queue FDS_ERR_DIALOG_LOAD_ERROR, and the forms that are not built,
// FDS_MODELESS, FDS_CUSTOM and FDS_MULTIPLESEL, FDS_ERR_INVALID_DIALOG).
HWND WinFileDlg(HWND hwndParent, HWND hwndOwner, PFILEDLG pfild);
