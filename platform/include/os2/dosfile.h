// Kernel file services: files, directories, file information and
// extended attributes. Every path is an OS/2 path ("C:\dir\file"); the
// platform maps it to the Linux file system (see kernel/paths.h).
#pragma once

#include "os2/errors.h"
#include "os2/types.h"

// DosOpen: ulAction results
enum : ULONG { FILE_EXISTED = 1, FILE_CREATED = 2, FILE_TRUNCATED = 3 };

// DosOpen: open actions (fsOpenFlags)
enum : ULONG {
    OPEN_ACTION_FAIL_IF_EXISTS = 0x0000,
    OPEN_ACTION_OPEN_IF_EXISTS = 0x0001,
    OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002,
    OPEN_ACTION_FAIL_IF_NEW = 0x0000,
    OPEN_ACTION_CREATE_IF_NEW = 0x0010,
};

// DosOpen: open modes (fsOpenMode)
enum : ULONG {
    OPEN_ACCESS_READONLY = 0x0000,
    OPEN_ACCESS_WRITEONLY = 0x0001,
    OPEN_ACCESS_READWRITE = 0x0002,
    OPEN_SHARE_DENYREADWRITE = 0x0010,
    OPEN_SHARE_DENYWRITE = 0x0020,
    OPEN_SHARE_DENYREAD = 0x0030,
    OPEN_SHARE_DENYNONE = 0x0040,
    OPEN_FLAGS_NOINHERIT = 0x0080,
    OPEN_FLAGS_NO_LOCALITY = 0x0000,
    OPEN_FLAGS_SEQUENTIAL = 0x0100,
    OPEN_FLAGS_RANDOM = 0x0200,
    OPEN_FLAGS_RANDOMSEQUENTIAL = 0x0300,
    OPEN_FLAGS_NO_CACHE = 0x1000,
    OPEN_FLAGS_FAIL_ON_ERROR = 0x2000,
    OPEN_FLAGS_WRITE_THROUGH = 0x4000,
    OPEN_FLAGS_DASD = 0x8000,
};

// File attributes
enum : ULONG {
    FILE_NORMAL = 0x0000,
    FILE_READONLY = 0x0001,
    FILE_HIDDEN = 0x0002,
    FILE_SYSTEM = 0x0004,
    FILE_DIRECTORY = 0x0010,
    FILE_ARCHIVED = 0x0020,
};

// DosSetFilePtr methods
enum : ULONG { FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2 };

// DosCopy options
enum : ULONG { DCPY_EXISTING = 0x0001, DCPY_APPEND = 0x0002, DCPY_FAILEAS = 0x0004 };

// Information levels of DosQueryPathInfo / DosSetFileInfo
enum : ULONG {
    FIL_STANDARD = 1,
    FIL_QUERYEASIZE = 2,
    FIL_QUERYEASFROMLIST = 3,
};

// Extended-attribute value types
enum : USHORT {
    EAT_BINARY = 0xFFFE,
    EAT_ASCII = 0xFFFD,
    EAT_BITMAP = 0xFFFB,
    EAT_METAFILE = 0xFFFA,
    EAT_ICON = 0xFFF9,
    EAT_EA = 0xFFEE,
    EAT_MVMT = 0xFFDF,
    EAT_MVST = 0xFFDE,
    EAT_ASN1 = 0xFFDD,
};

#pragma pack(push, 1)
struct FDATE {
    USHORT day : 5;
    USHORT month : 4;
    USHORT year : 7;  // years since 1980
};
struct FTIME {
    USHORT twosecs : 5;
    USHORT minutes : 6;
    USHORT hours : 5;
};
static_assert(sizeof(FDATE) == 2 && sizeof(FTIME) == 2);

// Level 1 file information.
struct FILESTATUS3 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
};
static_assert(sizeof(FILESTATUS3) == 24);

// Level 2 file information: level 1 plus the size the file's EAs need
// as a FEA2LIST.
struct FILESTATUS4 {
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    ULONG cbList;
};
static_assert(sizeof(FILESTATUS4) == 28);

// One full extended attribute: name (cbName bytes and a NUL) then the
// value (cbValue bytes).
struct FEA2 {
    ULONG oNextEntryOffset;
    BYTE fEA;
    BYTE cbName;
    USHORT cbValue;
    char szName[1];
};
static_assert(sizeof(FEA2) == 9);

struct FEA2LIST {
    ULONG cbList;  // whole list, this field included
    FEA2 list[1];
};

// One attribute name to query.
struct GEA2 {
    ULONG oNextEntryOffset;
    BYTE cbName;
    char szName[1];
};
static_assert(sizeof(GEA2) == 6);

struct GEA2LIST {
    ULONG cbList;
    GEA2 list[1];
};
#pragma pack(pop)

// The request record of the EA calls. Pointer fields are pointer-sized on
// our build; the order is the system's.
struct EAOP2 {
    GEA2LIST* fpGEA2List;
    FEA2LIST* fpFEA2List;
    ULONG oError;
};
using PEAOP2 = EAOP2*;

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);
APIRET DosClose(HFILE hFile);
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
// A short count with NO_ERROR is not possible: a full disk gives
// ERROR_DISK_FULL with *pcbActual the bytes that did reach the file.
APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
APIRET DosResetBuffer(HFILE hFile);
APIRET DosDelete(PCSZ pszFile);
APIRET DosMove(PCSZ pszOld, PCSZ pszNew);
// Moves the file pszOld to the name pszNew, replacing a file of that name
// in one step: the name holds the old file until it holds the new one.
// OS/2 has no such call (its DosMove never replaces: 5). Only a file
// is moved (a directory: 5), onto a name that holds a file or nothing (a
// directory, FIFO, socket or device there: 5, and it stays), on the same
// drive and file system (17).
APIRET DosReplaceFile(PCSZ pszOld, PCSZ pszNew);
// Copies the regular file at pszSource into a regular file. A symbolic
// link at pszSource is never read through: 5.
APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG option);
APIRET DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2);
APIRET DosDeleteDir(PCSZ pszDir);
APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
APIRET DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf, ULONG flOptions);

// Directory searches: DosFindFirst lists the names in a directory that
// match the last part of pszFileSpec ("C:\dir\*.DLL": '*' any run of
// characters, '?' one, without regard to case; a trailing ".*" also takes
// names without a dot), in name order. Normal and read-only files are
// always found; hidden files (names from a dot), system files and
// directories only when flAttribute asks for them, and the MUST_HAVE_*
// bits keep only entries that have those attributes. A directory other
// than the root also holds "." and "..". Names that have no OS/2 form are
// left out.
using HDIR = LHANDLE;
using PHDIR = HDIR*;
inline constexpr HDIR HDIR_SYSTEM = 1;
inline constexpr HDIR HDIR_CREATE = 0xFFFFFFFFu;

inline constexpr ULONG MUST_HAVE_READONLY = ULONG(FILE_READONLY) << 8;
inline constexpr ULONG MUST_HAVE_HIDDEN = ULONG(FILE_HIDDEN) << 8;
inline constexpr ULONG MUST_HAVE_SYSTEM = ULONG(FILE_SYSTEM) << 8;
inline constexpr ULONG MUST_HAVE_DIRECTORY = ULONG(FILE_DIRECTORY) << 8;
inline constexpr ULONG MUST_HAVE_ARCHIVED = ULONG(FILE_ARCHIVED) << 8;

inline constexpr ULONG CCHMAXPATH = 260;
inline constexpr ULONG CCHMAXPATHCOMP = 256;

#pragma pack(push, 1)
// One entry of a search at level 1 (FIL_STANDARD). Entries follow one
// another in the caller's buffer, each starting on a 4-byte boundary at
// oNextEntryOffset from the one before (0 in the last), and take only
// their name's length and its NUL of achName.
struct FILEFINDBUF3 {
    ULONG oNextEntryOffset;
    FDATE fdateCreation;
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    ULONG cbFile;
    ULONG cbFileAlloc;
    ULONG attrFile;
    UCHAR cchName;
    CHAR achName[CCHMAXPATHCOMP];
};
static_assert(sizeof(FILEFINDBUF3) == 285);
#pragma pack(pop)
using PFILEFINDBUF3 = FILEFINDBUF3*;

// *phdir: HDIR_CREATE for a new handle (given back), HDIR_SYSTEM or a
// handle of an earlier search (which the new one replaces). *pcFileNames:
// the most entries wanted (at least 1), then the number given. Only level
// FIL_STANDARD. No entry: ERROR_NO_MORE_FILES (18) and no search is left
// open; a missing directory: ERROR_PATH_NOT_FOUND (3); a buffer too small
// for the first entry: ERROR_BUFFER_OVERFLOW (111).
APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel);
// The next entries of the search; ERROR_NO_MORE_FILES at its end (the
// handle stays open until DosFindClose).
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET DosFindClose(HDIR hDir);
