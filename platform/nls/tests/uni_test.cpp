// The Uni* calls as the language-library loader makes them, against the
// process environment.
#include "os2/uni.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A null field means the variable is unset, while "" means set but empty; the cases need both.
struct LocaleEnv {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* language;  // item 103
};

void SetOrUnset(const char* name, const char* value) {
    if (value == nullptr) {
        unsetenv(name);
    } else {
        setenv(name, value, 1);
    }
}

// Item 103 of the default locale, converted to the process code page the
// way the program does it.
std::string DefaultLanguageItem() {
    // An empty name asks for the default locale, which is what makes the result depend on the
    // environment. The same empty name picks the default code page for the converter.
    const UniChar empty[1] = {0};
    LocaleObject locale = nullptr;
    EXPECT_EQ(UniCreateLocaleObject(UNI_UCS_STRING_POINTER, empty, &locale), ULS_SUCCESS);
    UniChar* item = nullptr;
    EXPECT_EQ(UniQueryLocaleItem(locale, 103, &item), ULS_SUCCESS);
    UconvObject conv = nullptr;
    EXPECT_EQ(UniCreateUconvObject(empty, &conv), ULS_SUCCESS);
    char text[256];
    EXPECT_EQ(UniStrFromUcs(conv, text, item, sizeof text), ULS_SUCCESS);
    EXPECT_EQ(UniFreeUconvObject(conv), ULS_SUCCESS);
    // The item is separate memory with its own free call, apart from the locale it was read from.
    EXPECT_EQ(UniFreeMem(item), ULS_SUCCESS);
    EXPECT_EQ(UniFreeLocaleObject(locale), ULS_SUCCESS);
    return text;
}

TEST(UniLocale, LanguageItemFollowsThePosixLocale) {
    const LocaleEnv cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "DE"},
        {nullptr, nullptr, "fr", "FR"},
        {nullptr, nullptr, "sr_RS@latin", "SR"},
        {nullptr, nullptr, "fil_PH.UTF-8", "FIL"},
        {nullptr, nullptr, "C", "EN"},
        {nullptr, nullptr, "C.UTF-8", "EN"},
        {nullptr, nullptr, "POSIX", "EN"},
        {nullptr, nullptr, nullptr, "EN"},
        // Values that are no locale name must never give path characters.
        {nullptr, nullptr, "../x", "EN"},
        {nullptr, nullptr, "de/../../lib", "EN"},
        {nullptr, nullptr, "de:x", "EN"},
        {nullptr, nullptr, "german", "EN"},
        {nullptr, nullptr, "d", "EN"},
        // LC_ALL before LC_MESSAGES before LANG; empty values do not count.
        {"fr_FR.UTF-8", "it_IT", "de_DE", "FR"},
        {nullptr, "it_IT", "de_DE", "IT"},
        {"", "", "es_ES", "ES"},
        {"C", nullptr, "de_DE", "EN"},
    };
    // Sets or unsets the three variables in each round, so neither the previous case nor the
    // caller's environment can decide the result.
    for (const LocaleEnv& c : cases) {
        SetOrUnset("LC_ALL", c.lcAll);
        SetOrUnset("LC_MESSAGES", c.lcMessages);
        SetOrUnset("LANG", c.lang);
        EXPECT_EQ(DefaultLanguageItem(), c.language)
            << "LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)")
            << " LC_MESSAGES=" << (c.lcMessages ? c.lcMessages : "(unset)")
            << " LANG=" << (c.lang ? c.lang : "(unset)");
    }
}

// Unlike the default locale, where a malformed value falls back to "EN", a name passed explicitly
// must be refused if it is malformed.
TEST(UniLocale, NamedLocales) {
    struct Named {
        const char* name;
        int rc;
        const char* language;
    };
    const Named cases[] = {
        {"de_DE", ULS_SUCCESS, "DE"},
        {"POSIX", ULS_SUCCESS, "EN"},
        {"../x", ULS_INVALID, nullptr},
        {"german", ULS_INVALID, nullptr},
    };
    for (const Named& c : cases) {
        // Widening char by char is enough because the names are plain ASCII.
        std::u16string ucs(c.name, c.name + std::strlen(c.name));
        // The same name goes in as UTF-16 and as bytes, and both must give the same result.
        for (int type : {UNI_UCS_STRING_POINTER, UNI_MBS_STRING_POINTER}) {
            const void* localeName = type == UNI_UCS_STRING_POINTER ? static_cast<const void*>(ucs.c_str())
                                                                    : static_cast<const void*>(c.name);
            LocaleObject locale = nullptr;
            ASSERT_EQ(UniCreateLocaleObject(type, localeName, &locale), c.rc) << c.name << " type " << type;
            if (c.rc != ULS_SUCCESS) {
                // A failed create leaves no handle behind, so there is nothing to query or free.
                EXPECT_EQ(locale, nullptr);
                continue;
            }
            UniChar* item = nullptr;
            ASSERT_EQ(UniQueryLocaleItem(locale, LOCI_sLanguageCode, &item), ULS_SUCCESS);
            EXPECT_EQ(std::u16string(item), std::u16string(c.language, c.language + std::strlen(c.language)));
            UniFreeMem(item);
            UniFreeLocaleObject(locale);
        }
    }
    LocaleObject locale = nullptr;
    // Neither a token nor an unknown type number is accepted as a way to name a locale.
    EXPECT_EQ(UniCreateLocaleObject(UNI_TOKEN_POINTER, nullptr, &locale), ULS_INVALID);
    EXPECT_EQ(UniCreateLocaleObject(99, "de", &locale), ULS_INVALID);
}

TEST(UniLocale, UnknownItemsAndDeadObjectsAreRefused) {
    LocaleObject locale = nullptr;
    ASSERT_EQ(UniCreateLocaleObject(UNI_MBS_STRING_POINTER, "de_DE", &locale), ULS_SUCCESS);
    UniChar* item = reinterpret_cast<UniChar*>(&locale);  // sentinel: must be reset
    // An item number that is not supported fails and also clears the caller's pointer, so a caller
    // that ignores the result does not go on with an old address.
    EXPECT_EQ(UniQueryLocaleItem(locale, 102, &item), ULS_INVALID);
    EXPECT_EQ(item, nullptr);
    ASSERT_EQ(UniQueryLocaleItem(locale, 103, &item), ULS_SUCCESS);
    EXPECT_EQ(UniFreeMem(item), ULS_SUCCESS);
    // Freed and foreign pointers must be recognised by their address alone, without looking at the
    // memory behind them.
    EXPECT_EQ(UniFreeMem(item), ULS_BADOBJECT);
    char notOurs[4];
    EXPECT_EQ(UniFreeMem(notOurs), ULS_BADOBJECT);
    // Freeing null counts as success, whereas a null locale in a query below is a bad object.
    EXPECT_EQ(UniFreeMem(nullptr), ULS_SUCCESS);

    EXPECT_EQ(UniFreeLocaleObject(locale), ULS_SUCCESS);
    EXPECT_EQ(UniFreeLocaleObject(locale), ULS_BADOBJECT);
    EXPECT_EQ(UniQueryLocaleItem(locale, 103, &item), ULS_BADOBJECT);
    EXPECT_EQ(UniQueryLocaleItem(nullptr, 103, &item), ULS_BADOBJECT);

    UconvObject conv = nullptr;
    // Of the two named code pages tried, 819, which is Latin-1, is accepted and 850 is refused.
    EXPECT_EQ(UniCreateUconvObject(u"IBM-850", &conv), ULS_INVALID);
    ASSERT_EQ(UniCreateUconvObject(u"IBM-819", &conv), ULS_SUCCESS);
    EXPECT_EQ(UniFreeUconvObject(conv), ULS_SUCCESS);
    char out[8];
    // The converter was freed just above, so it is refused before the conversion.
    EXPECT_EQ(UniStrFromUcs(conv, out, u"x", sizeof out), ULS_BADOBJECT);
    EXPECT_EQ(UniFreeUconvObject(conv), ULS_BADOBJECT);
}

// The size counts bytes including the closing zero. "abcd" in 4 bytes therefore gives "abc" and
// ULS_BUFFERFULL, and a size of 1 leaves an empty string.
TEST(UniConversion, ToLatin1WithinTheBuffer) {
    struct Conversion {
        const UniChar* in;
        size_t outSize;
        int rc;
        const char* out;
    };
    // Characters up to U+00FF keep their value as one byte; those above, from U+0100 on, each
    // become a question mark and the call still succeeds.
    const Conversion cases[] = {
        {u"Bj\u00f6rk", 16, ULS_SUCCESS, "Bj\xf6rk"},
        {u"\u00ff\u0100", 16, ULS_SUCCESS, "\xff?"},
        {u"\u0416\u0443\u043a", 16, ULS_SUCCESS, "???"},
        {u"\u20ac 5", 16, ULS_SUCCESS, "? 5"},
        {u"", 16, ULS_SUCCESS, ""},
        {u"abc", 4, ULS_SUCCESS, "abc"},      // exact fit
        {u"abcd", 4, ULS_BUFFERFULL, "abc"},  // one too long
        {u"abcdef", 1, ULS_BUFFERFULL, ""},
    };
    UconvObject conv = nullptr;
    ASSERT_EQ(UniCreateUconvObject(u"", &conv), ULS_SUCCESS);
    for (const Conversion& c : cases) {
        char out[32];
        // Fills the array with a marker, so the byte just after the stated size shows any overrun.
        // The array's 32 bytes exceed the largest size used, 16, which keeps that check inside it.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(UniStrFromUcs(conv, out, c.in, c.outSize), c.rc) << c.out;
        EXPECT_STREQ(out, c.out);
        EXPECT_EQ(out[c.outSize], '#') << "wrote past the buffer for " << c.out;
    }
    char untouched = '#';
    // With size 0 there is no room even for the closing zero, so nothing may be written.
    EXPECT_EQ(UniStrFromUcs(conv, &untouched, u"a", 0), ULS_BUFFERFULL);
    EXPECT_EQ(untouched, '#');
    UniFreeUconvObject(conv);
}

}  // namespace
