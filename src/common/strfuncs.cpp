/*
 * Escapes, decodes and tidies NUL-terminated texts without allocating memory. The two encoders
 * write to a caller's buffer and test before each piece that it still fits with the NUL, so a
 * shortened result ends on a whole piece. Decoding, comment stripping and trimming rewrite the
 * caller's text in place, which works because the result is never longer than the input. A blank
 * travels as "+" and a real "+" as %2B, so StrUrlDecode can tell them apart.
 */
#include "common/strfuncs.h"

#include <cstring>

namespace {

// The reserved characters that are always escaped.
bool StrIsReserved(unsigned char c) {
    static const char reserved[] = "!\"#$%&'(),:;<=>?{\\}~+";
    // strchr also finds the terminating NUL, so a zero byte has to be ruled out first.
    return c != 0 && std::strchr(reserved, c) != nullptr;
}

// Control bytes, DEL and 8-bit bytes are escaped as well, so that nothing
// taken from the profile or a query can split an HTTP request line.
bool StrNeedsEscape(unsigned char c) {
    return StrIsReserved(c) || c < 0x21 || c >= 0x7F;
}

// Gives -1 for anything else, the NUL included, which is how StrUrlDecode notices a text that ends
// inside an escape.
int StrHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

ULONG StrUrlEncode(const char* text, char* dest, ULONG size) {
    static const char hex[] = "0123456789ABCDEF";
    if (dest == nullptr || size == 0) return 0;
    if (text == nullptr || *text == '\0') {
        dest[0] = '\0';
        return 0;
    }
    ULONG count = 0;
    // Read as unsigned so that both halves of an 8-bit byte index the hex table from 0 to 15: 0xE4
    // becomes %E4.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (count + 1 >= size) {
            dest[count] = '\0';
            return 0;
        }
        // A blank is below 0x21 as well, so it must be caught before the escape test or it would
        // come out as %20.
        if (*p == ' ') {
            dest[count++] = '+';
        } else if (StrNeedsEscape(*p)) {
            if (count + 4 >= size) {
                dest[count] = '\0';
                return 0;
            }
            dest[count++] = '%';
            dest[count++] = hex[*p >> 4];
            dest[count++] = hex[*p & 0x0F];
        } else {
            dest[count++] = static_cast<char>(*p);
        }
    }
    dest[count] = '\0';
    return count;
}

ULONG StrUrlDecode(char* text) {
    if (text == nullptr) return 0;
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in == '+') {
            *out++ = ' ';
        } else if (*in == '%') {
            int hi = StrHexValue(in[1]);
            // in[2] is read only after in[1] proved to be a digit, so a text ending in "%" is not
            // read past its NUL.
            int lo = hi < 0 ? -1 : StrHexValue(in[2]);
            if (lo < 0) return 0;
            *out++ = static_cast<char>(hi * 16 + lo);
            in += 2;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
    return static_cast<ULONG>(out - text);
}

ULONG StrHtmlEscape(const char* text, char* dest, ULONG size) {
    if (dest == nullptr || size == 0) return 1;
    dest[0] = '\0';
    if (text == nullptr) return 0;
    ULONG count = 0;
    for (const char* p = text; *p; ++p) {
        char one[2] = {*p, '\0'};
        const char* piece = one;
        if (*p == '>')
            piece = "&gt;";
        else if (*p == '<')
            piece = "&lt;";
        else if (*p == '"')
            piece = "&quot;";
        ULONG len = static_cast<ULONG>(std::strlen(piece));
        // With size 5, "a<" gives "a" and 1: the entity would need 1 + 4 characters and the NUL,
        // six bytes.
        if (count + len >= size) {
            dest[count] = '\0';
            return 1;
        }
        std::memcpy(dest + count, piece, len);
        count += len;
    }
    dest[count] = '\0';
    return 0;
}

char* StrStripHashComment(char* text) {
    if (text == nullptr) return text;
    // Text "#1" in quotes keeps its "#"; after an unclosed quote nothing is cut.
    bool quoted = false;
    for (char* p = text; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (*p == '#' && !quoted) {
            *p = '\0';
            break;
        }
    }
    return text;
}

char* StrTrimUnquote(char* text) {
    if (text == nullptr) return text;
    auto isTrim = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    char* start = text;
    while (isTrim(*start)) ++start;
    size_t len = std::strlen(start);
    while (len > 1 && isTrim(start[len - 1])) --len;
    if (len >= 1 && start[0] == '"' && start[len - 1] == '"') {
        // A lone quote is first and last character at once; it yields an empty text, as len - 2
        // would wrap around.
        if (len == 1) {
            len = 0;
        } else {
            ++start;
            len -= 2;
        }
    }
    // Source and destination overlap when leading characters were dropped, hence memmove.
    std::memmove(text, start, len);
    text[len] = '\0';
    return text;
}
