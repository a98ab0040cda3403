/*
 * Looks up a host name's IPv4 addresses with getaddrinfo and turns its failure codes into the four
 * resolver error numbers. A result carries either an error or at least one address, so a caller
 * tests resolverError before using the rest. When the system itself failed, errno is translated as
 * well and travels beside the resolver error.
 */
#include "tcpip/resolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "tcpip/socket_errors.h"

namespace os2tcpip {
namespace {

constexpr int kHostNotFound = 1;
constexpr int kTryAgain = 2;
constexpr int kNoRecovery = 3;
constexpr int kNoData = 4;

int ResolverErrorOf(int eaiCode) {
    switch (eaiCode) {
        case EAI_NONAME:
            return kHostNotFound;
        case EAI_AGAIN:
        case EAI_MEMORY:  // passing: a later try may succeed
            return kTryAgain;
#ifdef EAI_NODATA
        case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY:  // the name exists, but has no IPv4 address
#endif
            return kNoData;
        // EAI_SYSTEM also ends here; its cause is reported separately through socketError.
        default:
            return kNoRecovery;
    }
}

struct AddrInfoFree {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

}  // namespace

HostLookup LookUpIPv4Host(const char* name) {
    HostLookup result;
    if (name == nullptr) {
        result.resolverError = kHostNotFound;
        return result;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* raw = nullptr;
    int code = ::getaddrinfo(name, nullptr, &hints, &raw);
    // Takes the list before the code is tested, so every return below frees it; a null list is not
    // passed to the deleter.
    std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
    if (code != 0) {
        result.resolverError = ResolverErrorOf(code);
        if (code == EAI_SYSTEM) result.socketError = SocketErrorOfErrno(errno);
        return result;
    }
    result.name = (list->ai_canonname != nullptr && *list->ai_canonname != '\0') ? list->ai_canonname : name;
    for (const addrinfo* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addr == nullptr) continue;
        uint32_t address = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
        // A linear search drops repeats while keeping the resolver's order, which sorting would
        // lose.
        if (std::find(result.addresses.begin(), result.addresses.end(), address) == result.addresses.end()) {
            result.addresses.push_back(address);
        }
    }
    if (result.addresses.empty()) result.resolverError = kNoData;
    return result;
}

}  // namespace os2tcpip
