// Basic types of the OS/2 programming model as the program uses them.
//
// Widths follow the 32-bit system the program was written for: ULONG and
// LONG are 32 bits even on our 64-bit build, handles are 32-bit, and only
// MPARAM/MRESULT (which carry heap pointers between threads) are
// pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using UCHAR = uint8_t;
using CHAR = char;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = uint32_t;  // 32-bit truth value; TRUE is 1
using BOOL32 = uint32_t;
using APIRET = ULONG;  // OS/2 return code, 0 is success

using PBYTE = BYTE*;
using PUCHAR = UCHAR*;
using PCHAR = char*;
using PSZ = char*;
using PCSZ = const char*;
using PVOID = void*;
using PPVOID = void**;
using PUSHORT = USHORT*;
using PULONG = ULONG*;
using PLONG = LONG*;
using PBOOL = BOOL*;

using LHANDLE = uint32_t;
using HFILE = LHANDLE;
using HMODULE = LHANDLE;
using HEV = LHANDLE;
using HMTX = LHANDLE;
using TID = ULONG;
using PID = ULONG;
using PHFILE = HFILE*;
using PHMODULE = HMODULE*;
using PHEV = HEV*;
using PTID = TID*;

// Presentation Manager handles (32-bit, like every handle of the system).
using HAB = LHANDLE;
using HMQ = LHANDLE;
using HWND = LHANDLE;
using HPS = LHANDLE;
using HINI = LHANDLE;
using HPOINTER = LHANDLE;
using HBITMAP = LHANDLE;
using HSTR = LHANDLE;
using PHWND = HWND*;

// Message parameters and results carry pointers (heap blocks are posted).
using MPARAM = void*;
using MRESULT = void*;

using PFN = int (*)();  // a procedure address; cast to the real type before a call

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULLHANDLE
#define NULLHANDLE 0u
#endif

// Packed-record helper: the records that cross a byte boundary are
// declared between these.
#define OS2_PACKED __attribute__((packed))
