// Host lookup through the host's resolver, and dotted addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "os2/tcpip.h"

using namespace os2::tcpip;

namespace {

// Checks name lookup, dotted-address parsing and byte order through the OS/2 socket calls. Lookups
// return a hostent whose addresses are raw bytes in network order, so this helper walks the
// null-terminated list and compares each entry with a value already in that order. It copies the
// bytes out because a char pointer promises no alignment for a uint32_t. Failed lookups are judged
// by a null result together with h_errno, which the tests expect to be separate for each thread.
bool ListsAddress(const hostent* host, uint32_t address) {
    for (char** entry = host->h_addr_list; *entry != nullptr; ++entry) {
        uint32_t value;
        std::memcpy(&value, *entry, sizeof value);
        if (value == address) return true;
    }
    return false;
}

TEST(Resolver, LocalhostIsTheLoopbackAddress) {
    hostent* host = gethostbyname("localhost");
    ASSERT_NE(host, nullptr) << "h_errno " << h_errno;
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    ASSERT_NE(host->h_name, nullptr);
    ASSERT_NE(host->h_aliases, nullptr);
    EXPECT_EQ(host->h_aliases[0], nullptr);
    ASSERT_NE(host->h_addr_list[0], nullptr);
    EXPECT_TRUE(ListsAddress(host, htonl(INADDR_LOOPBACK)));
}

TEST(Resolver, UnknownNamesGiveHostNotFound) {
    const char* unknown[] = {"nonexistent.invalid", ""};
    for (const char* name : unknown) {
        // Cleared on every pass, or the HOST_NOT_FOUND left by the previous name would satisfy the
        // check for this one.
        h_errno = 0;
        EXPECT_EQ(gethostbyname(name), nullptr) << '"' << name << '"';
        EXPECT_EQ(h_errno, HOST_NOT_FOUND) << '"' << name << '"';
    }
    h_errno = 0;
    EXPECT_EQ(gethostbyname(nullptr), nullptr);
    EXPECT_EQ(h_errno, HOST_NOT_FOUND);
}

TEST(Resolver, EachThreadHasItsOwnRecordAndErrorNumber) {
    hostent* mine = gethostbyname("127.0.0.1");
    ASSERT_NE(mine, nullptr);
    // Zero is the marker here: if the other thread's failed lookup wrote to a shared h_errno, the
    // last check on it would find HOST_NOT_FOUND instead.
    h_errno = 0;
    hostent* theirs = nullptr;
    int theirError = 0;
    std::thread other([&] {
        theirs = gethostbyname("localhost");
        EXPECT_EQ(gethostbyname("nonexistent.invalid"), nullptr);
        theirError = h_errno;
    });
    other.join();
    // Only the pointers are compared. The record behind theirs is not read, since the thread that
    // looked it up has ended.
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirError, HOST_NOT_FOUND);
    EXPECT_EQ(h_errno, 0);
    // The other thread's calls left this thread's record as it was.
    uint32_t first;
    std::memcpy(&first, mine->h_addr_list[0], sizeof first);
    EXPECT_EQ(first, inet_addr("127.0.0.1"));
}

TEST(InetAddr, DottedQuadsOnly) {
    struct Case {
        const char* text;
        uint32_t hostOrder;
    };
    const Case cases[] = {
        {"127.0.0.1", 0x7F000001u},       {"10.1.2.3", 0x0A010203u},        {"0.0.0.0", 0x00000000u},
        {"255.255.255.254", 0xFFFFFFFEu}, {"192.168.001.010", 0xC0A8010Au},  // leading zeros count as decimal
        {"255.255.255.255", INADDR_NONE},  // the broadcast address cannot be told apart
        {"256.1.1.1", INADDR_NONE},       {"1.2.3", INADDR_NONE},           {"1.2.3.4.5", INADDR_NONE},
        {"1.2.3.4 ", INADDR_NONE},        {" 1.2.3.4", INADDR_NONE},        {"1..3.4", INADDR_NONE},
        {"1.2.3.", INADDR_NONE},          {"1.2.3.1000", INADDR_NONE},      {"0x7f.0.0.1", INADDR_NONE},
        {"-1.0.0.1", INADDR_NONE},        {"freedb.example", INADDR_NONE},  {"", INADDR_NONE},
    };
    for (const Case& c : cases) {
        uint32_t expected = c.hostOrder == INADDR_NONE ? INADDR_NONE : htonl(c.hostOrder);
        EXPECT_EQ(inet_addr(c.text), expected) << '"' << c.text << '"';
    }
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

TEST(ByteOrder, PortsTravelInNetworkOrder) {
    uint16_t port = htons(8880);
    // 8880 is 0x22B0, so the high byte 0x22 must come first in memory whatever the host's own
    // order.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&port);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[1], 0xB0);
    EXPECT_EQ(ntohs(port), 8880);
    uint32_t address = htonl(0x7F000001u);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&address)[0], 0x7F);
    EXPECT_EQ(ntohl(address), 0x7F000001u);
}

}  // namespace
