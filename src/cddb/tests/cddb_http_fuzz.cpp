// libFuzzer target: any bytes from an HTTP server (or proxy) end each
// request with a status and each body with its end, and the CDDB client in
// HTTP mode stays in step; the line parsers take any text.
#include <cstdlib>
#include <string>

#include "cddb/httpconn.h"
#include "fake_net.h"
#include "fuzz_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    char name[80], value[512], reason[512];
    LONG a, b, c;
    HttpParseStatusLine(text.c_str(), &a, &b, &c, reason, sizeof reason);
    HttpParseHeaderLine(text.c_str(), name, sizeof name, value, sizeof value);
    if (HttpParseChunkSize(text.c_str(), &a) && a < 0) std::abort();

    {
        fakenet::Script script;
        script.incoming = text;
        script.recvChunk = 1 + size % 5;
        fakenet::FakeNet net(script);
        SockTraceFile = nullptr;
        HttpConnection http;
        HttpCreate(&http);
        HttpOpen(&http, "http://cddb.example:8880", size % 2 ? "http://proxy.example:3128" : nullptr);
        for (int request = 0; request < 2; ++request) {
            if (HttpGet(&http, HTTP_KEEP_ALIVE, "/~cddb/cddb.cgi?cmd=x") < 0) break;
            char line[512];
            for (int i = 0; i < 4096; ++i) {
                char* got = HttpReadBodyLine(&http, line, sizeof line);
                if (got == nullptr || *got == '\0') break;
            }
        }
        HttpDestroy(&http, 0);
    }
    {
        fakenet::Script script;
        script.incoming = text;
        fakenet::FakeNet net(script);
        CddbUser.chooseMatch = FuzzChooser;
        CddbClient* client = FuzzClient();
        CddbOpenHttp(client, "http://cddb.example", nullptr, "/~cddb/cddb.cgi");
        CddbHello(client, "joe", "host");
        CddbMatch match{};
        if (CddbQueryLine(client, "cddb query 01020304 2 150 300 10\n", &match) == 1)
            CddbReadEntry(client, match.category, match.discId);
        // The dialogue stays in step: a further command still gets a result.
        if (CddbRequestSites(client) == 2) {
            char address[1100];
            while (client->listOpen) CddbParseSiteLine(client, address, sizeof address);
        }
        CddbDestroy(client, 1);
        CddbUser = {};
    }
    return 0;
}
