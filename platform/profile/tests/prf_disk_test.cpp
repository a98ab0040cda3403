// The profile file among other things on the disk: files that are no
// regular file, temporary files left by a writer that died, and changes
// that other programs and processes make while a handle is open.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>

#include "kernel/diag.h"
#include "profile/profile_format.h"
#include "profile_test_util.h"
#include "support/devices.h"

extern char** environ;

namespace {

using namespace prftest;
using os2::profile::ProfileData;

// What the profile file holds now, parsed; nullopt when it is no sound
// profile.
std::optional<ProfileData> OnDisk(const fs::path& file) {
    return os2::profile::ParseProfile(ReadFile(file));
}

std::string ValueOnDisk(const fs::path& file, const char* app, const char* key) {
    auto data = OnDisk(file);
    if (!data) return "<damaged>";
    const auto* k = data->FindKey(app, key);
    if (!k) return "<missing>";
    return std::string(k->value.begin(), k->value.end() - (k->value.empty() ? 0 : 1));
}

std::vector<uint8_t> ProfileBytes(const std::vector<std::array<const char*, 3>>& values) {
    ProfileData data;
    for (const auto& [app, key, text] : values) {
        data.Set(app, key,
                 std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text), std::strlen(text) + 1));
    }
    return *os2::profile::SerializeProfile(data);
}

// Writes the profile as another program that writes a new file and renames
// it over the old one would.
void ReplaceAsAnotherWriter(const fs::path& file, const std::vector<uint8_t>& bytes) {
    fs::path tmp = file.parent_path() / "another-writer.tmp";
    WriteFile(tmp, bytes);
    fs::rename(tmp, file);
}

// Runs call on a thread of its own and waits for it, generously; when it
// does not come back, unblock is called so that the thread can end.
template <class T>
std::optional<T> WithHangGuard(std::function<T()> call, std::function<void()> unblock) {
    auto result = std::async(std::launch::async, std::move(call));
    if (result.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return result.get();
    unblock();
    result.wait();
    return std::nullopt;
}

// The diagnostics written meanwhile.
class Reports {
  public:
    Reports() {
        std::lock_guard lock(mu_);
        lines_.clear();
        os2::diag::SetSinkForTests([](std::string_view line) {
            std::lock_guard l(mu_);
            lines_.emplace_back(line);
        });
    }
    ~Reports() { os2::diag::SetSinkForTests(nullptr); }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mu_);
        return lines_;
    }

  private:
    static inline std::mutex mu_;
    static inline std::vector<std::string> lines_;
};

TEST(PrfDisk, AFileThatIsNoRegularFileIsRefusedWithoutBlocking) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "FIFO.INI").c_str(), 0600), 0);
    fs::create_symlink(dir / "FIFO.INI", dir / "LINK.INI");
    // A device of the test's own: the open would create a missing file.
    rwtest::NullDevice device(dir.path());
    ASSERT_FALSE(device.path().empty()) << device.why();
    struct {
        const char* what;
        fs::path path;
    } cases[] = {
        {"a FIFO", dir / "FIFO.INI"},
        {"a link to a FIFO", dir / "LINK.INI"},
        {"a device", device.path()},
        {"a directory", dir.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports reports;
        auto h =
            WithHangGuard<HINI>([&] { return Open(c.path); },
                                [&] { ::close(::open((dir / "FIFO.INI").c_str(), O_WRONLY | O_NONBLOCK)); });
        ASSERT_TRUE(h) << "the open blocked";
        EXPECT_EQ(*h, 0u);
        EXPECT_EQ(reports.Lines().size(), 1u) << "reported";
    }
    EXPECT_TRUE(fs::is_fifo(dir / "FIFO.INI"));
    EXPECT_TRUE(rwtest::IsCharDevice(device.path()));
    std::vector<std::string> left{"FIFO.INI", "LINK.INI"};
    if (device.path().parent_path() == dir.path()) left.push_back(device.path().filename().string());
    EXPECT_EQ(DirEntries(dir.path()), left);
}

TEST(PrfDisk, ATemporaryFileLeftByAWriterThatDiedGoes) {
    TempDir dir;
    const fs::path file = dir / "RIPWELL.INI";
    const fs::path tmp = dir / ".RIPWELL.INI.tmp";
    WriteFile(file, ProfileBytes({{"App", "Key", "old"}}));
    WriteFile(tmp, Bytes("half a profi"));

    // The first open removes it.
    HINI h = Open(file);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"RIPWELL.INI"});

    // One that appears while the profile is open is taken over by the next
    // write, which leaves none behind.
    WriteFile(tmp, Bytes("half a profile, and longer than the next one"));
    ASSERT_TRUE(PrfWriteProfileString(h, "App", "Key", "new"));
    EXPECT_TRUE(PrfCloseProfile(h));
    EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"RIPWELL.INI"});
    EXPECT_EQ(ValueOnDisk(file, "App", "Key"), "new");

    // One that a live writer holds is left to it.
    int held = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    h = Open(file);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(fs::exists(tmp));
    PrfCloseProfile(h);
    ::close(held);
}

// A handle stays open while another program changes the file; the next
// write through the handle must not undo that change.
TEST(PrfDisk, AWriteNeverOverwritesAChangeMadeMeanwhile) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        bool written;             // whether the next write goes through
        const char* otherOnDisk;  // then: the other program's value, if it made one
        const char* mineOnDisk;   // and the value this handle wrote before
    } cases[] = {
        {"rewritten whole by another writer",
         [](const fs::path& f) {
             ReplaceAsAnotherWriter(f, ProfileBytes({{"Other", "Key", "theirs"}}));
         },
         true, "theirs", "<missing>"},
        {"changed in place, same size",
         [](const fs::path& f) {
             std::vector<uint8_t> bytes = ReadFile(f);
             auto at = std::search(bytes.begin(), bytes.end(), std::begin("mine"), std::end("mine") - 1);
             ASSERT_NE(at, bytes.end());
             std::copy_n("ours", 4, at);
             WriteFile(f, bytes);
             // as a write long after ours: some file systems keep times
             // coarser than two quick writes
             struct timespec times[2] = {{0, UTIME_OMIT}, {946684800, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
         },
         true, nullptr, "ours"},
        {"removed", [](const fs::path& f) { fs::remove(f); }, true, nullptr, "mine"},
        {"damaged", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 3); }, false, nullptr,
         nullptr},
        {"replaced by a FIFO",
         [](const fs::path& f) {
             fs::remove(f);
             ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
         },
         false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir / "RIPWELL.INI";
        HINI h = Open(file);
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(PrfWriteProfileString(h, "Mine", "Key", "mine"));
        ASSERT_TRUE(PrfCloseProfile(h));
        // keeper shows what the process holds; second makes the next try.
        HINI keeper = Open(file);
        HINI second = Open(file);
        h = Open(file);
        ASSERT_NE(keeper, 0u);
        ASSERT_NE(second, 0u);
        ASSERT_NE(h, 0u);
        c.change(file);
        std::vector<uint8_t> changed = fs::is_regular_file(file) ? ReadFile(file) : std::vector<uint8_t>{};
        Reports reports;
        EXPECT_TRUE(PrfWriteProfileString(h, "Mine", "Next", "next")) << "the disk comes at the close";
        EXPECT_EQ(PrfCloseProfile(h), c.written ? TRUE : FALSE);
        if (c.written) {
            EXPECT_EQ(ValueOnDisk(file, "Mine", "Next"), "next");
            EXPECT_EQ(ValueOnDisk(file, "Mine", "Key"), c.mineOnDisk);
            if (c.otherOnDisk) {
                EXPECT_EQ(ValueOnDisk(file, "Other", "Key"), c.otherOnDisk);
                char buf[16];
                PrfQueryProfileString(keeper, "Other", "Key", "", buf, sizeof buf);
                EXPECT_STREQ(buf, c.otherOnDisk) << "the process reads what it wrote over";
            }
            EXPECT_TRUE(reports.Lines().empty());
        } else {
            EXPECT_EQ(reports.Lines().size(), 1u) << "the refusal is reported";
            EXPECT_TRUE(PrfWriteProfileString(second, "Mine", "Next", "again"));
            EXPECT_FALSE(PrfCloseProfile(second)) << "and again on the next try";
            second = 0;
            if (fs::is_regular_file(file)) {
                EXPECT_EQ(ReadFile(file), changed) << "left as it was";
            } else {
                EXPECT_TRUE(fs::is_fifo(file));
            }
            EXPECT_EQ(Open(file), 0u) << "nor opened again";
            char buf[16];
            PrfQueryProfileString(keeper, "Mine", "Key", "", buf, sizeof buf);
            EXPECT_STREQ(buf, "mine") << "the process still reads its copy";
            EXPECT_FALSE(ReadData(keeper, "Mine", "Next")) << "without the changes that were refused";
        }
        EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"RIPWELL.INI"});
        if (second) {
            EXPECT_TRUE(PrfCloseProfile(second));
        }
        EXPECT_TRUE(PrfCloseProfile(keeper)) << "it changed nothing";
    }
}

TEST(PrfDisk, DeletingWhatAnotherWriterAddedRemovesItFromTheFile) {
    TempDir dir;
    const fs::path file = dir / "RIPWELL.INI";
    HINI h = Open(file);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(PrfWriteProfileString(h, "Mine", "Key", "mine"));
    ReplaceAsAnotherWriter(file, ProfileBytes({{"Mine", "Key", "mine"}, {"Other", "Key", "theirs"}}));
    EXPECT_TRUE(PrfWriteProfileString(h, "Other", "Key", nullptr));
    EXPECT_TRUE(PrfCloseProfile(h));
    EXPECT_EQ(ValueOnDisk(file, "Other", "Key"), "<missing>");
    EXPECT_EQ(ValueOnDisk(file, "Mine", "Key"), "mine");
}

// The writer helper started on the profile; with in and out, its standard
// input and output are pipes to this process.
pid_t StartWriter(const std::string& os2, const std::string& app, int count, const std::string& how,
                  int* in = nullptr, int* out = nullptr) {
    std::string helper = PROFILE_WRITER_HELPER;
    std::string countText = std::to_string(count);
    std::string howText = how;
    std::string appText = app;
    std::string os2Text = os2;
    char* argv[] = {helper.data(), os2Text.data(), appText.data(), countText.data(), howText.data(), nullptr};
    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    if (in && out && (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in && out) {
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    }
    pid_t pid = -1;
    int rc = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (in && out) {
        ::close(toChild[0]);
        ::close(fromChild[1]);
        *in = toChild[1];
        *out = fromChild[0];
    }
    return rc == 0 ? pid : -1;
}

bool ExitedWithZero(pid_t pid) {
    int status = -1;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Processes that each write their own keys, through one handle kept open
// or through a handle per key as the program does: each write takes the
// others' into account, so none is lost.
TEST(PrfProcesses, WritersInSeveralProcessesLoseNothing) {
    for (const char* how : {"close", "handle-per-key"}) {
        SCOPED_TRACE(how);
        TempDir dir;
        const fs::path file = dir / "RIPWELL.INI";
        const std::string os2 = Os2Name(file);
        constexpr int kProcesses = 3;
        constexpr int kKeys = 40;
        HINI h = Open(file);
        ASSERT_NE(h, 0u);
        std::vector<pid_t> pids;
        for (int p = 0; p < kProcesses; ++p) {
            pid_t pid = StartWriter(os2, "P" + std::to_string(p), kKeys, how);
            ASSERT_GT(pid, 0);
            pids.push_back(pid);
        }
        for (int k = 0; k < kKeys; ++k) {
            std::string key = std::to_string(k);
            EXPECT_TRUE(PrfWriteProfileString(h, "Here", key.c_str(), key.c_str()));
        }
        for (pid_t pid : pids) EXPECT_TRUE(ExitedWithZero(pid)) << "a helper's write failed";
        EXPECT_TRUE(PrfCloseProfile(h));
        auto data = OnDisk(file);
        ASSERT_TRUE(data);
        for (const char* app : {"Here", "P0", "P1", "P2"}) {
            const auto* a = data->FindApp(app);
            ASSERT_NE(a, nullptr) << app;
            EXPECT_EQ(a->keys.size(), static_cast<size_t>(kKeys)) << app;
        }
        EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"RIPWELL.INI"});
    }
}

// What a process changed and did not close is lost when it is killed; the
// file stays the whole profile it was.
TEST(PrfProcesses, AProcessKilledBeforeItClosesLeavesTheOldFileWhole) {
    TempDir dir;
    const fs::path file = dir / "RIPWELL.INI";
    WriteFile(file, ProfileBytes({{"Old", "Key", "old"}}));
    const std::vector<uint8_t> before = ReadFile(file);
    int in = -1;
    int out = -1;
    pid_t pid = StartWriter(Os2Name(file), "New", 200, "hold", &in, &out);
    ASSERT_GT(pid, 0);
    char written = 0;
    ASSERT_EQ(::read(out, &written, 1), 1) << "the helper ended before its writes were made";
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ::close(in);
    ::close(out);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"RIPWELL.INI"});
}

// A process that ends through exit() or a return from main with a handle
// still open writes what it changed, as its close would have.
TEST(PrfProcesses, WhatAHandleStillOpenChangedIsWrittenAtExit) {
    for (const char* how : {"exit", "return"}) {
        SCOPED_TRACE(how);
        TempDir dir;
        const fs::path file = dir / "RIPWELL.INI";
        WriteFile(file, ProfileBytes({{"Old", "Key", "old"}}));
        pid_t pid = StartWriter(Os2Name(file), "New", 30, how);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(ExitedWithZero(pid));
        auto data = OnDisk(file);
        ASSERT_TRUE(data);
        const auto* app = data->FindApp("New");
        ASSERT_NE(app, nullptr);
        EXPECT_EQ(app->keys.size(), 30u);
        EXPECT_EQ(ValueOnDisk(file, "New", "29"), "29");
        EXPECT_EQ(ValueOnDisk(file, "Old", "Key"), "old");
        EXPECT_EQ(DirEntries(dir.path()), std::vector<std::string>{"RIPWELL.INI"});
    }
}

}  // namespace
