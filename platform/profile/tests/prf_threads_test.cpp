// Handles on one profile from several threads share one copy of it.
#include <thread>
#include <vector>

#include "profile_test_util.h"

namespace {

using namespace prftest;

TEST(PrfThreads, AWriteOnOneThreadIsSeenThroughAnotherHandle) {
    TempDir dir;
    const fs::path file = dir / "RIPWELL.INI";
    HINI reader = Open(file);
    ASSERT_NE(reader, 0u);
    std::thread writer([&] {
        HINI h = Open(file);
        ASSERT_NE(h, 0u);
        EXPECT_NE(h, reader);
        EXPECT_TRUE(PrfWriteProfileString(h, "Files", "Directory", "C:\\music"));
        EXPECT_TRUE(PrfCloseProfile(h));
    });
    writer.join();
    char buf[32];
    EXPECT_EQ(PrfQueryProfileString(reader, "Files", "Directory", "", buf, sizeof buf), 9u);
    EXPECT_STREQ(buf, "C:\\music");
    PrfCloseProfile(reader);

    // And after the last close, a handle opened on yet another thread.
    std::thread later([&] {
        HINI h = Open(file);
        ASSERT_NE(h, 0u);
        char text[32];
        PrfQueryProfileString(h, "Files", "Directory", "", text, sizeof text);
        EXPECT_STREQ(text, "C:\\music");
        PrfCloseProfile(h);
    });
    later.join();
}

// Each thread works as the program does: open, write one value, close.
TEST(PrfThreads, ConcurrentWritersLoseNothing) {
    TempDir dir;
    const fs::path file = dir / "RIPWELL.INI";
    constexpr int kThreads = 8;
    constexpr int kKeys = 40;
    // One handle stays open all along, so the copy is shared throughout;
    // the second round runs with no such handle, so opens and closes race
    // with the last close and a fresh read of the file.
    for (bool keepOneOpen : {true, false}) {
        SCOPED_TRACE(keepOneOpen ? "with a handle kept open" : "opening and closing only");
        fs::remove(file);
        HINI keeper = keepOneOpen ? Open(file) : 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int k = 0; k < kKeys; ++k) {
                    HINI h = Open(file);
                    ASSERT_NE(h, 0u);
                    const std::string app = "T" + std::to_string(t % 3);
                    const std::string key = std::to_string(t) + "." + std::to_string(k);
                    const int32_t value = t * 1000 + k;
                    EXPECT_TRUE(PrfWriteProfileData(h, app.c_str(), key.c_str(), &value, 4));
                    EXPECT_TRUE(PrfCloseProfile(h));
                }
            });
        }
        for (auto& th : threads) th.join();
        if (keeper) PrfCloseProfile(keeper);

        HINI h = Open(file);  // no handle open: read from the disk
        ASSERT_NE(h, 0u);
        for (int t = 0; t < kThreads; ++t) {
            for (int k = 0; k < kKeys; ++k) {
                const std::string app = "T" + std::to_string(t % 3);
                const std::string key = std::to_string(t) + "." + std::to_string(k);
                int32_t value = -1;
                ULONG len = 4;
                EXPECT_TRUE(PrfQueryProfileData(h, app.c_str(), key.c_str(), &value, &len))
                    << app << "/" << key;
                EXPECT_EQ(value, t * 1000 + k) << app << "/" << key;
            }
        }
        PrfCloseProfile(h);
        EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"RIPWELL.INI"});
    }
}

}  // namespace
