// Ripwell on the desktop display, driven as a user drives it: through the
// display's own widgets (Qt's mouse and keys), never the test driver,
// except where the test shows that both have the same effect. A disc of
// three tracks is in the demo drive; each test starts the program in a
// fresh directory of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <thread>

#include "cdrom/cdrom_control.h"
#include "common/ini.h"
#include "common/settings_keys.h"
#include "common/tests/profile_testing.h"
#include "common/textcache.h"
#include "display/display.h"
#include "display/testing/displaytest.h"
#include "mkdisc/disc_writer.h"
#include "os2/pmcnr.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "shell/mainwnd.h"
#include "support/program_end.h"
#include "support/testdir.h"

int RipwellMain(int argc, char* argv[], char* envp[]);

namespace {

namespace fs = std::filesystem;
using displaytesting::WaitFor;
using profiletest::SetNumber;
using profiletest::SetText;

// A widget's text as the user reads it: without the mnemonic's "&", "&&"
// a plain "&".
QString Plain(QString text) {
    return text.replace("&&", QString(QChar(1))).remove('&').replace(QChar(1), '&');
}

// Long enough for the writing dialog to be seen at work.
constexpr uint32_t kTrackFrames = 75 * 40;

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        displaytesting::UseQt();
        dir_ = rwtest::FreshTestDir("program_display");
        home_ = fs::current_path();
        fs::current_path(dir_);
        fs::path run = dir_ / "run";
        fs::create_directories(run);
        ::chmod(run.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        out_ = dir_ / "out";
        fs::create_directories(out_);
        ASSERT_EQ(ResRegisterProgramResources(), 0u);
        discwriter::DiscSpec disc;
        for (int i = 0; i < 3; ++i) disc.tracks.push_back(discwriter::PatternTrack(kTrackFrames));
        std::string cue = (dir_ / "disc.cue").string(), err;
        ASSERT_TRUE(discwriter::WriteDisc(cue, disc, &err)) << err;
        ASSERT_EQ(os2::cdrom::ConfigureDrives("image:" + cue), "");
        display_ = std::make_unique<os2::display::Display>();
    }
    void TearDown() override {
        // A test that stopped while the drive held a read lets it go, so
        // the program can end.
        os2::cdrom::HoldReads('E', std::nullopt);
        if (thread_.joinable()) {
            // What a test left up goes first, and the window is closed only
            // once it takes input: a close it refused would leave the join
            // below waiting for ever.
            if (!rwtest::EndProgram(
                    Frame, [this] { return ended_.load(); }, WaitFor, std::chrono::seconds(60))) {
                ADD_FAILURE() << "the program did not end:\n" << pmtest::Tree();
                std::fflush(stdout);
                std::_Exit(1);
            }
            thread_.join();
        }
        display_.reset();
        if (TextCacheInstance != nullptr) {
            MsgTableDestroy(TextCacheInstance);
            std::free(TextCacheInstance);
            TextCacheInstance = nullptr;
        }
        os2::cdrom::ConfigureDrives("none");
        fs::current_path(home_);
    }

    // Not a first run: a saved place of the window, and where files go.
    void Settled() {
        SetNumber(APP_POSITION, KEY_POS_STATE, 0);
        SetNumber(APP_POSITION, KEY_POS_X, 100);
        SetNumber(APP_POSITION, KEY_POS_Y, 80);
        SetNumber(APP_POSITION, KEY_POS_CX, 600);
        SetNumber(APP_POSITION, KEY_POS_CY, 460);
        SetText(SK_FILES_DIRECTORY, rwtest::Os2PathOf(out_));
        SetText(SK_FILES_FILEPATTERN, "%n - %s");
        SetNumber(SK_VIEW_VIEW.app, SK_VIEW_VIEW.key, VIEW_DETAIL);
    }
    void Start() {
        thread_ = std::thread([this] {
            exitCode_ = RipwellMain(0, nullptr, nullptr);
            ended_ = true;
        });
    }

    static HWND Client() {
        return pmtest::FindWindow([](const pmtest::WindowInfo& w) { return w.cls == MAIN_CLASS_NAME; });
    }
    static HWND Frame() { return Client() ? WinQueryWindow(Client(), QW_PARENT) : 0; }
    static HWND Child(ULONG id) { return WinWindowFromID(Client(), id); }
    static HWND Tracks() { return Child(IDW_TRACKS); }
    static HWND ToolbarButton(ULONG id) {
        return WinWindowFromID(WinWindowFromID(Child(IDW_TOOLBAR), TOOLBAR_ITEMS_ID), id);
    }
    static pmtest::ContainerSnapshot TrackList() {
        return pmtest::Control<pmtest::ContainerSnapshot>(Tracks()).value_or(pmtest::ContainerSnapshot{});
    }
    static HWND VisibleDialog(ULONG id) {
        return pmtest::FindWindow(
            [id](const pmtest::WindowInfo& w) { return w.dialog && w.id == id && w.visible; });
    }
    // The widget of a window once the user can reach it (shown, and not
    // disabled by a modal window that is going).
    QWidget* Widget(HWND h) {
        QWidget* w = nullptr;
        WaitFor(
            [&] { return h && (w = display_->WidgetOf(h)) != nullptr && w->isVisible() && w->isEnabled(); });
        return w;
    }
    // The settings notebook once it is up; 0 when it does not come.
    HWND SettingsNotebook() {
        HWND settings = 0;
        WaitFor([&] { return (settings = VisibleDialog(IDD_SETTINGS)) != 0; }, std::chrono::seconds(30));
        return settings;
    }
    // The main window, listing the disc.
    QWidget* MainWindow() {
        EXPECT_TRUE(WaitFor([&] { return TrackList().records.size() == 3; }, std::chrono::seconds(30)));
        // The user acts on what the screen shows: the display has it all.
        EXPECT_TRUE(WaitFor([&] { return CaughtUp(); }));
        QWidget* w = Widget(Frame());
        EXPECT_NE(w, nullptr);
        return w;
    }
    // The display shows every window as it stands now.
    bool CaughtUp() {
        for (const auto& i : os2::pm::SnapshotWindows()) {
            const os2::pm::WindowInfo* d = display_->InfoOf(i.hwnd);
            if (!d || d->text != i.text || d->state != i.state || d->style != i.style || d->x != i.x ||
                d->y != i.y || d->cx != i.cx || d->cy != i.cy)
                return false;
        }
        return true;
    }
    // A screenshot of what the display shows once it has caught up.
    QSize Shot(QWidget* w, const std::string& name) {
        EXPECT_TRUE(WaitFor([&] { return CaughtUp(); })) << name;
        return displaytesting::Screenshot(w, "program", name);
    }
    // The widget's point in the middle of a record (or of a column of it).
    QPoint At(QWidget* cnr, size_t i, int column = -1) {
        auto s = TrackList();
        RECTL r = s.records.at(i).rect;
        LONG x = column < 0 ? (r.xLeft + r.xRight) / 2 : s.columns.at(size_t(column)).x + 6;
        return QPoint(int(x), cnr->height() - 1 - int((r.yBottom + r.yTop) / 2));
    }
    // The widget of a pop-up menu the program runs.
    QMenu* RunningPopup() {
        HWND h = pmtest::WaitForWindow([](const pmtest::WindowInfo& w) {
            auto m = std::get_if<pmtest::MenuSnapshot>(&w.control);
            return m && m->popupActive;
        });
        QMenu* menu = nullptr;
        WaitFor([&] { return (menu = qobject_cast<QMenu*>(display_->WidgetOf(h))) && menu->isVisible(); });
        return menu;
    }
    static QAction* ActionNamed(QWidget* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (Plain(a->text()) == text) return a;
        return nullptr;
    }
    template <class W>
    static W* ChildNamed(QWidget* in, const QString& text) {
        for (W* w : in->findChildren<W*>())
            if (Plain(w->text()) == text && w->isVisible()) return w;
        return nullptr;
    }

    fs::path dir_, home_, out_;
    std::unique_ptr<os2::display::Display> display_;
    std::thread thread_;
    std::atomic<bool> ended_{false};
    std::atomic<int> exitCode_{-1};
};

TEST_F(Program, AFirstRunShowsEachNotebookPageAndThenTheListedDiscInDetailAndIconView) {
    Start();
    // A first run opens the settings notebook.
    HWND settings = SettingsNotebook();
    ASSERT_NE(settings, 0u);
    QWidget* dialog = Widget(settings);
    ASSERT_NE(dialog, nullptr);
    HWND book = WinWindowFromID(settings, IDC_NOTEBOOK);
    QWidget* bookWidget = Widget(book);
    ASSERT_NE(bookWidget, nullptr);
    const QStringList tabs = {"General", "Advanced", "Files & Dirs", "MP3 Options", "CDDB", "MP3 ID3 Tag"};
    for (const QString& tab : tabs) {
        QToolButton* button = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (button = ChildNamed<QToolButton>(bookWidget, tab)); }))
            << tab.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return button->isChecked(); })) << tab.toStdString();
        std::string name = tab.toLower().replace("&", "and").replace(' ', '-').toStdString();
        EXPECT_EQ(Shot(dialog, "notebook-" + name), dialog->size());
        if (tab == "Files & Dirs") {
            // Its second page, through the arrow.
            auto* next = bookWidget->findChild<QToolButton*>("os2-notebook-next");
            ASSERT_NE(next, nullptr);
            QTest::mouseClick(next, Qt::LeftButton);
            auto* status = bookWidget->findChild<QLabel*>("os2-notebook-status");
            ASSERT_TRUE(WaitFor([&] { return status->text().contains("2"); }))
                << status->text().toStdString();
            EXPECT_EQ(Shot(dialog, "notebook-files-and-dirs-2"), dialog->size());
        }
    }
    QAbstractButton* ok = ChildNamed<QAbstractButton>(dialog, "OK");
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return VisibleDialog(IDD_SETTINGS) == 0; }));

    QWidget* main = MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->windowTitle().startsWith("Ripwell"));
    // A first run shows the icon view.
    ASSERT_TRUE(WaitFor([&] { return TrackList().view == CV_ICON; }));
    EXPECT_EQ(Shot(main, "main-icons"), main->size());

    // The detail view, from the container's pop-up menu (button 2 on its
    // empty space), through its submenu as the mouse goes.
    QWidget* cnr = Widget(Tracks());
    QTest::mouseClick(cnr, Qt::RightButton, {}, QPoint(cnr->width() - 20, cnr->height() - 20));
    QMenu* popup = RunningPopup();
    ASSERT_NE(popup, nullptr);
    QAction* view = ActionNamed(popup, "View");
    ASSERT_NE(view, nullptr);
    QMenu* views = view->menu<QMenu*>();
    QAction* detail = ActionNamed(views, "Detail View");
    ASSERT_NE(detail, nullptr);
    popup->setActiveAction(view);
    ASSERT_TRUE(WaitFor([&] { return views->isVisible(); }));
    QTest::mouseClick(views, Qt::LeftButton, {}, views->actionGeometry(detail).center());
    ASSERT_TRUE(WaitFor([&] { return TrackList().view == CV_DETAIL; }));
    auto list = TrackList();
    ASSERT_GE(list.columns.size(), 5u);
    EXPECT_EQ(list.columns[1].title, "Track name");
    EXPECT_EQ(Shot(main, "main-detail"), main->size());

    main->close();
    ASSERT_TRUE(WaitFor([&] { return ended_.load(); }, std::chrono::seconds(30)));
    EXPECT_EQ(exitCode_.load(), 0);
}

TEST_F(Program, TheSettingsAreReachedWithTheKeyboardAndADrivesStatesThatDoNotHoldLookDisabled) {
    Start();
    HWND settings = SettingsNotebook();
    ASSERT_NE(settings, 0u);
    QWidget* dialog = Widget(settings);
    ASSERT_NE(dialog, nullptr);
    QWidget* bookWidget = Widget(WinWindowFromID(settings, IDC_NOTEBOOK));
    ASSERT_NE(bookWidget, nullptr);
    QToolButton* general = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        return (general = ChildNamed<QToolButton>(bookWidget, "General")) &&
               ChildNamed<QToolButton>(bookWidget, "MP3 ID3 Tag") && VisibleDialog(IDD_PAGE_GENERAL);
    }));
    HWND page = VisibleDialog(IDD_PAGE_GENERAL);
    QWidget* user = Widget(WinWindowFromID(page, IDC_GEN_USERNAME));
    ASSERT_NE(user, nullptr);
    ASSERT_TRUE(WaitFor([&] { return CaughtUp() && QApplication::activeWindow() == dialog; }));

    // Tab from the tabs: the page's controls, then OK and Cancel, then the
    // tabs again; the tabs are one stop.
    general->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == general; }));
    std::vector<QWidget*> stops;
    for (int i = 0; i < 40 && (stops.empty() || QApplication::focusWidget() != general); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops.push_back(QApplication::focusWidget());
    }
    ASSERT_GE(stops.size(), 4u);
    ASSERT_EQ(stops.back(), general);
    stops.pop_back();
    auto* ok = qobject_cast<QAbstractButton*>(stops[stops.size() - 2]);
    auto* cancel = qobject_cast<QAbstractButton*>(stops.back());
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(Plain(ok->text()), "OK");
    EXPECT_EQ(Plain(cancel->text()), "Cancel");
    for (size_t i = 0; i + 2 < stops.size(); ++i) {
        EXPECT_TRUE(bookWidget->isAncestorOf(stops[i])) << i;
        EXPECT_EQ(qobject_cast<QToolButton*>(stops[i]) && stops[i]->parentWidget() == bookWidget, false) << i;
    }
    EXPECT_TRUE(std::find(stops.begin(), stops.end(), user) != stops.end());

    // Alt and the label's mnemonic: the field it names.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == user; }));

    // CD-ROM Info: a state the drive is not in is a disabled text, and
    // looks it, whatever its colour.
    QAbstractButton* test = ChildNamed<QAbstractButton>(Widget(page), "Test");
    ASSERT_NE(test, nullptr);
    QTest::mouseClick(test, Qt::LeftButton);
    HWND info = 0;
    ASSERT_TRUE(
        WaitFor([&] { return (info = VisibleDialog(IDD_CDROM_INFO)) != 0; }, std::chrono::seconds(30)));
    QWidget* infoWidget = Widget(info);
    ASSERT_NE(infoWidget, nullptr);
    ASSERT_TRUE(WaitFor([&] { return CaughtUp(); }));
    int disabled = 0;
    for (ULONG id : {IDC_INFO_PLAYING, IDC_INFO_LOCKED, IDC_INFO_DOOROPEN, IDC_INFO_NODISC}) {
        HWND h = WinWindowFromID(info, id);
        auto* text = qobject_cast<QLabel*>(display_->WidgetOf(h));
        ASSERT_NE(text, nullptr) << id;
        if (WinIsWindowEnabled(h)) continue;
        ++disabled;
        EXPECT_FALSE(text->isEnabled()) << id;
        EXPECT_EQ(text->palette().color(QPalette::Disabled, QPalette::WindowText),
                  QApplication::palette().color(QPalette::Disabled, QPalette::WindowText))
            << Plain(text->text()).toStdString();
    }
    // A disc lies in the closed drive, and nothing plays.
    EXPECT_GE(disabled, 3);
    EXPECT_EQ(Shot(infoWidget, "cdrom-info"), infoWidget->size());
    QAbstractButton* infoOk = ChildNamed<QAbstractButton>(infoWidget, "OK");
    ASSERT_NE(infoOk, nullptr);
    QTest::mouseClick(infoOk, Qt::LeftButton);
    // The notebook takes the keyboard again.
    ASSERT_TRUE(WaitFor([&] {
        return VisibleDialog(IDD_CDROM_INFO) == 0 && QApplication::activeWindow() == dialog &&
               QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog;
    }));
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return VisibleDialog(IDD_SETTINGS) == 0; }));
    QWidget* main = MainWindow();
    ASSERT_NE(main, nullptr);
    main->close();
    ASSERT_TRUE(WaitFor([&] { return ended_.load(); }, std::chrono::seconds(30)));
}

TEST_F(Program, ATrackRenamedInTheContainerAMenuItemAndAToolbarButtonActAsThroughTheTestDriver) {
    Settled();
    Start();
    QWidget* main = MainWindow();
    ASSERT_NE(main, nullptr);
    QWidget* cnr = Widget(Tracks());
    ASSERT_NE(cnr, nullptr);
    auto titles = [] {
        std::vector<std::string> t;
        for (const auto& r : TrackList().records) t.push_back(r.columns.size() > 1 ? r.columns[1] : r.text);
        return t;
    };
    // Renamed by typing in place (Alt and a click on the name)...
    QTest::mouseClick(cnr, Qt::LeftButton, Qt::AltModifier, At(cnr, 0, 1));
    HWND edit = 0;
    ASSERT_TRUE(WaitFor([&] { return (edit = WinWindowFromID(Tracks(), CID_MLE)) != 0; }));
    auto* field = qobject_cast<QPlainTextEdit*>(Widget(edit));
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, "So What");
    EXPECT_EQ(Shot(main, "rename-in-place"), main->size());
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return titles()[0] == "So What"; })) << titles()[0];
    // ...and through the test driver: the same.
    ASSERT_TRUE(WaitFor([&] { return WinWindowFromID(Tracks(), CID_MLE) == 0; }));
    ASSERT_TRUE(
        pmtest::BeginRecordEdit(Tracks(), static_cast<const RECORDCORE*>(TrackList().records[1].record), 1));
    ASSERT_TRUE(WaitFor([&] { return WinWindowFromID(Tracks(), CID_MLE) != 0; }));
    ASSERT_TRUE(pmtest::Type(WinWindowFromID(Tracks(), CID_MLE), "Freddie Freeloader"));
    ASSERT_TRUE(pmtest::PressKey(WinWindowFromID(Tracks(), CID_MLE), VK_NEWLINE));
    ASSERT_TRUE(WaitFor([&] { return titles()[1] == "Freddie Freeloader"; })) << titles()[1];

    // The About box from the menu bar, by mouse and by the test driver: the
    // same box.
    auto* bar = qobject_cast<QMenuBar*>(Widget(WinWindowFromID(Frame(), FID_MENU)));
    ASSERT_NE(bar, nullptr);
    std::string dumps[2];
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(WaitFor([&] { return main->isEnabled(); })) << round;
        if (round == 0) {
            QAction* help = bar->actions().back();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help).center());
            QMenu* menu = help->menu<QMenu*>();
            ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
            QAction* about = nullptr;
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isEnabled() && a != menu->actions().front()) about = a;
            ASSERT_NE(about, nullptr);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(about).center());
        } else {
            ASSERT_TRUE(pmtest::ChooseMenuItem(WinWindowFromID(Frame(), FID_MENU), CMD_ABOUT));
        }
        HWND box = 0;
        ASSERT_TRUE(WaitFor([&] { return (box = VisibleDialog(IDD_ABOUT)) != 0; })) << round;
        // The box's picture is loaded anew each time: its handle differs.
        dumps[round] = std::regex_replace(pmtest::Tree(box), std::regex("handle=[0-9]+"), "handle=");
        QWidget* w = Widget(box);
        ASSERT_NE(w, nullptr);
        if (round == 0) Shot(w, "about");
        // Its dismissal: a click on it (the About box ends so).
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        ASSERT_TRUE(WaitFor([&] { return VisibleDialog(IDD_ABOUT) == 0; })) << round;
    }
    EXPECT_EQ(dumps[0], dumps[1]);

    // The output type from the toolbar: RAW by mouse, WAV again by the test
    // driver; the button shows what was chosen either way.
    ASSERT_TRUE(WaitFor([&] { return main->isEnabled(); }));
    HWND format = ToolbarButton(IDW_FORMAT_BUTTON);
    auto* formatButton = qobject_cast<QToolButton*>(Widget(format));
    ASSERT_NE(formatButton, nullptr);
    EXPECT_EQ(formatButton->text(), "WAV");
    EXPECT_EQ(formatButton->toolTip(), "Output type");
    QTest::mouseClick(formatButton, Qt::LeftButton);
    QMenu* types = RunningPopup();
    ASSERT_NE(types, nullptr);
    QTest::mouseClick(types, Qt::LeftButton, {}, types->actionGeometry(ActionNamed(types, "RAW")).center());
    ASSERT_TRUE(WaitFor([&] {
        return formatButton->text() == "RAW" && pmtest::Text(format).find("RAW") != std::string::npos;
    }));
    ASSERT_TRUE(pmtest::Click(format));
    HWND popup = pmtest::WaitForWindow([](const pmtest::WindowInfo& w) {
        auto m = std::get_if<pmtest::MenuSnapshot>(&w.control);
        return m && m->popupActive;
    });
    ASSERT_TRUE(pmtest::ChooseMenuItem(popup, CMD_FORMAT_WAV));
    ASSERT_TRUE(WaitFor([&] { return formatButton->text() == "WAV"; }));
}

TEST_F(Program, TheWritingDialogShowsItsProgressAndNothingSelectedShowsItsBox) {
    Settled();
    Start();
    QWidget* main = MainWindow();
    ASSERT_NE(main, nullptr);
    QWidget* cnr = Widget(Tracks());
    auto* write = qobject_cast<QToolButton*>(Widget(ToolbarButton(CMD_WRITE_SELECTED)));
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->toolTip(), "Write track(s)");

    // Enter on no track (a double click on the container's empty space):
    // the program says so in a box.
    displaytesting::DoubleClick(cnr, QPoint(cnr->width() - 20, cnr->height() - 20));
    HWND box = pmtest::WaitForWindow([](const pmtest::WindowInfo& w) { return w.messageBox && w.visible; });
    ASSERT_NE(box, 0u);
    QWidget* boxWidget = Widget(box);
    ASSERT_NE(boxWidget, nullptr);
    bool said = false;
    for (auto* l : boxWidget->findChildren<QLabel*>()) said |= l->text().contains("Nothing is selected");
    EXPECT_TRUE(said);
    EXPECT_EQ(Shot(boxWidget, "message-box"), boxWidget->size());
    QAbstractButton* ok = ChildNamed<QAbstractButton>(boxWidget, "OK");
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !WinIsWindow(0, box); }));

    // Two tracks selected with the mouse and written: the writing dialog
    // shows the track and its progress.
    QTest::mouseClick(cnr, Qt::LeftButton, {}, At(cnr, 0));
    QTest::mouseClick(cnr, Qt::LeftButton, Qt::ControlModifier, At(cnr, 1));
    ASSERT_TRUE(WaitFor([&] {
        auto l = TrackList();
        return (l.records[0].attributes & CRA_SELECTED) && (l.records[1].attributes & CRA_SELECTED);
    }));
    // The drive holds its reads half way through the first track, so the
    // dialog stays in the middle of it until the Cancel.
    ASSERT_TRUE(os2::cdrom::HoldReads('E', kTrackFrames / 2));
    QTest::mouseClick(write, Qt::LeftButton);
    HWND writing = 0;
    ASSERT_TRUE(
        WaitFor([&] { return (writing = VisibleDialog(IDD_WRITING)) != 0; }, std::chrono::seconds(30)));
    QWidget* dialog = Widget(writing);
    ASSERT_NE(dialog, nullptr);
    auto* progress = qobject_cast<QProgressBar*>(Widget(WinWindowFromID(writing, IDC_WRITE_PROGRESS)));
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(WaitFor([&] { return progress->value() > 0; }, std::chrono::seconds(60)));
    EXPECT_LT(progress->value(), 100);
    auto* song = qobject_cast<QLabel*>(Widget(WinWindowFromID(writing, IDC_WRITE_SONG)));
    ASSERT_NE(song, nullptr);
    EXPECT_FALSE(song->text().isEmpty());
    // Its labels are lower than a line of the desktop's font: they show the
    // whole line all the same ("g" of "Song name:").
    QLabel* songLabel = ChildNamed<QLabel>(dialog, "Song name:");
    ASSERT_NE(songLabel, nullptr);
    EXPECT_GE(songLabel->height(), songLabel->fontMetrics().height());
    EXPECT_EQ(Shot(dialog, "writing"), dialog->size());
    // Cancel ends it.
    QAbstractButton* cancel = nullptr;
    for (auto* b : dialog->findChildren<QAbstractButton*>())
        if (Plain(b->text()) == "Cancel") cancel = b;
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(os2::cdrom::HoldReads('E', std::nullopt));
    ASSERT_TRUE(WaitFor([&] { return VisibleDialog(IDD_WRITING) == 0; }, std::chrono::seconds(60)));
}

}  // namespace
