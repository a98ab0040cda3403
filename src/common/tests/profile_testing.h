// The program's profile (RIPWELL.INI in the current directory) as the
// program's tests set and read it, through the program's own profile calls.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/ini.h"
#include "common/settings_keys.h"

namespace profiletest {

// A number in the four bytes the program stores.
inline void SetNumber(const char* app, const char* key, LONG value) {
    HINI hini = IniOpen(INI_FILE_NAME);
    ASSERT_NE(hini, 0u);
    EXPECT_TRUE(IniWrite(hini, app, key, &value, sizeof value));
    IniClose(hini);
}
inline void SetNumber(const SettingKey& k, LONG value) {
    SetNumber(k.app, k.key, value);
}
// A text with its NUL, as the pages store them.
inline void SetText(const SettingKey& k, const std::string& text) {
    HINI hini = IniOpen(INI_FILE_NAME);
    ASSERT_NE(hini, 0u);
    EXPECT_TRUE(IniWrite(hini, k.app, k.key, text.c_str(), ULONG(text.size() + 1)));
    IniClose(hini);
}
// A profile string, as the main window stores "Format" and "Bitrate".
inline void SetString(const SettingKey& k, const std::string& text) {
    HINI hini = IniOpen(INI_FILE_NAME);
    ASSERT_NE(hini, 0u);
    EXPECT_TRUE(IniWrite(hini, k.app, k.key, text.c_str(), 0));
    IniClose(hini);
}
// The key gone, as in a profile that never had it.
inline void RemoveKey(const SettingKey& k) {
    HINI hini = IniOpen(INI_FILE_NAME);
    ASSERT_NE(hini, 0u);
    EXPECT_TRUE(IniWrite(hini, k.app, k.key, nullptr, 0));
    IniClose(hini);
}
// A stored number; none when missing or of another size.
inline std::optional<LONG> Number(const char* app, const char* key) {
    HINI hini = IniOpen(INI_FILE_NAME);
    LONG value = 0;
    LONG got = IniRead(hini, app, key, &value, sizeof value, FALSE);
    IniClose(hini);
    if (got != sizeof value) return std::nullopt;
    return value;
}
inline std::optional<LONG> Number(const SettingKey& k) {
    return Number(k.app, k.key);
}
inline std::string Text(const SettingKey& k) {
    HINI hini = IniOpen(INI_FILE_NAME);
    char value[300] = "";
    IniRead(hini, k.app, k.key, value, sizeof value, TRUE);
    IniClose(hini);
    return value;
}

}  // namespace profiletest
