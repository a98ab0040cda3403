// Resources: string and message tables, pointers, icons and bitmaps.
//
// Resources are found by (module, type, id). Module 0 (NULLHANDLE) is the
// program itself, whose table the program hands over once at start-up with
// Os2RegisterProgramResources. Any other module is a handle from
// DosLoadModule; such a module carries its resources by exporting
//
//   extern "C" const Os2ResourceTable* Os2ModuleResources(void);
//
// (the name is OS2_MODULE_RESOURCES_ENTRY). The platform looks the entry up
// with DosQueryProcAddr whenever it needs the module's table and refuses a
// table whose cb or version is not this build's (see os2/pmtemplates.h), so
// a module built against another layout gives "no such resource" rather
// than a misread.
//
// All functions may be called from any thread.
#pragma once

#include "os2/pmtemplates.h"
#include "os2/types.h"

// Resource types (the key's middle part).
enum : ULONG {
    RT_POINTER = 1,  // pointers and icons
    RT_BITMAP = 2,
    RT_MENU = 3,
    RT_DIALOG = 4,
    RT_STRING = 5,
    RT_MESSAGE = 10,
};

#define OS2_MODULE_RESOURCES_ENTRY "Os2ModuleResources"
using PFNOS2MODULERESOURCES = const Os2ResourceTable* (*)(void);

// Makes `table` the program's own resources (module 0). The table must
// stay valid for the rest of the process. Returns NO_ERROR, or
// ERROR_INVALID_PARAMETER (no table) / ERROR_BAD_FORMAT (wrong cb or
// version, or a list with entries but no data) and keeps the earlier table.
// Calling it again replaces the table; handles already loaded stay valid.
APIRET Os2RegisterProgramResources(const Os2ResourceTable* table);

// Copies text `id` of the module's string table (WinLoadString) or message
// table (WinLoadMessage) into pchBuffer: at most cchMax - 1 characters and
// a NUL. Returns the number of characters copied, without the NUL. An
// absent id, a missing or refused table, a null buffer or cchMax < 1 give 0;
// with cchMax >= 1 the buffer then holds an empty text. The anchor block is
// not looked at: resources belong to modules, not to threads.
LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
LONG WinLoadMessage(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);

// Loads pointer or icon `id` (RT_POINTER) of the module. hwndDesktop is
// expected to be HWND_DESKTOP and is not otherwise used. Returns
// NULLHANDLE when the resource is absent or malformed. The pointer is a
// copy: it outlives the module that it came from.
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);
// FALSE for a handle that is not a loaded pointer.
BOOL WinDestroyPointer(HPOINTER hptr);

// Bitmap information header. cbFix tells how much of the record the caller
// has room for: 12 (the old form, BITMAPINFOHEADER) or 16 to 64 bytes of
// BITMAPINFOHEADER2, filled in field order.
struct OS2_PACKED BITMAPINFOHEADER {
    ULONG cbFix;
    USHORT cx;
    USHORT cy;
    USHORT cPlanes;
    USHORT cBitCount;
};
static_assert(sizeof(BITMAPINFOHEADER) == 12);

struct OS2_PACKED BITMAPINFOHEADER2 {
    ULONG cbFix;
    ULONG cx;
    ULONG cy;
    USHORT cPlanes;
    USHORT cBitCount;
    ULONG ulCompression;  // BCA_UNCOMP
    ULONG cbImage;        // bytes of the bits, rows padded to 32 bits
    ULONG cxResolution;
    ULONG cyResolution;
    ULONG cclrUsed;  // palette entries
    ULONG cclrImportant;
    USHORT usUnits;
    USHORT usReserved;
    USHORT usRecording;
    USHORT usRendering;
    ULONG cSize1;
    ULONG cSize2;
    ULONG ulColorEncoding;
    ULONG ulIdentifier;
};
static_assert(sizeof(BITMAPINFOHEADER2) == 64);
static_assert(offsetof(BITMAPINFOHEADER2, cBitCount) == 14);
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;
using PBITMAPINFOHEADER2 = BITMAPINFOHEADER2*;

enum : ULONG { BCA_UNCOMP = 0 };

// Loads bitmap `id` (RT_BITMAP) of the module. With lWidth and lHeight both
// non-zero the bitmap is stretched to that size; with either 0 it keeps its
// own. hps is the presentation space it is meant for and is not otherwise
// used. Returns NULLHANDLE when the resource is absent or malformed or the
// size is negative or above 4096. Like a pointer, the bitmap outlives its module.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE hmod, ULONG idBitmap, LONG lWidth, LONG lHeight);
// FALSE for a handle that is not a loaded bitmap.
BOOL GpiDeleteBitmap(HBITMAP hbm);
// Fills the first pbmpData->cbFix bytes of the header (see above). FALSE
// for an unknown handle, a null record or an unsupported cbFix.
BOOL GpiQueryBitmapInfoHeader(HBITMAP hbm, PBITMAPINFOHEADER2 pbmpData);
