// Host errno values become the socket error numbers the program knows.
#include "tcpip/socket_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Runs a table of host errno values through SocketErrorOfErrno and compares each result with the
// expected socket error number. The values with a BSD number expect 10000 plus that number, and
// the last three rows expect the fallback 10100.
TEST(SocketErrors, LinuxErrnoBecomesTheBsdNumber) {
    struct Case {
        int linuxErrno;
        int socketError;
    };
    // Adding 10000 to the host value would not do: on Linux EAGAIN is 11 and EDEADLK is 35, while
    // BSD has them the other way round, hence 10035 and 10011.
    const Case cases[] = {
        {EINTR, 10004},
        {EBADF, 10009},
        {EACCES, 10013},
        {EINVAL, 10022},
        {EMFILE, 10024},
        {EPIPE, 10032},
        {EAGAIN, 10035},
        {EWOULDBLOCK, 10035},
        {EINPROGRESS, 10036},
        {EALREADY, 10037},
        {ENOTSOCK, 10038},
        {EMSGSIZE, 10040},
        {EOPNOTSUPP, 10045},
        {EAFNOSUPPORT, 10047},
        {EADDRINUSE, 10048},
        {EADDRNOTAVAIL, 10049},
        {ENETDOWN, 10050},
        {ENETUNREACH, 10051},
        {ECONNABORTED, 10053},
        {ECONNRESET, 10054},
        {ENOBUFS, 10055},
        {EISCONN, 10056},
        {ENOTCONN, 10057},
        {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},
        {ELOOP, 10062},
        {ENAMETOOLONG, 10063},
        {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065},
        {ENOTEMPTY, 10066},
        {EDEADLK, 10011},
        // No BSD socket number: the system error number.
        {EPROTO, 10100},
        {ENOSR, 10100},
        {0, 10100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os2tcpip::SocketErrorOfErrno(c.linuxErrno), c.socketError) << "errno " << c.linuxErrno;
    }
}

}  // namespace
