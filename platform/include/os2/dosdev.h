// Device requests and file-system attachment queries.
#pragma once

#include "os2/errors.h"
#include "os2/types.h"

// Handle for category 08h requests addressed by drive unit, without an open.
constexpr HFILE HFILE_BY_UNIT = 0xFFFFFFFFu;

// DosQueryFSAttach
enum : ULONG { FSAIL_QUERYNAME = 1, FSAIL_DEVNUMBER = 2, FSAIL_DRVNUMBER = 3 };
enum : USHORT { FSAT_CHARDEV = 1, FSAT_PSEUDODEV = 2, FSAT_LOCALDRV = 3, FSAT_REMOTEDRV = 4 };

#pragma pack(push, 1)
// The answer of DosQueryFSAttach: three names follow back to back, each
// with its NUL (device name, FSD name, FSD data).
struct FSQBUFFER2 {
    USHORT iType;
    USHORT cbName;
    USHORT cbFSDName;
    USHORT cbFSAData;
    UCHAR szName[1];
    UCHAR szFSDName[1];
    UCHAR rgFSAData[1];
};
#pragma pack(pop)
static_assert(sizeof(FSQBUFFER2) == 11);
using PFSQBUFFER2 = FSQBUFFER2*;

APIRET DosDevIOCtl(HFILE hDevice, ULONG category, ULONG function, PVOID pParams, ULONG cbParmLenMax,
                   PULONG pcbParmLen, PVOID pData, ULONG cbDataLenMax, PULONG pcbDataLen);
APIRET DosQueryFSAttach(PCSZ pszDeviceName, ULONG ulOrdinal, ULONG ulFSAInfoLevel, PFSQBUFFER2 pfsqb,
                        PULONG pcbBuffLength);
