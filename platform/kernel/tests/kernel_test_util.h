// Helpers of the kernel tests: a fresh directory per test under the build
// tree (not /tmp, which may lack user xattrs), and OS/2 paths of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/testdir.h"

namespace kerneltest {

inline std::filesystem::path FreshDir() {
    return rwtest::FreshTestDir("kernel");
}

// "C:\..." for an absolute Linux path of ASCII names.
inline std::string Os2Path(const std::filesystem::path& p) {
    return rwtest::Os2PathOf(p);
}

}  // namespace kerneltest
