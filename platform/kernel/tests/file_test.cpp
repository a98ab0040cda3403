#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/diag.h"
#include "kernel/file_io.h"
#include "kernel/handles.h"
#include "kernel_test_util.h"
#include "os2/dosfile.h"

namespace {

// A missing file reads as an empty string, so a test that expects no file asks exists() instead.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opens with size 0 and no EAs. The action passes through a local that starts at 0, so a caller
// that ignores it need not supply a variable.
APIRET Open(const std::string& path, ULONG flags, ULONG mode, HFILE* h, ULONG* action = nullptr) {
    ULONG a = 0;
    APIRET rc = DosOpen(path.c_str(), h, &a, 0, FILE_NORMAL, flags, mode, nullptr);
    if (action) *action = a;
    return rc;
}

class FileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = kerneltest::FreshDir();
        base_ = kerneltest::Os2Path(dir_);
    }
    // Joins with a backslash, so name may itself hold further OS/2 levels such as "sub\\f".
    std::string P(const char* name) const { return base_ + "\\" + name; }
    std::filesystem::path dir_;
    std::string base_;
};

TEST_F(FileTest, OpenActionsOnNewAndExistingFiles) {
    constexpr ULONG kWrite = OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE;
    constexpr ULONG kCreateOrReplace = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS;
    constexpr ULONG kCreateOnly = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS;
    constexpr ULONG kOpenOnly = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
    struct Case {
        ULONG flags;
        bool exists;
        APIRET rc;
        ULONG action;
        const char* content;  // afterwards; null: no file
    } cases[] = {
        {kCreateOrReplace, false, NO_ERROR, FILE_CREATED, ""},
        {kCreateOrReplace, true, NO_ERROR, FILE_TRUNCATED, ""},
        {kCreateOnly, false, NO_ERROR, FILE_CREATED, ""},
        {kCreateOnly, true, ERROR_OPEN_FAILED, 0, "old"},
        {kOpenOnly, true, NO_ERROR, FILE_EXISTED, "old"},
        {kOpenOnly, false, ERROR_OPEN_FAILED, 0, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A file name per case, f0 to f5, keeps one result from affecting the next.
        std::string name = "f" + std::to_string(n++);
        if (c.exists) std::ofstream(dir_ / name) << "old";
        HFILE h = 0;
        ULONG action = 0;
        EXPECT_EQ(Open(P(name.c_str()), c.flags, kWrite, &h, &action), c.rc) << name;
        // The action is compared after a successful open only, and the handle is closed before the
        // content is read.
        if (c.rc == NO_ERROR) {
            EXPECT_EQ(action, c.action) << name;
            EXPECT_EQ(DosClose(h), NO_ERROR);
        }
        if (c.content) {
            EXPECT_EQ(Slurp(dir_ / name), c.content) << name;
        } else {
            EXPECT_FALSE(std::filesystem::exists(dir_ / name)) << name;
        }
    }
    HFILE h = 0;
    // A missing directory is told apart from a missing file, which gave ERROR_OPEN_FAILED above.
    EXPECT_EQ(Open(P("nodir\\x"), kCreateOrReplace, kWrite, &h), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(Open(base_, kOpenOnly, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, &h), ERROR_ACCESS_DENIED);
}

TEST_F(FileTest, ReadWriteSeekAndHandles) {
    HFILE h = 0;
    ASSERT_EQ(Open(P("data"), OPEN_ACTION_CREATE_IF_NEW, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, &h),
              NO_ERROR);
    EXPECT_GE(h, 3u);  // 0, 1 and 2 are the standard handles
    ULONG n = 0;
    // A header written after the data, as the WAV writer does.
    ASSERT_EQ(DosWrite(h, "....payload", 11, &n), NO_ERROR);
    EXPECT_EQ(n, 11u);
    ULONG pos = 99;
    ASSERT_EQ(DosSetFilePtr(h, 0, FILE_BEGIN, &pos), NO_ERROR);
    EXPECT_EQ(pos, 0u);
    // Writing at the start replaces 4 of the 11 bytes and must not shorten the file.
    ASSERT_EQ(DosWrite(h, "HEAD", 4, &n), NO_ERROR);
    // Two before the end of 11 bytes is 9.
    EXPECT_EQ(DosSetFilePtr(h, -2, FILE_END, &pos), NO_ERROR);
    EXPECT_EQ(pos, 9u);
    // 9 - 100 lies before the start of the file and is refused.
    EXPECT_EQ(DosSetFilePtr(h, -100, FILE_CURRENT, &pos), ERROR_NEGATIVE_SEEK);
    char buf[32] = {};
    ASSERT_EQ(DosSetFilePtr(h, 0, FILE_BEGIN, &pos), NO_ERROR);
    // Asks for 32 bytes and gets the 11 there are.
    ASSERT_EQ(DosRead(h, buf, sizeof buf, &n), NO_ERROR);  // short at the end, no error
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(std::string(buf, n), "HEADpayload");

    HFILE ro = 0;
    // The file is still open through h. Both opens share with DENYNONE, so the second one succeeds
    // and gets a handle of its own.
    ASSERT_EQ(Open(P("data"), OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, &ro),
              NO_ERROR);
    EXPECT_NE(ro, h);
    // The handle's own access mode decides, although h on the same file may write.
    EXPECT_EQ(DosWrite(ro, "x", 1, &n), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosClose(ro), NO_ERROR);
    // A closed handle is unknown from then on, for a second close as for a read.
    EXPECT_EQ(DosClose(ro), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosRead(ro, buf, 1, &n), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosClose(h), NO_ERROR);
}

TEST_F(FileTest, AFullDiskGivesDiskFullWithTheCountWritten) {
    HFILE h = 0;
    // Linux accepts an open of /dev/full and fails the writes to it with "no space left".
    ASSERT_EQ(
        Open("C:\\dev\\full", OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, &h),
        NO_ERROR);
    // Starts at 77 to prove that the failing write stores its count of 0.
    ULONG n = 77;
    EXPECT_EQ(DosWrite(h, "abc", 3, &n), ERROR_DISK_FULL);
    EXPECT_EQ(n, 0u);
    DosClose(h);
}

// Runs call on a thread of its own; when it has not returned within the
// guard it hangs: unblock() frees it and the result is none.
std::optional<APIRET> WithHangGuard(std::function<APIRET()> call, const std::function<void()>& unblock) {
    auto result = std::async(std::launch::async, std::move(call));
    if (result.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return result.get();
    unblock();
    result.wait();
    return std::nullopt;
}

// Whether the descriptor behind a handle waits in its reads and writes.
bool Blocking(HFILE h) {
    auto file = os2::kernel::HandleFind(h);
    return file && (::fcntl(file->fd, F_GETFL) & O_NONBLOCK) == 0;
}

// A FIFO, with or without a process at its other end, and a socket are no
// files: every open of them is refused at once, the open's actions never
// reach them, and nothing passes through them.
TEST_F(FileTest, NoOpenWaitsOnAFifoAndOnlyFilesAndCharacterDevicesOpen) {
    const std::filesystem::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, dir_ / "link-to-fifo");
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Bound through the directory's descriptor: its own path is longer
    // than a socket address holds.
    int dirFd = ::open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    std::string sockPath = "/proc/self/fd/" + std::to_string(dirFd) + "/socket";
    std::strcpy(address.sun_path, sockPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(dirFd);
    ASSERT_EQ(::listen(sock, 1), 0);

    constexpr ULONG kReplace = OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS;
    constexpr ULONG kExisting = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
    constexpr ULONG kWrite = OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE;
    constexpr ULONG kRead = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE;
    constexpr ULONG kReadWrite = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE;
    enum class Peer { None, Reader, Writer };
    struct Case {
        const char* what;
        const char* name;
        Peer peer;  // who holds the FIFO's other end meanwhile
        ULONG flags;
        ULONG mode;
    } cases[] = {
        {"a FIFO replaced for writing, nobody at the other end", "fifo", Peer::None, kReplace, kWrite},
        {"a FIFO replaced for writing while a reader waits", "fifo", Peer::Reader, kReplace, kWrite},
        {"a FIFO opened for writing while a reader waits", "fifo", Peer::Reader, kExisting, kWrite},
        {"a FIFO opened for reading, nobody at the other end", "fifo", Peer::None, kExisting, kRead},
        {"a FIFO opened for reading while a writer holds it", "fifo", Peer::Writer, kExisting, kRead},
        {"a FIFO opened for reading and writing", "fifo", Peer::None, kExisting, kReadWrite},
        {"a link to a FIFO", "link-to-fifo", Peer::Reader, kReplace, kWrite},
        {"a socket", "socket", Peer::None, kReplace, kWrite},
        {"a socket opened for reading", "socket", Peer::None, kExisting, kRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int peer = -1;
        if (c.peer == Peer::Reader) peer = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        // A writer's open waits for a reader: the test's own O_RDWR is both.
        if (c.peer == Peer::Writer) peer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_EQ(peer >= 0, c.peer != Peer::None);
        HFILE h = 0;
        auto rc = WithHangGuard([&] { return Open(P(c.name), c.flags, c.mode, &h); },
                                [&] { ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK)); });
        ASSERT_TRUE(rc) << "the open waited";
        EXPECT_EQ(*rc, ERROR_ACCESS_DENIED);
        if (*rc == NO_ERROR) DosClose(h);
        if (c.peer == Peer::Reader) {
            char byte;
            EXPECT_LE(::read(peer, &byte, 1), 0) << "something came through the FIFO";
        }
        if (peer >= 0) ::close(peer);
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    }
    ::close(sock);
    EXPECT_TRUE(std::filesystem::is_socket(dir_ / "socket"));

    // What does open waits in its reads and writes, as after a plain open.
    std::ofstream(dir_ / "file") << "data";
    for (const char* name : {"C:\\dev\\null", "file"}) {
        SCOPED_TRACE(name);
        std::string path = name[0] == 'C' ? std::string(name) : P(name);
        HFILE h = 0;
        ASSERT_EQ(Open(path, kExisting, kReadWrite, &h), NO_ERROR);
        EXPECT_TRUE(Blocking(h));
        ULONG n = 0;
        EXPECT_EQ(DosWrite(h, "xy", 2, &n), NO_ERROR);
        EXPECT_EQ(n, 2u);
        EXPECT_EQ(DosClose(h), NO_ERROR);
    }
    EXPECT_EQ(Slurp(dir_ / "file"), "xyta");
}

// A copy is of files only: from a FIFO or into one it is refused at once,
// with or without a process at its other end.
TEST_F(FileTest, ACopyNeverWaitsOnAFifo) {
    const std::filesystem::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(dir_ / "file") << "data";
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        ULONG option;
        int peer;  // open flags of the test's end of the FIFO, or 0
    } cases[] = {
        {"from a FIFO nobody writes", "fifo", "copy", 0, 0},
        {"from a FIFO a writer holds", "fifo", "copy", 0, O_RDWR},
        {"onto a FIFO nobody reads", "file", "fifo", DCPY_EXISTING, 0},
        {"onto a FIFO a reader waits on", "file", "fifo", DCPY_EXISTING, O_RDONLY},
        {"appended to a FIFO a reader waits on", "file", "fifo", DCPY_APPEND, O_RDONLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int peer = c.peer ? ::open(fifo.c_str(), c.peer | O_NONBLOCK) : -1;
        auto rc = WithHangGuard([&] { return DosCopy(P(c.from).c_str(), P(c.to).c_str(), c.option); },
                                [&] { ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK)); });
        ASSERT_TRUE(rc) << "the copy waited";
        EXPECT_EQ(*rc, ERROR_ACCESS_DENIED);
        if (c.peer == O_RDONLY) {
            char byte;
            EXPECT_LE(::read(peer, &byte, 1), 0) << "something came through the FIFO";
        }
        if (peer >= 0) ::close(peer);
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
        EXPECT_FALSE(std::filesystem::exists(dir_ / "copy"));
    }
}

TEST_F(FileTest, AFailedOpenLeavesNoFileItCreated) {
    // The size asked for cannot be given: the file-size limit is below it.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit low = old;
    low.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    HFILE h = 0;
    ULONG action = 0;
    APIRET rc = DosOpen(P("sized").c_str(), &h, &action, 1 << 20, FILE_NORMAL,
                        OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS,
                        OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(rc, ERROR_DISK_FULL);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "sized"));

    // A file that was there before is left in place.
    std::ofstream(dir_ / "kept") << "K";
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    rc = DosOpen(P("kept").c_str(), &h, &action, 1 << 20, FILE_NORMAL, OPEN_ACTION_REPLACE_IF_EXISTS,
                 OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(rc, ERROR_DISK_FULL);
    EXPECT_EQ(Slurp(dir_ / "kept"), "K") << "not emptied by the open that failed";
}

// Neither is a signal on OS/2, and neither ends this process: the
// platform ignores SIGXFSZ and SIGPIPE from the start (this test does
// not), and DosWrite returns the code with what reached the file.
TEST_F(FileTest, WritesPastTheFileSizeLimitOrIntoABrokenPipeFailWithTheirCodes) {
    for (int sig : {SIGXFSZ, SIGPIPE}) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(sig, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << strsignal(sig);
    }

    HFILE h = 0;
    ASSERT_EQ(Open(P("limited"), OPEN_ACTION_CREATE_IF_NEW, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, &h),
              NO_ERROR);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit low = old;
    low.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    std::vector<char> data(3 * 4096, 'd');
    ULONG n = 0;
    APIRET rc = DosWrite(h, data.data(), ULONG(data.size()), &n);
    ::setrlimit(RLIMIT_FSIZE, &old);
    DosClose(h);
    EXPECT_EQ(rc, ERROR_DISK_FULL);
    EXPECT_EQ(n, 4096u);
    EXPECT_EQ(std::filesystem::file_size(dir_ / "limited"), 4096u);

    // Standard output for a moment a pipe whose reader has gone.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[0]);
    std::fflush(stdout);
    int savedOut = ::dup(1);
    ASSERT_GE(savedOut, 0);
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[1]);
    n = 77;
    rc = DosWrite(1, "lost", 4, &n);
    ::dup2(savedOut, 1);
    ::close(savedOut);
    EXPECT_EQ(rc, ERROR_BROKEN_PIPE);
    EXPECT_EQ(n, 0u);
}

// A disk behind the kernel's file calls (its injected system calls): a
// write takes at most `each` bytes, `room` bytes in all, and then answers
// `full` (0 for a write that takes nothing, or -errno). The first
// `interrupted` calls are interrupted. The real file gets what was taken.
// Opens fail with `openError` (-errno; those that create, or all).
class FakeDisk {
  public:
    size_t each = SIZE_MAX;
    size_t room = SIZE_MAX;
    ssize_t full = -ENOSPC;
    int interrupted = 0;
    int openError = 0;
    bool createsOnly = false;
    int writes = 0;  // calls of write
    int reads = 0;
    int opens = 0;

    FakeDisk() {
        table_.read = [this](int fd, void* buf, size_t count) -> ssize_t {
            ++reads;
            if (interrupted > 0 && interrupted--) return -EINTR;
            ssize_t n = ::read(fd, buf, std::min(count, each));
            return n < 0 ? -errno : n;
        };
        table_.write = [this](int fd, const void* buf, size_t count) -> ssize_t {
            // A write that loops on a full answer ends here, failed, rather
            // than never.
            if (++writes > 1000) return -EIO;
            if (interrupted > 0 && interrupted--) return -EINTR;
            if (room == 0) return full;
            ssize_t n = ::write(fd, buf, std::min({count, each, room}));
            if (n < 0) return -errno;
            room -= size_t(n);
            return n;
        };
        table_.open = [this](const char* path, int flags, mode_t mode) -> int {
            ++opens;
            if (openError != 0 && (!createsOnly || (flags & O_CREAT))) return openError;
            return os2::kernel::HostFileSyscalls().open(path, flags, mode);
        };
        previous_ = os2::kernel::SetFileSyscallsForTests(&table_);
    }
    ~FakeDisk() { os2::kernel::SetFileSyscallsForTests(previous_); }
    FakeDisk(const FakeDisk&) = delete;
    FakeDisk& operator=(const FakeDisk&) = delete;

  private:
    os2::kernel::FileSyscalls table_;
    const os2::kernel::FileSyscalls* previous_ = nullptr;
};

// DosWrite writes all or returns the error with what reached the file;
// a write that takes nothing is a failed write, never one to make again.
TEST_F(FileTest, ShortWritesZeroWritesAndAFullDisk) {
    struct Case {
        const char* what;
        size_t each, room;
        ssize_t full;
        int interrupted;
        APIRET rc;
        const char* reached;
        int writes;
    } cases[] = {
        {"writes of three bytes each", 3, SIZE_MAX, 0, 0, NO_ERROR, "0123456789", 4},
        {"interrupted writes are made again", SIZE_MAX, SIZE_MAX, 0, 2, NO_ERROR, "0123456789", 3},
        {"a write that takes nothing", SIZE_MAX, 0, 0, 0, ERROR_WRITE_FAULT, "", 1},
        {"a write that takes nothing after four bytes", 4, 4, 0, 0, ERROR_WRITE_FAULT, "0123", 2},
        {"a full disk after six bytes", SIZE_MAX, 6, -ENOSPC, 0, ERROR_DISK_FULL, "012345", 2},
        {"the quota reached at once", SIZE_MAX, 0, -EDQUOT, 0, ERROR_DISK_FULL, "", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "w" + std::to_string(n++);
        HFILE h = 0;
        ASSERT_EQ(
            Open(P(name.c_str()), OPEN_ACTION_CREATE_IF_NEW, OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, &h),
            NO_ERROR);
        ULONG written = 99;
        APIRET rc = 0;
        int writes = 0;
        {
            FakeDisk disk;
            disk.each = c.each;
            disk.room = c.room;
            disk.full = c.full;
            disk.interrupted = c.interrupted;
            rc = DosWrite(h, "0123456789", 10, &written);
            writes = disk.writes;
        }
        DosClose(h);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(written, std::strlen(c.reached));
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(Slurp(dir_ / name), c.reached);
    }
}

// An open that finds the disk full or no descriptor left says so, and
// leaves no file behind and the file that was there as it was.
TEST_F(FileTest, OpensThatFindTheDiskFullOrNoDescriptorLeft) {
    std::ofstream(dir_ / "there") << "kept";
    struct Case {
        const char* what;
        const char* name;
        ULONG flags;
        int error;
        bool createsOnly;
        APIRET rc;
    } cases[] = {
        {"a create on a full disk", "new", OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_FAIL_IF_EXISTS, -ENOSPC,
         true, ERROR_DISK_FULL},
        {"a create over the quota", "new", OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS, -EDQUOT,
         true, ERROR_DISK_FULL},
        {"no descriptor left in the process", "there", OPEN_ACTION_OPEN_IF_EXISTS, -EMFILE, false,
         ERROR_TOO_MANY_OPEN_FILES},
        {"the system's file table full at a create", "new", OPEN_ACTION_CREATE_IF_NEW, -ENFILE, false,
         ERROR_TOO_MANY_OPEN_FILES},
        {"a replace with no descriptor left", "there", OPEN_ACTION_REPLACE_IF_EXISTS, -EMFILE, false,
         ERROR_TOO_MANY_OPEN_FILES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HFILE h = 0;
        APIRET rc = 0;
        int opens = 0;
        {
            FakeDisk disk;
            disk.openError = c.error;
            disk.createsOnly = c.createsOnly;
            rc = Open(P(c.name), c.flags, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, &h);
            opens = disk.opens;
        }
        EXPECT_EQ(rc, c.rc);
        EXPECT_GE(opens, 1) << "the open went past the table";
        if (rc == NO_ERROR) DosClose(h);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "new"));
        EXPECT_EQ(Slurp(dir_ / "there"), "kept");
    }
}

// DosRead goes on after short and interrupted reads until the count or the
// end; DosCopy writes all, and a copy whose writes take nothing fails and
// leaves no target.
TEST_F(FileTest, ShortReadsAndACopyThatCannotWrite) {
    std::ofstream(dir_ / "source") << "0123456789";
    HFILE h = 0;
    ASSERT_EQ(Open(P("source"), OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, &h),
              NO_ERROR);
    char buf[16] = {};
    ULONG got = 0;
    APIRET rc = 0;
    int reads = 0;
    {
        FakeDisk disk;
        disk.each = 1;
        disk.interrupted = 1;
        rc = DosRead(h, buf, sizeof buf, &got);
        reads = disk.reads;
    }
    DosClose(h);
    EXPECT_EQ(rc, NO_ERROR);
    EXPECT_EQ(std::string(buf, got), "0123456789");
    EXPECT_EQ(reads, 12);  // the interrupted one, a byte each, the end

    {
        FakeDisk disk;
        disk.each = 3;
        EXPECT_EQ(DosCopy(P("source").c_str(), P("copy").c_str(), 0), NO_ERROR);
    }
    EXPECT_EQ(Slurp(dir_ / "copy"), "0123456789");
    {
        FakeDisk disk;
        disk.room = 4;
        disk.full = 0;
        EXPECT_EQ(DosCopy(P("source").c_str(), P("stuck").c_str(), 0), ERROR_WRITE_FAULT);
        EXPECT_LE(disk.writes, 3);
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "stuck"));
}

// A copy reads the file that stands at the source's name when it opens it,
// never through a symbolic link there, and never what a link that took the
// source's place meanwhile points at: a caller that checked the source
// before the copy (the CDDB cache checks that it is an entry file of its
// own) copies that file or nothing. Links in the directories of the path
// are followed as before.
TEST_F(FileTest, ACopyNeverReadsThroughALinkAtTheSourcesName) {
    namespace fs = std::filesystem;
    std::ofstream(dir_ / "outside") << "secret";
    std::ofstream(dir_ / "entry") << "entry";
    fs::create_directories(dir_ / "real");
    std::ofstream(dir_ / "real" / "entry") << "through a directory link";
    fs::create_directory_symlink(dir_ / "real", dir_ / "linked");
    fs::create_symlink(dir_ / "outside", dir_ / "planted");

    // The test's open: the first open of the source finds a link to the
    // outside file where the checked entry was.
    const std::string swapAt = (dir_ / "entry").string();
    bool swapped = false;
    os2::kernel::FileSyscalls table = os2::kernel::HostFileSyscalls();
    table.open = [&](const char* path, int flags, mode_t mode) {
        if (!swapped && swapAt == path) {
            swapped = true;
            fs::remove(dir_ / "entry");
            fs::create_symlink(dir_ / "outside", dir_ / "entry");
        }
        return os2::kernel::HostFileSyscalls().open(path, flags, mode);
    };
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        bool swap;
        APIRET rc;
        const char* copied;  // what the target holds afterwards; null: no target
    } cases[] = {
        {"a link that took the source's place at the open", "entry", "copy1", true, ERROR_ACCESS_DENIED,
         nullptr},
        {"a link at the source's name", "planted", "copy2", false, ERROR_ACCESS_DENIED, nullptr},
        {"a link to a directory on the path", "linked\\entry", "copy3", false, NO_ERROR,
         "through a directory link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        APIRET rc;
        {
            const os2::kernel::FileSyscalls* before =
                os2::kernel::SetFileSyscallsForTests(c.swap ? &table : nullptr);
            rc = DosCopy(P(c.from).c_str(), P(c.to).c_str(), 0);
            os2::kernel::SetFileSyscallsForTests(before);
        }
        if (c.swap) {
            EXPECT_TRUE(swapped);
        }
        EXPECT_EQ(rc, c.rc);
        if (c.copied) {
            EXPECT_EQ(Slurp(dir_ / c.to), c.copied);
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / c.to)));
        }
        EXPECT_EQ(Slurp(dir_ / "outside"), "secret");
    }
}

// Where Linux fails in a way that has no OS/2 code of its own, the call
// gives "general failure" and the reason, with the file, goes to standard
// error.
TEST_F(FileTest, AGeneralFailureReportsTheHostsReason) {
    static std::vector<std::string> reports;
    os2::diag::SetSinkForTests([](std::string_view line) { reports.emplace_back(line); });
    struct {
        const char* what;
        std::string path;
        std::function<APIRET(HFILE)> call;
        std::string reason;
    } cases[] = {
        {"a seek on a terminal", "C:\\dev\\ptmx",
         [](HFILE h) {
             ULONG at = 0;
             return DosSetFilePtr(h, 10, FILE_BEGIN, &at);
         },
         std::strerror(ESPIPE)},
        {"a read of unmapped memory", "C:\\proc\\self\\mem",
         [](HFILE h) {
             char buf[16];
             ULONG got = 0;
             return DosRead(h, buf, sizeof buf, &got);
         },
         std::strerror(EIO)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        HFILE h = 0;
        ASSERT_EQ(Open(c.path, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, &h),
                  NO_ERROR);
        EXPECT_EQ(c.call(h), ERROR_GEN_FAILURE);
        DosClose(h);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(c.reason), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find(c.path.substr(c.path.rfind('\\') + 1)), std::string::npos) << reports[0];
    }
    os2::diag::SetSinkForTests(nullptr);
}

TEST_F(FileTest, DeleteMoveAndDirectories) {
    std::ofstream(dir_ / "a") << "A";
    std::ofstream(dir_ / "b") << "B";
    // A move never replaces its target.
    EXPECT_EQ(DosMove(P("a").c_str(), P("b").c_str()), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Slurp(dir_ / "b"), "B");
    EXPECT_EQ(DosMove(P("a").c_str(), P("c").c_str()), NO_ERROR);
    EXPECT_EQ(Slurp(dir_ / "c"), "A");
    // The file was moved away just before, so now the source is missing.
    EXPECT_EQ(DosMove(P("a").c_str(), P("d").c_str()), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(DosDelete(P("c").c_str()), NO_ERROR);
    EXPECT_EQ(DosDelete(P("c").c_str()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosDelete(P("nodir\\c").c_str()), ERROR_PATH_NOT_FOUND);

    EXPECT_EQ(DosCreateDir(P("sub").c_str(), nullptr), NO_ERROR);
    EXPECT_EQ(DosCreateDir(P("sub").c_str(), nullptr), ERROR_ACCESS_DENIED);    // exists
    EXPECT_EQ(DosCreateDir(P("x\\y").c_str(), nullptr), ERROR_PATH_NOT_FOUND);  // one level only
    std::ofstream(dir_ / "sub" / "f") << "f";
    EXPECT_EQ(DosDeleteDir(P("sub").c_str()), ERROR_ACCESS_DENIED);  // not empty
    EXPECT_EQ(DosDelete(P("sub\\f").c_str()), NO_ERROR);
    EXPECT_EQ(DosDeleteDir(P("sub").c_str()), NO_ERROR);
    // For a directory call the missing directory itself is a path that was not found, where
    // DosDelete says file not found.
    EXPECT_EQ(DosDeleteDir(P("sub").c_str()), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileTest, CopyKeepsAnExistingTargetUnlessToldToReplace) {
    std::ofstream(dir_ / "src") << "new text";
    std::ofstream(dir_ / "dst") << "old";
    // With no option set an existing target is refused.
    EXPECT_EQ(DosCopy(P("src").c_str(), P("dst").c_str(), 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Slurp(dir_ / "dst"), "old");
    EXPECT_EQ(DosCopy(P("src").c_str(), P("dst").c_str(), DCPY_EXISTING), NO_ERROR);
    EXPECT_EQ(Slurp(dir_ / "dst"), "new text");
    EXPECT_EQ(DosCopy(P("src").c_str(), P("dst").c_str(), DCPY_APPEND), NO_ERROR);
    EXPECT_EQ(Slurp(dir_ / "dst"), "new textnew text");
    EXPECT_EQ(DosCopy(P("src").c_str(), P("fresh").c_str(), 0), NO_ERROR);
    EXPECT_EQ(Slurp(dir_ / "fresh"), "new text");
    EXPECT_EQ(DosCopy(P("none").c_str(), P("x").c_str(), 0), ERROR_FILE_NOT_FOUND);
    // The source is looked for before the target is created, or an empty "x" would remain.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x"));
    // A file copied onto itself, by the same or another name of it, is
    // refused and keeps its content whatever the options.
    std::filesystem::create_hard_link(dir_ / "src", dir_ / "alias");
    // Emptying the target first would destroy the source here. The hard link has a different name
    // for the same file, so comparing names could not detect it. ULONG{} gives the list elements
    // one type.
    for (ULONG option : {ULONG{0}, ULONG{DCPY_EXISTING}, ULONG{DCPY_APPEND}}) {
        for (const char* target : {"src", "alias"}) {
            EXPECT_EQ(DosCopy(P("src").c_str(), P(target).c_str(), option), ERROR_ACCESS_DENIED)
                << target << " option " << option;
            EXPECT_EQ(Slurp(dir_ / "src"), "new text") << target << " option " << option;
        }
    }
}

TEST_F(FileTest, CopyTakesTheExtendedAttributesAlong) {
    std::ofstream(dir_ / "src") << "entry";
    // The array has a ninth byte, the literal's closing NUL, so the calls pass 8 explicitly.
    const char value[] = "\xFD\xFF\x04\x00rock";
    if (::setxattr((dir_ / "src").c_str(), "user..CDDBCATEGORY", value, 8, 0) != 0) {
        GTEST_SKIP() << "no user xattrs under " << dir_;
    }
    // The target starts with an attribute that the source lacks, to show that replacing does not
    // merge the two sets.
    std::ofstream(dir_ / "dst") << "old";
    ::setxattr((dir_ / "dst").c_str(), "user.STALE", "\xFD\xFF\x01\x00x", 5, 0);

    EXPECT_EQ(DosCopy(P("src").c_str(), P("fresh").c_str(), 0), NO_ERROR);
    EXPECT_EQ(DosCopy(P("src").c_str(), P("dst").c_str(), DCPY_EXISTING), NO_ERROR);
    // Covers both ways to a target: one newly created and one replaced.
    for (const char* name : {"fresh", "dst"}) {
        char got[16] = {};
        EXPECT_EQ(::getxattr((dir_ / name).c_str(), "user..CDDBCATEGORY", got, sizeof got), 8) << name;
        EXPECT_EQ(std::memcmp(got, value, 8), 0) << name;
    }
    // The replaced file has the source's attributes only.
    EXPECT_LT(::getxattr((dir_ / "dst").c_str(), "user.STALE", nullptr, 0), 0);
}

}  // namespace
