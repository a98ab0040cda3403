/*
 * Drives one blocking stream socket through a replaceable table of platform calls and keeps the
 * outcome of the last call in the object's fields. Connecting closes an earlier socket, makes a
 * new one, resolves the host and sets the connected flag. Sending repeats until the text is taken,
 * and line reading is built on single-byte receives, so it shares their error handling and trace.
 * A failed socket call stores its error number, which a table lookup then turns into the reported
 * text. SockCreate must run first; SockCancel touches only the handle and the cancel mark.
 */
#include "cddb/tcpsocket.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "common/status.h"

using namespace os2::tcpip;

namespace {

// The call table holds function pointers, and h_errno is read as a value, so it needs this
// wrapper.
int SockPlatformResolverErrno() {
    return h_errno;
}

// The handle and the cancel mark are shared with the thread that cancels.
LONG SockLoadHandle(TcpSocket* sock) {
    return std::atomic_ref<LONG>(sock->handle).load();
}
void SockStoreHandle(TcpSocket* sock, LONG handle) {
    std::atomic_ref<LONG>(sock->handle).store(handle);
}
bool SockIsCancelled(TcpSocket* sock) {
    return std::atomic_ref<LONG>(sock->cancelled).load() != 0;
}

// Reports a socket error, unless a cancel caused it.
void SockReportError(LONG error) {
    // The number stays in lastSockErr, so a caller can still tell a cancel from other failures.
    if (error == SOCEINTR) return;
    if (const char* text = NetSocketErrorText(error))
        StatusReportError("Socket Error: %s", text);
    else
        StatusReportError("Socket Error: %d", static_cast<int>(error));
}

// A call on a cancelled object fails at once, as the cancelled socket's
// own calls would, and says nothing.
LONG SockFailCancelled(TcpSocket* sock) {
    // Leaves the same state as a call the platform interrupted: not connected, SOCEINTR stored, -1
    // returned.
    SockStoreState(sock->connected, 0);
    SockStoreState(sock->lastSockErr, SOCEINTR);
    return -1;
}

void SockTrace(const void* data, size_t length) {
    if (SockTraceFile && length > 0) std::fwrite(data, 1, length, SockTraceFile);
}

// The texts are string literals, so a pointer handed out from a table stays valid and is not
// freed.
struct NetErrorText {
    LONG number;
    const char* text;
};

constexpr NetErrorText kResolverTexts[] = {
    {HOST_NOT_FOUND, "Host not found"},
    {TRY_AGAIN, "Server failure"},
    {NO_RECOVERY, "Non-recoverable error"},
    {NO_DATA, "Valid name, no data record of requested type"},
};

constexpr NetErrorText kSocketTexts[] = {
    {10001, "Not owner"},
    {10003, "No such process"},
    {10004, "Interrupted system call"},
    {10006, "No such device or address"},
    {10009, "Bad file number"},
    {10013, "Permission denied"},
    {10014, "Bad address"},
    {10022, "Invalid argument"},
    {10024, "Too many open files"},
    {10032, "Broken pipe"},
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported on socket"},
    {10046, "Protocol family not supported"},
    {10047, "Address family not supported by protocol family"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references: can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10100, "OS/2 Error"},
};
static_assert(std::size(kSocketTexts) == 43);

// Taking the table by reference keeps its length, so one linear search serves both tables. A
// number without an entry gives null, and the reporting code then prints the number itself.
template <size_t N>
const char* NetFindText(const NetErrorText (&table)[N], LONG number) {
    for (const NetErrorText& entry : table)
        if (entry.number == number) return entry.text;
    return nullptr;
}

}  // namespace

const SockCallTable SockPlatformCalls = {
    .socket = socket,
    .connect = connect,
    .send = send,
    .recv = recv,
    .soclose = soclose,
    .so_cancel = so_cancel,
    .sock_errno = sock_errno,
    .gethostbyname = gethostbyname,
    .resolver_errno = SockPlatformResolverErrno,
    .inet_addr = inet_addr,
};
// A writable copy: replacing entries here leaves SockPlatformCalls intact for putting them back.
SockCallTable SockCalls = SockPlatformCalls;

FILE* SockTraceFile = stdout;

TcpSocket* SockCreate(TcpSocket* sock) {
    // The handle and cancel mark are set with plain writes here, so no other thread may use the
    // object until this returns.
    sock->handle = SOCK_NO_HANDLE;
    SockStoreState(sock->connected, 0);
    SockStoreState(sock->lastSockErr, 0);
    SockStoreState(sock->lastResolvErr, 0);
    sock->cancelled = 0;
    return sock;
}

LONG SockConnect(TcpSocket* sock, const char* host, LONG port) {
    SockStoreState(sock->lastSockErr, 0);
    SockStoreState(sock->lastResolvErr, 0);
    // Without this close, the store of the new handle below would lose the old socket while it is
    // still open.
    if (SockLoadHandle(sock) != SOCK_NO_HANDLE) SockClose(sock);
    SockStoreState(sock->connected, 0);
    // Returns 0, not the -1 of SockFailCancelled, because the result of a connect is the connected
    // flag.
    if (SockIsCancelled(sock)) {
        SockFailCancelled(sock);
        return 0;
    }
    // A port the settings allow (up to 99999) but TCP does not would reach
    // another port by its low 16 bits: refuse it.
    if (port < 1 || port > 65535) {
        SockStoreState(sock->lastSockErr, SOCEINVAL);
        SockReportError(SOCEINVAL);
        return 0;
    }

    // Not tested here: a socket that could not be made fails the connect.
    LONG handle = SockCalls.socket(AF_INET, SOCK_STREAM, 0);
    // The store must come before the check of the cancel mark. SockCancel sets the mark and then
    // loads the handle, both sequentially consistent, so at least one side sees the other's write
    // and the new socket is cancelled. Checking first could let a cancel slip between the two
    // steps.
    SockStoreHandle(sock, handle);
    // A cancel that came before the handle was stored has not reached it.
    if (SockIsCancelled(sock) && handle != SOCK_NO_HANDLE) SockCalls.so_cancel(handle);

    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    // A null host becomes an empty text, so neither address call gets a null pointer.
    uint32_t dotted = SockCalls.inet_addr(host ? host : "");
    if (dotted != INADDR_NONE) {
        address.sin_addr.s_addr = dotted;
    } else {
        hostent* entry = SockCalls.gethostbyname(host ? host : "");
        if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr) {
            // Error numbers are fetched only when there was no entry at all. An entry without an
            // address leaves both at 0 and ends in "Unknown error".
            SockStoreState(sock->lastResolvErr, entry ? 0 : SockCalls.resolver_errno());
            SockStoreState(sock->lastSockErr, entry ? 0 : SockCalls.sock_errno());
            if (sock->lastResolvErr >= 1) {
                if (const char* text = NetResolverErrorText(sock->lastResolvErr))
                    StatusReportError("TCP/IP Error: %s", text);
                else
                    StatusReportError("TCP/IP Error: %d", static_cast<int>(sock->lastResolvErr));
            } else if (sock->lastSockErr >= 1) {
                SockReportError(sock->lastSockErr);
            } else {
                StatusReportError("Unknown error");
            }
            // The socket made above stays in the object after this return, until SockClose,
            // SockDestroy or the next SockConnect closes it.
            return 0;
        }
        // Only the first address is tried. It is already in network byte order, so it is copied
        // without conversion.
        std::memcpy(&address.sin_addr.s_addr, entry->h_addr_list[0], sizeof address.sin_addr.s_addr);
    }
    // The range check above keeps this cast from losing bits: 74416 would otherwise become 8880.
    address.sin_port = htons(static_cast<uint16_t>(port));

    if (SockCalls.connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        SockStoreState(sock->connected, 1);
    } else {
        SockStoreState(sock->connected, 0);
        SockStoreState(sock->lastSockErr, SockCalls.sock_errno());
        SockReportError(sock->lastSockErr);
    }
    return sock->connected;
}

// With len 0 or less nothing is sent and the result is 0, but data must still be a terminated
// text, since strlen then sets the traced length.
LONG SockSendAll(TcpSocket* sock, const char* data, LONG len) {
    SockStoreState(sock->lastSockErr, 0);
    LONG sent = 0;
    bool failed = false;
    if (len > 0 && SockIsCancelled(sock)) {
        SockFailCancelled(sock);
        failed = true;
    }
    while (!failed && sent < len) {
        // The platform may take only part: of 10 bytes, a first send of 4 leaves data + 4 and 6
        // bytes for the next turn.
        int n = SockCalls.send(SockLoadHandle(sock), data + sent, len - sent, 0);
        if (n > 0) {
            sent += n;
        } else if (n == 0) {
            SockStoreState(sock->connected, 0);
            break;
        } else {
            SockStoreState(sock->connected, 0);
            SockStoreState(sock->lastSockErr, SockCalls.sock_errno());
            SockReportError(sock->lastSockErr);
            failed = true;
        }
    }
    // The whole text, once per call, whatever became of it.
    SockTrace(data, len > 0 ? static_cast<size_t>(len) : std::strlen(data));
    // A failure hides the partial count: the result is -1 even if earlier turns sent some bytes.
    return failed ? -1 : sent;
}

LONG SockReceive(TcpSocket* sock, void* buffer, LONG size) {
    SockStoreState(sock->lastSockErr, 0);
    if (SockIsCancelled(sock)) return SockFailCancelled(sock);
    int n = SockCalls.recv(SockLoadHandle(sock), buffer, size, 0);
    if (n == 0) {
        SockStoreState(sock->connected, 0);
    } else if (n < 0) {
        // Only the flag drops; the handle stays open until it is closed.
        SockStoreState(sock->connected, 0);
        SockStoreState(sock->lastSockErr, SockCalls.sock_errno());
        SockReportError(sock->lastSockErr);
        n = -1;
    } else {
        SockTrace(buffer, static_cast<size_t>(n));
    }
    return n;
}

// With size 4, "abcdef" and a newline come back as "abc", "def" and the newline alone. The initial
// 1 in last makes size 1 give an empty text without a receive, rather than an error.
char* SockReadLine(TcpSocket* sock, char* buffer, LONG size) {
    LONG length = 0;
    LONG last = 1;
    // One byte per receive: the HTTP client reads the body raw after the
    // header lines, so nothing past the line end may be taken.
    while (length < size - 1) {
        char c;
        last = SockReceive(sock, &c, 1);
        if (last <= 0) break;
        buffer[length++] = c;
        if (c == '\n') break;
    }
    buffer[length] = '\0';
    // Bytes that came before the peer closed are returned as a text without a line end; after an
    // error they are left in the buffer, but the result is null.
    return last < 0 ? nullptr : buffer;
}

LONG SockClose(TcpSocket* sock) {
    SockStoreState(sock->connected, 0);
    LONG handle = SockLoadHandle(sock);
    if (handle == SOCK_NO_HANDLE) return 0;
    // Cleared before the platform close, so a SockCancel that loads the handle from here on finds
    // none and does not cancel a number the platform may have given to another socket. A failed
    // close is therefore not retried.
    SockStoreHandle(sock, SOCK_NO_HANDLE);
    return SockCalls.soclose(handle) == 0 ? 1 : 0;
}

TcpSocket* SockDestroy(TcpSocket* sock, ULONG flags) {
    SockClose(sock);
    // With bit 0 set, the object must come from malloc, and the returned pointer must not be
    // dereferenced.
    if (flags & 1) std::free(sock);
    return sock;
}

// Overwrites the handle without closing it, so the object should hold no socket beforehand.
LONG SockAttach(TcpSocket* sock, LONG handle) {
    SockStoreHandle(sock, handle);
    SockStoreState(sock->connected, 1);
    return 1;
}

LONG SockCancel(TcpSocket* sock) {
    // Set before the handle is loaded, the other half of the order SockConnect relies on.
    std::atomic_ref<LONG>(sock->cancelled).store(1);
    LONG handle = SockLoadHandle(sock);
    if (handle == SOCK_NO_HANDLE) return 0;
    return SockCalls.so_cancel(handle) == 0 ? 1 : 0;
}

const char* NetResolverErrorText(LONG error) {
    return NetFindText(kResolverTexts, error);
}

const char* NetSocketErrorText(LONG error) {
    return NetFindText(kSocketTexts, error);
}
