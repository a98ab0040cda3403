/*
 * Turns catalogue records into IniRead and IniWrite calls; for numbers, SettingStored checks the
 * size, SettingFind adds the range and SettingNumber the default.
 */
#include "common/settings_access.h"

#include <cstring>

#include "common/ini.h"

BOOL SettingStored(HINI hini, const SettingKey& key, LONG* value) {
    LONG stored = 0;
    if (IniRead(hini, key.app, key.key, &stored, sizeof stored, FALSE) != sizeof stored) return FALSE;
    *value = stored;
    return TRUE;
}

BOOL SettingFind(HINI hini, const SettingKey& key, LONG* value) {
    LONG stored = 0;
    // A stored CDDB port of 70000 exceeds 65535 and fails here, so SettingNumber returns 8880.
    if (!SettingStored(hini, key, &stored) || !SettingWithin(key, stored)) return FALSE;
    *value = stored;
    return TRUE;
}

LONG SettingNumber(HINI hini, const SettingKey& key) {
    LONG value = 0;
    return SettingFind(hini, key, &value) ? value : SettingReaderDefault(key);
}

BOOL SettingWriteNumber(HINI hini, const SettingKey& key, LONG value) {
    // No range check happens here; SettingFind applies it on reading.
    return IniWrite(hini, key.app, key.key, &value, sizeof value);
}

LONG SettingReadText(HINI hini, const SettingKey& key, char* buffer, ULONG size) {
    return IniRead(hini, key.app, key.key, buffer, size, TRUE);
}

BOOL SettingWriteText(HINI hini, const SettingKey& key, const char* text) {
    if (key.form == SETTING_STRING) return IniWrite(hini, key.app, key.key, text, 0);
    // Counting the NUL keeps the length above 0, which IniWrite would take as a profile string,
    // deleting the key for empty text.
    return IniWrite(hini, key.app, key.key, text, ULONG(std::strlen(text) + 1));
}
