// The ASPI read path against the driver stand-in's router, and the
// name=value text functions.
#include <cstring>
#include <string>
#include <vector>

#include "cdutils_fixture.h"

using namespace cdutest;
namespace cd = os2::cdrom;

namespace {

// Both drives use one image, but the second is configured without a disc, so the same call can be
// compared on unit 0, which can read, and unit 1, which cannot.
TEST_F(CduTest, AspiReadsInquiresAndTestsUnits) {
    std::string cue = MakeDisc(Disc({Pattern(300)}));
    ASSERT_EQ(cd::ConfigureDrives("image:" + cue + ";image:" + cue + "?nodisc"), "");
    ASSERT_TRUE(cd::SetInquiry('E', "VEND", "SOME DRIVE", "1.2"));
    EXPECT_EQ(_CduAspiPresent(), 1u);
    ASSERT_EQ(_CduAspiOpen(), 1u);
    EXPECT_NE(CduState.aspiRouter, 0u);
    EXPECT_NE(CduState.aspiBuffer, nullptr);

    BYTE inquiry[CDU_INQUIRY_SIZE] = {};
    ASSERT_EQ(_CduAspiInquiry(0, 0, 0, inquiry), 1u);
    // The inquiry data holds fixed-width texts padded with blanks and without a terminator, so the
    // strings are built with explicit lengths: vendor at bytes 8 to 15, product at 16 to 31.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry) + 8, 8), "VEND    ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry) + 16, 16), "SOME DRIVE      ");

    // Logical block 0 is absolute frame 150, the start of track 1.
    std::vector<BYTE> got(3 * CDU_RAW_SECTOR), want(CDU_RAW_SECTOR);
    // Block 10 is therefore absolute frame 160, and the three frames compared are 160 to 162.
    ASSERT_EQ(_CduAspiReadCdda(0, 0, 0, 10, 3, got.data()), 1u);
    for (ULONG i = 0; i < 3; ++i) {
        discwriter::PatternFrame(1, 160 + i, want.data());
        EXPECT_EQ(std::memcmp(got.data() + i * CDU_RAW_SECTOR, want.data(), CDU_RAW_SECTOR), 0)
            << "block " << 10 + i;
    }
    std::vector<BYTE> big(28 * CDU_RAW_SECTOR, 0xAA);
    EXPECT_EQ(_CduAspiReadCdda(0, 0, 0, 0, 28, big.data()), 0u) << "more than the transfer buffer holds";
    EXPECT_EQ(_CduAspiReadCdda(0, 0, 0, 0, 0, big.data()), 0u);
    // Checked after both refusals: neither the oversized count nor the count of 0 may touch the
    // caller's buffer.
    EXPECT_EQ(big[0], 0xAA);
    EXPECT_EQ(_CduAspiReadCdda(0, 1, 0, 0, 1, big.data()), 0u) << "a unit without a disc";

    EXPECT_EQ(_CduAspiTestUnitReady(0, 0, 0), 1u);
    EXPECT_EQ(_CduAspiTestUnitReady(0, 1, 0), 1u) << "not ready completes with an error";
    // The return values run the other way here: 0 is success, 2 answers an adapter number that
    // does not exist, and 1 means the router is closed.
    EXPECT_EQ(_CduAspiHostAdapterInquiry(0), 0u);
    EXPECT_EQ(_CduAspiHostAdapterInquiry(1), 2u);

    EXPECT_EQ(_CduAspiClose(), NO_ERROR);
    EXPECT_EQ(CduState.aspiRouter, 0u);
    EXPECT_EQ(CduState.aspiBuffer, nullptr);
    // With the router closed every request is refused.
    EXPECT_EQ(_CduAspiHostAdapterInquiry(0), 1u);
}

struct ValueCase {
    const char* text;
    const char* name;
    ULONG size;
    const char* value;
};

TEST(CduQueryStr, GetValueFindsWholeNamesOnly) {
    const ValueCase cases[] = {
        {"a=1&b=22&c=", "b", 16, "22"},    {"a=1&b=22&c=", "c", 16, ""}, {"a=1&b=22&c=", "x", 16, ""},
        {"ab=1&b=2", "b", 16, "2"},        {"bb=3", "b", 16, ""},        {"b", "b", 16, ""},
        {"a=1&b=22222&c=3", "b", 3, "22"},  // cut at the buffer
        {"a=1&b=22222&c=3", "b", 1, ""},
    };
    for (const ValueCase& c : cases) {
        // Four guard bytes follow the size passed in. With size 3, "22222" becomes "22" and a
        // terminator, and bytes 3 to 6 must still be '#'.
        std::vector<char> value(c.size + 4, '#');
        char* end = _CduQueryStrGetValue(c.text, c.name, value.data(), c.size);
        EXPECT_STREQ(value.data(), c.value) << c.text << " / " << c.name;
        // The result points at the terminator, so for a name that is not found it equals the start
        // of the buffer.
        EXPECT_EQ(end, value.data() + std::strlen(c.value));
        for (size_t i = c.size; i < value.size(); ++i) EXPECT_EQ(value[i], '#') << "written past the buffer";
    }
}

TEST(CduQueryStr, UpperNamesLeavesValues) {
    // A name ends at its first '=', so in "a=b=c&d" the text "b=c" is a value and stays, while "d"
    // is a name even without a value.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"name=value&x=y", "NAME=value&X=y"}, {"", ""}, {"a=b=c&d", "A=b=c&D"}, {"&x=q&", "&X=q&"}};
    for (const auto& c : cases) {
        // The function changes the text in place, so it needs a writable copy of the literal.
        std::string text = c.in;
        EXPECT_STREQ(_CduQueryStrUpperNames(text.data()), c.out);
    }
}

}  // namespace
