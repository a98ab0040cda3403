// Containers (WC_CONTAINER): the records and columns a program hands over,
// the messages that work on them and the notifications the owner gets.
//
// The records are the program's: CM_ALLOCRECORD gives it memory with room
// for its own fields after the RECORDCORE, and what stands there (texts,
// icons, CRA_SELECTED, the column data at each FIELDINFO offStruct) is the
// truth the container reads whenever it draws, after CM_INSERTRECORD,
// CM_INVALIDATERECORD and at each paint. Inserted records are linked
// through preccNextRecord in item order. Pointer fields are pointer-sized;
// the records are not passed on byte by byte outside the process.
#pragma once

#include <cstddef>

#include "os2/pmwin.h"

// A drag over a container carries its drag information through (the
// record is os2/pmdrag.h's; declared here too, so that either header can
// come first).
struct DRAGINFO;
using PDRAGINFO = DRAGINFO*;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Tree views are not built; the record still has room for the description.
struct TREEITEMDESC {
    HBITMAP hbmExpanded;
    HBITMAP hbmCollapsed;
    HPOINTER hptrExpanded;
    HPOINTER hptrCollapsed;
};
using PTREEITEMDESC = TREEITEMDESC*;

struct RECORDCORE {
    ULONG cb;                     // sizeof(RECORDCORE)
    ULONG flRecordAttr;           // CRA_*
    POINTL ptlIcon;               // position in the icon view
    RECORDCORE* preccNextRecord;  // the next record: as allocated, then in item order
    PSZ pszIcon;                  // text of the icon view
    HPOINTER hptrIcon;
    HPOINTER hptrMiniIcon;
    HBITMAP hbmBitmap;
    HBITMAP hbmMiniBitmap;
    PTREEITEMDESC pTreeItemDesc;
    PSZ pszText;  // text of the text view
    PSZ pszName;  // text of the name view
    PSZ pszTree;  // text of the tree view
};
using PRECORDCORE = RECORDCORE*;

// The record of a CCS_MINIRECORDCORE container: the first six fields.
struct MINIRECORDCORE {
    ULONG cb;
    ULONG flRecordAttr;
    POINTL ptlIcon;
    MINIRECORDCORE* preccNextRecord;
    PSZ pszIcon;
    HPOINTER hptrIcon;
};
using PMINIRECORDCORE = MINIRECORDCORE*;

// A column of the detail view.
struct FIELDINFO {
    ULONG cb;                   // sizeof(FIELDINFO)
    ULONG flData;               // CFA_*: the data's type and look
    ULONG flTitle;              // CFA_*: the title's
    PVOID pTitleData;           // the title: a text, or a handle with CFA_BITMAPORICON
    ULONG offStruct;            // where the data stands, from the start of the record
    PVOID pUserData;            // the program's
    FIELDINFO* pNextFieldInfo;  // the next column: as allocated, then in column order
    ULONG cxWidth;              // 0: as wide as its widest entry
};
using PFIELDINFO = FIELDINFO*;

// mp2 of CM_INSERTDETAILFIELDINFO.
struct FIELDINFOINSERT {
    ULONG cb;                    // sizeof(FIELDINFOINSERT)
    PFIELDINFO pFieldInfoOrder;  // CMA_FIRST, CMA_END or the column to insert after
    ULONG fInvalidateFieldInfo;  // redraw at once
    ULONG cFieldInfoInsert;      // columns in the list
};
using PFIELDINFOINSERT = FIELDINFOINSERT*;

// mp2 of CM_INSERTRECORD.
struct RECORDINSERT {
    ULONG cb;                   // sizeof(RECORDINSERT)
    PRECORDCORE pRecordOrder;   // CMA_FIRST, CMA_END or the record to insert after
    PRECORDCORE pRecordParent;  // none: tree views are not built
    ULONG fInvalidateRecord;    // redraw at once
    ULONG zOrder;               // CMA_TOP or CMA_BOTTOM
    ULONG cRecordsInsert;       // records in the list
};
using PRECORDINSERT = RECORDINSERT*;

// CM_SETCNRINFO / CM_QUERYCNRINFO.
struct CNRINFO {
    ULONG cb;  // sizeof(CNRINFO)
    PVOID pSortRecord;
    PFIELDINFO pFieldInfoLast;
    PFIELDINFO pFieldInfoObject;
    PSZ pszCnrTitle;     // shown with CA_CONTAINERTITLE
    ULONG flWindowAttr;  // CV_* and CA_*: the view and its options
    POINTL ptlOrigin;
    ULONG cDelta;
    ULONG cRecords;        // query: the records inserted
    SIZEL slBitmapOrIcon;  // icon size (0: the default)
    SIZEL slTreeBitmapOrIcon;
    HBITMAP hbmExpanded;
    HBITMAP hbmCollapsed;
    HPOINTER hptrExpanded;
    HPOINTER hptrCollapsed;
    LONG cyLineSpacing;
    LONG cxTreeIndent;
    LONG cxTreeLine;
    ULONG cFields;  // query: the columns inserted
    LONG xVertSplitbar;
};
using PCNRINFO = CNRINFO*;

// mp2 of CN_BEGINEDIT, CN_REALLOCPSZ and CN_ENDEDIT; mp1 of CM_OPENEDIT.
struct CNREDITDATA {
    ULONG cb;  // sizeof(CNREDITDATA)
    HWND hwndCnr;
    PRECORDCORE pRecord;    // the record edited
    PFIELDINFO pFieldInfo;  // its column in the detail view; none for its name
    PSZ* ppszText;          // the text field of the record that is edited
    ULONG cbText;           // bytes of the edited text with its NUL
    ULONG id;               // CID_LEFTDVWND in the detail view, else the container's id
};
using PCNREDITDATA = CNREDITDATA*;

// mp2 of CN_INITDRAG: a drag with mouse button 2 begins.
struct CNRDRAGINIT {
    HWND hwndCnr;
    PRECORDCORE pRecord;  // the record under the pointer; none on empty space
    LONG x;               // the pointer, desktop coordinates
    LONG y;
    LONG cx;  // from the pointer to the record's lower left corner
    LONG cy;
};
using PCNRDRAGINIT = CNRDRAGINIT*;

// mp2 of CN_DRAGOVER, CN_DRAGAFTER, CN_DRAGLEAVE and CN_DROP.
struct CNRDRAGINFO {
    PDRAGINFO pDragInfo;
    PRECORDCORE pRecord;  // under the pointer (CN_DRAGAFTER: the record to drop after, or CMA_FIRST)
};
using PCNRDRAGINFO = CNRDRAGINFO*;

// mp2 of CN_EMPHASIS.
struct NOTIFYRECORDEMPHASIS {
    HWND hwndCnr;
    PRECORDCORE pRecord;
    ULONG fEmphasisMask;  // the CRA_* bits that changed
};
using PNOTIFYRECORDEMPHASIS = NOTIFYRECORDEMPHASIS*;

// mp2 of CN_ENTER.
struct NOTIFYRECORDENTER {
    HWND hwndCnr;
    ULONG fKey;           // Enter, not a double click
    PRECORDCORE pRecord;  // none: not on a record
};
using PNOTIFYRECORDENTER = NOTIFYRECORDENTER*;

// mp2 of CN_SCROLL.
struct NOTIFYSCROLL {
    HWND hwndCnr;
    LONG lScrollInc;  // pixels
    ULONG fScroll;    // CMA_VERTICAL or CMA_HORIZONTAL
};
using PNOTIFYSCROLL = NOTIFYSCROLL*;

// mp2 of CM_QUERYRECORDRECT.
struct QUERYRECORDRECT {
    ULONG cb;
    PRECORDCORE pRecord;
    ULONG fRightSplitWindow;
    ULONG fsExtent;  // CMA_ICON, CMA_TEXT or both
};
using PQUERYRECORDRECT = QUERYRECORDRECT*;

// mp2 of CM_QUERYRECORDFROMRECT.
struct QUERYRECFROMRECT {
    ULONG cb;
    RECTL rect;      // container window coordinates
    ULONG fsSearch;  // CMA_PARTIAL or CMA_COMPLETE, with CMA_ITEMORDER
};
using PQUERYRECFROMRECT = QUERYRECFROMRECT*;

// The program's code reads these records in the order PM gives them.
static_assert(offsetof(RECORDCORE, flRecordAttr) < offsetof(RECORDCORE, ptlIcon) &&
              offsetof(RECORDCORE, ptlIcon) < offsetof(RECORDCORE, preccNextRecord) &&
              offsetof(RECORDCORE, preccNextRecord) < offsetof(RECORDCORE, pszIcon) &&
              offsetof(RECORDCORE, pszIcon) < offsetof(RECORDCORE, hptrIcon) &&
              offsetof(RECORDCORE, hptrIcon) < offsetof(RECORDCORE, hptrMiniIcon) &&
              offsetof(RECORDCORE, hbmMiniBitmap) < offsetof(RECORDCORE, pTreeItemDesc) &&
              offsetof(RECORDCORE, pTreeItemDesc) < offsetof(RECORDCORE, pszText) &&
              offsetof(RECORDCORE, pszText) < offsetof(RECORDCORE, pszName) &&
              offsetof(RECORDCORE, pszName) < offsetof(RECORDCORE, pszTree));
static_assert(offsetof(MINIRECORDCORE, pszIcon) == offsetof(RECORDCORE, pszIcon) &&
              offsetof(MINIRECORDCORE, hptrIcon) == offsetof(RECORDCORE, hptrIcon) &&
              sizeof(MINIRECORDCORE) <= sizeof(RECORDCORE));
static_assert(offsetof(FIELDINFO, flData) < offsetof(FIELDINFO, flTitle) &&
              offsetof(FIELDINFO, flTitle) < offsetof(FIELDINFO, pTitleData) &&
              offsetof(FIELDINFO, pTitleData) < offsetof(FIELDINFO, offStruct) &&
              offsetof(FIELDINFO, offStruct) < offsetof(FIELDINFO, pUserData) &&
              offsetof(FIELDINFO, pUserData) < offsetof(FIELDINFO, pNextFieldInfo) &&
              offsetof(FIELDINFO, pNextFieldInfo) < offsetof(FIELDINFO, cxWidth));
static_assert(offsetof(RECORDINSERT, pRecordOrder) < offsetof(RECORDINSERT, pRecordParent) &&
              offsetof(RECORDINSERT, pRecordParent) < offsetof(RECORDINSERT, fInvalidateRecord) &&
              offsetof(RECORDINSERT, fInvalidateRecord) < offsetof(RECORDINSERT, zOrder) &&
              offsetof(RECORDINSERT, zOrder) < offsetof(RECORDINSERT, cRecordsInsert));
static_assert(offsetof(FIELDINFOINSERT, pFieldInfoOrder) < offsetof(FIELDINFOINSERT, fInvalidateFieldInfo) &&
              offsetof(FIELDINFOINSERT, fInvalidateFieldInfo) < offsetof(FIELDINFOINSERT, cFieldInfoInsert));
static_assert(offsetof(CNRINFO, pszCnrTitle) < offsetof(CNRINFO, flWindowAttr) &&
              offsetof(CNRINFO, flWindowAttr) < offsetof(CNRINFO, ptlOrigin) &&
              offsetof(CNRINFO, cRecords) < offsetof(CNRINFO, slBitmapOrIcon) &&
              offsetof(CNRINFO, cFields) < offsetof(CNRINFO, xVertSplitbar));
static_assert(offsetof(CNREDITDATA, hwndCnr) < offsetof(CNREDITDATA, pRecord) &&
              offsetof(CNREDITDATA, pRecord) < offsetof(CNREDITDATA, pFieldInfo) &&
              offsetof(CNREDITDATA, pFieldInfo) < offsetof(CNREDITDATA, ppszText) &&
              offsetof(CNREDITDATA, ppszText) < offsetof(CNREDITDATA, cbText) &&
              offsetof(CNREDITDATA, cbText) < offsetof(CNREDITDATA, id));
static_assert(offsetof(CNRDRAGINIT, pRecord) < offsetof(CNRDRAGINIT, x) &&
              offsetof(CNRDRAGINIT, x) < offsetof(CNRDRAGINIT, y) &&
              offsetof(CNRDRAGINIT, cx) < offsetof(CNRDRAGINIT, cy));
static_assert(offsetof(CNRDRAGINFO, pDragInfo) < offsetof(CNRDRAGINFO, pRecord));
static_assert(offsetof(NOTIFYRECORDENTER, fKey) < offsetof(NOTIFYRECORDENTER, pRecord));
static_assert(offsetof(NOTIFYRECORDEMPHASIS, pRecord) < offsetof(NOTIFYRECORDEMPHASIS, fEmphasisMask));

// ---------------------------------------------------------------------------
// Messages (mp1; mp2)
// ---------------------------------------------------------------------------

inline constexpr ULONG CM_ALLOCDETAILFIELDINFO = 0x0330;   // count → the first of a list
inline constexpr ULONG CM_ALLOCRECORD = 0x0331;            // extra bytes; count → the first of a list
inline constexpr ULONG CM_ARRANGE = 0x0332;                // icon view: records back on the grid
inline constexpr ULONG CM_FREEDETAILFIELDINFO = 0x0335;    // array; count (columns not inserted)
inline constexpr ULONG CM_FREERECORD = 0x0336;             // array; count (records not inserted)
inline constexpr ULONG CM_INSERTDETAILFIELDINFO = 0x0338;  // first; FIELDINFOINSERT → columns
inline constexpr ULONG CM_INSERTRECORD = 0x0339;           // first; RECORDINSERT → records
inline constexpr ULONG CM_INVALIDATEDETAILFIELDINFO = 0x033A;
inline constexpr ULONG CM_INVALIDATERECORD = 0x033B;       // array; count (0: all), CMA_NOREPOSITION ...
inline constexpr ULONG CM_QUERYCNRINFO = 0x033D;           // CNRINFO; its size → bytes copied
inline constexpr ULONG CM_QUERYDETAILFIELDINFO = 0x033E;   // column; CMA_FIRST, CMA_NEXT ...
inline constexpr ULONG CM_QUERYRECORD = 0x0340;            // record; CMA_FIRST ..., CMA_ITEMORDER
inline constexpr ULONG CM_QUERYRECORDEMPHASIS = 0x0341;    // CMA_FIRST or record; CRA_* → next with it
inline constexpr ULONG CM_QUERYRECORDFROMRECT = 0x0342;    // CMA_FIRST or record; QUERYRECFROMRECT
inline constexpr ULONG CM_QUERYRECORDRECT = 0x0343;        // RECTL out; QUERYRECORDRECT
inline constexpr ULONG CM_QUERYVIEWPORTRECT = 0x0344;      // RECTL out; CMA_WINDOW or CMA_WORKSPACE
inline constexpr ULONG CM_REMOVEDETAILFIELDINFO = 0x0345;  // array; count (0: all), CMA_FREE ...
inline constexpr ULONG CM_REMOVERECORD = 0x0346;           // array; count (0: all), CMA_FREE ...
inline constexpr ULONG CM_SCROLLWINDOW = 0x0347;           // CMA_VERTICAL or CMA_HORIZONTAL; pixels
inline constexpr ULONG CM_SETCNRINFO = 0x0349;             // CNRINFO; CMA_FLWINDOWATTR ...
inline constexpr ULONG CM_SETRECORDEMPHASIS = 0x034A;      // record; on or off, CRA_*
inline constexpr ULONG CM_OPENEDIT = 0x034C;               // CNREDITDATA: edit a text in place
inline constexpr ULONG CM_CLOSEEDIT = 0x034D;              // ends the edit, keeping the text

// ---------------------------------------------------------------------------
// Notifications (WM_CONTROL to the owner; mp2 as said)
// ---------------------------------------------------------------------------

inline constexpr USHORT CN_DRAGAFTER = 101;    // CNRDRAGINFO; answer DOR_* (ordered target emphasis)
inline constexpr USHORT CN_DRAGLEAVE = 102;    // CNRDRAGINFO
inline constexpr USHORT CN_DRAGOVER = 103;     // CNRDRAGINFO; answer DOR_*
inline constexpr USHORT CN_DROP = 104;         // CNRDRAGINFO
inline constexpr USHORT CN_ENTER = 106;        // NOTIFYRECORDENTER: Enter or a double click
inline constexpr USHORT CN_INITDRAG = 107;     // CNRDRAGINIT
inline constexpr USHORT CN_EMPHASIS = 108;     // NOTIFYRECORDEMPHASIS
inline constexpr USHORT CN_SCROLL = 110;       // NOTIFYSCROLL
inline constexpr USHORT CN_REALLOCPSZ = 113;   // CNREDITDATA; TRUE: the container copies the text
inline constexpr USHORT CN_BEGINEDIT = 114;    // CNREDITDATA
inline constexpr USHORT CN_ENDEDIT = 115;      // CNREDITDATA
inline constexpr USHORT CN_CONTEXTMENU = 119;  // the record under the pointer, or none

// ---------------------------------------------------------------------------
// Record attributes, views, columns, positions
// ---------------------------------------------------------------------------

inline constexpr ULONG CRA_SELECTED = 0x00000001;
inline constexpr ULONG CRA_TARGET = 0x00000002;
inline constexpr ULONG CRA_CURSORED = 0x00000004;
inline constexpr ULONG CRA_INUSE = 0x00000008;
inline constexpr ULONG CRA_RECORDREADONLY = 0x00000040;
inline constexpr ULONG CRA_DISABLED = 0x00001000;
inline constexpr ULONG CRA_SOURCE = 0x00004000;

// flWindowAttr: the view (one of CV_ICON, CV_NAME, CV_TEXT, CV_DETAIL; when
// several are given, the first of detail, icon, name, text shows) and its
// options.
inline constexpr ULONG CV_TEXT = 0x00000001;
inline constexpr ULONG CV_NAME = 0x00000002;
inline constexpr ULONG CV_ICON = 0x00000004;
inline constexpr ULONG CV_DETAIL = 0x00000008;
inline constexpr ULONG CV_MINI = 0x00000020;  // mini icons, with the CCS_MINIICONS style
inline constexpr ULONG CA_CONTAINERTITLE = 0x00000200;
inline constexpr ULONG CA_DETAILSVIEWTITLES = 0x00008000;
inline constexpr ULONG CA_ORDEREDTARGETEMPH = 0x00010000;

// FIELDINFO flData and flTitle.
inline constexpr ULONG CFA_LEFT = 0x00000001;
inline constexpr ULONG CFA_RIGHT = 0x00000002;
inline constexpr ULONG CFA_CENTER = 0x00000004;
inline constexpr ULONG CFA_TOP = 0x00000008;
inline constexpr ULONG CFA_VCENTER = 0x00000010;
inline constexpr ULONG CFA_BOTTOM = 0x00000020;
inline constexpr ULONG CFA_INVISIBLE = 0x00000040;
inline constexpr ULONG CFA_BITMAPORICON = 0x00000100;
inline constexpr ULONG CFA_SEPARATOR = 0x00000200;
inline constexpr ULONG CFA_HORZSEPARATOR = 0x00000400;
inline constexpr ULONG CFA_STRING = 0x00000800;
inline constexpr ULONG CFA_OWNER = 0x00001000;
inline constexpr ULONG CFA_FIREADONLY = 0x00008000;
inline constexpr ULONG CFA_FITITLEREADONLY = 0x00010000;
inline constexpr ULONG CFA_ULONG = 0x00020000;

// Where to insert and which record to query (as pointers where a record or
// column stands: (PRECORDCORE)CMA_END).
inline constexpr ULONG CMA_TOP = 0x0001;  // zOrder
inline constexpr ULONG CMA_BOTTOM = 0x0002;
inline constexpr ULONG CMA_FIRST = 0x0010;
inline constexpr ULONG CMA_LAST = 0x0020;
inline constexpr ULONG CMA_END = 0x0040;
inline constexpr ULONG CMA_PREV = 0x0080;
inline constexpr ULONG CMA_NEXT = 0x0100;
inline constexpr ULONG CMA_HORIZONTAL = 0x0200;
inline constexpr ULONG CMA_VERTICAL = 0x0400;
inline constexpr ULONG CMA_ICON = 0x0800;
inline constexpr ULONG CMA_TEXT = 0x1000;
inline constexpr ULONG CMA_PARTIAL = 0x2000;
inline constexpr ULONG CMA_COMPLETE = 0x4000;
// CM_QUERYRECORD in a tree: there is none here.
inline constexpr ULONG CMA_PARENT = 0x0001;
inline constexpr ULONG CMA_FIRSTCHILD = 0x0002;
inline constexpr ULONG CMA_LASTCHILD = 0x0004;
// CM_QUERYRECORD, CM_QUERYRECORDFROMRECT: the order searched.
inline constexpr ULONG CMA_ITEMORDER = 0x0001;
inline constexpr ULONG CMA_WINDOW = 0x0002;
inline constexpr ULONG CMA_WORKSPACE = 0x0004;
inline constexpr ULONG CMA_ZORDER = 0x0008;
// CM_INVALIDATERECORD.
inline constexpr ULONG CMA_REPOSITION = 0x0001;
inline constexpr ULONG CMA_NOREPOSITION = 0x0002;
inline constexpr ULONG CMA_TEXTCHANGED = 0x0004;
// CM_REMOVERECORD, CM_REMOVEDETAILFIELDINFO.
inline constexpr ULONG CMA_FREE = 0x0001;
inline constexpr ULONG CMA_INVALIDATE = 0x0002;
// CM_SETCNRINFO: the CNRINFO fields to take.
inline constexpr ULONG CMA_PSORTRECORD = 0x0001;
inline constexpr ULONG CMA_PFIELDINFOLAST = 0x0002;
inline constexpr ULONG CMA_PFIELDINFOOBJECT = 0x0004;
inline constexpr ULONG CMA_CNRTITLE = 0x0008;
inline constexpr ULONG CMA_FLWINDOWATTR = 0x0010;
inline constexpr ULONG CMA_PTLORIGIN = 0x0020;
inline constexpr ULONG CMA_DELTA = 0x0040;
inline constexpr ULONG CMA_SLBITMAPORICON = 0x0080;
inline constexpr ULONG CMA_LINESPACING = 0x0800;
inline constexpr ULONG CMA_XVERTSPLITBAR = 0x4000;

// Child windows of a container.
inline constexpr ULONG CID_LEFTDVWND = 0x7FF7;  // the detail view
inline constexpr ULONG CID_MLE = 0x7FFA;        // the edit window of an in-place edit
