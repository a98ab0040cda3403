// The standard controls through the test driver: what the user does to
// them, what they tell their owner, and the typed copy of their state.
#include <string>
#include <thread>

#include "fixture.h"
#include "os2/pmres.h"
#include "pm/testing/pmtest.h"

namespace {

// Controls made in each test are owned by a recorder.
class RecordedOwner : public PmTest {
  protected:
    // The base fixture is set up first and the owner made after it; TearDown undoes the two in the
    // opposite order. The ASSERT stops a test whose owner could not be made, because each control
    // is created as a child of that handle.
    void SetUp() override {
        PmTest::SetUp();
        owner = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "owner", WS_VISIBLE, 0, 0, 400, 300, 0,
                                HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(owner, 0u);
    }
    // Destroying the owner destroys its child windows too, so tests may leave the controls they
    // made on it without destroying them one by one.
    void TearDown() override {
        WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    HWND owner = 0;
};

class Controls : public RecordedOwner {
  protected:
    // The recorder is both parent and owner: x and y are relative to it, and the control's
    // notifications go to it. HWND_BOTTOM puts a new control below its earlier siblings. The
    // default position is the same for each control, so controls made without coordinates lie on
    // top of one another. The handle is not checked here.
    HWND Make(PCSZ cls, PCSZ text, ULONG style, ULONG id, LONG x = 10, LONG y = 10, LONG cx = 100,
              LONG cy = 20) {
        return WinCreateWindow(owner, cls, text, WS_VISIBLE | style, x, y, cx, cy, owner, HWND_BOTTOM, id,
                               nullptr, nullptr);
    }
    // Dispatches what is queued and gives what the owner heard since the last call.
    std::vector<Received> Heard() {
        // Posted messages have to be dispatched before the record is read, or they would turn up
        // in a later call. ReceivedBy gives the owner's whole record, so seen marks how much of it
        // was returned before; with 5 seen and 7 recorded, the last 2 come back.
        Pump();
        std::vector<Received> all = ReceivedBy(owner);
        std::vector<Received> fresh(all.begin() + long(seen), all.end());
        seen = all.size();
        return fresh;
    }
    // Keeps message and mp1 of the four kinds of message the table compares, in order of arrival.
    // Messages of other kinds are dropped for good, because Heard has already moved past them.
    std::vector<std::pair<ULONG, ULONG>> Notices() {
        std::vector<std::pair<ULONG, ULONG>> v;
        for (const Received& r : Heard())
            if (r.msg == WM_CONTROL || r.msg == WM_COMMAND || r.msg == WM_BUTTON1DOWN || r.msg == WM_CHAR)
                v.push_back({r.msg, r.mp1});
        return v;
    }
    // Length of the owner's record at the last call of Heard. It relies on the record growing
    // during a test and never being cleared.
    size_t seen = 0;
};

using Notice = std::pair<ULONG, ULONG>;
// Builds mp1 of a WM_CONTROL: the control's id in the low 16 bits, the notification code in the
// high 16. Id 910 (0x38E) with a code of 1 would give 0x1038E. An id above 0xFFFF would spill into
// the code.
constexpr ULONG Code(ULONG id, USHORT code) {
    return id | (ULONG(code) << 16);
}

TEST_F(Controls, EachActionReachesAControlThroughItsStateOrTheWindowAsAMessage) {
    HWND field = Make(WC_ENTRYFIELD, "", 0, 910);
    HWND button = Make(WC_BUTTON, "~Test", BS_PUSHBUTTON, 501);
    // The position matters for the expected click below: point 5,2 inside a label at 50,60 is
    // 55,62 in the owner, which WM_BUTTON1DOWN carries as x in the low half of mp1 and y in the
    // high half.
    HWND label = Make(WC_STATIC, "CD-ROM:", SS_TEXT, 430, 50, 60, 80, 10);
    // The result is dropped on purpose: this moves seen past whatever creating the three controls
    // sent, so that the first case starts with nothing pending.
    Heard();
    // taken is what the driver call returns, heard the exact list of notices that must follow; an
    // empty list means that none of the four kinds arrived. For the key case, the 1 in bit 16 of
    // WM_CHAR's mp1 is the repeat count.
    struct Case {
        const char* name;
        std::function<bool()> act;
        bool taken;
        std::vector<Notice> heard;
    } cases[] = {
        {"typing into a field",
         [&] { return pmtest::Type(field, "Sample"); },
         true,
         {{WM_CONTROL, Code(910, EN_CHANGE)}}},
        {"typing into a button", [&] { return pmtest::Type(button, "x"); }, false, {}},
        {"typing into a static", [&] { return pmtest::Type(label, "x"); }, false, {}},
        {"a click on a push button", [&] { return pmtest::Click(button); }, true, {{WM_COMMAND, 501}}},
        // Through the static to the window below, at the point in its coordinates.
        {"a click on a static",
         [&] { return pmtest::ClickAt(label, 5, 2); },
         true,
         {{WM_BUTTON1DOWN, 55 | (62u << 16)}}},
        {"a key in a window that takes none",
         [&] { return pmtest::PressChar(owner, 'a'); },
         true,
         {{WM_CHAR, KC_CHAR | (1u << 16)}}},
    };
    for (const Case& c : cases) {
        // The action has to run before Notices, which pumps the queue and uses up what arrived.
        // Even after a failed comparison nothing is carried over into the next case.
        EXPECT_EQ(c.act(), c.taken) << c.name;
        EXPECT_EQ(Notices(), c.heard) << c.name;
    }
    // The field was typed into by the first case, so this also shows that the later cases left its
    // text alone.
    EXPECT_EQ(pmtest::Text(field), "Sample");
}

TEST_F(Controls, TheTypedCopyOfEachControlIsWhatTheTreeShows) {
    HWND field = Make(WC_ENTRYFIELD, "", 0, 910);
    HWND box = Make(WC_BUTTON, "~Mini", BS_AUTOCHECKBOX, 511);
    // Kind and alignment share one style word here; the snapshot has to give them back as two
    // separate values.
    HWND label = Make(WC_STATIC, "Sector:", SS_TEXT | DT_RIGHT, 430);
    // Both controls are changed before any snapshot is taken, so that changed and checked can be
    // told from their initial values. One click takes the automatic box from 0 to 1.
    ASSERT_TRUE(pmtest::Type(field, "abc"));
    ASSERT_TRUE(pmtest::Click(box));
    // Control gives an empty optional when the window is not of the type asked for, hence an
    // ASSERT before each dereference and the two expected failures further down.
    std::optional<pmtest::EntryFieldSnapshot> f = pmtest::Control<pmtest::EntryFieldSnapshot>(field);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->limit, 32u);
    // Taking a snapshot does not reset this flag, unlike EM_QUERYCHANGED: the tree read later in
    // this test still shows "changed".
    EXPECT_TRUE(f->changed);
    std::optional<pmtest::ButtonSnapshot> b = pmtest::Control<pmtest::ButtonSnapshot>(box);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->kind, BS_AUTOCHECKBOX);
    EXPECT_EQ(b->checked, 1u);
    std::optional<pmtest::StaticSnapshot> s = pmtest::Control<pmtest::StaticSnapshot>(label);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, SS_TEXT);
    EXPECT_EQ(s->align, DT_RIGHT);
    EXPECT_FALSE(pmtest::Control<pmtest::ButtonSnapshot>(field)) << "a field is no button";
    EXPECT_FALSE(pmtest::Control<pmtest::ButtonSnapshot>(owner))
        << "a window of the program's class has no control state";
    std::string tree = pmtest::Tree(owner);
    EXPECT_NE(tree.find("#6 id=910 \"abc\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("limit=32 changed"), std::string::npos) << tree;
    // The style is what Make passed: WS_VISIBLE in the top bit plus the button kind in the low
    // bits. For the label below, the low bits 0x201 are DT_RIGHT combined with SS_TEXT.
    EXPECT_NE(tree.find("\"~Mini\" style=0x80000002 pos=10,10,100x20 visible enabled checked=1"),
              std::string::npos)
        << tree;
    EXPECT_NE(tree.find("\"Sector:\" style=0x80000201 pos=10,10,100x20 visible enabled text right"),
              std::string::npos)
        << tree;
}

}  // namespace

// --- statics ------------------------------------------------------------------------------

namespace statics {

using pmtest::StaticSnapshot;

class Statics : public PmTest {};

TEST_F(Statics, TextsAlignAsTheTemplateSaysGroupBoxesFrameAndDisabledTextsLookDisabled) {
    // WinLoadDlg creates the dialog and returns without running a modal loop, so the test can look
    // at its controls on this same thread and must destroy the dialog itself.
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kDlgInfo, nullptr);
    ASSERT_NE(dlg, 0u);
    // dump is compared with the whole state string, not searched for in it. Plain "bitmap" for 418
    // therefore also says that no handle is shown while the static has no picture.
    struct Case {
        ULONG id;
        ULONG kind, align;
        bool halftone;
        const char* dump;  // the state part of the dump line
    } cases[] = {
        {401, SS_TEXT, DT_LEFT, false, "text left"},   {400, SS_TEXT, DT_CENTER, false, "text centred"},
        {409, SS_TEXT, DT_RIGHT, false, "text right"}, {410, SS_TEXT, DT_LEFT, true, "text left halftone"},
        {418, SS_BITMAP, DT_LEFT, false, "bitmap"},
    };
    for (const Case& c : cases) {
        HWND h = WinWindowFromID(dlg, c.id);
        std::optional<StaticSnapshot> s = pmtest::Control<StaticSnapshot>(h);
        ASSERT_TRUE(s) << c.id;
        EXPECT_EQ(s->kind, c.kind) << c.id;
        EXPECT_EQ(s->align, c.align) << c.id;
        EXPECT_EQ(s->disabledLook, c.halftone) << c.id;
        EXPECT_EQ(pmtest::Info(h).state, c.dump) << c.id;
    }
    std::string tree = pmtest::Tree(dlg);
    EXPECT_NE(tree.find("#5 id=65535 \"About Drive\" style=0x80000002"), std::string::npos) << tree;
    EXPECT_NE(tree.find("groupbox"), std::string::npos) << tree;
    // Enabled again, the text no longer looks disabled.
    HWND playing = WinWindowFromID(dlg, 410);
    // The disabled look follows the window's state after loading as well; it is not settled once
    // by the template. The snapshot below is dereferenced unchecked because the table has already
    // shown that 410 is a static.
    WinEnableWindow(playing, TRUE);
    EXPECT_FALSE(pmtest::Control<StaticSnapshot>(playing)->disabledLook);
    WinDestroyWindow(dlg);
}

TEST_F(Statics, ABitmapStaticShowsItsPictureSizedToItAndTakesAnother) {
    HWND about = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kDlgAbout, nullptr);
    HWND info = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kDlgInfo, nullptr);
    ASSERT_NE(about, 0u);
    ASSERT_NE(info, 0u);
    // The about box reads its picture's size back from the static.
    HWND picture = WinWindowFromID(about, kIdPicture);
    // The handle travels in the message result as a number; 0 means that the static has no
    // picture, as with 418 further down.
    auto handle = HBITMAP(LONGFROMMR(WinSendMsg(picture, SM_QUERYHANDLE, nullptr, nullptr)));
    ASSERT_NE(handle, 0u);
    BITMAPINFOHEADER2 hdr{};
    // cbFix tells the query how much of the structure to fill. 16 bytes cover cbFix, cx, cy, the
    // planes and the bit count, which is enough for the size.
    hdr.cbFix = 16;
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(handle, &hdr));
    EXPECT_EQ(hdr.cx, 6u);
    EXPECT_EQ(hdr.cy, 4u);
    SWP swp{};
    WinQueryWindowPos(picture, &swp);
    EXPECT_EQ(swp.cx, 6) << "SS_AUTOSIZE";
    EXPECT_EQ(swp.cy, 4) << "SS_AUTOSIZE";
    EXPECT_EQ(pmtest::Control<StaticSnapshot>(picture)->handle, handle);
    // The drive information sets its lights with SM_SETHANDLE.
    HWND light = WinWindowFromID(info, 418);
    // Nothing is loaded for 418 by its template, so the handle read back after SM_SETHANDLE can
    // only be the one set here.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(light, SM_QUERYHANDLE, nullptr, nullptr)), 0u);
    HBITMAP on = GpiLoadBitmap(0, 0, kBitmapLight, 0, 0);
    ASSERT_NE(on, 0u);
    EXPECT_TRUE(WinSendMsg(light, SM_SETHANDLE, MPFROMLONG(on), nullptr));
    EXPECT_EQ(LONGFROMMR(WinSendMsg(light, SM_QUERYHANDLE, nullptr, nullptr)), on);
    EXPECT_EQ(pmtest::Info(light).state, "bitmap handle=" + std::to_string(on));
    WinQueryWindowPos(light, &swp);
    // The light picture is 2 wide, as the next test reads from its header, so a static that had
    // sized itself to it would no longer be 16 wide.
    EXPECT_EQ(swp.cx, 16) << "no SS_AUTOSIZE: the template's size stays";
    WinDestroyWindow(info);
    WinDestroyWindow(about);
    // The program loaded this bitmap and so deletes it, after the dialog showing it is gone, so
    // that no window is left with a deleted handle.
    GpiDeleteBitmap(on);
}

TEST_F(Statics, ABitmapStaticDeletesThePictureItLoadedAndNoneTheProgramGaveIt) {
    // The counts are compared with this starting value rather than with 0, so bitmaps that already
    // exist do not matter.
    const size_t before = pmtest::LiveBitmaps();
    for (int i = 0; i < 10; ++i) {
        HWND about = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kDlgAbout, nullptr);
        ASSERT_NE(about, 0u);
        // Opening the about box adds exactly one bitmap. Repeating this ten times names the first
        // round in which a picture stays behind.
        EXPECT_EQ(pmtest::LiveBitmaps(), before + 1) << i;
        WinDestroyWindow(about);
        EXPECT_EQ(pmtest::LiveBitmaps(), before) << "opening " << i << " left its picture behind";
    }
    // Pictures the program gave a static, in place of its own or of none,
    // stay the program's.
    HBITMAP given = GpiLoadBitmap(0, 0, kBitmapLight, 0, 0);
    ASSERT_NE(given, 0u);
    HWND about = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kDlgAbout, nullptr);
    HWND info = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kDlgInfo, nullptr);
    ASSERT_NE(about, 0u);
    ASSERT_NE(info, 0u);
    EXPECT_TRUE(WinSendMsg(WinWindowFromID(about, kIdPicture), SM_SETHANDLE, MPFROMLONG(given), nullptr));
    EXPECT_TRUE(WinSendMsg(WinWindowFromID(info, 418), SM_SETHANDLE, MPFROMLONG(given), nullptr));
    WinDestroyWindow(info);
    WinDestroyWindow(about);
    // The about box's own picture is gone, whether it went when it was replaced or when the dialog
    // was destroyed; this test accepts either.
    EXPECT_EQ(pmtest::LiveBitmaps(), before + 1);
    BITMAPINFOHEADER2 hdr{};
    hdr.cbFix = 16;
    // The count alone does not say which bitmap survived. Reading the header and then deleting the
    // handle successfully shows that it is the program's.
    EXPECT_TRUE(GpiQueryBitmapInfoHeader(given, &hdr));
    EXPECT_EQ(hdr.cx, 2u);
    EXPECT_TRUE(GpiDeleteBitmap(given));
    EXPECT_EQ(pmtest::LiveBitmaps(), before);
}

// A click anywhere on the about box closes it.
MRESULT ClosesOnClickProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1DOWN) {
        // Posted, not sent: the click is finished before the dialog begins to close. WinDefDlgProc
        // then handles WM_CLOSE, and the dialog ends with DID_CANCEL.
        WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
        return MRFROMLONG(TRUE);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(Statics, AClickOnAStaticReachesTheDialogUnderIt) {
    for (ULONG id : {kIdPicture, ULONG(462), ULONG(463)}) {
        // WinDlgBox does not return until the dialog is dismissed, so the user has to act from a
        // second thread. It is started first and waits until the dialog is visible. The id is
        // captured by value.
        std::thread user([id] {
            HWND dlg =
                pmtest::WaitForWindow([](const pmtest::WindowInfo& w) { return w.dialog && w.visible; });
            ASSERT_NE(dlg, 0u);
            EXPECT_TRUE(pmtest::ClickWindow(WinWindowFromID(dlg, id))) << id;
        });
        // DID_CANCEL can be reached here through the WM_CLOSE that the procedure posts on a click,
        // so the result shows that the click on the static arrived at the dialog.
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, ClosesOnClickProc, 0, kDlgAbout, nullptr), DID_CANCEL)
            << id;
        // The thread has to be joined before it goes out of scope, as destroying a joinable
        // std::thread ends the program.
        user.join();
    }
}

}  // namespace statics

// --- buttons ------------------------------------------------------------------------------

namespace buttons {

using pmtest::ButtonSnapshot;

// What the page heard: each WM_CONTROL with the check state its control had
// when the page handled it. The page toggles its non-automatic box 1211 on
// any notification, as the advanced page does.
struct Heard {
    ULONG id;
    USHORT code;
    ULONG checkedThen;
};
// Global because a window procedure has no access to the fixture. SetUp empties both lists for
// each test; tests that check several cases in turn also clear them between cases. Tests pump the
// queue before reading them.
std::vector<Heard> gHeard;
std::vector<ULONG> gCommands;

MRESULT PageProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CONTROL: {
            USHORT id = SHORT1FROMMP(mp1);
            // Asked from inside the handler, so the answer is the state at the moment of the
            // notification and not the one left after the page has reacted.
            ULONG checked = LONGFROMMR(WinSendDlgItemMsg(hwnd, id, BM_QUERYCHECK, nullptr, nullptr));
            gHeard.push_back({id, SHORT2FROMMP(mp1), checked});
            // Comes after the state was recorded, or checkedThen would show the toggled value.
            // BM_SETCHECK does not notify, so this does not lead back into WM_CONTROL.
            if (id == 1211) WinSendDlgItemMsg(hwnd, 1211, BM_SETCHECK, MPFROMSHORT(checked ? 0 : 1), nullptr);
            return nullptr;
        }
        case WM_COMMAND:
            // Recorded and not passed on: WinDefDlgProc would dismiss the dialog on a WM_COMMAND,
            // and the page has to stay open for the rest of the test.
            gCommands.push_back(SHORT1FROMMP(mp1));
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

class Buttons : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        gHeard.clear();
        gCommands.clear();
        page = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, PageProc, 0, kDlgPage, nullptr);
        ASSERT_NE(page, 0u);
        WinShowWindow(page, TRUE);
    }
    void TearDown() override {
        WinDestroyWindow(page);
        PmTest::TearDown();
    }
    // The optional is dereferenced unchecked, so the id has to be that of a button on the page.
    ULONG Checked(ULONG id) { return pmtest::Control<ButtonSnapshot>(WinWindowFromID(page, id))->checked; }
    std::vector<ULONG> CheckedOf(std::initializer_list<ULONG> ids) {
        std::vector<ULONG> v;
        for (ULONG id : ids) v.push_back(Checked(id));
        return v;
    }
    HWND page = 0;
};

TEST_F(Buttons, EachClickNotifiesOnceAfterAnAutomaticButtonHasChanged) {
    // The cases share one page and depend on their order. Box 1212 goes 0 to 1 to 0. Box 1211 is
    // read as 0 and set to 1 by the page, then read as 1 and set back to 0.
    struct Case {
        const char* name;
        ULONG click;
        ULONG checkedThen;  // what the page reads in its WM_CONTROL
        ULONG after;        // the clicked button's state once the page is done
    } cases[] = {
        {"automatic check box, on", 1212, 1, 1},
        {"automatic check box, off", 1212, 0, 0},
        // Not automatic: unchanged when the page hears of it; the page toggles it once.
        {"check box the page toggles", 1211, 0, 1},
        {"check box the page toggles back", 1211, 1, 0},
        {"automatic radio button", 1125, 1, 1},
        {"the same radio button again", 1125, 1, 1},
    };
    for (const Case& c : cases) {
        gHeard.clear();
        ASSERT_TRUE(pmtest::ClickId(page, c.click)) << c.name;
        // Lets anything still queued arrive, so that a second notification for the same click
        // would be counted.
        Pump();
        ASSERT_EQ(gHeard.size(), 1u) << c.name << ": one notification per click";
        EXPECT_EQ(gHeard[0].id, c.click) << c.name;
        EXPECT_EQ(gHeard[0].code, BN_CLICKED) << c.name;
        EXPECT_EQ(gHeard[0].checkedThen, c.checkedThen) << c.name;
        EXPECT_EQ(Checked(c.click), c.after) << c.name;
    }
}

TEST_F(Buttons, AnAutomaticRadioButtonChecksAloneInItsGroupOnly) {
    // State carries over from row to row. The click on 1128 leaves 1126 checked because they are
    // in different groups; the click on 1125 then clears 1126 and leaves 1128.
    struct Case {
        ULONG click;
        std::vector<ULONG> files, dirs;  // 1124-1126, 1127-1129 afterwards
    } cases[] = {
        {1124, {1, 0, 0}, {0, 0, 0}},
        {1126, {0, 0, 1}, {0, 0, 0}},
        {1128, {0, 0, 1}, {0, 1, 0}},
        {1125, {0, 1, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(pmtest::ClickId(page, c.click)) << c.click;
        EXPECT_EQ(CheckedOf({1124, 1125, 1126}), c.files) << c.click;
        EXPECT_EQ(CheckedOf({1127, 1128, 1129}), c.dirs) << c.click;
    }
    Pump();
    // Four clicks, four notifications: a radio button that is cleared because another in its group
    // was clicked does not notify.
    EXPECT_EQ(gHeard.size(), 4u);
}

TEST_F(Buttons, SettingTheCheckTellsNobodyAlsoWhenPosted) {
    WinSendDlgItemMsg(page, 1212, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    // Box 1211 would also give a notification away by its state: PageProc would toggle it back and
    // the check below would find 0.
    WinPostMsg(WinWindowFromID(page, 1211), BM_SETCHECK, MPFROMSHORT(1), nullptr);
    WinPostMsg(WinWindowFromID(page, 1126), BM_SETCHECK, MPFROMSHORT(1), nullptr);
    // As a page loads its settings from another thread's post.
    std::thread([&] {
        WinPostMsg(WinWindowFromID(page, 1129), BM_SETCHECK, MPFROMSHORT(1), nullptr);
    }).join();
    // The sent message has been handled already; the three posted ones take effect here. The
    // thread was joined first, so its message is in the queue by now.
    Pump();
    EXPECT_EQ(CheckedOf({1212, 1211, 1126, 1129}), (std::vector<ULONG>{1, 1, 1, 1}));
    EXPECT_TRUE(gHeard.empty()) << "BM_SETCHECK notified " << gHeard.size() << " times";
    EXPECT_EQ(LONGFROMMR(WinSendDlgItemMsg(page, 1126, BM_QUERYCHECK, nullptr, nullptr)), 1u);
}

TEST_F(Buttons, TheFirstCheckedButtonOfAGroupIsFoundFromAnyOfItsButtons) {
    auto index = [&](ULONG id) {
        // The result comes back as an unsigned number; the cast to LONG makes "none checked"
        // compare equal to -1. Other results count from 0 within the group, so 1126 is 2.
        return LONG(LONGFROMMR(WinSendDlgItemMsg(page, id, BM_QUERYCHECKINDEX, nullptr, nullptr)));
    };
    EXPECT_EQ(index(1124), -1) << "none checked";
    WinSendDlgItemMsg(page, 1126, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    for (ULONG id : {1124, 1125, 1126}) EXPECT_EQ(index(id), 2) << id;
    EXPECT_EQ(index(1127), -1) << "the other group";
    ASSERT_TRUE(pmtest::ClickId(page, 1127));
    EXPECT_EQ(index(1129), 0);
    // Set by program, two may be checked: the first one counts.
    WinSendDlgItemMsg(page, 1125, BM_SETCHECK, MPFROMSHORT(1), nullptr);
    // Now 1125 and 1126 are both checked, as BM_SETCHECK does not clear the others in the group.
    // The lower position, 1, is reported.
    EXPECT_EQ(index(1124), 1);
}

TEST_F(Buttons, PushButtonsCommandTheirOwnerAndTheSpaceBarPressesButtons) {
    ASSERT_TRUE(pmtest::ClickId(page, 501));
    ASSERT_TRUE(pmtest::PressKey(WinWindowFromID(page, 514), VK_SPACE));
    ASSERT_TRUE(pmtest::PressChar(WinWindowFromID(page, 1212), ' '));
    Pump();
    EXPECT_EQ(gCommands, (std::vector<ULONG>{501, 514}));
    // The two push buttons sent WM_COMMAND and no WM_CONTROL, which leaves the check box as the
    // one entry.
    ASSERT_EQ(gHeard.size(), 1u);
    EXPECT_EQ(gHeard[0].id, 1212u);
    EXPECT_EQ(Checked(1212), 1u);
    // A disabled button takes nothing.
    WinEnableWindow(WinWindowFromID(page, 501), FALSE);
    EXPECT_FALSE(pmtest::ClickId(page, 501));
    EXPECT_FALSE(pmtest::PressKey(WinWindowFromID(page, 501), VK_SPACE));
}

TEST_F(Buttons, EnterAnywhereInADialogPressesItsEnabledDefaultPushButton) {
    // The fixture's page comes from the same template as the dialog run below, so the wait by
    // title could find it instead. Setting page to 0 keeps TearDown from using a destroyed handle.
    WinDestroyWindow(page);
    page = 0;
    struct Case {
        const char* name;
        ULONG keyIn;          // the control the key is pressed in (0: the dialog)
        bool defaultEnabled;  // 514
        ULONG result;
    } cases[] = {
        {"in the dialog", 0, true, 514},
        {"in an entry field", 910, true, 514},
        {"in a check box", 1212, true, 514},
        {"with the default button disabled", 910, false, DID_OK},
    };
    for (const Case& c : cases) {
        // Captures the case by reference, which holds because the thread is joined within the same
        // iteration.
        std::thread user([&] {
            HWND dlg = pmtest::WaitForWindow([](const pmtest::WindowInfo& w) {
                return w.dialog && w.visible && w.text == "Settings page";
            });
            ASSERT_NE(dlg, 0u) << c.name;
            // Done before the key is pressed, while the dialog is already running, so Enter meets
            // a disabled default button.
            if (!c.defaultEnabled) WinEnableWindow(WinWindowFromID(dlg, 514), FALSE);
            EXPECT_TRUE(pmtest::PressKey(c.keyIn ? WinWindowFromID(dlg, c.keyIn) : dlg, VK_ENTER)) << c.name;
        });
        // The result is the id of the command that ended the dialog: 514 when the default button
        // was pressed, DID_OK when it was disabled and the dialog procedure answered Enter itself.
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kDlgPage, nullptr), c.result)
            << c.name;
        user.join();
    }
}

TEST_F(Buttons, ALetterThatReachesTheDialogPressesTheButtonWhoseMnemonicItIs) {
    struct Case {
        const char* name;
        ULONG keyIn;  // a button: it passes letters on to the dialog
        char ch;
        std::vector<ULONG> commands;
        std::vector<ULONG> notified;
    } cases[] = {
        {"t: ~Test", 514, 't', {501}, {}},
        {"upper case F: ~Find", 501, 'F', {514}, {}},
        {"u: the check box ~Use de-jittering", 501, 'u', {}, {1212}},
        {"q: no control's", 501, 'q', {}, {}},
    };
    for (const Case& c : cases) {
        gCommands.clear();
        gHeard.clear();
        // Read before the key, as the last check compares with it. Each case starts from wherever
        // the previous one left the focus.
        HWND focus = WinQueryFocus(HWND_DESKTOP);
        // The driver reports success for 'q' as well, so its result does not say whether a
        // mnemonic matched; that is read from the two lists.
        ASSERT_TRUE(pmtest::PressChar(WinWindowFromID(page, c.keyIn), c.ch)) << c.name;
        Pump();
        EXPECT_EQ(gCommands, c.commands) << c.name;
        std::vector<ULONG> notified;
        for (const Heard& h : gHeard) notified.push_back(h.id);
        EXPECT_EQ(notified, c.notified) << c.name;
        // A check box pressed so takes the focus; a push button leaves it.
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), c.notified.empty() ? focus : WinWindowFromID(page, 1212))
            << c.name;
    }
    EXPECT_EQ(Checked(1212), 1u);
    // A disabled button's mnemonic presses nothing.
    WinEnableWindow(WinWindowFromID(page, 501), FALSE);
    gCommands.clear();
    // Sent through 514 because 501, the button with this mnemonic, is now disabled and would take
    // no key itself.
    ASSERT_TRUE(pmtest::PressChar(WinWindowFromID(page, 514), 't'));
    Pump();
    EXPECT_TRUE(gCommands.empty());
}

TEST_F(Buttons, ALabelsMnemonicGivesTheFocusToTheNextControlThatTakesInput) {
    HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, PageProc, 0, kDlgLabels, nullptr);
    ASSERT_NE(dlg, 0u);
    WinShowWindow(dlg, TRUE);
    HWND ok = WinWindowFromID(dlg, DID_OK);
    struct Case {
        const char* name;
        char ch;
        ULONG focus;  // 0: where it was
    } cases[] = {
        {"~Username: past a static to its field", 'U', 1602},
        {"the group box ~Network: past a static to the field", 'n', 1605},
        {"~Hostname: without DT_MNEMONIC is no mnemonic", 'h', 0},
    };
    for (const Case& c : cases) {
        // Put back before each case. Otherwise the third, which expects no move, would start from
        // the field the second case went to.
        WinSetFocus(HWND_DESKTOP, ok);
        ASSERT_TRUE(pmtest::PressChar(ok, c.ch)) << c.name;
        Pump();
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), c.focus ? WinWindowFromID(dlg, c.focus) : ok) << c.name;
    }
    // A field that takes no input now is passed over.
    WinEnableWindow(WinWindowFromID(dlg, 1602), FALSE);
    WinSetFocus(HWND_DESKTOP, ok);
    ASSERT_TRUE(pmtest::PressChar(ok, 'u'));
    Pump();
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), WinWindowFromID(dlg, 1605));
    // PageProc serves this dialog too, so a push button pressed by one of these letters would have
    // left its id here.
    EXPECT_TRUE(gCommands.empty());
    WinDestroyWindow(dlg);
}

}  // namespace buttons

// --- entry fields --------------------------------------------------------------------------

namespace fields {

using pmtest::EntryFieldSnapshot;

class Fields : public RecordedOwner {
  protected:
    HWND Field(ULONG style, LONG cx = 80) {
        return WinCreateWindow(owner, WC_ENTRYFIELD, "", WS_VISIBLE | style, 0, 0, cx, 16, owner, HWND_TOP,
                               910, nullptr, nullptr);
    }
    // EN_CHANGE notices the owner got since the last call.
    size_t Changes() {
        // Counts the EN_CHANGE notices in the owner's whole record and subtracts the count from
        // the last call. The control's id is not looked at, so notices of all fields made in a
        // test are added together.
        Pump();
        size_t n = 0;
        for (const Received& r : ReceivedBy(owner))
            n += r.msg == WM_CONTROL && SHORT2FROMMP(MPFROMLONG(r.mp1)) == EN_CHANGE;
        size_t fresh = n - counted;
        counted = n;
        return fresh;
    }
    // Dereferenced unchecked: the window has to be an entry field that still exists.
    EntryFieldSnapshot State(HWND field) { return *pmtest::Control<EntryFieldSnapshot>(field); }
    size_t counted = 0;
};

TEST_F(Fields, AReadOnlyFieldRefusesTheUserButTakesTheProgramsText) {
    HWND field = Field(ES_READONLY);
    ASSERT_NE(field, 0u);
    EXPECT_TRUE(State(field).readOnly);
    // The driver's two ways of typing differ here: Type reports false for a read-only field, while
    // a single key counts as taken although the text stays empty.
    EXPECT_FALSE(pmtest::Type(field, "typed"));
    EXPECT_TRUE(pmtest::PressChar(field, 'x')) << "the key is taken, and does nothing";
    EXPECT_TRUE(pmtest::PressKey(field, VK_BACKSPACE));
    EXPECT_EQ(pmtest::Text(field), "");
    EXPECT_TRUE(WinSetWindowText(field, "C:\\RIP"));
    EXPECT_EQ(pmtest::Text(field), "C:\\RIP");
    EXPECT_TRUE(WinSendMsg(field, EM_QUERYREADONLY, nullptr, nullptr));
    EXPECT_TRUE(WinSendMsg(field, EM_SETREADONLY, MPFROMSHORT(FALSE), nullptr));
    EXPECT_TRUE(pmtest::Type(field, "typed"));
    // Type replaces the text that is there, so nothing of the path set by the program remains.
    EXPECT_EQ(pmtest::Text(field), "typed");
}

TEST_F(Fields, KeysTypedOneByOneStopAtTheLimitAndEditAtTheCursor) {
    HWND field = Field(0);
    // The 40 keys are a to z and then a to n. The driver reports each as taken, including the 8
    // beyond the limit, which change nothing and send no EN_CHANGE.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(pmtest::PressChar(field, char('a' + i % 26)));
    EXPECT_EQ(pmtest::Text(field).size(), 32u) << "the default limit";
    EXPECT_EQ(Changes(), 32u) << "one EN_CHANGE per character taken";
    // Selects positions 2 up to, but not including, 30. The 32 characters end in e and f at 30 and
    // 31, so replacing the selection with Z leaves "abZef".
    WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(2, 30), nullptr);
    ASSERT_TRUE(pmtest::PressChar(field, 'Z'));
    EXPECT_EQ(pmtest::Text(field), "abZef");
    // The cursor stands after the Z at 3. The first Backspace removes Z, the second b, which
    // leaves "aef" with the cursor at 1.
    ASSERT_TRUE(pmtest::PressKey(field, VK_BACKSPACE));
    ASSERT_TRUE(pmtest::PressKey(field, VK_BACKSPACE));
    EXPECT_EQ(pmtest::Text(field), "aef");
    MRESULT sel = WinSendMsg(field, EM_QUERYSEL, nullptr, nullptr);
    EXPECT_EQ(SHORT1FROMMR(sel), 1u);
    EXPECT_EQ(SHORT2FROMMR(sel), 1u);
    // Enter and Escape are the dialog's: the field passes them on.
    EXPECT_TRUE(pmtest::PressKey(field, VK_ENTER));
    EXPECT_EQ(pmtest::Text(field), "aef");
}

TEST_F(Fields, TheSelectionStaysWithinTheText) {
    HWND field = Field(0);
    WinSetWindowText(field, "%a - %t");
    // The text is 7 characters long. Ends beyond it are cut to 7, so 9,9 becomes an empty
    // selection at the end, and a reversed pair such as 5,2 is put in order.
    struct Case {
        USHORT first, last;
        USHORT wantFirst, wantLast;
    } cases[] = {{0, 7, 0, 7}, {0, 999, 0, 7}, {5, 2, 2, 5}, {9, 9, 7, 7}};
    for (const Case& c : cases) {
        EXPECT_TRUE(WinSendMsg(field, EM_SETSEL, MPFROM2SHORT(c.first, c.last), nullptr));
        MRESULT sel = WinSendMsg(field, EM_QUERYSEL, nullptr, nullptr);
        EXPECT_EQ(SHORT1FROMMR(sel), c.wantFirst) << c.first << "," << c.last;
        EXPECT_EQ(SHORT2FROMMR(sel), c.wantLast) << c.first << "," << c.last;
    }
    // Typing replaces the whole text and leaves the cursor at its end.
    ASSERT_TRUE(pmtest::Type(field, "%a"));
    EXPECT_EQ(State(field).selFirst, 2u);
    EXPECT_EQ(State(field).selLast, 2u);
}

TEST_F(Fields, AnAutoscrollFieldKeepsTheCursorInView) {
    // 30 characters stay below the default limit of 32, so the whole text fits in the field though
    // not in its width. With the cursor at 30 and 10 characters in view, the first one shown is
    // 20.
    const std::string typed(30, 'x');  // the 80-pixel fields show 10 characters
    struct Case {
        const char* name;
        ULONG style;
        bool typedByUser;
        USHORT firstShown;
    } cases[] = {
        {"autoscroll, typed", ES_AUTOSCROLL, true, 20},
        {"autoscroll, set by the program", ES_AUTOSCROLL, false, 0},
        {"no autoscroll, typed", 0, true, 0},
    };
    for (const Case& c : cases) {
        HWND field = Field(c.style);
        if (c.typedByUser)
            ASSERT_TRUE(pmtest::Type(field, typed)) << c.name;
        else
            WinSetWindowText(field, typed.c_str());
        EXPECT_EQ(pmtest::Text(field), typed) << c.name << ": the limit, not the width, bounds the text";
        EXPECT_EQ(State(field).firstShown, c.firstShown) << c.name;
        WinDestroyWindow(field);
    }
}

TEST_F(Fields, ChangedTellsOfChangesSinceItWasLastAsked) {
    HWND field = Field(0);
    // Asking also resets the flag, which is why the step "asked again" expects false with nothing
    // done in between.
    auto queryChanged = [&] { return WinSendMsg(field, EM_QUERYCHANGED, nullptr, nullptr) != nullptr; };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool changed;
        size_t notices;  // EN_CHANGE to the owner
    } steps[] = {
        {"nothing yet", [] {}, false, 0},
        {"typed", [&] { pmtest::Type(field, "Sample"); }, true, 1},
        {"asked again", [] {}, false, 0},
        {"the same text set", [&] { WinSetWindowText(field, "Sample"); }, false, 0},
        {"another text set", [&] { WinSetWindowText(field, "Sample username"); }, true, 1},
        {"set from another thread", [&] { std::thread([&] { WinSetWindowText(field, "x"); }).join(); }, true,
         1},
        {"a lower limit cuts it", [&] { WinSendMsg(field, EM_SETTEXTLIMIT, MPFROMSHORT(0), nullptr); }, true,
         1},
    };
    for (const Step& s : steps) {
        s.act();
        // Asked before Changes pumps the queue, so a step's change has to be complete when its act
        // returns. Steps build on each other: the last cuts the "x" set before it down to nothing,
        // which counts as a change and sends one notice.
        EXPECT_EQ(queryChanged(), s.changed) << s.name;
        EXPECT_EQ(Changes(), s.notices) << s.name;
    }
    EXPECT_EQ(pmtest::Text(field), "");
}

}  // namespace fields
