// Queues across threads: posts, sends, WM_QUIT, timers and message boxes
// of worker threads.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <latch>
#include <string>
#include <thread>

#include "fixture.h"
#include "kernel/clock.h"
#include "os2/dosproc.h"
#include "os2/dossem.h"
#include "os2/runtime.h"
#include "pm/testing/pmtest.h"

namespace {

// --- posts from a worker reach a modal loop, in order ----------------------

struct OrderRun {
    HWND recorder = 0;
    std::vector<ULONG> seen;  // by the dialog
    TID worker = 0;
};
OrderRun* gOrder = nullptr;

void PostingWorker(void*) {
    // No anchor block, no queue: posting needs neither.
    for (ULONG i = 0; i < 200; ++i) {
        WinPostMsg(gOrder->recorder, WM_USER, MPFROMLONG(i), nullptr);
        HWND dlg = pmtest::FindWindow(
            [](const pmtest::WindowInfo& w) { return w.dialog && w.text == "Close test"; });
        WinPostMsg(dlg, WM_USER + 1, MPFROMLONG(i), nullptr);
    }
    HWND dlg =
        pmtest::FindWindow([](const pmtest::WindowInfo& w) { return w.dialog && w.text == "Close test"; });
    WinPostMsg(dlg, WM_CLOSE, nullptr, nullptr);
}

MRESULT OrderDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        gOrder->worker = TID(_beginthread(PostingWorker, nullptr, 65536, nullptr));
        return MRFROMLONG(FALSE);
    }
    if (msg == WM_USER + 1) {
        gOrder->seen.push_back(LONGFROMMP(mp1));
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class Messages : public PmTest {};

TEST_F(Messages, PostsFromAWorkerArriveInOrderInsideAModalDialog) {
    OrderRun run;
    gOrder = &run;
    run.recorder =
        WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(run.recorder, 0u);
    ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, OrderDlgProc, 0, kDlgClose, nullptr);
    DosWaitThread(&run.worker, DCWW_WAIT);
    EXPECT_EQ(result, DID_CANCEL);
    std::vector<ULONG> expected(200);
    for (ULONG i = 0; i < 200; ++i) expected[i] = i;
    // The dialog's loop served the dialog and the thread's other window alike.
    EXPECT_EQ(run.seen, expected);
    std::vector<ULONG> other;
    for (const Received& r : ReceivedBy(run.recorder))
        if (r.msg == WM_USER) other.push_back(r.mp1);
    EXPECT_EQ(other, expected);
    WinDestroyWindow(run.recorder);
    gOrder = nullptr;
}

// --- sends across threads, both ways at once ---------------------------------

std::atomic<HWND> gWorkerWindow{0};
std::atomic<HWND> gPmWindow{0};
std::atomic<bool> gWorkerQuit{false};

MRESULT EchoBackProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER + 2) {
        // Sends back to the PM thread's window while the PM thread waits
        // for this very answer.
        MRESULT r = WinSendMsg(gPmWindow, WM_USER + 1, mp1, nullptr);
        return MRFROMLONG(LONGFROMMR(r) + 1);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void SendingWorker(std::atomic<ULONG>* sum) {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    WinRegisterClass(hab, "EchoBack", EchoBackProc, 0, 0);
    gWorkerWindow =
        WinCreateWindow(HWND_OBJECT, "EchoBack", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 2, nullptr, nullptr);
    for (ULONG i = 1; i <= 50; ++i)
        *sum += LONGFROMMR(WinSendMsg(gPmWindow, WM_USER + 1, MPFROMLONG(i), nullptr));
    QMSG q;
    while (!gWorkerQuit) {
        if (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE))
            WinDispatchMsg(hab, &q);
        else
            std::this_thread::yield();
    }
    WinDestroyWindow(gWorkerWindow);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

TEST_F(Messages, SendsAcrossThreadsInBothDirectionsAtOnceComplete) {
    gWorkerWindow = 0;
    gWorkerQuit = false;
    gPmWindow =
        WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    std::atomic<ULONG> workerSum{0};
    std::thread worker(SendingWorker, &workerSum);
    ASSERT_TRUE(pmtest::WaitUntil([] { return gWorkerWindow != 0; }));
    ULONG pmSum = 0;
    // Each of these is answered by the worker only after it has sent back
    // to us, while the worker also sends its own 50 messages.
    for (ULONG i = 1; i <= 50; ++i)
        pmSum += LONGFROMMR(WinSendMsg(gWorkerWindow, WM_USER + 2, MPFROMLONG(i), nullptr));
    EXPECT_EQ(pmSum, 2 * (50 * 51 / 2) + 50);
    // Our sends served the worker's too, before or while we waited.
    ASSERT_TRUE(pmtest::WaitUntil([&] {
        QMSG q;
        if (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
        return workerSum == 2 * (50 * 51 / 2);
    }));
    gWorkerQuit = true;
    worker.join();
    WinDestroyWindow(gPmWindow);
}

// --- what a worker's window passes on to an owner of the PM thread -------------------

TEST_F(Messages, AWorkersWindowPassesKeysToAnOwnerOfABlockedThreadWithoutWaiting) {
    HWND owner =
        WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        HAB wab = WinInitialize(0);
        HMQ wmq = WinCreateMsgQueue(wab, 0);
        // The default procedure passes what the window does not take to
        // its owner, as a control passes keys to its dialog.
        WinRegisterClass(wab, "PassesOn", WinDefWindowProc, 0, 0);
        HWND w =
            WinCreateWindow(HWND_OBJECT, "PassesOn", "", 0, 0, 0, 0, 0, owner, HWND_TOP, 2, nullptr, nullptr);
        WinSendMsg(w, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1), MPFROM2SHORT(0, VK_ESC));
        WinSendMsg(w, WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        done = true;
        WinDestroyWindow(w);
        WinDestroyMsgQueue(wmq);
        WinTerminate(wab);
    });
    // This thread serves nothing meanwhile, as the PM thread waiting for a worker.
    bool finished = pmtest::WaitUntil([&] { return done.load(); });
    // Else answer the sends now (WinPeekMsg serves them), so the worker can end.
    for (QMSG m; !done;)
        if (WinPeekMsg(hab, &m, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &m);
    worker.join();
    EXPECT_TRUE(finished);
    QMSG q;
    ASSERT_TRUE(WinPeekMsg(hab, &q, owner, WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_EQ(SHORT2FROMMP(q.mp2), VK_ESC);
    EXPECT_TRUE(WinPeekMsg(hab, &q, owner, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
    WinDestroyWindow(owner);
}

// --- WM_QUIT ---------------------------------------------------------------------

HWND gQuitRecorder;

// Queues the quit and a message behind it before the dialog's loop runs, so
// the order the loops see does not depend on another thread's timing.
MRESULT QuitDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        WinPostMsg(gQuitRecorder, WM_QUIT, nullptr, nullptr);
        WinPostMsg(gQuitRecorder, WM_USER, MPFROMLONG(7), nullptr);
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT PlainDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(Messages, QuitPostedByAnotherThreadEndsTheShownDialog) {
    HWND rec =
        WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    std::thread poster([rec] {
        ASSERT_TRUE(pmtest::WaitForWindow([](const pmtest::WindowInfo& w) { return w.dialog && w.visible; }));
        WinPostMsg(rec, WM_QUIT, nullptr, nullptr);
    });
    ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, PlainDlgProc, 0, kDlgClose, nullptr);
    poster.join();
    EXPECT_EQ(result, DID_ERROR);
    QMSG q;
    EXPECT_FALSE(WinGetMsg(hab, &q, 0, 0, 0));
    EXPECT_EQ(q.msg, WM_QUIT);
    WinDestroyWindow(rec);
}

TEST_F(Messages, QuitEndsTheModalLoopAndThenTheOuterLoop) {
    HWND rec =
        WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    gQuitRecorder = rec;
    ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, QuitDlgProc, 0, kDlgClose, nullptr);
    EXPECT_EQ(result, DID_ERROR);
    // The dialog is gone and the outer loop sees the quit next, after what
    // was queued before it had been taken again.
    QMSG q;
    int dispatched = 0;
    while (WinGetMsg(hab, &q, 0, 0, 0)) {
        WinDispatchMsg(hab, &q);
        ++dispatched;
    }
    EXPECT_EQ(q.msg, WM_QUIT);
    EXPECT_EQ(dispatched, 1);
    EXPECT_EQ(pmtest::FindWindow([](const pmtest::WindowInfo& w) { return w.dialog; }), 0u);
    WinDestroyWindow(rec);
}

// --- stale handles ------------------------------------------------------------------

TEST_F(Messages, CallsOnADestroyedWindowFailQuietly) {
    HWND gone =
        WinCreateWindow(HWND_DESKTOP, kRecorderClass, "x", 0, 0, 0, 10, 10, 0, HWND_TOP, 5, nullptr, nullptr);
    ASSERT_TRUE(WinDestroyWindow(gone));
    // Its slot is taken again at once; the old handle must not name it.
    HWND next =
        WinCreateWindow(HWND_DESKTOP, kRecorderClass, "y", 0, 0, 0, 10, 10, 0, HWND_TOP, 5, nullptr, nullptr);
    ASSERT_NE(next, gone);
    char buf[9] = "sentinel";
    SWP swp{};
    struct Case {
        const char* call;
        ULONG got;
    } cases[] = {
        {"WinPostMsg", WinPostMsg(gone, WM_USER, MPFROMLONG(1), nullptr)},
        {"WinSendMsg", LONGFROMMR(WinSendMsg(gone, WM_USER + 1, MPFROMLONG(1), nullptr))},
        {"WinIsWindow", WinIsWindow(hab, gone)},
        {"WinDestroyWindow", WinDestroyWindow(gone)},
        {"WinSetWindowText", WinSetWindowText(gone, "z")},
        {"WinQueryWindowText", ULONG(WinQueryWindowText(gone, sizeof buf, buf))},
        {"WinSetWindowPos", WinSetWindowPos(gone, 0, 1, 1, 1, 1, SWP_MOVE)},
        {"WinQueryWindowPos", WinQueryWindowPos(gone, &swp)},
        {"WinQueryWindowULong", WinQueryWindowULong(gone, QWL_STYLE)},
        {"WinSetWindowULong", WinSetWindowULong(gone, QWL_USER, 1)},
        {"WinStartTimer", WinStartTimer(hab, gone, 1, 10)},
        {"WinEnableWindow", WinEnableWindow(gone, FALSE)},
        {"WinQueryWindow", WinQueryWindow(gone, QW_PARENT)},
        {"WinSetPresParam", WinSetPresParam(gone, PP_FOREGROUNDCOLOR, 4, &swp.fl)},
        {"WinQueryAnchorBlock", WinQueryAnchorBlock(gone)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, 0u) << c.call;
    EXPECT_STREQ(buf, "");
    // Nothing meant for the old window reached the new one.
    for (const Received& r : ReceivedBy(next)) EXPECT_NE(r.msg, WM_USER) << "stale post delivered";
    EXPECT_EQ(pmtest::Text(next), "y");
    WinDestroyWindow(next);
}

// --- timers -------------------------------------------------------------------------

TEST_F(Messages, ATimerRestartedFromAWorkerRunsAFullPeriodFromThen) {
    os2::kernel::ClockUseVirtual(0);
    HWND client =
        WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(WinStartTimer(hab, client, 0, 30000), 0u);
    auto timerDue = [&] {
        QMSG q;
        return WinPeekMsg(hab, &q, client, WM_TIMER, WM_TIMER, PM_REMOVE) && q.msg == WM_TIMER &&
               LONGFROMMP(q.mp1) == 0;
    };
    os2::kernel::ClockAdvanceMs(20000);
    EXPECT_FALSE(timerDue());
    // As a worker's report does: stop and start the PM thread's timer,
    // with the PM thread's anchor block, without the PM thread's help.
    std::thread worker([&] {
        WinStopTimer(hab, client, 0);
        WinStartTimer(hab, client, 0, 30000);
    });
    worker.join();
    os2::kernel::ClockAdvanceMs(20000);  // 40 s: 30 s after the first start, 20 s after the restart
    EXPECT_FALSE(timerDue());
    os2::kernel::ClockAdvanceMs(10000);  // 30 s after the restart
    EXPECT_TRUE(timerDue());
    EXPECT_FALSE(timerDue());
    os2::kernel::ClockAdvanceMs(30000);  // periodic
    EXPECT_TRUE(timerDue());
    EXPECT_TRUE(WinStopTimer(hab, client, 0));
    os2::kernel::ClockAdvanceMs(60000);
    EXPECT_FALSE(timerDue());
    os2::kernel::ClockUseReal();
    WinDestroyWindow(client);
}

// --- a worker's message box while the PM thread is blocked --------------------------------

struct BoxRun {
    HWND owner = 0;
    ULONG result = 0;
};

void BoxWorker(void* arg) {
    auto* run = static_cast<BoxRun*>(arg);
    os2test::PmThreadScope pm;
    run->result = WinMessageBox(HWND_DESKTOP, run->owner, "File x exist, Overwrite it?", "File Exist", 1000,
                                MB_YESNO | MB_QUERY | MB_MOVEABLE);
}

TEST_F(Messages, AWorkersBoxIsAnsweredWhileThePmThreadWaitsForTheWorker) {
    BoxRun run;
    // The owner is a window of the PM thread, as the writing dialog is.
    run.owner = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "owner", WS_VISIBLE, 0, 0, 100, 100, 0,
                                HWND_TOP, 1, nullptr, nullptr);
    bool ownerDisabledMeanwhile = false;
    std::thread user([&] {
        HWND box = pmtest::WaitForMessageBox("File Exist");
        ASSERT_NE(box, 0u) << pmtest::Tree();
        ownerDisabledMeanwhile = !WinIsWindowEnabled(run.owner);
        EXPECT_TRUE(pmtest::AnswerMessageBox(box, MBID_NO));
    });
    TID tid = TID(_beginthread(BoxWorker, nullptr, 65536, &run));
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), 0u);  // the PM thread dispatches nothing here
    user.join();
    EXPECT_EQ(run.result, MBID_NO);
    EXPECT_TRUE(ownerDisabledMeanwhile);
    EXPECT_TRUE(WinIsWindowEnabled(run.owner));
    // The owner heard of both changes through its queue.
    Pump();
    std::vector<ULONG> enables;
    for (const Received& r : ReceivedBy(run.owner))
        if (r.msg == WM_ENABLE) enables.push_back(r.mp1);
    EXPECT_EQ(enables, (std::vector<ULONG>{FALSE, TRUE}));
    WinDestroyWindow(run.owner);
}

// --- a worker's own windows and modal dialog while the PM thread waits on a semaphore --------

struct SemRun {
    HEV done = 0;
    HWND pmWindow = 0;  // owner of the worker's dialog, on the blocked PM thread
    HWND workerWindow = 0;
    ULONG result = 0;
    std::atomic<int> workerWindowHeard{0};
};
SemRun* gSem = nullptr;

MRESULT WorkerDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        // Its own posts and those to the thread's other window are served
        // by this dialog's loop.
        WinPostMsg(hwnd, WM_USER, nullptr, nullptr);
        WinPostMsg(gSem->workerWindow, WM_USER, nullptr, nullptr);
        return MRFROMLONG(FALSE);
    }
    if (msg == WM_USER) {
        WinSetDlgItemText(hwnd, kIdStatus, "Rescanning");
        return nullptr;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT WorkerWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER) ++gSem->workerWindowHeard;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void SemWorker(void*) {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 4000);
    WinRegisterClass(hab, "WorkerWindow", WorkerWindowProc, 0, 0);
    gSem->workerWindow =
        WinCreateWindow(HWND_OBJECT, "WorkerWindow", "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    gSem->result = WinDlgBox(HWND_DESKTOP, gSem->pmWindow, WorkerDlgProc, 0, kDlgClose, nullptr);
    WinPostMsg(gSem->pmWindow, WM_USER, MPFROMLONG(42), nullptr);
    WinDestroyWindow(gSem->workerWindow);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    DosPostEventSem(gSem->done);
}

TEST_F(Messages, AWorkersModalDialogRunsWhileThePmThreadWaitsOnASemaphore) {
    SemRun run;
    gSem = &run;
    ASSERT_EQ(DosCreateEventSem(nullptr, &run.done, 0, FALSE), 0u);
    run.pmWindow = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "main", WS_VISIBLE, 0, 0, 100, 100, 0,
                                   HWND_TOP, 1, nullptr, nullptr);
    bool ownerDisabledMeanwhile = false;
    std::thread user([&] {
        HWND dlg = pmtest::WaitForWindow([](const pmtest::WindowInfo& w) { return w.dialog && w.visible; });
        ASSERT_NE(dlg, 0u) << pmtest::Tree();
        ASSERT_TRUE(pmtest::WaitForText(WinWindowFromID(dlg, kIdStatus), "Rescanning"));
        ownerDisabledMeanwhile = !WinIsWindowEnabled(run.pmWindow);
        EXPECT_TRUE(pmtest::ClickId(dlg, DID_CANCEL));
    });
    const size_t heardBefore = ReceivedBy(run.pmWindow).size();
    TID tid = TID(_beginthread(SemWorker, nullptr, 163840, nullptr));
    // The PM thread dispatches nothing while it waits here.
    ASSERT_EQ(DosWaitEventSem(run.done, SEM_INDEFINITE_WAIT), 0u);
    user.join();
    DosWaitThread(&tid, DCWW_WAIT);
    EXPECT_EQ(run.result, DID_CANCEL);
    EXPECT_EQ(run.workerWindowHeard.load(), 1);
    EXPECT_TRUE(ownerDisabledMeanwhile);
    EXPECT_TRUE(WinIsWindowEnabled(run.pmWindow));
    // Nothing reached the PM thread's window during the wait; what the
    // worker posted is there once the PM thread takes its messages again.
    EXPECT_EQ(ReceivedBy(run.pmWindow).size(), heardBefore);
    Pump();
    std::vector<ULONG> heard;
    for (const Received& r : ReceivedBy(run.pmWindow))
        if (r.msg == WM_USER) heard.push_back(r.mp1);
    EXPECT_EQ(heard, std::vector<ULONG>{42});
    WinDestroyWindow(run.pmWindow);
    DosCloseEventSem(run.done);
    gSem = nullptr;
}

TEST_F(Messages, APlainLetterAnswersABoxWithTheButtonWhoseMnemonicItIs) {
    struct Case {
        const char* name;
        ULONG style;
        char ch;
        ULONG thenClick;  // 0: the letter alone ends the box
        ULONG result;
    } cases[] = {
        {"n: No", MB_YESNO, 'n', 0, MBID_NO},
        {"upper case Y: Yes", MB_YESNO, 'Y', 0, MBID_YES},
        {"c: Cancel", MB_OKCANCEL, 'c', 0, MBID_CANCEL},
        {"x: no button's", MB_YESNO, 'x', MBID_YES, MBID_YES},
    };
    for (const Case& c : cases) {
        std::thread user([&] {
            HWND box = pmtest::WaitForMessageBox("Question");
            ASSERT_NE(box, 0u) << c.name;
            // In the first button, which passes letters on.
            HWND first = WinWindowFromID(box, c.style == MB_OKCANCEL ? MBID_OK : MBID_YES);
            EXPECT_TRUE(pmtest::PressChar(first, c.ch)) << c.name;
            if (c.thenClick) {
                pmtest::AnswerMessageBox(box, c.thenClick);
            } else if (!pmtest::WaitForGone(box)) {
                ADD_FAILURE() << c.name << ": the letter left the box up";
                pmtest::AnswerMessageBox(box, WinWindowFromID(box, MBID_OK) ? MBID_OK : MBID_YES);
            }
        });
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Overwrite?", "Question", 0, c.style), c.result)
            << c.name;
        user.join();
    }
}

TEST_F(Messages, ABoxsButtonsStandCentredInARowUnderItsText) {
    for (ULONG style : {MB_OK, MB_YESNO, MB_YESNOCANCEL | MB_ICONQUESTION}) {
        std::thread user([&] {
            HWND box = pmtest::WaitForMessageBox("Question");
            ASSERT_NE(box, 0u) << style;
            SWP frame{};
            WinQueryWindowPos(box, &frame);
            LONG left = frame.cx, right = 0, y = -1;
            ULONG answer = 0;
            for (ULONG id : {MBID_OK, MBID_YES, MBID_NO, MBID_CANCEL}) {
                HWND b = WinWindowFromID(box, id);
                if (!b) continue;
                answer = id;
                SWP p{};
                WinQueryWindowPos(b, &p);
                left = std::min(left, p.x);
                right = std::max(right, p.x + p.cx);
                if (y >= 0) {
                    EXPECT_EQ(p.y, y) << style;
                }
                y = p.y;
            }
            EXPECT_GT(left, 0) << style;
            EXPECT_LE(std::abs(left - (frame.cx - right)), 1) << style << ": " << left << " " << right;
            EXPECT_TRUE(pmtest::AnswerMessageBox(box, answer)) << style;
        });
        WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Overwrite the file that is there?", "Question", 0, style);
        user.join();
    }
}

TEST_F(Messages, MessageBoxDefaultsAndNeedsAQueue) {
    std::thread user([] {
        HWND box = pmtest::WaitForMessageBox();
        ASSERT_NE(box, 0u);
        EXPECT_EQ(pmtest::Text(box), "Error");
        EXPECT_NE(WinWindowFromID(box, MBID_OK), 0u);
        EXPECT_EQ(WinWindowFromID(box, MBID_CANCEL), 0u);
        EXPECT_TRUE(pmtest::Close(box));
    });
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Nothing is selected", nullptr, 0, 0), MBID_OK);
    user.join();
    ULONG noQueue = 0;
    const size_t alarmsBefore = pmtest::Alarms().size();
    std::thread bare([&] {
        noQueue = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "x", "y", 0, MB_OK);
        // The alarm of a box needs no queue either.
        EXPECT_TRUE(WinAlarm(HWND_DESKTOP, WA_ERROR));
    });
    bare.join();
    EXPECT_EQ(noQueue, MBID_ERROR);
    std::vector<ULONG> alarms = pmtest::Alarms();
    ASSERT_EQ(alarms.size(), alarmsBefore + 1);
    EXPECT_EQ(alarms.back(), WA_ERROR);
}

TEST_F(Messages, EscapeAnswersABoxOnlyAsItsCloseWould) {
    struct Case {
        const char* name;
        ULONG style;
        ULONG thenClick;  // 0: Escape alone ends the box
        ULONG result;
    } cases[] = {
        {"OK alone", MB_OK, 0, MBID_OK},
        {"OK and Cancel", MB_OKCANCEL, 0, MBID_CANCEL},
        {"Yes and No", MB_YESNO, MBID_NO, MBID_NO},
    };
    for (const Case& c : cases) {
        std::thread user([&] {
            HWND box = pmtest::WaitForMessageBox("Question");
            ASSERT_NE(box, 0u) << c.name;
            EXPECT_TRUE(pmtest::PressKey(box, VK_ESC)) << c.name;
            // Posted after the key, so taken after it: a box still up takes the click.
            if (c.thenClick) pmtest::AnswerMessageBox(box, c.thenClick);
        });
        EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Overwrite?", "Question", 0, c.style), c.result)
            << c.name;
        user.join();
    }
}

// --- a post wakes a sleeping thread only for what it waits for -------------

// How often the kernel has put a thread of this process to sleep, and
// whether it sleeps now (/proc).
struct ThreadSleeps {
    long switches = -1;
    bool sleeping = false;
};
ThreadSleeps SleepsOf(long tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
    ThreadSleeps t;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("State:", 0) == 0) t.sleeping = line.find('S') != std::string::npos;
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) t.switches = std::stol(line.substr(24));
    }
    return t;
}

// A window whose procedure holds its thread on WM_USER + 3 until gHold
// opens, and then answers 7.
std::latch* gHold = nullptr;
std::atomic<bool> gHolding{false};
MRESULT HoldingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_USER + 3) {
        gHolding = true;
        gHold->wait();
        return MRFROMLONG(7);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// A thread of its own with a queue and one window of a class; runs its
// message loop until WM_QUIT.
struct LoopThread {
    std::atomic<HWND> window{0};
    std::thread thread;
    explicit LoopThread(const char* cls) {
        thread = std::thread([this, cls] {
            HAB hab = WinInitialize(0);
            HMQ hmq = WinCreateMsgQueue(hab, 0);
            window = WinCreateWindow(HWND_DESKTOP, cls, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 3, nullptr, nullptr);
            QMSG q;
            while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
            WinDestroyWindow(window);
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        });
    }
    ~LoopThread() {
        WinPostMsg(window, WM_QUIT, nullptr, nullptr);
        thread.join();
    }
};

TEST_F(Messages, APostWakesASleepingThreadOnlyForWhatItWaitsFor) {
    // A thread of its own with two windows, a and b, waits in one way; this
    // thread posts 40 messages to b that cannot end the wait, a little
    // apart, and then ends the wait.
    ASSERT_TRUE(WinRegisterClass(hab, "HoldingWindow", HoldingProc, 0, 0));
    struct Case {
        const char* waits;
        ULONG ignored;  // what goes to b
        // The wait on the thread (holder: a window of another thread that
        // holds a send); what it got.
        std::function<ULONG(HAB hab, HWND a, HWND holder)> wait;
        bool endedByPost;  // a post to a ends it; else the holder's answer
        ULONG expected;
    };
    const Case cases[] = {
        {"for one window's messages", WM_USER,
         [](HAB hab, HWND a, HWND) {
             QMSG q{};
             WinGetMsg(hab, &q, a, 0, 0);
             return q.msg;
         },
         true, WM_USER + 2},
        {"for a range of messages", WM_USER + 1,
         [](HAB hab, HWND, HWND) {
             QMSG q{};
             WinGetMsg(hab, &q, 0, WM_USER + 2, WM_USER + 2);
             return q.msg;
         },
         true, WM_USER + 2},
        {"for the answer to what it sent", WM_USER,
         [](HAB, HWND, HWND holder) { return ULONG(LONGFROMMR(WinSendMsg(holder, WM_USER + 3, 0, 0))); },
         false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waits);
        std::latch hold(1);
        gHold = &hold;
        gHolding = false;
        LoopThread holder("HoldingWindow");
        ASSERT_TRUE(pmtest::WaitUntil([&] { return holder.window != 0; }));
        std::atomic<long> tid{0};
        std::atomic<HWND> a{0}, b{0};
        std::atomic<ULONG> got{0};
        std::thread waiter([&] {
            HAB hab = WinInitialize(0);
            HMQ hmq = WinCreateMsgQueue(hab, 0);
            a = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr,
                                nullptr);
            b = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 2, nullptr,
                                nullptr);
            tid = long(::syscall(SYS_gettid));
            got = c.wait(hab, a, holder.window);
            WinDestroyWindow(a);
            WinDestroyWindow(b);
            WinDestroyMsgQueue(hmq);
            WinTerminate(hab);
        });
        if (!c.endedByPost) {
            ASSERT_TRUE(pmtest::WaitUntil([&] { return gHolding.load(); }));
        }
        ASSERT_TRUE(pmtest::WaitUntil([&] { return tid != 0 && b != 0 && SleepsOf(tid).sleeping; }));
        const long before = SleepsOf(tid).switches;
        ASSERT_GE(before, 0);
        for (int i = 0; i < 40; ++i) {
            EXPECT_TRUE(WinPostMsg(b, c.ignored, MPFROMLONG(i), nullptr));
            // Time for a thread woken in vain to fall asleep again.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const long after = SleepsOf(tid).switches;
        EXPECT_LE(after - before, 4) << "woken by posts its wait takes no notice of";
        if (c.endedByPost) {
            EXPECT_TRUE(WinPostMsg(a, WM_USER + 2, nullptr, nullptr));
        }
        hold.count_down();
        waiter.join();
        EXPECT_EQ(got, c.expected);
    }
}

}  // namespace
