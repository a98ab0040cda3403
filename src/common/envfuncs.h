// Environment defaults and the system version.
#pragma once

#include "os2/types.h"

// "TEMP", else "TMP", else "TMPDIR", else none.
const char* EnvQueryTempDir();
// "HOSTNAME", else the placeholder host name.
const char* EnvHostNameOrDefault();
// "USERNAME", else "anonymous".
const char* EnvUserNameOrDefault();
// 1 when the system's minor version number is 40 or more.
ULONG SysIsVersion4OrLater();
