// Per-test working directories under the build tree (not /tmp, which may
// be a tmpfs without user extended attributes).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace rwtest {

// A fresh directory for the running test: <build>/testdata/common/<suite>.<test>.
inline std::filesystem::path FreshTestDir() {
    const char* build = std::getenv("RIPWELL_BUILD_DIR");
    std::filesystem::path root = build ? build : std::filesystem::temp_directory_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    std::filesystem::path dir = root / "testdata" / "common" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The OS/2 form of an absolute Linux path: drive C: is the Linux root.
inline std::string Os2PathOf(const std::filesystem::path& linuxPath) {
    std::string s = "C:" + linuxPath.string();
    for (char& c : s) {
        if (c == '/') c = '\\';
    }
    return s;
}

}  // namespace rwtest
