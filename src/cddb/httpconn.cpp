#include "cddb/httpconn.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "cddb/netline.h"
#include "common/status.h"
#include "common/strfuncs.h"

namespace {

constexpr char kScheme[] = "http://";
constexpr size_t kSchemeLength = sizeof kScheme - 1;
constexpr ULONG kHostMax = 511;

bool HttpIsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The -1 for anything else, the terminating zero included, is what stops the digit loop in
// HttpParseChunkSize.
int HttpHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool HttpIsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool HttpEqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    // Both texts must end together: "close" against "closed" leaves the loop with a zero on one
    // side only and compares unequal.
    return *a == *b;
}

// A decimal number (digits only, at least one) of at most max; false for
// anything else, a larger value included. Leading zeros do not count
// against the cap, so "0080" is 80.
bool HttpParseDecimal(const char* begin, const char* end, LONG max, LONG* value) {
    if (begin == end) return false;
    int64_t v = 0;
    for (const char* p = begin; p != end; ++p) {
        if (!HttpIsDigit(*p)) return false;
        v = v * 10 + (*p - '0');
        // Checked after each digit, so v never grows past ten times max plus 9 and cannot overflow
        // its 64 bits, however long the text is.
        if (v > max) return false;
    }
    *value = static_cast<LONG>(v);
    return true;
}

// The host part of an "http://" URL: letters, digits, "." and "-", and an
// optional ":" with a port of 1 to 65535. Anything else (blanks, line ends,
// a user part) could change the request the proxy or server sees.
bool HttpParseUrl(const char* url, char* host, LONG* port) {
    if (url == nullptr || std::strncmp(url, kScheme, kSchemeLength) != 0) return false;
    const char* begin = url + kSchemeLength;
    const char* end = std::strchr(begin, '/');
    if (end == nullptr) end = begin + std::strlen(begin);
    // The limit covers host and port text together, so the host and its terminator fit the
    // callers' buffers of kHostMax + 1 bytes.
    if (end == begin || static_cast<ULONG>(end - begin) > kHostMax) return false;
    const char* colon = static_cast<const char*>(std::memchr(begin, ':', static_cast<size_t>(end - begin)));
    const char* hostEnd = colon ? colon : end;
    if (hostEnd == begin) return false;
    for (const char* p = begin; p != hostEnd; ++p) {
        char c = *p;
        bool ok = HttpIsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
        if (!ok) return false;
    }
    LONG value = 80;
    // A colon with nothing after it fails as an empty number. Port 0 needs its own test because
    // HttpParseDecimal accepts it.
    if (colon && (!HttpParseDecimal(colon + 1, end, 65535, &value) || value == 0)) return false;
    std::memcpy(host, begin, static_cast<size_t>(hostEnd - begin));
    host[hostEnd - begin] = '\0';
    *port = value;
    return true;
}

void HttpReplaceText(char** field, const char* value) {
    // The old text goes first, so value must not point into it. A null value just clears the
    // field, and a failed allocation leaves it null too, which is why readers of these fields test
    // for null.
    std::free(*field);
    *field = nullptr;
    if (value) {
        size_t n = std::strlen(value) + 1;
        *field = static_cast<char*>(std::malloc(n));
        if (*field) std::memcpy(*field, value, n);
    }
}

// Forgets the previous reply, so a header that the next one lacks is not answered from the old
// one. It also clears connClose, so HttpGet must look at that flag before it sends.
void HttpResetReply(HttpConnection* http) {
    http->versionMajor = 0;
    http->versionMinor = 0;
    http->status = 0;
    http->connClose = 0;
    http->chunked = 0;
    HttpReplaceText(&http->proxyAuthenticate, nullptr);
    HttpReplaceText(&http->wwwAuthenticate, nullptr);
    HttpReplaceText(&http->location, nullptr);
    HttpReplaceText(&http->retryAfter, nullptr);
    http->contentLength = 0;
}

// Status, header and chunk lines: whole lines, a long one cut.
char* HttpReadLine(HttpConnection* http, char* buffer, LONG size) {
    // The socket is asked for one byte at a time because HttpReadBody receives straight from it:
    // bytes read ahead here would be missing from the body.
    return NetReadLine([http](char* c) { return SockReceive(http, c, 1); }, buffer, size);
}

// A reply that cannot be read in step with the connection: reported, its
// rest left unread and the connection closed, so that nothing of it is
// taken for the next reply.
void HttpRefuseReply(HttpConnection* http) {
    http->bodyRemaining = 0;
    http->chunked = 0;
    SockClose(http);
    StatusReportError("HTTP Error: Unknown error.");
}

// A body that cannot be read on in step: -1, the connection closed.
LONG HttpBreakBody(HttpConnection* http) {
    http->bodyRemaining = 0;
    http->chunked = 0;
    SockClose(http);
    return -1;
}

// Opens the connection again, to where HttpOpen connected it.
LONG HttpReconnect(HttpConnection* http) {
    SockClose(http);
    // With the count at 0 HttpGet treats the connection as new and does not repeat a request on
    // it.
    http->requests = 0;
    http->connClose = 0;
    if (http->connectHost == nullptr) return 0;
    return SockConnect(http, http->connectHost, http->connectPort);
}

}  // namespace

// "HTTP/1.1 404 Not Found" gives major 1, minor 1, status 404 and the reason "Not Found". The
// reason may be missing, and a long one is cut to reasonSize. The outputs are written only on
// success.
LONG HttpParseStatusLine(const char* line, LONG* major, LONG* minor, LONG* status, char* reason,
                         ULONG reasonSize) {
    if (std::strncmp(line, "HTTP/", 5) != 0) return 0;
    const char* p = line + 5;
    const char* begin = p;
    while (HttpIsDigit(*p)) ++p;
    LONG ma = 0, mi = 0, st = 0;
    if (!HttpParseDecimal(begin, p, 999, &ma) || *p != '.') return 0;
    begin = ++p;
    while (HttpIsDigit(*p)) ++p;
    if (!HttpParseDecimal(begin, p, 999, &mi) || !HttpIsBlank(*p)) return 0;
    while (HttpIsBlank(*p)) ++p;
    begin = p;
    while (HttpIsDigit(*p)) ++p;
    if (!HttpParseDecimal(begin, p, 9999, &st)) return 0;
    // The status digits must end at a blank or at the end of the line, so "200x" is refused.
    if (*p != '\0' && *p != '\r' && *p != '\n' && !HttpIsBlank(*p)) return 0;
    while (HttpIsBlank(*p)) ++p;
    ULONG n = 0;
    while (p[n] && p[n] != '\r' && p[n] != '\n' && n + 1 < reasonSize) ++n;
    if (reasonSize > 0) {
        std::memcpy(reason, p, n);
        reason[n] = '\0';
    }
    *major = ma;
    *minor = mi;
    *status = st;
    return 1;
}

LONG HttpParseHeaderLine(const char* line, char* name, ULONG nameSize, char* value, ULONG valueSize) {
    const char* colon = std::strchr(line, ':');
    if (colon == nullptr || colon == line) return 0;
    ULONG nameLength = static_cast<ULONG>(colon - line);
    // A name that is too long is refused rather than cut, since a cut name could match another
    // header. A long value is only cut, to 511 characters at most.
    if (nameLength > 79 || nameLength + 1 > nameSize || valueSize == 0) return 0;
    std::memcpy(name, line, nameLength);
    name[nameLength] = '\0';
    const char* p = colon + 1;
    while (HttpIsBlank(*p)) ++p;
    ULONG n = 0;
    while (p[n] && p[n] != '\r' && p[n] != '\n' && n < 511 && n + 1 < valueSize) ++n;
    std::memcpy(value, p, n);
    value[n] = '\0';
    StrTrimUnquote(value);
    return 1;
}

// Reads hexadecimal digits and ignores what follows them, such as a chunk extension: "1A;x" gives
// 1 * 16 + 10 = 26. At least one digit is required, so an empty line is not mistaken for the
// closing size 0.
LONG HttpParseChunkSize(const char* line, LONG* size) {
    const char* p = line;
    while (HttpIsBlank(*p)) ++p;
    if (HttpHexValue(*p) < 0) return 0;
    int64_t v = 0;
    for (; HttpHexValue(*p) >= 0; ++p) {
        v = v * 16 + HttpHexValue(*p);
        // Tested per digit, which keeps v far within 64 bits and the result within a LONG.
        if (v > 0x7FFFFFFF) return 0;
    }
    *size = static_cast<LONG>(v);
    return 1;
}

// Takes raw memory. The text fields must be null before any other call, because HttpReplaceText
// frees whatever they hold.
HttpConnection* HttpCreate(HttpConnection* http) {
    SockCreate(http);
    http->host = nullptr;
    http->port = 0;
    http->viaProxy = 0;
    http->bodyRemaining = 0;
    http->versionMajor = 0;
    http->versionMinor = 0;
    http->status = 0;
    http->connClose = 0;
    http->chunked = 0;
    http->proxyAuthenticate = nullptr;
    http->wwwAuthenticate = nullptr;
    http->location = nullptr;
    http->retryAfter = nullptr;
    http->contentLength = 0;
    http->connectHost = nullptr;
    http->connectPort = 0;
    http->requests = 0;
    return http;
}

LONG HttpOpen(HttpConnection* http, const char* serverUrl, const char* proxyUrl) {
    char host[kHostMax + 1];
    LONG port = 0;
    if (!HttpParseUrl(serverUrl, host, &port)) {
        StatusReportError("HTTP Error: Invalid URL: %s", serverUrl ? serverUrl : "");
        return 0;
    }
    // host and port name the server even when a proxy is used, since the request target and the
    // Host header need them. connectHost and connectPort name the machine really connected to,
    // which is where HttpReconnect goes.
    HttpReplaceText(&http->host, host);
    http->port = port;
    http->requests = 0;
    if (proxyUrl == nullptr || *proxyUrl == '\0') {
        http->viaProxy = 0;
        HttpReplaceText(&http->connectHost, host);
        http->connectPort = port;
        return SockConnect(http, http->host, http->port);
    }
    http->viaProxy = 1;
    char proxyHost[kHostMax + 1];
    LONG proxyPort = 0;
    if (!HttpParseUrl(proxyUrl, proxyHost, &proxyPort)) {
        StatusReportError("HTTP Error: Invalid Proxy URL: %s", proxyUrl);
        return 0;
    }
    HttpReplaceText(&http->connectHost, proxyHost);
    http->connectPort = proxyPort;
    return SockConnect(http, proxyHost, proxyPort);
}

ULONG HttpRequestTarget(HttpConnection* http, char* dest, ULONG size, const char* path) {
    int n = http->viaProxy ? std::snprintf(dest, size, "http://%s:%d%s", http->host ? http->host : "",
                                           int(http->port), path)
                           : std::snprintf(dest, size, "%s", path);
    // snprintf returns the length the full text needs, so n equal to size already means that the
    // last character was cut.
    if (n < 0 || static_cast<ULONG>(n) >= size) {
        if (size > 0) dest[0] = '\0';
        return 0;
    }
    return static_cast<ULONG>(n);
}

// A mode that is neither of the two constants sends no Connection line, and a null host or
// userAgent leaves out its line. A partial send counts as a failure.
LONG HttpSendRequest(HttpConnection* http, const char* method, const char* target, BYTE mode,
                     const char* host, const char* userAgent) {
    HttpResetReply(http);
    // HTTP/1.1 ends lines with CR LF; a bare line feed is refused by strict
    // servers and proxies. The request goes out in one send: on a kept
    // connection that the peer has closed, a first send still succeeds and
    // the reply's end of stream says so, where a second would fail.
    std::string request = std::string(method) + " " + target + " HTTP/1.1\r\n";
    if (mode == HTTP_KEEP_ALIVE) request += "Connection: Keep-Alive\r\n";
    if (mode == HTTP_CLOSE) request += "Connection: close\r\n";
    if (host) request += std::string("Host: ") + host + "\r\n";
    if (userAgent) request += std::string("User-Agent: ") + userAgent + "\r\n";
    request += "\r\n";
    LONG length = static_cast<LONG>(request.size());
    return SockSendAll(http, request.c_str(), length) == length ? 1 : 0;
}

LONG HttpReadHeaders(HttpConnection* http) {
    bool named = false;
    bool lengthSeen = false;
    ULONG lines = 0;
    for (;;) {
        char line[HTTP_LINE_SIZE];
        if (!HttpReadLine(http, line, sizeof line)) break;
        if (line[0] == '\0' || line[0] == '\r' || line[0] == '\n') break;
        if (++lines > HTTP_MAX_HEADER_LINES) return -1;
        char name[80];
        char value[512];
        if (!HttpParseHeaderLine(line, name, sizeof name, value, sizeof value)) continue;
        if (HttpEqualsNoCase(name, "Connection")) {
            if (HttpEqualsNoCase(value, "close")) {
                http->connClose = 1;
                named = true;
            }
        } else if (HttpEqualsNoCase(name, "Transfer-Encoding")) {
            if (HttpEqualsNoCase(value, "chunked")) {
                http->chunked = 1;
                named = true;
            }
        } else if (HttpEqualsNoCase(name, "Proxy-Authenticate")) {
            HttpReplaceText(&http->proxyAuthenticate, value);
        } else if (HttpEqualsNoCase(name, "WWW-Authenticate")) {
            HttpReplaceText(&http->wwwAuthenticate, value);
        } else if (HttpEqualsNoCase(name, "Location")) {
            HttpReplaceText(&http->location, value);
        } else if (HttpEqualsNoCase(name, "Retry-After")) {
            HttpReplaceText(&http->retryAfter, value);
        } else if (HttpEqualsNoCase(name, "Content-Length")) {
            LONG length = 0;
            // A length that is no number or does not fit is not trusted:
            // the body then runs until the server closes.
            LONG given =
                HttpParseDecimal(value, value + std::strlen(value), 0x7FFFFFFF, &length) ? length : -1;
            // Two lengths that disagree leave the body's end unknown, and
            // which one a proxy on the way went by: the reply is refused.
            if (lengthSeen && given != http->contentLength) return -1;
            http->contentLength = given;
            lengthSeen = true;
            named = true;
        }
    }
    return named ? 1 : 0;
}

LONG HttpGet(HttpConnection* http, BYTE mode, const char* path) {
    std::string target(std::strlen(path) + (http->host ? std::strlen(http->host) : 0) + 32, '\0');
    HttpRequestTarget(http, target.data(), static_cast<ULONG>(target.size()), path);
    std::string host = http->host ? http->host : "";
    // A server on another port than 80 may host other sites on port 80.
    if (http->port != 80) host += ":" + std::to_string(http->port);
    // The last reply said the connection ends, or the peer ended it.
    if ((http->connClose || !http->connected) && !HttpReconnect(http)) return -1;
    bool kept = http->requests > 0;
    if (!HttpSendRequest(http, "GET", target.c_str(), mode, host.c_str(), HTTP_USER_AGENT)) return -1;

    ULONG interim = 0;
    bool first = true;
    for (;;) {
        char line[HTTP_LINE_SIZE];
        ULONG skipped = 0;
        for (;;) {
            if (!HttpReadLine(http, line, sizeof line)) return -1;
            // A kept connection that ends before any reply was closed by
            // the peer while it was idle: the request goes again, once, on
            // a new connection.
            if (first && kept && line[0] == '\0') {
                kept = false;
                if (!HttpReconnect(http)) return -1;
                if (!HttpSendRequest(http, "GET", target.c_str(), mode, host.c_str(), HTTP_USER_AGENT))
                    return -1;
                continue;
            }
            if (line[0] != '\r' && line[0] != '\n') break;
            if (++skipped > HTTP_MAX_HEADER_LINES) break;
        }
        first = false;
        char reason[512] = "";
        LONG major = 0, minor = 0, status = 0;
        http->status = 0;
        // A reply that is not HTTP (an HTTP/0.9 body, a cddbp greeting)
        // has no header block and no framing: reading on could wait for
        // ever, and what came is not understood. The connection ends here.
        if (skipped > HTTP_MAX_HEADER_LINES ||
            !HttpParseStatusLine(line, &major, &minor, &status, reason, sizeof reason)) {
            HttpRefuseReply(http);
            return 0;
        }
        http->versionMajor = major;
        http->versionMinor = minor;
        http->status = status;
        LONG named = HttpReadHeaders(http);
        if (named < 0) {
            HttpRefuseReply(http);
            return 0;
        }
        ULONG klass = static_cast<ULONG>(status) / 100;
        if (named == 0) {
            // Without a length or chunks a body ends when the server closes
            // (an HTTP/1.0 server need not say so); replies that carry no
            // body have none.
            bool noBody = status == 0 || klass == 1 || status == 204 || status == 304;
            http->bodyRemaining = noBody ? 0 : -1;
        } else if (http->chunked) {
            http->bodyRemaining = -1;
        } else if (http->contentLength != 0) {
            http->bodyRemaining = http->contentLength > 0 ? http->contentLength : -1;
        } else {
            http->bodyRemaining = http->connClose ? -1 : 0;
        }

        if (klass == 1) {
            if (++interim > HTTP_MAX_INTERIM) {
                HttpRefuseReply(http);
                return 0;
            }
            continue;
        }
        ++http->requests;
        if (status == 202) {
            StatusReportError("HTTP Error: %s", reason);
        } else if (status == 204 || status == 304) {
            StatusReportError("HTTP Error: %s", reason);
            http->bodyRemaining = 0;
        } else if (klass == 2) {
            // success
        } else if (status == 305) {
            if (http->location) StatusReportError("HTTP Error: Retry with proxy at %s", http->location);
        } else if (klass == 3) {
            if (http->location) StatusReportError("HTTP Error: Retry at %s", http->location);
        } else if (status == 401) {
            if (http->wwwAuthenticate)
                StatusReportError("HTTP Error: Challenge is %s", http->wwwAuthenticate);
        } else if (status == 407) {
            if (http->proxyAuthenticate)
                StatusReportError("HTTP Error: Proxy challenge is %s", http->proxyAuthenticate);
        } else if (klass == 4 || klass == 5) {
            StatusReportError("HTTP Error: %s", reason);
        } else {
            StatusReportError("HTTP Error: Unknown error.");
        }
        return status;
    }
}

LONG HttpReadBody(HttpConnection* http, void* buffer, LONG size) {
    char line[HTTP_LINE_SIZE];
    LONG chunk = 0;
    if (http->chunked && http->bodyRemaining == -1) {
        if (!HttpReadLine(http, line, sizeof line)) return -1;
        if (HttpParseChunkSize(line, &chunk)) {
            if (chunk == 0) {
                if (HttpReadHeaders(http) < 0) return HttpBreakBody(http);
                http->bodyRemaining = 0;
            } else {
                http->bodyRemaining = chunk;
            }
        } else {
            // Not chunked after all: the body is read as it comes.
            http->chunked = 0;
        }
    }
    if (http->bodyRemaining == 0) return 0;
    LONG want = size;
    if (http->bodyRemaining > 0 && http->bodyRemaining < size) want = http->bodyRemaining;
    LONG got = SockReceive(http, buffer, want);
    if (got == 0) {
        http->bodyRemaining = 0;
        return 0;
    }
    if (got < 0) return -1;
    if (http->bodyRemaining > 0) http->bodyRemaining -= got;
    if (http->chunked && http->bodyRemaining == 0) {
        // The chunk is complete: its line end, then the next size line; the
        // last chunk's trailer is read at once, so the connection stands at
        // the next reply as soon as the body's last byte has been read.
        // Data that runs on past the chunk's size is no chunk: the body is
        // broken off rather than taken with bytes of no known place.
        if (!HttpReadLine(http, line, sizeof line)) return -1;
        if (std::strcmp(line, "\r\n") != 0 && std::strcmp(line, "\n") != 0) return HttpBreakBody(http);
        if (!HttpReadLine(http, line, sizeof line)) return -1;
        if (!HttpParseChunkSize(line, &chunk)) {
            http->chunked = 0;
            http->bodyRemaining = -1;
        } else if (chunk == 0) {
            if (HttpReadHeaders(http) < 0) return HttpBreakBody(http);
        } else {
            http->bodyRemaining = chunk;
        }
    }
    return got;
}

// Keeps the line feed, so a caller can tell a whole line from one cut at size - 1 characters,
// whose rest comes with the next call. The end of the body gives an empty text; null means a
// failed read.
char* HttpReadBodyLine(HttpConnection* http, char* buffer, LONG size) {
    if (size <= 1) {
        buffer[0] = '\0';
        return buffer;
    }
    LONG length = 0;
    LONG last = 1;
    while (length < size - 1) {
        char c;
        last = HttpReadBody(http, &c, 1);
        if (last <= 0) break;
        buffer[length++] = c;
        if (c == '\n') break;
    }
    buffer[length] = '\0';
    return last < 0 ? nullptr : buffer;
}

LONG HttpSkipBody(HttpConnection* http, ULONG limit) {
    char buffer[512];
    ULONG total = 0;
    for (;;) {
        // A body without a usable length ends only when the server closes,
        // which a kept connection never does: it cannot be skipped.
        if (http->bodyRemaining < 0 && !http->chunked) return 0;
        LONG got = HttpReadBody(http, buffer, sizeof buffer);
        if (got == 0) return 1;
        if (got < 0) return 0;
        total += static_cast<ULONG>(got);
        if (total > limit) return 0;
    }
}

HttpConnection* HttpDestroy(HttpConnection* http, ULONG flags) {
    HttpReplaceText(&http->proxyAuthenticate, nullptr);
    HttpReplaceText(&http->wwwAuthenticate, nullptr);
    HttpReplaceText(&http->location, nullptr);
    HttpReplaceText(&http->retryAfter, nullptr);
    HttpReplaceText(&http->host, nullptr);
    HttpReplaceText(&http->connectHost, nullptr);
    SockClose(http);
    SockDestroy(http, 0);
    // Bit 0 also frees the object itself, which must then have come from malloc, and the returned
    // pointer must not be used any more.
    if (flags & 1) std::free(http);
    return http;
}
