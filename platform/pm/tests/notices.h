// What the tests of the list, combo, multi-line and spin controls share: an
// owner window that records each WM_CONTROL, WM_CHAR and mouse click it
// gets, with what it read of the notifying control at that moment, and a
// fixture that makes controls owned by it.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "fixture.h"
#include "pm/testing/pmtest.h"

namespace notices {

struct Notice {
    ULONG msg = 0;  // WM_CONTROL, WM_CHAR, WM_BUTTON1DOWN or WM_BUTTON1UP
    USHORT id = 0;  // WM_CONTROL: the control and its code; a click: its point
    USHORT code = 0;
    HWND from = 0;     // mp2 of WM_CONTROL
    std::string seen;  // what the probe read of the control when the owner handled it
};

inline std::mutex gMu;
inline std::vector<Notice> gNotices;
// What the owner reads of the notifying control (mp2) when it handles a
// notification, as a program would.
inline std::function<std::string(HWND)> gProbe;

inline MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_BUTTON1DOWN || msg == WM_BUTTON1UP) {
        // A click that came through a control: id and code hold the point.
        std::lock_guard lk(gMu);
        gNotices.push_back({msg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), 0, {}});
        return nullptr;
    }
    if (msg == WM_CONTROL || msg == WM_CHAR) {
        Notice n{msg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), msg == WM_CONTROL ? HWNDFROMMP(mp2) : 0, {}};
        if (msg == WM_CHAR) n.code = SHORT2FROMMP(mp2);  // the virtual key
        if (msg == WM_CONTROL && gProbe) n.seen = gProbe(n.from);
        std::lock_guard lk(gMu);
        gNotices.push_back(n);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

inline constexpr char kOwnerClass[] = "NoticeOwner";

inline LONG Send(HWND h, ULONG msg, MPARAM mp1 = nullptr, MPARAM mp2 = nullptr) {
    return LONG(LONGFROMMR(WinSendMsg(h, msg, mp1, mp2)));
}
// An item index as the list messages take it.
inline MPARAM Index(LONG i) {
    return MPFROMSHORT(USHORT(SHORT(i)));
}

class ControlTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        {
            std::lock_guard lk(gMu);
            gNotices.clear();
        }
        gProbe = nullptr;
        ASSERT_TRUE(WinRegisterClass(hab, kOwnerClass, OwnerProc, 0, 0));
        owner = WinCreateWindow(HWND_DESKTOP, kOwnerClass, "owner", WS_VISIBLE, 0, 0, 400, 300, 0, HWND_TOP,
                                1, nullptr, nullptr);
        ASSERT_NE(owner, 0u);
    }
    void TearDown() override {
        WinDestroyWindow(owner);
        gProbe = nullptr;
        PmTest::TearDown();
    }
    HWND Make(PCSZ cls, PCSZ text, ULONG style, ULONG id, LONG cx = 100, LONG cy = 48) {
        HWND h = WinCreateWindow(owner, cls, text, WS_VISIBLE | style, 10, 10, cx, cy, owner, HWND_TOP, id,
                                 nullptr, nullptr);
        EXPECT_NE(h, 0u);
        return h;
    }
    // What came so far without dispatching anything (sent, not posted),
    // and takes it.
    std::vector<Notice> Sent() {
        std::lock_guard lk(gMu);
        std::vector<Notice> v;
        v.swap(gNotices);
        return v;
    }
    // Dispatches what is queued and takes all that came.
    std::vector<Notice> Heard() {
        Pump();
        return Sent();
    }
    static std::vector<USHORT> Codes(const std::vector<Notice>& v) {
        std::vector<USHORT> c;
        for (const Notice& n : v)
            if (n.msg == WM_CONTROL) c.push_back(n.code);
        return c;
    }
    static std::vector<std::string> Seen(const std::vector<Notice>& v) {
        std::vector<std::string> s;
        for (const Notice& n : v)
            if (n.msg == WM_CONTROL) s.push_back(n.seen);
        return s;
    }
    HWND owner = 0;
};

}  // namespace notices
