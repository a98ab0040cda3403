// The language of a POSIX locale name, as an upper-case ISO 639 code.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os2nls {

// "de_DE.UTF-8" -> "DE", "fil_PH" -> "FIL", "C", "C.UTF-8" and "POSIX"
// -> "EN"; anything else (no 2- or 3-letter code in front, as in "../x",
// "german" or "") -> nullopt. The result holds letters only.
std::optional<std::string> LanguageOfLocaleName(std::string_view name);

// The language of the user's default locale: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty decides, as in POSIX; a
// value that is no locale name counts as "C".
std::string DefaultLanguage();

}  // namespace os2nls
