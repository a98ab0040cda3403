#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "kernel/clock.h"
#include "kernel_test_util.h"
#include "os2/dosproc.h"
#include "os2/runtime.h"

namespace {

using namespace os2::kernel;

TEST(Clock, SleepsAndDatesFollowTheVirtualClock) {
    // 2001-09-09 01:46:40 UTC
    ClockUseVirtual(5000, 1'000'000'000);
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    DATETIME dt{};
    ASSERT_EQ(DosGetDateTime(&dt), NO_ERROR);
    EXPECT_EQ(dt.year, 2001);
    EXPECT_EQ(dt.month, 9);
    EXPECT_EQ(dt.day, 9);
    EXPECT_EQ(dt.hours, 1);
    EXPECT_EQ(dt.minutes, 46);
    EXPECT_EQ(dt.seconds, 40);
    EXPECT_EQ(dt.timezone, 0);

    struct Sleeper {
        std::atomic<bool> done{false};
    } s;
    TID tid = static_cast<TID>(_beginthread(
        [](void* p) {
            DosSleep(30000);  // "stays 30 s"
            static_cast<Sleeper*>(p)->done = true;
        },
        nullptr, 65536, &s));
    ASSERT_TRUE(ClockAwaitWaiters(1, [] { return false; }));
    for (int i = 0; i < 29; ++i) ClockAdvanceMs(1000);
    // The sleeper has looked at the clock since: 29 s have not ended its sleep.
    ASSERT_TRUE(ClockAwaitWaiters(1, [] { return false; }));
    TID probe = tid;
    EXPECT_EQ(DosWaitThread(&probe, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);
    EXPECT_FALSE(s.done);
    ClockAdvanceMs(1000);
    EXPECT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    EXPECT_TRUE(s.done);

    EXPECT_GE(ClockCalendarSeconds(), 1'000'000'030);
    ULONG ms = 0;
    ASSERT_EQ(DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ms, sizeof ms), NO_ERROR);
    EXPECT_EQ(static_cast<int64_t>(ms), ClockNowMs());
    ClockUseReal();
}

// A test knows when the threads that wait on the virtual clock have seen
// its time: in a sleep and in a timed wait alike, before and after it
// moves, until their waits end.
TEST(Clock, CountsTheThreadsThatWaitOnItAndHaveSeenItsTime) {
    ClockUseVirtual(0);
    EXPECT_EQ(ClockWaiters(), 0);
    std::atomic<bool> slept{false}, waited{false};
    std::thread sleeper([&] {
        ClockSleepMs(100);
        slept = true;
    });
    std::mutex mu;
    std::condition_variable cv;
    std::thread waiter([&] {
        std::unique_lock lk(mu);
        EXPECT_FALSE(ClockWaitUntil(lk, cv, 100, [] { return false; }));
        waited = true;
    });
    EXPECT_FALSE(ClockAwaitWaiters(3, [] { return true; })) << "a stop ends the wait for waiters";
    ASSERT_TRUE(ClockAwaitWaiters(2, [] { return false; }));
    ClockAdvanceMs(99);
    ASSERT_TRUE(ClockAwaitWaiters(2, [] { return false; }));
    EXPECT_FALSE(slept);
    EXPECT_FALSE(waited);
    ClockAdvanceMs(1);
    sleeper.join();
    waiter.join();
    EXPECT_EQ(ClockWaiters(), 0);
    ClockUseReal();
}

TEST(SysInfo, VersionAndBufferBounds) {
    ULONG v[2] = {};
    ASSERT_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, v, sizeof v), NO_ERROR);
    EXPECT_EQ(v[0], 20u);
    EXPECT_GE(v[1], 40u);  // "4 or later"
    // One byte too few for the two values asked for.
    EXPECT_EQ(DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, v, sizeof v - 1), ERROR_BUFFER_OVERFLOW);
    // The refused ranges in turn: a start below the first index, a start after the end, and an
    // index past QSV_MAX.
    EXPECT_EQ(DosQuerySysInfo(0, 1, v, sizeof v), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQuerySysInfo(12, 11, v, sizeof v), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQuerySysInfo(QSV_MAX + 1, QSV_MAX + 1, v, sizeof v), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosError(FERR_DISABLEHARDERR | FERR_DISABLEEXCEPTION), NO_ERROR);
    EXPECT_EQ(DosError(7), ERROR_INVALID_PARAMETER);
}

TEST(Memory, AllocatedObjectsAreUsableAndFreedOnce) {
    void* p = nullptr;
    ASSERT_EQ(DosAllocMem(&p, 65535, PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_TILE), NO_ERROR);
    std::memset(p, 0xAB, 65535);
    EXPECT_EQ(DosFreeMem(p), NO_ERROR);
    // The address is no longer a live object, so a second free is reported, not carried out.
    EXPECT_EQ(DosFreeMem(p), ERROR_INVALID_ADDRESS);
    EXPECT_EQ(DosAllocMem(&p, 0, PAG_READ), ERROR_INVALID_PARAMETER);
    // Committing without any access right is refused, just as a size of 0 is above.
    EXPECT_EQ(DosAllocMem(&p, 10, PAG_COMMIT), ERROR_INVALID_PARAMETER);
}

// As on the system, only files open for reading: a directory does not
// (Linux would open it), and a FIFO opens at once, writer or none. With
// "f" only the file itself opens: a regular file, not through a link at
// its name, never a FIFO, even one a writer holds, nor a device.
TEST(Runtime, FopenForReadingOpensFilesOnly) {
    auto dir = kerneltest::FreshDir();
    std::ofstream(dir / "file") << "x";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "file", dir / "link");
    // A writer at the FIFO's other end, all along.
    int writer = ::open((dir / "fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string base = kerneltest::Os2Path(dir);
    struct {
        std::string path;
        const char* mode;
        int err;  // 0: it opens
    } cases[] = {
        {base + "\\file", "rb", 0},
        {base + "\\file", "rt", 0},
        {base + "\\file", "r+b", 0},
        {base + "\\fifo", "rb", 0},
        {base + "\\link", "rb", 0},
        {base, "rb", EISDIR},
        {base, "rt", EISDIR},
        {base, "r+b", EISDIR},
        {base, "wb", EISDIR},
        {base + "\\file", "rf", 0},
        {base + "\\file", "rbf", 0},
        {base + "\\link", "rf", ELOOP},
        {base + "\\fifo", "rf", EACCES},
        {"C:\\dev\\null", "rf", EACCES},
        {base, "rf", EISDIR},
        {base + "\\file", "wf", EINVAL},
        {base + "\\file", "r+f", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.mode);
        // errno is the opening thread's own
        auto opened = std::async(std::launch::async, [&] {
            errno = 0;
            FILE* f = Os2Fopen(c.path.c_str(), c.mode);
            return std::make_pair(f, errno);
        });
        if (opened.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ::close(::open((dir / "fifo").c_str(), O_RDWR | O_NONBLOCK));
            ADD_FAILURE() << "the open blocked";
        }
        auto [f, err] = opened.get();
        EXPECT_EQ(f != nullptr, c.err == 0);
        if (f) {
            std::fclose(f);
        } else {
            EXPECT_EQ(err, c.err) << std::strerror(err);
        }
    }
    ::close(writer);
    EXPECT_EQ(std::filesystem::file_size(dir / "file"), 1u);
}

TEST(Runtime, FopenTakesOs2PathsAndGetenvGivesLatin1) {
    auto dir = kerneltest::FreshDir();
    // On disk the letter is the two UTF-8 bytes C3 B6; the OS/2 path below spells it as the single
    // Latin-1 byte F6, and both must lead to the same file.
    std::ofstream(dir / "Bj\xC3\xB6rk.txt") << "line\r\n";
    std::string os2 = kerneltest::Os2Path(dir) + "\\Bj\xF6rk.txt";
    FILE* f = Os2Fopen(os2.c_str(), "rt");
    ASSERT_NE(f, nullptr);
    char line[16] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "line\r\n");  // no text mode: CR stays
    std::fclose(f);
    EXPECT_EQ(Os2Fopen("E:\\x", "rb"), nullptr);

    ::setenv("RIPWELL_TEST_TEMP", "/tmp/J\xC3\xB3ga\xE2\x82\xAC", 1);
    const char* v = Os2Getenv("RIPWELL_TEST_TEMP");
    ASSERT_NE(v, nullptr);
    // The accented letter fits Latin-1 and becomes one byte. The euro sign does not, so its three
    // bytes become a single question mark.
    EXPECT_STREQ(v, "/tmp/J\xF3ga?");
    // The pointer stays valid, and the same for the same value.
    ::setenv("RIPWELL_TEST_TEMP", "other", 1);
    const char* w = Os2Getenv("RIPWELL_TEST_TEMP");
    EXPECT_STREQ(w, "other");
    // The earlier text must outlive a change of the variable, since callers may keep the pointer.
    EXPECT_STREQ(v, "/tmp/J\xF3ga?");
    ::setenv("RIPWELL_TEST_TEMP", "other", 1);
    EXPECT_EQ(Os2Getenv("RIPWELL_TEST_TEMP"), w);
    ::unsetenv("RIPWELL_TEST_TEMP");
    EXPECT_EQ(Os2Getenv("RIPWELL_TEST_TEMP"), nullptr);
}

}  // namespace
