// The track container on the screen, as the main window has it: five
// detail columns with their titles, records of the program's own, mini
// icons; the user selects with clicks (Ctrl for more), renames a track by
// typing in place, opens the context menu and a record with a double click,
// and the icon view shows the same tracks with their icons. The same
// rename through the test driver has the same effect.
#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <cstring>

#include "fixture.h"
#include "os2/pmcnr.h"
#include "os2/pmres.h"
#include "pm/testing/pmtest.h"

namespace displaytest {
namespace {

// Drives a container control through real mouse and keyboard events and checks both the control's
// own state and what its owner is told. The fixture builds the window inside the program's
// callback, fills it with three heap-titled records and tears it down there again. Input goes to
// the Qt widget, the owner procedure logs the resulting notifications under gMu, and the tests
// poll snapshots until the expected state appears. The record's core must stay the first member,
// because pointers are cast freely between RECORDCORE and this struct.
struct TrackRecord {
    RECORDCORE core;
    PSZ time;
    ULONG startSector;
    ULONG totalSectors;
    PSZ title;
    HPOINTER icon;
};
// The bytes each record needs beyond its RECORDCORE, which is the amount CM_ALLOCRECORD asks for;
// it follows the struct when fields are added.
constexpr ULONG kTrackExtra = sizeof(TrackRecord) - sizeof(RECORDCORE);
constexpr ULONG kCnrId = 1600;
constexpr ULONG kDetailView = 0x00018008, kIconView = 0x00010005;
constexpr ULONG kStyle = WS_VISIBLE | CCS_EXTENDSEL | CCS_AUTOPOSITION | CCS_MINIICONS;

// Gives the record its own heap copy of the text. The five pointers share that one allocation, so
// it is freed once, through title. The copy is made before the old title is freed, so text may
// point into the old title. A record's title must be null or come from strdup before the first
// call.
void SetTitle(TrackRecord* t, const char* text) {
    char* copy = strdup(text);
    std::free(t->title);
    t->title = t->core.pszIcon = t->core.pszText = t->core.pszName = t->core.pszTree = copy;
}

// Guards gCodes and gContextRecord, which the owner procedure writes while a test reads them.
std::mutex gMu;
std::vector<USHORT> gCodes;  // the container's notifications, but CN_EMPHASIS
const RECORDCORE* gContextRecord = nullptr;

// The client as the program's: it takes the edit window's text for the
// record's title itself and answers every notification.
MRESULT TrackOwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_CONTROL || SHORT1FROMMP(mp1) != kCnrId) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    USHORT code = SHORT2FROMMP(mp1);
    // Selection changes are left out of the log, so the tests can compare exact lists of codes
    // however many records a click affects.
    if (code == CN_EMPHASIS) return nullptr;
    std::lock_guard lk(gMu);
    gCodes.push_back(code);
    if (code == CN_CONTEXTMENU) gContextRecord = static_cast<const RECORDCORE*>(PVOIDFROMMP(mp2));
    // At this point the edit window still exists and holds the typed text, so it can be read from
    // the container's CID_MLE child. Text beyond 127 characters is cut off by the buffer. The null
    // result tells the container not to copy the text itself.
    if (code == CN_REALLOCPSZ) {
        auto* d = static_cast<PCNREDITDATA>(PVOIDFROMMP(mp2));
        char buf[128] = {};
        WinQueryWindowText(WinWindowFromID(d->hwndCnr, CID_MLE), sizeof buf, buf);
        SetTitle(reinterpret_cast<TrackRecord*>(d->pRecord), buf);
    }
    return nullptr;
}

// Swaps the log out under the lock, so each call returns just the codes that arrived since the
// previous one.
std::vector<USHORT> TakeCodes() {
    std::lock_guard lk(gMu);
    std::vector<USHORT> v;
    v.swap(gCodes);
    return v;
}

class Container : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        TakeCodes();
        program = std::make_unique<Program>([this](HAB hab) {
            WinRegisterClass(hab, "TrackOwner", TrackOwnerProc, 0, 4);
            ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
            frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, "TrackOwner", "Ripwell", 0, 0, 0, &client);
            WinSetWindowPos(frame, 0, 40, 40, 600, 400, SWP_MOVE | SWP_SIZE);
            cnr = WinCreateWindow(client, WC_CONTAINER, nullptr, kStyle, 10, 10, 560, 320, frame, HWND_TOP,
                                  kCnrId, nullptr, nullptr);
            Fill(WinLoadPointer(HWND_DESKTOP, 0, kIcon));
            WinShowWindow(frame, TRUE);
            return std::vector<HWND>{frame};
        });
        while (!program->Ready()) std::this_thread::yield();
        widget = WidgetFor(cnr);
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(WaitFor([&] { return widget->isVisible(); }));
    }
    void TearDown() override {
        program->Call([&] {
            for (TrackRecord* t : tracks) {
                std::free(t->title);
                std::free(t->time);
                t->title = t->time = nullptr;
            }
            WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
        });
        program.reset();
        DisplayTest::TearDown();
    }
    void Fill(HPOINTER icon) {
        const char* titles[] = {"Audio - Track  1", "Audio - Track  2", "Audio - Track  3"};
        auto* first = static_cast<TrackRecord*>(
            PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kTrackExtra), MPFROMSHORT(3))));
        int n = 0;
        for (TrackRecord* t = first; t; t = reinterpret_cast<TrackRecord*>(t->core.preccNextRecord), ++n) {
            t->time = strdup(n == 0 ? "00:09:22" : n == 1 ? "00:05:37" : "00:11:33");
            t->startSector = ULONG(n) * 42000;
            t->totalSectors = 42000;
            t->icon = t->core.hptrIcon = t->core.hptrMiniIcon = icon;
            t->core.cb = sizeof(RECORDCORE);
            SetTitle(t, titles[n]);
            tracks.push_back(t);
        }
        RECORDINSERT ri{sizeof(RECORDINSERT),
                        reinterpret_cast<PRECORDCORE>(uintptr_t(CMA_END)),
                        nullptr,
                        TRUE,
                        CMA_TOP,
                        3};
        WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&ri));
        pmtest::InsertDetailColumns(cnr,
                                    {{"", 0x00000711, offsetof(TrackRecord, icon)},
                                     {"Track name", 0x00000E11, offsetof(TrackRecord, title)},
                                     {"Track Time", 0x00000E11, offsetof(TrackRecord, time)},
                                     {"Sector Start", 0x00020611, offsetof(TrackRecord, startSector)},
                                     {"Total sectors", 0x00020612, offsetof(TrackRecord, totalSectors)}},
                                    TRUE);
        SetView(kDetailView);
    }
    void SetView(ULONG attr) {
        CNRINFO ci{};
        ci.cb = sizeof ci;
        ci.flWindowAttr = attr;
        WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_FLWINDOWATTR));
    }
    pmtest::ContainerSnapshot State() { return pmtest::Control<pmtest::ContainerSnapshot>(cnr).value(); }
    const pmtest::ContainerRecordSnapshot& Record(const pmtest::ContainerSnapshot& s, size_t i) {
        return s.records.at(i);
    }
    // The widget's point in the middle of a record's place (or of one of
    // its columns in the detail view).
    QPoint At(size_t i, int column = -1) {
        auto s = State();
        RECTL r = s.records.at(i).rect;
        LONG x = column < 0 ? (r.xLeft + r.xRight) / 2 : s.columns.at(size_t(column)).x + 4;
        return QPoint(int(x), widget->height() - 1 - int((r.yBottom + r.yTop) / 2));
    }
    // Whether the widget shows record i's icon in its row as the control
    // lays it out now (the display has caught up with a new view).
    bool ShownInRow(size_t i) {
        QImage shot = widget->grab().toImage();
        auto s = State();
        int y = At(i).y();
        for (int dy = -3; dy <= 3; ++dy)
            for (int x = int(s.columns.at(0).x); x < int(s.columns.at(0).x + s.columns.at(0).cx); ++x)
                if (shot.pixelColor(x, y + dy) == QColor(0, 0, 0xC0)) return true;
        return false;
    }
    // Whether the widget shows record i selected (its row in the highlight).
    bool ShownSelected(size_t i) {
        QImage shot = widget->grab().toImage();
        return shot.pixelColor(1, At(i).y()) == widget->palette().color(QPalette::Highlight);
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> t;
        for (const auto& r : State().records) t.push_back(r.columns.at(1));
        return t;
    }
    std::unique_ptr<Program> program;
    HWND frame = 0, client = 0, cnr = 0;
    std::vector<TrackRecord*> tracks;
    QWidget* widget = nullptr;
};

TEST_F(Container, TheDetailViewSelectsWithClicksAndRenamesATrackTypedInPlace) {
    auto s = State();
    ASSERT_EQ(s.records.size(), 3u);
    ASSERT_TRUE(s.columnTitles);
    EXPECT_EQ(Screenshot(widget->window(), "container-detail"), widget->window()->size());

    // A click selects; Ctrl and a click adds one to the selection.
    QTest::mouseClick(widget, Qt::LeftButton, {}, At(1));
    ASSERT_TRUE(WaitFor([&] { return (Record(State(), 1).attributes & CRA_SELECTED) != 0; }));
    QTest::mouseClick(widget, Qt::LeftButton, Qt::ControlModifier, At(2));
    ASSERT_TRUE(WaitFor([&] { return (Record(State(), 2).attributes & CRA_SELECTED) != 0; }));
    EXPECT_TRUE(Record(State(), 1).attributes & CRA_SELECTED);
    EXPECT_FALSE(Record(State(), 0).attributes & CRA_SELECTED);

    // Alt and a click on the track's name opens its edit; what is typed
    // there and Enter become the track's new name.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::AltModifier, At(0, 1));
    HWND edit = 0;
    ASSERT_TRUE(WaitFor([&] { return (edit = WinWindowFromID(cnr, CID_MLE)) != 0; }));
    auto* field = WidgetAs<QPlainTextEdit>(edit);
    ASSERT_NE(field, nullptr);
    // The old title must have arrived before the typing starts, or selectAll would have nothing to
    // replace.
    ASSERT_TRUE(WaitFor([&] { return field->toPlainText() == "Audio - Track  1"; }));
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "So What");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Titles()[0] == "So What"; }));
    // The new title can show before the edit's last notification is logged. An empty call through
    // the program lets that work finish, so the list below is complete.
    program->Call([] {});
    // The two earlier clicks add nothing here, because their CN_EMPHASIS is not logged.
    EXPECT_EQ(TakeCodes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));
    EXPECT_EQ(std::string(tracks[0]->title), "So What");
    // The next edit is found by the same CID_MLE, so the old one has to be gone first.
    ASSERT_TRUE(WaitFor([&] { return display->WidgetOf(edit) == nullptr; }));

    // The test driver's rename of another track: the same notifications.
    ASSERT_TRUE(pmtest::BeginRecordEdit(cnr, &tracks[1]->core, 1));
    ASSERT_TRUE(WaitFor([&] { return WinWindowFromID(cnr, CID_MLE) != 0; }));
    ASSERT_TRUE(pmtest::Type(WinWindowFromID(cnr, CID_MLE), "Freddie Freeloader"));
    ASSERT_TRUE(pmtest::EndRecordEdit(cnr, true));
    ASSERT_TRUE(WaitFor([&] { return Titles()[1] == "Freddie Freeloader"; }));
    program->Call([] {});
    EXPECT_EQ(TakeCodes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));

    // Escape in the edit keeps nothing.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::AltModifier, At(2, 1));
    // The window can exist before its widget does, so both are awaited before the widget is used.
    ASSERT_TRUE(
        WaitFor([&] { return (edit = WinWindowFromID(cnr, CID_MLE)) != 0 && display->WidgetOf(edit); }));
    field = WidgetAs<QPlainTextEdit>(edit);
    field->setFocus();
    QTest::keyClicks(field, " (take 2)");
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return WinWindowFromID(cnr, CID_MLE) == 0; }));
    EXPECT_EQ(Titles()[2], "Audio - Track  3");
    Screenshot(widget->window(), "container-renamed");
}

TEST_F(Container, ButtonTwoOpensTheContextMenuAndADoubleClickOpensTheTrack) {
    QTest::mouseClick(widget, Qt::RightButton, {}, At(1));
    program->Call([] {});
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lk(gMu);
        return !gCodes.empty();
    }));
    // Taking the codes also empties the log, so the CN_ENTER looked for below can only come from
    // the double click.
    EXPECT_EQ(TakeCodes(), (std::vector<USHORT>{CN_CONTEXTMENU}));
    {
        std::lock_guard lk(gMu);
        // The notification carries the program's own record, so the pointers themselves are
        // compared.
        EXPECT_EQ(gContextRecord, &tracks[1]->core);
    }
    DoubleClick(widget, At(2));
    // Looks for CN_ENTER anywhere in the log, so other notifications from the double click do not
    // matter.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lk(gMu);
        return std::find(gCodes.begin(), gCodes.end(), CN_ENTER) != gCodes.end();
    }));
    EXPECT_TRUE(Record(State(), 2).attributes & CRA_SELECTED);
}

TEST_F(Container, TheTrackListShowsThatItHasTheFocusBeforeARecordIsCursored) {
    ASSERT_TRUE(WaitFor([&] { return State().records.size() == 3; }));
    for (const auto& r : State().records) ASSERT_FALSE(r.attributes & CRA_CURSORED);
    auto* cnrWidget = widget;
    // The leftmost column of the records' area: the cue's, if any.
    auto darkOnTheLeft = [&] {
        QImage shot = cnrWidget->grab().toImage();
        const auto s = State();
        int dark = 0;
        for (int y = int(s.titleCy + s.columnTitleCy) + 4; y < shot.height() - 20; ++y)
            dark += shot.pixelColor(1, y).lightness() < 128;
        return dark;
    };
    ASSERT_TRUE(WaitFor([&] { return cnrWidget->isVisible() && cnrWidget->window()->isActiveWindow(); }));
    cnrWidget->clearFocus();
    ASSERT_TRUE(WaitFor([&] { return !cnrWidget->hasFocus(); }));
    EXPECT_EQ(darkOnTheLeft(), 0);
    cnrWidget->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitFor([&] { return cnrWidget->hasFocus(); }));
    EXPECT_GT(darkOnTheLeft(), 20);
    Screenshot(cnrWidget, "container-focused");
}

TEST_F(Container, TheIconViewShowsTheSameTracksWithTheirIcons) {
    program->Call([&] { SetView(kIconView); });
    ASSERT_TRUE(WaitFor([&] { return State().view == CV_ICON; }));
    auto s = State();
    ASSERT_EQ(s.records.size(), 3u);
    EXPECT_EQ(s.records[0].text, "Audio - Track  1");
    QImage shot;
    // The icon (a blue square) stands above the name of the first track.
    ASSERT_TRUE(WaitFor([&] {
        shot = widget->grab().toImage();
        RECTL r = State().records[0].rect;
        // Mirrors the record's rectangle into image rows: with height 320, yTop 300 and yBottom
        // 230, rows 20 to 89 are searched. The grab is repeated until the icon has been painted.
        for (int y = widget->height() - int(r.yTop); y < widget->height() - int(r.yBottom); ++y)
            for (int x = int(r.xLeft); x < int(r.xRight); ++x)
                if (shot.pixelColor(x, y) == QColor(0, 0, 0xC0)) return true;
        return false;
    }));
    QTest::mouseClick(widget, Qt::LeftButton, {}, At(0));
    ASSERT_TRUE(WaitFor([&] { return (Record(State(), 0).attributes & CRA_SELECTED) != 0; }));
    // The name goes on below its line ("1"), and the selection goes with it.
    const QColor highlight = widget->palette().color(QPalette::Highlight);
    // The row tested is 3 below the first row under textRect: with height 320 and yBottom 240 that
    // is row 83. Pixels of the name's letters are not in the highlight colour, so more than half
    // the width is enough: at least 31 of 60.
    EXPECT_TRUE(WaitFor([&] {
        shot = widget->grab().toImage();
        RECTL t = State().records[0].textRect;
        int below = widget->height() - int(t.yBottom) + 3, lit = 0;
        for (int x = int(t.xLeft); x < int(t.xRight); ++x) lit += shot.pixelColor(x, below) == highlight;
        return lit > (t.xRight - t.xLeft) / 2;
    }));
    EXPECT_EQ(Screenshot(widget->window(), "container-icons"), widget->window()->size());
}

// The desktop's gestures for an edit in place start the edit Alt and a
// click start: F2 on the cursored record, and a second click on the text of
// the record selected alone (no double click). The edit takes the keyboard
// as it opens, and shows no scroll bars in a row of mini icons.
TEST_F(Container, F2AndASlowSecondClickEditATrackInPlace) {
    // Mini icons: rows one line high.
    program->Call([&] { SetView(kDetailView | CV_MINI); });
    ASSERT_TRUE(WaitFor([&] {
        auto s = State();
        return s.miniIcons && s.records.at(0).rect.yTop - s.records.at(0).rect.yBottom == 20;
    }));
    ASSERT_TRUE(WaitFor([&] { return ShownInRow(1) && ShownInRow(2); }));
    QTest::mouseClick(widget, Qt::LeftButton, {}, At(1));
    ASSERT_TRUE(WaitFor([&] { return (Record(State(), 1).attributes & CRA_CURSORED) != 0; }));
    TakeCodes();
    QTest::keyClick(widget, Qt::Key_F2);
    HWND edit = 0;
    ASSERT_TRUE(
        WaitFor([&] { return (edit = WinWindowFromID(cnr, CID_MLE)) != 0 && display->WidgetOf(edit); }));
    auto* field = WidgetAs<QPlainTextEdit>(edit);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(WaitFor([&] { return field->toPlainText() == "Audio - Track  2" && field->hasFocus(); }));
    EXPECT_FALSE(field->verticalScrollBar()->isVisible());
    EXPECT_FALSE(field->horizontalScrollBar()->isVisible());
    EXPECT_EQ(Screenshot(widget->window(), "container-editing"), widget->window()->size());
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "Blue in Green");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Titles()[1] == "Blue in Green"; }));
    // The edit over, the keys go to the container again.
    ASSERT_TRUE(WaitFor([&] { return display->WidgetOf(edit) == nullptr && widget->hasFocus(); }));
    program->Call([] {});
    EXPECT_EQ(TakeCodes(), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));

    // A click selects the third track alone, a second one on its name
    // (once the screen shows it selected) edits it.
    QTest::mouseClick(widget, Qt::LeftButton, {}, At(2, 1));
    ASSERT_TRUE(WaitFor([&] { return ShownSelected(2) && !ShownSelected(1); }));
    QTest::mouseClick(widget, Qt::LeftButton, {}, At(2, 1));
    ASSERT_TRUE(
        WaitFor([&] { return (edit = WinWindowFromID(cnr, CID_MLE)) != 0 && display->WidgetOf(edit); }));
    field = WidgetAs<QPlainTextEdit>(edit);
    ASSERT_TRUE(WaitFor([&] { return field->toPlainText() == "Audio - Track  3" && field->hasFocus(); }));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "All Blues");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Titles()[2] == "All Blues"; }));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Audio - Track  1", "Blue in Green", "All Blues"}));
    ASSERT_TRUE(WaitFor([&] { return display->WidgetOf(edit) == nullptr && widget->hasFocus(); }));

    // The icon view with mini icons: a name wider than its place.
    program->Call([&] { SetView(kIconView | CV_MINI); });
    ASSERT_TRUE(WaitFor([&] { return State().view == CV_ICON && State().miniIcons; }));
    QTest::keyClick(widget, Qt::Key_F2);
    ASSERT_TRUE(
        WaitFor([&] { return (edit = WinWindowFromID(cnr, CID_MLE)) != 0 && display->WidgetOf(edit); }));
    field = WidgetAs<QPlainTextEdit>(edit);
    ASSERT_TRUE(WaitFor([&] { return field->toPlainText() == "All Blues" && field->isVisible(); }));
    program->Call([&] { WinSetWindowText(edit, "Audio - Track  3 (alternate take)"); });
    ASSERT_TRUE(WaitFor([&] { return field->toPlainText() == "Audio - Track  3 (alternate take)"; }));
    EXPECT_FALSE(field->verticalScrollBar()->isVisible());
    EXPECT_FALSE(field->horizontalScrollBar()->isVisible());
    EXPECT_EQ(Screenshot(widget->window(), "container-editing-icons"), widget->window()->size());
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return WinWindowFromID(cnr, CID_MLE) == 0; }));
}

// Button 1 dragged from a record drags the selection: pressed on a record
// selected with another, it leaves both selected and begins the drag there.
TEST_F(Container, ButtonOneDraggedFromASelectedRecordDragsTheWholeSelection) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, At(0));
    QTest::mouseClick(widget, Qt::LeftButton, Qt::ControlModifier, At(2));
    ASSERT_TRUE(WaitFor([&] { return ShownSelected(0) && ShownSelected(2); }));
    TakeCodes();
    const QPoint from = At(2), to = from + QPoint(QApplication::startDragDistance() + 10, 0);
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    // Moved with the button held (QTest's own move leaves the button out).
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(widget->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lk(gMu);
        return std::find(gCodes.begin(), gCodes.end(), CN_INITDRAG) != gCodes.end();
    }));
    program->Call([] {});
    EXPECT_EQ(TakeCodes(), (std::vector<USHORT>{CN_INITDRAG}));
    auto s = State();
    EXPECT_TRUE(Record(s, 0).attributes & CRA_SELECTED);
    EXPECT_TRUE(Record(s, 2).attributes & CRA_SELECTED);
    EXPECT_FALSE(Record(s, 1).attributes & CRA_SELECTED);
}

}  // namespace
}  // namespace displaytest
