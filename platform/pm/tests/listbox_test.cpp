// List boxes through the test driver: the list messages and their answers,
// the notifications of the program's and the user's selections, and the
// chooser of inexact matches answered on its own thread.
#include <atomic>
#include <cstring>
#include <thread>

#include "notices.h"
#include "pm/pminput.h"

namespace {

using notices::Index;
using notices::Send;
using pmtest::ListBoxSnapshot;

// Eight items with indexes 0 to 7, so index 8 is the first one that is not there. The expected
// positions in the tests below depend on this order and on the first letters: two items begin with
// C (1 and 2), one with G (6) and none with Z.
const char* const kGenres[] = {"Blues", "Classic Rock", "Country", "Dance",
                               "Disco", "Funk",         "Grunge",  "Hip-Hop"};

// The helpers give their lists the id kIdMatchList, which the tests also expect in the
// notifications. Indexes and selections pass through 16-bit message values, so an answer that can
// be LIT_NONE or LIT_ERROR is cast to SHORT to get its sign back before it is compared.
class ListBoxes : public notices::ControlTest {
  protected:
    // The default height of 48 shows three rows of 16. The expected top indexes follow from that:
    // with item 7 of eight as the last row, the top is 5.
    HWND List(ULONG style = 0, LONG cy = 48) {
        HWND list = Make(WC_LISTBOX, "", style, kIdMatchList, 100, cy);
        return list;
    }
    // LIT_END keeps the array's order, so each item's index in an empty list equals its index in
    // kGenres.
    void Fill(HWND list) {
        for (const char* g : kGenres) Send(list, LM_INSERTITEM, Index(LIT_END), MPFROMP(g));
    }
    // Takes the items from the driver's snapshot instead of the list messages, so that what the
    // messages did is checked by another way in.
    std::vector<std::string> Items(HWND list) { return pmtest::Control<ListBoxSnapshot>(list)->items; }
    // Gives the one selected item of a single-selection list, the lowest one of a
    // multiple-selection list, or LIT_NONE.
    LONG Selection(HWND list) { return SHORT(Send(list, LM_QUERYSELECTION, Index(LIT_FIRST))); }
};

// The index in each answer is the item's place at the moment of its insertion, and later inserts
// may move it. In the ascending case "rock" goes in at 0, "Blues" before it at 0, "country"
// between them at 1 and "Acid" in front at 0.
TEST_F(ListBoxes, ItemsGoInAtTheEndSortedOrAtAnIndex) {
    struct Insert {
        LONG where;
        const char* text;
        LONG index;  // what LM_INSERTITEM gives
    };
    // An explicit index may be from 0 up to the item count. With four items, 4 appends; with one
    // item, 2 is refused, as is -5, and the list stays as it was.
    struct Case {
        const char* name;
        std::vector<Insert> inserts;
        std::vector<std::string> items;
    } cases[] = {
        {"at the end", {{LIT_END, "b", 0}, {LIT_END, "a", 1}, {LIT_END, "c", 2}}, {"b", "a", "c"}},
        {"ascending, case ignored",
         {{LIT_SORTASCENDING, "rock", 0},
          {LIT_SORTASCENDING, "Blues", 0},
          {LIT_SORTASCENDING, "country", 1},
          {LIT_SORTASCENDING, "Acid", 0}},
         {"Acid", "Blues", "country", "rock"}},
        {"descending",
         {{LIT_SORTDESCENDING, "b", 0}, {LIT_SORTDESCENDING, "c", 0}, {LIT_SORTDESCENDING, "a", 2}},
         {"c", "b", "a"}},
        {"equal texts in the order they came",
         {{LIT_SORTASCENDING, "Rock", 0}, {LIT_SORTASCENDING, "rock", 1}, {LIT_SORTASCENDING, "ROCK", 2}},
         {"Rock", "rock", "ROCK"}},
        {"at an index",
         {{LIT_END, "a", 0}, {LIT_END, "c", 1}, {1, "b", 1}, {0, "first", 0}, {4, "last", 4}},
         {"first", "a", "b", "c", "last"}},
        {"outside the list", {{LIT_END, "a", 0}, {2, "x", LIT_ERROR}, {-5, "y", LIT_ERROR}}, {"a"}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty list. It is destroyed at the end of the pass, so two
        // lists with the same id never exist together.
        HWND list = List();
        for (const Insert& i : c.inserts)
            EXPECT_EQ(SHORT(Send(list, LM_INSERTITEM, Index(i.where), MPFROMP(i.text))), i.index)
                << c.name << ": " << i.text;
        EXPECT_EQ(Items(list), c.items) << c.name;
        EXPECT_EQ(Send(list, LM_QUERYITEMCOUNT), LONG(c.items.size())) << c.name;
        WinDestroyWindow(list);
    }
    // Looked at once after all the cases, so a notification from any insert, including the refused
    // ones, would show here.
    EXPECT_TRUE(Heard().empty()) << "inserting tells nobody";
}

TEST_F(ListBoxes, TextsAreReadCutToTheBufferAndTheSelectionFollowsItsItem) {
    HWND list = List();
    Fill(list);
    EXPECT_EQ(Send(list, LM_QUERYITEMTEXTLENGTH, Index(1)), 12);
    EXPECT_EQ(SHORT(Send(list, LM_QUERYITEMTEXTLENGTH, Index(8))), LIT_ERROR);
    char buf[8];
    // The filler makes a missing NUL visible: without one, the comparison with "Cla" would run on
    // into the x characters.
    std::memset(buf, 'x', sizeof buf);
    // The first short is the item and the second the buffer size, NUL included. Size 4 therefore
    // gives three characters of "Classic Rock", and the answer counts them without the NUL.
    EXPECT_EQ(Send(list, LM_QUERYITEMTEXT, MPFROM2SHORT(1, 4), MPFROMP(buf)), 3);
    EXPECT_STREQ(buf, "Cla") << "three characters and the NUL";
    std::strcpy(buf, "kept");
    EXPECT_EQ(Send(list, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(LIT_NONE), 8), MPFROMP(buf)), 0);
    EXPECT_STREQ(buf, "kept") << "no item: the buffer stays as it was";
    EXPECT_EQ(Send(list, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof buf), MPFROMP(buf)), 5);
    EXPECT_STREQ(buf, "Blues");

    // The selected item keeps its selection while others come and go.
    EXPECT_EQ(Selection(list), LIT_NONE);
    // "Dance" is selected at 3. Inserting "Acid" in front moves it to 4, and deleting "Acid"
    // brings it back to 3, so the selection belongs to the item and not to the index.
    Send(list, LM_SELECTITEM, Index(3), MPFROMSHORT(TRUE));
    Send(list, LM_INSERTITEM, Index(0), MPFROMP("Acid"));
    EXPECT_EQ(Selection(list), 4);
    EXPECT_EQ(Send(list, LM_DELETEITEM, Index(0)), 8) << "the items left";
    EXPECT_EQ(Selection(list), 3);
    EXPECT_TRUE(Send(list, LM_SETITEMTEXT, Index(3), MPFROMP("Dance Hall")));
    // Setting the text changes neither the selection nor the position. With three rows, top 1
    // shows items 1 to 3, which has the selected item in the last row.
    EXPECT_EQ(pmtest::Info(list).state, "items=8 selected=3 \"Dance Hall\" top=1")
        << "the item selected is shown, three at a time";
    Send(list, LM_DELETEITEM, Index(3));
    EXPECT_EQ(Selection(list), LIT_NONE) << "the selected item is gone";
    EXPECT_TRUE(Send(list, LM_DELETEALL));
    EXPECT_EQ(Send(list, LM_QUERYITEMCOUNT), 0);
    // An empty list has no top item, so the answer is LIT_NONE and not 0.
    EXPECT_EQ(SHORT(Send(list, LM_QUERYTOPINDEX)), LIT_NONE);
}

// LIT_FIRST begins with item 0; any other start begins with the item after it and goes round the
// end. The prefix "cl" from 1 therefore finds "classic" at 4, and from 4 it goes on through 0 to
// "Classic Rock" at 1. With five items, start 9 is an error, which is a different answer from
// finding nothing.
TEST_F(ListBoxes, SearchingFollowsItsFlagsFromTheItemAfterTheStart) {
    HWND list = List();
    for (const char* g : {"Blues", "Classic Rock", "Country", "Dance", "classic"})
        Send(list, LM_INSERTITEM, Index(LIT_END), MPFROMP(g));
    struct Case {
        USHORT flags;
        LONG start;
        const char* text;
        LONG found;
    } cases[] = {
        {0, LIT_FIRST, "country", 2},  // the whole item, case ignored
        {LSS_CASESENSITIVE, LIT_FIRST, "country", LIT_NONE},
        {0, LIT_FIRST, "Count", LIT_NONE},
        {LSS_PREFIX, LIT_FIRST, "cl", 1},
        {LSS_PREFIX, 1, "cl", 4},
        {LSS_PREFIX, 4, "cl", 1},  // round the end
        {LSS_PREFIX | LSS_CASESENSITIVE, LIT_FIRST, "cl", 4},
        {LSS_SUBSTRING, LIT_FIRST, "ROCK", 1},
        {LSS_SUBSTRING, LIT_FIRST, "jazz", LIT_NONE},
        {LSS_SUBSTRING, 9, "a", LIT_ERROR},  // no such start
    };
    for (const Case& c : cases)
        EXPECT_EQ(SHORT(Send(list, LM_SEARCHSTRING, MPFROM2SHORT(c.flags, USHORT(SHORT(c.start))),
                             MPFROMP(c.text))),
                  c.found)
            << c.text << " flags " << c.flags << " from " << c.start;
}

// A selection by the program notifies the owner while LM_SELECTITEM is still running, and only
// when the selection changes. One by the user posts the notification, even when the item was
// selected already. The steps run on one list and build on each other: "again" means something
// only after the step before it.
TEST_F(ListBoxes, TheProgramsSelectionNotifiesAsTheUsersDoesSentOrPosted) {
    HWND list = List();
    Fill(list);
    // The owner reads the selection when it hears of it.
    notices::gProbe = [](HWND l) {
        // Runs when the owner is notified, so the text it returns shows that the new selection is
        // already in place by then. A cleared selection reads as "-1".
        return std::to_string(SHORT(Send(l, LM_QUERYSELECTION, Index(LIT_FIRST))));
    };
    struct Step {
        const char* name;
        std::function<bool()> act;
        std::vector<std::string> sent;    // heard before anything was dispatched: the selection then
        std::vector<std::string> posted;  // heard once the queue was dispatched
    } steps[] = {
        {"the program selects",
         [&] { return Send(list, LM_SELECTITEM, Index(0), MPFROMSHORT(TRUE)) != 0; },
         {"0"},
         {}},
        {"the program selects it again",
         [&] { return Send(list, LM_SELECTITEM, Index(0), MPFROMSHORT(TRUE)) != 0; },
         {},
         {}},
        {"the program selects another",
         [&] { return Send(list, LM_SELECTITEM, Index(2), MPFROMSHORT(TRUE)) != 0; },
         {"2"},
         {}},
        {"no such item", [&] { return Send(list, LM_SELECTITEM, Index(8), MPFROMSHORT(TRUE)) == 0; }, {}, {}},
        {"the program deselects all",
         [&] { return Send(list, LM_SELECTITEM, Index(LIT_NONE), MPFROMSHORT(FALSE)) != 0; },
         {"-1"},
         {}},
        {"the user selects", [&] { return pmtest::SelectItem(list, 5); }, {}, {"5"}},
        {"the user selects it again", [&] { return pmtest::SelectItem(list, 5); }, {}, {"5"}},
        {"the user on another thread (taken when this thread looks at its queue)",
         [&] {
             // The thread only queues the action and ends. It must not wait for the result: this
             // thread sits in join and takes no input until Heard() dispatches the queue.
             bool queued = false;
             std::thread([&] { queued = bool(os2::pm::input::SelectItem(list, 6)); }).join();
             return queued;
         },
         {},
         {"6"}},
        {"the user on an item that is not there", [&] { return !pmtest::SelectItem(list, 8); }, {}, {}},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(s.act()) << s.name;
        // Sent() has to come before Heard(). Heard() dispatches the queue, and after that sent and
        // posted notifications could not be told apart.
        std::vector<notices::Notice> sent = Sent();
        EXPECT_EQ(Seen(sent), s.sent) << s.name;
        std::vector<notices::Notice> posted = Heard();
        EXPECT_EQ(Seen(posted), s.posted) << s.name;
        for (const notices::Notice& n : sent) EXPECT_EQ(n.code, LN_SELECT) << s.name;
        for (const notices::Notice& n : posted) {
            EXPECT_EQ(n.code, LN_SELECT) << s.name;
            EXPECT_EQ(n.id, kIdMatchList) << s.name;
            EXPECT_EQ(n.from, list) << s.name;
        }
    }
}

// The list scrolls only as far as needed to show the selected item. Page down from 0 selects 3 and
// needs top 1; "g" selects 6 and needs top 4; "c" goes round the end to 1, which is above the top,
// so the top becomes 1. A key that leaves the selection where it was notifies nobody, and
// scrolling leaves the selection alone. Each step starts from the state the one before it left.
TEST_F(ListBoxes, KeysClicksAndScrollingMoveTheSelectionAndWhatIsShown) {
    HWND list = List(0, 48);  // three items shown
    Fill(list);
    EXPECT_EQ(pmtest::Control<ListBoxSnapshot>(list)->rows, 3);
    struct Step {
        const char* name;
        std::function<bool()> act;
        LONG selected, top;
        std::vector<USHORT> heard;
    } steps[] = {
        {"down, nothing selected yet", [&] { return pmtest::PressKey(list, VK_DOWN); }, 0, 0, {LN_SELECT}},
        {"down", [&] { return pmtest::PressKey(list, VK_DOWN); }, 1, 0, {LN_SELECT}},
        {"end", [&] { return pmtest::PressKey(list, VK_END); }, 7, 5, {LN_SELECT}},
        {"down at the end", [&] { return pmtest::PressKey(list, VK_DOWN); }, 7, 5, {}},
        {"home", [&] { return pmtest::PressKey(list, VK_HOME); }, 0, 0, {LN_SELECT}},
        {"page down", [&] { return pmtest::PressKey(list, VK_PAGEDOWN); }, 3, 1, {LN_SELECT}},
        {"a letter", [&] { return pmtest::PressChar(list, 'g'); }, 6, 4, {LN_SELECT}},
        {"a letter round the end", [&] { return pmtest::PressChar(list, 'c'); }, 1, 1, {LN_SELECT}},
        {"a letter no item begins with", [&] { return pmtest::PressChar(list, 'z'); }, 1, 1, {}},
        {"scrolled", [&] { return pmtest::ScrollItems(list, 5); }, 1, 5, {LN_SCROLL}},
        // The second row shown, from the top of the window.
        {"a click on the second row",
         [&] { return pmtest::ClickAt(list, 5, 48 - 1 - 16); },
         6,
         5,
         {LN_SELECT}},
        {"a click below the last item",
         [&] {
             // Seven items remain while the top stays at 5, so the rows show 5, 6 and nothing.
             // Heights count from the bottom of the window, so y = 2 lies in the empty third row.
             // The empty expectation also shows that deleting an item that is not selected
             // notifies nobody.
             Send(list, LM_DELETEITEM, Index(7));
             return pmtest::ClickAt(list, 5, 2);
         },
         6,
         5,
         {}},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(s.act()) << s.name;
        // The snapshot is taken before Heard() dispatches what is still queued, so the selection
        // and the top have to be right before the owner handles a posted notification.
        std::optional<ListBoxSnapshot> l = pmtest::Control<ListBoxSnapshot>(list);
        EXPECT_EQ(l->selected, s.selected) << s.name;
        EXPECT_EQ(l->top, s.top) << s.name;
        // Taking the notifications after each step also clears them for the next one.
        EXPECT_EQ(Codes(Heard()), s.heard) << s.name;
    }
    EXPECT_EQ(pmtest::Info(list).state, "items=7 selected=6 \"Grunge\" top=5");
}

// Items 1 and 4 are selected by message, then the user turns 6 on and 4 off, which leaves the
// cursor at 4. Up moves only the cursor, to 3, without selecting or notifying; the space then
// selects 3. That leaves 1, 3 and 6 selected after five notifications.
TEST_F(ListBoxes, AMultipleSelectionListTogglesAndAnswersEachSelectedItemInTurn) {
    HWND list = List(LS_MULTIPLESEL);
    Fill(list);
    Send(list, LM_SELECTITEM, Index(1), MPFROMSHORT(TRUE));
    Send(list, LM_SELECTITEM, Index(4), MPFROMSHORT(TRUE));
    ASSERT_TRUE(pmtest::SelectItem(list, 6));
    ASSERT_TRUE(pmtest::SelectItem(list, 4));  // toggled off
    ASSERT_TRUE(pmtest::PressKey(list, VK_UP));
    ASSERT_TRUE(pmtest::PressKey(list, VK_SPACE));  // the cursor moved to 3; the space toggles it
    std::vector<LONG> chain;
    // LM_QUERYSELECTION with an index gives the next selected item after it, so feeding each
    // answer back in walks the selection in ascending order until LIT_NONE.
    for (LONG i = Selection(list); i != LIT_NONE; i = SHORT(Send(list, LM_QUERYSELECTION, Index(i))))
        chain.push_back(i);
    EXPECT_EQ(chain, (std::vector<LONG>{1, 3, 6}));
    EXPECT_EQ(pmtest::Control<ListBoxSnapshot>(list)->selection, chain);
    EXPECT_EQ(SHORT(Send(list, LM_QUERYSELECTION, Index(LIT_CURSOR))), 3);
    // The state names the first selected item and counts the others. The top is 3 because the list
    // scrolled to show the cursor there.
    EXPECT_EQ(pmtest::Info(list).state, "items=8 selected=1 \"Classic Rock\" +2 more top=3");
    EXPECT_EQ(Codes(Heard()), (std::vector<USHORT>{LN_SELECT, LN_SELECT, LN_SELECT, LN_SELECT, LN_SELECT}))
        << "the program's two and the user's three";
}

// --- the chooser of inexact matches ---------------------------------------------------------

const char* const kMatches[] = {"rock 7a0a9b0b Artist / First", "misc 7a0a9b0c Artist / Second",
                                "blues 7a0a9b0d Artist / Third"};

// Written by the chooser's thread without a lock. The test resets it before that thread starts and
// reads it only after joining it, and this order must stay.
struct ChooserRun {
    std::vector<std::pair<USHORT, LONG>> heard;  // each notification with the selection then
    std::vector<ULONG> commands;
    std::string chosen;
};
ChooserRun gRun;
// Atomic because the test's thread polls it while the chooser is running. It also counts the
// notification of the first line's selection in WM_INITDLG, so the first one caused by the user
// brings it to 2.
std::atomic<size_t> gHeardSoFar{0};  // notifications the chooser has handled

// The user waits until the chooser has handled n notifications.
void AfterHeard(size_t n) {
    EXPECT_TRUE(pmtest::WaitUntil([n] { return gHeardSoFar.load() >= n; }));
}

// As the CDDB client's chooser: fills the list and selects the first line;
// any command takes the selected line and ends the dialog's loop.
MRESULT ChooserProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    HWND list = WinWindowFromID(hwnd, kIdMatchList);
    auto selection = [&] { return LONG(SHORT(Send(list, LM_QUERYSELECTION, Index(LIT_FIRST)))); };
    switch (msg) {
        case WM_INITDLG:
            for (const char* m : kMatches) Send(list, LM_INSERTITEM, Index(LIT_END), MPFROMP(m));
            // This notification is sent, so the WM_CONTROL branch runs inside this call and
            // records selection 0 before WM_INITDLG returns.
            Send(list, LM_SELECTITEM, Index(0), MPFROMSHORT(TRUE));
            return nullptr;
        case WM_CONTROL:
            // The selection is read when the notification is handled, which for a posted one can
            // be later than the action that caused it. The count goes up only after the entry has
            // been stored.
            gRun.heard.push_back({SHORT2FROMMP(mp1), selection()});
            ++gHeardSoFar;
            return nullptr;
        // OK and Cancel are treated alike: both record the selected line. With nothing selected,
        // the line stays empty.
        case WM_COMMAND: {
            gRun.commands.push_back(SHORT1FROMMP(mp1));
            char line[256] = "";
            if (LONG i = selection(); i != LIT_NONE)
                Send(list, LM_QUERYITEMTEXT, MPFROM2SHORT(USHORT(i), sizeof line), MPFROMP(line));
            gRun.chosen = line;
            // The command is not passed on to WinDefDlgProc; WM_QUIT is what makes WinDlgBox
            // return.
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        }
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// The test's thread plays the user while a second thread runs the dialog. Enter in the list gives
// both LN_ENTER and the command DID_OK, while a double click gives only LN_ENTER, so that case has
// to click OK to end the dialog. The alias Heard hides the function of that name within this test.
TEST_F(ListBoxes, TheChooserOnItsOwnThreadHearsEnterAndDoubleClicksAndEndsWithTheSelectedLine) {
    using Heard = std::vector<std::pair<USHORT, LONG>>;
    struct Case {
        const char* name;
        std::function<void(HWND dlg, HWND list)> user;
        Heard heard;  // after the first line's selection on WM_INITDLG
        ULONG command;
        const char* chosen;
    } cases[] = {
        {"a double click, then OK",
         [](HWND dlg, HWND list) {
             EXPECT_TRUE(pmtest::DoubleClickItem(list, 2));
             EXPECT_TRUE(pmtest::ClickId(dlg, DID_OK));
         },
         {{LN_SELECT, 2}, {LN_ENTER, 2}},
         DID_OK,
         kMatches[2]},
        {"a click, then Enter in the list",
         [](HWND, HWND list) {
             EXPECT_TRUE(pmtest::SelectItem(list, 1));
             EXPECT_TRUE(pmtest::PressKey(list, VK_ENTER));
         },
         {{LN_SELECT, 1}, {LN_ENTER, 1}},
         DID_OK,
         kMatches[1]},
        {"keys, then Escape",
         [](HWND, HWND list) {
             EXPECT_TRUE(pmtest::PressKey(list, VK_DOWN));
             // Two stands for the first line's selection plus the first key. Without the wait, the
             // second key could move the selection to 2 before the first key's notification is
             // handled, which would then record 2 instead of 1. Escape needs no wait, as it does
             // not move the selection.
             AfterHeard(2);  // so that the chooser reads the selection of each key in turn
             EXPECT_TRUE(pmtest::PressKey(list, VK_DOWN));
             EXPECT_TRUE(pmtest::PressKey(list, VK_ESC));
         },
         {{LN_SELECT, 1}, {LN_SELECT, 2}},
         DID_CANCEL,
         kMatches[2]},
        {"the system menu's Close",
         [](HWND dlg, HWND) { EXPECT_TRUE(pmtest::Close(dlg)); },
         {},
         DID_CANCEL,
         kMatches[0]},
    };
    for (const Case& c : cases) {
        gRun = {};
        gHeardSoFar = 0;
        // The lookup thread runs the chooser, owned by the desktop.
        std::thread lookup([] {
            // Has to exist before WinDlgBox and outlive it, since it makes this new thread a PM
            // thread for as long as the dialog runs.
            os2test::PmThreadScope pm;
            WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, ChooserProc, 0, kDlgMatches, nullptr);
        });
        HWND dlg = pmtest::WaitForWindow(
            [](const pmtest::WindowInfo& w) { return w.dialog && w.visible && w.text == kChooserTitle; });
        ASSERT_NE(dlg, 0u) << c.name;
        HWND list = WinWindowFromID(dlg, kIdMatchList);
        ASSERT_TRUE(pmtest::WaitUntil([&] { return pmtest::Control<ListBoxSnapshot>(list)->selected == 0; }))
            << c.name;
        c.user(dlg, list);
        ASSERT_TRUE(pmtest::WaitForGone(dlg)) << c.name;
        // Joining comes after the window is gone and before gRun is read, because the join is what
        // guarantees that the chooser's thread has finished writing.
        lookup.join();
        Heard heard{{LN_SELECT, 0}};
        heard.insert(heard.end(), c.heard.begin(), c.heard.end());
        EXPECT_EQ(gRun.heard, heard) << c.name;
        // Compares the whole list, so a second command, for instance from the double click itself,
        // would fail here.
        EXPECT_EQ(gRun.commands, std::vector<ULONG>{c.command}) << c.name;
        EXPECT_EQ(gRun.chosen, c.chosen) << c.name;
    }
}

}  // namespace
