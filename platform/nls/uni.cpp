// The Uni* calls: locale objects over the POSIX locale, and the UCS-2 to
// process code page conversion.
#include "os2/uni.h"

#include <memory>
#include <new>
#include <string>

#include "nls/language.h"
#include "nls/live_objects.h"

struct UniLocaleObjectRec {
    std::string language;  // upper-case ISO 639 code, letters only
};

// The process code page, ISO-8859-1 (819), is the only one this system
// carries, so a conversion object holds no state.
struct UniUconvObjectRec {};

namespace {

using os2nls::LiveObjects;

LiveObjects<UniLocaleObjectRec>& Locales() {
    static LiveObjects<UniLocaleObjectRec> locales;
    return locales;
}

LiveObjects<UniUconvObjectRec>& Converters() {
    static LiveObjects<UniUconvObjectRec> converters;
    return converters;
}

// Texts handed to the caller, freed with UniFreeMem.
LiveObjects<std::u16string>& Texts() {
    static LiveObjects<std::u16string> texts;
    return texts;
}

constexpr char16_t kLatin1Last = 0xFF;

// A UCS-2 locale or code-page name as 8-bit text (null is the empty name).
// Names are ASCII; false for any other character.
bool NarrowName(const UniChar* name, std::string& out) {
    out.clear();
    for (; name != nullptr && *name != 0; ++name) {
        if (*name > 0x7F) return false;
        out += static_cast<char>(*name);
    }
    return true;
}

// Registers a new object and gives the caller its handle: the object's
// address, or what handleOf names inside it (a text's first character).
template <class T, class Handle, class HandleOf>
int Publish(LiveObjects<T>& registry, T value, Handle* handle, HandleOf handleOf) {
    try {
        auto object = std::make_shared<T>(std::move(value));
        *handle = handleOf(*object);
        registry.Add(std::move(object), *handle);
    } catch (const std::bad_alloc&) {
        return ULS_NOMEMORY;
    }
    return ULS_SUCCESS;
}

template <class T>
T* AddressOf(T& object) {
    return &object;
}

}  // namespace

int UniCreateLocaleObject(int locale_spec_type, const void* locale_spec, LocaleObject* locale_object) {
    if (locale_object == nullptr) return ULS_INVALID;
    *locale_object = nullptr;

    std::string name;
    switch (locale_spec_type) {
        case UNI_UCS_STRING_POINTER:
            if (!NarrowName(static_cast<const UniChar*>(locale_spec), name)) return ULS_INVALID;
            break;
        case UNI_MBS_STRING_POINTER:
            if (locale_spec != nullptr) name = static_cast<const char*>(locale_spec);
            break;
        default:  // UNI_TOKEN_POINTER too: no token names a locale on this system
            return ULS_INVALID;
    }

    std::string language;
    if (name.empty()) {
        language = os2nls::DefaultLanguage();
    } else {
        auto named = os2nls::LanguageOfLocaleName(name);
        if (!named) return ULS_INVALID;
        language = *named;
    }
    return Publish(Locales(), UniLocaleObjectRec{std::move(language)}, locale_object,
                   AddressOf<UniLocaleObjectRec>);
}

int UniFreeLocaleObject(LocaleObject locale_object) {
    return Locales().Remove(locale_object) ? ULS_SUCCESS : ULS_BADOBJECT;
}

int UniQueryLocaleItem(LocaleObject locale_object, LocaleItem item, UniChar** item_text) {
    if (item_text == nullptr) return ULS_INVALID;
    *item_text = nullptr;
    auto locale = Locales().Find(locale_object);
    if (!locale) return ULS_BADOBJECT;
    if (item != LOCI_sLanguageCode) return ULS_INVALID;
    std::u16string text(locale->language.begin(), locale->language.end());
    return Publish(Texts(), std::move(text), item_text, [](std::u16string& t) { return t.data(); });
}

int UniFreeMem(void* memory) {
    if (memory == nullptr) return ULS_SUCCESS;
    return Texts().Remove(memory) ? ULS_SUCCESS : ULS_BADOBJECT;
}

int UniCreateUconvObject(const UniChar* code_page_name, UconvObject* uconv_object) {
    if (uconv_object == nullptr) return ULS_INVALID;
    *uconv_object = nullptr;
    std::string name;
    if (!NarrowName(code_page_name, name)) return ULS_INVALID;
    if (!name.empty() && name != "IBM-819") return ULS_INVALID;
    return Publish(Converters(), UniUconvObjectRec{}, uconv_object, AddressOf<UniUconvObjectRec>);
}

int UniFreeUconvObject(UconvObject uconv_object) {
    return Converters().Remove(uconv_object) ? ULS_SUCCESS : ULS_BADOBJECT;
}

int UniStrFromUcs(UconvObject uconv_object, char* out, const UniChar* in, size_t out_size) {
    if (!Converters().Find(uconv_object)) return ULS_BADOBJECT;
    if (out == nullptr || in == nullptr) return ULS_INVALID;
    if (out_size == 0) return ULS_BUFFERFULL;
    size_t n = 0;
    for (; in[n] != 0; ++n) {
        if (n == out_size - 1) {
            out[n] = '\0';
            return ULS_BUFFERFULL;
        }
        out[n] = in[n] <= kLatin1Last ? static_cast<char>(in[n]) : '?';
    }
    out[n] = '\0';
    return ULS_SUCCESS;
}
