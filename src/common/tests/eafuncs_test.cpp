/*
 * Checks the reading and writing of text attributes on a real file. The fixture creates the file,
 * keeps it open for writing through file_ and skips the tests where the file system has no user
 * attributes. Tests store values either with EaWriteAscii or, for types and damage that function
 * would not produce, as raw bytes: Words builds the value, MakeFea2List wraps it and SetRaw stores
 * it. Reads go through the path, not the handle, and check the return code together with the
 * buffer or the length.
 */
#include "common/eafuncs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "os2/dosfile.h"
#include "support/testdir.h"

namespace {

constexpr char kCategory[] = ".CDDBCATEGORY";

// Builds a one-attribute FEA2LIST with raw value bytes, as a foreign tool
// (or a damaged file) might have stored them.
std::vector<BYTE> MakeFea2List(const std::string& name, const std::vector<BYTE>& value) {
    // Layout: the 4-byte list size, an 8-byte entry header, the name with its NUL, then the value.
    // For the 13-character category name and an 8-byte value that is 4 + 8 + 13 + 1 + 8 = 34
    // bytes. The vector starts zeroed, so the next-entry offset is 0, which marks the last entry,
    // and the flag byte is 0.
    std::vector<BYTE> list(4 + 8 + name.size() + 1 + value.size());
    ULONG cbList = static_cast<ULONG>(list.size());
    std::memcpy(list.data(), &cbList, 4);
    // Within the entry the name length is the byte at offset 5 and the value length the word at
    // offset 6. The name length leaves out the NUL, though the NUL is stored.
    list[4 + 5] = static_cast<BYTE>(name.size());
    USHORT cbValue = static_cast<USHORT>(value.size());
    std::memcpy(&list[4 + 6], &cbValue, 2);
    std::memcpy(&list[4 + 8], name.c_str(), name.size() + 1);
    if (!value.empty()) std::memcpy(&list[4 + 8 + name.size() + 1], value.data(), value.size());
    return list;
}

// Writes each word low byte first, then the tail without a NUL: {type, 4} with "jazz" makes 2 + 2
// + 4 = 8 bytes.
std::vector<BYTE> Words(std::initializer_list<USHORT> words, const std::string& tail = "") {
    std::vector<BYTE> v;
    for (USHORT w : words) {
        v.push_back(static_cast<BYTE>(w & 0xFF));
        v.push_back(static_cast<BYTE>(w >> 8));
    }
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}

class EaTest : public ::testing::Test {
  protected:
    // The entry file has to exist before DosOpen, whose flags open an existing file but do not
    // create one.
    void SetUp() override {
        dir_ = rwtest::FreshTestDir("common");
        std::ofstream(dir_ / "entry") << "# xmcd\n";
        path_ = rwtest::Os2PathOf(dir_ / "entry");
        ULONG action = 0;
        ASSERT_EQ(DosOpen(path_.c_str(), &file_, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr),
                  0u);
        // The probe finds out whether attributes can be stored here at all. It is removed again
        // below, because FileWithoutAttributesGivesEmptyText needs a file that has none.
        APIRET rc = EaWriteAscii(file_, "PROBE", "x");
        if (rc == ERROR_EAS_NOT_SUPPORTED) GTEST_SKIP() << "no user extended attributes under " << dir_;
        ASSERT_EQ(rc, 0u);
        ASSERT_EQ(EaWriteAscii(file_, "PROBE", ""), 0u);
    }
    void TearDown() override {
        // TearDown also runs after a skip or a failed SetUp, so the handle may still be 0.
        if (file_) DosClose(file_);
    }
    // Stores the value as given, past the checks of EaWriteAscii. A failed ASSERT here ends just
    // this helper; the calling test goes on.
    void SetRaw(const std::string& name, const std::vector<BYTE>& value) {
        auto list = MakeFea2List(name, value);
        EAOP2 op{};
        op.fpFEA2List = reinterpret_cast<FEA2LIST*>(list.data());
        ASSERT_EQ(DosSetFileInfo(file_, FIL_QUERYEASIZE, &op, sizeof op), 0u);
    }

    std::filesystem::path dir_;
    std::string path_;
    HFILE file_ = 0;
};

TEST_F(EaTest, WrittenTextReadsBackWithItsSize) {
    ASSERT_EQ(EaWriteAscii(file_, kCategory, "country"), 0u);

    // len goes in as the buffer size and comes back as the size needed, so it has to be set again
    // before each read.
    ULONG len = 0;
    EXPECT_EQ(EaReadAscii(path_.c_str(), kCategory, nullptr, &len), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(len, 8u);  // seven characters and the NUL

    char buf[24];
    len = 7;  // one short
    EXPECT_EQ(EaReadAscii(path_.c_str(), kCategory, buf, &len), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(len, 8u);
    EXPECT_STREQ(buf, "");  // cleared, nothing copied

    // The fill shows that a successful read also clears the bytes behind the text, up to the size
    // passed in.
    std::memset(buf, 'Z', sizeof buf);
    len = sizeof buf;
    EXPECT_EQ(EaReadAscii(path_.c_str(), kCategory, buf, &len), 0u);
    EXPECT_EQ(len, 8u);
    EXPECT_STREQ(buf, "country");
    for (size_t i = 8; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0) << i;

    len = 8;  // exactly enough
    EXPECT_EQ(EaReadAscii(path_.c_str(), kCategory, buf, &len), 0u);
    EXPECT_STREQ(buf, "country");
}

TEST_F(EaTest, EmptyTextRemovesTheAttribute) {
    ASSERT_EQ(EaWriteAscii(file_, kCategory, "rock"), 0u);
    // The second attribute keeps the file from having none at all, a case that reads as success
    // with an empty text instead of ERROR_INVALID_EA_NAME.
    ASSERT_EQ(EaWriteAscii(file_, "OTHER", "kept"), 0u);
    ASSERT_EQ(EaWriteAscii(file_, kCategory, ""), 0u);
    char buf[24];
    ULONG len = sizeof buf;
    EXPECT_EQ(EaReadAscii(path_.c_str(), kCategory, buf, &len), ERROR_INVALID_EA_NAME);
    len = sizeof buf;
    EXPECT_EQ(EaReadAscii(path_.c_str(), "OTHER", buf, &len), 0u);
    EXPECT_STREQ(buf, "kept");
}

TEST_F(EaTest, FileWithoutAttributesGivesEmptyText) {
    char buf[24];
    std::memset(buf, 'Z', sizeof buf);
    ULONG len = sizeof buf;
    EXPECT_EQ(EaReadAscii(path_.c_str(), kCategory, buf, &len), 0u);
    EXPECT_EQ(len, 0u);
    EXPECT_STREQ(buf, "");
}

TEST_F(EaTest, ValueTypesAndDamagedValues) {
    // A plain value is type, length, data. A multi-valued one is EAT_MVMT, code page, entry count,
    // then type, length and data for each entry. The "blues" row announces two entries but holds
    // one, so it passes only if reading stops after the first.
    struct {
        const char* what;
        std::vector<BYTE> value;
        APIRET rc;
        const char* text;
    } cases[] = {
        {"ascii", Words({EAT_ASCII, 4}, "jazz"), 0, "jazz"},
        {"binary", Words({EAT_BINARY, 4}, "jazz"), ERROR_INVALID_DATA, ""},
        {"empty ascii", Words({EAT_ASCII, 0}), ERROR_INVALID_EA_NAME, ""},
        {"multi-valued, first entry ascii", Words({EAT_MVMT, 0, 2, EAT_ASCII, 5}, "blues"), 0, "blues"},
        {"multi-valued, first entry binary", Words({EAT_MVMT, 0, 1, EAT_BINARY, 2}, "ab"), ERROR_INVALID_DATA,
         ""},
        {"multi-valued, no entries", Words({EAT_MVMT, 0, 0}), ERROR_INVALID_EA_NAME, ""},
        // lengths that reach past the attribute's own value
        {"length past the value", Words({EAT_ASCII, 200}, "jazz"), ERROR_INVALID_DATA, ""},
        {"value shorter than its header", Words({EAT_ASCII}), ERROR_INVALID_DATA, ""},
        {"multi-valued header cut short", Words({EAT_MVMT, 0}), ERROR_INVALID_DATA, ""},
        {"multi-valued entry past the value", Words({EAT_MVMT, 0, 1, EAT_ASCII, 90}, "ab"),
         ERROR_INVALID_DATA, ""},
    };
    // All rows use the same file and name, so each SetRaw replaces the value of the row before.
    for (auto& c : cases) {
        SetRaw(kCategory, c.value);
        char buf[24];
        ULONG len = sizeof buf;
        EXPECT_EQ(EaReadAscii(path_.c_str(), kCategory, buf, &len), c.rc) << c.what;
        EXPECT_STREQ(buf, c.text) << c.what;
    }
}

TEST_F(EaTest, OtherAttributesButNotTheOneAsked) {
    ASSERT_EQ(EaWriteAscii(file_, "OTHER", "kept"), 0u);
    char buf[24];
    ULONG len = sizeof buf;
    EXPECT_EQ(EaReadAscii(path_.c_str(), kCategory, buf, &len), ERROR_INVALID_EA_NAME);
}

TEST_F(EaTest, BadArgumentsAndMissingFile) {
    char buf[8];
    ULONG len = sizeof buf;
    EXPECT_EQ(EaReadAscii(nullptr, kCategory, buf, &len), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(EaReadAscii(path_.c_str(), nullptr, buf, &len), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(EaReadAscii(path_.c_str(), "", buf, &len), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(EaReadAscii(path_.c_str(), kCategory, buf, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(EaWriteAscii(0, kCategory, "x"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(EaWriteAscii(file_, "", "x"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(EaWriteAscii(file_, nullptr, "x"), ERROR_INVALID_PARAMETER);
    // A null text is an error, unlike the empty text, which deletes the attribute.
    EXPECT_EQ(EaWriteAscii(file_, kCategory, nullptr), ERROR_INVALID_PARAMETER);

    std::string missing = rwtest::Os2PathOf(dir_ / "missing");
    len = sizeof buf;
    APIRET rc = EaReadAscii(missing.c_str(), kCategory, buf, &len);
    // Either code is accepted for a missing file.
    EXPECT_TRUE(rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) << rc;
}

}  // namespace
