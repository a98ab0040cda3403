// A small HTTP/1.1 client on one kept-alive connection: the CDDB client's
// transport for CDDB over HTTP, directly or through a proxy.
//
// GET only. It never follows a redirection and never authenticates; error
// statuses are reported to the status line and returned. The connection is
// kept alive between requests, but CDDB servers and proxies may close it
// after any reply (the CDDB form expects one command per connection): a
// request after a reply that said "Connection: close", or on a kept
// connection that the peer has closed meanwhile, goes out on a new one. Bodies with a Content-Length, chunked
// bodies and bodies that run until the server closes are read. Every number and length the server sends is
// checked before use (header lines, interim replies, Content-Length, chunk sizes).
#pragma once

#include "cddb/tcpsocket.h"
#include "os2/types.h"

// Caps on what one reply may make the client read.
inline constexpr ULONG HTTP_MAX_INTERIM = 10;        // 1xx replies before the final one
inline constexpr ULONG HTTP_MAX_HEADER_LINES = 200;  // per header block or trailer
inline constexpr ULONG HTTP_LINE_SIZE = 512;         // status, header and chunk lines

struct HttpConnection : TcpSocket {
    char* host;  // the server's host from the URL, without port (heap); none before HttpOpen
    LONG port;   // the server's port, 80 when the URL names none
    LONG viaProxy;
    // The body of the reply: > 0 bytes left in the body or current chunk;
    // 0 ended or none; -1 open (a chunked reply before its first chunk-size
    // line, or a body that runs until the server closes).
    LONG bodyRemaining;
    LONG versionMajor;
    LONG versionMinor;
    LONG status;  // 0 when the last line was no status line
    BYTE connClose;
    BYTE chunked;
    char* proxyAuthenticate;  // heap copies of reply header values, or none
    char* wwwAuthenticate;
    char* location;
    char* retryAfter;
    // Content-Length: 0 when none came, -1 when it was not a number that
    // fits (the body then runs until the server closes).
    LONG contentLength;
    // Where the connection goes (the server, or the proxy) and how many
    // requests it has carried: a CDDB server or a proxy may close a
    // connection after each reply, and the next request then opens a new one.
    char* connectHost;
    LONG connectPort;
    ULONG requests;
};

// The user agent sent with every request.
inline constexpr char HTTP_USER_AGENT[] = "Ripwell/2.00";

// Connection modes of HttpGet.
enum : BYTE { HTTP_KEEP_ALIVE = 0, HTTP_CLOSE = 1 };

HttpConnection* HttpCreate(HttpConnection* http);
// Connects to the server of serverUrl ("http://host[:port][/...]"), or to
// the proxy of proxyUrl when that is given and not empty. 1 connected, 0
// when a URL is invalid or the connection failed.
LONG HttpOpen(HttpConnection* http, const char* serverUrl, const char* proxyUrl);
// Sends a GET for path and reads the status line and headers. The status of
// the final reply; 0 when the reply was no HTTP reply or its header block
// was refused (reported, and the connection closed); -1 when the request
// could not be sent or the connection failed before a status line.
LONG HttpGet(HttpConnection* http, BYTE mode, const char* path);
// Reads up to size bytes of the body: the bytes read, 0 when the body has
// ended, -1 on an error (a chunk whose data runs past its size, or a
// trailer refused, also closes the connection).
LONG HttpReadBody(HttpConnection* http, void* buffer, LONG size);
// One line of the body with its line end (size - 1 bytes at most, a longer
// line in pieces); an empty text once the body has ended; none on an error.
char* HttpReadBodyLine(HttpConnection* http, char* buffer, LONG size);
// Reads what is left of the body and drops it, at most limit bytes: 1 when
// the body ended, 0 when it was longer, the read failed or the body has no
// length to end by (it runs until the server closes).
LONG HttpSkipBody(HttpConnection* http, ULONG limit);
HttpConnection* HttpDestroy(HttpConnection* http, ULONG flags);

// Inner steps of HttpGet.
// The request target for path: the absolute form through a proxy. Returns
// its length; 0 (and an empty text) when it does not fit size bytes.
ULONG HttpRequestTarget(HttpConnection* http, char* dest, ULONG size, const char* path);
// 1 when the whole request went out, 0 when a send failed.
LONG HttpSendRequest(HttpConnection* http, const char* method, const char* target, BYTE mode,
                     const char* host, const char* userAgent);
// 1 when the block named the body's length or end, 0 when not, -1 when it
// had more than HTTP_MAX_HEADER_LINES lines or two Content-Length values
// that disagree.
LONG HttpReadHeaders(HttpConnection* http);

// Parsers of the lines the server sends (also run by the fuzz targets).
// "HTTP/1.1 200 OK": 1 with the numbers and the reason (reasonSize bytes),
// 0 when the line is no status line.
LONG HttpParseStatusLine(const char* line, LONG* major, LONG* minor, LONG* status, char* reason,
                         ULONG reasonSize);
// "Name: value": 1 with the name (at most 79 characters) and the trimmed,
// unquoted value (at most 511), 0 when the line has no such form.
LONG HttpParseHeaderLine(const char* line, char* name, ULONG nameSize, char* value, ULONG valueSize);
// A chunk-size line: 1 with the size, 0 when it does not begin with a
// hexadecimal number that fits 31 bits.
LONG HttpParseChunkSize(const char* line, LONG* size);
