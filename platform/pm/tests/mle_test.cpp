// Multi-line entry fields through the test driver: the read-only help text
// of a page, the container's in-place edit window with its limit and its
// end on Enter, editing at the cursor across lines, and what the owner
// hears of changes.
#include <cstring>
#include <thread>

#include "notices.h"
#include "pm/controls/control.h"
#include "pm/pminput.h"

namespace {

using notices::Send;
using pmtest::MleSnapshot;

// Two views of one field: State looks at the control itself through pmtest, TextOf asks for the
// text with the call a program would use. The tests compare both, so a field that stores one thing
// and answers another shows up.
class Mles : public notices::ControlTest {
  protected:
    // Returns a copy, so a snapshot kept in a variable does not follow later edits. The pointer is
    // not checked: the handle must be that of a live multi-line field.
    MleSnapshot State(HWND mle) { return *pmtest::Control<MleSnapshot>(mle); }
    // The size counts the terminating zero: 128 reads at most 127 characters. The buffer starts
    // full of 'x' rather than zeros, so that a query that writes nothing cannot pass for an empty
    // text.
    static std::string TextOf(HWND mle, LONG size = 512) {
        std::vector<char> buf(size_t(size), 'x');
        WinQueryWindowText(mle, size, buf.data());
        return buf.data();
    }
};

TEST_F(Mles, ThePagesHelpTextShowsItsLinesRefusesTheUserAndPassesEnterOn) {
    HWND page = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kDlgLists, nullptr);
    ASSERT_NE(page, 0u);
    HWND help = WinWindowFromID(page, kIdHelpText);
    MleSnapshot s = State(help);
    EXPECT_EQ(s.lines,
              (std::vector<std::string>{"Information about mnemonics:", "%a - Artist", "%t - Title",
                                        "%n - Number of track (only for filename)",
                                        "%s - Song name (only for filename)", "%c - Mnemonic for CDDB ID"}));
    EXPECT_TRUE(s.readOnly);
    EXPECT_FALSE(s.changed);
    EXPECT_EQ(TextOf(help), kHelpText);
    EXPECT_EQ(Send(help, MLM_QUERYLINECOUNT), 6);
    EXPECT_EQ(Send(help, MLM_QUERYTEXTLENGTH), LONG(std::strlen(kHelpText)));
    // The argument is a character offset, not a line number. The first line has 28 characters and
    // a break after it, so offset 30 falls in the second line, whose 11 characters are counted
    // without their break.
    EXPECT_EQ(Send(help, MLM_QUERYLINELENGTH, MPFROMLONG(30)), 11) << "\"%a - Artist\"";
    EXPECT_TRUE(Send(help, MLM_QUERYREADONLY));
    EXPECT_NE(pmtest::Tree(page).find("#10 id=65535 \"Information about mnemonics:\\n%a - Artist\\n"),
              std::string::npos)
        << pmtest::Tree(page) << "one line for the window";
    EXPECT_EQ(pmtest::Info(help).state, "limit=none lines=6 readonly");
    // Destroyed before the second half, so that the wait in the user's thread cannot pick this
    // page instead of the dialog WinDlgBox shows.
    WinDestroyWindow(page);

    // Shown, the user can reach it, but changes nothing; Enter is the dialog's.
    std::thread user([] {
        HWND dlg = pmtest::WaitForWindow(
            [](const pmtest::WindowInfo& w) { return w.dialog && w.visible && w.text == "Lists page"; });
        ASSERT_NE(dlg, 0u);
        HWND h = WinWindowFromID(dlg, kIdHelpText);
        // Typing a text is refused outright, while single keys are reported as taken and yet leave
        // the text alone. The comparison after them is what proves the field read-only.
        EXPECT_FALSE(pmtest::Type(h, "typed"));
        EXPECT_TRUE(pmtest::PressChar(h, 'x'));
        EXPECT_TRUE(pmtest::PressKey(h, VK_BACKSPACE));
        EXPECT_EQ(pmtest::Text(h), kHelpText);
        EXPECT_TRUE(pmtest::PressKey(h, VK_ENTER));
    });
    // Blocks until the dialog ends, which is why the user's thread is started first. DID_OK can
    // come only from the Enter pressed in the help text, so the field must have passed that key
    // on.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kDlgLists, nullptr), ULONG(DID_OK));
    user.join();
}

TEST_F(Mles, TheContainersEditWindowTakesTypedTextUpToItsLimitAndEnterEndsTheEdit) {
    // The owner plays the container: the edit window is its child and owned window.
    HWND edit = WinCreateWindow(owner, WC_MLE, "Track 01", WS_VISIBLE, 10, 10, 200, 20, owner, HWND_TOP,
                                os2::pm::kContainerEditId, nullptr, nullptr);
    ASSERT_NE(edit, 0u);
    EXPECT_EQ(Send(edit, MLM_SETTEXTLIMIT, MPFROMLONG(127)), 0);
    EXPECT_EQ(Send(edit, MLM_QUERYTEXTLIMIT), 127);
    // Drops whatever creating the field and setting its limit caused, so that the counts below
    // cover the typing alone.
    Sent();
    const std::string typed(200, 'n');
    // The user types from the display's thread, which never waits; the
    // container's thread takes the input when it looks at its queue.
    std::vector<os2::pm::input::Event> typing;
    // This thread fills the vector of events and is joined before anything reads it, so no lock is
    // needed.
    std::thread user([&] {
        typing.push_back(os2::pm::input::Type(edit, typed));
        typing.push_back(os2::pm::input::Key(edit, 0, 'x'));
        typing.push_back(os2::pm::input::Key(edit, VK_BACKSPACE));
        typing.push_back(os2::pm::input::Key(edit, 0, 'x'));
        typing.push_back(os2::pm::input::Key(edit, VK_ENTER));
        typing.push_back(os2::pm::input::Key(edit, VK_ESC));
    });
    user.join();
    EXPECT_TRUE(Sent().empty()) << "nothing reaches the container before it dispatches";
    std::vector<notices::Notice> heard = Heard();
    // Each taken; the first 'x' too, which the limit keeps out.
    for (size_t i = 0; i < typing.size(); ++i) EXPECT_EQ(typing[i].Outcome(), std::optional<bool>(true)) << i;
    // Five notices for six inputs: the 200 characters are cut to 127 (a change), the first 'x'
    // finds no room (nothing), backspace leaves 126 (a change), the second 'x' makes 127 again (a
    // change), Enter ends the edit, and Escape arrives as a key.
    ASSERT_EQ(heard.size(), 5u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(heard[i].msg, WM_CONTROL) << i;
        EXPECT_EQ(heard[i].code, MLN_CHANGE) << i;
    }
    EXPECT_EQ(heard[3].msg, WM_CONTROL);
    EXPECT_EQ(heard[3].id, os2::pm::kContainerEditId);
    EXPECT_EQ(heard[3].code, os2::pm::kMleEditEnded);
    EXPECT_EQ(heard[3].from, edit);
    // Escape goes on to the owner as the key itself.
    EXPECT_EQ(heard[4].msg, WM_CHAR);
    EXPECT_EQ(heard[4].code, VK_ESC);
    // What the container reads at the end of the edit: the limit's worth,
    // without a line break.
    std::string text = TextOf(edit, 128);
    // "Track 01" is gone: the typed text replaced it. The final 'x' stands where backspace made
    // room, which shows that the inputs were handled in the order they were typed.
    EXPECT_EQ(text, std::string(126, 'n') + "x");
    EXPECT_EQ(State(edit).lines.size(), 1u);
    EXPECT_EQ(pmtest::Info(edit).state, "limit=127 lines=1 changed");
    // A text the container sets is cut at the limit too.
    WinSetWindowText(edit, std::string(130, 't').c_str());
    // Read with the default size of 512, so that an uncut text of 130 characters would be seen as
    // such and not be shortened by the buffer.
    EXPECT_EQ(TextOf(edit).size(), 127u);
}

TEST_F(Mles, KeysAndClicksEditAtTheCursorAcrossLines) {
    HWND mle = Make(WC_MLE, "ab\ncd", MLS_BORDER, 1000, 200, 48);
    Sent();
    // The steps build on each other: each starts from the text and cursor the one before left.
    // Cursor offsets count a line break as one character. In "abX\ncd" the second line starts at
    // 4, so going down from column 3 stops at 6, the end of "cd". The click's height, 48 - 1 - 16
    // = 31, is measured from the bottom edge, as PM coordinates are.
    struct Step {
        const char* name;
        std::function<bool()> act;
        const char* text;
        LONG cursor;
        size_t changes;
    } steps[] = {
        {"end of the line", [&] { return pmtest::PressKey(mle, VK_END); }, "ab\ncd", 2, 0},
        {"a character", [&] { return pmtest::PressChar(mle, 'X'); }, "abX\ncd", 3, 1},
        {"down, to the shorter line's end", [&] { return pmtest::PressKey(mle, VK_DOWN); }, "abX\ncd", 6, 0},
        {"Enter breaks the line", [&] { return pmtest::PressKey(mle, VK_ENTER); }, "abX\ncd\n", 7, 1},
        {"on the new line", [&] { return pmtest::PressChar(mle, 'e'); }, "abX\ncd\ne", 8, 1},
        {"up, the same column", [&] { return pmtest::PressKey(mle, VK_UP); }, "abX\ncd\ne", 5, 0},
        {"home", [&] { return pmtest::PressKey(mle, VK_HOME); }, "abX\ncd\ne", 4, 0},
        {"left, over the line end", [&] { return pmtest::PressKey(mle, VK_LEFT); }, "abX\ncd\ne", 3, 0},
        {"backspace", [&] { return pmtest::PressKey(mle, VK_BACKSPACE); }, "ab\ncd\ne", 2, 1},
        {"delete joins the lines", [&] { return pmtest::PressKey(mle, VK_DELETE); }, "abcd\ne", 2, 1},
        {"a character in place of a selection",
         [&] { return Send(mle, MLM_SETSEL, MPFROMLONG(1), MPFROMLONG(3)) && pmtest::PressChar(mle, 'Z'); },
         "aZd\ne", 2, 1},
        {"a click on the second line", [&] { return pmtest::ClickAt(mle, 9, 48 - 1 - 16); }, "aZd\ne", 5, 0},
        {"a tab", [&] { return pmtest::PressKey(mle, VK_TAB); }, "aZd\ne\t", 6, 1},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(s.act()) << s.name;
        EXPECT_EQ(pmtest::Text(mle), s.text) << s.name;
        EXPECT_EQ(State(mle).cursor, s.cursor) << s.name;
        EXPECT_EQ(Send(mle, MLM_QUERYSEL, MPFROMSHORT(MLFQS_CURSORSEL)), s.cursor) << s.name;
        std::vector<USHORT> codes = Codes(Heard());
        // Parentheses matter here: they make a vector of s.changes copies, where braces would make
        // a list of two codes. A step with 0 changes therefore expects no WM_CONTROL at all.
        EXPECT_EQ(codes, std::vector<USHORT>(s.changes, MLN_CHANGE)) << s.name;
    }
    EXPECT_EQ(State(mle).lines, (std::vector<std::string>{"aZd", "e\t"}));
}

TEST_F(Mles, EachChangeTellsTheOwnerOnceAndMarksTheFieldChangedUntilCleared) {
    HWND mle = Make(WC_MLE, "", 0, 1000, 200, 48);
    Sent();
    struct Step {
        const char* name;
        std::function<LONG()> act;
        LONG answer;
        const char* text;
        bool changed;
        // Sent notices reach the owner inside the call that made the change; posted ones wait in
        // the queue until the test dispatches it.
        size_t sent, posted;  // MLN_CHANGE
    } steps[] = {
        {"the program's text", [&] { return LONG(WinSetWindowText(mle, "%a - %t")); }, TRUE, "%a - %t", true,
         1, 0},
        {"the same text", [&] { return LONG(WinSetWindowText(mle, "%a - %t")); }, TRUE, "%a - %t", false, 0,
         0},
        {"inserted at the cursor", [&] { return Send(mle, MLM_INSERT, MPFROMP("\n")); }, 1, "\n%a - %t", true,
         1, 0},
        {"deleted", [&] { return Send(mle, MLM_DELETE, MPFROMLONG(1), MPFROMLONG(5)); }, 5, "\n%t", true, 1,
         0},
        {"a lower limit cuts it", [&] { return Send(mle, MLM_SETTEXTLIMIT, MPFROMLONG(2)); }, 0, "\n%", true,
         1, 0},
        {"inserted beyond the limit", [&] { return Send(mle, MLM_INSERT, MPFROMP("xyz")); }, 0, "\n%", false,
         0, 0},
        {"another thread's text",
         [&] {
             // The join blocks the owner's thread without dispatching. A notice sent from the
             // other thread would have to wait for this one, and neither could go on; it is
             // expected as a posted one instead.
             std::thread([&] { WinSetWindowText(mle, "ok"); }).join();
             return LONG(TRUE);
         },
         TRUE, "ok", true, 0, 1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.act(), s.answer) << s.name;
        EXPECT_EQ(pmtest::Text(mle), s.text) << s.name;
        // Must come before Heard, which dispatches the queue and takes everything: after it, sent
        // and posted notices could not be told apart.
        EXPECT_EQ(Codes(Sent()), std::vector<USHORT>(s.sent, MLN_CHANGE)) << s.name;
        EXPECT_EQ(Codes(Heard()), std::vector<USHORT>(s.posted, MLN_CHANGE)) << s.name;
        EXPECT_EQ(Send(mle, MLM_QUERYCHANGED) != 0, s.changed) << s.name;
        // Answers the flag as it was and clears it, so that the next step's flag is its own. "The
        // same text" relies on this: it must leave the flag down.
        EXPECT_EQ(Send(mle, MLM_SETCHANGED, MPFROMSHORT(FALSE)) != 0, s.changed)
            << s.name << ": the flag before";
    }
}

}  // namespace
