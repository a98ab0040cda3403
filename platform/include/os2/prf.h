// Profiles: the binary OS/2 profile files ("RIPWELL.INI").
//
// Any number of handles on one file may be open at once on any threads;
// they share one copy of it, kept by the process between opens: an open
// reads the file again only when it has changed on disk since. A write is
// seen through every handle of the process when the call returns; it
// reaches the disk when its handle is closed (or when the process ends
// through exit() or a return from main with the handle still open),
// together with whatever else is pending for the file, in one write:
// whole, through a temporary file and a rename. A process that is killed,
// or ends through _exit(), loses what its open handles changed, and its
// file stays the whole profile it was. A write never overwrites what
// another process or program changed meanwhile: a file changed on disk is
// read again and the changes made again to what it holds; one that became
// damaged (or no regular file) is left alone and the close fails, with a
// line on standard error. Texts are 8-bit bytes, passed through
// unconverted; application and key names compare exactly. A handle that
// is not open gives FALSE, 0 or the default.
#pragma once

#include "os2/types.h"

// Always open; their files lie under $XDG_CONFIG_HOME/ripwell-os2
// ("OS2.INI" and "OS2SYS.INI"), and closing them fails. Having no close,
// a write through them is on disk when it returns TRUE.
constexpr HINI HINI_USERPROFILE = 0xFFFFFFFFu;
constexpr HINI HINI_SYSTEMPROFILE = 0xFFFFFFFEu;

// Opens (creating it when it does not exist) the profile of that OS/2
// path; a bare name is in the current directory. Returns 0 on failure
// (with a line on standard error), e.g. for a damaged file, which is left
// as it is, or for a FIFO, a device or a directory, which is not opened.
// A 0-byte file opens as an empty profile.
HINI PrfOpenProfile(HAB hab, PCSZ pszFileName);
// Writes what the handle changed, if anything. FALSE for a handle that is
// not open, and when the changes could not be written (a line on standard
// error says why): they are then taken back, the file stays as it was,
// and the handle is closed all the same.
BOOL PrfCloseProfile(HINI hini);
// Copies at most cchBufferMax - 1 bytes and a NUL; returns the bytes
// copied including the NUL. A stored value counts up to its first NUL (a
// binary one without NUL counts whole). A missing key, or a value of no
// bytes, copies pszDefault (a null default as the empty text). Null
// application or key: 0.
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                            ULONG cchBufferMax);
// The stored text read as a decimal number (leading blanks and a sign
// allowed, anything else 0); a missing key or a value of no bytes gives
// sDefault.
LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault);
// A missing key: FALSE with *pulReqLen 0. With a null key the value is the
// list of the application's key names, with a null application the list
// of application names: each name with its NUL, then one more NUL.
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen);
// Copies min(stored, *pulBuffLen) bytes and sets *pulBuffLen to that. TRUE
// only when the whole value fitted; FALSE for a missing key (*pulBuffLen
// 0, the buffer untouched) and for a buffer too small (what fits copied).
// Null application or key: the name lists as for PrfQueryProfileSize.
BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBuffLen);
// Stores cchDataLen bytes (at most 65535); FALSE, changing nothing, for a
// longer value or name. No data or a length of 0
// deletes the key, a null key the whole application; deleting the last
// key of an application removes the application.
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cchDataLen);
// Stores the text with its NUL. A null text deletes the key; a null key
// deletes the whole application.
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);
