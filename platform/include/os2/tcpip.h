// The OS/2 TCP/IP calls: blocking IPv4 stream sockets and the host
// resolver.
//
// The calls keep their OS/2 names (socket, connect, send, recv, ...), which
// the C library of the host also uses, so they live in namespace
// os2::tcpip. A program file brings them in with
//     using namespace os2::tcpip;
// and then writes socket(AF_INET, SOCK_STREAM, 0) as on OS/2. Such a file
// must not include the host's own socket headers (<sys/socket.h>,
// <netdb.h>, <arpa/inet.h>): both sets of names would then be visible.
//
// Socket handles are small positive numbers of our own, never host file
// descriptors, and never -1 or 0. A closed handle stays dead: a socket
// created later never gets the same number back, so a second soclose of a
// stale handle can never close another socket.
//
// Errors: a failed call returns -1 (gethostbyname: null) and leaves its
// error in the calling thread, read with sock_errno() (socket calls) or
// h_errno (gethostbyname). Successful calls leave both as they were.
#pragma once

#include <bit>
#include <cstdint>

namespace os2::tcpip {

// ---- Constants ------------------------------------------------------------

constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int IPPROTO_TCP = 6;

constexpr uint32_t INADDR_ANY = 0x00000000u;
constexpr uint32_t INADDR_NONE = 0xFFFFFFFFu;      // also inet_addr's "not a dotted address"
constexpr uint32_t INADDR_LOOPBACK = 0x7F000001u;  // host order

// Socket error numbers: SOCBASEERR plus the BSD errno value.
enum : int {
    SOCBASEERR = 10000,
    SOCEPERM = 10001,
    SOCENOENT = 10002,
    SOCESRCH = 10003,
    SOCEINTR = 10004,  // the call was cancelled with so_cancel
    SOCENXIO = 10006,
    SOCEBADF = 10009,
    SOCEACCES = 10013,
    SOCEFAULT = 10014,
    SOCEINVAL = 10022,
    SOCEMFILE = 10024,
    SOCEPIPE = 10032,
    SOCEWOULDBLOCK = 10035,
    SOCEINPROGRESS = 10036,
    SOCEALREADY = 10037,
    SOCENOTSOCK = 10038,  // not a live socket handle
    SOCEDESTADDRREQ = 10039,
    SOCEMSGSIZE = 10040,
    SOCEPROTOTYPE = 10041,
    SOCENOPROTOOPT = 10042,
    SOCEPROTONOSUPPORT = 10043,
    SOCESOCKTNOSUPPORT = 10044,
    SOCEOPNOTSUPP = 10045,
    SOCEPFNOSUPPORT = 10046,
    SOCEAFNOSUPPORT = 10047,
    SOCEADDRINUSE = 10048,
    SOCEADDRNOTAVAIL = 10049,
    SOCENETDOWN = 10050,
    SOCENETUNREACH = 10051,
    SOCENETRESET = 10052,
    SOCECONNABORTED = 10053,
    SOCECONNRESET = 10054,
    SOCENOBUFS = 10055,
    SOCEISCONN = 10056,
    SOCENOTCONN = 10057,
    SOCESHUTDOWN = 10058,
    SOCETOOMANYREFS = 10059,
    SOCETIMEDOUT = 10060,
    SOCECONNREFUSED = 10061,
    SOCELOOP = 10062,
    SOCENAMETOOLONG = 10063,
    SOCEHOSTDOWN = 10064,
    SOCEHOSTUNREACH = 10065,
    SOCENOTEMPTY = 10066,
    SOCEOS2ERR = 10100,  // a system error with no BSD socket number
};

// Resolver error numbers (h_errno).
enum : int {
    HOST_NOT_FOUND = 1,
    TRY_AGAIN = 2,
    NO_RECOVERY = 3,
    NO_DATA = 4,
};

// ---- Records ----------------------------------------------------------------

struct in_addr {
    uint32_t s_addr;  // network byte order
};

struct sockaddr {
    uint16_t sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    uint16_t sin_family;  // AF_INET
    uint16_t sin_port;    // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};

static_assert(sizeof(in_addr) == 4);
static_assert(sizeof(sockaddr) == 16);
static_assert(sizeof(sockaddr_in) == 16);

// The first address is h_addr_list[0] (4 bytes, network order); the list
// and h_aliases end with a null entry.
struct hostent {
    char* h_name;
    char** h_aliases;
    int h_addrtype;  // AF_INET
    int h_length;    // 4
    char** h_addr_list;
};

// ---- Byte order -------------------------------------------------------------

constexpr uint16_t htons(uint16_t v) {
    if constexpr (std::endian::native == std::endian::big) return v;
    return static_cast<uint16_t>((v << 8) | (v >> 8));
}
constexpr uint16_t ntohs(uint16_t v) {
    return htons(v);
}
constexpr uint32_t htonl(uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) return v;
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}
constexpr uint32_t ntohl(uint32_t v) {
    return htonl(v);
}

// ---- Calls ------------------------------------------------------------------

// A blocking stream socket: domain AF_INET, type SOCK_STREAM, protocol 0
// or IPPROTO_TCP. Returns the handle, or -1 (SOCEAFNOSUPPORT,
// SOCESOCKTNOSUPPORT, SOCEPROTONOSUPPORT, SOCEMFILE when 1024 sockets are
// open, or the host's error).
int socket(int domain, int type, int protocol);

// Connects to an AF_INET address (namelen at least 16). Blocks with no
// time-out of its own until the peer answers, the stack gives up, or the
// socket is cancelled. 0 or -1.
int connect(int s, const sockaddr* name, int namelen);

// Sends all len bytes (flags must be 0), waiting for room as often as
// needed. Returns len, or -1; a socket whose peer has gone gives -1 with
// SOCEPIPE or SOCECONNRESET, never a signal.
int send(int s, const void* buf, int len, int flags);

// Waits until at least one byte, the end of the stream or an error
// arrives (flags must be 0). Returns 1 to len bytes, 0 at the end of the
// stream, or -1.
int recv(int s, void* buf, int len, int flags);

// Closes the socket and ends its handle. A call blocked on it in another
// thread fails with SOCEINTR. 0, or -1 with SOCENOTSOCK for a handle that
// is closed or was never made.
int soclose(int s);

// Cancels the socket from another thread: a connect, send or recv blocked
// on it fails at once with -1 and SOCEINTR, and so does every later one
// (the cancel is sticky; only soclose still works). The socket is also
// shut down, so the peer sees the end of the stream. 0 when accepted, -1
// with SOCENOTSOCK for a dead handle.
int so_cancel(int s);

// The error of this thread's last failed socket call.
int sock_errno();

// Looks an IPv4 host up (the hosts file, then DNS). Returns a record that
// belongs to the calling thread and stays valid until its next
// gethostbyname, or null with h_errno set. Cannot be cancelled.
hostent* gethostbyname(const char* name);

// The resolver error of this thread's last failed gethostbyname; read it
// right after the failed call, as the variable of the same name on OS/2.
extern thread_local int h_errno;

// A dotted address "a.b.c.d" (four decimal numbers 0 to 255, nothing
// else) in network byte order; INADDR_NONE for any other text.
uint32_t inet_addr(const char* cp);

}  // namespace os2::tcpip
