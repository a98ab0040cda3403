// Combo boxes through the test driver: the entry line's typed text and its
// notices, the list's selection shown in the line, and a window that takes
// in its drop-down list.
#include <thread>

#include "notices.h"

namespace {

using notices::Index;
using notices::Send;
using pmtest::ComboBoxSnapshot;

// All three items begin with '(', which lets the letter test step through them with one key. Their
// order here is the order of the list, so index 1 is the DVD writer in the steps below.
const char* const kDrives[] = {"(D:) CD-ROM drive", "(E:) DVD writer", "(F:) Disc changer"};

class ComboBoxes : public notices::ControlTest {
  protected:
    // 22 pixels of entry line and 96 of list: six items.
    HWND Combo(ULONG kind, PCSZ text = "") {
        // Window coordinates count from the bottom, so the list takes y 0 to 95 and the entry line
        // y 96 to 117. The click steps further down depend on this split.
        HWND combo = Make(WC_COMBOBOX, text, kind, 600, 150, 22 + 96);
        // LIT_END appends, which keeps an item's list index equal to its index in kDrives.
        for (const char* d : kDrives) Send(combo, LM_INSERTITEM, Index(LIT_END), MPFROMP(d));
        return combo;
    }
    // The snapshot is returned by value and does not follow later changes, so the tests ask again
    // after each act.
    ComboBoxSnapshot State(HWND combo) { return *pmtest::Control<ComboBoxSnapshot>(combo); }
    // What the program reads of the line.
    static std::string Line(HWND combo) {
        // The buffer holds 63 characters and the terminator. The longest line read here is 32
        // characters, so a text that went over the limit would show as too long instead of being
        // cut by this helper.
        char buf[64];
        WinQueryWindowText(combo, sizeof buf, buf);
        return buf;
    }
};

TEST_F(ComboBoxes, TheLineTakesTypedTextAndTellsOfEachChangeOnce) {
    HWND combo = Combo(CBS_DROPDOWN);
    // The owner reads the line when it hears of it.
    notices::gProbe = [](HWND c) { return Line(c); };
    // Eight characters more than the default limit of 32, so what fits is the first 32.
    const std::string longText(40, 'x');
    // The steps share one combo box and build on each other: backspace gives "E:" because the step
    // before left "E:\" in the line. Moving or removing a step changes what its followers start
    // from. An empty heard list means that the act must succeed without any notice.
    struct Step {
        const char* name;
        std::function<bool()> act;
        std::vector<std::string> heard;  // CBN_EFCHANGE, with the line's text then
        std::string line;
    } steps[] = {
        {"typed", [&] { return pmtest::Type(combo, "E:"); }, {"E:"}, "E:"},
        {"the same typed again", [&] { return pmtest::Type(combo, "E:"); }, {}, "E:"},
        {"a character", [&] { return pmtest::PressChar(combo, '\\'); }, {"E:\\"}, "E:\\"},
        {"backspace", [&] { return pmtest::PressKey(combo, VK_BACKSPACE); }, {"E:"}, "E:"},
        {"the program's same text", [&] { return WinSetWindowText(combo, "E:") != 0; }, {}, "E:"},
        {"the program's text",
         [&] { return WinSetWindowText(combo, "Searching...") != 0; },
         {"Searching..."},
         "Searching..."},
        {"another thread's text",
         [&] {
             // This thread waits in join() without dispatching messages, so the step passes just
             // when setting the text from another thread does not need the window's own thread to
             // answer. The notice is still collected by Heard() afterwards.
             std::thread([&] { WinSetWindowText(combo, "F:"); }).join();
             return true;
         },
         {"F:"},
         "F:"},
        {"typed beyond the limit",
         [&] { return pmtest::Type(combo, longText); },
         {longText.substr(0, 32)},
         longText.substr(0, 32)},
        {"a character at the limit",
         [&] { return pmtest::PressChar(combo, 'y'); },
         {},
         longText.substr(0, 32)},
        {"a lower limit, then typed",
         [&] {
             // Lowering the limit while the line holds 32 characters must itself tell of nothing,
             // as the step expects a single notice. The five characters typed next replace the
             // line and are cut to three: "D:\CD" becomes "D:\".
             Send(combo, EM_SETTEXTLIMIT, MPFROMSHORT(3));
             return pmtest::Type(combo, "D:\\CD");
         },
         {"D:\\"},
         "D:\\"},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(s.act()) << s.name;
        // Heard() also empties what was collected, so it is called once a step and its result is
        // kept for both checks.
        std::vector<notices::Notice> heard = Heard();
        EXPECT_EQ(Seen(heard), s.heard) << s.name;
        for (const notices::Notice& n : heard) EXPECT_EQ(n.code, CBN_EFCHANGE) << s.name;
        EXPECT_EQ(Line(combo), s.line) << s.name;
    }
    // Asking clears the changed flag: the first query reports the edits made above, the second
    // finds none since.
    EXPECT_TRUE(Send(combo, EM_QUERYCHANGED));
    EXPECT_FALSE(Send(combo, EM_QUERYCHANGED)) << "asked again";
    EXPECT_EQ(SHORT(Send(combo, LM_QUERYSELECTION, Index(LIT_FIRST))), LIT_NONE) << "typing selects nothing";
}

TEST_F(ComboBoxes, ASelectionShowsItsItemInTheLineAndTellsOfBoth) {
    HWND combo = Combo(CBS_DROPDOWN, "Searching...");
    // The probe runs while a notice is handled and records the selected index and the line
    // together. It shows that both are already up to date at the first notice of a pair:
    // CBN_LBSELECT for item 1 sees "1 (E:) DVD writer", not the old line.
    notices::gProbe = [](HWND c) {
        return std::to_string(SHORT(Send(c, LM_QUERYSELECTION, Index(LIT_FIRST)))) + " " + Line(c);
    };
    using Pairs = std::vector<std::pair<USHORT, std::string>>;
    auto codesAndSeen = [](const std::vector<notices::Notice>& v) {
        Pairs h;
        for (const notices::Notice& n : v) h.push_back({n.code, n.seen});
        return h;
    };
    // What the program does is told while its message runs (sent); what the user does is told
    // later from the queue (posted). That is why typing "G:" and then picking item 2 gives a first
    // CBN_EFCHANGE that already reads "2 (F:) Disc changer": both acts are over before the first
    // notice is dispatched.
    struct Step {
        const char* name;
        std::function<bool()> act;
        Pairs sent, posted;
    } steps[] = {
        {"the program selects",
         [&] { return Send(combo, LM_SELECTITEM, Index(1), MPFROMSHORT(TRUE)) != 0; },
         {{CBN_LBSELECT, "1 (E:) DVD writer"}, {CBN_EFCHANGE, "1 (E:) DVD writer"}},
         {}},
        {"the program selects it again",
         [&] { return Send(combo, LM_SELECTITEM, Index(1), MPFROMSHORT(TRUE)) != 0; },
         {},
         {}},
        {"the user selects another",
         [&] { return pmtest::SelectItem(combo, 2); },
         {},
         {{CBN_LBSELECT, "2 (F:) Disc changer"}, {CBN_EFCHANGE, "2 (F:) Disc changer"}}},
        {"the user selects it again",
         [&] { return pmtest::SelectItem(combo, 2); },
         {},
         {{CBN_LBSELECT, "2 (F:) Disc changer"}}},
        {"the user types, then picks it once more",
         [&] { return pmtest::Type(combo, "G:") && pmtest::SelectItem(combo, 2); },
         {},
         {{CBN_EFCHANGE, "2 (F:) Disc changer"},
          {CBN_LBSELECT, "2 (F:) Disc changer"},
          {CBN_EFCHANGE, "2 (F:) Disc changer"}}},
        {"the down key", [&] { return pmtest::PressKey(combo, VK_DOWN); }, {}, {}},
        {"the up key",
         [&] { return pmtest::PressKey(combo, VK_UP); },
         {},
         {{CBN_LBSELECT, "1 (E:) DVD writer"}, {CBN_EFCHANGE, "1 (E:) DVD writer"}}},
        {"a double click",
         [&] { return pmtest::DoubleClickItem(combo, 0); },
         {},
         {{CBN_LBSELECT, "0 (D:) CD-ROM drive"},
          {CBN_EFCHANGE, "0 (D:) CD-ROM drive"},
          {CBN_ENTER, "0 (D:) CD-ROM drive"}}},
        {"the program deselects",
         [&] { return Send(combo, LM_SELECTITEM, Index(LIT_NONE), MPFROMSHORT(FALSE)) != 0; },
         {{CBN_LBSELECT, "-1 (D:) CD-ROM drive"}},
         {}},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(s.act()) << s.name;
        // Sent() is taken before Heard(), so notices that arrived during the act are not mixed
        // with those that were still waiting.
        EXPECT_EQ(codesAndSeen(Sent()), s.sent) << s.name;
        EXPECT_EQ(codesAndSeen(Heard()), s.posted) << s.name;
    }
    EXPECT_EQ(pmtest::Info(combo).text, "(D:) CD-ROM drive") << "a deselected item's text stays in the line";
}

TEST_F(ComboBoxes, ADropDownListTakesNoTypingAndALetterSelectsTheNextItemWithIt) {
    HWND combo = Combo(CBS_DROPDOWNLIST, "Searching...");
    EXPECT_FALSE(pmtest::Type(combo, "E:"));
    EXPECT_TRUE(Heard().empty());
    // With nothing selected the first '(' finds item 0, and each further one goes on from the
    // selected item: 0, 1, 2, then 0 again. The 'x' matches no item, so the selection stays at 1
    // and nobody is told, though the key counts as taken.
    struct Step {
        char letter;
        LONG selected;
        std::vector<USHORT> heard;
    } steps[] = {
        {'(', 0, {CBN_LBSELECT, CBN_EFCHANGE}}, {'(', 1, {CBN_LBSELECT, CBN_EFCHANGE}}, {'x', 1, {}},
        {'(', 2, {CBN_LBSELECT, CBN_EFCHANGE}}, {'(', 0, {CBN_LBSELECT, CBN_EFCHANGE}},  // round the end
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(pmtest::PressChar(combo, s.letter)) << s.letter;
        EXPECT_EQ(State(combo).selected, s.selected) << s.letter;
        EXPECT_EQ(Codes(Heard()), s.heard) << s.letter;
    }
    EXPECT_EQ(Line(combo), kDrives[0]);
    EXPECT_TRUE(pmtest::PressKey(combo, VK_BACKSPACE)) << "taken, and changes nothing";
    EXPECT_EQ(Line(combo), kDrives[0]);
}

TEST_F(ComboBoxes, TheWindowTakesInItsListWhichDropsDownBelowTheLine) {
    HWND combo = Combo(CBS_DROPDOWNLIST, "Searching...");
    SWP swp{};
    WinQueryWindowPos(combo, &swp);
    EXPECT_EQ(swp.cy, 22 + 96) << "the window's height is the line's and the list's";
    ComboBoxSnapshot s = State(combo);
    EXPECT_EQ(s.entryCy, 22);
    // The 96 pixels of list hold six rows of 16.
    EXPECT_EQ(s.rows, 6);
    EXPECT_FALSE(s.listShown);
    EXPECT_EQ(s.limit, 32u);
    // Each step starts with the list open or closed as the step before left it. In Heard, id and
    // code are the control's id and its notification for WM_CONTROL, but x and y for a mouse
    // message. The click at (5, 40) arrives as (15, 50) because the combo box stands at (10, 10)
    // in its owner. The click at 96 - 1 - 16 = 79 hits the top pixel of the second row, which
    // spans y 64 to 79.
    struct Step {
        const char* name;
        std::function<bool()> act;
        bool shown;
        LONG selected;
        struct Heard {
            ULONG msg;
            USHORT id, code;  // a click: its point
        };
        std::vector<Heard> heard;
    } steps[] = {
        // Closed, the list's part of the window is not there: the click
        // reaches the owner below, in its coordinates.
        {"a click below the line, closed",
         [&] { return pmtest::ClickAt(combo, 5, 40); },
         false,
         LIT_NONE,
         {{WM_BUTTON1DOWN, 15, 50}, {WM_BUTTON1UP, 15, 50}}},
        {"a click on the line",
         [&] { return pmtest::ClickAt(combo, 5, 100); },
         true,
         LIT_NONE,
         {{WM_CONTROL, 600, CBN_SHOWLIST}}},
        {"a click on the list's second row",
         [&] { return pmtest::ClickAt(combo, 5, 96 - 1 - 16); },
         false,
         1,
         {{WM_CONTROL, 600, CBN_LBSELECT}, {WM_CONTROL, 600, CBN_EFCHANGE}}},
        {"the drop-down button",
         [&] { return pmtest::ShowComboList(combo, true); },
         true,
         1,
         {{WM_CONTROL, 600, CBN_SHOWLIST}}},
        {"Escape closes the list", [&] { return pmtest::PressKey(combo, VK_ESC); }, false, 1, {}},
        {"the program drops it down",
         [&] { return Send(combo, CBM_SHOWLIST, MPFROMSHORT(TRUE)) != 0; },
         true,
         1,
         {{WM_CONTROL, 600, CBN_SHOWLIST}}},
        {"the button again closes it", [&] { return pmtest::ShowComboList(combo, false); }, false, 1, {}},
    };
    for (const Step& st : steps) {
        EXPECT_TRUE(st.act()) << st.name;
        EXPECT_EQ(State(combo).listShown, st.shown) << st.name;
        EXPECT_EQ(Send(combo, CBM_ISLISTSHOWING), LONG(st.shown)) << st.name;
        EXPECT_EQ(State(combo).selected, st.selected) << st.name;
        std::vector<notices::Notice> heard = Heard();
        // The loop below indexes both lists by the number heard, so a difference in length has to
        // end the test here.
        ASSERT_EQ(heard.size(), st.heard.size()) << st.name;
        for (size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(heard[i].msg, st.heard[i].msg) << st.name;
            EXPECT_EQ(heard[i].id, st.heard[i].id) << st.name;
            EXPECT_EQ(heard[i].code, st.heard[i].code) << st.name;
        }
    }
    // A simple combo box shows its list always.
    HWND simple = Combo(CBS_SIMPLE);
    EXPECT_TRUE(State(simple).listShown);
    // The driver's request to close is refused and the list stays, as this kind has no closed
    // state.
    EXPECT_FALSE(pmtest::ShowComboList(simple, false));
    EXPECT_TRUE(State(simple).listShown);
}

TEST_F(ComboBoxes, ThePagesDropDownListLoadsFromItsTemplateAndTheDumpShowsIt) {
    HWND page = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kDlgLists, nullptr);
    ASSERT_NE(page, 0u);
    HWND drives = WinWindowFromID(page, 600);
    ComboBoxSnapshot s = State(drives);
    EXPECT_EQ(s.kind, CBS_DROPDOWNLIST);
    // The template gives the line its text but no items, so the test inserts the drives itself
    // before it selects one.
    EXPECT_TRUE(s.items.empty());
    EXPECT_EQ(Line(drives), "Searching...");
    SWP swp{};
    WinQueryWindowPos(drives, &swp);
    // Two pixels to a vertical dialog unit: 62 * 2 = 124. With an entry line of 22 pixels, 102 are
    // left, room for six whole rows of 16.
    EXPECT_EQ(swp.cy, 124) << "62 dialog units, the list included";
    EXPECT_EQ(State(drives).rows, 6);
    for (const char* d : kDrives) Send(drives, LM_INSERTITEM, Index(LIT_END), MPFROMP(d));
    Send(drives, LM_SELECTITEM, Index(1), MPFROMSHORT(TRUE));
    std::string tree = pmtest::Tree(page);
    EXPECT_NE(tree.find("#2 id=600 \"(E:) DVD writer\" style=0x80030004"), std::string::npos) << tree;
    EXPECT_NE(tree.find("items=3 selected=1 \"(E:) DVD writer\""), std::string::npos) << tree;
    WinDestroyWindow(page);
}

}  // namespace
