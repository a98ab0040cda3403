// The bitmap button through the test driver: the pictures its text names
// from the program's resources, the one command a click gives, and the
// text buttons of the program's dialogs.
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "os2/pmgpi.h"
#include "os2/pmres.h"
#include "os2/pmstdctl.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"

namespace {

class WinButton : public PanelkitTest {
  protected:
    void SetUp() override {
        PanelkitTest::SetUp();
        owner = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 0, 0, 400, 300, 0, HWND_TOP, 1,
                                nullptr, nullptr);
        ASSERT_NE(owner, 0u);
    }
    void TearDown() override {
        WinDestroyWindow(owner);
        PanelkitTest::TearDown();
    }
    HWND Make(const char* text, ULONG id = 506, ULONG style = 0x80000041) {
        return WinCreateWindow(owner, WC_WINBUTTON, text, style, 10, 10, 30, 30, owner, HWND_TOP, id, nullptr,
                               nullptr);
    }
    pmtest::WinButtonSnapshot Look(HWND b) { return pmtest::Control<pmtest::WinButtonSnapshot>(b).value(); }
    // The width of the picture behind a handle (each test bitmap has its own).
    static LONG WidthOf(ULONG hbm) {
        BITMAPINFOHEADER2 h{};
        h.cbFix = 16;
        return GpiQueryBitmapInfoHeader(hbm, &h) ? LONG(h.cx) : -1;
    }
    std::vector<Heard> Commands() {
        Pump();
        std::vector<Heard> out;
        for (const Heard& h : HeardBy(owner))
            if (h.msg == WM_COMMAND) out.push_back(h);
        return out;
    }
    HWND owner = 0;
};

TEST_F(WinButton, ShowsThePicturesItsTextNames) {
    struct Case {
        const char* text;
        std::vector<ULONG> ids;
        std::vector<LONG> widths;  // of the loaded pictures; -1: none loaded
        std::string label;
    } cases[] = {
        {"#5000\t", {5000}, {3}, ""},
        {"#5003#5103\t", {5003, 5103}, {6, 7}, ""},  // normal, pressed
        {"#5001\tWrite", {5001}, {4}, "Write"},
        {"#5002", {5002}, {5}, ""},
        {"~OK", {}, {}, "~OK"},
        {"WAV", {}, {}, "WAV"},
        {"#abc", {}, {}, "#abc"},
        {"#4711\t", {4711}, {-1}, ""},                    // the program has no such bitmap
        {"#5000#5001#5002\t", {5000, 5001}, {3, 4}, ""},  // two pictures at most
        {"#99999999999\t", {0}, {-1}, ""},                // no resource id
        {"", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HWND b = Make(c.text);
        ASSERT_NE(b, 0u);
        pmtest::WinButtonSnapshot s = Look(b);
        EXPECT_EQ(s.bitmaps, c.ids);
        ASSERT_EQ(s.handles.size(), c.ids.size());
        for (size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(WidthOf(s.handles[i]), c.widths[i]) << i;
        EXPECT_EQ(s.label, c.label);
        WinDestroyWindow(b);
        // Its pictures went with it.
        for (ULONG h : s.handles) EXPECT_EQ(WidthOf(h), -1);
    }
}

TEST_F(WinButton, TakesNewPicturesWithANewText) {
    HWND b = Make("#5003#5103\t");
    std::vector<ULONG> before = Look(b).handles;
    ASSERT_TRUE(WinSetWindowText(b, "#5001\t"));
    EXPECT_EQ(Look(b).bitmaps, (std::vector<ULONG>{5001}));
    EXPECT_EQ(WidthOf(Look(b).handles.at(0)), 4);
    for (ULONG h : before) EXPECT_EQ(WidthOf(h), -1);  // the old ones are freed
    ASSERT_TRUE(WinSetWindowText(b, "MP3"));
    EXPECT_TRUE(Look(b).bitmaps.empty());
    EXPECT_EQ(Look(b).label, "MP3");

    // Set from another thread, the text is there at once and its pictures
    // once the button's own thread has run.
    std::thread([&] { EXPECT_TRUE(WinSetWindowText(b, "#5002\t")); }).join();
    EXPECT_EQ(pmtest::Text(b), "#5002\t");
    Pump();
    EXPECT_EQ(Look(b).bitmaps, (std::vector<ULONG>{5002}));
    EXPECT_EQ(WidthOf(Look(b).handles.at(0)), 5);
    EXPECT_NE(pmtest::Tree(owner).find("bitmaps=5002"), std::string::npos);
}

TEST_F(WinButton, OneCommandPerClickOrSpaceToItsOwner) {
    HWND b = Make("#5000\t", 506);
    ASSERT_TRUE(pmtest::Click(b));
    ASSERT_TRUE(pmtest::PressChar(b, ' '));
    std::vector<Heard> heard = Commands();
    ASSERT_EQ(heard.size(), 2u);
    for (const Heard& h : heard) {
        EXPECT_EQ(h.mp1, 506u);
        EXPECT_EQ(h.mp2, ULONG(CMDSRC_PUSHBUTTON) | (1u << 16));
    }
    EXPECT_FALSE(Look(b).hilite);  // a click leaves it up
    WinSendMsg(b, BM_SETHILITE, MPFROMSHORT(TRUE), nullptr);
    EXPECT_TRUE(Look(b).hilite);
    // Disabled, it takes nothing.
    WinEnableWindow(b, FALSE);
    EXPECT_FALSE(pmtest::Click(b));
    EXPECT_TRUE(Commands().size() == 2u);
}

// The text buttons of the program's dialogs end them with their ids.
TEST_F(WinButton, EndsTheProgramsDialogs) {
    struct Case {
        ULONG dialog;
        ULONG button;
        const char* text;
    } cases[] = {
        {kDlgWriting, DID_CANCEL, "~Cancel"},
        {kDlgInfo, DID_OK, "~OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        std::thread user([&] {
            HWND dlg = pmtest::WaitForWindow(
                [&](const pmtest::WindowInfo& i) { return i.dialog && i.visible && i.id == c.dialog; });
            ASSERT_NE(dlg, 0u);
            HWND b = WinWindowFromID(dlg, c.button);
            EXPECT_EQ(pmtest::Text(b), c.text);
            EXPECT_EQ(Look(b).label, c.text);
            EXPECT_TRUE(Look(b).bitmaps.empty());
            EXPECT_TRUE(pmtest::Click(b));
        });
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, owner, nullptr, NULLHANDLE, c.dialog, nullptr), c.button);
        user.join();
    }
}

}  // namespace
