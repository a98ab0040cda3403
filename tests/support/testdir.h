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
#include <system_error>
#include <vector>

namespace rwtest {

// The directories of a test that passed go with it, so that repeated runs
// do not fill the disk; a failed test's stay for a look at what it left.
class PassedTestDirs final : public ::testing::EmptyTestEventListener {
  public:
    static PassedTestDirs& Get() {
        static PassedTestDirs* dirs = [] {
            auto* d = new PassedTestDirs;  // the listener list owns it
            ::testing::UnitTest::GetInstance()->listeners().Append(d);
            return d;
        }();
        return *dirs;
    }
    void Add(const std::filesystem::path& dir) { dirs_.push_back(dir); }
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (info.result()->Passed())
            for (const auto& dir : dirs_) {
                std::error_code ec;
                std::filesystem::remove_all(dir, ec);
            }
        dirs_.clear();
    }

  private:
    std::vector<std::filesystem::path> dirs_;
};

// <build>/testdata/<area>/<suite>.<test>.<pid>, empty. The process id keeps
// two runs of one test (ctest --repeat, -j) apart. It is removed when the
// test passes.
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
    PassedTestDirs::Get().Add(dir);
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
