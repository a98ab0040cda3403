// The ways a dialog ends, its owner while it runs, and posts that arrive
// after it has gone.
#include <atomic>
#include <string>
#include <thread>

#include "fixture.h"
#include "os2/dosproc.h"
#include "os2/runtime.h"
#include "pm/testing/pmtest.h"

namespace {

// What the dialog procedures below count during one run. The test resets it before each dialog and
// reads it once WinDlgBox has returned.
struct CloseCounts {
    int close = 0;
    int cancelCommands = 0;
};
CloseCounts gCounts;

// Like the writing dialog: a command posts WM_CLOSE, WM_CLOSE cleans up and
// leaves the rest to the default procedure.
MRESULT PostsCloseOnCommandProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        if (SHORT1FROMMP(mp1) == DID_CANCEL) ++gCounts.cancelCommands;
        // Posted, so the command returns first. The WM_CLOSE then reaches the default procedure,
        // which sends Cancel once more, and that one is counted too.
        WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
        return nullptr;
    }
    if (msg == WM_CLOSE) ++gCounts.close;
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Leaves everything to the default procedure.
MRESULT DefaultProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // Counts and passes on. A Cancel command ends the dialog in the default procedure without a
    // WM_CLOSE, so a click on Cancel gives 0 closes and 1 cancel.
    if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == DID_CANCEL) ++gCounts.cancelCommands;
    if (msg == WM_CLOSE) ++gCounts.close;
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Ends itself with its own result.
MRESULT DismissesProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        ++gCounts.cancelCommands;
        // 77 differs from DID_CANCEL, so the test can tell that the dialog's own result was kept.
        WinDismissDlg(hwnd, 77);
        return nullptr;
    }
    if (msg == WM_CLOSE) ++gCounts.close;
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// SystemClose starts from WM_CLOSE, while the other two start from the Cancel command. The counts
// expected differ because of that.
enum class Act { SystemClose, ClickCancel, Escape };

struct CloseCase {
    const char* name;
    PFNWP proc;
    Act act;
    ULONG result;
    // Expected numbers of WM_CLOSE and of Cancel commands. Clicking Cancel in the dialog that
    // posts a close gives 1 and 2: the click, the posted close, then the Cancel the default
    // procedure sends for it.
    int closes;
    int cancels;
};

// GoogleTest finds this by argument type and prints the case's name when a test fails, instead of
// its raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class DialogClose : public PmTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(DialogClose, EndsOnceWithTheExpectedResult) {
    const CloseCase& c = GetParam();
    gCounts = {};
    HWND owner = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "owner", WS_VISIBLE, 0, 0, 50, 50, 0, HWND_TOP,
                                 1, nullptr, nullptr);
    // A plain bool is enough: the user thread writes it and the test reads it only after the join.
    bool ownerWasDisabled = false;
    std::thread user([&] {
        HWND dlg = pmtest::WaitForWindow([](const pmtest::WindowInfo& w) { return w.dialog && w.visible; });
        ASSERT_NE(dlg, 0u);
        // Read before the action, because the owner is enabled again once the dialog ends.
        ownerWasDisabled = !WinIsWindowEnabled(owner);
        switch (c.act) {
            case Act::SystemClose:
                EXPECT_TRUE(pmtest::Close(dlg));
                break;
            case Act::ClickCancel:
                EXPECT_TRUE(pmtest::ClickId(dlg, DID_CANCEL));
                break;
            case Act::Escape:
                EXPECT_TRUE(pmtest::PressKey(dlg, VK_ESC));
                break;
        }
    });
    // Runs the dialog on this thread until the user thread ends it.
    ULONG result = WinDlgBox(HWND_DESKTOP, owner, c.proc, 0, kDlgClose, nullptr);
    user.join();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(gCounts.close, c.closes);
    EXPECT_EQ(gCounts.cancelCommands, c.cancels);
    EXPECT_TRUE(ownerWasDisabled);
    EXPECT_TRUE(WinIsWindowEnabled(owner));
    EXPECT_EQ(pmtest::FindWindow([](const pmtest::WindowInfo& w) { return w.dialog; }), 0u);
    WinDestroyWindow(owner);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DialogClose,
    ::testing::Values(
        // System Close: WM_CLOSE, whose default sends Cancel to the dialog,
        // which posts another WM_CLOSE; the dialog is dismissed before that
        // one arrives, so cleanup runs once.
        CloseCase{"CloseOnDialogThatPostsClose", PostsCloseOnCommandProc, Act::SystemClose, DID_CANCEL, 1, 1},
        CloseCase{"CancelOnDialogThatPostsClose", PostsCloseOnCommandProc, Act::ClickCancel, DID_CANCEL, 1,
                  2},
        CloseCase{"CloseOnDefaultDialog", DefaultProc, Act::SystemClose, DID_CANCEL, 1, 1},
        CloseCase{"CancelOnDefaultDialog", DefaultProc, Act::ClickCancel, DID_CANCEL, 0, 1},
        CloseCase{"EscapeOnDefaultDialog", DefaultProc, Act::Escape, DID_CANCEL, 0, 1},
        CloseCase{"CancelOnDismissingDialog", DismissesProc, Act::ClickCancel, 77, 0, 1},
        CloseCase{"CloseOnDismissingDialog", DismissesProc, Act::SystemClose, 77, 1, 1}),
    [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

// --- a dialog that ends while it is being made ------------------------------------------

MRESULT EndsInInitProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        // The dialog is dismissed before its message loop has started, so the result 55 has to be
        // kept until WinDlgBox returns it.
        WinDismissDlg(hwnd, 55);
        return MRFROMLONG(FALSE);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class DialogStart : public PmTest {};

TEST_F(DialogStart, ADialogDismissedInItsInitEndsAtOnceWithoutShowing) {
    HWND owner = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "owner", WS_VISIBLE, 0, 0, 50, 50, 0, HWND_TOP,
                                 1, nullptr, nullptr);
    std::atomic<bool> returned{false};
    std::atomic<bool> wasShown{false};
    // Ends a loop that should never have run, so that the test fails rather than hangs.
    std::thread guard([&] {
        // Polls until a dialog is seen or WinDlgBox has returned. In the good case nothing is seen
        // and the flag returned ends the wait.
        pmtest::WaitUntil([&] {
            HWND shown =
                pmtest::FindWindow([](const pmtest::WindowInfo& w) { return w.dialog && w.visible; });
            if (shown) {
                wasShown = true;
                WinPostMsg(shown, WM_QUIT, nullptr, nullptr);
            }
            return shown != 0 || returned;
        });
    });
    ULONG result = WinDlgBox(HWND_DESKTOP, owner, EndsInInitProc, 0, kDlgClose, nullptr);
    // Set before the join, as the guard would otherwise go on waiting for a dialog that does not
    // appear.
    returned = true;
    guard.join();
    EXPECT_EQ(result, 55u);
    EXPECT_FALSE(wasShown);
    EXPECT_TRUE(WinIsWindowEnabled(owner));
    EXPECT_EQ(pmtest::FindWindow([](const pmtest::WindowInfo& w) { return w.dialog; }), 0u);
    WinDestroyWindow(owner);
}

// --- a worker that posts to its dialog after the dialog has gone ------------------------

struct LateRun {
    std::atomic<HWND> dialog{0};
    std::atomic<bool> go{false};
    std::atomic<int> accepted{0};
    std::atomic<int> handled{0};
    // -1 until the worker has tried, then 1 if the post was refused and 0 if it was accepted.
    std::atomic<int> refusedAfterEnd{-1};
    TID tid = 0;
};
// Points at a local of the test, so the worker must have ended before the test returns.
LateRun* gLate = nullptr;

void LateWorker(void*) {
    // Posts status while the dialog lives; then, once the dialog is gone,
    // its last posts must fail (the caller frees what they carried). A few
    // at a time are queued, so that some are still there when the dialog
    // goes; a flood that the dialog's thread cannot keep up with would
    // bury the user's close.
    constexpr int kInFlight = 16;
    while (!gLate->go) {
        if (gLate->accepted - gLate->handled < kInFlight &&
            WinPostMsg(gLate->dialog, WM_USER + 4, MPFROMLONG(1), nullptr))
            ++gLate->accepted;
        std::this_thread::yield();
    }
    gLate->refusedAfterEnd = WinPostMsg(gLate->dialog, WM_USER + 4, MPFROMLONG(2), nullptr) ? 0 : 1;
    WinPostMsg(gLate->dialog, WM_CLOSE, nullptr, nullptr);
}

MRESULT LookupLikeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            gLate->dialog = hwnd;
            gLate->tid = TID(_beginthread(LateWorker, nullptr, 65536, nullptr));
            return MRFROMLONG(FALSE);
        case WM_USER + 4:
            WinSetDlgItemText(hwnd, kIdStatus, "Quering CD");
            ++gLate->handled;
            return nullptr;
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

class DialogLatePosts : public PmTest {};

TEST_F(DialogLatePosts, PostsToAClosedDialogFailQuietly) {
    LateRun run;
    gLate = &run;
    std::thread user([] {
        HWND dlg = pmtest::WaitForWindow([](const pmtest::WindowInfo& w) { return w.dialog && w.visible; });
        ASSERT_NE(dlg, 0u);
        // The text is set by the worker's message, so seeing it proves that a post arrived before
        // the dialog is closed.
        ASSERT_TRUE(pmtest::WaitForText(WinWindowFromID(dlg, kIdStatus), "Quering CD"));
        EXPECT_TRUE(pmtest::Close(dlg));
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, LookupLikeProc, 0, kDlgClose, nullptr), DID_CANCEL);
    user.join();
    run.go = true;
    // Waits for the worker before its results are read and before run goes out of scope.
    ASSERT_EQ(DosWaitThread(&run.tid, DCWW_WAIT), 0u);
    EXPECT_GT(run.accepted.load(), 0);
    EXPECT_EQ(run.refusedAfterEnd.load(), 1);
    // Nothing is left for the dead dialog in the queue.
    QMSG q;
    // Looks for the worker's message for any window. Posts accepted but not yet handled when the
    // dialog ended must have gone with it.
    EXPECT_FALSE(WinPeekMsg(hab, &q, 0, WM_USER + 4, WM_USER + 4, PM_NOREMOVE));
    gLate = nullptr;
}

// --- dialog items ---------------------------------------------------------------------

MRESULT ItemsProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        WinSetWindowULong(hwnd, QWL_USER, 0x1234);
        WinSetDlgItemText(hwnd, kIdEntry, "%a - %n - %s and a lot more text than 32");
        // Posted, so the text and the user word are read back in the running dialog, after the
        // init message is done.
        WinPostMsg(hwnd, WM_USER, nullptr, nullptr);
        return MRFROMLONG(FALSE);
    }
    if (msg == WM_USER) {
        // Larger than the field's limit, so any cut found is the field's and not the buffer's.
        char buf[64];
        WinQueryDlgItemText(hwnd, kIdEntry, sizeof buf, buf);
        // Packs both answers into the one result: the text length, plus 1000 if the user word was
        // kept. The 40 characters set are cut to 32, which gives 1032.
        WinDismissDlg(hwnd, ULONG(std::string(buf).size()) +
                                (WinQueryWindowULong(hwnd, QWL_USER) == 0x1234 ? 1000 : 0));
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(DialogLatePosts, ItemTextIsCutAtTheEntryFieldsLimitAndDialogsHaveAUserWord) {
    // 32 characters by default, as typing would allow; QWL_USER kept.
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, ItemsProc, 0, kDlgClose, nullptr), 1032u);
}

TEST_F(DialogLatePosts, AnEntryFieldCutsATextSetFromAnyThreadAtItsLimit) {
    HWND owner =
        WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    HWND field = WinCreateWindow(owner, WC_ENTRYFIELD, "", WS_VISIBLE, 0, 0, 100, 10, owner, HWND_TOP,
                                 kIdEntry, nullptr, nullptr);
    ASSERT_NE(field, 0u);
    const std::string longer(40, 'x');
    struct Case {
        const char* name;
        bool fromWorker;
    } cases[] = {{"this thread", false}, {"another thread", true}};
    for (const Case& c : cases) {
        // Emptied first, so the second case cannot pass on the text the first one left.
        WinSetWindowText(field, "");
        if (c.fromWorker)
            std::thread([&] { EXPECT_TRUE(WinSetWindowText(field, longer.c_str())) << c.name; }).join();
        else
            EXPECT_TRUE(WinSetWindowText(field, longer.c_str())) << c.name;
        EXPECT_EQ(pmtest::Text(field), std::string(32, 'x')) << c.name;
    }
    // The owner heard of the worker's change through its queue.
    QMSG q;
    // Once a matching notice is found this stays true, while the loop goes on to remove the
    // owner's other WM_CONTROL messages.
    bool changed = false;
    while (WinPeekMsg(hab, &q, owner, WM_CONTROL, WM_CONTROL, PM_REMOVE))
        changed |= SHORT1FROMMP(q.mp1) == kIdEntry && SHORT2FROMMP(q.mp1) == EN_CHANGE;
    EXPECT_TRUE(changed);
    WinDestroyWindow(owner);
}

}  // namespace
