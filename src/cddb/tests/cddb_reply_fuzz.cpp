// libFuzzer target: any bytes from a cddbp server, through the whole
// lookup (the cache missed, greeting, protocol level, hello, query with the
// chooser, read with its write to the cache and the copy to the disc's own
// id, the cache then hit, sites), end every step with a result and leave no
// texts broken: every entry text is terminated, within its limit, and every
// track index in range.
#include <cstdlib>
#include <string>

#include "fake_net.h"
#include "fuzz_client.h"

namespace {

void CheckEntry(const CddbClient* client) {
    for (const CddbTrackText& t : client->tracks)
        if ((t.title && std::strlen(t.title) > CDDB_FIELD_MAX) ||
            (t.ext && std::strlen(t.ext) > CDDB_FIELD_MAX))
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzworld::MakeWorld("cddb_reply_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzworld::EmptyCache();
    fakenet::Script script;
    script.incoming.assign(reinterpret_cast<const char*>(data), size);
    script.recvChunk = 1 + size % 7;
    fakenet::FakeNet net(script);
    CddbUser.chooseMatch = FuzzChooser;
    CddbClient* client = FuzzCachingClient();
    CddbMatch match{};
    if (CddbLookupCache(client, 0, &match) != -1) std::abort();
    SockConnect(client, "127.0.0.1", 8880);
    CddbReadBanner(client);
    CddbHello(client, "joe", "host");
    LONG found = CddbQueryLine(client, "cddb query 01020304 2 150 300 10\n", &match);
    if (found < -1 || found > 2 || match.category[sizeof match.category - 1] != '\0') std::abort();
    if (found == 1 && CddbReadEntry(client, match.category, match.discId) > 2) std::abort();
    CheckEntry(client);
    // What the read cached answers the next lookup of the disc.
    CddbMatch cached{};
    if (CddbLookupCache(client, 0, &cached) == 1) {
        if (cached.discId != client->localDiscId || cached.category[sizeof cached.category - 1] != '\0')
            std::abort();
        CheckEntry(client);
    }
    client->protoLevel = 3;
    if (CddbRequestSites(client) == 2) {
        char address[1100];
        while (client->listOpen) CddbParseSiteLine(client, address, sizeof address);
    }
    CddbDestroy(client, 1);
    CddbUser = {};
    return 0;
}
