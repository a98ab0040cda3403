#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/status.h"
#include "common/textcache.h"
#include "kernel/clock.h"
#include "os2/pmwin.h"
#include "panelkit/panelkit.h"
#include "resources/program_resources.h"

namespace {

// The texts the stand-in status line was handed through WM_SETWINDOWPARAMS,
// copied while the posted record was still the sender's.
std::vector<std::string> g_taken;
ULONG g_ticks = 0;

// Takes text and colours as "WC_STATUS" does: text by WinSetWindowText or
// WM_SETWINDOWPARAMS, colours as presentation parameters.
MRESULT StandInStatusProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_SETWINDOWPARAMS) {
        auto* params = static_cast<WNDPARAMS*>(mp1);
        if (params && (params->fsStatus & WPM_TEXT)) g_taken.emplace_back(params->pszText, params->cchText - 1);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The main window's client as far as reporting needs it: each tick of
// its 30-second timer empties the status line in black.
MRESULT StandInClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_TIMER) {
        ++g_ticks;
        StatusSetColoredText(STATUS_COLOR_BLACK, "%s", "");
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class StatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_taken.clear();
        g_ticks = 0;
        os2::kernel::ClockUseVirtual(0);
        setenv("LANG", "C", 1);
        ASSERT_EQ(ResRegisterProgramResources(), 0u);
        if (TextCacheInstance == nullptr) TextCacheInstance = MsgTableCreate();
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        ASSERT_NE(hmq_, 0u);
        ASSERT_TRUE(WinRegisterClass(hab_, "RwStandInClient", StandInClientProc, 0, 0));
        ASSERT_TRUE(WinRegisterClass(hab_, WC_STATUS, StandInStatusProc, 0, 0));
        client_ = WinCreateWindow(HWND_DESKTOP, "RwStandInClient", "", WS_VISIBLE, 0, 0, 550, 420, 0, HWND_TOP, 1,
                                  nullptr, nullptr);
        ASSERT_NE(client_, 0u);
        status_ = WinCreateWindow(client_, WC_STATUS, "", 0x8000000F, 0, 0, 500, 20, client_, HWND_TOP, 428,
                                  nullptr, nullptr);
        ASSERT_NE(status_, 0u);
        StatusSetWindow(status_);
        WinStartTimer(hab_, client_, STATUS_CLEAR_TIMER_ID, STATUS_CLEAR_TIMER_MS);
    }
    void TearDown() override {
        WinDestroyWindow(client_);
        StatusLineWindow = 0;
        WinDestroyMsgQueue(hmq_);
        os2::kernel::ClockUseReal();
    }
    // Dispatches what is queued and due, as the PM thread's loop would.
    void Pump() {
        QMSG q;
        while (WinPeekMsg(hab_, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab_, &q);
    }
    void Advance(int64_t ms) {
        os2::kernel::ClockAdvanceMs(ms);
        Pump();
    }
    std::string Text() {
        char buf[600] = "";
        WinQueryWindowText(status_, sizeof buf, buf);
        return buf;
    }
    ULONG Colour() {
        ULONG id = 0;
        ULONG rgb = 0x123456;
        if (WinQueryPresParam(status_, PP_FOREGROUNDCOLOR, 0, &id, sizeof rgb, &rgb, QPF_NOINHERIT) == 0) return 0;
        return rgb;
    }
    static void OnWorker(void (*fn)()) {
        std::thread(fn).join();
    }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HWND client_ = 0;
    HWND status_ = 0;
};

TEST_F(StatusTest, WorkerTextStaysThirtySecondsAfterTheLastReport) {
    Advance(20000);  // the periodic timer is due in 10 s
    OnWorker([] {
        EXPECT_TRUE(StatusReportError("Can not open %s", "C:\\x.wav"));
        EXPECT_TRUE(StatusReportError("Error %d", 42));
    });
    Pump();
    ASSERT_EQ(g_taken, (std::vector<std::string>{"Can not open C:\\x.wav", "Error 42"}));
    EXPECT_EQ(Text(), "Error 42");
    Advance(29999);
    EXPECT_EQ(g_ticks, 0u);
    EXPECT_EQ(Text(), "Error 42");
    Advance(1);
    EXPECT_EQ(g_ticks, 1u);
    EXPECT_EQ(Text(), "");
}

TEST_F(StatusTest, LongReportIsCutAt511) {
    OnWorker([] { StatusReportError("%s", std::string(600, 'a').c_str()); });
    Pump();
    ASSERT_EQ(g_taken.size(), 1u);
    EXPECT_EQ(g_taken[0], std::string(511, 'a'));
}

TEST_F(StatusTest, ReportsQueuedForADestroyedLineAreFreed) {
    OnWorker([] {
        StatusReportError("one");
        StatusReportError("two");
    });
    // destroyed before the PM thread took the texts: nothing may leak
    WinDestroyWindow(status_);
    Pump();
    EXPECT_TRUE(g_taken.empty());
    // later reports find no window; their blocks go at once
    OnWorker([] { EXPECT_FALSE(StatusReportError("three")); });
}

TEST_F(StatusTest, ResultCodesRedOnThePmThreadPostedFromAWorker) {
    StatusShowMessage(0, FALSE);
    EXPECT_EQ(Text(), "");
    StatusShowMessage(301, FALSE);
    EXPECT_EQ(Text(), "Error CDU001: No CD disk in drive");
    EXPECT_EQ(Colour(), STATUS_COLOR_RED);

    OnWorker([] { StatusShowMessage(303, TRUE); });
    EXPECT_EQ(Text(), "Error CDU001: No CD disk in drive");  // not before the PM thread takes it
    Pump();
    EXPECT_EQ(Text(), "Error CDU003: Invalid track");
    EXPECT_EQ(Colour(), STATUS_COLOR_RED);  // a posted text keeps the colour

    Advance(30000);  // the result code's text lasts until the next tick
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Colour(), STATUS_COLOR_BLACK);
}

TEST_F(StatusTest, CodesWithoutTextShowNull) {
    for (ULONG id : {307u, 315u}) {
        StatusSetColoredText(STATUS_COLOR_BLACK, "%s", "");
        StatusShowMessage(id, FALSE);
        EXPECT_EQ(Text(), "<null>") << id;
    }
}

TEST_F(StatusTest, ColouredTextTakesNoOutsideFormat) {
    // a text from outside is an argument; its conversions are shown as they are
    StatusSetColoredText(STATUS_COLOR_RED, "HTTP Error: %s", "100%s %n done");
    EXPECT_EQ(Text(), "HTTP Error: 100%s %n done");
}

}  // namespace
