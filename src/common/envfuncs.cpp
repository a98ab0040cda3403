/*
 * Resolves environment settings through fallbacks and tests the system version, keeping no state.
 */
#include "common/envfuncs.h"

#include <initializer_list>

#include "common/settings_keys.h"
#include "os2/dosproc.h"
#include "os2/runtime.h"

const char* EnvQueryTempDir() {
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        // Only null moves on to the next name.
        if (const char* value = Os2Getenv(name)) return value;
    }
    return nullptr;
}

const char* EnvHostNameOrDefault() {
    const char* value = Os2Getenv("HOSTNAME");
    return value ? value : DEFAULT_HOST_NAME;
}

const char* EnvUserNameOrDefault() {
    const char* value = Os2Getenv("USERNAME");
    return value ? value : DEFAULT_USER_NAME;
}

ULONG SysIsVersion4OrLater() {
    ULONG minor = 0;
    // Equal first and last index fill just one ULONG; failure counts as older.
    if (DosQuerySysInfo(QSV_VERSION_MINOR, QSV_VERSION_MINOR, &minor, sizeof minor) != NO_ERROR) return 0;
    return minor >= 40 ? 1 : 0;
}
