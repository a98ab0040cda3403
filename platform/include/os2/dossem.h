// Event semaphores. A named one ("\SEM32\...") is system-wide for the
// user and is freed when the process that created it ends, however it ends.
#pragma once

#include "os2/errors.h"
#include "os2/types.h"

enum : ULONG { DC_SEM_SHARED = 0x01 };
enum : ULONG { SEM_INDEFINITE_WAIT = 0xFFFFFFFFu, SEM_IMMEDIATE_RETURN = 0 };

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState);
APIRET DosOpenEventSem(PCSZ pszName, PHEV phev);
APIRET DosCloseEventSem(HEV hev);
APIRET DosPostEventSem(HEV hev);
APIRET DosResetEventSem(HEV hev, PULONG pulPostCt);
APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout);
APIRET DosQueryEventSem(HEV hev, PULONG pulPostCt);
