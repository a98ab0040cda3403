/*
 * Tests the window helpers against real windows: each test creates its own, calls the helper and
 * reads the position or style back from the window manager. The fixture supplies the message queue
 * and the desktop's size, from which the expected desktop positions are computed.
 */
#include "common/uifuncs.h"

#include <gtest/gtest.h>

#include "os2/pmwin.h"

namespace {

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        ASSERT_NE(hmq_, 0u);
        ASSERT_TRUE(WinQueryWindowPos(HWND_DESKTOP, &desk_));
    }
    void TearDown() override {
        // The window goes before the queue it was created on, and takes its child along.
        if (parent_) WinDestroyWindow(parent_);
        WinDestroyMsgQueue(hmq_);
    }
    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HWND parent_ = 0;
    SWP desk_{};
};

// The child rows must stay ahead of the last one, which resizes the parent they are measured
// against. Its odd size, 401 by 301, brings out the rounding: a child 402 wide gives -1 / 2, which
// is 0.
TEST_F(UiTest, CentresOnDesktopAndParent) {
    parent_ =
        WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", 0, 5, 5, 401, 301, 0, HWND_TOP, 1, nullptr, nullptr);
    HWND child = WinCreateWindow(parent_, WC_STATIC, "", 0, 0, 0, 100, 50, 0, HWND_TOP, 2, nullptr, nullptr);
    struct {
        HWND hwnd;
        BOOL onDesktop;
        LONG cx, cy;
        LONG x, y;
    } cases[] = {
        {child, FALSE, 100, 50, 150, 125},  // (401 - 100) / 2, fraction dropped
        {child, FALSE, 402, 302, 0, 0},     // -0.5 toward zero
        {child, FALSE, 405, 305, -2, -2},
        {parent_, TRUE, 401, 301, (desk_.cx - 401) / 2, (desk_.cy - 301) / 2},
        // larger than the desktop: a negative position
        {parent_, TRUE, desk_.cx + 100, desk_.cy + 60, -50, -30},
    };
    for (auto& c : cases) {
        // Starting from 7, 7 makes sure that an expected position, 0, 0 included, comes from the
        // centring call.
        WinSetWindowPos(c.hwnd, NULLHANDLE, 7, 7, c.cx, c.cy, SWP_MOVE | SWP_SIZE);
        EXPECT_TRUE(c.onDesktop ? UiCenterOnDesktop(c.hwnd) : UiCenterOnParent(c.hwnd));
        SWP swp{};
        WinQueryWindowPos(c.hwnd, &swp);
        EXPECT_EQ(swp.x, c.x) << c.cx;
        EXPECT_EQ(swp.y, c.y) << c.cx;
        EXPECT_EQ(swp.cx, c.cx);  // the size stays
    }
}

TEST_F(UiTest, HiddenStyleBitOnly) {
    parent_ = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", WS_VISIBLE | 0x1234, 0, 0, 10, 10, 0, HWND_TOP, 1,
                              nullptr, nullptr);
    UiSetHiddenStyle(parent_, TRUE);
    // The mask keeps just the bits the test set, so style bits added elsewhere do not matter.
    EXPECT_EQ(WinQueryWindowULong(parent_, QWL_STYLE) & (WS_VISIBLE | 0x1234), 0x1234u);
    UiSetHiddenStyle(parent_, FALSE);
    EXPECT_EQ(WinQueryWindowULong(parent_, QWL_STYLE) & (WS_VISIBLE | 0x1234), WS_VISIBLE | 0x1234u);
}

TEST_F(UiTest, PreferredFontIsAmongTheInstalledFaces) {
    // the platform's default list of faces holds "WarpSans"
    EXPECT_GT(UiHasPreferredFont(), 0);
}

}  // namespace
