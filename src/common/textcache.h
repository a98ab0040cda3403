// The language text cache: menu texts, field labels, result-code texts
// and start-up box texts, fetched by id from the language library when
// one is loaded, else from the program's own string and message tables.
//
// String and message ids share one id space: the first text cached under
// an id answers every later request of it. Returned texts belong to the
// cache and live as long as it (for the program: the process).
#pragma once

#include "os2/types.h"

// Longest text the cache holds, without its NUL.
inline constexpr ULONG TEXTCACHE_TEXT_MAX = 255;

struct TextCacheEntry {
    ULONG id;
    char* text;  // heap copy owned by the entry
    TextCacheEntry* next;
};

struct TextCache {
    HMODULE module;  // the language library, 0: the program's own tables
    TextCacheEntry* head;
};

// The process's one cache, created first thing by main and never destroyed.
extern TextCache* TextCacheInstance;

// The text given for an id that has none.
inline constexpr char TEXTCACHE_NULL_TEXT[] = "<null>";

// A new cache over NlsLoadLanguageModule's library, or none without memory.
TextCache* MsgTableCreate();
// The text of id from the string table (isString set) or the message
// table; "<null>" when it is missing or empty (not cached, so a later call
// tries again); none when no cache is given.
const char* MsgTableGet(TextCache* cache, ULONG id, BOOL isString);
// The cached text of id, or none.
const char* MsgTableFind(TextCache* cache, ULONG id);
// Appends a heap copy of text under id and returns the copy (none when
// memory runs out).
const char* MsgTableAdd(TextCache* cache, ULONG id, const char* text);
// Frees the language library and every entry; the record itself stays.
// 1 when no cache is given, else 0.
ULONG MsgTableDestroy(TextCache* cache);
// The language library named by the locale ("<item 103>.DLL"), loaded by
// bare name and kept only when it exports "resInit"; else 0.
HMODULE NlsLoadLanguageModule();
