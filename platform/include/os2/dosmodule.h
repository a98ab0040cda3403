// Dynamic modules. A module is an ELF shared object; a bare name is found
// along OS2_LIBPATH (default: the executable's directory). Loads are
// counted: a module stays loaded until every load is freed.
#pragma once

#include "os2/errors.h"
#include "os2/types.h"

// pszFailName receives the name that could not be loaded (cbFailName bytes).
APIRET DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod);
APIRET DosFreeModule(HMODULE hmod);
// By name when ordinal is 0.
APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn);
APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch);
