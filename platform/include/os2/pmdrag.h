// Direct manipulation: string handles, the drag information of a drag
// over a window (DRAGINFO and its DRAGITEMs), and the file drag with
// rendering by the source (DrgDragFiles, DM_RENDERFILE, DM_FILERENDERED).
//
// A drag of files runs modally on the calling thread, dispatching all of
// its windows, until the user drops it on a directory or cancels it. For a
// drop on a directory and source rendering, the rendering window gets one
// DM_RENDERFILE per file, one after the other, each carrying the file's
// full target name in that directory, and answers each with DM_FILERENDERED
// to RENDERFILE.hwndDragFiles.
#pragma once

#include <cstddef>

#include "os2/pmwin.h"

// ---------------------------------------------------------------------------
// Records. DRAGINFO, DRAGITEM and RENDERFILE hold no pointer and keep the
// system's byte layout (DRAGITEM is the 36 bytes programs ask for);
// DRAGTRANSFER holds one, pointer-sized, in the system's order.
// ---------------------------------------------------------------------------

#pragma pack(push, 1)
struct DRAGITEM {
    HWND hwndItem;           // the window the item was dragged from
    ULONG ulItemID;          // the source's own id of the item
    HSTR hstrType;           // its type ("Unknown", ...)
    HSTR hstrRMF;            // rendering mechanisms and formats
    HSTR hstrContainerName;  // the directory of the source file (0: none)
    HSTR hstrSourceName;     // the source file's name
    HSTR hstrTargetName;     // the suggested target name
    SHORT cxOffset;          // the item's image, from the pointer
    SHORT cyOffset;
    USHORT fsControl;       // DC_*
    USHORT fsSupportedOps;  // DO_COPYABLE, DO_MOVEABLE, ...
};
static_assert(sizeof(DRAGITEM) == 36);
using PDRAGITEM = DRAGITEM*;

// The drag information a target reads. The items follow it in memory;
// read them with DrgQueryDragitem.
struct DRAGINFO {
    ULONG cbDraginfo;    // this record and its items
    USHORT cbDragitem;   // sizeof(DRAGITEM)
    USHORT usOperation;  // DO_DEFAULT, DO_COPY, DO_MOVE, ...
    HWND hwndSource;
    SHORT xDrop;  // pointer position, desktop coordinates
    SHORT yDrop;
    USHORT cditem;  // number of items
    USHORT usReserved;
};
static_assert(sizeof(DRAGINFO) == 20);
using PDRAGINFO = DRAGINFO*;

// mp1 of DM_RENDERFILE and of DM_FILERENDERED.
struct RENDERFILE {
    HWND hwndDragFiles;  // answer DM_FILERENDERED here
    HSTR hstrSource;     // the file as the drag named it
    HSTR hstrTarget;     // its full target name, in the directory dropped on
    USHORT fMove;        // TRUE: a move, FALSE: a copy
    USHORT usRsvd;
};
static_assert(sizeof(RENDERFILE) == 16);
using PRENDERFILE = RENDERFILE*;
#pragma pack(pop)

// mp1 of DM_RENDERPREPARE and DM_RENDER.
struct DRAGTRANSFER {
    ULONG cb;
    HWND hwndClient;  // the target window
    PDRAGITEM pditem;
    HSTR hstrSelectedRMF;
    HSTR hstrRenderToName;
    ULONG ulTargetInfo;
    USHORT usOperation;
    USHORT fsReply;  // DMFL_*
};
static_assert(offsetof(DRAGTRANSFER, hwndClient) < offsetof(DRAGTRANSFER, pditem) &&
              offsetof(DRAGTRANSFER, pditem) < offsetof(DRAGTRANSFER, hstrSelectedRMF) &&
              offsetof(DRAGTRANSFER, hstrRenderToName) < offsetof(DRAGTRANSFER, ulTargetInfo) &&
              offsetof(DRAGTRANSFER, usOperation) < offsetof(DRAGTRANSFER, fsReply));
using PDRAGTRANSFER = DRAGTRANSFER*;

// ---------------------------------------------------------------------------
// Messages and constants
// ---------------------------------------------------------------------------

inline constexpr ULONG DM_DISCARDOBJECT = 0x031F;
inline constexpr ULONG DM_PRINTOBJECT = 0x0320;
inline constexpr ULONG DM_DRAGOVERNOTIFY = 0x0321;
inline constexpr ULONG DM_RENDERFILE = 0x0322;
inline constexpr ULONG DM_FILERENDERED = 0x0323;  // mp1 PRENDERFILE, mp2 TRUE when rendered
inline constexpr ULONG DM_DRAGERROR = 0x0324;
inline constexpr ULONG DM_EMPHASIZETARGET = 0x0325;
inline constexpr ULONG DM_DRAGFILECOMPLETE = 0x0326;  // mp1 HSTR of the file, mp2 DF_*
inline constexpr ULONG DM_RENDERPREPARE = 0x0327;
inline constexpr ULONG DM_RENDERCOMPLETE = 0x0328;
inline constexpr ULONG DM_RENDER = 0x0329;
inline constexpr ULONG DM_PRINT = 0x032A;
inline constexpr ULONG DM_ENDCONVERSATION = 0x032B;
inline constexpr ULONG DM_DROPHELP = 0x032C;
inline constexpr ULONG DM_DRAGLEAVE = 0x032D;
inline constexpr ULONG DM_DRAGOVER = 0x032E;  // mp1 PDRAGINFO, mp2 the pointer (desktop)
inline constexpr ULONG DM_DROP = 0x032F;

// Answers to DM_DRAGOVER (low word; the high word is the operation).
inline constexpr USHORT DOR_NODROP = 0x0000;
inline constexpr USHORT DOR_DROP = 0x0001;
inline constexpr USHORT DOR_NODROPOP = 0x0002;
inline constexpr USHORT DOR_NEVERDROP = 0x0003;

// Operations.
inline constexpr USHORT DO_COPYABLE = 0x0001;
inline constexpr USHORT DO_MOVEABLE = 0x0002;
inline constexpr USHORT DO_LINKABLE = 0x0004;
inline constexpr USHORT DO_CREATEABLE = 0x0008;
inline constexpr USHORT DO_COPY = 0x0010;
inline constexpr USHORT DO_LINK = 0x0018;
inline constexpr USHORT DO_MOVE = 0x0020;
inline constexpr USHORT DO_CREATE = 0x0040;
inline constexpr USHORT DO_DEFAULT = 0xBFFE;
inline constexpr USHORT DO_UNKNOWN = 0xBFFF;

// DRAGITEM.fsControl.
inline constexpr USHORT DC_OPEN = 0x0001;
inline constexpr USHORT DC_REF = 0x0002;
inline constexpr USHORT DC_GROUP = 0x0004;
inline constexpr USHORT DC_CONTAINER = 0x0008;
inline constexpr USHORT DC_PREPARE = 0x0010;
inline constexpr USHORT DC_REMOVEABLEMEDIA = 0x0020;

// DRAGTRANSFER.fsReply and the answers of rendering.
inline constexpr USHORT DMFL_TARGETSUCCESSFUL = 0x0001;
inline constexpr USHORT DMFL_TARGETFAIL = 0x0002;
inline constexpr USHORT DMFL_NATIVERENDER = 0x0004;
inline constexpr USHORT DMFL_RENDERRETRY = 0x0008;
inline constexpr USHORT DMFL_RENDEROK = 0x0010;
inline constexpr USHORT DMFL_RENDERFAIL = 0x0020;

// DM_DRAGFILECOMPLETE mp2.
inline constexpr USHORT DF_MOVE = 0x0001;
inline constexpr USHORT DF_SOURCE = 0x0002;
inline constexpr USHORT DF_SUCCESSFUL = 0x0004;

// Type and rendering texts of a file drag's items.
#define DRT_UNKNOWN "Unknown"
#define DRM_OS2FILE "DRM_OS2FILE"
#define DRF_UNKNOWN "DRF_UNKNOWN"

// ---------------------------------------------------------------------------
// Calls
// ---------------------------------------------------------------------------

// String handles: a copy of the text, shared by every thread, until
// deleted. DrgAddStrHandle gives 0 for a null text.
HSTR DrgAddStrHandle(PCSZ psz);
BOOL DrgDeleteStrHandle(HSTR hstr);
// Copies the text (cut at cbBuffer - 1 characters, always terminated) and
// gives the number of characters copied; 0 and an empty buffer for an
// unknown handle.
ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer);
ULONG DrgQueryStrNameLen(HSTR hstr);

// Drag information: made by the source with room for cditem items, read
// and freed by the target. Each DrgAccessDraginfo takes a hold on it and
// each DrgFreeDraginfo lets one go; the last one frees it. Every call checks
// the pointer against the drags alive, so a stale one fails (FALSE / 0)
// and is never read.
PDRAGINFO DrgAllocDraginfo(ULONG cditem);
BOOL DrgAccessDraginfo(PDRAGINFO pdinfo);
BOOL DrgFreeDraginfo(PDRAGINFO pdinfo);
ULONG DrgQueryDragitemCount(PDRAGINFO pdinfo);
// Copies item iItem (at most cbBuffer bytes of it); FALSE for an index out
// of range or a buffer of no bytes.
BOOL DrgQueryDragitem(PDRAGINFO pdinfo, ULONG cbBuffer, PDRAGITEM pditem, ULONG iItem);
PDRAGITEM DrgQueryDragitemPtr(PDRAGINFO pdinfo, ULONG iItem);
BOOL DrgSetDragitem(PDRAGINFO pdinfo, PDRAGITEM pditem, ULONG cbBuffer, ULONG iItem);

// Drags cFiles files. apszFiles names them (with source rendering, as the
// source knows them); apszTargets gives each its target name (a plain
// name: no drive, no separator, not "." or ".."; none: the file's own
// name); apszTypes may be null or hold nulls. hwnd renders them when
// fSourceRender is TRUE; otherwise apszFiles are full paths and the
// platform copies them itself. The names are copied: the caller may free
// them once the call returns. Runs until the drag ends: TRUE when it was
// dropped on a directory and every file was rendered (DM_FILERENDERED with
// TRUE); FALSE when the user cancelled it, when a file was not rendered,
// for bad arguments, on a thread without a queue and while another drag
// runs.
BOOL DrgDragFiles(HWND hwnd, PCSZ const* apszFiles, PCSZ const* apszTypes, PCSZ const* apszTargets,
                  ULONG cFiles, HPOINTER hptrDrag, ULONG vkTerm, BOOL fSourceRender, ULONG ulRsvd);
