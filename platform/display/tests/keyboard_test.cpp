// The keyboard on the program's windows: a field's label's mnemonic with
// Alt moves the focus to the field, a plain mnemonic letter answers a
// message box, and the focus comes back where it was once a modal dialog
// has closed.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "fixture.h"
#include "pm/testing/pmtest.h"

namespace displaytest {
namespace {

// Sends keys to the program's widgets from the test thread and checks where the focus and the
// answers end up, both in Qt and in PM. Each test begins with a frame whose entry field has been
// given the focus on the program's thread, and then starts a modal call there. That call keeps the
// program's thread until the box or dialog closes, so the test thread finds the window, presses
// keys and waits for Done() before it starts the next one.
constexpr ULONG kIdTitle = 1501, kIdWrite = 1502;

class Keyboard : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        program = std::make_unique<Program>([this](HAB) {
            frame = MakeFrame("Ripwell", FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX, &client);
            title = WinCreateWindow(client, WC_ENTRYFIELD, "Unknown disc", WS_VISIBLE | ES_AUTOSCROLL, 10, 50,
                                    200, 20, frame, HWND_TOP, kIdTitle, nullptr, nullptr);
            WinCreateWindow(client, WC_BUTTON, "~Write", WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24, frame,
                            HWND_TOP, kIdWrite, nullptr, nullptr);
            WinSetWindowPos(frame, 0, 50, 50, 550, 420, SWP_MOVE | SWP_SIZE | SWP_SHOW);
            // The focus goes to the field once the frame has been shown; the modal dialog test
            // takes this as its starting point.
            WinSetFocus(HWND_DESKTOP, title);
            return std::vector<HWND>{frame};
        });
        while (!program->Ready()) std::this_thread::yield();
        main = WidgetFor(frame);
        ASSERT_TRUE(WaitFor([&] { return main && main->isVisible(); }));
    }
    void TearDown() override {
        // Left to the member's destructor, the program would end only after
        // DisplayTest::TearDown() had run; here it ends before.
        program.reset();
        DisplayTest::TearDown();
    }
    // Runs a dialog of the program's from its template; its window.
    HWND StartDialog(ULONG id, const char* title) {
        // WinDlgBox returns only after the dialog is closed, so the window cannot come from the
        // call and is looked up by its title.
        program->Start([this, id] { WinDlgBox(HWND_DESKTOP, frame, nullptr, 0, id, nullptr); });
        return pmtest::WaitForWindow(
            [title](const pmtest::WindowInfo& i) { return i.dialog && i.visible && i.text == title; });
    }
    std::unique_ptr<Program> program;
    HWND frame = 0, client = 0, title = 0;
    QWidget* main = nullptr;
};

TEST_F(Keyboard, AltAndALabelsMnemonicMoveTheFocusToTheFieldItLabels) {
    HWND dlg = StartDialog(kDlgLabels, "Network");
    ASSERT_NE(dlg, 0u);
    QWidget* dialog = WidgetFor(dlg);
    QWidget* user = WidgetFor(WinWindowFromID(dlg, kIdUser));
    QWidget* burst = WidgetFor(WinWindowFromID(dlg, kIdBurst));
    QWidget* ok = WidgetFor(WinWindowFromID(dlg, DID_OK));
    ASSERT_TRUE(user && burst && ok);
    // Waiting for the first focus matters: if it arrived later, it could take the focus away from
    // the widget a case starts in.
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible() && QApplication::focusWidget() == user; }));
    // Each case starts in a widget other than its target, so a key that does nothing fails. The
    // last starts at OK because the case before it leaves the focus on user, its own target.
    struct Case {
        const char* name;
        QWidget* from;
        Qt::Key key;
        QWidget* to;
    } cases[] = {
        {"Sector ~burst: past a static to its field", user, Qt::Key_B, burst},
        {"~Username:", burst, Qt::Key_U, user},
        {"the group box ~Network: to the first field in it", ok, Qt::Key_N, user},
    };
    for (const Case& c : cases) {
        c.from->setFocus();
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == c.from; })) << c.name;
        QTest::keyClick(c.from, c.key, Qt::AltModifier);
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == c.to; })) << c.name;
    }
    Screenshot(dialog, "mnemonics");
    QTest::keyClick(user, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return program->Done(); }));
}

TEST_F(Keyboard, APlainMnemonicLetterAnswersAMessageBox) {
    struct Case {
        const char* name;
        Qt::Key key;
        ULONG result;
    } cases[] = {{"n: No", Qt::Key_N, MBID_NO}, {"y: Yes", Qt::Key_Y, MBID_YES}};
    for (const Case& c : cases) {
        // Written on the program's thread and read here after Done(). The initial 0 is neither
        // MBID_NO nor MBID_YES, so it cannot pass for an answer.
        std::atomic<ULONG> result{0};
        program->Start([&] {
            result = WinMessageBox(HWND_DESKTOP, frame, "File x exist, Overwrite it?", "File Exist", 0,
                                   MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
        });
        HWND box = pmtest::WaitForMessageBox("File Exist");
        ASSERT_NE(box, 0u) << c.name;
        QWidget* w = WidgetFor(box);
        ASSERT_TRUE(WaitFor([&] { return w->isVisible() && w->findChildren<QPushButton*>().size() == 2; }));
        // In the button the keyboard is at, which takes no letters.
        auto* yes = WidgetAs<QPushButton>(WinWindowFromID(box, MBID_YES));
        ASSERT_NE(yes, nullptr);
        // Yes has the focus in both cases, so N ending the box with MBID_NO shows that the letter
        // chose the button, not the focus.
        yes->setFocus();
        QTest::keyClick(yes, c.key);
        ASSERT_TRUE(WaitFor([&] { return program->Done(); })) << c.name;
        EXPECT_EQ(result.load(), c.result) << c.name;
    }
}

TEST_F(Keyboard, AfterAModalDialogTheFocusIsBackWhereItWasAndShows) {
    QWidget* field = WidgetFor(title);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == field; }));
    // The second round starts from the focus the first one restored, so a restoration that works
    // only once fails here.
    struct Case {
        const char* name;
        ULONG dialog;
        const char* title;
    } cases[] = {{"a dialog", kDlgQuestion, "Disc title"}, {"again", kDlgLabels, "Network"}};
    for (const Case& c : cases) {
        HWND dlg = StartDialog(c.dialog, c.title);
        ASSERT_NE(dlg, 0u) << c.name;
        QWidget* dialog = WidgetFor(dlg);
        ASSERT_TRUE(WaitFor([&] {
            return dialog->isVisible() && QApplication::focusWidget() &&
                   QApplication::focusWidget()->window() == dialog;
        })) << c.name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return program->Done(); })) << c.name;
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == field && field->hasFocus(); }))
            << c.name << ": "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "none");
        EXPECT_EQ(QApplication::activeWindow(), main) << c.name;
        // Shown as the keyboard's focus is, with its cue.
        EXPECT_TRUE(main->testAttribute(Qt::WA_KeyboardFocusChange)) << c.name;
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), title) << c.name;
    }
}

}  // namespace
}  // namespace displaytest
