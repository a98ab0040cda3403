// Spin buttons through the test driver: the value queried in its numeric
// and text forms under each flag, typed text kept until a query decides,
// the arrows and keys with their notifications, and the program's limits,
// arrays and values.
#include <cstring>
#include <thread>

#include "notices.h"

namespace {

using notices::Send;
using pmtest::SpinButtonSnapshot;

// In array mode the value of a spin button is an index into this table, from 0: 2 is "48", 8 is
// "128" and 13, the last, is "320".
const char* const kBitrates[] = {"32",  "40",  "48",  "56",  "64",  "80",  "96",
                                 "112", "128", "160", "192", "224", "256", "320"};

// Makes the two kinds of spin button the tests use, a numeric one with limits and one showing an
// array, both owned by the recording window of ControlTest.
class SpinButtons : public notices::ControlTest {
  protected:
    HWND Spin(ULONG style = SPBS_MASTER | SPBS_NUMERICONLY, LONG upper = 999, LONG lower = 0) {
        HWND spin = Make(WC_SPINBUTTON, "", style, 1306, 60, 24);
        // The upper limit goes first. A negative limit such as -31 travels as the same 32 bits
        // unsigned and is read back as signed.
        Send(spin, SPBM_SETLIMITS, MPFROMLONG(ULONG(upper)), MPFROMLONG(ULONG(lower)));
        return spin;
    }
    // Not read-only unless the caller asks for it, so that text which is not in the array can be
    // typed into the field.
    HWND Bitrates(ULONG style = SPBS_MASTER) {
        HWND spin = Make(WC_SPINBUTTON, "", style, 1311, 60, 24);
        Send(spin, SPBM_SETARRAY, MPFROMP(kBitrates), MPFROMSHORT(std::size(kBitrates)));
        return spin;
    }
    // Reads the state without deciding on typed text, unlike SPBM_QUERYVALUE. A test can therefore
    // look at the field before its query and still find the typed text undecided. The handle must
    // be that of a spin button, as the result is dereferenced unchecked.
    SpinButtonSnapshot State(HWND spin) { return *pmtest::Control<SpinButtonSnapshot>(spin); }
};

// Typing changes the field and not the value; the query's flag settles what becomes of it. With
// the value 2 and "1000" typed into 0 to 999, the number is 2 and the answer FALSE under each
// flag. Update-if-valid leaves "1000" in the field, while always-update puts "2" back. The text
// form gives what the field shows after that decision.
TEST_F(SpinButtons, AQueryDecidesOnTypedTextByItsFlagInTheNumericAndTheTextForm) {
    struct Case {
        const char* name;
        bool array;         // the bitrates, else 0 to 999
        const char* typed;  // after the value was set to index or number 2 ("48" or "2")
        USHORT flag;
        bool asText;      // the text form, else the number
        bool answer;      // TRUE: the field's text was valid
        std::string got;  // the number or the text the query gave
        LONG valueAfter;  // SPBM_QUERYVALUE with SPBQ_DONOTUPDATE afterwards... the value kept
        std::string shownAfter;
    } cases[] = {
        {"valid, update if valid", false, "42", SPBQ_UPDATEIFVALID, false, true, "42", 42, "42"},
        {"valid, update if valid, text", false, "42", SPBQ_UPDATEIFVALID, true, true, "42", 42, "42"},
        {"beyond the limits, update if valid", false, "1000", SPBQ_UPDATEIFVALID, false, false, "2", 2,
         "1000"},
        {"beyond the limits, update if valid, text", false, "1000", SPBQ_UPDATEIFVALID, true, false, "1000",
         2, "1000"},
        {"valid, always update", false, "-0", SPBQ_ALWAYSUPDATE, false, true, "0", 0, "-0"},
        {"invalid, always update", false, "1000", SPBQ_ALWAYSUPDATE, false, false, "2", 2, "2"},
        {"invalid, always update, text", false, "", SPBQ_ALWAYSUPDATE, true, false, "2", 2, "2"},
        {"valid, do not update", false, "42", SPBQ_DONOTUPDATE, false, true, "42", 2, "42"},
        {"valid, do not update, text", false, "42", SPBQ_DONOTUPDATE, true, true, "42", 2, "42"},
        {"invalid, do not update", false, "-", SPBQ_DONOTUPDATE, false, false, "2", 2, "-"},
        {"invalid, do not update, text", false, "-", SPBQ_DONOTUPDATE, true, false, "-", 2, "-"},
        {"an array's text, update if valid", true, "128", SPBQ_UPDATEIFVALID, false, true, "8", 8, "128"},
        {"an array's text, update if valid, text", true, "128", SPBQ_UPDATEIFVALID, true, true, "128", 8,
         "128"},
        {"not an array's text, update if valid", true, "130", SPBQ_UPDATEIFVALID, false, false, "2", 2,
         "130"},
        {"not an array's text, always update, text", true, "130", SPBQ_ALWAYSUPDATE, true, false, "48", 2,
         "48"},
        {"not an array's text, do not update, text", true, "130", SPBQ_DONOTUPDATE, true, false, "130", 2,
         "130"},
    };
    for (const Case& c : cases) {
        // A new control for each case, so that no value or text is left over from the case before.
        HWND spin = c.array ? Bitrates() : Spin(SPBS_MASTER);
        // Gives a known value to fall back on: the number 2, or index 2 of the array, which shows
        // "48".
        ASSERT_TRUE(Send(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(2))) << c.name;
        ASSERT_TRUE(pmtest::Type(spin, c.typed)) << c.name;
        // Checked before the query, since always-update replaces an invalid text and the field
        // would be valid afterwards.
        EXPECT_EQ(State(spin).valid, c.answer) << c.name;
        std::string got;
        bool answer;
        if (c.asText) {
            char buf[24];
            // Filled with characters other than NUL, so the string built from the buffer ends in
            // the right place only if the spin button wrote the terminator.
            std::memset(buf, 'x', sizeof buf);
            answer = Send(spin, SPBM_QUERYVALUE, MPFROMP(buf), MPFROM2SHORT(sizeof buf, c.flag)) != 0;
            got = buf;
        } else {
            // A number outside both ranges in use. If the query left it unwritten it would show up
            // in the comparison, in the cases answered FALSE too, which still expect the value
            // kept.
            LONG n = -12345;
            // A buffer length of 0 selects the numeric form: the first parameter then points to a
            // LONG and not to characters.
            answer = Send(spin, SPBM_QUERYVALUE, MPFROMP(&n), MPFROM2SHORT(0, c.flag)) != 0;
            got = std::to_string(n);
        }
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(got, c.got) << c.name;
        EXPECT_EQ(State(spin).value, c.valueAfter) << c.name;
        // The field need not read like the value. After "-0" the value is 0 but the field keeps
        // "-0", as a valid text is not rewritten even under always-update.
        EXPECT_EQ(State(spin).shown, c.shownAfter) << c.name;
        EXPECT_EQ(pmtest::Text(spin), c.shownAfter) << c.name << ": the window text is the field's";
        WinDestroyWindow(spin);
    }
}

TEST_F(SpinButtons, TheYearAndTheBitratesAreReadAsTheirTextsCutToTheBuffer) {
    // The year list: "None", then the years; read-only, so always valid.
    std::vector<std::string> years{"None"};
    // 130 years after "None" make 131 entries, with 130 the last index. A year's index is the year
    // less 1900, so 99 is "1999".
    for (int y = 1901; y <= 2030; ++y) years.push_back(std::to_string(y));
    std::vector<const char*> array;
    // The pointers are taken once the list is complete. Adding a year later could move the strings
    // and leave the pointers dangling.
    for (const std::string& y : years) array.push_back(y.c_str());
    HWND year = Make(WC_SPINBUTTON, "", SPBS_MASTER | SPBS_READONLY, 1310, 120, 24);
    ASSERT_TRUE(Send(year, SPBM_SETARRAY, MPFROMP(array.data()), MPFROMSHORT(USHORT(array.size()))));
    // Changes the caller's string behind the pointer that was passed; the query below must still
    // give "None".
    years[0] = "changed";  // the spin button keeps its own copy
    char buf[24];
    EXPECT_TRUE(Send(year, SPBM_QUERYVALUE, MPFROMP(buf), MPFROM2SHORT(sizeof buf, SPBQ_UPDATEIFVALID)));
    EXPECT_STREQ(buf, "None");
    EXPECT_TRUE(Send(year, SPBM_SETCURRENTVALUE, MPFROMLONG(99)));
    EXPECT_TRUE(Send(year, SPBM_QUERYVALUE, MPFROMP(buf), MPFROM2SHORT(sizeof buf, SPBQ_UPDATEIFVALID)));
    EXPECT_STREQ(buf, "1999");
    char small[3];
    EXPECT_TRUE(Send(year, SPBM_QUERYVALUE, MPFROMP(small), MPFROM2SHORT(sizeof small, SPBQ_DONOTUPDATE)));
    EXPECT_STREQ(small, "19") << "two characters and the NUL";
    EXPECT_FALSE(Send(year, SPBM_SETCURRENTVALUE, MPFROMLONG(131))) << "no such index";
    // The refused index must leave the value as it was and not move it to the nearest entry.
    EXPECT_EQ(State(year).value, 99);
    // The bitrates: the index is the value, the text is read without updating.
    HWND rates = Bitrates(SPBS_MASTER | SPBS_READONLY);
    EXPECT_TRUE(Send(rates, SPBM_SETCURRENTVALUE, MPFROMLONG(13)));
    char text[512];
    EXPECT_TRUE(Send(rates, SPBM_QUERYVALUE, MPFROMP(text), MPFROM2SHORT(sizeof text, SPBQ_DONOTUPDATE)));
    EXPECT_STREQ(text, "320");
    // Starts at a number that is no index, so 13 can only have come from the query.
    LONG index = -1;
    EXPECT_TRUE(Send(rates, SPBM_QUERYVALUE, MPFROMP(&index), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID)));
    EXPECT_EQ(index, 13);
    EXPECT_EQ(pmtest::Info(rates).state, "value=13 of 14 shows \"320\" readonly master");
}

// The steps run on from one another. The numeric button goes 1, 2, then from 31 round to -31 and
// back to 31, to -6 from the typed -5, to -5 from the -6 kept when 99 is invalid, and by clicks to
// -4 and -5. The array goes from index 0 down to 13 and up again to 0.
TEST_F(SpinButtons, ArrowsAndKeysStepRoundTheEndsAndTellUpOrDownThenChangeThenTheEnd) {
    HWND delta = Spin(SPBS_MASTER | SPBS_NUMERICONLY, 31, -31);
    HWND rates = Bitrates(SPBS_MASTER | SPBS_READONLY);
    // Discards what making and filling the controls told the owner, so the first step starts with
    // an empty record.
    Sent();
    // Reads the field when the owner handles the notice, not when it was raised. Posted notices
    // therefore all see the final text: the change made by typing "-5" is seen as "-6", because
    // the spin came before the queue was dispatched. It is set after the setup so that it sees the
    // steps alone.
    notices::gProbe = [](HWND s) { return pmtest::Text(s); };
    using Pairs = std::vector<std::pair<USHORT, std::string>>;
    // Dispatches the queue and takes the record. Messages are not filtered by kind, so a key or
    // click passed on to the owner would appear as an extra pair and fail the step.
    auto heard = [&] {
        Pairs p;
        for (const notices::Notice& n : Heard()) p.push_back({n.code, n.seen});
        return p;
    };
    // The value is the one expected right after the action. The notices are listed in the order
    // the owner handles them, each with the text it read then.
    struct Step {
        const char* name;
        std::function<bool()> act;
        HWND spin;
        LONG value;
        Pairs heard;
    } steps[] = {
        {"up",
         [&] { return pmtest::SpinUp(delta); },
         delta,
         1,
         {{SPBN_UPARROW, "1"}, {SPBN_CHANGE, "1"}, {SPBN_ENDSPIN, "1"}}},
        {"the up key",
         [&] { return pmtest::PressKey(delta, VK_UP); },
         delta,
         2,
         {{SPBN_UPARROW, "2"}, {SPBN_CHANGE, "2"}, {SPBN_ENDSPIN, "2"}}},
        {"the top, then up",
         [&] { return Send(delta, SPBM_SETCURRENTVALUE, MPFROMLONG(31)) && pmtest::SpinUp(delta); },
         delta,
         -31,
         // The program's own change is sent at once, the user's spin posted.
         {{SPBN_CHANGE, "31"}, {SPBN_UPARROW, "-31"}, {SPBN_CHANGE, "-31"}, {SPBN_ENDSPIN, "-31"}}},
        {"down round the bottom",
         [&] { return pmtest::PressKey(delta, VK_DOWN); },
         delta,
         31,
         {{SPBN_DOWNARROW, "31"}, {SPBN_CHANGE, "31"}, {SPBN_ENDSPIN, "31"}}},
        {"from a valid typed value",
         [&] { return pmtest::Type(delta, "-5") && pmtest::SpinDown(delta); },
         delta,
         -6,
         {{SPBN_CHANGE, "-6"}, {SPBN_DOWNARROW, "-6"}, {SPBN_CHANGE, "-6"}, {SPBN_ENDSPIN, "-6"}}},
        {"from an invalid typed value, the value before",
         [&] { return pmtest::Type(delta, "99") && pmtest::SpinUp(delta); },
         delta,
         -5,
         {{SPBN_CHANGE, "-5"}, {SPBN_UPARROW, "-5"}, {SPBN_CHANGE, "-5"}, {SPBN_ENDSPIN, "-5"}}},
        {"a click on the up arrow",
         [&] { return pmtest::ClickAt(delta, 55, 20); },
         delta,
         -4,
         {{SPBN_UPARROW, "-4"}, {SPBN_CHANGE, "-4"}, {SPBN_ENDSPIN, "-4"}}},
        {"a click on the down arrow",
         [&] { return pmtest::ClickAt(delta, 55, 3); },
         delta,
         -5,
         {{SPBN_DOWNARROW, "-5"}, {SPBN_CHANGE, "-5"}, {SPBN_ENDSPIN, "-5"}}},
        {"a click on the field", [&] { return pmtest::ClickAt(delta, 5, 12); }, delta, -5, {}},
        {"a read-only array spins",
         [&] { return pmtest::SpinDown(rates); },
         rates,
         13,
         {{SPBN_DOWNARROW, "320"}, {SPBN_CHANGE, "320"}, {SPBN_ENDSPIN, "320"}}},
        {"and back",
         [&] { return pmtest::PressKey(rates, VK_UP); },
         rates,
         0,
         {{SPBN_UPARROW, "32"}, {SPBN_CHANGE, "32"}, {SPBN_ENDSPIN, "32"}}},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(s.act()) << s.name;
        LONG n = 0;
        // Asked without updating, so that the check itself cannot alter the field or cause a
        // further notice.
        Send(s.spin, SPBM_QUERYVALUE, MPFROMP(&n), MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
        EXPECT_EQ(n, s.value) << s.name;
        EXPECT_EQ(State(s.spin).value, s.value) << s.name;
        // Comes last because it dispatches the queue. The two checks before it thus show that the
        // value has changed before the owner hears of a spin.
        EXPECT_EQ(heard(), s.heard) << s.name;
    }
}

TEST_F(SpinButtons, TheFieldTakesWhatItsStyleAllowsUpToItsLimitAndTellsOfEachChange) {
    HWND port = Spin(SPBS_MASTER | SPBS_NUMERICONLY, 65535, 0);
    HWND rates = Bitrates(SPBS_MASTER | SPBS_READONLY);
    HWND any = Spin(SPBS_MASTER | SPBS_ALLCHARACTERS);
    // Dispatches as well as discards, so that nothing posted during the setup is counted for the
    // first step.
    Heard();
    // Whether the driver's action was accepted is a separate matter from whether the text changed.
    // Pressing the key 'a' is accepted and changes nothing, while typing "88a0" is refused as a
    // whole and leaves the earlier "8880", not a part such as "88". The steps on one field build
    // on each other.
    struct Step {
        const char* name;
        std::function<bool()> act;
        bool taken;
        HWND spin;
        std::string shown;
        size_t changes;
    } steps[] = {
        {"digits", [&] { return pmtest::Type(port, "8880"); }, true, port, "8880", 1},
        {"a letter among digits", [&] { return pmtest::Type(port, "88a0"); }, false, port, "8880", 0},
        {"a letter key", [&] { return pmtest::PressChar(port, 'a'); }, true, port, "8880", 0},
        {"backspace", [&] { return pmtest::PressKey(port, VK_BACKSPACE); }, true, port, "888", 1},
        {"a digit key", [&] { return pmtest::PressChar(port, '1'); }, true, port, "8881", 1},
        {"up to a lower limit",
         [&] {
             // With the limit at 5 the field "8881" takes '2' and becomes "88812". The '3' after
             // it finds no room, so two keys make one change. Typing "1234567" in the next step is
             // cut to "12345" by the same limit.
             Send(port, SPBM_SETTEXTLIMIT, MPFROMSHORT(5));
             return pmtest::PressChar(port, '2') && pmtest::PressChar(port, '3');
         },
         true, port, "88812", 1},
        {"typed beyond it", [&] { return pmtest::Type(port, "1234567"); }, true, port, "12345", 1},
        {"any character", [&] { return pmtest::Type(any, "12a"); }, true, any, "12a", 1},
        {"read-only", [&] { return pmtest::Type(rates, "64"); }, false, rates, "32", 0},
        {"a key in a read-only field", [&] { return pmtest::PressChar(rates, '6'); }, true, rates, "32", 0},
        {"from another thread",
         [&] {
             // Joined at once, so the text is set before the step is checked. The PM thread
             // dispatches nothing while it waits.
             std::thread([&] { WinSetWindowText(port, "80"); }).join();
             return true;
         },
         true, port, "80", 1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.act(), s.taken) << s.name;
        EXPECT_EQ(State(s.spin).shown, s.shown) << s.name;
        // Codes keeps the control notifications alone, so a key that was passed on to the owner is
        // not counted as a change.
        std::vector<USHORT> codes = Codes(Heard());
        EXPECT_EQ(codes.size(), s.changes) << s.name;
        for (USHORT c : codes) EXPECT_EQ(c, SPBN_CHANGE) << s.name;
    }
}

// One spin button taken through its settings in order, each step starting from the value the last
// one left. Limits of 1 to 27 pull 999 down to 27, whereas overriding them with 5 to 10 leaves 27
// standing outside. From 10, seven steps down go 9, 8, 7, 6, 5, round to 10, and then 9.
TEST_F(SpinButtons, TheProgramsLimitsArraysAndValuesAndWhatItsOwnerHearsOfThem) {
    HWND spin = Spin(SPBS_MASTER | SPBS_NUMERICONLY, 999, 0);
    Send(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(20));
    // The change to 20 has told the owner once already; that notice is dropped before counting.
    Sent();
    // Value and shown text are kept apart because they can differ: the program's text "7" appears
    // in the field while the value stays 9, as no query has decided on it. An array resets the
    // value to index 0. Going back to limits keeps the 2, which was an index and is now the number
    // itself.
    struct Step {
        const char* name;
        std::function<LONG()> act;
        LONG answer;
        LONG value;
        std::string shown;
        size_t sent;  // SPBN_CHANGE sent to the owner before anything was dispatched
    } steps[] = {
        {"a value within the limits", [&] { return Send(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(999)); }, TRUE,
         999, "999", 1},
        {"the same value", [&] { return Send(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(999)); }, TRUE, 999,
         "999", 0},
        {"a value beyond them", [&] { return Send(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(1000)); }, FALSE,
         999, "999", 0},
        {"narrower limits bring the value within",
         [&] { return Send(spin, SPBM_SETLIMITS, MPFROMLONG(27), MPFROMLONG(1)); }, TRUE, 27, "27", 1},
        {"limits upside down", [&] { return Send(spin, SPBM_SETLIMITS, MPFROMLONG(1), MPFROMLONG(27)); },
         FALSE, 27, "27", 0},
        {"overridden limits leave the value",
         [&] { return Send(spin, SPBM_OVERRIDESETLIMITS, MPFROMLONG(10), MPFROMLONG(5)); }, TRUE, 27, "27",
         0},
        {"a value within the overridden limits",
         [&] { return Send(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(8)); }, TRUE, 8, "8", 1},
        {"spun up by the program", [&] { return Send(spin, SPBM_SPINUP, MPFROMLONG(2)); }, TRUE, 10, "10", 1},
        {"spun down round the bottom", [&] { return Send(spin, SPBM_SPINDOWN, MPFROMLONG(7)); }, TRUE, 9, "9",
         1},
        {"the program's text", [&] { return LONG(WinSetWindowText(spin, "7")); }, TRUE, 9, "7", 1},
        {"an array", [&] { return Send(spin, SPBM_SETARRAY, MPFROMP(kBitrates), MPFROMSHORT(3)); }, TRUE, 0,
         "32", 1},
        {"an index into it", [&] { return Send(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(2)); }, TRUE, 2, "48",
         1},
        {"numeric again", [&] { return Send(spin, SPBM_SETLIMITS, MPFROMLONG(31), MPFROMLONG(-31)); }, TRUE,
         2, "2", 1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.act(), s.answer) << s.name;
        EXPECT_EQ(State(spin).value, s.value) << s.name;
        EXPECT_EQ(pmtest::Text(spin), s.shown) << s.name;
        // Taken without dispatching, so it holds just what was sent during the action. A refused
        // request, or a value equal to the present one, must leave it empty.
        std::vector<USHORT> codes = Codes(Sent());
        EXPECT_EQ(codes, std::vector<USHORT>(s.sent, SPBN_CHANGE)) << s.name;
        // Now the queue is dispatched, and it must bring nothing: a change by the program is not
        // announced a second time by post.
        EXPECT_TRUE(Heard().empty()) << s.name << ": nothing posted";
    }
    // Upper comes first here too, as in SPBM_SETLIMITS. Both start at 0, which is neither limit,
    // so each must have been written.
    LONG upper = 0, lower = 0;
    EXPECT_TRUE(Send(spin, SPBM_QUERYLIMITS, MPFROMP(&upper), MPFROMP(&lower)));
    EXPECT_EQ(upper, 31);
    EXPECT_EQ(lower, -31);
    EXPECT_EQ(pmtest::Info(spin).state, "value=2 limits=-31..31 shows \"2\" master");
}

// The servant has no arrows of its own in use here: it is spun through the master, and the focus
// decides which of the two takes the step. Both must therefore be linked by SPBM_SETMASTER before
// the focus is moved.
TEST_F(SpinButtons, AMastersArrowsSpinItsServantThatHasTheFocus) {
    HWND master = Spin(SPBS_MASTER | SPBS_NUMERICONLY, 9, 0);
    HWND servant = Make(WC_SPINBUTTON, "", SPBS_SERVANT | SPBS_NUMERICONLY, 1307, 60, 24);
    Send(servant, SPBM_SETLIMITS, MPFROMLONG(99), MPFROMLONG(0));
    EXPECT_TRUE(Send(servant, SPBM_SETMASTER, MPFROMHWND(master)));
    EXPECT_EQ(State(servant).masterWindow, master);
    Sent();
    // With the focus on the servant the master's arrow takes the servant from 0 to 1 and leaves
    // the master at 0.
    WinSetFocus(HWND_DESKTOP, servant);
    ASSERT_TRUE(pmtest::SpinUp(master));
    EXPECT_EQ(State(servant).value, 1);
    EXPECT_EQ(State(master).value, 0);
    // With the focus back on the master the same arrow now steps the master and the servant keeps
    // its 1.
    WinSetFocus(HWND_DESKTOP, master);
    ASSERT_TRUE(pmtest::SpinUp(master));
    EXPECT_EQ(State(servant).value, 1);
    EXPECT_EQ(State(master).value, 1);
    // The notices come from the spin button that changed.
    std::vector<notices::Notice> heard = Heard();
    // Two spins of three notices: arrow, change and end. The first three carry the servant's id
    // and the next three the master's, so indexes 0 and 3 are the starts of the two groups. The
    // count is asserted before they are read.
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard[0].id, 1307);
    EXPECT_EQ(heard[3].id, 1306);
}

TEST_F(SpinButtons, ThePagesSpinButtonsLoadWithTheirStylesAndTheDumpShowsThem) {
    HWND page = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kDlgLists, nullptr);
    ASSERT_NE(page, 0u);
    // What the styles in the dialog template must come out as. It is checked before any message is
    // sent to the controls, so nothing but the template has shaped them.
    struct Case {
        ULONG id;
        bool readOnly, numericOnly;
        ULONG justify;
    } cases[] = {
        {1301, false, true, SPBS_JUSTLEFT},
        {1300, false, true, SPBS_JUSTDEFAULT},
        {1311, true, false, SPBS_JUSTDEFAULT},
        {1314, true, true, SPBS_JUSTRIGHT},
    };
    for (const Case& c : cases) {
        SpinButtonSnapshot s = State(WinWindowFromID(page, c.id));
        EXPECT_TRUE(s.master) << c.id;
        EXPECT_EQ(s.readOnly, c.readOnly) << c.id;
        EXPECT_EQ(s.numericOnly, c.numericOnly) << c.id;
        EXPECT_EQ(s.justify, c.justify) << c.id;
    }
    // As the page loads them.
    WinSendDlgItemMsg(page, 1301, SPBM_SETLIMITS, MPFROMLONG(4), MPFROMLONG(0));
    WinSendDlgItemMsg(page, 1301, SPBM_SETCURRENTVALUE, MPFROMLONG(1), nullptr);
    WinSendDlgItemMsg(page, 1311, SPBM_SETARRAY, MPFROMP(kBitrates), MPFROMSHORT(std::size(kBitrates)));
    // An index again: 8 in the bitrates is "128", and the dump prints it with the count of
    // entries, 8 of 14.
    WinSendDlgItemMsg(page, 1311, SPBM_SETCURRENTVALUE, MPFROMLONG(8), nullptr);
    // One dump taken after all four messages. The checks look for parts of it, so the lines of
    // other controls on the page do not matter, and the whole dump is printed when a part is not
    // found.
    std::string tree = pmtest::Tree(page);
    EXPECT_NE(tree.find("#32 id=1301 \"1\" style=0x80030019"), std::string::npos) << tree;
    EXPECT_NE(tree.find("value=1 limits=0..4 shows \"1\" master"), std::string::npos) << tree;
    EXPECT_NE(tree.find("value=8 of 14 shows \"128\" readonly master"), std::string::npos) << tree;
    // Control 1314 was given neither limits nor a value. Its limits stand at 0 to 0 and its field
    // is empty, which the dump reports as invalid even though the field is read-only.
    EXPECT_NE(tree.find("value=0 limits=0..0 shows \"\" invalid readonly master"), std::string::npos)
        << tree << "\n1314, never set";
    WinDestroyWindow(page);
}

}  // namespace
