// The standard controls through the test driver: what the user does to
// them, what they tell their owner, and the typed copy of their state.
#include <string>
#include <thread>

#include "fixture.h"
#include "pm/testing/pmtest.h"

namespace {

class Controls : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        owner = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "owner", WS_VISIBLE, 0, 0, 400, 300, 0, HWND_TOP, 1,
                                nullptr, nullptr);
        ASSERT_NE(owner, 0u);
    }
    void TearDown() override {
        WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    HWND Make(PCSZ cls, PCSZ text, ULONG style, ULONG id, LONG x = 10, LONG y = 10, LONG cx = 100, LONG cy = 20) {
        return WinCreateWindow(owner, cls, text, WS_VISIBLE | style, x, y, cx, cy, owner, HWND_BOTTOM, id, nullptr,
                               nullptr);
    }
    // Dispatches what is queued and gives what the owner heard since the last call.
    std::vector<Received> Heard() {
        QMSG q;
        while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
        std::vector<Received> all = ReceivedBy(owner);
        std::vector<Received> fresh(all.begin() + long(seen), all.end());
        seen = all.size();
        return fresh;
    }
    std::vector<std::pair<ULONG, ULONG>> Notices() {
        std::vector<std::pair<ULONG, ULONG>> v;
        for (const Received& r : Heard())
            if (r.msg == WM_CONTROL || r.msg == WM_COMMAND || r.msg == WM_BUTTON1DOWN || r.msg == WM_CHAR)
                v.push_back({r.msg, r.mp1});
        return v;
    }
    HWND owner = 0;
    size_t seen = 0;
};

using Notice = std::pair<ULONG, ULONG>;
constexpr ULONG Code(ULONG id, USHORT code) {
    return id | (ULONG(code) << 16);
}

TEST_F(Controls, EachActionReachesAControlThroughItsStateOrTheWindowAsAMessage) {
    HWND field = Make(WC_ENTRYFIELD, "", 0, 910);
    HWND button = Make(WC_BUTTON, "~Test", BS_PUSHBUTTON, 501);
    HWND label = Make(WC_STATIC, "CD-ROM:", SS_TEXT, 430, 50, 60, 80, 10);
    Heard();
    struct Case {
        const char* name;
        std::function<bool()> act;
        bool taken;
        std::vector<Notice> heard;
    } cases[] = {
        {"typing into a field", [&] { return pmtest::Type(field, "Sample"); }, true, {{WM_CONTROL, Code(910, EN_CHANGE)}}},
        {"typing into a button", [&] { return pmtest::Type(button, "x"); }, false, {}},
        {"typing into a static", [&] { return pmtest::Type(label, "x"); }, false, {}},
        {"a click on a push button", [&] { return pmtest::Click(button); }, true, {{WM_COMMAND, 501}}},
        // Through the static to the window below, at the point in its coordinates.
        {"a click on a static", [&] { return pmtest::ClickAt(label, 5, 2); }, true,
         {{WM_BUTTON1DOWN, 55 | (62u << 16)}}},
        {"a key in a window that takes none", [&] { return pmtest::PressChar(owner, 'a'); }, true,
         {{WM_CHAR, KC_CHAR | (1u << 16)}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.act(), c.taken) << c.name;
        EXPECT_EQ(Notices(), c.heard) << c.name;
    }
    EXPECT_EQ(pmtest::Text(field), "Sample");
}

TEST_F(Controls, TheTypedCopyOfEachControlIsWhatTheTreeShows) {
    HWND field = Make(WC_ENTRYFIELD, "", 0, 910);
    HWND box = Make(WC_BUTTON, "~Mini", BS_AUTOCHECKBOX, 511);
    HWND label = Make(WC_STATIC, "Sector:", SS_TEXT | DT_RIGHT, 430);
    ASSERT_TRUE(pmtest::Type(field, "abc"));
    ASSERT_TRUE(pmtest::Click(box));
    std::optional<pmtest::EntryFieldSnapshot> f = pmtest::Control<pmtest::EntryFieldSnapshot>(field);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->limit, 32u);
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
    EXPECT_FALSE(pmtest::Control<pmtest::ButtonSnapshot>(owner)) << "a window of the program's class has no control state";
    std::string tree = pmtest::Tree(owner);
    EXPECT_NE(tree.find("#6 id=910 \"abc\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("limit=32 changed"), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"~Mini\" style=0x80000002 pos=10,10,100x20 visible enabled checked=1"), std::string::npos)
        << tree;
    EXPECT_NE(tree.find("\"Sector:\" style=0x80000201 pos=10,10,100x20 visible enabled text right"),
              std::string::npos)
        << tree;
}

}  // namespace
