// Unicode locale and code-page conversion calls (Uni*).
//
// Texts are UCS-2 (UniChar, 16 bits, no surrogate pairs). The process
// code page is ISO-8859-1 (OS/2 code page 819). Every call returns one of
// the ULS_* codes below; ULS_SUCCESS is 0. Objects are checked: a null,
// freed or foreign object gives ULS_BADOBJECT, never a crash. The calls
// may be made from any thread.
#pragma once

#include <cstddef>

#include "os2/types.h"

using UniChar = char16_t;
using LocaleItem = int;

struct UniLocaleObjectRec;  // opaque
struct UniUconvObjectRec;   // opaque
using LocaleObject = UniLocaleObjectRec*;
using UconvObject = UniUconvObjectRec*;

// Return codes.
enum : int {
    ULS_SUCCESS = 0,
    ULS_NOMEMORY = 13,
    ULS_INVALID = 14,     // a bad argument, an unknown locale, code page or item
    ULS_BADOBJECT = 15,   // not a live object of the right kind
    ULS_BUFFERFULL = 18,  // the result was cut to fit the buffer
};

// How UniCreateLocaleObject's locale_spec is given.
enum : int {
    UNI_TOKEN_POINTER = 1,       // a locale token: no token names a locale here (ULS_INVALID)
    UNI_MBS_STRING_POINTER = 2,  // a name as an 8-bit text
    UNI_UCS_STRING_POINTER = 3,  // a name as a UCS-2 text
};

// Locale item 103: the user's language as an upper-case ISO 639 code
// ("DE", "EN"; letters only). Every other item is ULS_INVALID.
constexpr LocaleItem LOCI_sLanguageCode = 103;

// An empty name (or a null pointer) is the user's default locale, taken
// from the environment as POSIX does: the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty; unset, "C", "POSIX" or a value that is
// no locale name count as "C". A named locale is "C", "POSIX" or a name
// that begins with a 2- or 3-letter language code, optionally followed by
// "_", "." or "@" and more ("de_DE.UTF-8"); any other name is ULS_INVALID.
int UniCreateLocaleObject(int locale_spec_type, const void* locale_spec, LocaleObject* locale_object);
int UniFreeLocaleObject(LocaleObject locale_object);
// *item receives a new UCS-2 text that the caller frees with UniFreeMem;
// it stays null on failure.
int UniQueryLocaleItem(LocaleObject locale_object, LocaleItem item, UniChar** item_text);
// Frees a text that a Uni* call returned; null is accepted.
int UniFreeMem(void* memory);

// An empty (or null) name is the process code page; "IBM-819" names it too.
// The system carries no other code page: any other name is ULS_INVALID.
int UniCreateUconvObject(const UniChar* code_page_name, UconvObject* uconv_object);
int UniFreeUconvObject(UconvObject uconv_object);
// Converts the NUL-terminated UCS-2 text to the object's code page: a
// character with no ISO-8859-1 form becomes '?'. Writes at most
// out_size - 1 characters and always a NUL (out_size 0 writes nothing);
// ULS_BUFFERFULL when the text was cut.
int UniStrFromUcs(UconvObject uconv_object, char* out, const UniChar* in, size_t out_size);
