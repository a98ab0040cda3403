// The one TCP connection object of the CDDB client: a blocking stream
// socket that connects to a host by name or dotted address, sends a text
// whole, receives bytes or one line, and closes. HttpConnection and
// CddbClient begin with it.
//
// Every failure of a socket or resolver call is reported to the status line
// here (StatusReportError), except a call that a cancel ended (10004): a
// cancel is the user's wish, not an error. Every byte sent or received is
// copied to the trace (standard output), so the program's standard output
// is a trace of its CDDB traffic.
//
// One object is used by one thread, the lookup thread. The one exception is
// SockCancel, which another thread calls while the lookup thread may be
// blocked in a call of the object; `handle` and `cancelled` are therefore
// read and written atomically.
#pragma once

#include <atomic>
#include <cstdio>

#include "os2/tcpip.h"
#include "os2/types.h"

// The value of `handle` while the object holds no socket (platform handles
// are positive).
inline constexpr LONG SOCK_NO_HANDLE = -1;

struct TcpSocket {
    LONG handle;         // the platform socket, SOCK_NO_HANDLE when none
    LONG connected;      // 1 after a successful connect, until a close, a failed or ended send or receive
    LONG lastSockErr;    // socket error of the last failed call; cleared by connect, send and receive
    LONG lastResolvErr;  // resolver error of the last failed host lookup; cleared by connect
    // Set once by SockCancel and never cleared: from then on no call of the
    // object waits for the network, and a socket it creates later is
    // cancelled at once.
    LONG cancelled;
};

// `connected`, `lastSockErr` and `lastResolvErr` are written by the thread
// that uses the object; another thread may read them (the CDDB client's
// cancel copies a transport's into the client), so they are stored and read
// across threads atomically.
inline void SockStoreState(LONG& field, LONG value) {
    std::atomic_ref<LONG>(field).store(value, std::memory_order_relaxed);
}
inline LONG SockLoadState(LONG& field) {
    return std::atomic_ref<LONG>(field).load(std::memory_order_relaxed);
}

// The platform calls the object makes, in one table so that tests and the
// fuzz targets can put a scripted peer in place of the network. The
// entries start as the platform's own.
struct SockCallTable {
    int (*socket)(int domain, int type, int protocol);
    int (*connect)(int s, const os2::tcpip::sockaddr* name, int namelen);
    int (*send)(int s, const void* buf, int len, int flags);
    int (*recv)(int s, void* buf, int len, int flags);
    int (*soclose)(int s);
    int (*so_cancel)(int s);
    int (*sock_errno)();
    os2::tcpip::hostent* (*gethostbyname)(const char* name);
    int (*resolver_errno)();  // the resolver's error number right after a failed gethostbyname
    uint32_t (*inet_addr)(const char* cp);
};
extern SockCallTable SockCalls;
// The platform's own table, to put back what a test replaced.
extern const SockCallTable SockPlatformCalls;

// Where the trace goes: standard output; none turns it off (tools that
// print results of their own).
extern FILE* SockTraceFile;

// Constructor: no socket, not connected, no errors. Returns the object.
TcpSocket* SockCreate(TcpSocket* sock);
// Connects to host (a name or a dotted address) and port; the `connected`
// flag afterwards. A port outside 1 to 65535 is refused (10022), not cut.
LONG SockConnect(TcpSocket* sock, const char* host, LONG port);
// Sends len bytes of the text: len on success, fewer when the peer stopped
// accepting data, -1 when a send failed. The text goes to the trace.
LONG SockSendAll(TcpSocket* sock, const char* data, LONG len);
// One receive of at most size bytes: 1 to size, 0 when the peer has closed
// the connection, -1 on an error.
LONG SockReceive(TcpSocket* sock, void* buffer, LONG size);
// One line (with its line end) of at most size - 1 bytes, as a text; a
// longer line comes in pieces. An empty text when the peer has closed;
// none on an error. size must be at least 1.
char* SockReadLine(TcpSocket* sock, char* buffer, LONG size);
// 1 when the platform close succeeded, else 0 (also for a second close).
LONG SockClose(TcpSocket* sock);
// Destructor: SockClose, then frees the object (std::free) when bit 0 of
// flags is set. Returns the object.
TcpSocket* SockDestroy(TcpSocket* sock, ULONG flags);
// Adopts an open socket; 1.
LONG SockAttach(TcpSocket* sock, LONG handle);
// From any thread: marks the object cancelled and cancels its socket's
// blocking call (so_cancel, sticky). 1 when the platform took the cancel,
// 0 when there was no socket to cancel yet (a later one is cancelled as
// soon as it is made).
LONG SockCancel(TcpSocket* sock);

// English texts of resolver (1 to 4) and socket (10001 to 10066, 10100)
// error numbers, or none.
const char* NetResolverErrorText(LONG error);
const char* NetSocketErrorText(LONG error);
