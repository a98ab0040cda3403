// Helpers of the profile tests: a fresh directory per test under the
// build directory, OS/2 names for its files, whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "kernel/paths.h"
#include "os2/prf.h"
#include "support/testdir.h"

namespace prftest {

namespace fs = std::filesystem;

class TempDir {
  public:
    // The directory lives as long as this object, so a test that wants its files afterwards must
    // read them before the object goes.
    TempDir() { path_ = rwtest::FreshTestDir("profile"); }
    ~TempDir() {
        // With the error code argument a failed removal is ignored; an exception leaving the
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

inline std::string Os2Name(const fs::path& p) {
    return os2::kernel::MapPathFromLinux(fs::absolute(p).string()).value();
}

inline HINI Open(const fs::path& p) {
    return PrfOpenProfile(0, Os2Name(p).c_str());
}

inline std::vector<uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened reads as an empty vector, just like an empty file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::string> DirEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // The directory iterator gives names in no fixed order, so they are sorted to let a test
    // compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

inline std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// The value as PrfQueryProfileData returns it, or nullopt when missing.
inline std::optional<std::vector<uint8_t>> ReadData(HINI h, const char* app, const char* key) {
    // Starts nonzero so that the check for 0 below proves that the call stored the size and did
    // not merely leave the variable alone.
    ULONG size = 0xDEADBEEF;
    if (!PrfQueryProfileSize(h, app, key, &size)) {
        EXPECT_EQ(size, 0u) << "a missing key reports size 0";
        return std::nullopt;
    }
    std::vector<uint8_t> buf(size);
    // Goes in as the room in the buffer and must come back as the same number, so the size query
    // and the read are checked against each other.
    ULONG len = size;
    EXPECT_TRUE(PrfQueryProfileData(h, app, key, buf.data(), &len));
    EXPECT_EQ(len, size);
    return buf;
}

}  // namespace prftest
