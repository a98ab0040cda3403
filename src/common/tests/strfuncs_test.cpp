/*
 * Runs the string helpers over tables of inputs and expected results. The helpers that fill a
 * separate buffer are given its size, and their rows sit right where a letter or an escape stops
 * fitting. The helpers that work in place get a fresh std::string per row, because they change the
 * characters they are handed. Return values differ in meaning: a length for the URL calls, a flag
 * for the HTML one, the buffer itself for the last two.
 */
#include "common/strfuncs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A result of 0 means the text was cut, but an empty text gives 0 as well, so the result alone
// does not tell them apart.
struct UrlCase {
    const char* text;
    ULONG size;
    const char* out;
    ULONG result;
};

// With size 5, "a%" has one character written and 1 + 4 is not below 5, so the output ends at "a";
// size 6 lets the escape through.
TEST(UrlEncode, WritesWithinSize) {
    const UrlCase cases[] = {
        {"a b+c", 64, "a+b%2Bc", 7},
        {"abc", 3, "ab", 0},  // no room for the NUL after the last letter
        {"abc", 4, "abc", 3},
        {"a/b.c%", 64, "a/b.c%25", 8},
        {"", 8, "", 0},
        {"!\"#$%&'(),:;<=>?{\\}~+", 80, "%21%22%23%24%25%26%27%28%29%2C%3A%3B%3C%3D%3E%3F%7B%5C%7D%7E%2B",
         63},
        {"@-_*", 64, "@-_*", 4},
        // an escape is written only while what is written so far plus four
        // stays below the size
        {"a%", 5, "a", 0},
        {"a%", 6, "a%25", 4},
        {"%", 3, "", 0},
        // bytes that could split a request line, DEL and 8-bit bytes
        {"x\r\nHost: y", 64, "x%0D%0AHost%3A+y", 16},
        {"\t\x7f\xe9", 64, "%09%7F%E9", 9},
    };
    for (const UrlCase& c : cases) {
        char dest[80];
        // The filler holds no NUL, so the string comparison below also proves that the call ended
        // the text itself.
        std::memset(dest, 'Z', sizeof dest);
        EXPECT_EQ(StrUrlEncode(c.text, dest, c.size), c.result) << c.text << " size " << c.size;
        EXPECT_STREQ(dest, c.out) << c.text << " size " << c.size;
        // nothing past the given size is touched
        for (ULONG i = c.size; i < sizeof dest; ++i) ASSERT_EQ(dest[i], 'Z') << c.text << " byte " << i;
    }
}

TEST(UrlEncode, NoDestinationGivesZero) {
    EXPECT_EQ(StrUrlEncode("abc", nullptr, 10), 0u);
}

// The result is the decoded length. Three characters become one, so the output never overtakes the
// input.
TEST(UrlDecode, DecodesInPlace) {
    struct {
        const char* in;
        const char* out;
        ULONG result;
    } cases[] = {
        {"a+b%2Bc", "a b+c", 5},
        {"%e9%E9", "\xe9\xe9", 2},
        {"plain", "plain", 5},
        {"", "", 0},
    };
    for (auto& c : cases) {
        std::string buf = c.in;
        EXPECT_EQ(StrUrlDecode(buf.data()), c.result) << c.in;
        EXPECT_STREQ(buf.c_str(), c.out) << c.in;
    }
}

TEST(UrlDecode, BadEscapeGivesZero) {
    for (const char* in : {"ab%2", "ab%zz", "%"}) {
        std::string buf = in;
        EXPECT_EQ(StrUrlDecode(buf.data()), 0u) << in;
    }
    EXPECT_EQ(StrUrlDecode(nullptr), 0u);
}

// The flag is 1 for a cut text and 0 for a whole one. Size 6 holds "a&lt;" and the NUL, 5 + 1, so
// just the "b" is lost. Ampersands pass unescaped.
TEST(HtmlEscape, WholePiecesOnly) {
    struct {
        const char* in;
        ULONG size;
        const char* out;
        ULONG result;
    } cases[] = {
        {"a<b>\"c\"&", 64, "a&lt;b&gt;&quot;c&quot;&", 0},
        {"a<b", 5, "a", 1},  // "&lt;" would reach the size
        {"a<b", 6, "a&lt;", 1},
        {"a<b", 7, "a&lt;b", 0},
        {"abc", 3, "ab", 1},
    };
    for (auto& c : cases) {
        char dest[64];
        EXPECT_EQ(StrHtmlEscape(c.in, dest, c.size), c.result) << c.in << " size " << c.size;
        EXPECT_STREQ(dest, c.out) << c.in << " size " << c.size;
    }
}

// In the last row two quotes have gone by when the first # comes, so the text is cut there.
TEST(StripHashComment, OnlyOutsideQuotes) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"key=value # comment", "key=value "},
        {"key=\"a#b\" # c", "key=\"a#b\" "},
        {"\"open # quote", "\"open # quote"},
        {"#all", ""},
        {"none", "none"},
        {"a\"b\"#c\"#\"", "a\"b\""},
    };
    for (auto& c : cases) {
        std::string buf = c.in;
        EXPECT_EQ(StrStripHashComment(buf.data()), buf.data());
        EXPECT_STREQ(buf.c_str(), c.out) << c.in;
    }
}

// The returned pointer is the buffer's start even after leading blanks are dropped, so the
// remaining text has to move to the front.
TEST(TrimUnquote, Table) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  \"quoted text\"  \n", "quoted text"},
        {"  \"quoted text\"\r\n", "\"quoted text\"\r"},  // CR is kept, so the quotes stay
        {"\t\nplain\t \n", "plain"},
        {"\"", ""},
        {"  \"  ", ""},
        {"\"\"", ""},
        {"\"a\"b\"", "a\"b"},  // one pair only
        {"\"\"x\"\"", "\"x\""},
        {"\"only start", "\"only start"},
        {"", ""},
        {" \t\n ", ""},
        {"x", "x"},
    };
    for (auto& c : cases) {
        std::string buf = c.in;
        EXPECT_EQ(StrTrimUnquote(buf.data()), buf.data());
        EXPECT_STREQ(buf.c_str(), c.out) << "[" << c.in << "]";
    }
}

}  // namespace
