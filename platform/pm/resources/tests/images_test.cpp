// Pointers and bitmaps of the program's own table: decoding, handles,
// information headers.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "os2/errors.h"
#include "os2/pmres.h"
#include "pm/resources/registry.h"

namespace {

// Four entries put the decoded depth at 4 bits, since 1 bit holds only two colours. The first
// three decode with alpha 0xFF added, the transparent one to plain 0.
constexpr ImageColor kPalette[] = {
    {'.', 0xCCCCCC},
    {'g', 0x00A000},
    {'k', 0x000000},
    {' ', IMAGE_TRANSPARENT},
};
// 4 x 3, top row first.
constexpr const char* kCheckRows[] = {
    "...g",
    "g.g.",
    ".g.k",
};
constexpr const char* kPointerRows[] = {
    " k",
    "kk",
};
// The middle row is one character short of cx = 4, so its measured length of 3 makes Decode give
// up.
constexpr const char* kShortRow[] = {"...g", "g.g", ".g.k"};
// The 'x' has no palette entry, which is refused only once the pixel loop reaches it in the last
// row.
constexpr const char* kUnknownColour[] = {"...g", "g.g.", ".gxk"};
constexpr const char* kNullRow[] = {"...g", nullptr, ".g.k"};

// Exactly two colours, the most that still give a depth of 1 bit.
constexpr ImageColor kTwoColours[] = {{'0', 0x000000}, {'1', 0xFFFFFF}};
constexpr const char* kMono[] = {"01", "10"};

constexpr ImageTemplate kPointers[] = {
    {.id = 800, .cx = 2, .cy = 2, .xHotspot = 1, .yHotspot = 0, .palette = kPalette, .rows = kPointerRows},
};
// Ids from 1500 up are malformed and must fail in Decode; 1400 and 1401 are the sound ones.
constexpr ImageTemplate kBitmaps[] = {
    {.id = 1400, .cx = 4, .cy = 3, .palette = kPalette, .rows = kCheckRows},
    {.id = 1401, .cx = 2, .cy = 2, .palette = kTwoColours, .rows = kMono},
    {.id = 1500, .cx = 4, .cy = 3, .palette = kPalette, .rows = kShortRow},
    {.id = 1501, .cx = 4, .cy = 3, .palette = kPalette, .rows = kUnknownColour},
    {.id = 1502, .cx = 4, .cy = 3, .palette = kPalette, .rows = kNullRow},
    {.id = 1503, .cx = 4, .cy = 2, .palette = kPalette, .rows = kCheckRows},  // three rows for two
    {.id = 1504, .cx = 4, .cy = 3, .rows = kCheckRows},                       // no palette
    {.id = 1505, .cx = 0, .cy = 0, .palette = kPalette},
};

// The lists left out stay empty, which the registry accepts. It keeps the address and not a copy,
// so the table needs static storage.
constexpr Os2ResourceTable kProgram = {.pointers = kPointers, .bitmaps = kBitmaps};

class Images : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Os2RegisterProgramResources(&kProgram), NO_ERROR); }
};

TEST_F(Images, PointerKeepsColoursTransparencyAndHotspot) {
    HPOINTER hptr = WinLoadPointer(1, NULLHANDLE, 800);
    ASSERT_NE(hptr, NULLHANDLE);
    Os2Image image;
    ASSERT_TRUE(QueryPointerImage(hptr, &image));
    EXPECT_EQ(image.cx, 2u);
    EXPECT_EQ(image.cy, 2u);
    EXPECT_EQ(image.xHotspot, 1);
    EXPECT_EQ(image.yHotspot, 0);
    // Rows " k" and "kk" from the top: the blank becomes 0, and each 'k' becomes opaque black,
    // which only its alpha tells apart from the blank.
    EXPECT_EQ(image.argb, (std::vector<uint32_t>{0x00000000, 0xFF000000, 0xFF000000, 0xFF000000}));

    // A pointer is not a bitmap, and is destroyed once.
    EXPECT_FALSE(GpiDeleteBitmap(hptr));
    EXPECT_FALSE(QueryBitmapImage(hptr, &image));
    EXPECT_TRUE(WinDestroyPointer(hptr));
    // The first call erased the entry, and the handle counter moves on instead of reusing the
    // number, so the second call finds nothing.
    EXPECT_FALSE(WinDestroyPointer(hptr));
    EXPECT_FALSE(QueryPointerImage(hptr, &image));
    EXPECT_EQ(WinLoadPointer(1, NULLHANDLE, 805), NULLHANDLE);
}

TEST_F(Images, BitmapPixelsRunFromTheTopRow) {
    HBITMAP hbm = GpiLoadBitmap(0, NULLHANDLE, 1400, 0, 0);
    ASSERT_NE(hbm, NULLHANDLE);
    Os2Image image;
    ASSERT_TRUE(QueryBitmapImage(hbm, &image));
    ASSERT_EQ(image.argb.size(), 12u);
    EXPECT_EQ(image.argb[3], 0xFF00A000u);  // top right 'g'
    EXPECT_EQ(image.argb[0], 0xFFCCCCCCu);
    // Index 11 is row 2, column 3: 2 * 4 + 3.
    EXPECT_EQ(image.argb[11], 0xFF000000u);  // bottom right 'k'
    EXPECT_TRUE(GpiDeleteBitmap(hbm));
    EXPECT_FALSE(GpiDeleteBitmap(hbm));
    EXPECT_FALSE(WinDestroyPointer(hbm));
}

TEST_F(Images, MalformedPicturesGiveNoHandle) {
    // 1999 is in no table and fails at the lookup; the others are found and fail while decoding.
    for (ULONG id : {1500u, 1501u, 1502u, 1503u, 1504u, 1505u, 1999u}) {
        EXPECT_EQ(GpiLoadBitmap(0, NULLHANDLE, id, 0, 0), NULLHANDLE) << "bitmap " << id;
    }
    // Negative sizes are refused before the cast to ULONG, where -1 would become a huge width.
    EXPECT_EQ(GpiLoadBitmap(0, NULLHANDLE, 1400, -1, 3), NULLHANDLE);
    // 5000 is over the 4096 limit for a side.
    EXPECT_EQ(GpiLoadBitmap(0, NULLHANDLE, 1400, 5000, 3), NULLHANDLE);
}

TEST_F(Images, StretchedBitmapTakesTheAskedSize) {
    HBITMAP hbm = GpiLoadBitmap(0, NULLHANDLE, 1400, 8, 6);
    ASSERT_NE(hbm, NULLHANDLE);
    Os2Image image;
    ASSERT_TRUE(QueryBitmapImage(hbm, &image));
    EXPECT_EQ(image.cx, 8u);
    EXPECT_EQ(image.cy, 6u);
    // Each source pixel becomes a 2 x 2 block.
    EXPECT_EQ(image.argb[6], 0xFF00A000u);
    // Row 1, column 7 reads source row 1 * 3 / 6 = 0 and column 7 * 4 / 8 = 3, the 'g' again.
    EXPECT_EQ(image.argb[7 + 8], 0xFF00A000u);
    // Row 5, column 7 maps to source row 5 * 3 / 6 = 2 and column 3, the 'k'.
    EXPECT_EQ(image.argb[8 * 5 + 7], 0xFF000000u);
    BITMAPINFOHEADER2 header{};
    // 16 is the shortest length accepted for the newer header and just reaches cBitCount. The call
    // writes the same cbFix back, so the header can be used again below.
    header.cbFix = 16;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(hbm, &header));
    EXPECT_EQ(+header.cx, 8u);
    EXPECT_EQ(+header.cy, 6u);
    // Only one size given keeps the bitmap's own.
    HBITMAP own = GpiLoadBitmap(0, NULLHANDLE, 1400, 8, 0);
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(own, &header));
    EXPECT_EQ(+header.cx, 4u);
    GpiDeleteBitmap(own);
    GpiDeleteBitmap(hbm);
}

// The header is filled up to the caller's cbFix and not a byte further.
TEST_F(Images, InfoHeaderFillsExactlyCbFixBytes) {
    HBITMAP check = GpiLoadBitmap(0, NULLHANDLE, 1400, 0, 0);
    HBITMAP mono = GpiLoadBitmap(0, NULLHANDLE, 1401, 0, 0);
    ASSERT_NE(check, NULLHANDLE);
    ASSERT_NE(mono, NULLHANDLE);

    struct Case {
        HBITMAP hbm;
        ULONG cbFix;
        BOOL ok;
        USHORT bitCount;
    };
    // 12 selects the old header with 16-bit sizes; 8 is too short and 65 one byte too long. 0x1234
    // lies below the first handle ever given out, so it names no bitmap.
    const Case cases[] = {
        {check, 16, TRUE, 4}, {check, 64, TRUE, 4}, {check, 40, TRUE, 4},  {mono, 16, TRUE, 1},
        {check, 12, TRUE, 4}, {check, 8, FALSE, 0}, {check, 65, FALSE, 0}, {0x1234, 16, FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cbFix " + std::to_string(c.cbFix));
        unsigned char raw[80];
        // The pattern marks untouched bytes, and 80 bytes leave a margin behind the longest
        // header.
        std::memset(raw, 0xAB, sizeof raw);
        std::memcpy(raw, &c.cbFix, sizeof c.cbFix);
        auto* header = reinterpret_cast<BITMAPINFOHEADER2*>(raw);
        ASSERT_EQ(GpiQueryBitmapInfoHeader(c.hbm, header), c.ok);
        // After a refusal only the cbFix stored above may differ from the pattern.
        const size_t filled = c.ok ? c.cbFix : sizeof(ULONG);
        for (size_t i = filled; i < sizeof raw; ++i) ASSERT_EQ(raw[i], 0xAB) << "byte " << i;
        if (!c.ok) continue;
        if (c.cbFix == 12) {
            BITMAPINFOHEADER old;
            std::memcpy(&old, raw, sizeof old);
            EXPECT_EQ(+old.cx, 4);
            EXPECT_EQ(+old.cy, 3);
            EXPECT_EQ(+old.cPlanes, 1);
            EXPECT_EQ(+old.cBitCount, c.bitCount);
            continue;
        }
        BITMAPINFOHEADER2 full;
        std::memcpy(&full, raw, sizeof full);
        EXPECT_EQ(+full.cPlanes, 1);
        EXPECT_EQ(+full.cBitCount, c.bitCount);
        EXPECT_EQ(+full.cx, c.hbm == mono ? 2u : 4u);
        EXPECT_EQ(+full.cy, c.hbm == mono ? 2u : 3u);
        // Shorter records end before cbImage, and the copy holds 0xAB pattern bytes there. Only
        // the 4-bit bitmap is queried with such lengths, so one expected size will do.
        if (c.cbFix >= 24) {
            EXPECT_EQ(+full.ulCompression, BCA_UNCOMP);
            EXPECT_EQ(+full.cbImage, 4u * 3u);  // 4 pixels of 4 bits padded to 4 bytes, 3 rows
        }
    }
    EXPECT_FALSE(GpiQueryBitmapInfoHeader(check, nullptr));
    GpiDeleteBitmap(check);
    GpiDeleteBitmap(mono);
}

TEST_F(Images, HandlesFromManyThreadsAreDistinct) {
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    // Sized before the threads start, so each appends to its own inner vector and no lock is
    // needed.
    std::vector<std::vector<LHANDLE>> loaded(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Pointers and bitmaps alternate because both draw handles from one counter, so
                // they must be distinct across kinds too.
                loaded[t].push_back(i % 2 ? WinLoadPointer(1, NULLHANDLE, 800)
                                          : GpiLoadBitmap(0, NULLHANDLE, 1400, 0, 0));
            }
        });
    }
    // The lists may be read only after every thread has finished.
    for (std::thread& thread : threads) thread.join();
    std::set<LHANDLE> all;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            const LHANDLE handle = loaded[t][i];
            ASSERT_NE(handle, NULLHANDLE);
            EXPECT_TRUE(all.insert(handle).second);
            // Nothing is destroyed until all 1600 loads are done, so the handles were all live
            // together. The parity of i picks the call that matches the kind loaded.
            EXPECT_TRUE(i % 2 ? WinDestroyPointer(handle) : GpiDeleteBitmap(handle));
        }
    }
}

}  // namespace
