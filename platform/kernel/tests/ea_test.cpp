/*
 * Checks extended attributes from both sides: the tests set or query them through the Dos calls
 * and compare with the host's xattrs, where an EA is stored under "user." plus its name. FeaList
 * and GeaList build the packed lists by hand, so a test can damage single fields before passing
 * them on. The fixture keeps one file open for the calls on a handle and uses its path for the
 * others. The later tests cover an open that sets EAs while replacing a file, and file systems
 * that hold none. Cases that depend on the file system probe it first and are skipped where it
 * does not fit.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel_test_util.h"
#include "os2/dosfile.h"

namespace {

using Bytes = std::vector<BYTE>;

// Copies bytes because the offsets in these lists need not be aligned. The vector must already
// hold at + 4 bytes.
void Put32(Bytes& b, size_t at, ULONG v) {
    std::memcpy(&b[at], &v, 4);
}
ULONG Get32(const BYTE* p) {
    ULONG v;
    std::memcpy(&v, p, 4);
    return v;
}
USHORT Get16(const BYTE* p) {
    USHORT v;
    std::memcpy(&v, p, 2);
    return v;
}

// A FEA2LIST of (name, value) pairs, entries aligned to 4 bytes.
Bytes FeaList(const std::vector<std::pair<std::string, std::string>>& eas) {
    // The first four bytes are kept free for the total size, which is known only at the end.
    Bytes b(4, 0);
    size_t last = 0;
    for (const auto& [name, value] : eas) {
        // Zero can stand for "no entry yet", because the first entry starts at offset 4.
        if (last) {
            // Pads the previous entry and stores the distance to the next one in its first field:
            // 30 bytes become (30 + 3) & ~3 = 32. The last entry is never patched, so its 0 ends
            // the chain.
            size_t aligned = (b.size() - last + 3) & ~size_t{3};
            b.resize(last + aligned, 0);
            Put32(b, last, static_cast<ULONG>(aligned));
        }
        last = b.size();
        b.resize(last + 8, 0);
        // The header is 8 bytes: the next offset in 0 to 3, a zero flag byte at 4, the name length
        // at 5 and the value length in 6 and 7. The name length is one byte, so names over 255
        // characters cannot be expressed.
        b[last + 5] = static_cast<BYTE>(name.size());
        USHORT cb = static_cast<USHORT>(value.size());
        std::memcpy(&b[last + 6], &cb, 2);
        b.insert(b.end(), name.begin(), name.end());
        // The NUL follows the name but is not counted in its length.
        b.push_back(0);
        b.insert(b.end(), value.begin(), value.end());
    }
    Put32(b, 0, static_cast<ULONG>(b.size()));
    return b;
}

// Packs names without padding. ".cddbcategory" takes 4 + 1 + 13 + 1 = 19 bytes, so the entry after
// it starts at offset 23.
Bytes GeaList(const std::vector<std::string>& names) {
    Bytes b(4, 0);
    size_t last = 0;
    for (const std::string& name : names) {
        if (last) Put32(b, last, static_cast<ULONG>(b.size() - last));
        last = b.size();
        b.resize(last + 4, 0);
        b.push_back(static_cast<BYTE>(name.size()));
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(0);
    }
    Put32(b, 0, static_cast<ULONG>(b.size()));
    return b;
}

// The length of 4 is given because the literal contains a NUL, which would otherwise end the
// string early. The whole value is 8 bytes.
const std::string kRock = std::string("\xFD\xFF\x04\x00", 4) + "rock";

class EaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = kerneltest::FreshDir();
        std::ofstream(dir_ / "entry") << "# xmcd\n";
        // Probes with a throwaway attribute. It has to go again on success, or ListSize would
        // count it and the tests that expect an empty list would fail.
        if (::setxattr((dir_ / "entry").c_str(), "user.PROBE", "x", 1, 0) != 0) {
            GTEST_SKIP() << "no user xattrs under " << dir_;
        }
        ::removexattr((dir_ / "entry").c_str(), "user.PROBE");
        path_ = kerneltest::Os2Path(dir_ / "entry");
        ULONG action = 0;
        ASSERT_EQ(DosOpen(path_.c_str(), &h_, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYREADWRITE, nullptr),
                  NO_ERROR);
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp as well, when no file was opened and h_ is still 0.
        if (h_) DosClose(h_);
    }
    // Takes the list by value, so the call gets a writable buffer and the caller's copy stays as
    // it was.
    APIRET Set(Bytes list) {
        EAOP2 op{};
        op.fpFEA2List = reinterpret_cast<FEA2LIST*>(list.data());
        return DosSetFileInfo(h_, FIL_QUERYEASIZE, &op, sizeof op);
    }
    // Goes by path while h_ is still open, so it reads back what was set through the handle.
    ULONG ListSize() {
        FILESTATUS4 st{};
        EXPECT_EQ(DosQueryPathInfo(path_.c_str(), FIL_QUERYEASIZE, &st, sizeof st), NO_ERROR);
        return st.cbList;
    }
    std::filesystem::path dir_;
    std::string path_;
    HFILE h_ = 0;
};

TEST_F(EaTest, SetOnAHandleIsAnXattrHoldingTheValueBytes) {
    EXPECT_EQ(ListSize(), 4u);  // the empty list: no EAs at all
    ASSERT_EQ(Set(FeaList({{".CDDBCATEGORY", kRock}})), NO_ERROR);
    char got[16] = {};
    // The second dot belongs to the EA's own name. The 8 bytes are the value alone, with no EA
    // header stored around it.
    ASSERT_EQ(::getxattr((dir_ / "entry").c_str(), "user..CDDBCATEGORY", got, sizeof got), 8);
    EXPECT_EQ(std::string(got, 8), kRock);
    // 4 + the entry (8 + 13 + 1 + 8 = 30, aligned to 32)
    EXPECT_EQ(ListSize(), 36u);

    ASSERT_EQ(Set(FeaList({{".CDDBCATEGORY", ""}})), NO_ERROR);  // cbValue 0 removes
    // A null buffer of size 0 merely asks for the length, so a negative result means that the
    // attribute is absent.
    EXPECT_LT(::getxattr((dir_ / "entry").c_str(), "user..CDDBCATEGORY", nullptr, 0), 0);
    EXPECT_EQ(ListSize(), 4u);
    // Removing what is not there is no error.
    EXPECT_EQ(Set(FeaList({{".CDDBCATEGORY", ""}})), NO_ERROR);
}

TEST_F(EaTest, QueryByNameFillsTheListAndAnAbsentEaHasNoValue) {
    ASSERT_EQ(Set(FeaList({{".CDDBCATEGORY", kRock}, {"OTHER", "zz"}})), NO_ERROR);
    Bytes gea = GeaList({".cddbcategory", "MISSING"});  // names ignore case
    // Filled with a byte other than 0, so the zero fields checked below must have been written by
    // the call.
    Bytes fea(200, 0xEE);
    // On input this field tells how much room the list has; on success it holds the size used.
    Put32(fea, 0, static_cast<ULONG>(fea.size()));
    EAOP2 op{};
    op.fpGEA2List = reinterpret_cast<GEA2LIST*>(gea.data());
    op.fpFEA2List = reinterpret_cast<FEA2LIST*>(fea.data());
    ASSERT_EQ(DosQueryPathInfo(path_.c_str(), FIL_QUERYEASFROMLIST, &op, sizeof op), NO_ERROR);

    const BYTE* first = fea.data() + 4;
    EXPECT_EQ(first[5], 13u);
    EXPECT_EQ(Get16(first + 6), 8u);
    EXPECT_STREQ(reinterpret_cast<const char*>(first + 8), ".CDDBCATEGORY");
    // The value follows header, name and NUL: 8 + 13 + 1 = 22.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first + 22), 8), kRock);
    ULONG next = Get32(first);
    ASSERT_EQ(next, 32u);
    const BYTE* second = first + next;
    EXPECT_EQ(Get32(second), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(second + 8), "MISSING");
    EXPECT_EQ(Get16(second + 6), 0u);
    // The size word, the first entry padded to 32, then 8 header bytes and "MISSING" with its NUL.
    // The absent EA still has an entry, with a value length of 0.
    EXPECT_EQ(Get32(fea.data()), 4u + 32u + 8u + 8u);

    // The same query on a handle, into a list too small for the answer.
    Bytes small(20, 0);
    Put32(small, 0, 20);
    op.fpFEA2List = reinterpret_cast<FEA2LIST*>(small.data());
    EXPECT_EQ(DosQueryFileInfo(h_, FIL_QUERYEASFROMLIST, &op, sizeof op), ERROR_BUFFER_OVERFLOW);
    // The answer needs 52 bytes. A query that fails for lack of room leaves the size field as the
    // caller set it.
    EXPECT_EQ(Get32(small.data()), 20u);
}

TEST_F(EaTest, CallerListsAreCheckedBeforeAnythingChanges) {
    struct Case {
        const char* what;
        Bytes list;
        APIRET rc;
    };
    Bytes lying = FeaList({{"GOOD", "ab"}});
    // The list is 4 + 8 + 4 + 1 + 2 = 19 bytes long and claims 18.
    Put32(lying, 0, static_cast<ULONG>(lying.size() - 1));  // the value runs past cbList
    Bytes loop = FeaList({{"A", "1"}, {"B", "2"}});
    Put32(loop, 4, 2);  // an offset that points back into its own entry
    Bytes unterminated = FeaList({{"GOOD", "ab"}});
    unterminated[4 + 8 + 4] = 'X';  // the name's NUL
    std::vector<Case> cases;
    cases.push_back({"value past the list", lying, ERROR_EA_LIST_INCONSISTENT});
    cases.push_back({"overlapping entries", loop, ERROR_EA_LIST_INCONSISTENT});
    cases.push_back({"name without NUL", unterminated, ERROR_INVALID_EA_NAME});
    // The good entry comes first on purpose: a call that stored entries while still checking would
    // leave GOOD behind.
    cases.push_back(
        {"name with a backslash", FeaList({{"GOOD", "ab"}, {"A\\B", "1"}}), ERROR_INVALID_EA_NAME});
    cases.push_back({"name with a control byte", FeaList({{"A\x01", "1"}}), ERROR_INVALID_EA_NAME});
    cases.push_back({"empty name", FeaList({{"", "1"}}), ERROR_INVALID_EA_NAME});
    for (Case& c : cases) {
        EXPECT_EQ(Set(c.list), c.rc) << c.what;
    }
    // None of the good entries before a bad one was set.
    EXPECT_EQ(ListSize(), 4u);

    // The list has 4 + 4 + 1 + 4 + 1 = 14 bytes. A size of 8 covers the offset field and cuts off
    // the length and the name.
    Bytes gea = GeaList({"NAME"});
    Put32(gea, 0, 8);  // the name lies past cbList
    Bytes fea(64, 0);
    Put32(fea, 0, 64);
    EAOP2 op{};
    op.fpGEA2List = reinterpret_cast<GEA2LIST*>(gea.data());
    op.fpFEA2List = reinterpret_cast<FEA2LIST*>(fea.data());
    EXPECT_EQ(DosQueryPathInfo(path_.c_str(), FIL_QUERYEASFROMLIST, &op, sizeof op),
              ERROR_EA_LIST_INCONSISTENT);
    FILESTATUS4 st{};
    // One byte less than the structure is refused instead of being filled in part.
    EXPECT_EQ(DosQueryPathInfo(path_.c_str(), FIL_QUERYEASIZE, &st, sizeof st - 1), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(DosQueryPathInfo(path_.c_str(), 7, &st, sizeof st), ERROR_INVALID_LEVEL);
}

// An open that replaces a file and sets EAs on it either does both or
// leaves the file as it was, its content and its EAs.
TEST(EaOpen, AReplacingOpenThatFailsChangesNothing) {
    std::filesystem::path dir = kerneltest::FreshDir();
    std::filesystem::path probe = dir / "probe";
    std::ofstream(probe) << "x";
    if (::setxattr(probe.c_str(), "user.PROBE", "x", 1, 0) != 0) {
        GTEST_SKIP() << "no user xattrs under " << dir;
    }
    // ext4 keeps at most a block of xattrs: a value of 60,000 bytes is
    // refused there, and the set fails after its first entry was made.
    const std::string big(60000, 'b');
    // Tried on the probe file, so the case files stay clear of it. Where the value is accepted,
    // the case that needs a failure is not run.
    bool bigRefused = ::setxattr(probe.c_str(), "user.BIG", big.data(), big.size(), 0) != 0;
    // A file system without user xattrs: /dev/shm where tmpfs lacks them.
    std::filesystem::path shm = "/dev/shm/os2kernel-open-" + std::to_string(::getpid());
    std::ofstream(shm) << "x";
    // errno is looked at in the same expression, before another call can change it. A failure for
    // other reasons does not count as missing support.
    bool shmLacksXattrs =
        ::setxattr(shm.c_str(), "user.PROBE", "x", 1, 0) != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP);

    Bytes lying = FeaList({{"GOOD", "new"}});
    Put32(lying, 0, static_cast<ULONG>(lying.size() - 1));
    constexpr ULONG kReadWrite = OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYREADWRITE;
    // Read access limits the returned handle only: the open itself must still empty the file and
    // set the EA.
    constexpr ULONG kReadOnly = OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE;
    struct Case {
        const char* what;
        Bytes list;
        ULONG mode;
        APIRET rc;
        bool onShm;
        // False where this machine cannot produce the failure that the case is about.
        bool run;
    } cases[] = {
        {"a bad name after a good one", FeaList({{"GOOD", "new"}, {"BAD*", "x"}}), kReadWrite,
         ERROR_INVALID_EA_NAME, false, true},
        {"a list that lies about its size", lying, kReadWrite, ERROR_EA_LIST_INCONSISTENT, false, true},
        {"a value too large after a good one", FeaList({{"GOOD", "new"}, {"BIG", big}}), kReadWrite,
         ERROR_DISK_FULL, false, bigRefused},
        {"a file system without EAs", FeaList({{"GOOD", "new"}}), kReadWrite, ERROR_EAS_NOT_SUPPORTED, true,
         shmLacksXattrs},
        {"a good list", FeaList({{"GOOD", "new"}}), kReadWrite, NO_ERROR, false, true},
        {"a good list, read access", FeaList({{"GOOD", "new"}}), kReadOnly, NO_ERROR, false, true},
    };
    int n = 0;
    for (Case& c : cases) {
        if (!c.run) continue;
        SCOPED_TRACE(c.what);
        // n grows only for files in dir, so those cases get fresh files, and nothing carries over
        // from one to the next.
        std::filesystem::path file = c.onShm ? shm : dir / ("f" + std::to_string(n++));
        std::ofstream(file, std::ios::trunc) << "keep me";
        if (!c.onShm) {
            // The old value differs from the new one, so a failed open that replaced it would be
            // noticed.
            ASSERT_EQ(::setxattr(file.c_str(), "user.GOOD", "old", 3, 0), 0);
        }
        EAOP2 op{};
        op.fpFEA2List = reinterpret_cast<FEA2LIST*>(c.list.data());
        HFILE h = 0;
        ULONG action = 0;
        EXPECT_EQ(DosOpen(kerneltest::Os2Path(file).c_str(), &h, &action, 0, FILE_NORMAL,
                          OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS, c.mode, &op),
                  c.rc);
        std::ifstream in(file);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        char value[8] = {};
        // Gives -1 if the attribute is missing, which the comparisons below turn into an empty
        // string.
        ssize_t len = ::getxattr(file.c_str(), "user.GOOD", value, sizeof value);
        if (c.rc == NO_ERROR) {
            EXPECT_EQ(action, FILE_TRUNCATED);
            EXPECT_EQ(content, "");
            EXPECT_EQ(std::string(value, len > 0 ? len : 0), "new");
            DosClose(h);
        } else {
            EXPECT_EQ(content, "keep me");
            if (!c.onShm) {
                EXPECT_EQ(std::string(value, len > 0 ? len : 0), "old");
            }
            // Holds for the failed cases in general, and shows that the oversized value was not
            // left behind in part.
            EXPECT_LT(::getxattr(file.c_str(), "user.BIG", nullptr, 0), 0);
        }
    }
    // This file lies outside the test directory, so it is removed by hand.
    std::filesystem::remove(shm);
}

// A file system without user xattrs: /dev/shm where tmpfs lacks them, and
// procfs, which never has them.
TEST(EaUnsupported, SettingIsRefusedAndTheSizeShowsNoEas) {
    // The drive C: stands for the Linux root, so this is /proc/self/comm, a file each process has.
    std::vector<std::string> paths = {"C:\\proc\\self\\comm"};
    std::filesystem::path shm = "/dev/shm/os2kernel-ea-" + std::to_string(::getpid());
    std::ofstream(shm) << "x";
    // Added only where tmpfs turns user attributes down; otherwise procfs is the sole path tested.
    if (::setxattr(shm.c_str(), "user.PROBE", "x", 1, 0) != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
        paths.push_back(kerneltest::Os2Path(shm));
    }
    // The list is well formed, so a refusal must come from the file system and not from the list
    // checks.
    Bytes list = FeaList({{".CDDBCATEGORY", kRock}});
    for (const std::string& p : paths) {
        EAOP2 op{};
        op.fpFEA2List = reinterpret_cast<FEA2LIST*>(list.data());
        EXPECT_EQ(DosSetPathInfo(p.c_str(), FIL_QUERYEASIZE, &op, sizeof op, 0), ERROR_EAS_NOT_SUPPORTED)
            << p;
        FILESTATUS4 st{};
        // Reading is no error even here: the answer is the 4 bytes of an empty list, the same as
        // for a file that has no EAs.
        EXPECT_EQ(DosQueryPathInfo(p.c_str(), FIL_QUERYEASIZE, &st, sizeof st), NO_ERROR) << p;
        EXPECT_EQ(st.cbList, 4u) << p;
    }
    std::filesystem::remove(shm);
}

}  // namespace
