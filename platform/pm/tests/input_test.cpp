// The user's input as a thread's queue hands it out: after every posted
// message, and routed when it is taken, so that what a posted message did
// meanwhile (a modal dialog or message box that disables the window) holds
// for it.
#include <atomic>
#include <functional>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "os2/pmstdctl.h"
#include "pm/pminput.h"
#include "pm/testing/pmtest.h"

namespace {

using os2::pm::input::Event;

constexpr ULONG kOpenDialog = WM_USER + 10;  // the main window runs dialog kDlgClose
constexpr ULONG kOpenBox = WM_USER + 11;     // the dialog runs a message box
constexpr ULONG kHold = WM_USER + 12;        // the dialog's thread stays busy until let go
constexpr ULONG kIdGo = 501;

std::binary_semaphore gHolding{0};
std::binary_semaphore gLetGo{0};

std::mutex gMu;
std::vector<std::string> gLog;  // what the main window and the dialog handled, in order

void Log(const std::string& s) {
    std::lock_guard lk(gMu);
    gLog.push_back(s);
}

std::vector<std::string> Logged() {
    std::lock_guard lk(gMu);
    return gLog;
}

void Journal(const char* who, ULONG msg, MPARAM mp1, MPARAM mp2) {
    std::string w = who;
    if (msg == WM_USER) Log(w + " user " + std::to_string(LONGFROMMP(mp1)));
    if (msg == WM_COMMAND) Log(w + " command " + std::to_string(SHORT1FROMMP(mp1)));
    if (msg == WM_BUTTON1DOWN) Log(w + " button1down");
    if (msg == WM_CHAR && !(SHORT1FROMMP(mp1) & KC_KEYUP)) {
        if (SHORT1FROMMP(mp1) & KC_VIRTUALKEY)
            Log(w + " key " + std::to_string(SHORT2FROMMP(mp2)));
        else
            Log(w + " char " + std::string(1, char(SHORT1FROMMP(mp2))));
    }
}

MRESULT DialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Journal("dialog", msg, mp1, mp2);
    if (msg == kHold) {
        gHolding.release();
        gLetGo.acquire();
        return nullptr;
    }
    if (msg == kOpenBox) {
        WinMessageBox(HWND_DESKTOP, hwnd, "Busy", "Box", 0, MB_OK);
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT MainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Journal("main", msg, mp1, mp2);
    if (msg == kOpenDialog) {
        WinDlgBox(HWND_DESKTOP, hwnd, DialogProc, 0, kDlgClose, nullptr);
        return nullptr;
    }
    if (msg == WM_COMMAND) return nullptr;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class Input : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WinRegisterClass(hab, "InputTestMain", MainProc, 0, 0));
        main = WinCreateWindow(HWND_DESKTOP, "InputTestMain", "main", WS_VISIBLE, 0, 0, 300, 200, 0, HWND_TOP,
                               1, nullptr, nullptr);
        ASSERT_NE(main, 0u);
        button = WinCreateWindow(main, WC_BUTTON, "Go", WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 60, 20, main,
                                 HWND_TOP, kIdGo, nullptr, nullptr);
        ASSERT_NE(button, 0u);
        std::lock_guard lk(gMu);
        gLog.clear();
    }
    void TearDown() override {
        WinDestroyWindow(main);
        PmTest::TearDown();
    }
    // The action queued from another thread, as a display queues it: that
    // thread never waits for this one.
    static Event FromDisplay(const std::function<Event()>& act) {
        Event e;
        std::thread([&] { e = act(); }).join();
        return e;
    }
    static HWND WaitForDialog() {
        return pmtest::WaitForWindow(
            [](const pmtest::WindowInfo& w) { return w.dialog && !w.messageBox && w.reachable; });
    }
    HWND main = 0;
    HWND button = 0;
};

struct QueuedCase {
    const char* name;
    std::function<Event(HWND main, HWND button)> act;
    std::string heard;  // what the action makes the main window hear
};

TEST_F(Input, PostedMessagesAreHandledBeforeInputQueuedEarlier) {
    const QueuedCase cases[] = {
        {"a click on a push button", [](HWND, HWND b) { return os2::pm::input::Click(b); },
         "main command 501"},
        {"a click on a window", [](HWND m, HWND) { return os2::pm::input::ClickAt(m, 200, 100); },
         "main button1down"},
        {"a key in a window", [](HWND m, HWND) { return os2::pm::input::Key(m, VK_TAB); },
         "main key " + std::to_string(VK_TAB)},
    };
    for (const QueuedCase& c : cases) {
        {
            std::lock_guard lk(gMu);
            gLog.clear();
        }
        Event e = FromDisplay([&] { return c.act(main, button); });
        ASSERT_TRUE(e) << c.name;
        WinPostMsg(main, WM_USER, MPFROMLONG(1), nullptr);
        WinPostMsg(main, WM_USER, MPFROMLONG(2), nullptr);
        // A loop that asks for certain messages only takes no input.
        QMSG q;
        ASSERT_TRUE(WinPeekMsg(hab, &q, 0, WM_USER, WM_USER, PM_REMOVE)) << c.name;
        WinDispatchMsg(hab, &q);
        EXPECT_FALSE(e.Outcome().has_value()) << c.name << ": taken by a filtered look at the queue";
        Pump();
        EXPECT_EQ(Logged(), (std::vector<std::string>{"main user 1", "main user 2", c.heard})) << c.name;
        EXPECT_EQ(e.Outcome(), std::optional<bool>(true)) << c.name;
    }
}

TEST_F(Input, AClickQueuedBeforeAModalDialogDisablesItsWindowGoesNowhere) {
    // The dialog opens from a message posted before the click: the click is
    // taken in the dialog's loop, where the main window is disabled.
    WinPostMsg(main, kOpenDialog, nullptr, nullptr);
    Event early = FromDisplay([&] { return os2::pm::input::Click(button); });
    ASSERT_TRUE(early);
    std::thread user([&] {
        ASSERT_TRUE(pmtest::WaitUntil([&] { return early.Outcome().has_value(); }));
        HWND dlg = WaitForDialog();
        ASSERT_NE(dlg, 0u) << pmtest::Tree();
        EXPECT_TRUE(pmtest::ClickId(dlg, DID_CANCEL));
    });
    Pump();
    user.join();
    EXPECT_EQ(early.Outcome(), std::optional<bool>(false));
    const std::string cancel = "dialog command " + std::to_string(DID_CANCEL);
    EXPECT_EQ(Logged(), std::vector<std::string>{cancel}) << "the click reached the disabled window";
    // With the dialog gone the window takes clicks again.
    Event late = FromDisplay([&] { return os2::pm::input::Click(button); });
    Pump();
    EXPECT_EQ(late.Outcome(), std::optional<bool>(true));
    EXPECT_EQ(Logged(), (std::vector<std::string>{cancel, "main command 501"}));
}

TEST_F(Input, InsideADialogAKeyQueuedBeforeAMessageBoxOpensGoesNowhereAndTheNextIsTaken) {
    std::thread user([&] {
        HWND dlg = WaitForDialog();
        ASSERT_NE(dlg, 0u) << pmtest::Tree();
        // Both wait while the dialog's thread is busy. Posted first, the box
        // opens before the key is taken: the key meets the dialog disabled
        // by it, in the box's loop inside the dialog's.
        WinPostMsg(dlg, kHold, nullptr, nullptr);
        gHolding.acquire();
        WinPostMsg(dlg, kOpenBox, nullptr, nullptr);
        Event early = os2::pm::input::Key(dlg, 0, 'a');
        gLetGo.release();
        ASSERT_TRUE(early);
        HWND box = pmtest::WaitForMessageBox("Box");
        ASSERT_NE(box, 0u) << pmtest::Tree();
        ASSERT_TRUE(pmtest::WaitUntil([&] { return early.Outcome().has_value(); }));
        EXPECT_EQ(early.Outcome(), std::optional<bool>(false));
        EXPECT_TRUE(pmtest::AnswerMessageBox(box, MBID_OK));
        ASSERT_TRUE(pmtest::WaitForGone(box));
        EXPECT_TRUE(pmtest::PressChar(dlg, 'b'));
        EXPECT_TRUE(pmtest::ClickId(dlg, DID_CANCEL));
    });
    WinPostMsg(main, kOpenDialog, nullptr, nullptr);
    Pump();
    user.join();
    EXPECT_EQ(Logged(),
              (std::vector<std::string>{"dialog char b", "dialog command " + std::to_string(DID_CANCEL)}));
}

TEST_F(Input, AnActionNotTakenWithinItsBoundIsWithdrawnAndNeverActs) {
    // This thread takes nothing while the other waits.
    bool taken = true;
    Event e;
    std::thread([&] {
        e = os2::pm::input::Click(button);
        taken = e.Wait(std::chrono::milliseconds(50));
    }).join();
    EXPECT_FALSE(taken);
    Pump();
    EXPECT_EQ(e.Outcome(), std::optional<bool>(false));
    EXPECT_EQ(Logged(), std::vector<std::string>{});
}

TEST_F(Input, AWindowThatGoesTakesItsQueuedInputWithIt) {
    Event e = FromDisplay([&] { return os2::pm::input::Click(button); });
    ASSERT_TRUE(e);
    EXPECT_FALSE(e.Outcome().has_value());
    WinDestroyWindow(button);
    EXPECT_EQ(e.Outcome(), std::optional<bool>(false)) << "settled without the queue being looked at";
    EXPECT_FALSE(FromDisplay([&] { return os2::pm::input::Click(button); }))
        << "nothing queued for no window";
}

}  // namespace
