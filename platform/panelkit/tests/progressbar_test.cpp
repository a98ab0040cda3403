// The progress bar through the test driver: the percentage it is given,
// sent by the writing dialog's procedure or posted from the writer, while
// the dialog runs modally.
#include <string>
#include <thread>

#include "fixture.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"

namespace {

// What the writer posts to its dialog: the sectors done so far, in percent.
constexpr ULONG kProgress = WM_USER + 1;

MRESULT WritingProc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == kProgress) {
        WinSendDlgItemMsg(dlg, kIdProgress, PBM_SETPERCENT, mp1, nullptr);
        return nullptr;
    }
    return WinDefDlgProc(dlg, msg, mp1, mp2);
}

class ProgressBar : public PanelkitTest {};

TEST_F(ProgressBar, ShowsThePercentageItIsGiven) {
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, kDlgWriting, nullptr);
    ASSERT_NE(dlg, 0u);
    HWND bar = WinWindowFromID(dlg, kIdProgress);
    struct Case {
        LONG sent;
        ULONG shown;
    } cases[] = {
        {37, 37}, {0, 0}, {100, 100}, {101, 100},  // a count past its total shows a full bar
        {-5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(bar, PBM_SETPERCENT, MPFROMLONG(ULONG(c.sent)), nullptr)));
        auto s = pmtest::Control<pmtest::ProgressBarSnapshot>(bar);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->percent, c.shown);
        EXPECT_TRUE(s->showsText);  // the writing dialog's style
    }
    WinSendMsg(bar, PBM_SETPERCENT, MPFROMLONG(42), nullptr);
    EXPECT_NE(pmtest::Tree(dlg).find("percent=42"), std::string::npos);
    WinDestroyWindow(dlg);
}

TEST_F(ProgressBar, FollowsTheWriterWhileItsDialogRuns) {
    std::thread user([&] {
        HWND dlg = pmtest::WaitForWindow(
            [](const pmtest::WindowInfo& i) { return i.dialog && i.visible && i.id == kDlgWriting; });
        ASSERT_NE(dlg, 0u);
        HWND bar = WinWindowFromID(dlg, kIdProgress);
        auto shows = [&](ULONG percent) {
            return pmtest::WaitUntil([&] {
                auto s = pmtest::Control<pmtest::ProgressBarSnapshot>(bar);
                return s && s->percent == percent;
            });
        };
        // From a thread of its own, as the writer: through the dialog, and
        // straight to the bar.
        std::thread([&] {
            for (ULONG p : {10u, 50u, 75u}) EXPECT_TRUE(WinPostMsg(dlg, kProgress, MPFROMLONG(p), nullptr));
        }).join();
        EXPECT_TRUE(shows(75));
        std::thread([&] { EXPECT_TRUE(WinPostMsg(bar, PBM_SETPERCENT, MPFROMLONG(100), nullptr)); }).join();
        EXPECT_TRUE(shows(100));
        EXPECT_TRUE(pmtest::ClickId(dlg, DID_CANCEL));
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WritingProc, NULLHANDLE, kDlgWriting, nullptr),
              ULONG(DID_CANCEL));
    user.join();
}

}  // namespace
