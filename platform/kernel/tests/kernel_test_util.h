// Helpers of the kernel tests: a fresh directory per test under the build
// tree (not /tmp, which may lack user xattrs), and OS/2 paths of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kerneltest {

inline std::filesystem::path FreshDir() {
    const char* build = std::getenv("RIPWELL_BUILD_DIR");
    std::filesystem::path root = build ? build : std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    std::filesystem::path dir = root / "testdata" / "kernel" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// "C:\..." for an absolute Linux path of ASCII names.
inline std::string Os2Path(const std::filesystem::path& p) {
    std::string s = "C:" + p.string();
    for (char& c : s) {
        if (c == '/') c = '\\';
    }
    return s;
}

}  // namespace kerneltest
