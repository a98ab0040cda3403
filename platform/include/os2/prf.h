// Profiles: the binary OS/2 profile files ("RIPWELL.INI").
#pragma once

#include "os2/types.h"

constexpr HINI HINI_USERPROFILE = 0xFFFFFFFFu;
constexpr HINI HINI_SYSTEMPROFILE = 0xFFFFFFFEu;

// Opens (creating it when it does not exist) the profile of that OS/2
// path. Returns 0 on failure, e.g. for a damaged file, which is left as
// it is.
HINI PrfOpenProfile(HAB hab, PCSZ pszFileName);
BOOL PrfCloseProfile(HINI hini);
// Copies at most cchBufferMax - 1 bytes and a NUL; returns the bytes
// copied including the NUL. A missing key copies pszDefault.
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                            ULONG cchBufferMax);
LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault);
// A missing key: FALSE with *pulReqLen 0.
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);
BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBuffLen);
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cchDataLen);
// A null text deletes the key; a null key deletes the whole application.
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);
