// A dialog template holding one window of each class of the library loads,
// and the window-tree dump shows each one's state.
#include <string>

#include "fixture.h"
#include "os2/pmcnr.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"

namespace {

class Dump : public PanelkitTest {};

TEST_F(Dump, ADialogOfEachClassShowsEachStateInTheTree) {
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, kDlgEachClass, nullptr);
    ASSERT_NE(dlg, 0u);
    HWND bar = WinWindowFromID(dlg, 1500);
    // The first field is the position, the last the id. The item's window takes that id, so the
    // tree must show a WC_WINBUTTON with id=506.
    ToolbarItemDesc item{TBI_APPEND, 0, TBIF_CONTROL, 30, 30, 506};
    ToolbarControlDesc ctl{WC_WINBUTTON, "#5000\t", 0x80000041, 0, 0};
    WinSendMsg(bar, TBM_ADDITEM, &item, &ctl);
    WinSendMsg(WinWindowFromID(dlg, kIdProgress), PBM_SETPERCENT, MPFROMLONG(64), nullptr);
    std::string tree = pmtest::Tree(dlg);
    // The strings are looked for in the whole tree, one by one, so neither their order nor the
    // nesting of the windows is checked. "bitmaps=5000" comes from the item added above,
    // "bitmaps=5003,5103" from button 505 of the template.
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
    // The typed snapshot reads values that the strings above leave out.
    auto s = pmtest::Control<pmtest::ToolbarSnapshot>(bar);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->separatorGap, 15);  // the template's creation data
    EXPECT_EQ(s->tooltipDelay, 500u);
    WinDestroyWindow(dlg);
}

// The window-tree dump of a dialog with every class, each given some state
// the way the program's own code gives it, shows each state.
TEST_F(Dump, ADialogOfEveryControlShowsEachStateInTheTree) {
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, nullptr, NULLHANDLE, kDlgEveryControl, nullptr);
    ASSERT_NE(dlg, 0u);
    WinSendDlgItemMsg(dlg, 21, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    // Radio buttons 22 and 23 form one group, so checking 23 must leave 22 at checked=0.
    WinSendDlgItemMsg(dlg, 23, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    // LIT_END appends, so in both lists "Blues" gets index 0 and "Rock" index 1. The selections
    // below rely on that.
    for (const char* genre : {"Blues", "Rock"}) {
        WinSendDlgItemMsg(dlg, 40, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(genre));
        WinSendDlgItemMsg(dlg, 41, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(genre));
    }
    WinSendDlgItemMsg(dlg, 40, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    WinSendDlgItemMsg(dlg, 41, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    // The upper limit goes first in this message, which gives 1900..2100. The limits are set
    // before the value so that 1999 falls within them.
    WinSendDlgItemMsg(dlg, 42, SPBM_SETLIMITS, MPFROMLONG(2100), MPFROMLONG(1900));
    WinSendDlgItemMsg(dlg, 42, SPBM_SETCURRENTVALUE, MPFROMLONG(1999), nullptr);

    HWND cnr = WinWindowFromID(dlg, 50);
    CNRINFO info{};
    info.cb = sizeof info;
    info.flWindowAttr = CV_DETAIL;
    // CMA_FLWINDOWATTR makes the container take the view attribute alone, so the zeroed rest of
    // the record changes nothing.
    WinSendMsg(cnr, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
    // A record has to come from the container itself before it can be inserted. The call asks for
    // no extra bytes and one record.
    auto* rec =
        static_cast<RECORDCORE*>(PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(0), MPFROMLONG(1))));
    ASSERT_NE(rec, nullptr);
    char title[] = "Track 1";
    // The record points at the local array, which stays in scope until the dialog is destroyed at
    // the end of the test.
    rec->pszIcon = rec->pszText = rec->pszName = title;
    // CMA_END is a number passed in the place of a record pointer and means after the last record.
    // The null parent puts the record at the top level.
    RECORDINSERT ins{sizeof ins, reinterpret_cast<PRECORDCORE>(CMA_END), nullptr, TRUE, CMA_TOP, 1};
    WinSendMsg(cnr, CM_INSERTRECORD, rec, &ins);

    HWND book = WinWindowFromID(dlg, 60);
    // The id returned here names the page in later messages, and zero means that none was
    // inserted. No window is attached to the page, hence "no-window" in the expected state.
    ULONG page = LONGFROMMR(
        WinSendMsg(book, BKM_INSERTPAGE, nullptr, MPFROM2SHORT(BKA_MAJOR | BKA_AUTOPAGESIZE, BKA_LAST)));
    ASSERT_NE(page, 0u);
    WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(page), MPFROMP("General"));

    WinSendMsg(WinWindowFromID(dlg, kIdProgress), PBM_SETPERCENT, MPFROMLONG(30), nullptr);
    std::string tree = pmtest::Tree(dlg);
    // Each window's line ends in its state.
    const struct {
        // Holds the id together with the window's text, so a lookup checks both. For the spin
        // button that is the value set above, "1999".
        const char* window;
        const char* state;
    } kLines[] = {
        {"id=10 \"Label:\"", "visible enabled text left"},
        {"id=11 \"Group\"", "visible enabled groupbox"},
        {"id=12 \"#5000\"", "visible enabled bitmap handle="},
        {"id=20 \"~Push\"", "visible enabled checked=0"},
        {"id=21 \"~Check\"", "visible enabled checked=1"},
        {"id=22 \"~One\"", "visible enabled checked=0"},
        {"id=23 \"~Two\"", "visible enabled checked=1"},
        {"id=30 \"%a - %t\"", "visible enabled limit=32"},
        {"id=31 \"line one\\nline two\"", "visible enabled limit=none lines=2 readonly"},
        {"id=40 \"\"", "visible enabled items=2 selected=1 \"Rock\""},
        {"id=41 \"Blues\"", "visible enabled items=2 selected=0 \"Blues\""},
        {"id=42 \"1999\"", "visible enabled value=1999 limits=1900..2100 shows \"1999\" master"},
        {"id=50 \"\"", "visible enabled detail columns=0 records=1"},
        {"id=60 \"\"", "visible enabled pages=1 top=1 \"General\" no-window"},
        {"WC_TOOLBAR id=1500 \"Tools\"", "visible enabled items=0"},
        {"WC_STATUS id=428 \"Ready\"", "visible enabled fore=0x000000 back=0xcccccc"},
        {"WC_WINBUTTON id=505", "visible enabled bitmaps=5003,5103"},
        {"WC_PROGRESSBAR id=6000", "visible enabled percent=30"},
    };
    for (const auto& want : kLines) {
        size_t at = tree.find(want.window);
        // Without the window's line there is nothing to compare, so this ends the test, while a
        // wrong state below lets the loop go on.
        ASSERT_NE(at, std::string::npos) << want.window << "\n" << tree;
        // Cuts from the match to the end of the line, so a state cannot be matched in another
        // window's line. This needs a line break in a text to be dumped as a backslash and n, as
        // the entry for 31 expects.
        std::string line = tree.substr(at, tree.find('\n', at) - at);
        EXPECT_NE(line.find(want.state), std::string::npos) << line;
    }
    WinDestroyWindow(dlg);
}

}  // namespace
