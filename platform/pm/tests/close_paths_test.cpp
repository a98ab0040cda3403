// How the program's three worker-driven dialogs end. Each stand-in
// procedure has the shape of the program's own: the inexact-match chooser
// (every way out is a command that takes the selection and posts WM_QUIT),
// the lookup dialog (every close cancels and waits for its thread) and the
// writing dialog (a command posts WM_CLOSE; WM_CLOSE aborts, waits and frees).
// The workers are real threads of the kernel, waited for with DosWaitThread.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "fixture.h"
#include "os2/dosproc.h"
#include "os2/runtime.h"
#include "pm/testing/pmtest.h"

namespace {

enum class Way { None, ClickOk, ClickCancel, Enter, Escape, SystemClose };

bool Act(HWND dlg, Way way) {
    switch (way) {
        case Way::None:
            return true;
        case Way::ClickOk:
            return pmtest::ClickId(dlg, DID_OK);
        case Way::ClickCancel:
            return pmtest::ClickId(dlg, DID_CANCEL);
        case Way::Enter:
            return pmtest::PressKey(dlg, VK_ENTER);
        case Way::Escape:
            return pmtest::PressKey(dlg, VK_ESC);
        case Way::SystemClose:
            return pmtest::Close(dlg);
    }
    return false;
}

HWND WaitForDialog(const char* title) {
    return pmtest::WaitForWindow(
        [title](const pmtest::WindowInfo& w) { return w.dialog && w.visible && w.text == title; });
}

void RunWorker(void (*body)(void*), void* arg) {
    os2test::PmThreadScope pm;
    body(arg);
}

// --- the chooser ---------------------------------------------------------------------------

constexpr char kMatchLine[] = "rock 7a0b1c2d Some Disc";

struct ChooserRun {
    std::atomic<int> commands{0};
    std::string taken;  // written on the worker, read once it has ended
    ULONG boxResult = 0;
};

MRESULT ChooserDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_INITDLG:
            WinSetWindowPtr(hwnd, QWL_USER, mp2);
            WinSetDlgItemText(hwnd, kIdEntry, kMatchLine);
            return MRFROMLONG(0);
        case WM_COMMAND: {
            auto* run = static_cast<ChooserRun*>(WinQueryWindowPtr(hwnd, QWL_USER));
            ++run->commands;
            char line[256];
            WinQueryDlgItemText(hwnd, kIdEntry, sizeof line, line);
            run->taken = line;
            WinPostMsg(hwnd, WM_QUIT, nullptr, nullptr);
            return nullptr;
        }
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

void RunChooser(ChooserRun* run) {
    WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, ChooserDlgProc, 0, kDlgChooser, run);
}

void ChooserThenBox(void* arg) {
    auto* run = static_cast<ChooserRun*>(arg);
    RunChooser(run);
    // Whatever ended the chooser must not end the next modal loop of the
    // thread: this box waits for its answer.
    run->boxResult = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Can not find information about this CD",
                                   "CDDB Error", 1000, MB_OK | MB_INFORMATION | MB_MOVEABLE);
}

void ChooserWorker(void* arg) {
    RunWorker(ChooserThenBox, arg);
}

struct WayCase {
    const char* name;
    Way way;
};
void PrintTo(const WayCase& c, std::ostream* os) {
    *os << c.name;
}
std::string WayName(const ::testing::TestParamInfo<WayCase>& i) {
    return i.param.name;
}

class ChooserClose : public PmTest, public ::testing::WithParamInterface<WayCase> {};

TEST_P(ChooserClose, EveryWayOutIsOneCommandThatTakesTheSelection) {
    ChooserRun run;
    std::thread user([&] {
        HWND chooser = WaitForDialog(kChooserTitle);
        ASSERT_NE(chooser, 0u) << pmtest::Tree();
        EXPECT_TRUE(Act(chooser, GetParam().way));
        HWND box = pmtest::WaitForMessageBox("CDDB Error");
        ASSERT_NE(box, 0u) << pmtest::Tree();
        EXPECT_TRUE(pmtest::AnswerMessageBox(box, MBID_OK));
    });
    TID tid = TID(_beginthread(ChooserWorker, nullptr, 655350, &run));
    ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), 0u);
    user.join();
    EXPECT_EQ(run.commands.load(), 1);
    EXPECT_EQ(run.taken, kMatchLine);
    EXPECT_EQ(run.boxResult, MBID_OK);
    EXPECT_EQ(pmtest::FindWindow([](const pmtest::WindowInfo& w) { return w.dialog; }), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, ChooserClose,
                         ::testing::Values(WayCase{"OkButton", Way::ClickOk}, WayCase{"Enter", Way::Enter},
                                           WayCase{"Escape", Way::Escape},
                                           WayCase{"SystemMenuClose", Way::SystemClose}),
                         WayName);

// --- the lookup dialog ------------------------------------------------------------------------

struct LookupRun {
    TID thread = 0;
    bool clientAlive = false;  // the CDDB client the dialog creates and destroys
    int clientDestroyed = 0;
    int closes = 0;
    int commands = 0;
    bool finished = false;
    int afterFinish = 0;  // closes or commands that reached the procedure after it ended the dialog
    std::atomic<bool> cancelled{false};
    std::atomic<bool> pmWaiting{false};
    std::atomic<bool> cancelSeenAfterChooser{false};
    HWND dialog = 0;
    ChooserRun chooser;
};
LookupRun* gLookup = nullptr;

void LookupBody(void*) {
    WinPostMsg(gLookup->dialog, WM_USER + 4, MPFROMP("Quering CD"), nullptr);
    RunChooser(&gLookup->chooser);
    gLookup->cancelSeenAfterChooser = gLookup->cancelled.load();
    // Always the last thing the thread posts.
    WinPostMsg(gLookup->dialog, WM_CLOSE, nullptr, nullptr);
}

void LookupWorker(void* arg) {
    RunWorker(LookupBody, arg);
}

MRESULT LookupDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    LookupRun* run = gLookup;
    switch (msg) {
        case WM_INITDLG:
            run->dialog = hwnd;
            run->clientAlive = true;
            run->thread = TID(_beginthread(LookupWorker, nullptr, 655350, nullptr));
            return MRFROMLONG(0);
        case WM_USER + 4:
            WinSetDlgItemText(hwnd, kIdStatus, static_cast<PCSZ>(PVOIDFROMMP(mp1)));
            return nullptr;
        case WM_CLOSE:
        case WM_COMMAND: {
            ++(msg == WM_CLOSE ? run->closes : run->commands);
            if (run->finished) ++run->afterFinish;
            if (run->clientAlive) run->cancelled = true;
            run->pmWaiting = true;
            DosWaitThread(&run->thread, DCWW_WAIT);
            if (run->clientAlive) {
                run->clientAlive = false;
                ++run->clientDestroyed;
            }
            WinDefDlgProc(hwnd, msg, mp1, mp2);
            run->finished = true;
            return nullptr;
        }
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

// A way of ending a dialog and how often its procedure then sees WM_CLOSE
// and WM_COMMAND.
struct CloseCase {
    const char* name;
    Way way;  // None: the worker's own end closes the dialog
    int closes;
    int commands;
};
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}
std::string CaseName(const ::testing::TestParamInfo<CloseCase>& i) {
    return i.param.name;
}

// The main window that owns the dialog, on the PM thread.
HWND MakeMainWindow() {
    return WinCreateWindow(HWND_DESKTOP, kRecorderClass, "main", WS_VISIBLE, 0, 0, 100, 100, 0, HWND_TOP, 1,
                           nullptr, nullptr);
}

class LookupClose : public PmTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(LookupClose, EveryCloseWaitsForTheThreadWhileItsChooserStaysUsable) {
    const CloseCase& c = GetParam();
    LookupRun run;
    gLookup = &run;
    HWND frame = MakeMainWindow();
    bool frameWasDisabled = false;
    std::thread user([&] {
        HWND dlg = WaitForDialog("Close test");
        ASSERT_NE(dlg, 0u) << pmtest::Tree();
        ASSERT_TRUE(pmtest::WaitForText(WinWindowFromID(dlg, kIdStatus), "Quering CD"));
        frameWasDisabled = !WinIsWindowEnabled(frame);
        HWND chooser = WaitForDialog(kChooserTitle);
        ASSERT_NE(chooser, 0u) << pmtest::Tree();
        if (c.way != Way::None) {
            // The chooser's owner is the desktop, so the lookup dialog can
            // still be closed; the PM thread then blocks on the worker.
            EXPECT_TRUE(Act(dlg, c.way));
            ASSERT_TRUE(pmtest::WaitUntil([&] { return run.pmWaiting.load(); }));
        }
        EXPECT_TRUE(pmtest::ClickId(chooser, DID_OK));
    });
    ULONG result = WinDlgBox(HWND_DESKTOP, frame, LookupDlgProc, 0, kDlgClose, nullptr);
    user.join();
    EXPECT_EQ(result, DID_CANCEL);
    EXPECT_EQ(run.closes, c.closes);
    EXPECT_EQ(run.commands, c.commands);
    EXPECT_EQ(run.clientDestroyed, 1);
    EXPECT_EQ(run.afterFinish, 0) << "the thread's own WM_CLOSE reached the ended dialog";
    EXPECT_EQ(run.chooser.commands.load(), 1);
    EXPECT_EQ(run.cancelSeenAfterChooser.load(), c.way != Way::None);
    EXPECT_TRUE(frameWasDisabled);
    EXPECT_TRUE(WinIsWindowEnabled(frame));
    QMSG q;
    EXPECT_FALSE(WinPeekMsg(hab, &q, 0, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
    EXPECT_EQ(pmtest::FindWindow([](const pmtest::WindowInfo& w) { return w.dialog; }), 0u);
    WinDestroyWindow(frame);
    gLookup = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Ways, LookupClose,
                         ::testing::Values(
                             // The thread's WM_CLOSE: the default procedure sends Cancel, which
                             // runs the close again and finds no client.
                             CloseCase{"LookupEnds", Way::None, 1, 1},
                             CloseCase{"CancelButton", Way::ClickCancel, 0, 1},
                             CloseCase{"Escape", Way::Escape, 0, 1},
                             CloseCase{"SystemMenuClose", Way::SystemClose, 1, 1}),
                         CaseName);

// --- the writing dialog -----------------------------------------------------------------------

constexpr ULONG kProgress = WM_USER + 1;
constexpr ULONG kTrackDone = WM_USER + 2;

struct WriteRun {
    HWND dialog = 0;
    TID thread = 0;
    bool cancelling = false;  // the writer ends only on the abort flag
    std::atomic<ULONG> abortFlag{0};
    std::atomic<bool> pmWaiting{false};
    std::atomic<int> copiesMade{0};
    std::atomic<int> copiesFreed{0};
    int closes = 0;
    int commands = 0;
    int itemsFreed = 0;
    bool finished = false;
    int afterFinish = 0;  // its own messages that reached the procedure after it ended the dialog
    ULONG boxResult = 0;
};
WriteRun* gWrite = nullptr;

void PostProgress(ULONG done, ULONG total) {
    auto* values = new ULONG[3]{done, total, 0};
    ++gWrite->copiesMade;
    if (!WinPostMsg(gWrite->dialog, kProgress, MPFROMP(values), nullptr)) {
        delete[] values;
        ++gWrite->copiesFreed;
    }
}

void WriterBody(void*) {
    WriteRun* run = gWrite;
    for (ULONG burst = 0; burst < 3; ++burst) PostProgress(burst * 27, 81);
    if (run->cancelling) {
        // A long retry: the cancel comes while the burst is under way, and
        // the read then fails with a box owned by the dialog, shown while
        // the PM thread waits for this thread.
        pmtest::WaitUntil([&] { return run->abortFlag != 0; });
        run->boxResult = WinMessageBox(HWND_DESKTOP, run->dialog, "Fatal read error", "Error", 0,
                                       MB_OK | MB_ERROR | MB_MOVEABLE);
    }
    PostProgress(81, 81);
}

void WriterThread(void* arg) {
    RunWorker(WriterBody, arg);
    // After the queue has ended: posting needs none.
    WinPostMsg(gWrite->dialog, kTrackDone, nullptr, nullptr);
}

void FreeItems(HWND hwnd) {
    if (auto* item = static_cast<int*>(WinQueryWindowPtr(hwnd, QWL_USER))) {
        delete item;
        ++gWrite->itemsFreed;
        WinSetWindowPtr(hwnd, QWL_USER, nullptr);
    }
}

MRESULT WriteDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    WriteRun* run = gWrite;
    if (run->finished && (msg == WM_CLOSE || msg == WM_COMMAND || msg == kProgress || msg == kTrackDone))
        ++run->afterFinish;
    switch (msg) {
        case WM_INITDLG:
            run->dialog = hwnd;
            WinSetWindowPtr(hwnd, QWL_USER, new int(1));
            run->abortFlag = 0;
            run->thread = TID(_beginthread(WriterThread, nullptr, 327680, nullptr));
            return MRFROMLONG(FALSE);
        case WM_COMMAND:
            ++run->commands;
            WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            return nullptr;
        case WM_CLOSE: {
            ++run->closes;
            run->abortFlag = 1;
            run->pmWaiting = true;
            DosWaitThread(&run->thread, DCWW_WAIT);
            FreeItems(hwnd);
            MRESULT r = WinDefDlgProc(hwnd, msg, mp1, mp2);
            run->finished = true;
            return r;
        }
        case kProgress: {
            auto* values = static_cast<ULONG*>(PVOIDFROMMP(mp1));
            char text[24];
            std::snprintf(text, sizeof text, "%u/%u", values[0], values[1]);
            WinSetDlgItemText(hwnd, kIdStatus, text);
            delete[] values;
            ++run->copiesFreed;
            return nullptr;
        }
        case kTrackDone:
            // The last item: wait for the writer, free it, close.
            DosWaitThread(&run->thread, DCWW_WAIT);
            FreeItems(hwnd);
            WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
            return nullptr;
        case WM_DESTROY: {
            // Progress still queued for the dialog is freed, never shown.
            QMSG q;
            while (WinPeekMsg(0, &q, hwnd, kProgress, kProgress, PM_REMOVE)) {
                delete[] static_cast<ULONG*>(PVOIDFROMMP(q.mp1));
                ++run->copiesFreed;
            }
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
        }
        default:
            return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

class WriteClose : public PmTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(WriteClose, EveryCloseAbortsWaitsAndFreesOnce) {
    const CloseCase& c = GetParam();
    WriteRun run;
    run.cancelling = c.way != Way::None;
    gWrite = &run;
    HWND frame = MakeMainWindow();
    bool dialogDisabledByBox = false;
    std::thread user([&] {
        if (!run.cancelling) return;
        HWND dlg = WaitForDialog("Close test");
        ASSERT_NE(dlg, 0u) << pmtest::Tree();
        ASSERT_TRUE(pmtest::WaitForText(WinWindowFromID(dlg, kIdStatus), "54/81"));
        EXPECT_TRUE(Act(dlg, c.way));
        HWND box = pmtest::WaitForMessageBox("Error");
        ASSERT_NE(box, 0u) << pmtest::Tree();
        ASSERT_TRUE(run.pmWaiting.load());
        // The box disabled its owner on the blocked PM thread by itself.
        dialogDisabledByBox = !WinIsWindowEnabled(dlg);
        EXPECT_FALSE(pmtest::ClickId(dlg, DID_CANCEL));
        EXPECT_TRUE(pmtest::AnswerMessageBox(box, MBID_OK));
    });
    ULONG result = WinDlgBox(HWND_DESKTOP, frame, WriteDlgProc, 0, kDlgClose, nullptr);
    user.join();
    EXPECT_EQ(result, DID_CANCEL);
    EXPECT_EQ(run.closes, c.closes);
    EXPECT_EQ(run.commands, c.commands);
    EXPECT_EQ(run.itemsFreed, 1);
    EXPECT_EQ(run.afterFinish, 0) << "a message reached the ended dialog";
    EXPECT_EQ(run.copiesMade.load(), 4);
    EXPECT_EQ(run.copiesFreed.load(), 4);
    EXPECT_EQ(run.abortFlag.load(), 1u);
    if (run.cancelling) {
        EXPECT_TRUE(dialogDisabledByBox);
        EXPECT_EQ(run.boxResult, MBID_OK);
    }
    EXPECT_TRUE(WinIsWindowEnabled(frame));
    QMSG q;
    EXPECT_FALSE(WinPeekMsg(hab, &q, 0, WM_CLOSE, kTrackDone, PM_NOREMOVE));
    WinDestroyWindow(frame);
    gWrite = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Ways, WriteClose,
                         ::testing::Values(
                             // After the last track the dialog posts itself WM_CLOSE; the default
                             // procedure's Cancel posts one more, which goes with the dialog.
                             CloseCase{"LastTrackDone", Way::None, 1, 1},
                             // Cancel posts WM_CLOSE; the default procedure's Cancel posts another.
                             CloseCase{"CancelButton", Way::ClickCancel, 1, 2},
                             CloseCase{"Escape", Way::Escape, 1, 2},
                             CloseCase{"SystemMenuClose", Way::SystemClose, 1, 1}),
                         CaseName);

}  // namespace
