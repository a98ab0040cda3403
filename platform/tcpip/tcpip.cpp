// The OS/2 TCP/IP calls. This file sees only our own declarations; the
// host's sockets are reached through HostSocket and the resolver, whose
// files in turn never see os2/tcpip.h, so the shared names cannot clash.
#include "os2/tcpip.h"

#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "tcpip/host_socket.h"
#include "tcpip/resolver.h"
#include "tcpip/socket_errors.h"
#include "tcpip/socket_table.h"

namespace os2::tcpip {

// The host-side files carry their own copies of these numbers because they cannot include
// os2/tcpip.h; a copy that drifts from the header stops the build here.
static_assert(os2tcpip::kSocketErrorCancelled == SOCEINTR);
static_assert(os2tcpip::kSocketErrorNotSocket == SOCENOTSOCK);
static_assert(os2tcpip::kSocketErrorNoSystemNumber == SOCEOS2ERR);

// Set by a failed gethostbyname and left alone by a successful one, so it means something only
// right after a null return.
thread_local int h_errno = 0;

namespace {

// The last failure on this thread. Success does not clear it, so read it only after a call has
// returned an error.
thread_local int t_sockErrno = 0;

os2tcpip::SocketTable& Sockets() {
    // Built on the first call; the language makes that initialization safe when several threads
    // arrive at once.
    static os2tcpip::SocketTable table;
    return table;
}

// Returns -1 so that a call can record its error and leave in one statement.
int Fail(int error) {
    t_sockErrno = error;
    return -1;
}

// What gethostbyname returns: one record per thread, rebuilt by each call.
struct HostRecord {
    std::string name;
    std::vector<uint32_t> addresses;
    // Points into addresses and ends with a null pointer, so it must be rebuilt whenever that
    // vector changes.
    std::vector<char*> addressList;
    char* aliases[1] = {nullptr};
    hostent entry{};
};

thread_local HostRecord t_host;

// A decimal number 0 to 255 of one to three digits; advances p past it.
bool ParseOctet(const char*& p, uint32_t& value) {
    value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 3) {
        value = value * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
        ++digits;
    }
    // The digit limit keeps value at 999 or less, so it cannot overflow. "256" fails the range
    // test, "1234" stops after three digits and fails on the fourth, and "010" is read as decimal
    // 10.
    return digits > 0 && value <= 255 && !(*p >= '0' && *p <= '9');
}

}  // namespace

int socket(int domain, int type, int protocol) {
    if (domain != AF_INET) return Fail(SOCEAFNOSUPPORT);
    if (type != SOCK_STREAM) return Fail(SOCESOCKTNOSUPPORT);
    if (protocol != 0 && protocol != IPPROTO_TCP) return Fail(SOCEPROTONOSUPPORT);
    int error = 0;
    std::shared_ptr<os2tcpip::HostSocket> host = os2tcpip::HostSocket::Open(&error);
    if (!host) return Fail(error);
    int handle = Sockets().Insert(std::move(host));
    // With the table full, the socket just opened has no other owner, so its descriptors are
    // closed before the error is returned.
    return handle > 0 ? handle : Fail(SOCEMFILE);
}

int connect(int s, const sockaddr* name, int namelen) {
    // This shared copy keeps the socket alive for the whole call, even if another thread closes
    // the handle; send and recv rely on the same thing.
    auto host = Sockets().Find(s);
    if (!host) return Fail(SOCENOTSOCK);
    if (name == nullptr) return Fail(SOCEFAULT);
    if (namelen < static_cast<int>(sizeof(sockaddr_in))) return Fail(SOCEINVAL);
    sockaddr_in to;
    // Copied out because the caller's pointer need not be aligned for a sockaddr_in. Port and
    // address stay in network byte order, as Connect expects.
    std::memcpy(&to, name, sizeof to);
    if (to.sin_family != AF_INET) return Fail(SOCEAFNOSUPPORT);
    int error = host->Connect(to.sin_addr.s_addr, to.sin_port);
    return error == 0 ? 0 : Fail(error);
}

int send(int s, const void* buf, int len, int flags) {
    auto host = Sockets().Find(s);
    if (!host) return Fail(SOCENOTSOCK);
    if (flags != 0 || len < 0) return Fail(SOCEINVAL);
    // A null buffer is accepted when len is 0, since no byte is then read from it.
    if (buf == nullptr && len > 0) return Fail(SOCEFAULT);
    auto data = std::span(static_cast<const std::byte*>(buf), static_cast<size_t>(len));
    os2tcpip::IoResult result = host->Send(data);
    return result.error == 0 ? result.count : Fail(result.error);
}

int recv(int s, void* buf, int len, int flags) {
    auto host = Sockets().Find(s);
    if (!host) return Fail(SOCENOTSOCK);
    if (flags != 0 || len < 0) return Fail(SOCEINVAL);
    if (buf == nullptr && len > 0) return Fail(SOCEFAULT);
    auto buffer = std::span(static_cast<std::byte*>(buf), static_cast<size_t>(len));
    os2tcpip::IoResult result = host->Receive(buffer);
    // A count of 0 with no error is the end of the stream, not a failure.
    return result.error == 0 ? result.count : Fail(result.error);
}

int soclose(int s) {
    // The handle dies before the cancel, so no new call can find the socket. Of two threads
    // closing the same handle, one gets the socket and the other SOCENOTSOCK.
    auto host = Sockets().Remove(s);
    if (!host) return Fail(SOCENOTSOCK);
    // Wakes a call still blocked on it in another thread; the descriptor
    // itself closes when that call has let go of it, so it cannot be
    // reused under the call's feet.
    host->Cancel();
    return 0;
}

int so_cancel(int s) {
    auto host = Sockets().Find(s);
    if (!host) return Fail(SOCENOTSOCK);
    // The handle stays in the table, but the cancel is permanent: later calls on it fail with
    // SOCEINTR, and the program must still close it with soclose.
    host->Cancel();
    return 0;
}

int sock_errno() {
    return t_sockErrno;
}

hostent* gethostbyname(const char* name) {
    os2tcpip::HostLookup lookup = os2tcpip::LookUpIPv4Host(name);
    if (lookup.resolverError != 0) {
        h_errno = lookup.resolverError;
        if (lookup.socketError != 0) t_sockErrno = lookup.socketError;
        return nullptr;
    }
    HostRecord& record = t_host;
    record.name = std::move(lookup.name);
    record.addresses = std::move(lookup.addresses);
    record.addressList.clear();
    // Pointers are taken only after the vector has reached its final place in the record. Adding
    // an address after this could move the elements and leave the list dangling.
    for (uint32_t& address : record.addresses)
        record.addressList.push_back(reinterpret_cast<char*>(&address));
    record.addressList.push_back(nullptr);
    record.entry.h_name = record.name.data();
    record.entry.h_aliases = record.aliases;
    record.entry.h_addrtype = AF_INET;
    record.entry.h_length = static_cast<int>(sizeof(uint32_t));
    record.entry.h_addr_list = record.addressList.data();
    return &record.entry;
}

uint32_t inet_addr(const char* cp) {
    if (cp == nullptr) return INADDR_NONE;
    uint32_t hostOrder = 0;
    for (int part = 0; part < 4; ++part) {
        // From the second part on a dot must come first, so "1.2.3" fails at the fourth part,
        // where the string has already ended.
        if (part > 0 && *cp++ != '.') return INADDR_NONE;
        uint32_t octet = 0;
        if (!ParseOctet(cp, octet)) return INADDR_NONE;
        hostOrder = hostOrder << 8 | octet;
    }
    return *cp == '\0' ? htonl(hostOrder) : INADDR_NONE;
}

}  // namespace os2::tcpip
