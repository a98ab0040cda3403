// One text-valued extended attribute per call (EAT_ASCII), as the CDDB
// cache keeps the category on each cache file.
#pragma once

#include "os2/types.h"

// Reads the EAT_ASCII attribute name of the file at path into buffer
// (which may be none). *length holds the buffer size and receives the
// space the text needs with its NUL. Results: 0; 87 bad arguments;
// 8 no memory; 254 the attribute is missing or empty; 13 it is no
// EAT_ASCII text (or is malformed); 111 the buffer is too small;
// otherwise the platform's code. A file without any attribute gives 0
// and the length 0.
APIRET EaReadAscii(const char* path, const char* name, char* buffer, ULONG* length);
// Sets the attribute on an open file to text as EAT_ASCII; the empty text
// removes it. Results: 0, 87, 8 or the platform's code.
APIRET EaWriteAscii(HFILE file, const char* name, const char* text);
