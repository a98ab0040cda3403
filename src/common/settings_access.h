// Reading and writing the keys of the catalogue (settings_keys.h): every
// setting of the program goes through these calls, so a key's storage
// form, its range and its defaults are applied in one place.
//
// A handle of 0 finds every number missing and every text empty, and
// writes nothing (ini.h).
#pragma once

#include "common/settings_keys.h"

// Numbers. A number is stored when exactly its four bytes are: a text or
// a value of another size under the key counts as missing.

// Whether value is one the program stores for the key.
constexpr bool SettingWithin(const SettingKey& key, LONG value) {
    return value >= key.min && value <= key.max;
}
// What the program's readers other than the pages take for a missing
// number.
constexpr LONG SettingReaderDefault(const SettingKey& key) {
    return key.readerDefault.value_or(key.numDefault);
}
// TRUE with *value when a number is stored, whatever it is (*value is
// untouched otherwise). For the few readers that tell a stored value the
// program never writes from a missing one.
BOOL SettingStored(HINI hini, const SettingKey& key, LONG* value);
// TRUE with *value when a number is stored and within the key's range.
BOOL SettingFind(HINI hini, const SettingKey& key, LONG* value);
// The stored number within the key's range, else the reader's default.
LONG SettingNumber(HINI hini, const SettingKey& key);
BOOL SettingWriteNumber(HINI hini, const SettingKey& key, LONG value);

// Texts. A text is read into a buffer of size bytes (the NUL counted): a
// longer stored text is cut at size - 1 characters. The length read comes
// back, 0 when the text is missing or empty (buffer then holds the empty
// text) and -1 when the profile cannot be queried.
LONG SettingReadText(HINI hini, const SettingKey& key, char* buffer, ULONG size);
template <ULONG N>
LONG SettingReadText(HINI hini, const SettingKey& key, char (&buffer)[N]) {
    return SettingReadText(hini, key, buffer, N);
}
// Stores text in the key's form: a text with its NUL (the empty text as
// the NUL alone), or a profile string (the empty text deletes the key).
BOOL SettingWriteText(HINI hini, const SettingKey& key, const char* text);
