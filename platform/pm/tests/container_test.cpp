// Containers through the test driver, set up as the program sets up its
// track list: a container child of a frame's client and owned by the
// frame, records with a track's fields after the RECORDCORE, five detail
// columns, and an owner that handles the notifications as the program
// does (it reads the edit window on CN_REALLOCPSZ and swaps the record's
// text pointers itself).
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "pm/testing/pmtest.h"

namespace {

// The program's record: RECORDCORE and six fields of its own.
struct TrackRecord {
    // The core has to stay the first member: OwnerProc and Fill turn a RECORDCORE address straight
    // into a TrackRecord address, and the tests go the other way with &t->core. A field put in
    // front of it would shift both casts.
    RECORDCORE core;
    // A heap string of its own, separate from the title. RemoveAll frees it, and OwnerProc frees
    // or reallocates it when the time column is edited, so a literal must not be stored here.
    PSZ time;
    ULONG startSector;
    ULONG totalSectors;
    ULONG seconds;
    // Owns the text that four pointers in the core share, see SetTitle. It is the one pointer of
    // the five that may be passed to free.
    PSZ title;
    HPOINTER icon;
};
// The bytes CM_ALLOCRECORD is asked for beyond the RECORDCORE it allocates anyway. FarContainer,
// whose record has no fields of its own, asks for 0.
constexpr ULONG kTrackExtra = sizeof(TrackRecord) - sizeof(RECORDCORE);
// Just a number the tests recognise again: it comes back as the text "800" in the icon column and
// as the record's icon in the snapshot.
constexpr HPOINTER kAudioIcon = 800;
constexpr ULONG kCnrId = 1600;
constexpr ULONG kIconView = 0x00010005, kIconViewMini = 0x00010025;
constexpr ULONG kDetailView = 0x00018008, kDetailViewMini = 0x00018028;
// The base style. Tests that vary the selection kind or the mini icons derive theirs from it by
// masking one bit out, and those that need the default again put this value back.
constexpr ULONG kStyle = WS_VISIBLE | CCS_EXTENDSEL | CCS_AUTOPOSITION | CCS_MINIICONS;
// RECORDINSERT takes either the record to insert behind or one of these constants in the same
// pointer field, hence the casts. They are compared and passed on but must not be dereferenced.
const PRECORDCORE kEnd = reinterpret_cast<PRECORDCORE>(uintptr_t(CMA_END));
const PRECORDCORE kFirst = reinterpret_cast<PRECORDCORE>(uintptr_t(CMA_FIRST));

// What the owner heard, decoded from the notification's record while it
// was handled.
struct Notice {
    // Stays 0 for CN_CONTEXTMENU and for the drag-over, leave and drop notices, where OwnerProc
    // reads no container handle.
    HWND from = 0;  // the container the record names
    USHORT id = 0, code = 0;
    // Kept as an address to compare. It is null for empty space, may be the CMA_FIRST constant for
    // CN_DRAGAFTER, and may outlive the record it names, so tests should not read through it.
    const RECORDCORE* rec = nullptr;
    ULONG key = 0;         // CN_ENTER
    ULONG mask = 0;        // CN_EMPHASIS
    PSZ* field = nullptr;  // the edit notifications' text field
    const FIELDINFO* column = nullptr;
    ULONG cbText = 0, editId = 0;
    bool editWindow = false;            // the edit window CID_MLE was there
    std::string text;                   // what the owner read from it
    LONG x = 0, y = 0, cx = 0, cy = 0;  // CN_INITDRAG
    PDRAGINFO drag = nullptr;
    ULONG itemsRead = 0;  // drag items the owner could read, as the program reads them
    LONG scrolled = 0;    // CN_SCROLL
    ULONG direction = 0;
    POINTL pointer{};  // WinQueryPointerPos as it was handled
    std::thread::id thread;
};

// Guards gHeard and nothing else. OwnerProc takes it after its window calls are done, so no call
// into the window system is made while it is held.
std::mutex gMu;
std::vector<Notice> gHeard;
bool gOwnerCopies = false;  // answer TRUE to CN_REALLOCPSZ, making the time field as long as asked
// What OwnerProc returns for the four drag notifications: the drop indicator in the low word and
// the operation in the high word. SetUp clears it, so a test that needs an answer sets its own.
ULONG gDragAnswer = 0;

// Uses strdup because the copies are later released with std::free and resized with std::realloc;
// memory from new would not fit either.
char* Dup(const std::string& s) {
    return strdup(s.c_str());
}

// A new title: one heap copy that the title field and the record's four
// texts share; the old one freed once.
void SetTitle(TrackRecord* t, const std::string& text) {
    char* copy = Dup(text);
    // One free is enough, since the four core pointers alias the title; freeing one of them as
    // well would release the same block twice. On a record just allocated this relies on the title
    // being null, which free ignores.
    std::free(t->title);
    t->title = t->core.pszIcon = t->core.pszText = t->core.pszName = t->core.pszTree = copy;
}

// Turns each WM_CONTROL into a Notice while it is being handled, because mp2 points to a structure
// that belongs to the sender. The low word of mp1 is the control's id, the high word the
// notification code, and the code decides how mp2 is read. Codes without a case are still
// recorded, so an unexpected notification shows up in a test's count.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg != WM_CONTROL) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    Notice n;
    n.id = SHORT1FROMMP(mp1);
    n.code = SHORT2FROMMP(mp1);
    n.thread = std::this_thread::get_id();
    // Taken during handling, since the pointer may have moved by the time the test looks at the
    // notice.
    WinQueryPointerPos(HWND_DESKTOP, &n.pointer);
    MRESULT answer = nullptr;
    switch (n.code) {
        case CN_ENTER: {
            auto* e = static_cast<PNOTIFYRECORDENTER>(PVOIDFROMMP(mp2));
            n.from = e->hwndCnr;
            n.rec = e->pRecord;
            n.key = e->fKey;
            break;
        }
        case CN_EMPHASIS: {
            auto* e = static_cast<PNOTIFYRECORDEMPHASIS>(PVOIDFROMMP(mp2));
            n.from = e->hwndCnr;
            n.rec = e->pRecord;
            n.mask = e->fEmphasisMask;
            break;
        }
        case CN_CONTEXTMENU:
            // Here mp2 is the record itself, not a structure that holds one; null means empty
            // space.
            n.rec = static_cast<PRECORDCORE>(PVOIDFROMMP(mp2));
            break;
        case CN_INITDRAG: {
            auto* d = static_cast<PCNRDRAGINIT>(PVOIDFROMMP(mp2));
            n.from = d->hwndCnr;
            n.rec = d->pRecord;
            n.x = d->x;
            n.y = d->y;
            n.cx = d->cx;
            n.cy = d->cy;
            break;
        }
        case CN_BEGINEDIT:
        case CN_REALLOCPSZ:
        case CN_ENDEDIT: {
            auto* d = static_cast<PCNREDITDATA>(PVOIDFROMMP(mp2));
            n.from = d->hwndCnr;
            n.rec = d->pRecord;
            n.field = d->ppszText;
            n.column = d->pFieldInfo;
            n.cbText = d->cbText;
            n.editId = d->id;
            // Looked up for all three edit codes, because its presence differs: it exists at
            // CN_BEGINEDIT and CN_REALLOCPSZ and is already gone at CN_ENDEDIT. The break below
            // then leaves the reading and writing of text to CN_REALLOCPSZ.
            HWND edit = WinWindowFromID(d->hwndCnr, CID_MLE);
            n.editWindow = edit != 0;
            if (n.code != CN_REALLOCPSZ) break;
            // As the program: at most 127 characters of the edit window
            // become the field's new text.
            char buf[128] = {};
            // The size includes the terminating zero, so 200 typed characters arrive as 127.
            WinQueryWindowText(edit, sizeof buf, buf);
            n.text = buf;
            auto* t = reinterpret_cast<TrackRecord*>(d->pRecord);
            if (gOwnerCopies) {
                // Resizes the time field whatever column was edited, so a test that sets
                // gOwnerCopies has to edit the time. cbText counts the terminator: "01:02:03:04"
                // has 11 characters and asks for 12 bytes. The TRUE answer then leaves writing the
                // text to the container.
                t->time = static_cast<PSZ>(std::realloc(t->time, d->cbText));
                answer = MRFROMLONG(TRUE);
            } else if (d->ppszText == &t->time) {
                std::free(t->time);
                t->time = Dup(buf);
            } else {
                // Reached for the title column and for the icon text alike. Going through SetTitle
                // moves all five pointers together; replacing just the one ppszText names would
                // leave the others on freed memory. The answer stays null, as the owner has
                // already put the text in place.
                SetTitle(t, buf);
            }
            break;
        }
        case CN_DRAGOVER:
        case CN_DRAGAFTER:
        case CN_DRAGLEAVE:
        case CN_DROP: {
            auto* d = static_cast<PCNRDRAGINFO>(PVOIDFROMMP(mp2));
            n.drag = d->pDragInfo;
            n.rec = d->pRecord;
            // The items are read inside the notification and counted only when the read succeeds,
            // so a test that expects 2 learns that both were accessible to the owner at that
            // moment.
            for (ULONG i = 0; i < DrgQueryDragitemCount(d->pDragInfo); ++i) {
                DRAGITEM item;
                if (DrgQueryDragitem(d->pDragInfo, sizeof item, &item, i)) ++n.itemsRead;
            }
            answer = MRFROMLONG(gDragAnswer);
            break;
        }
        case CN_SCROLL: {
            auto* s = static_cast<PNOTIFYSCROLL>(PVOIDFROMMP(mp2));
            n.from = s->hwndCnr;
            n.scrolled = s->lScrollInc;
            n.direction = s->fScroll;
            break;
        }
        default:
            break;
    }
    std::lock_guard lk(gMu);
    gHeard.push_back(n);
    return answer;
}

constexpr char kOwnerClass[] = "TrackOwner";

// Swapping empties the shared list, so each call returns just what came since the last one. It
// does not pump the queue: used alone it shows what was sent directly, while Heard dispatches the
// waiting messages first.
std::vector<Notice> Taken() {
    std::lock_guard lk(gMu);
    std::vector<Notice> v;
    v.swap(gHeard);
    return v;
}

// The notices other than CN_EMPHASIS.
std::vector<Notice> Actions(const std::vector<Notice>& all) {
    // A click or double click may also change the selection, and how many CN_EMPHASIS notices that
    // gives depends on what was selected before. Leaving them out lets a test count the action
    // itself.
    std::vector<Notice> v;
    for (const Notice& n : all)
        if (n.code != CN_EMPHASIS) v.push_back(n);
    return v;
}

std::vector<USHORT> Codes(const std::vector<Notice>& all) {
    std::vector<USHORT> v;
    for (const Notice& n : all) v.push_back(n.code);
    return v;
}

POINTL Middle(const RECTL& r) {
    // Integer division, so the point may be half a pixel off the true centre. The tests compare it
    // with the points the driver reports for a record, so both have to round alike.
    return POINTL{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
}

class Containers : public PmTest {
  protected:
    void SetUp() override {
        // Must come first, since hab, used on the next line, belongs to the base fixture.
        PmTest::SetUp();
        ASSERT_TRUE(WinRegisterClass(hab, kOwnerClass, OwnerProc, 0, 4));
        ULONG fcf = FCF_TITLEBAR;
        // OwnerProc is the client's procedure, while the container is owned by the frame.
        // Notifications therefore reach it by way of the frame, which hands them on to its client.
        frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, kOwnerClass, "Ripwell", 0, 0, 0, &client);
        ASSERT_NE(frame, 0u);
        WinSetWindowPos(frame, 0, 100, 50, 600, 500, SWP_MOVE | SWP_SIZE);
        // The height of 300 is the source of the 300 in later tests. Window coordinates start at
        // the bottom left, so y = 300 is the top edge, y = 290 falls in the column titles and (5,
        // 5) lies below a short list.
        cnr = WinCreateWindow(client, WC_CONTAINER, nullptr, kStyle, 10, 20, 400, 300, frame, HWND_TOP,
                              kCnrId, nullptr, nullptr);
        ASSERT_NE(cnr, 0u);
        // Drops whatever was heard while the windows were being created, so a test starts from an
        // empty list.
        Taken();
        gOwnerCopies = false;
        gDragAnswer = 0;
    }
    void TearDown() override {
        // The records go while the window still exists, because they are found by asking the
        // container; their strings would otherwise leak with it. The notices are dropped
        // afterwards, since they hold addresses of records now freed.
        RemoveAll();
        WinDestroyWindow(frame);
        Taken();
        PmTest::TearDown();
    }

    // As the program fills its track list: one allocation of n records,
    // one insertion.
    std::vector<TrackRecord*> Fill(int n, PRECORDCORE order = kEnd) {
        // The container returns the records as a chain linked by preccNextRecord, and the loop
        // fills in each one before a single message inserts the lot. The result lists them in
        // chain order, which is their order in the container too. If the allocation fails the loop
        // does nothing and the insertion check reports it.
        auto* first = static_cast<TrackRecord*>(
            PVOIDFROMMR(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(kTrackExtra), MPFROMSHORT(USHORT(n)))));
        std::vector<TrackRecord*> made;
        for (TrackRecord* t = first; t; t = reinterpret_cast<TrackRecord*>(t->core.preccNextRecord)) {
            // The number runs on across calls, so records from different fills stay distinct:
            // Fill(2) makes tracks 1 and 2, and a second Fill(2) makes 3 and 4. Times, sectors and
            // titles derive from it; track 2 gets "00:03:02", sector 2000 and 20 sectors.
            int number = ++made_;
            t->time = Dup("00:03:" + std::string(number < 10 ? "0" : "") + std::to_string(number));
            t->startSector = ULONG(number) * 1000;
            t->totalSectors = ULONG(number) * 10;
            t->seconds = 180 + ULONG(number);
            t->icon = t->core.hptrIcon = kAudioIcon;
            t->core.cb = sizeof(RECORDCORE);
            SetTitle(t, "Audio - Track  " + std::to_string(number));
            made.push_back(t);
        }
        // The count has to match the length of the chain. TRUE asks for the redraw along with the
        // insertion, so a snapshot taken afterwards shows the new records without a separate
        // invalidation.
        RECORDINSERT ri{sizeof(RECORDINSERT), order, nullptr, TRUE, CMA_TOP, ULONG(n)};
        EXPECT_NE(WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&ri)), nullptr);
        return made;
    }
    // The five columns of the track list.
    void InitColumns() {
        // Each column is tied to a record field by its offset, so the fields may be rearranged
        // without touching this table as long as the core stays first. The position in the list is
        // the column number the edit tests use: 0 icon, 1 title, 2 time, 3 start sector, 4 total
        // sectors. The title and time can be edited, the icon and the numbers cannot.
        EXPECT_EQ(
            pmtest::InsertDetailColumns(cnr,
                                        {{"", 0x00000711, offsetof(TrackRecord, icon)},
                                         {"Track name", 0x00000E11, offsetof(TrackRecord, title)},
                                         {"Track Time", 0x00000E11, offsetof(TrackRecord, time)},
                                         {"Sector Start", 0x00020611, offsetof(TrackRecord, startSector)},
                                         {"Total sectors", 0x00020612, offsetof(TrackRecord, totalSectors)}},
                                        FALSE),
            5u);
    }
    void SetView(ULONG attr) {
        // Just one field of the structure is filled in. CMA_FLWINDOWATTR tells the container to
        // take that one, so the zeros elsewhere do not reset its other settings.
        CNRINFO ci{};
        ci.cb = sizeof ci;
        ci.flWindowAttr = attr;
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(cnr, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_FLWINDOWATTR))));
    }
    // As the program empties its track list: from the last record, its
    // texts freed, each removed and freed by the container.
    void RemoveAll() {
        // Asks for the last record afresh each time, since the previous one is gone after its
        // removal; a null answer ends the loop. On an empty container the first query already ends
        // it, so a test may call this itself and TearDown can call it again.
        for (;;) {
            auto* last = static_cast<TrackRecord*>(
                PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_LAST, CMA_ITEMORDER))));
            if (!last) break;
            std::free(last->title);
            std::free(last->time);
            last->title = last->time = nullptr;
            // CM_REMOVERECORD takes an array of record pointers, so the address of this variable
            // serves as an array of one. With CMA_FREE the record's memory goes too, and last must
            // not be used after the call.
            PRECORDCORE one = &last->core;
            WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(&one), MPFROM2SHORT(1, CMA_FREE));
        }
        // A count of 0 stands for all columns, and CMA_FREE releases their FIELDINFO memory as
        // well.
        WinSendMsg(cnr, CM_REMOVEDETAILFIELDINFO, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
    }
    // Dispatches what is queued and gives what the owner heard since.
    std::vector<Notice> Heard() {
        Pump();
        return Taken();
    }
    // A copy of what the container last drew, not a view of the live records: changes the test
    // writes into a record appear here only after the container has taken them up. value() throws
    // if the window gives no container snapshot.
    pmtest::ContainerSnapshot State() { return pmtest::Control<pmtest::ContainerSnapshot>(cnr).value(); }
    // Gives positions in item order, from the snapshot rather than the records. With several bits
    // in attr a record counts if it has any one of them.
    std::vector<size_t> Holding(ULONG attr) {
        std::vector<size_t> v;
        pmtest::ContainerSnapshot s = State();
        for (size_t i = 0; i < s.records.size(); ++i)
            if (s.records[i].attributes & attr) v.push_back(i);
        return v;
    }
    // Starts behind the given record, or at the top for kFirst, and returns the next one with the
    // emphasis or null. Passing each result back in walks them all. Unlike Holding, it asks the
    // container about the records themselves.
    const RECORDCORE* Emphasized(const void* after, ULONG mask) {
        return static_cast<const RECORDCORE*>(
            PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMP(after), MPFROMSHORT(USHORT(mask)))));
    }
    const FIELDINFO* Column(int j) {
        auto* f = PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, nullptr, MPFROMSHORT(CMA_FIRST)));
        // Takes j steps from the first column, so 0 gives the first itself and a number past the
        // end gives null.
        while (f && j-- > 0)
            f = PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYDETAILFIELDINFO, MPFROMP(f), MPFROMSHORT(CMA_NEXT)));
        return static_cast<const FIELDINFO*>(f);
    }
    POINTL OnDesktop(POINTL p) {
        WinMapWindowPoints(cnr, HWND_DESKTOP, &p, 1);
        return p;
    }
    HWND frame = 0, client = 0, cnr = 0;
    // Tracks made so far by Fill. Each test runs on a new fixture object, so its numbering begins
    // at 1.
    int made_ = 0;
};

TEST_F(Containers, TheRecordsInTheProgramsMemoryAreDrawnAsTheyStandWhenItInvalidates) {
    InitColumns();
    SetView(kDetailViewMini);
    std::vector<TrackRecord*> t = Fill(3);
    pmtest::ContainerSnapshot s = State();
    ASSERT_EQ(s.columns.size(), 5u);
    EXPECT_EQ(s.columns[1].title, "Track name");
    EXPECT_EQ(s.columns[4].flData, 0x00020612u);
    EXPECT_TRUE(s.columns[2].editable);
    EXPECT_FALSE(s.columns[3].editable);
    ASSERT_EQ(s.records.size(), 3u);
    EXPECT_EQ(s.records[1].columns,
              (std::vector<std::string>{"800", "Audio - Track  2", "00:03:02", "2000", "20"}));

    // The program renames a track and selects two records itself, by
    // walking the links as it does to select all.
    SetTitle(t[1], "Intro");
    int walked = 0;
    // Sets the bits directly in the records without telling the container, which is what opens the
    // gap between the live records and the drawn copy that the next checks look at. Track 2 is
    // left out, so positions 0 and 2 end up selected.
    for (RECORDCORE* r = &t[0]->core; r; r = r->preccNextRecord, ++walked)
        if (r != &t[1]->core) r->flRecordAttr |= CRA_SELECTED;
    EXPECT_EQ(walked, 3);
    // What is drawn waits for the redraw it asks for...
    EXPECT_EQ(State().records[1].columns[1], "Audio - Track  2");
    EXPECT_EQ(State().records[0].attributes & CRA_SELECTED, 0u);
    // ...but the selection is read from the records as they stand.
    EXPECT_EQ(Emphasized(kFirst, CRA_SELECTED), &t[0]->core);
    EXPECT_EQ(Emphasized(&t[0]->core, CRA_SELECTED), &t[2]->core);
    EXPECT_EQ(Emphasized(&t[2]->core, CRA_SELECTED), nullptr);

    // A count of 0 with no array means every record. This is the point at which the copy catches
    // up with both the new title and the selection bits.
    WinSendMsg(cnr, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_NOREPOSITION));
    s = State();
    EXPECT_EQ(s.records[1].columns[1], "Intro");
    EXPECT_EQ(s.records[1].text, "Intro");
    EXPECT_EQ(Holding(CRA_SELECTED), (std::vector<size_t>{0, 2}));
    EXPECT_NE(pmtest::Tree(client).find("detail mini columns=5 records=3 selected=0,2"), std::string::npos)
        << pmtest::Tree(client);
    // The program's own changes are news to nobody.
    EXPECT_TRUE(Heard().empty());
}

TEST_F(Containers, RecordsStandAndAreWalkedInItemOrderAcrossInsertionsAndRemovals) {
    std::vector<TrackRecord*> a = Fill(2);
    // Inserted in front, so tracks 3 and 4 come before 1 and 2; the next fill then goes in behind
    // track 4. The item order becomes tracks 3, 4, 5, 1, 2, which is the order array built below.
    std::vector<TrackRecord*> b = Fill(2, kFirst);
    std::vector<TrackRecord*> c = Fill(1, &b[1]->core);
    std::vector<RECORDCORE*> order{&b[0]->core, &b[1]->core, &c[0]->core, &a[0]->core, &a[1]->core};
    std::vector<RECORDCORE*> linked;
    for (RECORDCORE* r = order[0]; r; r = r->preccNextRecord) linked.push_back(r);
    EXPECT_EQ(linked, order);

    // Zeroed memory on the stack that the container did not allocate. It stands for a record the
    // container has to recognise as foreign by address alone, both when queried and when inserted.
    RECORDCORE stranger{};
    struct {
        const void* from;
        USHORT cmd;
        const void* expected;
    } queries[] = {
        {nullptr, CMA_FIRST, order[0]}, {nullptr, CMA_LAST, order[4]},      {order[1], CMA_NEXT, order[2]},
        {order[2], CMA_PREV, order[1]}, {order[4], CMA_NEXT, nullptr},      {order[0], CMA_PREV, nullptr},
        {&stranger, CMA_NEXT, nullptr}, {nullptr, CMA_FIRSTCHILD, nullptr},
    };
    for (const auto& q : queries)
        EXPECT_EQ(
            PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(q.from), MPFROM2SHORT(q.cmd, CMA_ITEMORDER))),
            q.expected)
            << "from " << q.from << " cmd " << q.cmd;

    // Only a record of this container that is not in it yet goes in.
    RECORDINSERT ri{sizeof(RECORDINSERT), kEnd, nullptr, TRUE, CMA_TOP, 1};
    // Two different refusals: the stranger is not from this container, and order[3] is from it but
    // already inserted. Accepting the second would put one record into the links twice.
    EXPECT_EQ(WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(&stranger), MPFROMP(&ri)), nullptr);
    EXPECT_EQ(WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(order[3]), MPFROMP(&ri)), nullptr);

    // Removed without freeing: out of the links, and it can come back.
    RECORDCORE* mid = order[2];
    // The result is the number of records left, 4 of 5. Asking again for the same record gives -1,
    // since it is no longer in the container though its memory is still valid.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(&mid), MPFROM2SHORT(1, 0))), 4u);
    EXPECT_EQ(order[1]->preccNextRecord, order[3]);
    EXPECT_EQ(mid->preccNextRecord, nullptr);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(&mid), MPFROM2SHORT(1, 0))), ULONG(-1));
    RECORDCORE* inserted = order[0];
    // Freeing is refused while a record is inserted, as that would leave the links pointing at
    // released memory.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(cnr, CM_FREERECORD, MPFROMP(&inserted), MPFROMSHORT(1))));
    // Insertion returns the new total, 5. ri still says kEnd, so the record comes back behind
    // order[4] and not in its old middle place; RemoveAll then frees it along with the rest.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(mid), MPFROMP(&ri))), 5u);
    EXPECT_EQ(order[4]->preccNextRecord, mid);

    RemoveAll();
    EXPECT_EQ(WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)), nullptr);
    EXPECT_TRUE(State().records.empty());
    EXPECT_TRUE(State().columns.empty());
}

TEST_F(Containers, EachViewDrawsItsOwnTextAndIconSize) {
    InitColumns();
    std::vector<TrackRecord*> t = Fill(1);
    // Distinct texts show which one each view draws.
    RECORDCORE& r = t[0]->core;
    // Literals are possible here because cleanup frees only title and time, and title still holds
    // the heap copy. pszIcon is left alone, so the icon and detail views go on showing "Audio -
    // Track  1".
    r.pszName = const_cast<char*>("the name");
    r.pszText = const_cast<char*>("the text");
    r.hptrMiniIcon = 900;
    WinSendMsg(cnr, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, 0));
    struct {
        ULONG attr;
        bool miniStyle;
        ULONG view;
        bool mini;
        std::string text;
        HPOINTER icon;
        LONG rowCy;  // the record's height
        const char* line;
    } cases[] = {
        {kIconView, true, CV_ICON, false, "Audio - Track  1", 800, 32 + 16 + 8, "icon columns=5"},
        {kIconViewMini, true, CV_ICON, true, "Audio - Track  1", 900, 16 + 16 + 8, "icon mini columns=5"},
        {kIconViewMini, false, CV_ICON, false, "Audio - Track  1", 800, 32 + 16 + 8, "icon columns=5"},
        {kDetailView, true, CV_DETAIL, false, "Audio - Track  1", 800, 32 + 4, "detail columns=5"},
        {kDetailViewMini, true, CV_DETAIL, true, "Audio - Track  1", 900, 16 + 4, "detail mini columns=5"},
        {CV_NAME, true, CV_NAME, false, "the name", 800, 32 + 4, "name columns=5"},
        {CV_TEXT | CV_MINI, true, CV_TEXT, true, "the text", 900, 16 + 4, "text mini columns=5"},
    };
    for (const auto& c : cases) {
        // Mini icons need both the style bit and CV_MINI in the view. The third case has the view
        // bit without the style and so expects the full icon 800 and a height of 32 + 16 + 8 = 56
        // instead of 40.
        WinSetWindowULong(cnr, QWL_STYLE, c.miniStyle ? kStyle : kStyle & ~CCS_MINIICONS);
        SetView(c.attr);
        pmtest::ContainerSnapshot s = State();
        EXPECT_EQ(s.windowAttr, c.attr);
        EXPECT_EQ(s.view, c.view) << std::hex << c.attr;
        EXPECT_EQ(s.miniIcons, c.mini) << std::hex << c.attr;
        EXPECT_EQ(s.columnTitles, c.view == CV_DETAIL) << std::hex << c.attr;
        EXPECT_EQ(s.records[0].text, c.text) << std::hex << c.attr;
        EXPECT_EQ(s.records[0].icon, c.icon) << std::hex << c.attr;
        EXPECT_EQ(s.records[0].rect.yTop - s.records[0].rect.yBottom, c.rowCy) << std::hex << c.attr;
        // Records stand below the column titles, at the top of the window;
        // the name takes the bottom of the icon view's place, the row
        // beside the name view's icon, the text view's row within a margin.
        const RECTL& place = s.records[0].rect;
        const RECTL& name = s.records[0].textRect;
        EXPECT_EQ(place.yTop, 300 - s.columnTitleCy) << std::hex << c.attr;
        // Horizontal offset of the text inside the record: 32 + 8 = 40 in the name view, where the
        // icon stands to its left, 4 in the text view and 0 in the others.
        EXPECT_EQ(name.xLeft - place.xLeft, c.view == CV_NAME   ? 32 + 8
                                            : c.view == CV_TEXT ? 4
                                                                : 0)
            << std::hex << c.attr;
        // In the icon view the text begins under the icon and a gap of 4, so its top is 36 below
        // the record's top, or 20 with mini icons. In the other views both tops are level.
        EXPECT_EQ(name.yTop - place.yTop, c.view == CV_ICON ? -(c.mini ? 16 : 32) - 4 : 0)
            << std::hex << c.attr;
        EXPECT_NE(pmtest::Tree(cnr).find(c.line), std::string::npos) << pmtest::Tree(cnr);
    }
    // The view as the program asks for it back, with room for less.
    CNRINFO ci{};
    ci.cb = sizeof ci;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(&ci), MPFROMSHORT(sizeof ci))), sizeof ci);
    EXPECT_EQ(ci.flWindowAttr, CV_TEXT | CV_MINI);
    EXPECT_EQ(ci.cRecords, 1u);
    EXPECT_EQ(ci.cFields, 5u);
    CNRINFO part{};
    // A marker. The room given ends right behind flWindowAttr, and cFields lies beyond it, so 77
    // must survive; a container that wrote the whole structure would overwrite it with 5. The
    // return value is the number of bytes actually filled in.
    part.cFields = 77;
    USHORT room = offsetof(CNRINFO, flWindowAttr) + sizeof(ULONG);
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_QUERYCNRINFO, MPFROMP(&part), MPFROMSHORT(room))), room);
    EXPECT_EQ(part.flWindowAttr, CV_TEXT | CV_MINI);
    EXPECT_EQ(part.cFields, 77u);
}

TEST_F(Containers, ClicksSelectAsTheSelectionKindSays) {
    InitColumns();
    SetView(kDetailView);
    std::vector<TrackRecord*> t = Fill(5);
    struct Step {
        // Otherwise the record's position in the list, which serves both as an index into t and
        // into the snapshot.
        int record;  // -1: empty space, -2: the column titles
        USHORT keys;
    };
    struct {
        const char* name;
        ULONG kind;
        std::vector<Step> steps;
        std::vector<size_t> selected;
        int cursor;
    } cases[] = {
        {"a click", CCS_EXTENDSEL, {{1, 0}}, {1}, 1},
        {"shift extends from the last click", CCS_EXTENDSEL, {{1, 0}, {3, KC_SHIFT}}, {1, 2, 3}, 3},
        {"shift backwards", CCS_EXTENDSEL, {{3, 0}, {1, KC_SHIFT}}, {1, 2, 3}, 1},
        {"control adds", CCS_EXTENDSEL, {{1, 0}, {3, KC_CTRL}}, {1, 3}, 3},
        {"control takes away", CCS_EXTENDSEL, {{1, 0}, {3, KC_CTRL}, {1, KC_CTRL}}, {3}, 1},
        {"control and shift add a range",
         CCS_EXTENDSEL,
         {{0, 0}, {2, KC_CTRL}, {4, KC_CTRL | KC_SHIFT}},
         {0, 2, 3, 4},
         4},
        {"empty space clears", CCS_EXTENDSEL, {{1, 0}, {3, KC_SHIFT}, {-1, 0}}, {}, 3},
        {"the column titles leave it", CCS_EXTENDSEL, {{1, 0}, {-2, 0}}, {1}, 1},
        {"single: control changes nothing", CCS_SINGLESEL, {{1, 0}, {3, KC_CTRL}}, {3}, 3},
        {"single: empty space keeps it", CCS_SINGLESEL, {{1, 0}, {-1, 0}}, {1}, 1},
        {"multiple: each click toggles", CCS_MULTIPLESEL, {{1, 0}, {3, 0}, {1, 0}}, {3}, 1},
    };
    for (const auto& c : cases) {
        // The extended-selection bit is taken out before the case's kind goes in; with a plain OR
        // the single and multiple cases would carry two kinds at once.
        WinSetWindowULong(cnr, QWL_STYLE, (kStyle & ~CCS_EXTENDSEL) | c.kind);
        // Starts every case without selection or cursor. The bits are cleared in the records
        // themselves, so the invalidation that follows is needed to bring the drawn copy into
        // line.
        for (TrackRecord* r : t) r->core.flRecordAttr = 0;
        WinSendMsg(cnr, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, 0));
        for (const Step& st : c.steps) {
            pmtest::ContainerSnapshot s = State();
            if (st.keys) {
                // A null record stands for empty space. With keys held the driver is given the
                // record, whereas the plain clicks below go by coordinates, so the table also
                // exercises the container's own hit test.
                EXPECT_TRUE(
                    pmtest::ClickRecord(cnr, st.record < 0 ? nullptr : &t[size_t(st.record)]->core, st.keys));
            } else {
                // A plain click lands at a point: the middle of the record, or below them all.
                POINTL at = st.record == -1   ? POINTL{5, 5}
                            : st.record == -2 ? POINTL{5, 300 - s.columnTitleCy / 2}
                                              : Middle(s.records[size_t(st.record)].rect);
                EXPECT_TRUE(pmtest::ClickAt(cnr, at.x, at.y));
            }
            // Lets the container act on this click before the next step takes its snapshot and
            // clicks again; the notices themselves are not looked at.
            Heard();
        }
        EXPECT_EQ(Holding(CRA_SELECTED), c.selected) << c.name;
        EXPECT_EQ(Holding(CRA_CURSORED), (std::vector<size_t>{size_t(c.cursor)})) << c.name;
        // The records hold what the copy shows.
        for (size_t i = 0; i < t.size(); ++i)
            EXPECT_EQ(t[i]->core.flRecordAttr, State().records[i].attributes) << c.name << " record " << i;
    }

    // A click takes the selection as the program left it: record 4,
    // selected by the program, is told of losing it, before record 1 of
    // gaining it and the cursor.
    WinSetWindowULong(cnr, QWL_STYLE, kStyle);
    for (TrackRecord* r : t) r->core.flRecordAttr = 0;
    t[4]->core.flRecordAttr = CRA_SELECTED;
    EXPECT_TRUE(pmtest::ClickRecord(cnr, &t[1]->core));
    std::vector<Notice> heard = Heard();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].code, CN_EMPHASIS);
    EXPECT_EQ(heard[0].rec, &t[4]->core);
    EXPECT_EQ(heard[0].mask, CRA_SELECTED);
    EXPECT_EQ(heard[1].rec, &t[1]->core);
    EXPECT_EQ(heard[1].mask, CRA_SELECTED | CRA_CURSORED);
    EXPECT_EQ(heard[1].from, cnr);
    EXPECT_EQ(heard[1].id, kCnrId);
    // Selecting all tells of the records that change.
    EXPECT_TRUE(pmtest::SelectAllRecords(cnr));
    // Record 1 was already selected by the click, so four of the five change and are told.
    // Deselecting then changes all five.
    EXPECT_EQ(Heard().size(), 4u);
    EXPECT_EQ(Holding(CRA_SELECTED).size(), 5u);
    EXPECT_TRUE(pmtest::DeselectAllRecords(cnr));
    EXPECT_EQ(Heard().size(), 5u);
    EXPECT_TRUE(Holding(CRA_SELECTED).empty());
}

TEST_F(Containers, EachUserActionTellsTheOwnerOnceWithTheRecordUnderThePointer) {
    InitColumns();
    SetView(kDetailView);
    std::vector<TrackRecord*> t = Fill(3);
    // A typed null, so that the table can give "no record" in the same column as the record
    // addresses.
    const RECORDCORE* none = nullptr;
    // Near the bottom left corner. Three rows of 36 take up 108 of the 300 below the titles, so no
    // record reaches down here.
    const POINTL empty{5, 5};
    struct {
        const char* name;
        std::function<bool()> act;
        USHORT code;
        const RECORDCORE* rec;
        std::function<void(const Notice&)> check;
    } cases[] = {
        {"a double click on a record", [&] { return pmtest::DoubleClickRecord(cnr, &t[2]->core); }, CN_ENTER,
         &t[2]->core, [](const Notice& n) { EXPECT_EQ(n.key, 0u); }},
        {"a double click on empty space", [&] { return pmtest::DoubleClickAt(cnr, empty.x, empty.y); },
         CN_ENTER, none, [](const Notice&) {}},
        {"Enter: the cursored record", [&] { return pmtest::PressKey(cnr, VK_ENTER); }, CN_ENTER, &t[1]->core,
         [](const Notice& n) { EXPECT_EQ(n.key, 1u); }},
        {"button 2 on a record", [&] { return pmtest::ContextMenuOnRecord(cnr, &t[0]->core); },
         CN_CONTEXTMENU, &t[0]->core,
         [&](const Notice& n) {
             POINTL p = OnDesktop(Middle(State().records[0].rect));
             EXPECT_EQ(n.pointer.x, p.x);
             EXPECT_EQ(n.pointer.y, p.y);
         }},
        {"button 2 on empty space", [&] { return pmtest::ContextMenuAt(cnr, empty.x, empty.y); },
         CN_CONTEXTMENU, none,
         [&](const Notice& n) {
             POINTL p = OnDesktop(empty);
             EXPECT_EQ(n.pointer.x, p.x);
             EXPECT_EQ(n.pointer.y, p.y);
         }},
        {"a button 2 drag from a record", [&] { return pmtest::DragRecord(cnr, &t[2]->core); }, CN_INITDRAG,
         &t[2]->core,
         [&](const Notice& n) {
             RECTL r = State().records[2].rect;
             POINTL p = OnDesktop(Middle(r));
             EXPECT_EQ(n.from, cnr);
             EXPECT_EQ(n.x, p.x);
             EXPECT_EQ(n.y, p.y);
             // Offset from the pointer to the record's lower left corner. The pointer is at the
             // middle, so both values come out negative or zero.
             EXPECT_EQ(n.cx, r.xLeft - Middle(r).x);
             EXPECT_EQ(n.cy, r.yBottom - Middle(r).y);
         }},
        {"a button 2 drag from empty space", [&] { return pmtest::DragAt(cnr, empty.x, empty.y); },
         CN_INITDRAG, none, [](const Notice&) {}},
    };
    for (const auto& c : cases) {
        // Record 1 selected and cursored, as a click leaves it.
        pmtest::DeselectAllRecords(cnr);
        pmtest::ClickRecord(cnr, &t[1]->core);
        // Clears away the notices from the preparation, so what is heard next comes from the
        // action alone.
        Heard();
        ASSERT_TRUE(c.act()) << c.name;
        std::vector<Notice> actions = Actions(Heard());
        // Exactly one: a missing notification and a doubled one both fail here. ASSERT is used
        // because the checks below index the first element.
        ASSERT_EQ(actions.size(), 1u) << c.name;
        EXPECT_EQ(actions[0].code, c.code) << c.name;
        EXPECT_EQ(actions[0].id, kCnrId) << c.name;
        EXPECT_EQ(actions[0].rec, c.rec) << c.name;
        c.check(actions[0]);
    }
    // Button 2 leaves the selection as it was.
    pmtest::ClickRecord(cnr, &t[1]->core);
    Heard();
    pmtest::ContextMenuOnRecord(cnr, &t[0]->core);
    pmtest::DragRecord(cnr, &t[2]->core);
    // Compares the unfiltered list, so a CN_EMPHASIS from either button 2 action would be seen as
    // an extra entry.
    EXPECT_EQ(Codes(Heard()), (std::vector<USHORT>{CN_CONTEXTMENU, CN_INITDRAG}));
    EXPECT_EQ(Holding(CRA_SELECTED), (std::vector<size_t>{1}));
    // An action on a record that has gone meanwhile is dropped.
    pmtest::DoubleClickRecord(cnr, &t[2]->core);
    RECORDCORE* gone = &t[2]->core;
    // The double click is still waiting in the queue while this message is sent straight to the
    // container, so the record is gone before the click is acted on. It is removed without being
    // freed, which keeps the pointer valid.
    WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(&gone), MPFROM2SHORT(1, 0));
    EXPECT_TRUE(Heard().empty());
    // Puts the record back so that TearDown finds it and frees its strings and memory.
    RECORDINSERT ri{sizeof(RECORDINSERT), kEnd, nullptr, TRUE, CMA_TOP, 1};
    WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(gone), MPFROMP(&ri));
}

TEST_F(Containers, TheProgramsOwnEmphasisIsToldOnlyOfSelectionAsPmTellsOfIt) {
    std::vector<TrackRecord*> t = Fill(3);
    Heard();
    struct {
        const char* name;
        const RECORDCORE* rec;
        bool on;
        ULONG bits;
        // The cases build on each other: "selecting again" hears nothing because the case before
        // it has already set the bit, so their order matters.
        std::vector<ULONG> told;  // the masks of CN_EMPHASIS, heard while the program's message runs
    } cases[] = {
        {"the record menu's source emphasis", &t[1]->core, true, CRA_SOURCE, {}},
        {"selecting", &t[2]->core, true, CRA_SELECTED, {CRA_SELECTED}},
        {"selecting again", &t[2]->core, true, CRA_SELECTED, {}},
        {"the cursor moves", &t[0]->core, true, CRA_CURSORED, {CRA_CURSORED}},
        {"deselecting", &t[2]->core, false, CRA_SELECTED, {CRA_SELECTED}},
        {"the menu ends", &t[1]->core, false, CRA_SOURCE, {}},
        {"the container's own source emphasis", nullptr, true, CRA_SOURCE, {}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(LONGFROMMR(
            WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(c.rec), MPFROM2SHORT(c.on, USHORT(c.bits)))))
            << c.name;
        std::vector<ULONG> masks;
        // Taken rather than Heard: nothing has been dispatched since the message was sent, so
        // these notices came during the call. The Heard below then shows that nothing was left
        // behind in the queue.
        for (const Notice& n : Taken()) masks.push_back(n.mask);
        EXPECT_EQ(masks, c.told) << c.name;
        EXPECT_TRUE(Heard().empty()) << c.name;
    }
    EXPECT_TRUE(State().sourceEmphasis);
    EXPECT_EQ(Emphasized(kFirst, CRA_CURSORED), &t[0]->core);
    // The emphasis set with a null record belongs to the container as a whole, and the record that
    // had CRA_SOURCE lost it in "the menu ends", so no record answers.
    EXPECT_EQ(Emphasized(kFirst, CRA_SOURCE), nullptr);
    // Moving the cursor took it from the record that had it.
    WinSendMsg(cnr, CM_SETRECORDEMPHASIS, MPFROMP(&t[2]->core), MPFROM2SHORT(TRUE, CRA_CURSORED));
    // One notice for record 0 losing the cursor and one for record 2 gaining it.
    EXPECT_EQ(Taken().size(), 2u);
    EXPECT_EQ(Holding(CRA_CURSORED), (std::vector<size_t>{2}));
    // Columns, views, redraws and removal tell nobody.
    InitColumns();
    SetView(kDetailView);
    WinSendMsg(cnr, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, 0));
    RemoveAll();
    EXPECT_TRUE(Heard().empty());
}

TEST_F(Containers, AnInPlaceEditEndsWithTheOwnerWritingTheRecordItNames) {
    InitColumns();
    std::vector<TrackRecord*> t = Fill(2);
    TrackRecord* r = t[1];
    struct {
        const char* name;
        ULONG view;
        LONG column;
        std::string typed;
        // Both routes have to end in the same edit text; the time column's case is the one that
        // types into the edit window itself.
        bool intoEditWindow;  // typed there, else on the container
        PSZ* field;           // what CN_REALLOCPSZ names
        std::string title;    // afterwards
        std::string time;
    } cases[] = {
        {"the icon text", kIconViewMini, -1, "Intro", false, &r->core.pszIcon, "Intro", "00:03:02"},
        {"the track name column", kDetailView, 1, "Second", false, &r->title, "Second", "00:03:02"},
        {"the track time column", kDetailView, 2, "00:04:00", true, &r->time, "Second", "00:04:00"},
        {"a name longer than the program reads", kDetailView, 1, std::string(200, 'x'), false, &r->title,
         std::string(127, 'x'), "00:04:00"},
    };
    // The cases share one record and run in order, so the expected title and time carry over:
    // "Second" from the second case is still there when the time is edited in the third.
    for (const auto& c : cases) {
        SetView(c.view);
        // A copy, not a pointer, because the owner frees the field's old text when the edit ends.
        std::string before = *c.field;
        ASSERT_TRUE(pmtest::BeginRecordEdit(cnr, &r->core, c.column)) << c.name;
        std::vector<Notice> begun = Heard();
        ASSERT_EQ(Codes(begun), (std::vector<USHORT>{CN_BEGINEDIT})) << c.name;
        EXPECT_EQ(begun[0].field, c.field) << c.name;
        // The size includes the terminator: "Audio - Track  2" has 16 characters and is announced
        // as 17.
        EXPECT_EQ(begun[0].cbText, before.size() + 1) << c.name;
        EXPECT_EQ(begun[0].column, c.column < 0 ? nullptr : Column(c.column)) << c.name;
        // In the detail view the id names the part of the container that holds the column; an edit
        // of the icon text carries the container's own id.
        EXPECT_EQ(begun[0].editId, c.column < 0 ? kCnrId : CID_LEFTDVWND) << c.name;
        EXPECT_TRUE(begun[0].editWindow) << c.name;
        pmtest::ContainerSnapshot s = State();
        EXPECT_EQ(s.editing, &r->core) << c.name;
        EXPECT_EQ(s.editColumn, c.column) << c.name;
        EXPECT_EQ(s.editText, before) << c.name;
        EXPECT_EQ(s.editWindow, WinWindowFromID(cnr, CID_MLE)) << c.name;

        // The edit window is a multi-line field holding the text, up to its limit.
        HWND edit = WinWindowFromID(cnr, CID_MLE);
        EXPECT_EQ(LONGFROMMR(WinSendMsg(edit, MLM_QUERYTEXTLIMIT, nullptr, nullptr)), s.editLimit) << c.name;
        EXPECT_EQ(pmtest::Control<pmtest::MleSnapshot>(edit)->lines, (std::vector<std::string>{before}))
            << c.name;
        ASSERT_TRUE(pmtest::Type(c.intoEditWindow ? edit : cnr, c.typed)) << c.name;
        Heard();
        // The typed text stands alone, so typing replaced the old text and was not added to it.
        EXPECT_EQ(State().editText, c.typed) << c.name;
        ASSERT_TRUE(pmtest::EndRecordEdit(cnr)) << c.name;
        std::vector<Notice> ended = Heard();
        ASSERT_EQ(Codes(ended), (std::vector<USHORT>{CN_REALLOCPSZ, CN_ENDEDIT})) << c.name;
        EXPECT_EQ(ended[0].rec, &r->core) << c.name;
        EXPECT_EQ(ended[0].field, c.field) << c.name;
        // The container announces the whole typed length, 201 for the 200 characters of the last
        // case, even though this owner then keeps only 127 of them.
        EXPECT_EQ(ended[0].cbText, c.typed.size() + 1) << c.name;
        EXPECT_TRUE(ended[0].editWindow) << c.name;
        // The edit window goes away between the two notifications, so the text can be read at
        // CN_REALLOCPSZ but no longer at CN_ENDEDIT.
        EXPECT_FALSE(ended[1].editWindow) << c.name;
        EXPECT_EQ(WinWindowFromID(cnr, CID_MLE), 0u) << c.name;
        EXPECT_EQ(r->title, std::string(c.title)) << c.name;
        // A comparison of pointers, not of characters: it fails if the owner replaced just one of
        // the shared texts.
        EXPECT_EQ(r->core.pszIcon, r->title) << c.name;
        EXPECT_EQ(r->time, std::string(c.time)) << c.name;
        // The container draws what the owner wrote.
        s = State();
        EXPECT_EQ(s.editing, nullptr) << c.name;
        EXPECT_EQ(s.records[1].columns[1], c.title) << c.name;
        EXPECT_EQ(s.records[1].columns[2], c.time) << c.name;
        EXPECT_EQ(s.records[1].text, c.title) << c.name;
        EXPECT_EQ(s.records[0].columns[1], "Audio - Track  1") << c.name;
    }
}

// An edit without a record (a desktop's F2) is of the record the cursor is
// on when the container takes it: its name, or in the detail view its
// first text column that can be edited (the track's name, not the icon).
TEST_F(Containers, AnEditWithoutARecordIsOfTheCursoredRecord) {
    InitColumns();
    std::vector<TrackRecord*> t = Fill(3);
    SetView(kDetailView);
    // No record has the cursor: nothing opens.
    pmtest::BeginRecordEdit(cnr, nullptr);
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(WinWindowFromID(cnr, CID_MLE), 0u);
    struct {
        const char* name;
        ULONG view;
        PSZ* field;
        LONG column;
    } cases[] = {
        {"the detail view", kDetailView, &t[2]->title, 1},
        {"the icon view", kIconViewMini, &t[2]->core.pszIcon, -1},
    };
    for (const auto& c : cases) {
        SetView(c.view);
        ASSERT_TRUE(pmtest::ClickRecord(cnr, &t[1]->core));
        // The cursor moves on before the container takes the edit.
        ASSERT_TRUE(pmtest::ClickRecord(cnr, &t[2]->core));
        Heard();
        ASSERT_TRUE(pmtest::BeginRecordEdit(cnr, nullptr)) << c.name;
        std::vector<Notice> begun = Heard();
        ASSERT_EQ(Codes(begun), (std::vector<USHORT>{CN_BEGINEDIT})) << c.name;
        EXPECT_EQ(begun[0].rec, &t[2]->core) << c.name;
        EXPECT_EQ(begun[0].field, c.field) << c.name;
        EXPECT_EQ(State().editColumn, c.column) << c.name;
        // FALSE throws the edit away. No CN_REALLOCPSZ reaches the owner, so the title and the
        // field pointers in the table stay valid for the next view.
        ASSERT_TRUE(pmtest::EndRecordEdit(cnr, false)) << c.name;
        Heard();
    }
}

TEST_F(Containers, EditsOpenOnlyOnEditableTextsAndEndAsTheUserSays) {
    InitColumns();
    SetView(kDetailView);
    std::vector<TrackRecord*> t = Fill(2);
    TrackRecord* r = t[0];
    // What cannot be edited opens nothing and tells nobody.
    struct {
        const char* name;
        LONG column;
        ULONG style;
        ULONG attr;
    } refused[] = {
        {"a number column", 3, kStyle, 0},
        {"the icon column", 0, kStyle, 0},
        {"a column that is not there", 7, kStyle, 0},
        {"the name, which the detail view does not show", -1, kStyle, 0},
        {"a read-only container", 1, kStyle | CCS_READONLY, 0},
        {"a read-only record", 1, kStyle, CRA_RECORDREADONLY},
    };
    for (const auto& c : refused) {
        WinSetWindowULong(cnr, QWL_STYLE, c.style);
        r->core.flRecordAttr = c.attr;
        // The result is not checked. The refusal is read from the container instead: no notice, no
        // record being edited and no edit window.
        pmtest::BeginRecordEdit(cnr, &r->core, c.column);
        EXPECT_TRUE(Heard().empty()) << c.name;
        EXPECT_EQ(State().editing, nullptr) << c.name;
        EXPECT_EQ(WinWindowFromID(cnr, CID_MLE), 0u) << c.name;
    }
    // Undoes the read-only style and record attribute of the last cases; with either still set the
    // edits below would not open.
    WinSetWindowULong(cnr, QWL_STYLE, kStyle);
    r->core.flRecordAttr = 0;

    struct {
        const char* name;
        std::function<void()> end;
        std::vector<USHORT> heard;
        std::string title;
    } ends[] = {
        {"Escape keeps nothing", [&] { pmtest::PressKey(cnr, VK_ESC); }, {CN_ENDEDIT}, "Audio - Track  1"},
        {"ending without keeping",
         [&] { pmtest::EndRecordEdit(cnr, false); },
         {CN_ENDEDIT},
         "Audio - Track  1"},
        {"Enter keeps the text",
         [&] { pmtest::PressKey(cnr, VK_ENTER); },
         {CN_REALLOCPSZ, CN_ENDEDIT},
         "Typed"},
        {"Enter in the edit window keeps it",
         [&] { pmtest::PressKey(WinWindowFromID(cnr, CID_MLE), VK_ENTER); },
         {CN_REALLOCPSZ, CN_ENDEDIT},
         "Typed"},
        {"Escape in the edit window keeps nothing",
         [&] { pmtest::PressKey(WinWindowFromID(cnr, CID_MLE), VK_ESC); },
         {CN_ENDEDIT},
         "Audio - Track  1"},
        {"a click elsewhere keeps it",
         [&] { pmtest::ClickRecord(cnr, &t[1]->core); },
         {CN_REALLOCPSZ, CN_ENDEDIT, CN_EMPHASIS},
         "Typed"},
        {"the program closes it, keeping it",
         [&] { WinSendMsg(cnr, CM_CLOSEEDIT, nullptr, nullptr); },
         {CN_REALLOCPSZ, CN_ENDEDIT},
         "Typed"},
        {"the view changes", [&] { SetView(kDetailViewMini); }, {CN_REALLOCPSZ, CN_ENDEDIT}, "Typed"},
        {"its record goes",
         [&] {
             RECORDCORE* one = &r->core;
             WinSendMsg(cnr, CM_REMOVERECORD, MPFROMP(&one), MPFROM2SHORT(1, 0));
             // The record goes back to the front, because the checks at the end read it as
             // records[0] and the cleanup has to find it. While it was away the edit had nowhere
             // to write, hence CN_ENDEDIT without CN_REALLOCPSZ.
             RECORDINSERT ri{sizeof(RECORDINSERT), kFirst, nullptr, TRUE, CMA_TOP, 1};
             WinSendMsg(cnr, CM_INSERTRECORD, MPFROMP(one), MPFROMP(&ri));
         },
         {CN_ENDEDIT},
         "Audio - Track  1"},
    };
    for (const auto& c : ends) {
        // Every case begins with the same view and title, since one of them switches to the mini
        // view and several leave "Typed" behind. The invalidation makes the container draw the
        // restored title.
        SetView(kDetailView);
        SetTitle(r, "Audio - Track  1");
        WinSendMsg(cnr, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, 0));
        ASSERT_TRUE(pmtest::BeginRecordEdit(cnr, &r->core, 1));
        ASSERT_TRUE(pmtest::Type(cnr, "Typed"));
        // Also dispatches the typing before the edit is ended, and shows that typing by itself
        // tells the owner nothing beyond the start of the edit.
        EXPECT_EQ(Codes(Heard()), (std::vector<USHORT>{CN_BEGINEDIT})) << c.name;
        c.end();
        std::vector<USHORT> heard = Codes(Heard());
        // The order counts as well. For the click elsewhere the edit is finished before
        // CN_EMPHASIS arrives, so the owner has the new text before it hears of a new selection.
        EXPECT_EQ(heard, c.heard) << c.name;
        EXPECT_EQ(r->title, c.title) << c.name;
        EXPECT_EQ(State().editing, nullptr) << c.name;
        EXPECT_EQ(WinWindowFromID(cnr, CID_MLE), 0u) << c.name;
    }
    // Typing with no edit open goes nowhere.
    EXPECT_FALSE(pmtest::Type(cnr, "lost"));

    // An owner that answers TRUE has made the field as long as asked, and
    // the container writes the text there.
    gOwnerCopies = true;
    // Column 2 is the time, the field OwnerProc resizes when gOwnerCopies is set.
    pmtest::BeginRecordEdit(cnr, &r->core, 2);
    pmtest::Type(cnr, "01:02:03:04");
    pmtest::EndRecordEdit(cnr);
    EXPECT_EQ(Codes(Heard()), (std::vector<USHORT>{CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}));
    EXPECT_EQ(std::string(r->time), "01:02:03:04");
    EXPECT_EQ(State().records[0].columns[2], "01:02:03:04");
}

TEST_F(Containers, ADragOverTheContainerAsksTheOwnerAboutTheRecordUnderThePointer) {
    InitColumns();
    std::vector<TrackRecord*> t = Fill(3);
    // Two files dragged in from elsewhere.
    PDRAGINFO info = DrgAllocDraginfo(2);
    ASSERT_NE(info, nullptr);
    SetView(kDetailView);
    pmtest::ContainerSnapshot s = State();
    POINTL onSecond = Middle(s.records[1].rect), below{5, 5}, inTitles{5, 290};
    // Filled in by the loop, since the record's place in the icon view is known only after that
    // view has been set.
    POINTL onIcon{};
    struct {
        const char* name;
        ULONG view;
        POINTL at;
        USHORT code;
        const void* rec;
    } cases[] = {
        {"ordered: on a record", kDetailView, onSecond, CN_DRAGAFTER, &t[1]->core},
        {"ordered: below the last", kDetailView, below, CN_DRAGAFTER, &t[2]->core},
        {"ordered: above the first", kDetailView, inTitles, CN_DRAGAFTER, kFirst},
        {"not ordered: on a record", CV_DETAIL | CA_DETAILSVIEWTITLES, onSecond, CN_DRAGOVER, &t[1]->core},
        {"not ordered: empty space", CV_DETAIL | CA_DETAILSVIEWTITLES, below, CN_DRAGOVER, nullptr},
        {"the icon view has no order", kIconView, onIcon, CN_DRAGOVER, &t[0]->core},
    };
    // Packs the answer as PM expects it, indicator low and operation high. The snapshot's
    // dragAnswer must equal the whole value, so losing either half would show.
    gDragAnswer = ULONG(DOR_DROP) | ULONG(DO_COPY) << 16;  // as an owner that took drops would answer
    for (auto& c : cases) {
        SetView(c.view);
        if (c.view == kIconView) c.at = Middle(State().records[0].rect);
        ASSERT_TRUE(pmtest::DragOverContainer(cnr, info, c.at.x, c.at.y)) << c.name;
        std::vector<Notice> heard = Heard();
        ASSERT_EQ(heard.size(), 1u) << c.name;
        EXPECT_EQ(heard[0].code, c.code) << c.name;
        EXPECT_EQ(heard[0].rec, c.rec) << c.name;
        EXPECT_EQ(heard[0].drag, info) << c.name;
        EXPECT_EQ(heard[0].itemsRead, 2u) << c.name;
        s = State();
        EXPECT_TRUE(s.dragOver) << c.name;
        EXPECT_EQ(s.dragAnswer, gDragAnswer) << c.name;
        // For a drag above the first record the owner is told CMA_FIRST, which is no record, so
        // the container reports no target.
        EXPECT_EQ(s.dragTarget, c.rec == kFirst ? nullptr : c.rec) << c.name;
    }
    EXPECT_NE(pmtest::Tree(cnr).find("icon columns=5 records=3 dragover"), std::string::npos)
        << pmtest::Tree(cnr);
    ASSERT_TRUE(pmtest::DragLeaveContainer(cnr, info));
    std::vector<Notice> left = Heard();
    ASSERT_EQ(Codes(left), (std::vector<USHORT>{CN_DRAGLEAVE}));
    EXPECT_EQ(left[0].drag, info);
    EXPECT_EQ(left[0].itemsRead, 2u);
    EXPECT_FALSE(State().dragOver);
    // Only the notification code is checked for the drop: the container is in the icon view by
    // now, while the point was measured in the detail view.
    ASSERT_TRUE(pmtest::DropOnContainer(cnr, info, onSecond.x, onSecond.y));
    EXPECT_EQ(Codes(Heard()), (std::vector<USHORT>{CN_DROP}));
    // The drag information stays the test's to free, after the last notification that refers to
    // it.
    EXPECT_TRUE(DrgFreeDraginfo(info));
}

TEST_F(Containers, TheCursorKeysAndTheScrollBarsKeepPlacesAndHitsTogether) {
    InitColumns();
    SetView(kDetailView);
    std::vector<TrackRecord*> t = Fill(30);
    pmtest::ContainerSnapshot s = State();
    const LONG rowCy = s.records[0].rect.yTop - s.records[0].rect.yBottom;
    const LONG viewCy = 300 - s.columnTitleCy;
    // The total height of the rows less what fits below the titles. Rows are 36 high here, so if
    // the titles took 20, viewCy would be 280 and end 30 * 36 - 280 = 800.
    const LONG end = 30 * rowCy - viewCy;  // as far as the view scrolls
    ASSERT_GT(end, 0);
    // A page down moves by the rows that show whole, and scrolls the
    // record it reaches into view.
    const int page = int(viewCy / rowCy);
    // With the same numbers a page is 280 / 36 = 7 whole rows. From record 0 that reaches record
    // 7, whose lower edge lies at 8 * 36 = 288, so the view scrolls by 8.
    const LONG pageScroll = (page + 1) * rowCy - viewCy;
    struct {
        const char* name;
        std::function<bool()> act;
        int cursor;
        LONG scrollY;
        // Holds the distance actually moved, not the one asked for: the request for 100000 is cut
        // to what is left, 800 - 8 = 792 in the example, and keys that stay in view give no entry.
        std::vector<LONG> scrolled;  // the CN_SCROLL increments heard
    } cases[] = {
        {"down from nowhere", [&] { return pmtest::PressKey(cnr, VK_DOWN); }, 0, 0, {}},
        {"down", [&] { return pmtest::PressKey(cnr, VK_DOWN); }, 1, 0, {}},
        {"end", [&] { return pmtest::PressKey(cnr, VK_END); }, 29, end, {end}},
        {"home", [&] { return pmtest::PressKey(cnr, VK_HOME); }, 0, 0, {-end}},
        {"page down", [&] { return pmtest::PressKey(cnr, VK_PAGEDOWN); }, page, pageScroll, {pageScroll}},
        {"the scroll bar, past the end",
         [&] { return pmtest::ScrollContainer(cnr, 0, 100000); },
         page,
         end,
         {end - pageScroll}},
        {"the program scrolls back",
         [&] {
             // The negative distance travels as its unsigned bit pattern in the message parameter,
             // and the container reads it as signed: the view moves up by 50 and the notice says
             // -50.
             return LONGFROMMR(WinSendMsg(cnr, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL),
                                          MPFROMLONG(ULONG(-50)))) != 0;
         },
         page,
         end - 50,
         {-50}},
    };
    // Each case starts where the one before it left the cursor and the scroll position, so they
    // cannot be reordered or run alone.
    for (const auto& c : cases) {
        ASSERT_TRUE(c.act()) << c.name;
        std::vector<LONG> scrolled;
        for (const Notice& n : Heard())
            if (n.code == CN_SCROLL) scrolled.push_back(n.scrolled);
        s = State();
        EXPECT_EQ(scrolled, c.scrolled) << c.name;
        EXPECT_EQ(s.scrollY, c.scrollY) << c.name;
        EXPECT_EQ(Holding(CRA_CURSORED), (std::vector<size_t>{size_t(c.cursor)})) << c.name;
        EXPECT_EQ(Holding(CRA_SELECTED), (std::vector<size_t>{size_t(c.cursor)})) << c.name;
    }
    // Where the copy puts a record is where a click, the record's
    // rectangle and a search by rectangle find it.
    s = State();
    // A record inside the view after the last scroll. With the numbers above scrollY is 750 and
    // record 25 spans 900 to 936, so it lies 150 below the top of the view; the two asserts guard
    // this if the sizes change.
    const size_t shown = 25;
    RECTL place = s.records[shown].rect;
    ASSERT_GT(place.yBottom, 0);
    ASSERT_LT(place.yTop, viewCy + 1);
    RECTL asked{};
    QUERYRECORDRECT q{sizeof q, &t[shown]->core, FALSE, CMA_ICON | CMA_TEXT};
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(cnr, CM_QUERYRECORDRECT, MPFROMP(&asked), MPFROMP(&q))));
    EXPECT_EQ(asked.yTop, place.yTop);
    EXPECT_EQ(asked.yBottom, place.yBottom);
    POINTL at = Middle(place);
    // A rectangle of one pixel inside the record. CMA_PARTIAL is needed because it touches the
    // record without enclosing it.
    QUERYRECFROMRECT qr{sizeof qr, RECTL{at.x, at.y, at.x + 1, at.y + 1}, CMA_PARTIAL | CMA_ITEMORDER};
    EXPECT_EQ(PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORDFROMRECT, MPFROMP(kFirst), MPFROMP(&qr))),
              &t[shown]->core);
    pmtest::ClickAt(cnr, at.x, at.y);
    Heard();
    EXPECT_EQ(Holding(CRA_SELECTED), (std::vector<size_t>{shown}));
    RECTL view{};
    EXPECT_TRUE(LONGFROMMR(
        WinSendMsg(cnr, CM_QUERYVIEWPORTRECT, MPFROMP(&view), MPFROM2SHORT(CMA_WORKSPACE, FALSE))));
    // Workspace coordinates count upwards from the bottom of the contents. In the example the top
    // of the view is at 1080 - 750 = 330 and its bottom at 50, the distance last scrolled back
    // from the end.
    EXPECT_EQ(view.yTop, 30 * rowCy - s.scrollY);
    EXPECT_EQ(view.yTop - view.yBottom, viewCy);
    EXPECT_NE(pmtest::Tree(cnr).find("scrolled=0," + std::to_string(s.scrollY)), std::string::npos);
}

// A container on a thread of its own (as a worker's), owned by a window of
// the test's thread, holding one record; the thread runs its message loop
// until the container hears WM_QUIT.
class FarContainer {
  public:
    // Returns once the thread has published its window, so cnr() and record() can be used at once.
    // The wait's result is not kept; callers check cnr() for 0 instead. The owner window has to
    // outlive this object.
    explicit FarContainer(HWND owner) {
        worker_ = std::thread([this, owner] {
            HAB h = WinInitialize(0);
            HMQ q = WinCreateMsgQueue(h, 0);
            HWND c = WinCreateWindow(HWND_DESKTOP, WC_CONTAINER, nullptr, kStyle, 0, 0, 200, 200, owner,
                                     HWND_TOP, 44, nullptr, nullptr);
            auto* r = static_cast<RECORDCORE*>(
                PVOIDFROMMR(WinSendMsg(c, CM_ALLOCRECORD, MPFROMLONG(0), MPFROMSHORT(1))));
            // A literal is fine here, as nothing frees this record's text.
            r->pszIcon = const_cast<char*>("far");
            RECORDINSERT ri{sizeof(RECORDINSERT), kEnd, nullptr, TRUE, CMA_TOP, 1};
            WinSendMsg(c, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&ri));
            // Stored before cnr_, because the constructor waits on cnr_ alone: a handle seen there
            // guarantees that the record is set as well. The other order could let record() return
            // null.
            record_ = r;
            cnr_ = c;
            QMSG m;
            while (WinGetMsg(h, &m, 0, 0, 0)) WinDispatchMsg(h, &m);
            // Window, queue and anchor are given up in the reverse order of their creation and on
            // the thread that created them.
            WinDestroyWindow(c);
            WinDestroyMsgQueue(q);
            WinTerminate(h);
        });
        pmtest::WaitUntil([&] { return cnr_.load() != 0; });
    }
    ~FarContainer() {
        // Posted to the container's window, so it lands in the worker's queue and makes WinGetMsg
        // return FALSE. The join then ensures the window is gone before the members and the owner
        // are.
        WinPostMsg(cnr_, WM_QUIT, nullptr, nullptr);
        worker_.join();
    }
    // The worker holds this object's address, so a copy would not be the one it writes to.
    FarContainer(const FarContainer&) = delete;
    FarContainer& operator=(const FarContainer&) = delete;

    HWND cnr() const { return cnr_; }
    RECORDCORE* record() const { return record_; }

  private:
    std::atomic<HWND> cnr_{0};
    std::atomic<RECORDCORE*> record_{nullptr};
    std::thread worker_;
};

// The owner may live on another thread than its container: it hears by
// its queue, and the record each notification carries outlives the
// container's sending of it.
TEST_F(Containers, AnOwnerOnAnotherThreadHearsThroughItsQueueWithRecordsThatLast) {
    HWND owner = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "owner", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP,
                                 7, nullptr, nullptr);
    ASSERT_NE(owner, 0u);
    {
        // The inner scope ends the container and its thread before the owner window is destroyed
        // below.
        FarContainer far(owner);
        ASSERT_NE(far.cnr(), 0u);
        HWND c = far.cnr();
        ASSERT_TRUE(pmtest::DoubleClickRecord(c, far.record()));
        ASSERT_TRUE(pmtest::DragRecord(c, far.record()));
        std::vector<Notice> heard;
        ASSERT_TRUE(PumpUntil([&] {
            // Taken empties the list at every poll, so the notices are gathered here; testing one
            // batch alone could miss the pair when the two actions arrive in separate polls.
            for (Notice& n : Taken()) heard.push_back(n);
            return Actions(heard).size() == 2;
        }));
        std::vector<Notice> actions = Actions(heard);
        EXPECT_EQ(actions[0].code, CN_ENTER);
        EXPECT_EQ(actions[0].rec, far.record());
        EXPECT_EQ(actions[0].from, c);
        EXPECT_EQ(actions[1].code, CN_INITDRAG);
        EXPECT_EQ(actions[1].rec, far.record());
        // The window procedure ran on the thread that owns the window, although the container that
        // sent the notification lives on the worker.
        for (const Notice& n : heard) EXPECT_EQ(n.thread, std::this_thread::get_id());
    }
    WinDestroyWindow(owner);
}

// However many notifications wait in the owner's queue, each still holds
// its own record when the owner comes to it, also while the container goes
// on telling more.
TEST_F(Containers, EveryNotificationWaitingForAnOwnerOnAnotherThreadKeepsItsOwnRecord) {
    HWND owner = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "owner", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP,
                                 7, nullptr, nullptr);
    ASSERT_NE(owner, 0u);
    {
        FarContainer far(owner);
        ASSERT_NE(far.cnr(), 0u);
        HWND c = far.cnr();
        // Drags begun at 0,150 to 199,150: each notification's record names
        // its own point. The first 100 wait before the owner reads any.
        constexpr LONG kDrags = 200, kWaiting = 100;
        std::atomic<LONG> begun{0};
        // A separate thread makes the drags, so this one can first hold off dispatching and then
        // pump while the remaining drags are still coming in.
        std::thread user([&] {
            for (LONG x = 0; x < kDrags; ++x) {
                EXPECT_TRUE(pmtest::DragAt(c, x, 150)) << x;
                // Set after DragAt has returned, so a value of n says that n drags were taken.
                // Waiting for more than 100 means 101 were, which by the rule below puts at least
                // 100 notices in the queue.
                begun = x + 1;
            }
        });
        // Each drag taken means the one before it was told: the container
        // acts on what it posted itself before it takes more input.
        ASSERT_TRUE(pmtest::WaitUntil([&] { return begun.load() > kWaiting; }));
        std::vector<Notice> heard;
        ASSERT_TRUE(PumpUntil([&] {
            for (Notice& n : Taken())
                if (n.code == CN_INITDRAG) heard.push_back(n);
            return LONG(heard.size()) == kDrags;
        }));
        user.join();
        ASSERT_EQ(LONG(heard.size()), kDrags);
        for (LONG i = 0; i < kDrags; ++i) {
            EXPECT_EQ(heard[size_t(i)].from, c) << i;
            // Compared with the first notice, because the coordinates are on the desktop while the
            // drags were given in the container's. Notice 150 has to lie 150 to the right of
            // notice 0; a record reused for a later drag would show that drag's point instead.
            EXPECT_EQ(heard[size_t(i)].x, heard[0].x + i)
                << "notification " << i << " reads another's record";
            EXPECT_EQ(heard[size_t(i)].y, heard[0].y) << i;
        }
    }
    WinDestroyWindow(owner);
}

// A display on its own thread reads the copy and acts while the program
// keeps rewriting its records on the container's thread: the container
// touches the records there only.
TEST_F(Containers, ADisplaysThreadReadsAndActsWhileTheProgramRewritesItsRecords) {
    InitColumns();
    SetView(kDetailViewMini);
    std::vector<TrackRecord*> t = Fill(8);
    constexpr int kRounds = 200;
    std::atomic<bool> done{false};
    std::thread display([&] {
        for (int i = 0; i < kRounds; ++i) {
            auto s = pmtest::Control<pmtest::ContainerSnapshot>(cnr);
            if (!s || s->records.size() != 8) continue;
            // Used as a name for the record, not read through: this thread goes by the copy,
            // because the records may be changing on the other one.
            const RECORDCORE* r = s->records[size_t(i) % 8].record;
            // Every third round holds Ctrl and toggles the record, the others select it alone.
            // Select-all every tenth round and a cursor key every seventh mix in other kinds of
            // input.
            pmtest::ClickRecord(cnr, r, i % 3 ? 0 : KC_CTRL);
            if (i % 10 == 0) pmtest::SelectAllRecords(cnr);
            if (i % 7 == 0) pmtest::PressKey(cnr, VK_DOWN);
        }
        done = true;
    });
    int round = 0;
    while (!done) {
        // The program renames a track and selects it, as it does when a
        // title arrives and when all are selected.
        TrackRecord* r = t[size_t(round++) % t.size()];
        // Frees the old title, which is allowed only because this runs on the container's own
        // thread, where the container cannot be reading it at that moment. The invalidation right
        // after makes it take up the new pointers.
        SetTitle(r, "Title " + std::to_string(round));
        r->core.flRecordAttr |= CRA_SELECTED;
        WinSendMsg(cnr, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_NOREPOSITION));
        // Dispatches the display thread's input; without it the container would not act on the
        // clicks while this loop runs. It also keeps the list of notices from growing.
        Heard();
    }
    display.join();
    // Input sent just before the display thread ended may still be queued. It has to be handled
    // before the snapshot, or the copy and the records could differ in the comparison below.
    Heard();
    pmtest::ContainerSnapshot s = State();
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(s.records[i].columns[1], std::string(t[i]->title));
        EXPECT_EQ(s.records[i].attributes, t[i]->core.flRecordAttr);
    }
    Taken();
}

}  // namespace
