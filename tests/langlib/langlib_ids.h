// The test language libraries and what they carry.
//
// XX.DLL is a language library as the program expects one: it exports
// "resInit" and carries string and message tables under the program's ids,
// but only for some of them, so a test can tell its texts from the
// program's own and see what a missing id gives. LANG=xx_XX (any codeset)
// names it. YY.DLL carries the same tables but does not export "resInit",
// so the program must free it and use its own tables (LANG=yy_YY).
//
// Both are built into TESTLANG_DIR (the build's testlang/ directory); point
// OS2_LIBPATH there. A test target links `testlang_ids` for this header and
// TESTLANG_DIR, and adds add_dependencies(<test> testlang testlang_noinit).
#pragma once

#include "os2/pmtemplates.h"
#include "os2/types.h"

inline constexpr const char* TestLangLibraryName = "XX.DLL";
inline constexpr const char* TestLangNoInitName = "YY.DLL";

#define TESTLANG_TEN "0123456789"
#define TESTLANG_HUNDRED                                                                                    \
    TESTLANG_TEN TESTLANG_TEN TESTLANG_TEN TESTLANG_TEN TESTLANG_TEN TESTLANG_TEN TESTLANG_TEN TESTLANG_TEN \
        TESTLANG_TEN TESTLANG_TEN

// Strings present. 3009 is present but empty, which counts as missing.
inline constexpr StringTableEntry TestLangStrings[] = {
    {3003, "XX ~File"}, {3004, "XX ~Settings"}, {3007, "XX ~Help"}, {3009, ""}, {3102, "XX Artist:"},
};
// Strings the library lacks on purpose.
inline constexpr ULONG TestLangMissingStrings[] = {3006, 3008, 3101};

// Messages present. 2015 is 300 characters long (a reader with a 256-byte
// buffer gets its first 255); 2019 holds printf conversions, which a reader
// must show literally and never use as a format.
inline constexpr MessageTableEntry TestLangMessages[] = {
    {301, "XX001: No disc"},
    {303, "XX003: Bad track"},
    {2001, "XX Error!!!"},
    {2013, "XX no message queue"},
    {2015, TESTLANG_HUNDRED TESTLANG_HUNDRED TESTLANG_HUNDRED},
    {2019, "XX %s%s%n%d copy"},
};
// Messages the library lacks on purpose.
inline constexpr ULONG TestLangMissingMessages[] = {302, 307, 2014, 2043};

inline constexpr ULONG TestLangLongMessage = 2015;
inline constexpr ULONG TestLangFormatMessage = 2019;
inline constexpr ULONG TestLangEmptyString = 3009;
