// Host errno values as OS/2 socket error numbers (10000 + the BSD errno).
// Shared by the host-side files, which may not see os2/tcpip.h.
#pragma once

namespace os2tcpip {

constexpr int kSocketErrorBase = 10000;
constexpr int kSocketErrorCancelled = 10004;       // SOCEINTR
constexpr int kSocketErrorNotSocket = 10038;       // SOCENOTSOCK
constexpr int kSocketErrorNoSystemNumber = 10100;  // SOCEOS2ERR

// The socket error number of a Linux errno value; an errno that BSD has
// no number for gives kSocketErrorNoSystemNumber.
int SocketErrorOfErrno(int linuxErrno);

}  // namespace os2tcpip
