// IPv4 host lookup over the host's resolver (getaddrinfo).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace os2tcpip {

struct HostLookup {
    int resolverError = 0;  // 0, or HOST_NOT_FOUND 1, TRY_AGAIN 2, NO_RECOVERY 3, NO_DATA 4
    int socketError = 0;    // a socket error number when the system failed, else 0
    std::string name;       // the canonical name when the resolver gives one, else the name asked for
    std::vector<uint32_t> addresses;  // network byte order, in the resolver's order, no repeats
};

HostLookup LookUpIPv4Host(const char* name);

}  // namespace os2tcpip
