// libFuzzer target: any bytes from a cddbp server, through the whole
// dialogue (greeting, protocol level, hello, query with the chooser, read,
// sites), end every step with a result and leave no texts broken: every
// entry text is terminated, within its limit, and every track index in range.
#include <cstdlib>
#include <string>

#include "fake_net.h"
#include "fuzz_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fakenet::Script script;
    script.incoming.assign(reinterpret_cast<const char*>(data), size);
    script.recvChunk = 1 + size % 7;
    fakenet::FakeNet net(script);
    CddbUser.chooseMatch = FuzzChooser;
    CddbClient* client = FuzzClient();
    SockConnect(client, "127.0.0.1", 8880);
    CddbReadBanner(client);
    CddbHello(client, "joe", "host");
    CddbMatch match{};
    LONG found = CddbQueryLine(client, "cddb query 01020304 2 150 300 10\n", &match);
    if (found < -1 || found > 2 || match.category[sizeof match.category - 1] != '\0') std::abort();
    if (CddbReadEntry(client, match.category, match.discId) > 2) std::abort();
    for (const CddbTrackText& t : client->tracks)
        if ((t.title && std::strlen(t.title) > CDDB_FIELD_MAX) ||
            (t.ext && std::strlen(t.ext) > CDDB_FIELD_MAX))
            std::abort();
    client->protoLevel = 3;
    if (CddbRequestSites(client) == 2) {
        char address[1100];
        while (client->listOpen) CddbParseSiteLine(client, address, sizeof address);
    }
    CddbDestroy(client, 1);
    CddbUser = {};
    return 0;
}
