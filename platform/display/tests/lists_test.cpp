// Lists and fields of the settings pages and the main window on the
// screen: a list box, the genre's drop-down combo box, the year's spin
// button and a multi-line field. The lists are the controls': the widget
// shows the selection the control has after the user's click or key.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "fixture.h"
#include "pm/testing/pmtest.h"

namespace displaytest {
namespace {

// Acts on the widgets of a list box, combo boxes, a spin button and a multi-line field, and
// compares up to three places: the widget, the control's own snapshot or text, and the WM_CONTROL
// codes the client heard. SetUp makes and fills the controls on the program's thread; the tests
// click and type on the test thread. Since a change has to cross between the two, what follows an
// action is mostly awaited with WaitFor, not read at once.
constexpr ULONG kIdList = 1501, kIdGenre = 1502, kIdYear = 1503, kIdNotes = 1504;

class Lists : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        program = std::make_unique<Program>([this](HAB) {
            frame = MakeFrame("Ripwell", FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER, &client);
            auto child = [&](PCSZ cls, ULONG style, LONG x, LONG y, LONG cx, LONG cy, ULONG id) {
                return WinCreateWindow(client, cls, "", WS_VISIBLE | WS_TABSTOP | style, x, y, cx, cy, frame,
                                       HWND_TOP, id, nullptr, nullptr);
            };
            list = child(WC_LISTBOX, 0, 10, 200, 200, 100, kIdList);
            genre = child(WC_COMBOBOX, CBS_DROPDOWN, 220, 200, 150, 120, kIdGenre);
            year = child(WC_SPINBUTTON, SPBS_MASTER | SPBS_NUMERICONLY, 220, 160, 80, 22, kIdYear);
            notes = child(WC_MLE, MLS_BORDER | MLS_VSCROLL, 10, 10, 300, 100, kIdNotes);
            // LIT_END appends, so both lists keep this order from index 0, and the tests count on
            // it: 2 is Country, 6 is Jazz.
            for (const char* t : {"Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Jazz"}) {
                WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(t));
                WinSendMsg(genre, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(t));
            }
            // SPBM_SETLIMITS takes the upper limit first. The limits are set before the value, so
            // 1959 lands within 1900 to 2030.
            WinSendMsg(year, SPBM_SETLIMITS, MPFROMLONG(2030), MPFROMLONG(1900));
            WinSendMsg(year, SPBM_SETCURRENTVALUE, MPFROMLONG(1959), nullptr);
            WinSetWindowPos(frame, 0, 40, 40, 420, 360, SWP_MOVE | SWP_SIZE | SWP_SHOW);
            return std::vector<HWND>{frame};
        });
        while (!program->Ready()) std::this_thread::yield();
        ASSERT_TRUE(WaitFor([&] { return WidgetFor(frame) && WidgetFor(frame)->isVisible(); }));
    }
    void TearDown() override {
        program.reset();
        DisplayTest::TearDown();
    }
    // The notifications of one control the client heard.
    std::vector<USHORT> Notified(ULONG id) {
        std::vector<USHORT> codes;
        // mp1 of WM_CONTROL holds the control's id in its low word and the code in its high word:
        // 0x000205DE is code 2 from control 1502, the genre.
        for (const Heard& h : HeardOf(client, WM_CONTROL))
            if ((h.mp1 & 0xFFFF) == id) codes.push_back(USHORT(h.mp1 >> 16));
        return codes;
    }
    // True once the code has been heard at least once, whatever came before or after it; it tells
    // neither order nor number.
    bool Told(ULONG id, USHORT code) {
        auto c = Notified(id);
        return std::find(c.begin(), c.end(), code) != c.end();
    }
    std::unique_ptr<Program> program;
    HWND frame = 0, client = 0, list = 0, genre = 0, year = 0, notes = 0;
};

TEST_F(Lists, AListBoxSelectsWhatTheUserClicksAndMovesWithTheKeys) {
    auto* w = WidgetAs<QListWidget>(list);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitFor([&] { return w->count() == 7; }));
    EXPECT_EQ(w->item(6)->text(), "Jazz");
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, w->visualItemRect(w->item(2)).center());
    ASSERT_TRUE(WaitFor([&] { return w->item(2)->isSelected(); }));
    // The widget follows the control's selection, so once item 2 shows as selected the snapshot is
    // read without a further wait.
    EXPECT_EQ(pmtest::Control<pmtest::ListBoxSnapshot>(list)->selected, 2);
    ASSERT_TRUE(WaitFor([&] { return Told(kIdList, LN_SELECT); }));
    w->setFocus();
    QTest::keyClick(w, Qt::Key_Down);
    // Down moves the selection from 2 to 3. Item 2 must lose it as well, or the widget would have
    // added a selection of its own.
    ASSERT_TRUE(WaitFor([&] { return w->item(3)->isSelected() && !w->item(2)->isSelected(); }));
    DoubleClick(w->viewport(), w->visualItemRect(w->item(1)).center());
    ASSERT_TRUE(WaitFor([&] { return Told(kIdList, LN_ENTER); }));
    EXPECT_EQ(pmtest::Control<pmtest::ListBoxSnapshot>(list)->selected, 1);
    // What the program selects shows too, and no Qt selection of its own.
    program->Call([&] { WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(6), MPFROMSHORT(TRUE)); });
    ASSERT_TRUE(WaitFor([&] { return w->item(6)->isSelected(); }));
    EXPECT_EQ(w->selectedItems().size(), 1);
}

TEST_F(Lists, TheGenreComboBoxDropsDownTakesAPickAndTakesTyping) {
    auto* c = WidgetAs<QComboBox>(genre);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(WaitFor([&] { return c->count() == 7; }));
    // The widget is the entry line; the list drops down below it.
    auto snap = pmtest::Control<pmtest::ComboBoxSnapshot>(genre);
    ASSERT_TRUE(snap);
    // The control was made 120 high, drop-down list included, so the widget's height is held
    // against entryCy.
    EXPECT_EQ(c->height(), snap->entryCy);
    c->showPopup();
    ASSERT_TRUE(WaitFor([&] { return Told(kIdGenre, CBN_SHOWLIST); }));
    ASSERT_TRUE(WaitFor([&] { return c->view()->isVisible(); }));
    // Down to the last genre and Enter, in the list that dropped down.
    QAbstractItemView* view = c->view();
    // End goes to the last row, index 6, and Return picks it. The keys go to the view, as they
    // would while the list is down.
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return pmtest::Text(genre) == "Jazz"; }));
    ASSERT_TRUE(WaitFor([&] { return Told(kIdGenre, CBN_LBSELECT) && c->lineEdit()->text() == "Jazz"; }));
    // With Jazz selected, the typing replaces it. Bebop is no item of the list, so the text can
    // only come from the entry line.
    c->lineEdit()->selectAll();
    QTest::keyClicks(c->lineEdit(), "Bebop");
    ASSERT_TRUE(WaitFor([&] { return pmtest::Text(genre) == "Bebop"; }));
    EXPECT_EQ(c->lineEdit()->text(), "Bebop");
    ASSERT_TRUE(WaitFor([&] { return Told(kIdGenre, CBN_EFCHANGE); }));
}

TEST_F(Lists, ADropDownListDropsDownAsFarAsItsWindowGoesAndScrolls) {
    // As the main window's genre: no entry line of its own to type in, the
    // window 100 pixels lower than the line, many more genres than rows.
    HWND genres = 0;
    // genres is read right after Call(), which relies on the lambda having run to its end by then.
    program->Call([&] {
        genres = WinCreateWindow(client, WC_COMBOBOX, "", WS_VISIBLE | CBS_DROPDOWNLIST, 220, 60, 150, 122,
                                 frame, HWND_TOP, 1505, nullptr, nullptr);
        for (int i = 0; i < 40; ++i) {
            std::string g = "Genre " + std::to_string(i);
            WinSendMsg(genres, LM_INSERTITEM, MPFROMSHORT(USHORT(LIT_END)), MPFROMP(g.c_str()));
        }
    });
    auto* c = WidgetAs<QComboBox>(genres);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(WaitFor([&] { return c->count() == 40; }));
    auto snap = pmtest::Control<pmtest::ComboBoxSnapshot>(genres);
    ASSERT_TRUE(snap);
    EXPECT_EQ(snap->rows, (122 - snap->entryCy) / 16);
    c->showPopup();
    QAbstractItemView* view = c->view();
    QWidget* popup = view->window();
    ASSERT_TRUE(WaitFor([&] { return popup->isVisible() && Told(1505, CBN_SHOWLIST); }));
    // Below the line, as many rows high as the window holds, not all 40.
    EXPECT_GE(popup->geometry().top(), c->mapToGlobal(QPoint(0, c->height())).y() - 1);
    // The popup is measured in the view's own row height, which need not be the control's 16
    // pixels. One row either way leaves room for borders and rounding: with 6 rows it must be
    // between 5 and 7 rows high.
    const int row = view->sizeHintForRow(0);
    EXPECT_LE(popup->height(), (snap->rows + 1) * row) << popup->height() << " for rows of " << row;
    EXPECT_GE(popup->height(), (snap->rows - 1) * row);
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    Screenshot(WidgetFor(frame), "drop-down-list");
    c->hidePopup();
    ASSERT_TRUE(WaitFor([&] { return !popup->isVisible(); }));
}

TEST_F(Lists, TheYearSpinButtonStepsWithItsArrowsAndTakesTypedDigits) {
    auto* s = qobject_cast<QAbstractSpinBox*>(WidgetFor(year));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(WaitFor([&] { return s->text() == "1959"; }));
    s->setFocus();
    QTest::keyClick(s, Qt::Key_Up);
    ASSERT_TRUE(WaitFor([&] { return s->text() == "1960"; }));
    EXPECT_EQ(pmtest::Control<pmtest::SpinButtonSnapshot>(year)->value, 1960);
    ASSERT_TRUE(WaitFor([&] { return Told(kIdYear, SPBN_UPARROW); }));
    // No wait between the two steps: both must count, from 1960 to 1959 to 1958.
    s->stepDown();
    s->stepDown();
    ASSERT_TRUE(WaitFor([&] { return s->text() == "1958"; }));
    s->selectAll();
    QTest::keyClicks(s, "1977");
    // Typed digits are looked for in shown, the field's text, and not in value.
    ASSERT_TRUE(WaitFor([&] { return pmtest::Control<pmtest::SpinButtonSnapshot>(year)->shown == "1977"; }));
    ASSERT_TRUE(WaitFor([&] { return Told(kIdYear, SPBN_CHANGE); }));
}

TEST_F(Lists, AMultiLineFieldHoldsWhatIsTypedLineByLine) {
    auto* m = WidgetAs<QPlainTextEdit>(notes);
    ASSERT_NE(m, nullptr);
    m->setFocus();
    QTest::keyClicks(m, "Side one");
    QTest::keyClick(m, Qt::Key_Return);
    QTest::keyClicks(m, "Side two");
    ASSERT_TRUE(WaitFor([&] { return pmtest::Text(notes) == "Side one\nSide two"; })) << pmtest::Text(notes);
    EXPECT_EQ(pmtest::Control<pmtest::MleSnapshot>(notes)->lines,
              (std::vector<std::string>{"Side one", "Side two"}));
    ASSERT_TRUE(WaitFor([&] { return Told(kIdNotes, MLN_CHANGE); }));
    // The other direction: the program's text replaces what was typed, both lines of it.
    program->Call([&] { WinSetWindowText(notes, "Recorded 1959"); });
    ASSERT_TRUE(WaitFor([&] { return m->toPlainText() == "Recorded 1959"; }));
    Screenshot(WidgetFor(frame), "lists-and-fields");
}

}  // namespace
}  // namespace displaytest
