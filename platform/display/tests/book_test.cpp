// The settings notebook on the screen: its major pages' tabs, a minor page
// reached with the arrows, the status line; the file dialog's list; and a
// file drag offered to a desktop, rendered by the program when the drop
// target asks for the files.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <cstdio>

#include "display/drag.h"
#include "fixture.h"
#include "os2/pmdrag.h"
#include "os2/pmstddlg.h"
#include "os2/runtime.h"
#include "pm/testing/pmtest.h"

namespace displaytest {
namespace {

// One notebook page as BookProc inserts it. An empty status means that no status text is sent for
// the page.
struct PageSpec {
    USHORT style;
    const char* tab;
    const char* status;
    const char* text;
};
// The order matters: BookProc appends in it, and the test names pages by index, with 2 as the
// minor page between the majors 1 and 3.
constexpr PageSpec kPages[] = {
    {BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MAJOR, "General", "", "Drive and priority"},
    {BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MAJOR, "Files & Dirs", "Page 1 of 2", "Output directory"},
    {BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MINOR, "", "Page 2 of 2", "Name patterns"},
    {BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MAJOR, "CDDB", "", "Servers"},
};
constexpr size_t kPageCount = std::size(kPages);

// Guards gIds and gPages, which the dialog procedure fills on the program's side and the test's
// thread reads.
std::mutex gMu;
ULONG gIds[kPageCount];
HWND gPages[kPageCount];

// Fills the notebook while the dialog initialises. Each page is inserted at the end, gets its tab
// text, a dialog loaded as its window and, where there is one, a status line; other messages take
// the default path.
MRESULT BookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        MRESULT r = WinDefDlgProc(hwnd, msg, mp1, mp2);
        HWND book = WinWindowFromID(hwnd, kIdNotebook);
        for (size_t i = 0; i < kPageCount; ++i) {
            // The id that the insertion returns is how the later messages address the page, and
            // what the snapshot's current page is compared with in the test.
            ULONG id = LONGFROMMR(
                WinSendMsg(book, BKM_INSERTPAGE, nullptr, MPFROM2SHORT(kPages[i].style, BKA_LAST)));
            WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(kPages[i].tab));
            HWND page = WinLoadDlg(hwnd, 0, nullptr, NULLHANDLE, kDlgBookPage, nullptr);
            WinSetDlgItemText(page, kIdPageText, kPages[i].text);
            WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page));
            if (*kPages[i].status)
                WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(id), MPFROMP(kPages[i].status));
            // Taken only after the messages for this page are sent, so no window message is sent
            // with the lock held.
            std::lock_guard lk(gMu);
            gIds[i] = id;
            gPages[i] = page;
        }
        return r;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class Books : public DisplayTest {};

// The program's frame at 20,20 with 550 x 420 pixels, shown.
std::vector<HWND> MakeShownFrame(ULONG flags, HWND* frame, HWND* client) {
    *frame = MakeFrame("Ripwell", flags, client);
    WinSetWindowPos(*frame, 0, 20, 20, 550, 420, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    return {*frame};
}

TEST_F(Books, TheNotebookTurnsToTheTabClickedAndToTheMinorPageWithTheArrows) {
    HWND frame = 0, client = 0;
    Program program([&](HAB) {
        return MakeShownFrame(FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MENU, &frame, &client);
    });
    while (!program.Ready()) std::this_thread::yield();
    std::atomic<ULONG> result{0};
    program.Start([&] { result = WinDlgBox(HWND_DESKTOP, frame, BookProc, 0, kDlgBook, nullptr); });
    // Visible once its controls and pages are in.
    HWND dlg = pmtest::WaitForWindow(
        [](const pmtest::WindowInfo& i) { return i.dialog && i.visible && i.text == "Settings"; });
    ASSERT_NE(dlg, 0u);
    HWND book = WinWindowFromID(dlg, kIdNotebook);
    QWidget* bookWidget = WidgetFor(book);
    ASSERT_NE(bookWidget, nullptr);
    std::vector<ULONG> ids;
    std::vector<HWND> pages;
    {
        std::lock_guard lk(gMu);
        ids.assign(gIds, gIds + kPageCount);
        pages.assign(gPages, gPages + kPageCount);
    }
    auto tabs = [&] {
        QStringList t;
        QList<QToolButton*> all = bookWidget->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        for (auto* b : all)
            if (!b->text().isEmpty() && b->isVisible()) t << b->text();
        return t;
    };
    QWidget* dialog = WidgetFor(dlg);
    ASSERT_TRUE(WaitFor([&] { return dialog->isVisible() && tabs().size() == 3; }))
        << tabs().join(",").toStdString();
    // The minor page has no tab; "&" in a tab's text is a plain ampersand.
    EXPECT_EQ(tabs(), QStringList({"General", "Files && Dirs", "CDDB"}));
    auto* status = bookWidget->findChild<QLabel*>("os2-notebook-status");
    auto* next = bookWidget->findChild<QToolButton*>("os2-notebook-next");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(next, nullptr);
    auto pageText = [&](size_t i) {
        auto* l = qobject_cast<QLabel*>(display->WidgetOf(WinWindowFromID(pages[i], kIdPageText)));
        return l && l->isVisible() ? l->text() : QString();
    };
    ASSERT_TRUE(WaitFor([&] { return pageText(0) == "Drive and priority"; }));
    Screenshot(dialog, "notebook-general");

    struct Step {
        const char* name;
        std::function<void()> act;
        size_t page;
        const char* status;
    } steps[] = {
        {"tab Files & Dirs",
         [&] {
             for (auto* b : bookWidget->findChildren<QToolButton*>())
                 if (b->text() == "Files && Dirs") QTest::mouseClick(b, Qt::LeftButton);
         },
         1, "Page 1 of 2"},
        {"the next arrow to the minor page", [&] { QTest::mouseClick(next, Qt::LeftButton); }, 2,
         "Page 2 of 2"},
        {"the next arrow to CDDB", [&] { QTest::mouseClick(next, Qt::LeftButton); }, 3, ""},
    };
    for (const Step& s : steps) {
        s.act();
        ASSERT_TRUE(WaitFor([&] {
            return pmtest::Control<pmtest::NotebookSnapshot>(book)->current == ids[s.page];
        })) << s.name;
        ASSERT_TRUE(WaitFor([&] { return pageText(s.page) == kPages[s.page].text; })) << s.name;
        EXPECT_EQ(status->text(), s.status) << s.name;
        for (size_t other = 0; other < kPageCount; ++other) {
            if (other != s.page) {
                EXPECT_TRUE(pageText(other).isEmpty()) << s.name << ": page " << other;
            }
        }
        Screenshot(dialog, std::string("notebook-page-") + std::to_string(s.page + 1));
    }
    EXPECT_FALSE(next->isEnabled());
    QPushButton* ok = nullptr;
    for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "&OK") ok = b;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return program.Done(); }));
    EXPECT_EQ(result.load(), DID_OK);
}

TEST_F(Books, TheTabsAreOneTabStopBeforeThePageAndLeftAndRightThereTurnThePages) {
    HWND frame = 0, client = 0;
    Program program(
        [&](HAB) { return MakeShownFrame(FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER, &frame, &client); });
    while (!program.Ready()) std::this_thread::yield();
    // The dialog opens over the main window the user sees.
    ASSERT_TRUE(WaitFor([&] { return WidgetFor(frame)->isVisible(); }));
    program.Start([&] { WinDlgBox(HWND_DESKTOP, frame, BookProc, 0, kDlgBook, nullptr); });
    HWND dlg = pmtest::WaitForWindow(
        [](const pmtest::WindowInfo& i) { return i.dialog && i.visible && i.text == "Settings"; });
    ASSERT_NE(dlg, 0u);
    HWND book = WinWindowFromID(dlg, kIdNotebook);
    QWidget* bookWidget = WidgetFor(book);
    QWidget* dialog = WidgetFor(dlg);
    std::vector<ULONG> ids;
    std::vector<HWND> pages;
    {
        std::lock_guard lk(gMu);
        ids.assign(gIds, gIds + kPageCount);
        pages.assign(gPages, gPages + kPageCount);
    }
    auto tab = [&](const QString& text) -> QWidget* {
        for (auto* b : bookWidget->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    };
    auto box = [&](size_t page) { return display->WidgetOf(WinWindowFromID(pages[page], 1211)); };
    QWidget* ok = WidgetFor(WinWindowFromID(dlg, DID_OK));
    ASSERT_TRUE(WaitFor([&] {
        return dialog->isVisible() && tab("General") && tab("CDDB") && box(0) && box(0)->isVisible();
    }));
    // Where Tab goes from a widget: the widgets it reaches until it is back.
    auto stops = [&](QWidget* from) {
        std::vector<QWidget*> seen{from};
        from->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == from) break;
            seen.push_back(QApplication::focusWidget());
        }
        return seen;
    };
    // The display puts the Tab order in place once the widgets it orders
    // stand; the order is looked at once it has settled.
    auto settled = [&](QWidget* from, const std::vector<QWidget*>& want) {
        WaitFor([&] { return stops(from) == want; });
        return stops(from);
    };
    // The tab of the page turned to, the page's check box, OK: the other
    // tabs are no stops, whenever they were made.
    const std::vector<QWidget*> first{tab("General"), box(0), ok};
    EXPECT_EQ(settled(tab("General"), first), first);
    // Left and Right on the tabs turn the pages, the minor one too; the
    // keyboard stays on the tabs.
    tab("General")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tab("General"), Qt::Key_Right);
    ASSERT_TRUE(WaitFor([&] {
        return pmtest::Control<pmtest::NotebookSnapshot>(book)->current == ids[1] && box(1)->isVisible() &&
               QApplication::focusWidget() == tab("Files && Dirs");
    }));
    const std::vector<QWidget*> second{tab("Files && Dirs"), box(1), ok};
    EXPECT_EQ(settled(tab("Files && Dirs"), second), second);
    QTest::keyClick(tab("Files && Dirs"), Qt::Key_Right);
    ASSERT_TRUE(WaitFor([&] { return pmtest::Control<pmtest::NotebookSnapshot>(book)->current == ids[2]; }));
    // The minor page has no tab of its own: its major page's stands for it.
    ASSERT_TRUE(WaitFor([&] { return box(2)->isVisible(); }));
    const std::vector<QWidget*> third{tab("Files && Dirs"), box(2), ok};
    EXPECT_EQ(settled(tab("Files && Dirs"), third), third);
    QTest::keyClick(tab("Files && Dirs"), Qt::Key_Left);
    ASSERT_TRUE(WaitFor([&] { return pmtest::Control<pmtest::NotebookSnapshot>(book)->current == ids[1]; }));
    QTest::keyClick(ok, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return program.Done(); }));
}

// The OS/2 form of a Linux path: drive C: is the root.
std::string Os2Path(const QString& linux) {
    // "/tmp/a" becomes "C:\tmp\a"; the path has to be absolute for the result to make sense.
    std::string p = "C:" + linux.toStdString();
    for (char& ch : p)
        if (ch == '/') ch = '\\';
    return p;
}

QString ScratchDir(const char* name) {
    const char* build = std::getenv("RIPWELL_BUILD_DIR");
    QString dir = QString::fromUtf8(build ? build : ".") + "/" + name;
    // Leftovers of an earlier run are removed first, or they would appear in the list.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    // Comes after mkpath because canonicalPath is empty for a directory that does not exist. It
    // also makes the "." used without a build directory absolute, as Os2Path needs.
    return QDir(dir).canonicalPath();
}

TEST_F(Books, TheFileDialogsListEntersADirectoryAndTakesTheFileDoubleClicked) {
    QString root = ScratchDir("display-filedlg");
    ASSERT_TRUE(QDir().mkpath(root + "/plugins"));
    QFile(root + "/plugins/LAME.DLL").open(QIODevice::WriteOnly);
    QFile(root + "/notes.txt").open(QIODevice::WriteOnly);
    HWND frame = 0, client = 0;
    Program program(
        [&](HAB) { return MakeShownFrame(FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER, &frame, &client); });
    while (!program.Ready()) std::this_thread::yield();
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = FDS_OPEN_DIALOG | FDS_CENTER;
    std::snprintf(fd.szFullFile, sizeof fd.szFullFile, "%s\\*.DLL", Os2Path(root).c_str());
    program.Start([&] { WinFileDlg(HWND_DESKTOP, frame, &fd); });
    HWND list = pmtest::WaitForWindow([](const pmtest::WindowInfo& i) {
        return std::holds_alternative<pmtest::FileDialogSnapshot>(i.control);
    });
    ASSERT_NE(list, 0u);
    auto* entries = WidgetAs<QListWidget>(list);
    ASSERT_NE(entries, nullptr);
    auto texts = [&] {
        QStringList t;
        for (int i = 0; i < entries->count(); ++i) t << entries->item(i)->text();
        return t;
    };
    ASSERT_TRUE(WaitFor([&] { return texts().contains("plugins"); })) << texts().join(",").toStdString();
    EXPECT_FALSE(texts().contains("notes.txt"));
    Screenshot(entries->window(), "file-dialog");
    DoubleClick(entries->viewport(),
                entries->visualItemRect(entries->item(int(texts().indexOf("plugins")))).center());
    ASSERT_TRUE(WaitFor([&] { return texts().contains("LAME.DLL"); })) << texts().join(",").toStdString();
    DoubleClick(entries->viewport(),
                entries->visualItemRect(entries->item(int(texts().indexOf("LAME.DLL")))).center());
    ASSERT_TRUE(WaitFor([&] { return program.Done(); }));
    EXPECT_EQ(fd.lReturn, LONG(DID_OK));
    EXPECT_EQ(std::string(fd.szFullFile), Os2Path(root + "/plugins/LAME.DLL"));
}

constexpr char kRendererClass[] = "StandIn_Renderer";
// Counted in the window procedure on the program's side and read on the test's thread, hence
// atomic.
std::atomic<int> gRendered{0};

// Renders each dropped file as the main window's client does, writing it
// under its full target name and answering DM_FILERENDERED.
MRESULT RendererProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != DM_RENDERFILE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    auto* rf = static_cast<PRENDERFILE>(mp1);
    char target[CCHMAXPATH];
    DrgQueryStrName(rf->hstrTarget, sizeof target, target);
    // Through the platform's runtime, as the program writes: the OS/2 path
    // and its ISO-8859-1 name become the Linux path in UTF-8.
    if (FILE* f = Os2Fopen(target, "wb")) {
        std::fprintf(f, "audio of %s", target);
        // Closed before the answer goes out, so whoever is told of the file finds its whole
        // content on disk.
        std::fclose(f);
    }
    // Counted before the answer too: once the requester has heard of both files, the count is
    // already 2.
    ++gRendered;
    WinSendMsg(rf->hwndDragFiles, DM_FILERENDERED, rf, MPFROMLONG(TRUE));
    return MRFROMLONG(TRUE);
}

// The program's frame at 20,20 with 550 x 420 pixels, its client of the
// class given (registered with proc): the window the files are dragged from.
std::vector<HWND> MakeDraggingFrame(HAB hab, PCSZ cls, PFNWP proc, HWND* frame, HWND* client) {
    WinRegisterClass(hab, cls, proc, 0, 0);
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
    *frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, cls, "Ripwell", 0, 0, 0, client);
    WinSetWindowPos(*frame, 0, 20, 20, 550, 420, SWP_MOVE | SWP_SIZE | SWP_SHOW);
    return {*frame};
}

TEST_F(Books, AFileDragGivesTheDesktopTheFilesTheProgramRendersWhenTheDropTargetAsksForThem) {
    HWND frame = 0, client = 0;
    Program program(
        [&](HAB hab) { return MakeDraggingFrame(hab, kRendererClass, RendererProc, &frame, &client); });
    while (!program.Ready()) std::this_thread::yield();
    gRendered = 0;
    std::atomic<BOOL> dragged{FALSE};
    program.Start([&] {
        PCSZ files[] = {"E:\\Track01", "E:\\Track02"};
        PCSZ targets[] = {"So What.WAV",
                          "Blue in Gr\xe9"
                          "en.WAV"};
        dragged = DrgDragFiles(client, files, nullptr, targets, 2, 0, VK_BUTTON2, TRUE, 0);
    });
    HWND drag = pmtest::WaitForWindow([](const pmtest::WindowInfo& i) {
        const auto* d = std::get_if<pmtest::DragSnapshot>(&i.control);
        return d && d->files.size() == 2;
    });
    ASSERT_NE(drag, 0u);
    // A file manager asks for the URI list as the drop lands.
    os2::display::DragOffer offer(drag);
    EXPECT_TRUE(offer.hasFormat("text/uri-list"));
    QList<QUrl> urls = offer.urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_TRUE(offer.Rendered());
    EXPECT_EQ(gRendered.load(), 2);
    QStringList names;
    for (const QUrl& u : urls) {
        ASSERT_TRUE(u.isLocalFile());
        QFile f(u.toLocalFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << u.toLocalFile().toStdString();
        EXPECT_TRUE(f.readAll().startsWith("audio of ")) << u.toLocalFile().toStdString();
        names << QFileInfo(f).fileName();
    }
    // The file system's names are the program's texts in UTF-8.
    EXPECT_EQ(names, QStringList({"So What.WAV", QString::fromUtf8("Blue in Gr\xc3\xa9"
                                                                   "en.WAV")}));
    ASSERT_TRUE(WaitFor([&] { return program.Done(); }));
    EXPECT_TRUE(dragged.load());
    // Asked again (the target reads it twice), the same files, none rendered anew.
    EXPECT_EQ(offer.urls(), urls);
    EXPECT_EQ(gRendered.load(), 2);
    for (const QUrl& u : urls) QFile::remove(u.toLocalFile());
}

constexpr char kLateRendererClass[] = "StandIn_LateRenderer";
constexpr ULONG kRenderNow = WM_USER + 20;
// The program thread's own: the file waiting to be written, and whether
// the renderer was told to go on.
PRENDERFILE gWaiting = nullptr;
bool gGoing = false;

// Renders the files dropped only once told to (a renderer whose writing
// takes a while), each as RendererProc does.
MRESULT LateRendererProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == DM_RENDERFILE && !gGoing) {
        gWaiting = static_cast<PRENDERFILE>(mp1);
        return MRFROMLONG(TRUE);
    }
    if (msg == DM_RENDERFILE) return RendererProc(hwnd, msg, mp1, mp2);
    if (msg == kRenderNow) {
        gGoing = true;
        if (PRENDERFILE rf = std::exchange(gWaiting, nullptr)) RendererProc(hwnd, DM_RENDERFILE, rf, nullptr);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A drop target that asks again while the program still renders gets the
// same files, rendered once; the offer's going then ends nothing. An offer
// that goes without having been asked (the desktop ended the drag without a
// drop, or the target never asked) ends the program's drag: nothing is
// rendered.
TEST_F(Books, AFileDragOfferedToTheDesktopEndsAsTheDropTargetAndTheDesktopSay) {
    HWND frame = 0, client = 0;
    Program program([&](HAB hab) {
        return MakeDraggingFrame(hab, kLateRendererClass, LateRendererProc, &frame, &client);
    });
    while (!program.Ready()) std::this_thread::yield();
    auto startDrag = [&](std::atomic<BOOL>* dragged) {
        program.Start([&, dragged] {
            PCSZ files[] = {"E:\\Track01", "E:\\Track02"};
            PCSZ targets[] = {"So What.WAV", "Freddie Freeloader.WAV"};
            *dragged = DrgDragFiles(client, files, nullptr, targets, 2, 0, VK_BUTTON2, TRUE, 0);
        });
        return pmtest::WaitForWindow([](const pmtest::WindowInfo& i) {
            const auto* d = std::get_if<pmtest::DragSnapshot>(&i.control);
            return d && d->files.size() == 2 && d->droppedOn.empty() && !d->cancelled;
        });
    };

    gRendered = 0;
    std::atomic<BOOL> dragged{FALSE};
    program.Call([] { gGoing = false; });
    HWND drag = startDrag(&dragged);
    ASSERT_NE(drag, 0u);
    auto offer = std::make_unique<os2::display::DragOffer>(drag);
    QList<QUrl> first, again;
    // While the first answer waits for the program, the target asks again;
    // then the program writes the files.
    QTimer::singleShot(0, [&] {
        WinPostMsg(client, kRenderNow, nullptr, nullptr);
        again = offer->urls();
    });
    first = offer->urls();
    EXPECT_TRUE(offer->Rendered());
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(again, first);
    EXPECT_EQ(gRendered.load(), 2);
    ASSERT_TRUE(WaitFor([&] { return program.Done(); }));
    EXPECT_TRUE(dragged.load());
    // The target moves the files away; the offer then goes with the drag.
    for (const QUrl& u : first) EXPECT_TRUE(QFile::remove(u.toLocalFile())) << u.toLocalFile().toStdString();
    QString staging = offer->Staging();
    offer.reset();
    EXPECT_FALSE(QFileInfo::exists(staging));

    gRendered = 0;
    dragged = TRUE;
    drag = startDrag(&dragged);
    ASSERT_NE(drag, 0u);
    delete new os2::display::DragOffer(drag);
    ASSERT_TRUE(WaitFor([&] { return program.Done(); }));
    EXPECT_FALSE(dragged.load());
    EXPECT_EQ(gRendered.load(), 0);
    EXPECT_FALSE(WinIsWindow(0, drag));
}

}  // namespace
}  // namespace displaytest
