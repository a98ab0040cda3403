/*
 * Derives an upper-case language code from the POSIX locale settings. DefaultLanguage finds the
 * deciding variable and passes its value to LanguageOfLocaleName, falling back to English when
 * that yields nothing.
 */
#include "nls/language.h"

#include <cstdlib>

namespace os2nls {
namespace {

constexpr std::string_view kPortableLanguage = "EN";

// Fixed ranges, so the process's C locale cannot let other characters through.
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// "C" and "POSIX" may carry a code set or modifier ("C.UTF-8").
bool IsPortableLocale(std::string_view name) {
    for (std::string_view base : {std::string_view("C"), std::string_view("POSIX")}) {
        if (name.substr(0, base.size()) != base) continue;
        if (name.size() == base.size() || name[base.size()] == '.' || name[base.size()] == '@') return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> LanguageOfLocaleName(std::string_view name) {
    // Must come first: "C" has one letter and "POSIX" five, so the length check below would refuse
    // both.
    if (IsPortableLocale(name)) return std::string(kPortableLanguage);
    size_t letters = 0;
    while (letters < name.size() && IsAsciiLetter(name[letters])) ++letters;
    if (letters < 2 || letters > 3) return std::nullopt;
    if (letters < name.size()) {
        char next = name[letters];
        if (next != '_' && next != '.' && next != '@') return std::nullopt;
    }
    std::string code;
    for (size_t i = 0; i < letters; ++i) code += AsciiUpper(name[i]);
    return code;
}

std::string DefaultLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        // The first non-empty variable decides even when malformed: LC_ALL "german" with LANG
        // "de_DE" gives "EN".
        return LanguageOfLocaleName(value).value_or(std::string(kPortableLanguage));
    }
    return std::string(kPortableLanguage);
}

}  // namespace os2nls
