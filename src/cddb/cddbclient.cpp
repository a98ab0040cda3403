#include "cddb/cddbclient.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cddb/netline.h"
#include "cdrom/cdutils.h"
#include "common/ini.h"
#include "common/settings_access.h"
#include "common/status.h"
#include "common/strfuncs.h"

char CddbUrlBuffer[CDDB_URL_SIZE];
CddbClient* MatchDlgClient = nullptr;
CddbUserHooks CddbUser = {};

namespace {

// Whether the request target under way has lost a piece for want of room:
// such a target is never sent.
bool CddbUrlOverflow = false;

// An HTTP body left unread would be taken for the next reply, so it is
// read away first; one longer than this ends the connection instead.
constexpr ULONG kSkipBodyLimit = 64 * 1024;

// Spelled out instead of calling isspace, whose result depends on the locale and which is
// undefined for a negative char.
bool CddbIsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The -1 doubles as the stop sign of the digit loop in CddbParseMatch, which also makes it end at
// the terminating zero.
int CddbHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The caller owns the copy and releases it with free; none when memory runs out.
char* CddbDupText(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// The old text is freed before the new one is copied, so text must not point into *field. A null
// text just clears the field.
void CddbReplaceText(char** field, const char* text) {
    std::free(*field);
    *field = text ? CddbDupText(text) : nullptr;
}

// CddbCancel reads this pointer from another thread while the lookup thread may be replacing it.
// The lookup thread is the only writer, so its own plain reads elsewhere need no atomic access.
HttpConnection* CddbLoadTransport(CddbClient* client) {
    return std::atomic_ref<HttpConnection*>(client->transport).load();
}

void CddbStoreTransport(CddbClient* client, HttpConnection* transport) {
    std::atomic_ref<HttpConnection*>(client->transport).store(transport);
}

// In HTTP mode the client's callers see the transport's socket state. Both
// the lookup thread and a cancel from another thread copy it.
void CddbCopyState(CddbClient* client, HttpConnection* t) {
    SockStoreState(client->connected, SockLoadState(t->connected));
    SockStoreState(client->lastSockErr, SockLoadState(t->lastSockErr));
    SockStoreState(client->lastResolvErr, SockLoadState(t->lastResolvErr));
}

void CddbCopySocketState(CddbClient* client) {
    if (HttpConnection* t = client->transport) CddbCopyState(client, t);
}

// Appends text (length bytes) to the request target, URL-encoded when
// encode is set.
void CddbUrlAppend(const char* text, size_t length, bool encode) {
    size_t used = std::strlen(CddbUrlBuffer);
    // The room counts the terminating zero: with 2040 bytes used, 8 are left and at most 7 bytes
    // of text fit, hence the test with >= below.
    size_t room = sizeof CddbUrlBuffer - used;
    if (length == 0) return;
    if (!encode) {
        if (length >= room) {
            CddbUrlOverflow = true;
            return;
        }
        std::memcpy(CddbUrlBuffer + used, text, length);
        CddbUrlBuffer[used + length] = '\0';
        return;
    }
    // StrUrlEncode is given a terminated string, while text is only known by its length, so the
    // piece is copied and terminated first.
    char piece[CDDB_URL_SIZE];
    if (length >= sizeof piece) {
        CddbUrlOverflow = true;
        return;
    }
    std::memcpy(piece, text, length);
    piece[length] = '\0';
    // A result of 0 counts as failure. Ending the string at its old length drops whatever was
    // written behind it, and the overflow mark keeps the shortened target from being sent.
    if (StrUrlEncode(piece, CddbUrlBuffer + used, static_cast<ULONG>(room)) == 0) {
        CddbUrlBuffer[used] = '\0';
        CddbUrlOverflow = true;
    }
}

// Both are reset together: the empty buffer tells CddbSendCommand that a new command begins, and a
// mark left over would condemn that command too.
void CddbUrlReset() {
    CddbUrlBuffer[0] = '\0';
    CddbUrlOverflow = false;
}

// Bytes the request line must not carry raw (the CGI path comes from the
// profile) are written as %XX; everything else stays as the user wrote it.
char* CddbCleanPath(const char* path) {
    static const char hex[] = "0123456789ABCDEF";
    size_t n = std::strlen(path);
    // Room for the worst case, in which each byte becomes three, plus the terminating zero.
    char* out = static_cast<char*>(std::malloc(n * 3 + 1));
    if (out == nullptr) return nullptr;
    size_t k = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
        // A blank (0x20) becomes "%20" and 0xE9 becomes "%E9". The "%" itself passes, so escapes
        // already in the path are not encoded twice. The bytes are read as unsigned so that those
        // from 0x80 up give valid indexes into hex.
        if (*p <= 0x20 || *p >= 0x7F) {
            out[k++] = '%';
            out[k++] = hex[*p >> 4];
            out[k++] = hex[*p & 0x0F];
        } else {
            out[k++] = static_cast<char>(*p);
        }
    }
    out[k] = '\0';
    return out;
}

// Closes the connection (in HTTP mode the transport's, so that the next
// request goes out on a new one).
void CddbEndConnection(CddbClient* client) {
    if (HttpConnection* t = client->transport) {
        SockClose(t);
        CddbCopySocketState(client);
    } else {
        SockClose(client);
    }
}

// The next line of the list read whole, cut as a line read from the
// connection would be; at its end the list is over.
char* CddbNextListTextLine(CddbClient* client, char* buffer, LONG size) {
    const char* at = client->listText + client->listTextAt;
    if (*at == '\0' || size <= 1) {
        client->listOpen = 0;
        if (size >= 1) buffer[0] = '\0';
        return nullptr;
    }
    const char* end = std::strchr(at, '\n');
    size_t length = end ? static_cast<size_t>(end - at) + 1 : std::strlen(at);
    client->listTextAt += static_cast<ULONG>(length);
    ULONG consumed = 0;
    return NetReadLine(
        [&](char* c) {
            if (consumed >= length) return LONG(0);
            *c = at[consumed++];
            return LONG(1);
        },
        buffer, size);
}

// Reads the open list from the connection to its end into listText; the
// list is then open again, to be read from there. 0 when no memory was to
// be had (the list has been read away all the same).
LONG CddbReadListWhole(CddbClient* client) {
    char* text = nullptr;
    size_t used = 0;
    bool fits = true;
    char line[CDDB_MATCHLINE_SIZE];
    while (CddbReadListLine(client, line, sizeof line)) {
        size_t n = std::strlen(line);
        auto* grown = fits ? static_cast<char*>(std::realloc(text, used + n + 1)) : nullptr;
        if (grown == nullptr) {
            fits = false;
            continue;
        }
        std::memcpy(grown + used, line, n + 1);
        text = grown;
        used += n;
    }
    if (!fits) {
        std::free(text);
        return 0;
    }
    client->listText = text ? text : CddbDupText("");
    client->listTextAt = 0;
    if (client->listText == nullptr) return 0;
    client->listOpen = 1;
    return 1;
}

void CddbDropListText(CddbClient* client) {
    std::free(client->listText);
    client->listText = nullptr;
    client->listTextAt = 0;
}

// The server's own words on the status line, its line end and control
// bytes left out.
void CddbReportRefusal(const char* line) {
    char text[CDDB_LINE_SIZE];
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
         *p && *p != '\r' && *p != '\n' && n + 1 < sizeof text; ++p)
        text[n++] = (*p < 0x20 || *p == 0x7F) ? ' ' : static_cast<char>(*p);
    text[n] = '\0';
    StatusReportError("CDDB Error: %s", text);
}

// listComplete has to be cleared here, or a list that breaks off would inherit the success of the
// one before it.
void CddbOpenList(CddbClient* client) {
    client->listOpen = 1;
    client->listComplete = 0;
    client->listLines = 0;
}

bool CddbCodeIs(const char* line, const char* code) {
    return std::strncmp(line, code, 3) == 0;
}

// The third character of a reply, or 0 for a line too short to have one.
char CddbThird(const char* line) {
    return (line[0] && line[1]) ? line[2] : '\0';
}

}  // namespace

// For raw storage only: the heap pointers are zeroed without being freed, so a live object would
// leak its texts. The zeros must be there before anything else runs, since CddbReplaceText frees
// whatever a field holds.
CddbClient* CddbCreate(CddbClient* client) {
    std::memset(static_cast<void*>(client), 0, sizeof *client);
    SockCreate(client);
    CddbLoadCacheDir(client);
    return client;
}

// Release the object through CddbDestroy with bit 1 set, which also frees the storage.
CddbClient* CddbNew() {
    auto* client = static_cast<CddbClient*>(std::malloc(sizeof(CddbClient)));
    return client ? CddbCreate(client) : nullptr;
}

void CddbLoadCacheDir(CddbClient* client) {
    if (client->cacheDirFixed) return;
    // A profile not yet made holds no directory: the cache is off, as with
    // the key missing, and the lookup makes no profile of its own.
    if (!IniExists(INI_FILE_NAME)) {
        client->cacheDir[0] = '\0';
        return;
    }
    HINI hini = IniOpen(INI_FILE_NAME);
    if (hini == 0) return;
    SettingReadText(hini, SK_CDDB_DIRECTORY, client->cacheDir);
    IniClose(hini);
}

// Needed before a new entry is parsed: CddbParseEntryLine appends to the texts it finds, so an old
// title would be continued by the new one.
void CddbClearEntry(CddbClient* client) {
    CddbReplaceText(&client->artist, nullptr);
    CddbReplaceText(&client->discTitle, nullptr);
    CddbReplaceText(&client->extd, nullptr);
    CddbReplaceText(&client->dtitle, nullptr);
    for (CddbTrackText& t : client->tracks) {
        CddbReplaceText(&t.title, nullptr);
        CddbReplaceText(&t.ext, nullptr);
    }
}

LONG CddbDisconnect(CddbClient* client) {
    HttpConnection* t = client->transport;
    if (t == nullptr) return SockClose(client);
    // The order matters: the socket state is copied while the transport still exists, and the
    // pointer is withdrawn before the object is destroyed, so that a CddbCancel loading it later
    // finds none.
    LONG closed = SockClose(t);
    CddbCopySocketState(client);
    CddbStoreTransport(client, nullptr);
    HttpDestroy(t, 3);
    return closed;
}

CddbClient* CddbDestroy(CddbClient* client, ULONG flags) {
    CddbClearEntry(client);
    CddbDropListText(client);
    CddbReplaceText(&client->cgiPath, nullptr);
    CddbReplaceText(&client->helloUser, nullptr);
    CddbReplaceText(&client->helloHost, nullptr);
    CddbDisconnect(client);
    SockDestroy(client, 0);
    if (flags & 1) std::free(client);
    return client;
}

LONG CddbCancel(CddbClient* client) {
    // The mark goes on the client first: a transport made after this
    // looks at it and cancels itself.
    LONG accepted = SockCancel(client);
    if (HttpConnection* t = CddbLoadTransport(client)) {
        accepted = SockCancel(t);
        CddbCopyState(client, t);
    }
    return accepted;
}

LONG CddbIsCancelled(CddbClient* client) {
    return std::atomic_ref<LONG>(client->cancelled).load() != 0 ? 1 : 0;
}

LONG CddbOpenHttp(CddbClient* client, const char* serverUrl, const char* proxyUrl, const char* cgiPath) {
    std::free(client->cgiPath);
    client->cgiPath = CddbCleanPath(cgiPath ? cgiPath : "");
    if (client->transport) CddbDisconnect(client);
    auto* t = static_cast<HttpConnection*>(std::malloc(sizeof(HttpConnection)));
    if (t == nullptr) return 0;
    HttpCreate(t);
    CddbStoreTransport(client, t);
    if (CddbIsCancelled(client)) SockCancel(t);
    HttpOpen(t, serverUrl, proxyUrl);
    CddbCopySocketState(client);
    return SockLoadState(client->connected);
}

LONG CddbSendCommand(CddbClient* client, const char* text, LONG length) {
    HttpConnection* t = client->transport;
    if (t == nullptr) {
        // A connection that has ended (the server closed it, or a call on
        // it failed and said why) takes no command: a send would only add
        // "Broken pipe" over what the user should read.
        if (!SockLoadState(client->connected)) return -1;
        return SockSendAll(client, text, length);
    }

    if (CddbUrlBuffer[0] == '\0') {
        CddbUrlOverflow = false;
        CddbUrlAppend(client->cgiPath ? client->cgiPath : "",
                      client->cgiPath ? std::strlen(client->cgiPath) : 0, false);
        CddbUrlAppend("?cmd=", 5, false);
    }
    size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    if (n == 0 || text[n - 1] != '\n') {
        // Part of a command: it goes out with the line that ends it.
        CddbUrlAppend(text, n, true);
        return length;
    }
    size_t command = n - 1;
    if (command > 0 && text[command - 1] == '\r') --command;
    CddbUrlAppend(text, command, true);
    CddbUrlAppend("&hello=", 7, false);
    char hello[4 * 256];
    std::snprintf(hello, sizeof hello, "%s %s %s %s", client->helloUser ? client->helloUser : "",
                  client->helloHost ? client->helloHost : "", CDDB_CLIENT_NAME, CDDB_CLIENT_VERSION);
    CddbUrlAppend(hello, std::strlen(hello), true);
    char proto[24];
    std::snprintf(proto, sizeof proto, "&proto=%d", static_cast<int>(client->protoLevel));
    CddbUrlAppend(proto, std::strlen(proto), false);
    if (CddbUrlOverflow) {
        // A cut request would be another command: it is not sent.
        CddbUrlReset();
        StatusReportError("HTTP Error: %s", "Request too long");
        return -1;
    }

    if (client->httpRefused) {
        CddbUrlReset();
        return -1;
    }
    // What is left of an earlier reply would be taken for this one. A body
    // too long to skip, or one without a length (it ends only when the
    // server closes, which a kept connection never does), ends the
    // connection instead: the request goes out on a new one.
    if (t->bodyRemaining != 0 && !HttpSkipBody(t, kSkipBodyLimit)) SockClose(t);
    LONG status = HttpGet(t, HTTP_KEEP_ALIVE, CddbUrlBuffer);
    CddbUrlReset();
    if (status > 0 && status != 200 && !HttpSkipBody(t, kSkipBodyLimit)) SockClose(t);
    if (status == 0 || status == 401 || status == 407) client->httpRefused = 1;
    CddbCopySocketState(client);
    return status == 200 ? length : -1;
}

// Asks for one byte at a time, so the callbacks never request more than NetReadLine wants and the
// following line stays unread. In HTTP mode the bytes come from the body of the reply to the last
// command.
char* CddbReadLine(CddbClient* client, char* buffer, LONG size) {
    HttpConnection* t = client->transport;
    char* line;
    if (t == nullptr) {
        line = NetReadLine([client](char* c) { return SockReceive(client, c, 1); }, buffer, size);
    } else {
        line = NetReadLine([t](char* c) { return HttpReadBody(t, c, 1); }, buffer, size);
        CddbCopySocketState(client);
    }
    return line;
}

char* CddbReadListLine(CddbClient* client, char* buffer, LONG size) {
    if (client->listOpen == 0) return nullptr;
    if (client->listText) return CddbNextListTextLine(client, buffer, size);
    char* line = CddbReadLine(client, buffer, size);
    if (line && line[0] == '.') client->listComplete = 1;
    if (line == nullptr || line[0] == '\0' || line[0] == '.') {
        client->listOpen = 0;
        return nullptr;
    }
    if (++client->listLines > CDDB_LIST_MAX_LINES) {
        client->listOpen = 0;
        CddbEndConnection(client);
        return nullptr;
    }
    return line;
}

LONG CddbReplyClass(const char* line) {
    if (line[0] == '1' || line[0] == '2') return 1;
    if (line[0] == '3') return 2;
    return 0;
}

LONG CddbReadBanner(CddbClient* client) {
    client->listOpen = 0;
    if (client->transport) return 1;
    char line[CDDB_LINE_SIZE];
    if (!CddbReadLine(client, line, sizeof line)) return 0;
    switch (CddbThird(line)) {
        case '0':
        case '1':
            return 1;
        case '2':
        case '3':
        case '4':
            // The server's refusal ("433 No connections allowed: ...") is
            // what the user needs to read; it usually closes next.
            CddbReportRefusal(line);
            return 0;
        default:
            return CddbReplyClass(line);
    }
}

// Starts at level 3 and steps down while the server answers 5x1; a refusal at level 1 is final. A
// server that refuses 3 and takes 2 leaves protoLevel at 2. Any other reply, "502" included,
// accepts the level. CddbParseSiteLine later picks its line format by it.
LONG CddbNegotiateProto(CddbClient* client) {
    client->protoLevel = 3;
    for (;;) {
        if (CddbIsCancelled(client)) return 0;
        char command[32];
        std::snprintf(command, sizeof command, "proto %d\n", static_cast<int>(client->protoLevel));
        if (CddbSendCommand(client, command, static_cast<LONG>(std::strlen(command))) < 1) return 0;
        char line[128];
        if (!CddbReadLine(client, line, sizeof line)) return 0;
        if (line[0] == '5' && CddbThird(line) == '1') {
            if (client->protoLevel <= 1) return 0;
            --client->protoLevel;
            continue;
        }
        return 1;
    }
}

void CddbHelloName(const char* name, const char* fallback, char* dest, ULONG size) {
    if (size == 0) return;
    const char* from = (name && *name) ? name : fallback;
    ULONG n = 0;
    // n + 1 < size keeps a byte for the terminating zero, so longer names are cut. Bytes from 0x80
    // up are kept, and the fallback passes through the same replacement.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(from); *p && n + 1 < size; ++p)
        dest[n++] = (*p <= 0x20 || *p == 0x7F) ? '_' : static_cast<char>(*p);
    dest[n] = '\0';
}

LONG CddbHello(CddbClient* client, const char* user, const char* host) {
    client->listOpen = 0;
    char userName[256];
    char hostName[256];
    CddbHelloName(user, DEFAULT_USER_NAME, userName, sizeof userName);
    CddbHelloName(host, DEFAULT_HOST_NAME, hostName, sizeof hostName);
    if (client->transport) {
        // No hello command is sent in HTTP mode; each request carries the names instead. They must
        // be stored before the negotiation, whose requests already include them.
        CddbReplaceText(&client->helloUser, userName);
        CddbReplaceText(&client->helloHost, hostName);
        return CddbNegotiateProto(client) ? 1 : 0;
    }
    if (!CddbNegotiateProto(client)) return 0;
    if (CddbIsCancelled(client)) return 0;
    // With two names of 255 characters the command takes 11 + 255 + 1 + 255 + 1 + 7 + 1 + 4 + 1 =
    // 536 characters, so it is never cut and keeps its line feed.
    char command[600];
    std::snprintf(command, sizeof command, "cddb hello %s %s %s %s\n", userName, hostName, CDDB_CLIENT_NAME,
                  CDDB_CLIENT_VERSION);
    if (CddbSendCommand(client, command, static_cast<LONG>(std::strlen(command))) < 1) return 0;
    char line[CDDB_LINE_SIZE];
    if (!CddbReadLine(client, line, sizeof line)) return 0;
    if (line[0] == '2' && CddbThird(line) == '0') return 1;
    if (line[0] == '4' && CddbThird(line) == '1') return 0;
    // A 4x2 reply such as "402" counts as success although its class is an error.
    if (line[0] == '4' && CddbThird(line) == '2') return 1;
    return CddbReplyClass(line);
}

LONG CddbParseMatch(const char* text, CddbMatch* match) {
    const char* p = text;
    while (CddbIsSpace(*p)) ++p;
    const char* begin = p;
    while (*p && !CddbIsSpace(*p)) ++p;
    size_t length = static_cast<size_t>(p - begin);
    // No CDDB category is longer; a longer word is no match line.
    if (length == 0 || length > 19) return 0;
    std::memcpy(match->category, begin, length);
    match->category[length] = '\0';

    while (CddbIsSpace(*p)) ++p;
    // The id is built in a local and stored only once the whole word proves to be hexadecimal.
    // "rock 940aac0d Name" fills all three fields; "rock 940aac0g Name" stops at the "g", returns
    // 1 and leaves discId as it was. Eight digits are the most that 32 bits hold.
    ULONG id = 0;
    int digits = 0;
    for (; CddbHexValue(*p) >= 0; ++p) {
        if (++digits > 8) return 1;
        id = id * 16 + static_cast<ULONG>(CddbHexValue(*p));
    }
    if (digits == 0 || (*p && !CddbIsSpace(*p))) return 1;
    match->discId = id;

    while (CddbIsSpace(*p)) ++p;
    // The title runs to the end of the line, blanks included, and is cut at 79 characters.
    size_t n = 0;
    while (p[n] && p[n] != '\r' && p[n] != '\n' && n < sizeof match->title - 1) ++n;
    if (n == 0) return 2;
    std::memcpy(match->title, p, n);
    match->title[n] = '\0';
    return 3;
}

// Each path ends in _CduReleaseDrive, matching the _CduPrepareDrive at the start, so there must be
// no early return. The client's fields change only on success.
LONG CddbReadDiscInfo(CddbClient* client, ULONG drive, char* queryLine, ULONG size) {
    LONG ok = 0;
    _CduPrepareDrive(drive);
    ULONG need = 0;
    // The first call, without a buffer, asks for the size. The structure has to be at least as
    // large as CdDiscInfo before its members are read.
    if (_CduReadTOC(drive, nullptr) == 0 && _CduGetDiscInfo(drive, nullptr, &need) == 0 &&
        need >= sizeof(CdDiscInfo)) {
        auto* info = static_cast<CdDiscInfo*>(std::malloc(need));
        if (info && _CduGetDiscInfo(drive, info, &need) == 0 && info->queryLine &&
            std::strlen(info->queryLine) < size) {
            client->localDiscId = info->discId;
            client->trackCount = info->trackCount;
            std::strcpy(queryLine, info->queryLine);
            ok = 1;
        }
        std::free(info);
    }
    _CduReleaseDrive(drive, 0);
    return ok;
}

LONG CddbQuery(CddbClient* client, ULONG drive, CddbMatch* match) {
    client->listOpen = 0;
    char queryLine[2048];
    if (!CddbReadDiscInfo(client, drive, queryLine, sizeof queryLine)) return 0;
    return CddbQueryLine(client, queryLine, match);
}

LONG CddbQueryLine(CddbClient* client, const char* queryLine, CddbMatch* match) {
    client->listOpen = 0;
    if (CddbIsCancelled(client)) return 0;
    if (CddbSendCommand(client, queryLine, static_cast<LONG>(std::strlen(queryLine))) < 1) return 0;
    char line[CDDB_LINE_SIZE];
    if (!CddbReadLine(client, line, sizeof line)) return 0;

    if (CddbCodeIs(line, "200")) {
        // A match needs its category and disc id: without them the read
        // that follows would ask for another entry.
        return CddbParseMatch(line + 3, match) >= 2 ? 1 : 0;
    }
    if (CddbCodeIs(line, "202")) return -1;
    if (line[0] == '2' && line[1] == '1') {
        CddbOpenList(client);
        client->matchLine[0] = '\0';
        // The whole list first: a cancel while it arrives (a slow server
        // sends it line by line) ends its read, and no chooser opens after
        // the cancel.
        LONG whole = CddbReadListWhole(client);
        if (!whole || CddbIsCancelled(client)) {
            CddbDropListText(client);
            client->listOpen = 0;
            return 0;
        }
        CddbChooseMatch(client);
        CddbDropListText(client);
        client->listOpen = 0;
        // A lookup cancelled while the chooser was up reads nothing more.
        if (CddbIsCancelled(client)) return 0;
        return CddbParseMatch(client->matchLine, match) >= 2 ? 1 : 0;
    }
    // Any other reply names no match (a bare "2", 220, 230, 100): taken as
    // one, the read would ask for the entry of an empty category and disc
    // id 0, whatever disc is in the drive.
    if (line[0] == '3') return 2;
    return 0;
}

// No menu or command asks for the sites (cddbclient.h).
LONG CddbRequestSites(CddbClient* client) {
    static const char command[] = "sites\n";
    if (CddbSendCommand(client, command, sizeof command - 1) < 1) return 0;
    char line[CDDB_LINE_SIZE];
    if (!CddbReadLine(client, line, sizeof line)) return 0;
    switch (CddbThird(line)) {
        case '0':
            CddbOpenList(client);
            return 2;
        case '1':
            return 0;
        default:
            return CddbReplyClass(line);
    }
}

namespace {

// The next blank-separated word of a site line, at most max characters;
// false when there is none or it is longer.
bool CddbSiteWord(const char*& p, char* dest, size_t max) {
    while (CddbIsSpace(*p)) ++p;
    const char* begin = p;
    while (*p && !CddbIsSpace(*p)) ++p;
    size_t n = static_cast<size_t>(p - begin);
    // dest needs max + 1 bytes. On failure p has already moved past the word, so the line cannot
    // be tried again from there.
    if (n == 0 || n > max) return false;
    std::memcpy(dest, begin, n);
    dest[n] = '\0';
    return true;
}

// Five digits at most keep the value at or below 99999, so it cannot overflow before the check
// against 65535.
bool CddbSitePort(const char*& p, LONG* port) {
    char word[8];
    if (!CddbSiteWord(p, word, 5)) return false;
    LONG v = 0;
    for (const char* c = word; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        v = v * 10 + (*c - '0');
    }
    if (v > 65535) return false;
    *port = v;
    return true;
}

}  // namespace

// Yields 1 for "site:port", 2 for an HTTP address with port and path, and 0 at the end of the list
// as well as for a line that cannot be used or does not fit dest. After a 0, listOpen tells
// whether more lines may follow.
LONG CddbParseSiteLine(CddbClient* client, char* dest, ULONG size) {
    char line[1024];
    if (!CddbReadListLine(client, line, sizeof line)) return 0;
    const char* p = line;
    char site[512];
    LONG port = 0;
    if (!CddbSiteWord(p, site, 511)) return 0;
    // From level 3 on a line reads site, protocol, port, address; below that the port directly
    // follows the site.
    if (client->protoLevel >= 3) {
        char protocol[8];
        char address[512];
        if (!CddbSiteWord(p, protocol, 7) || !CddbSitePort(p, &port) || !CddbSiteWord(p, address, 511))
            return 0;
        if (std::strstr(protocol, "cddb")) {
            int n = std::snprintf(dest, size, "%s:%d", site, static_cast<int>(port));
            return (n > 0 && static_cast<ULONG>(n) < size) ? 1 : 0;
        }
        if (std::strstr(protocol, "http")) {
            int n = std::snprintf(dest, size, "http://%s:%d%s", site, static_cast<int>(port), address);
            return (n > 0 && static_cast<ULONG>(n) < size) ? 2 : 0;
        }
        return 0;
    }
    if (!CddbSitePort(p, &port)) return 0;
    int n = std::snprintf(dest, size, "%s:%d", site, static_cast<int>(port));
    return (n > 0 && static_cast<ULONG>(n) < size) ? 1 : 0;
}

// Returns 1 for each line read, even one CddbParseMatch cannot make sense of; the match then keeps
// its old values in the fields not filled. A 0 means that the list has ended.
LONG CddbReadMatchLine(CddbClient* client, CddbMatch* match) {
    char line[CDDB_LINE_SIZE];
    if (!CddbReadListLine(client, line, sizeof line)) return 0;
    CddbParseMatch(line, match);
    return 1;
}
