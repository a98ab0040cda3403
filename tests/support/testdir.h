// Test support: a fresh directory for the running test under the build
// tree (not /tmp, which may be a tmpfs without user extended attributes),
// and the OS/2 form of a path in it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace rwtest {

// <build>/testdata/<area>/<suite>.<test>.<pid>, empty. The process id keeps
// two runs of one test (ctest --repeat, -j) apart.
inline std::filesystem::path FreshTestDir(std::string_view area) {
    const char* build = std::getenv("RIPWELL_BUILD_DIR");
    std::filesystem::path root = build ? build : std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid());
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    std::filesystem::path dir = std::filesystem::absolute(root) / "testdata" / area / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// "C:\..." for an absolute Linux path of ASCII names: drive C: is the root.
inline std::string Os2PathOf(const std::filesystem::path& linuxPath) {
    std::string s = "C:" + linuxPath.string();
    for (char& c : s) {
        if (c == '/') c = '\\';
    }
    return s;
}

}  // namespace rwtest
