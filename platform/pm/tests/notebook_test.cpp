// The notebook as the settings dialog uses it: seven pages inserted last
// (one a minor page without a tab), each a page dialog of its own; the
// user turns pages through the test driver while the dialog runs modally;
// the dialog hears the page being left and the page turned to.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "os2/pmres.h"
#include "pm/testing/pmtest.h"

namespace {

// One BKN_PAGESELECTED as the dialog got it. The page left is 0 when no page was on top before, as
// in the turn the first insertion causes. The defaulted comparison lets a test compare a whole
// list of turns in one go, so order, ids and readiness are checked together.
struct Turn {
    ULONG left;
    ULONG now;
    bool ready;  // the pages were all in when it came
    bool operator==(const Turn&) const = default;
};

// One entry of the table the dialog fills its notebook from. An entry's index is shared by gIds,
// gPageWindows and the expectations, so reordering the table means renumbering the tests, where 3
// stands for the minor page and 5 for CDDB.
struct PageSpec {
    USHORT style;
    const char* tab;
    const char* status;
};
// The settings dialog's pages.
constexpr PageSpec kPages[] = {
    {BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MAJOR, "General", ""},
    {BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MAJOR, "Advanced", ""},
    {BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MAJOR, "Files & Dirs", "Page 1 of 2"},
    {BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MINOR, "", "Page 2 of 2"},
    {BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MAJOR, "MP3 Options", ""},
    {BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MAJOR, "CDDB", ""},
    {BKA_AUTOPAGESIZE | BKA_STATUSTEXTON | BKA_MAJOR, "MP3 ID3 Tag", ""},
};
constexpr size_t kPageCount = std::size(kPages);

// What the dialog procedure keeps; it runs on the test's (PM) thread, the
// driver reads it under the lock.
std::mutex gMu;
// These outlive a single test. SetUp clears the turns and the flag; the ids and windows are left
// stale until the next WM_INITDLG overwrites them, so they mean something only once a dialog has
// been loaded.
std::vector<Turn> gTurns;
bool gReady = false;
ULONG gIds[kPageCount];
HWND gPageWindows[kPageCount];

// Returns a copy made under the lock, so a caller may compare or index it while the dialog's
// thread goes on recording.
std::vector<Turn> Turns() {
    std::lock_guard lk(gMu);
    return gTurns;
}

// Serves both the modeless dialog of LoadBook and the modal one of WinDlgBox. It fills the
// notebook on WM_INITDLG and records the turns it hears, and it leaves the rest, the closing by a
// button included, to WinDefDlgProc.
MRESULT BookDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG: {
            MRESULT r = WinDefDlgProc(hwnd, msg, mp1, mp2);
            HWND book = WinWindowFromID(hwnd, kIdNotebook);
            // The lock is taken per page and after the messages to the notebook, not around the
            // loop. Inserting the first page makes the notebook notify this same procedure on this
            // same thread, and that branch locks gMu too; a std::mutex held here would then
            // deadlock.
            for (size_t i = 0; i < kPageCount; ++i) {
                // BKA_LAST appends, so the order of the table becomes the order of the pages. The
                // id returned is what later messages name the page by; it is not a position.
                ULONG id = LONGFROMMR(
                    WinSendMsg(book, BKM_INSERTPAGE, nullptr, MPFROM2SHORT(kPages[i].style, BKA_LAST)));
                WinSendMsg(book, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP(kPages[i].tab));
                // The page dialog starts as a child of the settings dialog, with no owner and no
                // procedure of its own. Handing it over by BKM_SETPAGEWINDOWHWND makes it a child
                // of the notebook, which ExpectPagesOnTheArea checks.
                HWND page = WinLoadDlg(hwnd, 0, nullptr, NULLHANDLE, kDlgBookPage, nullptr);
                WinSendMsg(book, BKM_SETPAGEWINDOWHWND, MPFROMLONG(id), MPFROMHWND(page));
                // An empty status is not sent at all, so the tests also see that a page nobody
                // gave a status line text reports an empty one.
                if (*kPages[i].status)
                    WinSendMsg(book, BKM_SETSTATUSLINETEXT, MPFROMLONG(id), MPFROMP(kPages[i].status));
                std::lock_guard lk(gMu);
                gIds[i] = id;
                gPageWindows[i] = page;
            }
            std::lock_guard lk(gMu);
            // Set after the last page, so a turn recorded with ready false must have come from
            // within the loop above.
            gReady = true;
            return r;
        }
        case WM_CONTROL:
            // The first parameter carries the control's id in its low half and the notification
            // code in its high half. Both are compared, since other controls and other codes
            // arrive by WM_CONTROL as well.
            if (SHORT1FROMMP(mp1) == kIdNotebook && SHORT2FROMMP(mp1) == BKN_PAGESELECTED) {
                auto* n = static_cast<PPAGESELECTNOTIFY>(mp2);
                EXPECT_EQ(n->hwndBook, WinWindowFromID(hwnd, kIdNotebook));
                std::lock_guard lk(gMu);
                // The ids are copied out of the record while the message is being handled; the
                // pointer is not kept.
                gTurns.push_back({n->ulPageIdCur, n->ulPageIdNew, gReady});
            }
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

class Notebook : public PmTest {
  protected:
    // The recorded turns are globals, so without this a test would find those of the test before
    // it at the front of its list.
    void SetUp() override {
        PmTest::SetUp();
        std::lock_guard lk(gMu);
        gTurns.clear();
        gReady = false;
    }
    // Loads the dialog modelessly. WM_INITDLG is handled inside WinLoadDlg, so on return the pages
    // are in and gIds and gPageWindows are filled, without a message having been dispatched. The
    // caller destroys the dialog.
    HWND LoadBook() {
        HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, BookDlgProc, NULLHANDLE, kDlgBook, nullptr);
        EXPECT_NE(dlg, 0u);
        WinShowWindow(dlg, TRUE);
        book = WinWindowFromID(dlg, kIdNotebook);
        return dlg;
    }
    // Every page window lies on the page area, whether shown or not.
    void ExpectPagesOnTheArea(const char* what) {
        // The snapshot is dereferenced unchecked, so LoadBook must have set book before. Hidden
        // pages are measured too: a page sized no sooner than it is shown would fail here.
        pmtest::NotebookSnapshot s = *pmtest::Control<pmtest::NotebookSnapshot>(book);
        for (size_t i = 0; i < kPageCount; ++i) {
            pmtest::WindowInfo p = pmtest::Info(gPageWindows[i]);
            EXPECT_EQ(p.parent, book) << what;
            EXPECT_EQ(p.x, s.pageArea.xLeft) << what << " page " << i;
            EXPECT_EQ(p.y, s.pageArea.yBottom) << what << " page " << i;
            EXPECT_EQ(p.cx, s.pageArea.xRight - s.pageArea.xLeft) << what << " page " << i;
            EXPECT_EQ(p.cy, s.pageArea.yTop - s.pageArea.yBottom) << what << " page " << i;
        }
    }
    // Set by LoadBook. Tests that open their notebook another way leave it 0 and use a handle of
    // their own.
    HWND book = 0;
};

TEST_F(Notebook, PagesInsertedAsTheSettingsDialogDoesTurnToTheFirstAndShowOnlyIt) {
    HWND dlg = LoadBook();
    // One turn, to the first page, while the pages went in.
    EXPECT_EQ(Turns(), (std::vector<Turn>{{0, gIds[0], false}}));

    pmtest::NotebookSnapshot s = *pmtest::Control<pmtest::NotebookSnapshot>(book);
    // Stops the test on a wrong count, since the loop below indexes the snapshot's pages up to
    // kPageCount.
    ASSERT_EQ(s.pages.size(), kPageCount);
    EXPECT_EQ(s.current, gIds[0]);
    for (size_t i = 0; i < kPageCount; ++i) {
        const pmtest::NotebookPageSnapshot& p = s.pages[i];
        EXPECT_EQ(p.id, gIds[i]);
        EXPECT_EQ(p.style, kPages[i].style);
        EXPECT_EQ(p.tab, kPages[i].tab);
        EXPECT_EQ(p.status, kPages[i].status);
        EXPECT_EQ(p.window, gPageWindows[i]);
        // The minor page shows no tab; every major page does, in a row on top.
        EXPECT_EQ(p.tabRect.xRight > p.tabRect.xLeft, i != 3) << i;
        // The tabs stand directly on the page area: the lower edge of a tab is the upper edge of
        // the area, y growing upwards. The minor page is left out because its tab rectangle has no
        // width.
        if (i != 3) {
            EXPECT_EQ(p.tabRect.yBottom, s.pageArea.yTop) << i;
        }
        EXPECT_EQ(pmtest::Info(gPageWindows[i]).visible, i == 0) << i;
    }
    EXPECT_FALSE(s.canPrevious);
    EXPECT_TRUE(s.canNext);
    // The page template (240 x 150 units) fits beside the tabs and the status line.
    EXPECT_GE(s.pageArea.xRight - s.pageArea.xLeft, 480);
    // The least height is 150 units at two pixels each, 300, just as 240 units make the 480 of the
    // width. The area may be larger, hence the comparison by at least.
    EXPECT_GE(s.pageArea.yTop - s.pageArea.yBottom, 300);
    ExpectPagesOnTheArea("inserted");
    // The dump counts pages from 1, so top=1 is index 0 here and top=4 further down is index 3.
    EXPECT_NE(pmtest::Tree(dlg).find("pages=7 top=1 \"General\""), std::string::npos) << pmtest::Tree(dlg);

    // A program may turn to the minor page although it has no tab to click. The turn is looked up
    // right afterwards with no messages dispatched in between, so the notebook must have sent it
    // to the dialog, not posted it.
    ASSERT_TRUE(WinSendMsg(book, BKM_TURNTOPAGE, MPFROMLONG(gIds[3]), nullptr));
    EXPECT_EQ(Turns().back(), (Turn{gIds[0], gIds[3], true}));
    EXPECT_NE(pmtest::Tree(dlg).find("pages=7 top=4 \"\" status=\"Page 2 of 2\""), std::string::npos);
    EXPECT_TRUE(pmtest::Info(gPageWindows[3]).visible);
    EXPECT_FALSE(pmtest::Info(gPageWindows[0]).visible);
    WinDestroyWindow(dlg);
    EXPECT_FALSE(WinIsWindow(hab, gPageWindows[3]));  // the pages go with the notebook
}

// The test's own thread sits in WinDlgBox while a second thread plays the user. The second thread
// writes the expected turns as it goes, and they are compared after it has been joined. The path
// is 0, 4, 2, 3, 5, 4, 3, 2, 0 by page index, which with the turn of the insertion makes nine
// turns.
TEST_F(Notebook, TheUserTurnsPagesWhileTheDialogRunsAndTheDialogHearsThePageLeft) {
    std::vector<Turn> expected;
    bool refusedTheMinorTab = true, reachedOnlyTheTopPage = true;
    std::thread user([&] {
        HWND dlg = pmtest::WaitForWindow(
            [](const pmtest::WindowInfo& i) { return i.dialog && i.text == "Settings" && i.reachable; });
        ASSERT_NE(dlg, 0u);
        HWND nb = pmtest::FindById(dlg, kIdNotebook);
        // Copied once under the lock, so the steps below can use the ids and windows without
        // taking it again.
        ULONG id[kPageCount];
        HWND page[kPageCount];
        {
            std::lock_guard lk(gMu);
            std::copy(std::begin(gIds), std::end(gIds), id);
            std::copy(std::begin(gPageWindows), std::end(gPageWindows), page);
            expected.push_back({0, id[0], false});
        }
        // Gives the middle of a tab in the notebook's coordinates. It takes a new snapshot at each
        // call, so the point fits the tabs as they lie at that moment.
        auto tabCentre = [&](size_t i, LONG* x, LONG* y) {
            pmtest::NotebookSnapshot s = *pmtest::Control<pmtest::NotebookSnapshot>(nb);
            *x = (s.pages[i].tabRect.xLeft + s.pages[i].tabRect.xRight) / 2;
            *y = (s.pages[i].tabRect.yBottom + s.pages[i].tabRect.yTop) / 2;
        };
        // The action returns whether the driver could carry it out. The target is an index into
        // the pages, which the loop turns into an id and then uses as the page left by the next
        // step.
        struct Step {
            const char* what;
            std::function<bool()> act;
            size_t to;  // the page turned to, kPageCount: none
        } steps[] = {
            {"the tab MP3 Options", [&] { return pmtest::ClickNotebookTab(nb, "MP3 Options"); }, 4},
            {"the tab Files & Dirs", [&] { return pmtest::ClickNotebookTab(nb, id[2]); }, 2},
            {"the next arrow, to the minor page", [&] { return pmtest::NotebookNextPage(nb); }, 3},
            // Leaving the minor page: the page left is the one the dialog saves.
            {"a click at the tab CDDB",
             [&] {
                 // The click lands on index 5 while the minor page, index 3, is on top, so the
                 // turn must name id[3] as the page left and not the major page the minor one
                 // belongs to.
                 LONG x, y;
                 tabCentre(5, &x, &y);
                 return pmtest::ClickAt(nb, x, y);
             },
             5},
            {"the previous arrow", [&] { return pmtest::NotebookPreviousPage(nb); }, 4},
            {"the previous arrow again, to the minor page", [&] { return pmtest::NotebookPreviousPage(nb); },
             3},
            {"a click at the previous arrow",
             [&] {
                 // Two pixels in from the lower left corner is inside the button, clear of its
                 // edge.
                 pmtest::NotebookSnapshot s = *pmtest::Control<pmtest::NotebookSnapshot>(nb);
                 return pmtest::ClickAt(nb, s.previousButton.xLeft + 2, s.previousButton.yBottom + 2);
             },
             2},
            {"the tab of the first page", [&] { return pmtest::ClickNotebookTab(nb, "General"); }, 0},
        };
        size_t from = 0;
        for (const Step& step : steps) {
            ASSERT_TRUE(step.act()) << step.what;
            expected.push_back({id[from], id[step.to], true});
            from = step.to;
            // The record is made on the other thread, so the count is waited for before the next
            // step. Counting is enough here; the contents are compared once at the end.
            ASSERT_TRUE(pmtest::WaitUntil([&] { return Turns().size() == expected.size(); })) << step.what;
            // By now from is the page just turned to. Its window may be shown after the dialog has
            // been told, hence a second wait.
            EXPECT_TRUE(pmtest::WaitUntil([&] { return pmtest::Info(page[from]).visible; })) << step.what;
        }
        // What is refused or changes nothing tells nothing.
        refusedTheMinorTab = !pmtest::ClickNotebookTab(nb, id[3]) && !pmtest::NotebookPreviousPage(nb);
        // The click succeeds yet must add no turn. Nothing here checks that; the comparison of the
        // whole list after the dialog has ended would show one too many.
        EXPECT_TRUE(pmtest::ClickNotebookTab(nb, "General"));  // the page shown already
        // Only the page shown takes input.
        reachedOnlyTheTopPage = pmtest::Type(pmtest::FindById(page[0], kIdEntry), "here") &&
                                !pmtest::Type(pmtest::FindById(page[5], kIdEntry), "there");
        // Ends the modal loop, and WinDlgBox returns this button's id.
        EXPECT_TRUE(pmtest::ClickId(dlg, DID_OK));
    });
    ULONG rc = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, BookDlgProc, NULLHANDLE, kDlgBook, nullptr);
    // Joined before the expected turns and the two flags are read, as the user thread writes them
    // without a lock.
    user.join();
    EXPECT_EQ(rc, DID_OK);
    EXPECT_EQ(Turns(), expected);
    EXPECT_TRUE(refusedTheMinorTab);
    EXPECT_TRUE(reachedOnlyTheTopPage);
}

// The changes build up on one notebook, but the expected differences are counted from its first
// size. The second case thus expects -30 by -10 and not a change from the first case's 40 by 20.
// Taller tabs then take another 16 off the height, -26 in all, and the width stays at -30.
TEST_F(Notebook, PageWindowsFollowTheNotebooksSize) {
    HWND dlg = LoadBook();
    SWP start;
    WinQueryWindowPos(book, &start);
    struct Case {
        const char* what;
        std::function<void()> act;
        LONG wider, taller;  // of the page area, from the start
    } cases[] = {
        {"sized on its own thread",
         [&] { WinSetWindowPos(book, 0, 0, 0, start.cx + 40, start.cy + 20, SWP_SIZE); }, 40, 20},
        {"sized from another thread",
         [&] {
             // The PM thread waits in join and dispatches nothing meanwhile, so the sizing call
             // must be able to finish without it.
             std::thread([&] {
                 WinSetWindowPos(book, 0, 0, 0, start.cx - 30, start.cy - 10, SWP_SIZE);
             }).join();
         },
         -30, -10},
        {"taller major tabs",
         [&] { WinSendMsg(book, BKM_SETDIMENSIONS, MPFROM2SHORT(80, 40), MPFROMSHORT(BKA_MAJORTAB)); }, -30,
         -26},
    };
    pmtest::NotebookSnapshot before = *pmtest::Control<pmtest::NotebookSnapshot>(book);
    LONG cx0 = before.pageArea.xRight - before.pageArea.xLeft,
         cy0 = before.pageArea.yTop - before.pageArea.yBottom;
    for (const Case& c : cases) {
        c.act();
        // Dispatches what a change left in the queue, so that the pages are measured after it has
        // taken full effect.
        Pump();
        pmtest::NotebookSnapshot s = *pmtest::Control<pmtest::NotebookSnapshot>(book);
        EXPECT_EQ(s.pageArea.xRight - s.pageArea.xLeft, cx0 + c.wider) << c.what;
        EXPECT_EQ(s.pageArea.yTop - s.pageArea.yBottom, cy0 + c.taller) << c.what;
        ExpectPagesOnTheArea(c.what);
    }
    WinDestroyWindow(dlg);
}

TEST_F(Notebook, QueriesAnswerWhatTheSettingsDialogAsks) {
    HWND dlg = LoadBook();
    // Brings the answers to a signed LONG, so that counts, ids, window handles and the BOOKERR_
    // codes can be compared in one table.
    auto send = [&](ULONG msg, ULONG mp1, MPARAM mp2) {
        return LONG(LONGFROMMR(WinSendMsg(book, msg, MPFROMLONG(mp1), mp2)));
    };
    char buf[256];
    BOOKTEXT big{buf, sizeof buf};
    // Room for five characters and the NUL: "Files & Dirs", 12 characters long, comes back as
    // "Files" and the answer is 5, the characters copied.
    char small[6];
    BOOKTEXT cut{small, sizeof small};
    // With no buffer and length 0 the query copies nothing and answers the full length, 11 for
    // "MP3 Options".
    BOOKTEXT none{nullptr, 0};
    const ULONG* id = gIds;
    // The questions are kept as functions and asked in table order. The ids 7 and 12345 belong to
    // no page; that 7 is refused though there are seven pages shows again that an id is not a
    // position.
    struct Case {
        const char* what;
        std::function<LONG()> ask;
        LONG answer;
    } cases[] = {
        {"first major", [&] { return send(BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_FIRST, BKA_MAJOR)); },
         LONG(id[0])},
        {"next major after Files & Dirs skips the minor page",
         [&] { return send(BKM_QUERYPAGEID, id[2], MPFROM2SHORT(BKA_NEXT, BKA_MAJOR)); }, LONG(id[4])},
        {"next page of any style", [&] { return send(BKM_QUERYPAGEID, id[2], MPFROM2SHORT(BKA_NEXT, 0)); },
         LONG(id[3])},
        {"first minor", [&] { return send(BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_FIRST, BKA_MINOR)); },
         LONG(id[3])},
        {"last", [&] { return send(BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_LAST, 0)); }, LONG(id[6])},
        {"none before the first", [&] { return send(BKM_QUERYPAGEID, id[0], MPFROM2SHORT(BKA_PREV, 0)); }, 0},
        {"the top page", [&] { return send(BKM_QUERYPAGEID, 0, MPFROM2SHORT(BKA_TOP, 0)); }, LONG(id[0])},
        {"after a page that is not there",
         [&] { return send(BKM_QUERYPAGEID, 12345, MPFROM2SHORT(BKA_NEXT, 0)); }, BOOKERR_INVALID_PARAMETERS},
        {"tab text", [&] { return send(BKM_QUERYTABTEXT, id[2], &big); }, 12},
        {"tab text in a small buffer", [&] { return send(BKM_QUERYTABTEXT, id[2], &cut); }, 5},
        {"tab text length", [&] { return send(BKM_QUERYTABTEXT, id[4], &none); }, 11},
        {"the minor page's tab", [&] { return send(BKM_QUERYTABTEXT, id[3], &big); }, 0},
        {"status text", [&] { return send(BKM_QUERYSTATUSLINETEXT, id[3], &big); }, 11},
        {"all pages", [&] { return send(BKM_QUERYPAGECOUNT, 0, MPFROMSHORT(BKA_END)); }, 7},
        {"Files & Dirs and its minor page",
         [&] { return send(BKM_QUERYPAGECOUNT, id[2], MPFROMSHORT(BKA_MAJOR)); }, 2},
        {"General alone", [&] { return send(BKM_QUERYPAGECOUNT, id[0], MPFROMSHORT(BKA_MAJOR)); }, 1},
        {"from CDDB to the end", [&] { return send(BKM_QUERYPAGECOUNT, id[5], MPFROMSHORT(BKA_END)); }, 2},
        {"page window", [&] { return send(BKM_QUERYPAGEWINDOWHWND, id[5], nullptr); }, LONG(gPageWindows[5])},
        {"page window of no page", [&] { return send(BKM_QUERYPAGEWINDOWHWND, 7, nullptr); },
         BOOKERR_INVALID_PARAMETERS},
        {"page style", [&] { return send(BKM_QUERYPAGESTYLE, id[3], nullptr); }, 0x0181},
        {"turn to no page", [&] { return send(BKM_TURNTOPAGE, 7, nullptr); }, FALSE},
        {"tab text of no page", [&] { return send(BKM_SETTABTEXT, 7, MPFROMP("x")); }, FALSE},
        {"tab size", [&] { return send(BKM_SETDIMENSIONS, 0x001E0078, MPFROMSHORT(BKA_MAJORTAB)); }, TRUE},
        {"size of no part", [&] { return send(BKM_SETDIMENSIONS, 0x001E0078, MPFROMSHORT(0x0040)); }, FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.ask(), c.answer) << c.what;
    // Asked once more because later cases wrote the minor page's texts into the same buffer. The
    // small buffer was used by one case, so it still holds its text.
    BOOKTEXT again{buf, sizeof buf};
    send(BKM_QUERYTABTEXT, id[2], &again);
    EXPECT_STREQ(buf, "Files & Dirs");
    EXPECT_STREQ(small, "Files");
    pmtest::NotebookSnapshot s = *pmtest::Control<pmtest::NotebookSnapshot>(book);
    // The size was sent as 0x001E0078: the low half, 0x78, is the width 120, and the high half,
    // 0x1E, the height 30. The refused size for an unknown part came after it and must not have
    // changed it.
    EXPECT_EQ(s.majorTab.cx, 120);
    EXPECT_EQ(s.majorTab.cy, 30);
    EXPECT_EQ(s.pages[1].tabRect.xRight - s.pages[1].tabRect.xLeft, 120);

    // The page area of the notebook's own rectangle, and back.
    SWP pos;
    WinQueryWindowPos(book, &pos);
    // Starts at 0, 0, since the rectangle is in the notebook's own coordinates. The message
    // rewrites it in place: TRUE turns the notebook's rectangle into the page area, and FALSE
    // turns that result back, so the second call depends on the first.
    RECTL r{0, 0, pos.cx, pos.cy};
    ASSERT_TRUE(WinSendMsg(book, BKM_CALCPAGERECT, &r, MPFROMSHORT(TRUE)));
    EXPECT_EQ(r.xLeft, s.pageArea.xLeft);
    EXPECT_EQ(r.yTop, s.pageArea.yTop);
    ASSERT_TRUE(WinSendMsg(book, BKM_CALCPAGERECT, &r, MPFROMSHORT(FALSE)));
    EXPECT_EQ(r.xRight, pos.cx);
    EXPECT_EQ(r.yBottom, 0);
    WinDestroyWindow(dlg);
}

// An owner of another thread: the turn is posted, with a record that is
// still there when that thread reads it.
std::mutex gFarMu;
// Written on the owner's thread and read by the test after that thread has ended.
std::vector<Turn> gFar;

// Runs on the second thread. It has no notion of pages being complete, so it sets ready to true to
// be able to reuse Turn.
MRESULT FarOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == BKN_PAGESELECTED) {
        auto* n = static_cast<PPAGESELECTNOTIFY>(mp2);
        std::lock_guard lk(gFarMu);
        gFar.push_back({n->ulPageIdCur, n->ulPageIdNew, true});
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(Notebook, AnOwnerOnAnotherThreadReadsEachTurnAfterwards) {
    HWND far = 0;
    std::mutex m;
    std::condition_variable cv;
    // The second thread needs an anchor block and a message queue of its own before it can make a
    // window. It publishes the window under the mutex, as the notebook cannot be created until its
    // owner exists, then dispatches until WM_QUIT and destroys the window on the thread that made
    // it.
    std::thread other([&] {
        HAB ab = WinInitialize(0);
        HMQ q = WinCreateMsgQueue(ab, 0);
        WinRegisterClass(ab, "FarOwner", FarOwnerProc, 0, 0);
        HWND w =
            WinCreateWindow(HWND_OBJECT, "FarOwner", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
        {
            std::lock_guard lk(m);
            far = w;
        }
        cv.notify_all();
        QMSG msg;
        while (WinGetMsg(ab, &msg, 0, 0, 0)) WinDispatchMsg(ab, &msg);
        WinDestroyWindow(w);
        WinDestroyMsgQueue(q);
        WinTerminate(ab);
    });
    {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return far != 0; });
    }
    HWND nb = WinCreateWindow(HWND_DESKTOP, WC_NOTEBOOK, "", WS_VISIBLE | BKS_MAJORTABRIGHT, 0, 0, 300, 200,
                              far, HWND_TOP, 77, nullptr, nullptr);
    ASSERT_NE(nb, 0u);
    ULONG a = LONGFROMMR(WinSendMsg(nb, BKM_INSERTPAGE, nullptr, MPFROM2SHORT(BKA_MAJOR, BKA_LAST)));
    // Inserted before the first page, so the order is b, a while a stays on top. Insertion thus
    // causes one turn, from 0 to a; the program then turns from a to b, and the next arrow from b
    // back to a.
    ULONG b = LONGFROMMR(WinSendMsg(nb, BKM_INSERTPAGE, MPFROMLONG(a), MPFROM2SHORT(BKA_MAJOR, BKA_PREV)));
    WinSendMsg(nb, BKM_TURNTOPAGE, MPFROMLONG(b), nullptr);
    ASSERT_TRUE(pmtest::NotebookNextPage(nb));
    Pump();
    WinDestroyWindow(nb);
    // Queued behind the turns posted so far, so the owner handles those before its loop ends.
    // Joining then makes the list complete.
    WinPostMsg(far, WM_QUIT, nullptr, nullptr);
    other.join();
    std::lock_guard lk(gFarMu);
    EXPECT_EQ(gFar, (std::vector<Turn>{{0, a, true}, {a, b, true}, {b, a, true}}));
}

}  // namespace
