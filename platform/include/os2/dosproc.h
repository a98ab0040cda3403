// Kernel services of threads, time, memory and the system.
#pragma once

#include "os2/errors.h"
#include "os2/types.h"

// DosWaitThread options
enum : ULONG { DCWW_WAIT = 0, DCWW_NOWAIT = 1 };

// DosSetPriority scopes and classes
enum : ULONG { PRTYS_PROCESS = 0, PRTYS_PROCESSTREE = 1, PRTYS_THREAD = 2 };
enum : ULONG {
    PRTYC_NOCHANGE = 0,
    PRTYC_IDLETIME = 1,
    PRTYC_REGULAR = 2,
    PRTYC_TIMECRITICAL = 3,
    PRTYC_FOREGROUNDSERVER = 4,
};
// The delta moves a thread within its priority class, so it is signed.
enum : LONG { PRTYD_MINIMUM = -31, PRTYD_MAXIMUM = 31 };

// DosError flags
enum : ULONG {
    // Two independent bits, each with a zero name: DosError(0) disables hard-error popups and
    // leaves exception popups enabled. The zero names cannot be tested with a mask.
    FERR_DISABLEHARDERR = 0x0000,
    FERR_ENABLEHARDERR = 0x0001,
    FERR_ENABLEEXCEPTION = 0x0000,
    FERR_DISABLEEXCEPTION = 0x0002,
};

// DosQuerySysInfo indices (1-based)
enum : ULONG {
    // DosQuerySysInfo returns the range iStart to iLast as one ULONG per index: 11 to 13 needs 12
    // bytes.
    QSV_MAX_PATH_LENGTH = 1,
    QSV_MAX_TEXT_SESSIONS = 2,
    QSV_MAX_PM_SESSIONS = 3,
    QSV_MAX_VDM_SESSIONS = 4,
    QSV_BOOT_DRIVE = 5,
    QSV_DYN_PRI_VARIATION = 6,
    QSV_MAX_WAIT = 7,
    QSV_MIN_SLICE = 8,
    QSV_MAX_SLICE = 9,
    QSV_PAGE_SIZE = 10,
    QSV_VERSION_MAJOR = 11,
    QSV_VERSION_MINOR = 12,
    QSV_VERSION_REVISION = 13,
    QSV_MS_COUNT = 14,
    QSV_TIME_LOW = 15,
    QSV_TIME_HIGH = 16,
    QSV_TOTPHYSMEM = 17,
    QSV_TOTRESMEM = 18,
    QSV_TOTAVAILMEM = 19,
    QSV_MAXPRMEM = 20,
    QSV_MAXSHMEM = 21,
    QSV_TIMER_INTERVAL = 22,
    QSV_MAX_COMP_LENGTH = 23,
    // An alias of the last index, to be moved when one is added.
    QSV_MAX = QSV_MAX_COMP_LENGTH,
};

// DosAllocMem flags
enum : ULONG {
    // Flags are combined: read, write and commit together give 0x0013.
    PAG_READ = 0x0001,
    PAG_WRITE = 0x0002,
    PAG_EXECUTE = 0x0004,
    PAG_GUARD = 0x0008,
    PAG_COMMIT = 0x0010,
    OBJ_TILE = 0x0040,
};

#pragma pack(push, 1)
// Packed, the fields take 6 + 2 + 2 + 1 = 11 bytes; natural alignment would pad the record to 12.
struct DATETIME {
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR hundredths;
    UCHAR day;
    UCHAR month;
    USHORT year;
    // Five hours west of UTC is 300, one hour east is -60.
    SHORT timezone;  // minutes west of UTC (positive west of Greenwich)
    UCHAR weekday;   // 0 is Sunday
};
#pragma pack(pop)
static_assert(sizeof(DATETIME) == 11);
using PDATETIME = DATETIME*;

// The thread's and the process's information blocks, in the system's
// field order; pointers are pointer-sized on our build. The blocks belong
// to the system: the thread's lives as long as its thread, the process's
// as long as the process.
struct TIB2 {
    ULONG tib2_ultid;  // the thread's id
    ULONG tib2_ulpri;  // its priority: class in the high byte, level in the low
    ULONG tib2_version;
    USHORT tib2_usMCCount;
    USHORT tib2_fMCForceFlag;
};
using PTIB2 = TIB2*;
struct TIB {
    PVOID tib_pexchain;     // the exception handler chain: END_OF_CHAIN (-1), none
    PVOID tib_pstack;       // the lowest address of the thread's stack
    PVOID tib_pstacklimit;  // one past its highest address
    PTIB2 tib_ptib2;
    ULONG tib_version;
    ULONG tib_ordinal;  // the thread's id: the platform has no slots of its own
};
using PTIB = TIB*;
// Process types (pib_ultype).
enum : ULONG { PT_FULLSCREEN = 0, PT_REALMODE = 1, PT_WINDOWABLEVIO = 2, PT_PM = 3, PT_DETACHED = 4 };
struct PIB {
    ULONG pib_ulpid;   // the process's id
    ULONG pib_ulppid;  // its parent's
    ULONG pib_hmte;    // the executable's module handle: 0, it is no module DosLoadModule gave
    PCHAR pib_pchcmd;  // the program's path, NUL, its arguments separated by blanks, NUL, NUL
    PCHAR pib_pchenv;  // the environment as the process started: "NAME=value" each with its NUL, then NUL
    ULONG pib_flstatus;
    ULONG pib_ultype;  // PT_PM: the platform does not tell a program's kind
};
using PPIB = PIB*;

APIRET DosSleep(ULONG msec);
APIRET DosGetDateTime(PDATETIME pdt);
APIRET DosWaitThread(PTID ptid, ULONG option);
APIRET DosSetPriority(ULONG scope, ULONG ulClass, LONG delta, ULONG PorTid);
APIRET DosError(ULONG error);
APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);
APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag);
APIRET DosFreeMem(PVOID pb);
// Either pointer may be null when its block is not wanted.
APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);
// Whether process pid runs and has a thread tid: 0; a process that does
// not run, ERROR_INVALID_PROCID (303); a thread it has not,
// ERROR_INVALID_THREADID (309). Thread 1 is every running process's
// first; of another process no other thread can be told
// (ERROR_NOT_SUPPORTED, 50). A process that runs under another user runs
// all the same.
APIRET DosVerifyPidTid(PID pid, TID tid);
