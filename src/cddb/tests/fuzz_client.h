// What the fuzz targets share: a client made as CddbCreate makes it but
// without reading the profile (a fuzz run must not create RIPWELL.INI where
// it runs), and no trace.
#pragma once

#include <cstdlib>
#include <cstring>

#include "cddb/cddbclient.h"

inline CddbClient* FuzzClient() {
    SockTraceFile = nullptr;
    auto* client = static_cast<CddbClient*>(std::malloc(sizeof(CddbClient)));
    std::memset(static_cast<void*>(client), 0, sizeof *client);
    SockCreate(client);
    client->cacheDirFixed = 1;
    return client;
}

// The user takes the last line the chooser showed.
inline void FuzzChooser(CddbClient* client) {
    char line[CDDB_MATCHLINE_SIZE];
    while (CddbReadListLine(client, line, sizeof line))
        std::memcpy(client->matchLine, line, std::strlen(line) + 1);
}
