// Modal windows of the program on the screen: a dialog from a template
// answered with the keyboard, a message box answered with the mouse, a
// pop-up menu chosen from and dismissed, and a window the program paints
// itself.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "fixture.h"
#include "os2/pmgpi.h"
#include "pm/testing/pmtest.h"

namespace displaytest {
namespace {

constexpr ULONG kFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_MENU;

std::mutex gAnswerMu;
std::string gAnswer;

// Reads the field when OK ends the dialog, as the program's dialogs do.
MRESULT QuestionProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_OK) {
        char buf[64];
        WinQueryDlgItemText(hwnd, kIdField, sizeof buf, buf);
        std::lock_guard lk(gAnswerMu);
        gAnswer = buf;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

std::string Answer() {
    std::lock_guard lk(gAnswerMu);
    return gAnswer;
}

class Dialogs : public DisplayTest {
  protected:
    void StartMain(Program** program) {
        program_ = std::make_unique<Program>([this](HAB) {
            frame = MakeFrame("Ripwell", kFlags, &client);
            WinSetWindowPos(frame, 0, 50, 50, 550, 420, SWP_MOVE | SWP_SIZE | SWP_SHOW);
            return std::vector<HWND>{frame};
        });
        while (!program_->Ready()) std::this_thread::yield();
        *program = program_.get();
    }
    void TearDown() override {
        program_.reset();
        DisplayTest::TearDown();
    }
    HWND frame = 0, client = 0;
    std::unique_ptr<Program> program_;
};

TEST_F(Dialogs, AModalDialogShowsOverItsDisabledOwnerAndIsAnsweredWithTheKeyboard) {
    Program* program;
    StartMain(&program);
    QWidget* main = WidgetFor(frame);
    ASSERT_TRUE(WaitFor([&] { return main->isVisible(); }));
    struct Case {
        const char* name;
        const char* typed;
        Qt::Key key;
        ULONG result;
    } cases[] = {
        {"Enter presses the default OK", "Kind of Blue", Qt::Key_Return, DID_OK},
        {"Escape cancels", "Giant Steps", Qt::Key_Escape, DID_CANCEL},
    };
    for (const Case& c : cases) {
        std::atomic<ULONG> result{0};
        program->Start(
            [&] { result = WinDlgBox(HWND_DESKTOP, frame, QuestionProc, 0, kDlgQuestion, nullptr); });
        HWND dlg = pmtest::WaitForWindow([](const pmtest::WindowInfo& i) { return i.dialog && i.visible; });
        ASSERT_NE(dlg, 0u) << c.name;
        QWidget* dialog = WidgetFor(dlg);
        ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); })) << c.name;
        EXPECT_TRUE(dialog->isWindow());
        EXPECT_EQ(dialog->windowTitle(), "Disc title");
        // 152 x 70 dialog units are 304 x 140 pixels; the desktop draws the
        // title bar and the 3-pixel border.
        EXPECT_EQ(dialog->size(), QSize(298, 114)) << c.name;
        // The owner takes no input while the dialog runs.
        ASSERT_TRUE(WaitFor([&] { return !main->isEnabled(); })) << c.name;
        auto* text = WidgetAs<QLabel>(WinWindowFromID(dlg, kIdQuestionText));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), "Title of the disc:");
        // The dialog's font, 9.WarpSans, is the desktop's sans-serif at 9 points.
        EXPECT_EQ(text->font().pointSize(), 9);
        auto* field = WidgetAs<QLineEdit>(WinWindowFromID(dlg, kIdField));
        ASSERT_NE(field, nullptr);
        // The keyboard goes to the dialog's first field, where the dialog
        // put the focus.
        ASSERT_TRUE(WaitFor([&] { return dialog->focusWidget() == field; })) << c.name;
        QTest::keyClicks(field, c.typed);
        ASSERT_TRUE(WaitFor([&] { return field->text() == c.typed; }));
        if (c.result == DID_OK) {
            EXPECT_EQ(Screenshot(dialog, "dialog"), dialog->size());
        }
        QTest::keyClick(field, c.key);
        ASSERT_TRUE(WaitFor([&] { return program->Done(); })) << c.name;
        EXPECT_EQ(result.load(), c.result) << c.name;
        if (c.result == DID_OK) {
            EXPECT_EQ(Answer(), c.typed);
        }
        ASSERT_TRUE(WaitFor([&] { return main->isEnabled() && display->WidgetOf(dlg) == nullptr; }))
            << c.name;
    }
}

TEST_F(Dialogs, AMessageBoxShowsItsTextAndButtonsAndAnswersWithTheOneClicked) {
    Program* program;
    StartMain(&program);
    std::atomic<ULONG> result{0};
    program->Start([&] {
        result = WinMessageBox(HWND_DESKTOP, frame, "Another copy of Ripwell is runing!", "Ripwell Error!!!",
                               0, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
    });
    HWND box = pmtest::WaitForMessageBox("Ripwell Error!!!");
    ASSERT_NE(box, 0u);
    QWidget* w = WidgetFor(box);
    ASSERT_TRUE(WaitFor([&] { return w->isVisible(); }));
    EXPECT_EQ(w->windowTitle(), "Ripwell Error!!!");
    QStringList labels, buttons;
    for (auto* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty()) labels << l->text();
    QList<QPushButton*> pushes = w->findChildren<QPushButton*>();
    std::sort(pushes.begin(), pushes.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    for (auto* b : pushes) buttons << b->text();
    EXPECT_EQ(labels, QStringList({"Another copy of Ripwell is runing!"}));
    EXPECT_EQ(buttons, QStringList({"&Yes", "&No"}));
    // The box is wide enough for its text and its buttons.
    QLabel* text = nullptr;
    for (auto* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty()) text = l;
    ASSERT_NE(text, nullptr);
    EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(text->text()));
    // The question mark stands whole inside the box, clear of its title bar.
    QLabel* icon = nullptr;
    for (auto* l : w->findChildren<QLabel*>())
        if (l->text().isEmpty()) icon = l;
    ASSERT_NE(icon, nullptr);
    EXPECT_GE(icon->y(), 0);
    EXPECT_TRUE(w->rect().contains(icon->geometry())) << icon->y() << " " << icon->height();
    EXPECT_EQ(Screenshot(w, "message-box"), w->size());
    QPushButton* no = nullptr;
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == "&No") no = b;
    ASSERT_NE(no, nullptr);
    QTest::mouseClick(no, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return program->Done(); }));
    EXPECT_EQ(result.load(), MBID_NO);
}

TEST_F(Dialogs, APopUpMenuRunsWhileTheProgramWaitsAndEndsWithTheChoiceOrWithout) {
    Program* program;
    StartMain(&program);
    HWND popup = 0;
    program->Call([&] { popup = WinLoadMenu(client, 0, kMenuPopup); });
    ASSERT_NE(popup, 0u);
    struct Case {
        const char* name;
        int item;  // clicked; -1: Escape
        ULONG command;
    } cases[] = {{"Icon View chosen", 1, 730}, {"dismissed with Escape", -1, 0}};
    for (const Case& c : cases) {
        ForgetHeard();
        program->Start(
            [&] { WinPopupMenu(client, client, popup, 40, 60, 0, PU_KEYBOARD | PU_MOUSEBUTTON1); });
        auto* menu = qobject_cast<QMenu*>(WidgetFor(popup));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); })) << c.name;
        QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0]->text(), "Detail View");
        EXPECT_TRUE(items[0]->isChecked());
        EXPECT_FALSE(items[2]->isEnabled());
        if (c.item >= 0)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(items[c.item]).center());
        else
            QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(WaitFor([&] { return program->Done(); })) << c.name;
        ASSERT_TRUE(WaitFor([&] { return HeardOf(client, WM_MENUEND).size() == 1; })) << c.name;
        program->Call([] {});  // what the menu's end posted is handled by now
        auto commands = HeardOf(client, WM_COMMAND);
        if (c.command) {
            ASSERT_EQ(commands.size(), 1u) << c.name;
            EXPECT_EQ(commands[0].mp1, c.command);
        } else {
            EXPECT_TRUE(commands.empty()) << c.name;
        }
        // The display puts the menu's end on the screen once it has heard
        // of it, after the program.
        EXPECT_TRUE(WaitFor([&] { return !menu->isVisible(); })) << c.name;
        // What the user chose is the menu's business: the check mark stays
        // where the program has it.
        EXPECT_TRUE(items[0]->isChecked());
        EXPECT_FALSE(items[1]->isChecked());
    }
}

constexpr char kPainterClass[] = "StandIn_Painter";

// Paints as the main window's client does: the background, a framed
// rectangle drawn with lines, a filled box and a text.
MRESULT PainterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    RECTL r;
    HPS hps = WinBeginPaint(hwnd, 0, &r);
    WinFillRect(hps, &r, SYSCLR_DIALOGBACKGROUND);
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    RECTL box{10, 10, 60, 40};
    WinFillRect(hps, &box, 0xFF0000);
    GpiSetColor(hps, 0x0000FF);
    POINTL start{100, 10};
    GpiMove(hps, &start);
    POINTL rest[] = {{100, 80}, {180, 80}};
    GpiPolyLine(hps, 2, rest);
    POINTL at{10, 100};
    GpiSetColor(hps, 0x000000);
    GpiCharStringAt(hps, &at, 7, "Ripwell");
    WinEndPaint(hps);
    return nullptr;
}

TEST_F(Dialogs, AWindowThatPaintsItselfShowsWhatItsPaintCallsDrew) {
    HWND paintFrame = 0, painter = 0;
    Program program([&](HAB hab) {
        WinRegisterClass(hab, kPainterClass, PainterProc, CS_SIZEREDRAW, 0);
        ULONG fcf = FCF_TITLEBAR | FCF_SIZEBORDER;
        paintFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, kPainterClass, "Painted", 0, 0, 0, &painter);
        WinSetWindowPos(paintFrame, 0, 10, 10, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        return std::vector<HWND>{paintFrame};
    });
    while (!program.Ready()) std::this_thread::yield();
    QWidget* canvas = WidgetFor(painter);
    ASSERT_NE(canvas, nullptr);
    QImage shot;
    const int h = 200 - 8 - 20;  // the client's height
    ASSERT_TRUE(WaitFor([&] {
        shot = canvas->grab().toImage();
        return shot.height() == h && shot.pixelColor(20, h - 1 - 20) == QColor(255, 0, 0);
    }));
    // PM's y runs up from the bottom: the box's rows 10 to 39 are the
    // screen's h-40 to h-11.
    EXPECT_EQ(shot.pixelColor(10, h - 11), QColor(255, 0, 0));
    EXPECT_NE(shot.pixelColor(10, h - 10), QColor(255, 0, 0));
    EXPECT_NE(shot.pixelColor(60, h - 20), QColor(255, 0, 0));
    // The lines: up the left side, then along the top.
    EXPECT_EQ(shot.pixelColor(100, h - 1 - 50), QColor(0, 0, 255));
    EXPECT_EQ(shot.pixelColor(140, h - 1 - 80), QColor(0, 0, 255));
    // The text stands on its base line at y 100: dark pixels just above it.
    bool ink = false;
    for (int x = 10; x < 60 && !ink; ++x)
        for (int y = h - 1 - 110; y < h - 1 - 100 && !ink; ++y) ink = shot.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(ink);
    Screenshot(canvas, "painted");
}

}  // namespace
}  // namespace displaytest
