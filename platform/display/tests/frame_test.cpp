// A frame shaped as the program's main window, with its menu bar and the
// simple controls: what the program makes shows as real widgets in their
// places, what the user does to the widgets reaches the program as the test
// driver's input does, and what the program changes follows on the screen.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <condition_variable>
#include <mutex>

#include "display/look.h"
#include "fixture.h"
#include "os2/pmgpi.h"
#include "pm/testing/pmtest.h"

namespace displaytest {
namespace {

constexpr ULONG kFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_MENU | FCF_ICON;
constexpr ULONG kIdWrite = 510, kIdMini = 511, kIdTitle = 512, kIdLabel = 513, kIdGroup = 514;

struct MainWindow {
    HWND frame = 0, client = 0, menu = 0;
    HWND write = 0, mini = 0, title = 0, label = 0, group = 0;
};

// The frame at 100,80 with 550 x 420 pixels, its controls children of the
// client and owned by the frame, as the main window has them.
std::vector<HWND> MakeMainWindow(MainWindow* m) {
    m->frame = MakeFrame("Ripwell", kFlags, &m->client);
    m->menu = WinWindowFromID(m->frame, FID_MENU);
    auto child = [&](PCSZ cls, PCSZ text, ULONG style, LONG x, LONG y, LONG cx, LONG cy, ULONG id) {
        return WinCreateWindow(m->client, cls, text, WS_VISIBLE | style, x, y, cx, cy, m->frame, HWND_TOP, id,
                               nullptr, nullptr);
    };
    m->group = child(WC_STATIC, "Output", SS_GROUPBOX, 240, 10, 200, 100, kIdGroup);
    m->write = child(WC_BUTTON, "~Write", BS_PUSHBUTTON, 10, 10, 80, 24, kIdWrite);
    m->mini = child(WC_BUTTON, "~Mini icons", BS_AUTOCHECKBOX, 100, 10, 120, 20, kIdMini);
    m->title = child(WC_ENTRYFIELD, "Unknown disc", ES_AUTOSCROLL, 10, 50, 200, 20, kIdTitle);
    m->label = child(WC_STATIC, "Disc title:", SS_TEXT | DT_LEFT, 10, 80, 120, 16, kIdLabel);
    WinSetWindowPos(m->frame, 0, 100, 80, 550, 420, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    return {m->frame};
}

class Frame : public DisplayTest {};

// The frame's window is shown on the desktop, where its widget has it.
bool SettledOnTheDesktop(QWidget* frame) {
    return frame->isVisible() && frame->windowHandle() && frame->windowHandle()->isExposed() &&
           frame->windowHandle()->geometry() == frame->geometry();
}

TEST_F(Frame, ShowsAsADesktopWindowWithItsMenuAndControlsInPlace) {
    MainWindow m;
    Program program([&](HAB) { return MakeMainWindow(&m); });
    while (!program.Ready()) std::this_thread::yield();

    QWidget* frame = WidgetFor(m.frame);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitFor([&] { return frame->isVisible() && frame->windowTitle() == "Ripwell"; }));
    EXPECT_TRUE(frame->isWindow());
    // The desktop draws the title bar and the 4-pixel border: the widget is
    // the rest of the frame, where PM has it.
    EXPECT_EQ(frame->geometry(), QRect(104, display->DesktopCy() - 500 + 24, 542, 392));
    EXPECT_FALSE(frame->windowIcon().isNull());

    auto* bar = WidgetAs<QMenuBar>(m.menu);
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (QAction* a : bar->actions()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Help"}));
    QMenu* file = bar->actions()[0]->menu<QMenu*>();
    ASSERT_NE(file, nullptr);
    QStringList items;
    for (QAction* a : file->actions()) items << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(items, QStringList({"&Settings...", "-", "E&xit"}));

    // Children in the client's coordinates, flipped: the client is 542 x 372.
    auto* write = WidgetAs<QPushButton>(m.write);
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->text(), "&Write");
    EXPECT_EQ(write->geometry(), QRect(10, 372 - 34, 80, 24));
    EXPECT_EQ(write->mapTo(frame, QPoint(0, 0)), QPoint(10, 20 + 372 - 34));
    auto* mini = WidgetAs<QCheckBox>(m.mini);
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(mini->text(), "&Mini icons");
    EXPECT_FALSE(mini->isChecked());
    auto* title = WidgetAs<QLineEdit>(m.title);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Unknown disc");
    EXPECT_EQ(title->maxLength(), 32);
    EXPECT_EQ(title->geometry(), QRect(10, 372 - 70, 200, 20));
    auto* label = WidgetAs<QLabel>(m.label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Disc title:");
    auto* group = WidgetAs<QGroupBox>(m.group);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Output");
    // Statics let clicks through to what lies below, as PM's do.
    EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));

    EXPECT_EQ(Screenshot(frame, "main-window"), frame->size());
}

TEST_F(Frame, WhatTheUserDoesToTheWidgetsReachesTheProgramAsTheTestDriversInputDoes) {
    MainWindow m;
    Program program([&](HAB) { return MakeMainWindow(&m); });
    while (!program.Ready()) std::this_thread::yield();
    QWidget* frame = WidgetFor(m.frame);
    ASSERT_TRUE(WaitFor([&] { return frame->isVisible(); }));

    // A push button: WM_COMMAND at the client, through the frame.
    auto* write = WidgetAs<QPushButton>(m.write);
    QTest::mouseClick(write, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return HeardOf(m.client, WM_COMMAND).size() == 1; }));
    EXPECT_EQ(HeardOf(m.client, WM_COMMAND)[0].mp1, kIdWrite);

    // An automatic check box changes as its control says, once per click.
    auto* mini = WidgetAs<QCheckBox>(m.mini);
    QTest::mouseClick(mini, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return mini->isChecked(); }));
    EXPECT_EQ(pmtest::Control<pmtest::ButtonSnapshot>(m.mini)->checked, 1u);
    ASSERT_TRUE(WaitFor([&] { return HeardOf(m.client, WM_CONTROL).size() == 1; }));
    EXPECT_EQ(HeardOf(m.client, WM_CONTROL)[0].mp1, kIdMini | ULONG(BN_CLICKED) << 16);

    // Typing into the entry field: the control holds the text, cut at its
    // limit, and the owner hears EN_CHANGE.
    auto* title = WidgetAs<QLineEdit>(m.title);
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, "Blue Train");
    EXPECT_TRUE(WaitFor([&] { return pmtest::Text(m.title) == "Blue Train"; })) << pmtest::Text(m.title);
    QTest::keyClicks(title, " and more than thirty-two characters");
    const std::string cut = std::string("Blue Train and more than thirty-two characters").substr(0, 32);
    EXPECT_TRUE(WaitFor([&] { return pmtest::Text(m.title) == cut; })) << pmtest::Text(m.title);
    ASSERT_TRUE(WaitFor([&] { return title->text().size() == 32; }));
    ASSERT_TRUE(WaitFor([&] {
        auto c = HeardOf(m.client, WM_CONTROL);
        return !c.empty() && c.back().mp1 == (kIdTitle | ULONG(EN_CHANGE) << 16);
    }));

    // A key in the client: WM_CHAR.
    QWidget* client = WidgetFor(m.client);
    QTest::keyClick(client, Qt::Key_Q);
    ASSERT_TRUE(WaitFor([&] { return HeardOf(m.client, WM_CHAR).size() == 1; }));
    EXPECT_EQ(HeardOf(m.client, WM_CHAR)[0].mp2 & 0xFF, ULONG('q'));

    // A menu item chosen with the mouse has the effect of the test driver's
    // choice of the same item.
    auto* bar = WidgetAs<QMenuBar>(m.menu);
    QAction* fileAction = bar->actions()[0];
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileAction).center());
    QMenu* file = fileAction->menu<QMenu*>();
    ASSERT_TRUE(WaitFor([&] { return file->isVisible(); }));
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(file->actions()[0]).center());
    ASSERT_TRUE(WaitFor([&] { return HeardOf(m.client, WM_COMMAND).size() == 2; }));
    ASSERT_TRUE(pmtest::ChooseMenuItem(m.menu, 505));
    ASSERT_TRUE(WaitFor([&] { return HeardOf(m.client, WM_COMMAND).size() == 3; }));
    auto commands = HeardOf(m.client, WM_COMMAND);
    EXPECT_EQ(commands[1].mp1, 505u);
    EXPECT_EQ(commands[1].mp1, commands[2].mp1);
    EXPECT_EQ(commands[1].mp2, commands[2].mp2);

    // A disabled item cannot be chosen from the screen either.
    program.Call([&] {
        WinSendMsg(m.menu, MM_SETITEMATTR, MPFROM2SHORT(703, TRUE), MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    });
    ASSERT_TRUE(WaitFor([&] { return !file->actions()[2]->isEnabled(); }));
}

TEST_F(Frame, WhatTheProgramChangesFollowsOnTheScreen) {
    MainWindow m;
    Program program([&](HAB) { return MakeMainWindow(&m); });
    while (!program.Ready()) std::this_thread::yield();
    QWidget* frame = WidgetFor(m.frame);
    auto* write = WidgetAs<QPushButton>(m.write);
    auto* mini = WidgetAs<QCheckBox>(m.mini);
    auto* title = WidgetAs<QLineEdit>(m.title);
    auto* label = WidgetAs<QLabel>(m.label);
    ASSERT_TRUE(WaitFor([&] { return frame->isVisible(); }));

    program.Call([&] {
        WinSetWindowText(m.frame, "Ripwell - Blue Train");
        WinSetWindowText(m.label, "Artist:");
        WinEnableWindow(m.write, FALSE);
        WinShowWindow(m.mini, FALSE);
        WinSetWindowPos(m.title, 0, 30, 100, 150, 22, SWP_MOVE | SWP_SIZE);
        WinSendMsg(m.title, EM_SETTEXTLIMIT, MPFROMSHORT(64), nullptr);
        WinSendMsg(m.mini, BM_SETCHECK, MPFROMSHORT(1), nullptr);
        LONG red = 0xC00000;
        WinSetPresParam(m.label, PP_FOREGROUNDCOLOR, sizeof red, &red);
        const char font[] = "12.Helv Bold";
        WinSetPresParam(m.label, PP_FONTNAMESIZE, sizeof font, const_cast<char*>(font));
    });
    // The display takes the changes up as it sees them, window by window,
    // maybe while the program is still making them: it has them all when
    // the last shows.
    const QRect titleAt(30, 372 - 122, 150, 22);
    WaitFor([&] {
        return frame->windowTitle() == "Ripwell - Blue Train" && label->text() == "Artist:" &&
               !write->isEnabled() && mini->isHidden() && mini->isChecked() && title->geometry() == titleAt &&
               title->maxLength() == 64 &&
               label->palette().color(QPalette::WindowText) == QColor(0xC0, 0, 0) &&
               label->font().pointSize() == 12 && label->font().bold();
    });
    EXPECT_EQ(frame->windowTitle(), "Ripwell - Blue Train");
    EXPECT_EQ(label->text(), "Artist:");
    EXPECT_FALSE(write->isEnabled());
    EXPECT_TRUE(mini->isHidden());
    EXPECT_TRUE(mini->isChecked());
    EXPECT_EQ(title->geometry(), titleAt);
    EXPECT_EQ(title->maxLength(), 64);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0xC0, 0, 0));
    EXPECT_EQ(label->font().pointSize(), 12);
    EXPECT_TRUE(label->font().bold());

    // Another thread's text (the rescan thread's status) shows too.
    WinSetWindowText(m.label, "Reading the disc");
    ASSERT_TRUE(WaitFor([&] { return label->text() == "Reading the disc"; }));

    // A window the program makes later appears, one it destroys goes.
    HWND later = 0;
    program.Call([&] {
        later = WinCreateWindow(m.client, WC_BUTTON, "~Play", WS_VISIBLE | BS_PUSHBUTTON, 300, 200, 60, 24,
                                m.frame, HWND_TOP, 520, nullptr, nullptr);
    });
    auto* play = WidgetAs<QPushButton>(later);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->text(), "&Play");
    program.Call([&] { WinDestroyWindow(later); });
    ASSERT_TRUE(WaitFor([&] { return display->WidgetOf(later) == nullptr; }));

    // The frame moved and sized by the program.
    program.Call([&] { WinSetWindowPos(m.frame, 0, 20, 30, 600, 450, SWP_MOVE | SWP_SIZE); });
    ASSERT_TRUE(
        WaitFor([&] { return frame->geometry() == QRect(24, display->DesktopCy() - 480 + 24, 592, 422); }));
    // The client grew with it; a control keeps its distance from the
    // client's lower left, so on the screen it moves down.
    ASSERT_TRUE(WaitFor([&] { return write->geometry() == QRect(10, 402 - 34, 80, 24); }));
    EXPECT_EQ(Screenshot(frame, "main-window-changed"), frame->size());
}

TEST_F(Frame, TheUsersMoveSizeStateAndCloseOfTheDesktopWindowReachTheFrame) {
    MainWindow m;
    Program program([&](HAB) { return MakeMainWindow(&m); });
    while (!program.Ready()) std::this_thread::yield();
    QWidget* frame = WidgetFor(m.frame);
    ASSERT_TRUE(WaitFor([&] { return frame->isVisible(); }));
    auto pos = [&] {
        SWP swp{};
        WinQueryWindowPos(m.frame, &swp);
        return std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy};
    };
    // The platform confirms each of the display's moves later; a user acts
    // on the window the screen shows, once it has: the display has read
    // where the frame is now and the screen shows that.
    auto settled = [&] {
        return WaitFor([&] {
            const os2::pm::WindowInfo* seen = display->InfoOf(m.frame);
            return seen && std::vector<LONG>{seen->x, seen->y, seen->cx, seen->cy} == pos() &&
                   frame->windowHandle() && frame->windowHandle()->geometry() == frame->geometry();
        });
    };
    ASSERT_TRUE(settled());

    // The user acts through the desktop, which moves and sizes the window
    // and then tells Qt of it, once it shows the window.
    QWindow* desktop = frame->windowHandle();
    ASSERT_TRUE(WaitFor([&] { return desktop->isExposed(); }));

    // Dragged 30 right and 20 down on the screen: PM's y goes down by 20.
    desktop->setPosition(frame->geometry().topLeft() + QPoint(30, 20));
    ASSERT_TRUE(WaitFor([&] {
        return pos() == std::vector<LONG>{130, 60, 550, 420};
    })) << pos()[0]
        << "," << pos()[1];
    // Its bottom edge dragged 40 down and the right one 50 out: the top
    // stays where it is.
    ASSERT_TRUE(settled());
    desktop->resize(frame->size() + QSize(50, 40));
    ASSERT_TRUE(WaitFor([&] {
        return pos() == std::vector<LONG>{130, 20, 600, 460};
    })) << pos()[0]
        << "," << pos()[1] << " " << pos()[2] << "x" << pos()[3];
    ASSERT_TRUE(WaitFor([&] { return !HeardOf(m.client, WM_SIZE).empty(); }));
    // The frame keeps its minimum tracking size: the screen follows it.
    ASSERT_TRUE(settled());
    desktop->resize(20, 10);
    ASSERT_TRUE(WaitFor([&] { return pos()[2] > 20 && frame->width() == pos()[2] - 8; }));

    // The user acts on the state the screen shows, once the desktop has
    // told the display of it and the frame has it too.
    auto inState = [&](Qt::WindowState want, ULONG style) {
        return WaitFor([&] {
            ULONG now = WinQueryWindowULong(m.frame, QWL_STYLE) & (WS_MINIMIZED | WS_MAXIMIZED);
            auto shown = [&](Qt::WindowStates st) {
                return (st & ~Qt::WindowActive) == Qt::WindowStates(want);
            };
            return now == style && shown(frame->windowState()) && frame->windowHandle() &&
                   shown(frame->windowHandle()->windowStates());
        });
    };
    frame->setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(inState(Qt::WindowMaximized, WS_MAXIMIZED));
    frame->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(inState(Qt::WindowNoState, 0));
    frame->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(inState(Qt::WindowMinimized, WS_MINIMIZED));
    frame->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(inState(Qt::WindowNoState, 0));

    // Closing asks the program: the client hears WM_CLOSE, and the window
    // stays until the program ends it.
    frame->close();
    ASSERT_TRUE(WaitFor([&] { return HeardOf(m.client, WM_CLOSE).size() == 1; }));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(WinIsWindow(0, m.frame));
}

// The user moves the window and then sizes it while the program's thread
// is busy: the display reads the frame meanwhile (its title changes from
// another thread), each time with the place the frame had before it took
// the move. The window stays where the user put it, the size is measured
// from there, and the frame ends where the user left the window.
TEST_F(Frame, AMoveAndASizeOfTheUsersWhileTheProgramIsBusyAreNotUndoneByTheFramesOlderState) {
    MainWindow m;
    Program program([&](HAB) { return MakeMainWindow(&m); });
    while (!program.Ready()) std::this_thread::yield();
    QWidget* frame = WidgetFor(m.frame);
    ASSERT_TRUE(WaitFor([&] { return SettledOnTheDesktop(frame); }));
    const QRect opened = frame->geometry();
    // The user acts through the desktop, which moves and sizes the window
    // and then tells Qt of it.
    QWindow* desktop = frame->windowHandle();

    std::mutex mu;
    std::condition_variable cv;
    bool busy = false, release = false;
    program.Start([&] {
        std::unique_lock lk(mu);
        busy = true;
        cv.notify_all();
        cv.wait(lk, [&] { return release; });
    });
    {
        std::unique_lock lk(mu);
        ASSERT_TRUE(cv.wait_for(lk, std::chrono::seconds(30), [&] { return busy; }));
    }
    auto retitle = [&](int round) {
        std::string title = "Ripwell " + std::to_string(round);
        WinSetWindowText(m.frame, title.c_str());
        return WaitFor([&] { return frame->windowTitle() == QString::fromStdString(title); });
    };

    // Dragged 30 right and 20 down; the display reads the frame again and
    // again before it has taken the move.
    const QRect moved = opened.translated(30, 20);
    desktop->setPosition(moved.topLeft());
    for (int round = 0; round < 20; ++round) ASSERT_TRUE(retitle(round));
    EXPECT_EQ(frame->geometry(), moved);
    // Then its lower right corner 50 out and 40 down, from where it is now.
    const QRect sized = moved.adjusted(0, 0, 50, 40);
    desktop->resize(sized.size());
    for (int round = 20; round < 40; ++round) ASSERT_TRUE(retitle(round));
    EXPECT_EQ(frame->geometry(), sized);

    {
        std::lock_guard lk(mu);
        release = true;
        cv.notify_all();
    }
    ASSERT_TRUE(WaitFor([&] { return program.Done(); }));
    // The frame has the window's place: 100 + 30 across, 80 - 20 - 40 up.
    auto pos = [&] {
        SWP swp{};
        WinQueryWindowPos(m.frame, &swp);
        return std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy};
    };
    ASSERT_TRUE(WaitFor([&] {
        return pos() == std::vector<LONG>{130, 20, 600, 460};
    })) << pos()[0]
        << "," << pos()[1] << " " << pos()[2] << "x" << pos()[3];
    ASSERT_TRUE(retitle(40));
    EXPECT_EQ(frame->geometry(), sized);
}

// A corner dragged out and back to exactly where it was: both sizes reach
// the frame, the second one too, though it is the size the display asked
// for when it opened the window.
TEST_F(Frame, AResizeBackToTheSizeTheWindowOpenedWithReachesTheFrame) {
    MainWindow m;
    Program program([&](HAB) { return MakeMainWindow(&m); });
    while (!program.Ready()) std::this_thread::yield();
    QWidget* frame = WidgetFor(m.frame);
    ASSERT_TRUE(WaitFor([&] { return SettledOnTheDesktop(frame); }));
    auto pos = [&] {
        SWP swp{};
        WinQueryWindowPos(m.frame, &swp);
        return std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy};
    };
    const QSize opened = frame->size();
    QWindow* desktop = frame->windowHandle();
    desktop->resize(opened + QSize(100, 100));
    ASSERT_TRUE(WaitFor([&] {
        return pos() == std::vector<LONG>{100, -20, 650, 520};
    })) << pos()[0]
        << "," << pos()[1] << " " << pos()[2] << "x" << pos()[3];
    desktop->resize(opened);
    ASSERT_TRUE(WaitFor([&] {
        return pos() == std::vector<LONG>{100, 80, 550, 420};
    })) << pos()[0]
        << "," << pos()[1] << " " << pos()[2] << "x" << pos()[3];
    EXPECT_EQ(frame->size(), opened);
}

// The desktop places a window it is opening where it likes and says so
// before the window shows (a window manager's own placement, or a stale
// word of the window's place while it frames it): that is no move of the
// user's. The frame stays where the program put it, and the window opens
// there.
TEST_F(Frame, APlaceTheDesktopGivesAWindowItOpensIsNoMoveOfTheUsers) {
    // The desktop puts the window at the screen's upper left as it shows
    // it, and says so before it shows it.
    class Placing final : public QObject {
      public:
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show && o->isWindowType() &&
                static_cast<QWindow*>(o)->title() == "Ripwell")
                static_cast<QWindow*>(o)->setPosition(0, 0);
            return QObject::eventFilter(o, e);
        }
    } placing;
    qApp->installEventFilter(&placing);
    MainWindow m;
    Program program([&](HAB) { return MakeMainWindow(&m); });
    while (!program.Ready()) std::this_thread::yield();
    QWidget* frame = WidgetFor(m.frame);
    ASSERT_TRUE(WaitFor([&] { return frame->isVisible() && frame->windowHandle()->isExposed(); }));
    const QRect wanted(104, display->DesktopCy() - 500 + 24, 542, 392);
    EXPECT_TRUE(WaitFor([&] {
        return frame->geometry() == wanted && frame->windowHandle()->geometry() == wanted;
    })) << frame->geometry().x()
        << "," << frame->geometry().y();
    qApp->removeEventFilter(&placing);
    SWP swp{};
    WinQueryWindowPos(m.frame, &swp);
    EXPECT_EQ((std::vector<LONG>{swp.x, swp.y, swp.cx, swp.cy}), (std::vector<LONG>{100, 80, 550, 420}));
}

}  // namespace
}  // namespace displaytest
