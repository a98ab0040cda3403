// The program's pictures: each one the program loads is there, its rows
// have the size it declares and use only its palette's keys, it has at most
// 16 colours, and the platform decodes it.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <set>
#include <string>

#include "os2/errors.h"
#include "os2/pmres.h"
#include "os2/pmwin.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"

namespace {

constexpr ULONG kFace = 0xCCCCCC;  // the background the marks of the drive information are drawn on

const ImageTemplate* Find(std::span<const ImageTemplate> list, ULONG id) {
    for (const ImageTemplate& i : list) {
        if (i.id == id) return &i;
    }
    return nullptr;
}

ULONG ColourAt(const ImageTemplate& image, int x, int y) {
    for (const ImageColor& c : image.palette) {
        if (c.key == image.rows[size_t(y)][x]) return c.rgb;
    }
    return IMAGE_TRANSPARENT;
}

TEST(Images, RowsMatchTheirSizeAndPalette) {
    const Os2ResourceTable* table = ResProgramResources();
    for (std::span<const ImageTemplate> list : {table->pointers, table->bitmaps}) {
        std::set<ULONG> ids;
        for (const ImageTemplate& image : list) {
            SCOPED_TRACE("picture " + std::to_string(image.id));
            EXPECT_TRUE(ids.insert(image.id).second) << "id used twice";
            EXPECT_LE(image.palette.size(), 16u);
            std::set<char> keys;
            for (const ImageColor& c : image.palette) EXPECT_TRUE(keys.insert(c.key).second) << c.key;
            ASSERT_EQ(image.rows.size(), image.cy);
            for (size_t y = 0; y < image.rows.size(); ++y) {
                ASSERT_NE(image.rows[y], nullptr);
                ASSERT_EQ(std::strlen(image.rows[y]), image.cx) << "row " << y;
                for (const char* p = image.rows[y]; *p; ++p)
                    EXPECT_TRUE(keys.contains(*p)) << "row " << y << " key '" << *p << "'";
            }
            EXPECT_LT(image.xHotspot, image.cx);
            EXPECT_LT(image.yHotspot, image.cy);
        }
    }
}

TEST(Images, MarksOfTheDriveInformationAreTwentyPixelsOnGrey) {
    for (ULONG id : {IDB_CHECK, IDB_CROSS, IDB_UNKNOWN}) {
        const ImageTemplate* image = Find(ResProgramResources()->bitmaps, id);
        ASSERT_NE(image, nullptr) << id;
        EXPECT_EQ(image->cx, 20) << id;
        EXPECT_EQ(image->cy, 20) << id;
        for (auto [x, y] : std::initializer_list<std::pair<int, int>>{{0, 0}, {19, 0}, {0, 19}, {19, 19}})
            EXPECT_EQ(ColourAt(*image, x, y), kFace) << id << " at " << x << "," << y;
    }
}

class ImageLoad : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(ResRegisterProgramResources(), NO_ERROR); }
};

TEST_F(ImageLoad, EveryPictureTheProgramLoadsDecodes) {
    // The track pointers, and the icon of the main frame.
    for (ULONG id : std::initializer_list<ULONG>{IDP_AUDIO_TRACK, IDP_DATA_TRACK, IDR_MAIN}) {
        HPOINTER pointer = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, id);
        EXPECT_NE(pointer, NULLHANDLE) << id;
        EXPECT_TRUE(WinDestroyPointer(pointer)) << id;
    }
    // The drive information's marks, the program's picture and the
    // toolbar's buttons ("#5000\t" and so on), in 16 colours.
    for (ULONG id : {IDB_CHECK, IDB_CROSS, IDB_UNKNOWN, IDB_PROGRAM, IDB_TOOL_RESCAN, IDB_TOOL_WRITE,
                     IDB_TOOL_CDDB, IDB_TOOL_SETTINGS, IDB_TOOL_SETTINGS_PRESSED}) {
        HBITMAP bitmap = GpiLoadBitmap(NULLHANDLE, NULLHANDLE, id, 0, 0);
        ASSERT_NE(bitmap, NULLHANDLE) << id;
        BITMAPINFOHEADER2 info{};
        info.cbFix = sizeof info;
        ASSERT_TRUE(GpiQueryBitmapInfoHeader(bitmap, &info));
        EXPECT_EQ(info.cBitCount, 4) << id;
        EXPECT_TRUE(GpiDeleteBitmap(bitmap)) << id;
    }
}

}  // namespace
