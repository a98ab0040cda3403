/*
 * Finds texts by id in a linked list and, on a miss, loads them from a language library or from
 * the program's own tables. MsgTableCreate settles the source once: the locale item is converted,
 * cut, checked as a bare name and loaded. MsgTableGet asks MsgTableFind first, then loads into a
 * stack buffer and has MsgTableAdd make the heap copy that callers receive. MsgTableDestroy ends
 * the life of those copies. The list has no lock of its own, so threads sharing a cache must take
 * turns.
 */
#include "common/textcache.h"

#include <cstdlib>
#include <cstring>

#include "os2/dosmodule.h"
#include "os2/pmres.h"
#include "os2/pmwin.h"
#include "os2/uni.h"

TextCache* TextCacheInstance = nullptr;

namespace {

// Locale item 103 names the language library.
constexpr LocaleItem NLS_LANGUAGE_ITEM = LOCI_sLanguageCode;
constexpr ULONG NLS_NAME_SIZE = 256;
constexpr char NLS_LIBRARY_SUFFIX[] = ".DLL";

// The item comes from the user's environment and becomes a module name,
// so it may name a file only: no path, no drive, no parent directory.
bool NlsIsBareName(const char* name) {
    if (*name == '\0') return false;
    if (std::strpbrk(name, "\\/:") != nullptr) return false;
    return std::strstr(name, "..") == nullptr;
}

// Converts item 103 of the default locale to the process code page into
// name (NLS_NAME_SIZE bytes). false when any step fails.
bool NlsQueryLanguageName(char* name) {
    UniChar emptyName[1] = {0};
    LocaleObject locale = nullptr;
    if (UniCreateLocaleObject(UNI_UCS_STRING_POINTER, emptyName, &locale) != ULS_SUCCESS) return false;
    UniChar* item = nullptr;
    bool ok = UniQueryLocaleItem(locale, NLS_LANGUAGE_ITEM, &item) == ULS_SUCCESS && item != nullptr;
    if (ok) {
        UconvObject conv = nullptr;
        ok = UniCreateUconvObject(emptyName, &conv) == ULS_SUCCESS;
        if (ok) {
            std::memset(name, 0, NLS_NAME_SIZE);
            // a longer item is cut below anyway
            int rc = UniStrFromUcs(conv, name, item, NLS_NAME_SIZE);
            // A full buffer counts as success, since NlsLoadLanguageModule cuts the name and so
            // also ends a text that filled all 256 bytes.
            ok = rc == ULS_SUCCESS || rc == ULS_BUFFERFULL;
            UniFreeUconvObject(conv);
        }
        UniFreeMem(item);
    }
    UniFreeLocaleObject(locale);
    return ok;
}

}  // namespace

HMODULE NlsLoadLanguageModule() {
    char name[NLS_NAME_SIZE];
    if (!NlsQueryLanguageName(name)) return 0;
    // The suffix takes 5 bytes with its NUL, so the NUL goes to index 256 - 5 = 251 and at most
    // 251 characters remain. The cut must come before the check and strcat, which both read up to
    // the NUL.
    name[NLS_NAME_SIZE - sizeof NLS_LIBRARY_SUFFIX] = '\0';  // room for ".DLL" and the NUL
    if (!NlsIsBareName(name)) return 0;
    std::strcat(name, NLS_LIBRARY_SUFFIX);

    HMODULE module = 0;
    if (DosLoadModule(nullptr, 0, name, &module) != NO_ERROR) return 0;
    PFN entry = nullptr;
    if (DosQueryProcAddr(module, 0, "resInit", &entry) != NO_ERROR || entry == nullptr) {
        DosFreeModule(module);
        return 0;
    }
    return module;
}

TextCache* MsgTableCreate() {
    TextCache* cache = static_cast<TextCache*>(std::calloc(1, sizeof(TextCache)));
    if (cache == nullptr) return nullptr;
    cache->module = NlsLoadLanguageModule();
    cache->head = nullptr;
    return cache;
}

const char* MsgTableFind(TextCache* cache, ULONG id) {
    if (cache == nullptr) return nullptr;
    for (TextCacheEntry* e = cache->head; e != nullptr; e = e->next) {
        if (e->id == id) return e->text;
    }
    return nullptr;
}

const char* MsgTableAdd(TextCache* cache, ULONG id, const char* text) {
    if (cache == nullptr || text == nullptr) return nullptr;
    TextCacheEntry* entry = static_cast<TextCacheEntry*>(std::malloc(sizeof(TextCacheEntry)));
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    if (entry == nullptr || copy == nullptr) {
        // One of the two allocations may have succeeded; free ignores the null one.
        std::free(entry);
        std::free(copy);
        return nullptr;
    }
    std::strcpy(copy, text);
    entry->id = id;
    entry->text = copy;
    entry->next = nullptr;
    // tail is the link to fill, at first head itself, so an empty list needs no special case. Ids
    // are not compared here: a second entry under one id lands behind the first, which
    // MsgTableFind goes on returning.
    TextCacheEntry** tail = &cache->head;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = entry;
    return copy;
}

const char* MsgTableGet(TextCache* cache, ULONG id, BOOL isString) {
    if (cache == nullptr) return nullptr;
    if (const char* cached = MsgTableFind(cache, id)) return cached;
    char buffer[TEXTCACHE_TEXT_MAX + 1];
    // The results of the load calls are not looked at. With the buffer zeroed, a load that writes
    // nothing leaves an empty text, which becomes "<null>" below.
    std::memset(buffer, 0, sizeof buffer);
    HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
    if (isString) {
        WinLoadString(hab, cache->module, id, sizeof buffer, buffer);
    } else {
        WinLoadMessage(hab, cache->module, id, sizeof buffer, buffer);
    }
    buffer[TEXTCACHE_TEXT_MAX] = '\0';
    if (buffer[0] == '\0') return TEXTCACHE_NULL_TEXT;
    // Without memory for an entry the text cannot outlive this call.
    const char* copy = MsgTableAdd(cache, id, buffer);
    return copy ? copy : TEXTCACHE_NULL_TEXT;
}

ULONG MsgTableDestroy(TextCache* cache) {
    if (cache == nullptr) return 1;
    if (cache->module != 0) {
        DosFreeModule(cache->module);
        cache->module = 0;
    }
    TextCacheEntry* e = cache->head;
    while (e != nullptr) {
        // The link must be read before its entry is freed.
        TextCacheEntry* next = e->next;
        std::free(e->text);
        std::free(e);
        e = next;
    }
    cache->head = nullptr;
    return 0;
}
