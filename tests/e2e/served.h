// The end-to-end tests that look a disc up: the project's CDDB test server
// (cddbp on 127.0.0.1) with an entry for the disc, and the program set to
// ask it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cddb_server/peers.h"
#include "e2e.h"

namespace e2e {

// A disc id as CDDB writes it: eight lower-case hex digits.
inline std::string Hex(uint32_t id) {
    char b[9];
    std::snprintf(b, sizeof b, "%08x", id);
    return b;
}

class ServedTest : public E2eTest {
  protected:
    // The server with one entry for the disc in the category (none when
    // lines is empty), and the program set to ask it over cddbp and to
    // cache in cache/.
    void Serve(const Disc& disc, const std::string& category, const std::vector<std::string>& lines,
               const std::string& config = "{}") {
        std::vector<std::string> entry = {"# xmcd", "DISCID=" + Hex(disc.DiscId())};
        entry.insert(entry.end(), lines.begin(), lines.end());
        if (!lines.empty()) cddbpeers::WriteEntry(dir / "db", category, Hex(disc.DiscId()), entry);
        server = std::make_unique<cddbpeers::CddbServer>(dir / "server", dir / "db", config);
        ASSERT_TRUE(server->Running());
        fs::create_directories(dir / "cache");
        ProfileText("CDDB", "Server", "127.0.0.1");
        ProfileNumber("CDDB", "Port", server->CddbpPort());
        ProfileNumber("CDDB", "UseHTTP", 0);
        ProfileText("CDDB", "Directory", rwtest::Os2PathOf(dir / "cache"));
    }
    std::unique_ptr<cddbpeers::CddbServer> server;
};

}  // namespace e2e
