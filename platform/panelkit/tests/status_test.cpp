// The status line through the test driver: its text, set on its own
// thread or posted from a worker (also while a modal window runs), and its
// colours.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"

namespace {

constexpr ULONG kLineStyle = 0x8000000F;

// A report as a worker makes it: the record and its text in one heap block,
// which stays the sender's.
struct Report {
    WNDPARAMS params;
    char text[64];
};
// Posted with this second parameter, the block is freed by FreeingProc.
const MPARAM kFreeAfter = MPFROMLONG(1);

Report* NewReport(const char* text) {
    auto* r = static_cast<Report*>(std::calloc(1, sizeof(Report)));
    std::strncpy(r->text, text, sizeof r->text - 1);
    r->params.fsStatus = WPM_TEXT;
    r->params.cchText = ULONG(std::strlen(r->text) + 1);
    r->params.pszText = r->text;
    return r;
}

// As reporting subclasses the line: a block goes as soon as the line's own
// procedure has returned, so what the line shows must be its own copy. It
// keeps what the line showed then.
PFNWP gLineProc = nullptr;
std::vector<std::string> gTaken;
MRESULT FreeingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    MRESULT r = gLineProc(hwnd, msg, mp1, mp2);
    if (msg == WM_SETWINDOWPARAMS && mp2 == kFreeAfter) {
        auto* report = static_cast<Report*>(mp1);
        std::memset(report, 'x', sizeof *report);
        std::free(report);
        char shown[128] = "";
        WinQueryWindowText(hwnd, sizeof shown, shown);
        gTaken.emplace_back(shown);
    }
    return r;
}

class Status : public PanelkitTest {
  protected:
    void SetUp() override {
        PanelkitTest::SetUp();
        gTaken.clear();
        client = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "", WS_VISIBLE, 0, 0, 550, 420, 0, HWND_TOP, 1,
                                 nullptr, nullptr);
        ASSERT_NE(client, 0u);
        line = WinCreateWindow(client, WC_STATUS, "", kLineStyle, 8, 0, 524, 22, client, HWND_TOP, 428,
                               nullptr, nullptr);
        ASSERT_NE(line, 0u);
        gLineProc = WinSubclassWindow(line, FreeingProc);
    }
    void TearDown() override {
        WinDestroyWindow(client);
        PanelkitTest::TearDown();
    }
    pmtest::StatusSnapshot Look() { return pmtest::Control<pmtest::StatusSnapshot>(line).value(); }
    HWND client = 0, line = 0;
};

TEST_F(Status, TakesItsTextFromTheProgramAndFromWorkers) {
    ASSERT_TRUE(WinSetWindowText(line, "Error CDU001: No CD disk in drive"));
    EXPECT_EQ(pmtest::Text(line), "Error CDU001: No CD disk in drive");

    // Two workers, one report after the other each: every text is shown in
    // its turn and each block is freed once.
    std::thread([&] {
        EXPECT_TRUE(
            WinPostMsg(line, WM_SETWINDOWPARAMS, &NewReport("Can not open C:\\x.wav")->params, kFreeAfter));
        EXPECT_TRUE(WinPostMsg(line, WM_SETWINDOWPARAMS, &NewReport("Error 42")->params, kFreeAfter));
    }).join();
    std::thread([&] {
        EXPECT_TRUE(WinPostMsg(line, WM_SETWINDOWPARAMS, &NewReport("Connected")->params, kFreeAfter));
    }).join();
    EXPECT_EQ(pmtest::Text(line), "Error CDU001: No CD disk in drive");  // not before its thread takes them
    Pump();
    EXPECT_EQ(gTaken, (std::vector<std::string>{"Can not open C:\\x.wav", "Error 42", "Connected"}));
    EXPECT_EQ(pmtest::Text(line), "Connected");

    // The record says how much of its text there is.
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    struct Case {
        const char* name;
        WNDPARAMS params;
        std::string shown;
    } cases[] = {
        {"a text with its NUL counted",
         {WPM_TEXT, 6, const_cast<char*>("Ready"), 0, nullptr, 0, nullptr},
         "Ready"},
        {"a count shorter than the text",
         {WPM_TEXT, 3, const_cast<char*>("Ready"), 0, nullptr, 0, nullptr},
         "Rea"},
        {"a text without its NUL", {WPM_TEXT, 4, unterminated, 0, nullptr, 0, nullptr}, "abcd"},
        {"no text", {WPM_TEXT, 0, nullptr, 0, nullptr, 0, nullptr}, ""},
        {"not the text", {WPM_CTLDATA, 5, const_cast<char*>("other"), 0, nullptr, 0, nullptr}, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinSendMsg(line, WM_SETWINDOWPARAMS, &c.params, nullptr);
        EXPECT_EQ(pmtest::Text(line), c.shown);
    }
}

TEST_F(Status, ShowsAWorkersTextWhileAModalWindowRuns) {
    std::thread user([&] {
        HWND box = pmtest::WaitForMessageBox("Writing track");
        ASSERT_NE(box, 0u);
        // The client is disabled behind the box; its status line still
        // takes what a worker posts, in the box's own loop.
        EXPECT_FALSE(WinIsWindowEnabled(client));
        EXPECT_TRUE(
            WinPostMsg(line, WM_SETWINDOWPARAMS, &NewReport("Error writing track 3")->params, kFreeAfter));
        EXPECT_TRUE(pmtest::WaitForText(line, "Error writing track 3"));
        EXPECT_TRUE(pmtest::AnswerMessageBox(box, MBID_OK));
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, client, "File exists", "Writing track", 0, MB_OK), ULONG(MBID_OK));
    user.join();
    EXPECT_EQ(gTaken, (std::vector<std::string>{"Error writing track 3"}));
    EXPECT_TRUE(WinIsWindowEnabled(client));
}

TEST_F(Status, ShowsTheColoursItsPresentationParametersGive) {
    auto set = [](HWND h, ULONG id, LONG value) { return WinSetPresParam(h, id, sizeof value, &value); };
    struct Step {
        const char* name;
        std::function<bool()> act;
        ULONG fore, back;
    } steps[] = {
        {"as a dialog's text", [] { return true; }, 0x000000, 0xCCCCCC},
        {"a result code in red", [&] { return set(line, PP_FOREGROUNDCOLOR, 0xFF0000); }, 0xFF0000, 0xCCCCCC},
        {"the client's background", [&] { return set(client, PP_BACKGROUNDCOLOR, 0x00FF00); }, 0xFF0000,
         0x00FF00},
        // The system colour the program passes where RGB is expected.
        {"the dialog background as a system colour",
         [&] { return set(line, PP_BACKGROUNDCOLOR, SYSCLR_DIALOGBACKGROUND); }, 0xFF0000, 0xCCCCCC},
        {"black again, from the timer", [&] { return set(line, PP_FOREGROUNDCOLOR, 0); }, 0x000000, 0xCCCCCC},
        {"an index colour",
         [&] {
             WinRemovePresParam(line, PP_FOREGROUNDCOLOR);
             return set(line, PP_FOREGROUNDCOLORINDEX, CLR_BLUE);
         },
         0x0000FF, 0xCCCCCC},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(s.act());
        EXPECT_EQ(Look().foreground, s.fore);
        EXPECT_EQ(Look().background, s.back);
        EXPECT_FALSE(Look().sizeGrip);
    }
    EXPECT_NE(pmtest::Tree(client).find("fore=0x0000ff back=0xcccccc"), std::string::npos);

    // The corner box beside the line.
    HWND corner = WinCreateWindow(client, WC_STATUS, "", 0x80000800, 538, 0, 12, 12, client, HWND_TOP, 429,
                                  nullptr, nullptr);
    EXPECT_TRUE(pmtest::Control<pmtest::StatusSnapshot>(corner)->sizeGrip);
}

}  // namespace
