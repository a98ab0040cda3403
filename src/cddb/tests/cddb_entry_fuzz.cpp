// libFuzzer target: any entry text, line by line, as a cache file and as
// the disc's cache file with its category attribute (the first line of the
// text, whatever its length), gives an entry whose texts are terminated and
// within their limits, and a category that fits its field.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_client.h"

namespace {

void Check(CddbClient* client) {
    auto ok = [](const char* t) { return t == nullptr || std::strlen(t) <= CDDB_FIELD_MAX; };
    if (!ok(client->artist) || !ok(client->discTitle) || !ok(client->extd)) std::abort();
    for (const CddbTrackText& t : client->tracks)
        if (!ok(t.title) || !ok(t.ext)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzworld::MakeWorld("cddb_entry_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CddbClient* client = FuzzCachingClient();

    // The lines of a "cddb read" reply, each as the reader hands it over.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        start = end == std::string::npos ? text.size() : end + 1;
        if (line.size() > CDDB_LINE_SIZE - 1) line.resize(CDDB_LINE_SIZE - 1);
        CddbParseEntryLine(client, line.c_str());
    }
    CddbFinishEntry(client);
    Check(client);

    // The same bytes as a cache file.
    if (FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb")) {
        CddbParseCacheFile(client, file);
        std::fclose(file);
        Check(client);
    }

    // And as the disc's own cache file, found by the lookup.
    fuzzworld::EmptyCache();
    CddbMatch match{};
    if (CddbLookupCache(client, 0, &match) != -1) std::abort();
    std::string category = text.substr(0, text.find_first_of("\r\n"));
    fuzzworld::PlantCacheFile(client->localDiscId, text, category.substr(0, 40));
    if (CddbLookupCache(client, 0, &match) != 1 || match.discId != client->localDiscId ||
        std::strlen(match.category) > 23)
        std::abort();
    Check(client);

    if (CddbParseMatch(text.c_str(), &match) > 3 || match.category[sizeof match.category - 1] != '\0')
        std::abort();
    CddbDestroy(client, 1);
    return 0;
}
