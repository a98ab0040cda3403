// DosReplaceFile against real files: what it replaces, what it refuses and
// leaves as it was, and that the name is never missing meanwhile.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "kernel_test_util.h"
#include "os2/dosfile.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, not an error. Comparing the result with
// non-empty text therefore also proves that the file exists.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a new directory, held in two spellings: dir_ is the Linux path, used to set files
// up and check them through the standard library, and base_ is the same directory as an OS/2 path,
// from which P builds the arguments for DosReplaceFile.
class ReplaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = kerneltest::FreshDir();
        base_ = kerneltest::Os2Path(dir_);
    }
    // The name may hold backslashes of its own: P("nodir\\src") names src in a subdirectory nodir.
    std::string P(const char* name) const { return base_ + "\\" + name; }
    fs::path dir_;
    std::string base_;
};

TEST_F(ReplaceTest, TheNewFileTakesTheNameWhetherOrNotOneHeldIt) {
    std::ofstream(dir_ / "new") << "new";
    std::ofstream(dir_ / "old") << "old";
    // A reader of the old file keeps reading it: it is replaced, not
    // rewritten.
    std::ifstream reader(dir_ / "old", std::ios::binary);
    EXPECT_EQ(DosReplaceFile(P("new").c_str(), P("old").c_str()), NO_ERROR);
    EXPECT_EQ(Slurp(dir_ / "old"), "new");
    EXPECT_FALSE(fs::exists(dir_ / "new"));
    std::string before;
    // The stream was opened before the replacement but is first read here. It still yields "old"
    // because its open descriptor keeps the replaced file alive; a rewrite in place would show
    // "new".
    reader >> before;
    EXPECT_EQ(before, "old");

    std::ofstream(dir_ / "again") << "again";
    // Nothing is called "fresh" yet, so this covers the plain move to an unused name.
    EXPECT_EQ(DosReplaceFile(P("again").c_str(), P("fresh").c_str()), NO_ERROR);
    EXPECT_EQ(Slurp(dir_ / "fresh"), "again");
    EXPECT_FALSE(fs::exists(dir_ / "again"));
}

TEST_F(ReplaceTest, WhatItRefusesStaysAsItWas) {
    std::ofstream(dir_ / "src") << "src";
    std::ofstream(dir_ / "dst") << "dst";
    fs::create_directories(dir_ / "empty");
    fs::create_directories(dir_ / "full");
    std::ofstream(dir_ / "full" / "f") << "f";
    fs::create_directories(dir_ / "adir");
    // The cases share one set of files and run in order, so a call that wrongly succeeded would
    // also upset the checks of the cases after it.
    struct Case {
        const char* name;
        std::string from, to;
        APIRET rc;
    } cases[] = {
        {"no such file", P("none"), P("dst"), ERROR_FILE_NOT_FOUND},
        {"no such directory of the file", P("nodir\\src"), P("dst"), ERROR_PATH_NOT_FOUND},
        {"no such directory of the name", P("src"), P("nodir\\dst"), ERROR_PATH_NOT_FOUND},
        {"onto an empty directory", P("src"), P("empty"), ERROR_ACCESS_DENIED},
        {"onto a directory with files", P("src"), P("full"), ERROR_ACCESS_DENIED},
        {"a directory", P("adir"), P("dst"), ERROR_ACCESS_DENIED},
        {"a drive that is none", "Q:\\src", P("dst"), ERROR_INVALID_DRIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DosReplaceFile(c.from.c_str(), c.to.c_str()), c.rc);
        EXPECT_EQ(Slurp(dir_ / "src"), "src");
        EXPECT_EQ(Slurp(dir_ / "dst"), "dst");
        EXPECT_TRUE(fs::is_directory(dir_ / "empty") && fs::is_directory(dir_ / "adir"));
        EXPECT_EQ(Slurp(dir_ / "full" / "f"), "f");
    }
    // Null names are tried outside the table because its from and to are std::string, which can't
    // be built from a null pointer.
    EXPECT_EQ(DosReplaceFile(nullptr, P("dst").c_str()), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosReplaceFile(P("src").c_str(), nullptr), ERROR_INVALID_PARAMETER);
}

// What stands at the name and is no file (a FIFO, a socket) is refused and
// stays as it was, never opened: opening a FIFO for writing would wait for
// a reader that never comes. A symbolic link there is replaced as a name,
// and what it points to stays.
TEST_F(ReplaceTest, ANameThatHoldsNoFileKeepsWhatItHolds) {
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = (dir_ / "sock").string();
    // Strictly less, since the copy below takes size() + 1 bytes to include the NUL. A build
    // directory with too long a path stops the test here instead of overrunning sun_path.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockPath.c_str(), sockPath.size() + 1);
    // Binding is what creates the socket's entry in the directory.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::ofstream(dir_ / "target") << "target";
    fs::create_symlink(dir_ / "target", dir_ / "link");

    std::ofstream(dir_ / "src") << "src";
    EXPECT_EQ(DosReplaceFile(P("src").c_str(), P("fifo").c_str()), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
    EXPECT_EQ(DosReplaceFile(P("src").c_str(), P("sock").c_str()), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::is_socket(dir_ / "sock"));
    // Checked after both refusals; the same src is then used for the replacement that succeeds.
    EXPECT_EQ(Slurp(dir_ / "src"), "src");
    ::close(sock);

    EXPECT_EQ(DosReplaceFile(P("src").c_str(), P("link").c_str()), NO_ERROR);
    // symlink_status doesn't follow links. Asking about the path directly would look at target and
    // pass even if the link were still there.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "link")));
    EXPECT_EQ(Slurp(dir_ / "link"), "src");
    // Writing through the link would have left "src" here.
    EXPECT_EQ(Slurp(dir_ / "target"), "target");
    EXPECT_FALSE(fs::exists(dir_ / "src"));
}

TEST_F(ReplaceTest, TheNameIsNeverMissingWhileItIsReplaced) {
    std::ofstream(dir_ / "name") << "0";
    std::atomic<bool> stop{false};
    std::atomic<int> missing{0}, opened{0};
    std::thread reader([&] {
        while (!stop) {
            // Each pass opens by name again, so a moment without the name would count as a miss.
            std::ifstream in(dir_ / "name");
            if (in) {
                ++opened;
            } else {
                ++missing;
            }
        }
    });
    for (int i = 1; i <= 500; ++i) {
        // A successful replacement takes "next" away, so each round creates it anew.
        std::ofstream(dir_ / "next") << i;
        ASSERT_EQ(DosReplaceFile(P("next").c_str(), P("name").c_str()), NO_ERROR);
    }
    // At least one look after the last replacement.
    const int seen = opened;
    while (opened == seen && missing == 0) std::this_thread::yield();
    // The wait above also ends on a miss, so a name that has vanished fails the check below
    // instead of hanging the test.
    stop = true;
    reader.join();
    EXPECT_EQ(missing, 0);
    // The last round wrote 500, so that is what the name must hold.
    EXPECT_EQ(Slurp(dir_ / "name"), "500");
}

}  // namespace
