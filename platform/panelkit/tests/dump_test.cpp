// A dialog template holding one window of each class of the library loads,
// and the window-tree dump shows each one's state.
#include <string>

#include "fixture.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"

namespace {

class Dump : public PanelkitTest {};

TEST_F(Dump, ADialogOfEachClassShowsEachStateInTheTree) {
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, kDlgEachClass, nullptr);
    ASSERT_NE(dlg, 0u);
    HWND bar = WinWindowFromID(dlg, 1500);
    ToolbarItemDesc item{TBI_APPEND, 0, TBIF_CONTROL, 30, 30, 506};
    ToolbarControlDesc ctl{WC_WINBUTTON, "#5000\t", 0x80000041, 0, 0};
    WinSendMsg(bar, TBM_ADDITEM, &item, &ctl);
    WinSendMsg(WinWindowFromID(dlg, kIdProgress), PBM_SETPERCENT, MPFROMLONG(64), nullptr);
    std::string tree = pmtest::Tree(dlg);
    for (const char* line : {
             "WC_TOOLBAR id=1500 \"Ripwell Tools\"",
             "items=1",
             "PanelkitToolbarArea id=65529",  // the item area, holding the item window
             "WC_WINBUTTON id=506",
             "bitmaps=5000",
             "WC_STATUS id=428 \"Ready\"",
             "fore=0x000000 back=0xcccccc",
             "bitmaps=5003,5103",
             "WC_PROGRESSBAR id=6000",
             "percent=64",
         })
        EXPECT_NE(tree.find(line), std::string::npos) << line << "\n" << tree;
    auto s = pmtest::Control<pmtest::ToolbarSnapshot>(bar);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->separatorGap, 15);  // the template's creation data
    EXPECT_EQ(s->tooltipDelay, 500u);
    WinDestroyWindow(dlg);
}

}  // namespace
