// The controls library on the screen: the toolbar's bitmap buttons with
// their tool tips, the status line in its colours, the progress bar of a
// writing dialog, and the directory chooser driven from its list.
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstring>

#include "fixture.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"

namespace displaytest {
namespace {

// Drives the panelkit controls from both ends: PM messages and calls on one side, the Qt widgets
// that show them on the other. In each test a Program callback creates the windows and returns its
// top-level frame; the test spins until Ready and only then uses the handles the callback stored.
// Widgets follow the PM state with a delay, so the tests poll with WaitFor before they compare.
// User input goes in through QTest, and its effect is read back from the messages the client
// heard, a control snapshot or the request record.
constexpr ULONG kFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_MENU;
constexpr ULONG kToolbarStyle = 0x80808800, kButtonStyle = 0x80000041;

class Library : public DisplayTest {};

TEST_F(Library, ToolbarButtonsShowTheirPicturesAndToolTipsAndActAsTheTestDriversClick) {
    HWND frame = 0, client = 0, bar = 0, status = 0;
    Program program([&](HAB hab) {
        PanelkitRegisterClasses(hab);
        frame = MakeFrame("Ripwell", kFlags, &client);
        // Without SWP_SHOW the frame stays hidden until WinShowWindow below, when the toolbar is
        // filled and the status line has its colours.
        WinSetWindowPos(frame, 0, 30, 30, 558, 468, SWP_MOVE | SWP_SIZE);
        ToolbarCreateData data{6, 15, 500};
        bar = WinCreateWindow(client, WC_TOOLBAR, "Ripwell Tools", kToolbarStyle, 0, 0, 0, 0, frame, HWND_TOP,
                              1500, &data, nullptr);
        struct Item {
            ULONG id;
            const char* text;
            const char* tip;
            ULONG cx;
        } items[] = {
            {506, "#5003#5103\t", "Rescan", 30}, {0, nullptr, nullptr, 0}, {510, "WAV", "Output type", 60}};
        // A null text makes the entry a separator: it gets height 0, no control description and no
        // tool tip. The two real entries become buttons 30 high, with ids 506 and 510.
        for (const Item& i : items) {
            ToolbarItemDesc d{TBI_APPEND,        1,   i.text ? TBIF_CONTROL : TBIF_SEPARATOR, i.cx,
                              i.text ? 30u : 0u, i.id};
            ToolbarControlDesc c{WC_WINBUTTON, i.text, kButtonStyle, 0, 0};
            WinSendMsg(bar, TBM_ADDITEM, &d, i.text ? &c : nullptr);
            // The tip is addressed by the item's id, so the item has to be in the toolbar first.
            if (i.tip) WinSendMsg(bar, TBM_SETTOOLTIP, MPFROMLONG(i.id), MPFROMP(i.tip));
        }
        WinSendMsg(bar, TBM_RECALC, nullptr, nullptr);
        status = WinCreateWindow(client, WC_STATUS, "Ready", WS_VISIBLE, 0, 0, 550, 20, frame, HWND_TOP, 431,
                                 nullptr, nullptr);
        // Colours are 0xRRGGBB in a LONG: 0x800000 is red 0x80 with no green or blue, which the
        // palette check below expects as QColor(0x80, 0, 0).
        LONG fg = 0xFFFFFF, bg = 0x800000;
        WinSetPresParam(status, PP_FOREGROUNDCOLOR, sizeof fg, &fg);
        WinSetPresParam(status, PP_BACKGROUNDCOLOR, sizeof bg, &bg);
        WinShowWindow(frame, TRUE);
        return std::vector<HWND>{frame};
    });
    while (!program.Ready()) std::this_thread::yield();
    // The buttons are not direct children of the toolbar but of its items window, so finding one
    // by id takes two steps.
    HWND area = WinWindowFromID(bar, TOOLBAR_ITEMS_ID);
    HWND rescan = WinWindowFromID(area, 506), type = WinWindowFromID(area, 510);
    auto* rescanButton = WidgetAs<QToolButton>(rescan);
    auto* typeButton = WidgetAs<QToolButton>(type);
    ASSERT_NE(rescanButton, nullptr);
    ASSERT_NE(typeButton, nullptr);
    QWidget* main = WidgetFor(frame);
    ASSERT_TRUE(WaitFor([&] { return main->isVisible() && rescanButton->isVisible(); }));
    // The first tip is waited for; the second button's tip and text and the first one's icon are
    // then checked at once.
    ASSERT_TRUE(WaitFor([&] { return rescanButton->toolTip() == "Rescan"; }));
    EXPECT_EQ(typeButton->toolTip(), "Output type");
    EXPECT_FALSE(rescanButton->icon().isNull());
    EXPECT_EQ(typeButton->text(), "WAV");
    SWP pos{};
    WinQueryWindowPos(rescan, &pos);
    // PM and Qt sizes are compared one to one, with no scaling between them.
    EXPECT_EQ(rescanButton->size(), QSize(pos.cx, pos.cy));

    auto* line = WidgetAs<QLabel>(status);
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(WaitFor([&] { return line->text() == "Ready"; }));
    EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(line->palette().color(QPalette::Window), QColor(0x80, 0, 0));
    EXPECT_EQ(Screenshot(main, "toolbar-and-status"), main->size());

    // The user's click and the test driver's have the same effect.
    QTest::mouseClick(rescanButton, Qt::LeftButton);
    // Waiting for exactly one command before the second click fixes the order: c[0] is the mouse
    // click, c[1] the test driver's.
    ASSERT_TRUE(WaitFor([&] { return HeardOf(client, WM_COMMAND).size() == 1; }));
    ASSERT_TRUE(pmtest::Click(rescan));
    ASSERT_TRUE(WaitFor([&] { return HeardOf(client, WM_COMMAND).size() == 2; }));
    auto c = HeardOf(client, WM_COMMAND);
    EXPECT_EQ(c[0].mp1, 506u);
    EXPECT_EQ(c[0].mp1, c[1].mp1);
    // With mp2 equal as well as mp1, the program cannot tell the two clicks apart by their
    // parameters.
    EXPECT_EQ(c[0].mp2, c[1].mp2);

    // The status line follows another thread's report, colours and all.
    WinSetWindowText(status, "Error CDU009: Can not find any CD-ROM device!");
    LONG red = 0xFF0000;
    WinSetPresParam(status, PP_FOREGROUNDCOLOR, sizeof red, &red);
    // Text and colour are set by two separate calls, so the widget can show the new text while
    // still white; the wait needs both.
    ASSERT_TRUE(WaitFor([&] {
        return line->text().startsWith("Error CDU009") &&
               line->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
    }));
}

TEST_F(Library, AProgressBarShowsThePercentTheWriterReports) {
    HWND dlg = 0, bar = 0;
    Program program([&](HAB hab) {
        PanelkitRegisterClasses(hab);
        ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;
        dlg = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, nullptr, "Writing...", 0, 0, 0, nullptr);
        WinSetWindowPos(dlg, 0, 100, 100, 320, 120, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        bar = WinCreateWindow(dlg, WC_PROGRESSBAR, "", WS_VISIBLE | PBS_PERCENTTEXT, 10, 40, 300, 20, dlg,
                              HWND_TOP, 440, nullptr, nullptr);
        return std::vector<HWND>{dlg};
    });
    while (!program.Ready()) std::this_thread::yield();
    auto* progress = WidgetAs<QProgressBar>(bar);
    ASSERT_NE(progress, nullptr);
    // Both ends of the range and a value between them.
    for (ULONG percent : {0u, 40u, 100u}) {
        // The writer thread posts its progress; the dialog sets the bar.
        WinPostMsg(bar, PBM_SETPERCENT, MPFROMLONG(percent), nullptr);
        // WinPostMsg returns before the bar has handled the message, so the value is polled. The
        // text is then derived from it: 40 shows as "40%".
        ASSERT_TRUE(WaitFor([&] { return progress->value() == int(percent); })) << percent;
        EXPECT_EQ(progress->text(), QString::number(percent) + "%");
        // The picture is taken at 40 so that it shows a partly filled bar.
        if (percent == 40) {
            EXPECT_EQ(Screenshot(WidgetFor(dlg), "writing-progress"), WidgetFor(dlg)->size());
        }
    }
    EXPECT_EQ(progress->size(), QSize(300, 20));
}

// The OS/2 form of a Linux path: drive C: is the root.
std::string Os2Path(const QString& linux) {
    // The drive goes in front and then each slash is turned: "/tmp/a" becomes "C:\tmp\a". The path
    // must be absolute, or no root backslash follows the colon.
    std::string p = "C:" + linux.toStdString();
    for (char& ch : p)
        if (ch == '/') ch = '\\';
    return p;
}

TEST_F(Library, TheDirectoryChooserGoesWhereTheUserOpensAndGivesWhatIsChosen) {
    const char* build = std::getenv("RIPWELL_BUILD_DIR");
    // With the variable unset, the test directories are made under the current directory.
    QString root = QString::fromUtf8(build ? build : ".") + "/display-chooser";
    // Directories left by an earlier run would show up in the chooser and break the exact list
    // comparisons below.
    QDir(root).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root + "/Alpha/Inner"));
    ASSERT_TRUE(QDir().mkpath(root + "/Beta"));
    // canonicalPath gives an empty string for a path that does not exist, so this comes after
    // mkpath. It makes the path absolute and resolves links, as Os2Path and the final comparison
    // need.
    root = QDir(root).canonicalPath();
    HWND frame = 0, client = 0;
    Program program([&](HAB hab) {
        PanelkitRegisterClasses(hab);
        frame = MakeFrame("Ripwell", kFlags, &client);
        WinSetWindowPos(frame, 0, 30, 30, 550, 420, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        return std::vector<HWND>{frame};
    });
    while (!program.Ready()) std::this_thread::yield();
    std::string start = Os2Path(root);
    char current[260];
    std::snprintf(current, sizeof current, "%s", start.c_str());
    // The chooser gets the request by pointer, and through it the buffer, while it runs on the
    // program's thread; both locals have to outlive that call.
    DirChooserRequest request{};
    request.pszCurrent = current;
    program.Start([&] { PanelkitDirChooser(1, frame, &request); });

    // The chooser creates its windows itself and hands out no handle, so its list is recognised by
    // the type of its control snapshot.
    HWND list = pmtest::WaitForWindow([](const pmtest::WindowInfo& i) {
        return std::holds_alternative<os2::pm::DirChooserSnapshot>(i.control);
    });
    ASSERT_NE(list, 0u);
    auto* entries = WidgetAs<QListWidget>(list);
    ASSERT_NE(entries, nullptr);
    // Reads the rows afresh on each call, so WaitFor sees the list change and a failure prints the
    // last state.
    auto texts = [&] {
        QStringList t;
        for (int i = 0; i < entries->count(); ++i) t << entries->item(i)->text();
        return t;
    };
    // The order matters as well as the names, because rows are picked by index below: row 1 is
    // Alpha.
    ASSERT_TRUE(WaitFor([&] {
        return texts() == QStringList({"..", "Alpha", "Beta"});
    })) << texts().join(",").toStdString();
    QWidget* dialog = entries->window();
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
    Screenshot(dialog, "directory-chooser");

    // Double click on Alpha: the chooser goes there; a click selects Inner.
    DoubleClick(entries->viewport(), entries->visualItemRect(entries->item(1)).center());
    // Row 1 is Inner only once the new list is in, so its rectangle must not be computed before
    // this.
    ASSERT_TRUE(WaitFor([&] {
        return texts() == QStringList({"..", "Inner"});
    })) << texts().join(",").toStdString();
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {},
                      entries->visualItemRect(entries->item(1)).center());
    // The control itself must have the selection before OK is pressed, since the result is built
    // from it.
    ASSERT_TRUE(WaitFor([&] { return pmtest::Control<os2::pm::DirChooserSnapshot>(list)->selected == 1; }));
    QPushButton* ok = nullptr;
    // The button is found by its label, where Qt marks the mnemonic with an ampersand.
    for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "&OK") ok = b;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    // Done tells that the chooser call has returned; szResult is read only after that, so the two
    // threads do not race for it.
    ASSERT_TRUE(WaitFor([&] { return program.Done(); }));
    EXPECT_EQ(std::string(request.szResult), Os2Path(root + "/Alpha/Inner"));
}

}  // namespace
}  // namespace displaytest
