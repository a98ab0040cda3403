// What a modal dialog or message box does to its owner: the owner's
// top-level window takes no input while it runs but goes on painting, and
// the activation and the focus come back to where they were when it ends.
#include <atomic>
#include <string>
#include <thread>

#include "fixture.h"
#include "pm/testing/pmtest.h"

namespace {

// WinDlgBox and WinMessageBox hold the test's thread until the modal window ends. The tests that
// run one therefore first start a second thread, which waits for the window, looks at the owner
// meanwhile and then dismisses the window. What it saw is checked after the join.
class Modal : public PmTest {};

// Paints its text; WM_USER invalidates it, as a status report does.
MRESULT PainterProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_PAINT: {
            RECTL r;
            // Begin and end belong together: WinBeginPaint supplies the presentation space and the
            // area to paint, and WinEndPaint ends the update, without which the window would go on
            // asking to be painted.
            HPS hps = WinBeginPaint(hwnd, 0, &r);
            char text[64] = {};
            WinQueryWindowText(hwnd, sizeof text, text);
            WinDrawText(hps, -1, text, &r, CLR_BLACK, CLR_WHITE, DT_LEFT);
            WinEndPaint(hps);
            return nullptr;
        }
        case WM_USER:
            // Only marks the window as needing paint. The drawing follows in a WM_PAINT of its
            // own, so the thread that owns the window has to keep dispatching for the new text to
            // appear.
            WinInvalidateRect(hwnd, nullptr, FALSE);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// Searches the window's paint log for the start of a paint. Earlier paints count too, so a caller
// clears the log before the action it wants to test.
bool PaintedSomething(HWND hwnd) {
    for (const std::string& e : pmtest::Painted(hwnd))
        if (e == "BeginPaint") return true;
    return false;
}

TEST_F(Modal, ADisabledWindowStillPaintsAHiddenOneDoesNot) {
    ASSERT_TRUE(WinRegisterClass(hab, "Painter", PainterProc, 0, 0));
    // Synchronous painting is a style of the class, not of a window, so the same procedure is
    // registered a second time under another name.
    ASSERT_TRUE(WinRegisterClass(hab, "SyncPainter", PainterProc, CS_SYNCPAINT, 0));
    // How the paint is brought about after the invalidation: by dispatching the queue, by nothing
    // further, or by WinUpdateWindow. In the Sync case the paint must already have happened inside
    // WinInvalidateRect.
    enum class Update { Queued, Sync, UpdateWindow };
    struct Case {
        const char* name;
        const char* cls;
        bool visible;
        Update update;
        bool paints;
    } cases[] = {
        {"disabled, painted from the queue", "Painter", true, Update::Queued, true},
        {"disabled, CS_SYNCPAINT", "SyncPainter", true, Update::Sync, true},
        {"disabled, WinUpdateWindow", "Painter", true, Update::UpdateWindow, true},
        {"hidden", "Painter", false, Update::Queued, false},
    };
    for (const Case& c : cases) {
        HWND w = WinCreateWindow(HWND_DESKTOP, c.cls, "Ready", c.visible ? WS_VISIBLE : 0, 0, 0, 100, 20, 0,
                                 HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(w, 0u) << c.name;
        // Works off the messages of the window's creation, its first paint among them, so that the
        // paint looked for later can only come from the invalidation below.
        QMSG q;
        while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
        // Every case is disabled, the hidden one too, so visibility alone decides whether a paint
        // is expected.
        ASSERT_TRUE(WinEnableWindow(w, FALSE));
        os2::pm::ClearPaintLog(w);
        WinInvalidateRect(w, nullptr, FALSE);
        if (c.update == Update::UpdateWindow) WinUpdateWindow(w);
        if (c.update == Update::Queued)
            while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(hab, &q);
        EXPECT_EQ(PaintedSomething(w), c.paints) << c.name;
        WinDestroyWindow(w);
    }
}

TEST_F(Modal, TheOwnerOfARunningDialogShowsWhatAWorkerReports) {
    ASSERT_TRUE(WinRegisterClass(hab, "Painter", PainterProc, 0, 0));
    ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
    HWND client = 0;
    // The class given is that of the client, so PainterProc paints the client and not the frame.
    // The client's handle comes back through the last argument.
    HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, "Painter", "Ripwell", 0, 0, 0, &client);
    ASSERT_NE(frame, 0u);
    WinSetWindowPos(frame, 0, 10, 10, 400, 300, SWP_MOVE | SWP_SIZE);
    Pump();
    // The first paint has been pumped through by now. Left in the log, it would satisfy the
    // worker's wait before anything was reported.
    os2::pm::ClearPaintLog(client);
    std::atomic<bool> ownerDisabled{false}, painted{false};
    std::thread worker([&] {
        HWND dlg = pmtest::WaitForWindow([](const pmtest::WindowInfo& w) { return w.dialog && w.visible; });
        ASSERT_NE(dlg, 0u);
        // The dialog's owner is the client, but the window asked about is the frame: disabling
        // goes to the top-level window.
        ownerDisabled = !WinIsWindowEnabled(frame);
        // A status text, as the rescan or writer thread posts it.
        WinSetWindowText(client, "Track 3 written");
        // Posted, so it is handled on the test's thread by the message loop that the dialog is
        // running.
        WinPostMsg(client, WM_USER, nullptr, nullptr);
        // Waits for the paint before dismissing the dialog. In the other order, a paint made after
        // the dialog's end would pass as well.
        painted = pmtest::WaitUntil([&] { return PaintedSomething(client); });
        EXPECT_TRUE(pmtest::ClickId(dlg, DID_CANCEL));
    });
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, WinDefDlgProc, 0, kDlgClose, nullptr), DID_CANCEL);
    worker.join();
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(painted) << "the disabled owner was not painted while the dialog ran";
    std::vector<std::string> log = pmtest::Painted(client);
    bool shown = false;
    // The log holds drawn text in quotes. Finding the new text shows that the paint used what the
    // worker had set and was not just a repaint of the old content.
    for (const std::string& e : log) shown |= e.find("\"Track 3 written\"") != std::string::npos;
    EXPECT_TRUE(shown);
    WinDestroyWindow(frame);
}

// --- the owner's top-level window is what the dialog disables ----------------------------

enum class OwnerKind { TopLevel, Client, Page };

struct OwnerSetup {
    HWND top = 0;     // the window that holds the owner, destroyed at the end
    HWND owner = 0;   // the modal dialog's owner
    HWND button = 0;  // a button of the top-level window the user could click
    HWND field = 0;   // has the focus before the dialog
};

// Builds a visible window with a button and an entry field, with the owner at a different depth
// each time: the top-level window itself, its direct child, or a window two levels down. The
// caller destroys only the top one, and the children go with it.
OwnerSetup MakeOwner(OwnerKind kind) {
    OwnerSetup s;
    // The parent is also made the owner, so a control's notices go to the window that holds it.
    auto child = [](HWND parent, const char* cls, ULONG id, ULONG style) {
        return WinCreateWindow(parent, cls, "", WS_VISIBLE | style, 0, 0, 50, 20, parent, HWND_TOP, id,
                               nullptr, nullptr);
    };
    switch (kind) {
        case OwnerKind::TopLevel:
            // Here the owner is the top-level window itself, so both handles are the same.
            s.top = s.owner = WinCreateWindow(HWND_DESKTOP, kRecorderClass, "owner", WS_VISIBLE, 0, 0, 300,
                                              200, 0, HWND_TOP, 1, nullptr, nullptr);
            s.button = child(s.top, WC_BUTTON, 77, BS_PUSHBUTTON);
            s.field = child(s.top, WC_ENTRYFIELD, 78, 0);
            break;
        case OwnerKind::Client: {
            ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER;
            // Returns the frame and writes the client into the owner, so a dialog owned by the
            // client has to find its way up to the frame.
            s.top = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, kRecorderClass, "Ripwell", 0, 0, 0,
                                       &s.owner);
            WinSetWindowPos(s.top, 0, 0, 0, 400, 300, SWP_SIZE);
            s.button = child(s.owner, WC_BUTTON, 77, BS_PUSHBUTTON);
            s.field = child(s.owner, WC_ENTRYFIELD, 78, 0);
            break;
        }
        case OwnerKind::Page: {
            // A settings dialog with a notebook and a page that opens a
            // dialog of its own.
            s.top = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, kDlgChooser, nullptr);
            WinShowWindow(s.top, TRUE);
            // A plain recorder window takes the notebook's place; what counts is that the page is
            // not a direct child of the dialog.
            HWND notebook = child(s.top, kRecorderClass, 50, 0);
            s.owner = child(notebook, kRecorderClass, 300, 0);
            // The dialog's own OK button, so a click that got through would really end the outer
            // dialog.
            s.button = WinWindowFromID(s.top, DID_OK);
            s.field = child(s.owner, WC_ENTRYFIELD, 78, 0);
            break;
        }
    }
    return s;
}

struct OwnerCase {
    const char* name;
    OwnerKind kind;
};

TEST_F(Modal, ADialogDisablesTheTopLevelWindowThatHoldsItsOwner) {
    const OwnerCase cases[] = {
        {"a top-level window", OwnerKind::TopLevel},
        {"a frame's client", OwnerKind::Client},
        {"a page of another dialog", OwnerKind::Page},
    };
    for (const OwnerCase& c : cases) {
        OwnerSetup s = MakeOwner(c.kind);
        ASSERT_NE(s.button, 0u) << c.name;
        // Each starts with the value that fails its check below, so a thread that gives up early,
        // because no dialog appeared, cannot let the test pass.
        bool topDisabled = false, clickTaken = true, reachableMeanwhile = true;
        std::thread user([&] {
            HWND dlg = pmtest::WaitForWindow(
                [](const pmtest::WindowInfo& w) { return w.dialog && w.visible && w.text == "Close test"; });
            ASSERT_NE(dlg, 0u) << c.name;
            topDisabled = !WinIsWindowEnabled(s.top);
            reachableMeanwhile = pmtest::Info(s.button).reachable;
            // Under the dialog, the outer window's button must not be
            // clickable: a click would end the outer dialog under the inner.
            clickTaken = pmtest::Click(s.button);
            EXPECT_TRUE(pmtest::ClickId(dlg, DID_CANCEL)) << c.name;
        });
        EXPECT_EQ(WinDlgBox(HWND_DESKTOP, s.owner, WinDefDlgProc, 0, kDlgClose, nullptr), DID_CANCEL)
            << c.name;
        // The three flags are plain variables, so they may be read only after the join.
        user.join();
        EXPECT_TRUE(topDisabled) << c.name;
        EXPECT_FALSE(reachableMeanwhile) << c.name;
        EXPECT_FALSE(clickTaken) << c.name;
        // Once the dialog has ended, the top-level window must be enabled and its button within
        // reach again.
        EXPECT_TRUE(WinIsWindowEnabled(s.top)) << c.name;
        EXPECT_TRUE(pmtest::Info(s.button).reachable) << c.name;
        Pump();
        WinDestroyWindow(s.top);
    }
}

// --- activation and focus come back ------------------------------------------------------

// What a frame or dialog (subclassed) hears of its activation.
std::vector<ULONG> gActivations;
// The procedure that the subclassed window had before. There is one slot, so only one window can
// be subclassed with ActivationProc at a time.
PFNWP gActivatedProc = nullptr;

MRESULT ActivationProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    // The low half of the first parameter says whether the window becomes active (TRUE) or stops
    // being so (FALSE). The message is then passed on, so that the activation still takes its
    // normal course.
    if (msg == WM_ACTIVATE) gActivations.push_back(SHORT1FROMMP(mp1));
    return gActivatedProc(hwnd, msg, mp1, mp2);
}

TEST_F(Modal, ActivationAndFocusComeBackWhenADialogOrBoxEnds) {
    struct Case {
        const char* name;
        OwnerKind kind;
        bool box;  // a message box, else a dialog
    } cases[] = {
        {"dialog owned by a window", OwnerKind::TopLevel, false},
        {"box owned by a window", OwnerKind::TopLevel, true},
        {"dialog owned by a frame's client", OwnerKind::Client, false},
        {"dialog owned by a page", OwnerKind::Page, false},
        {"box owned by a page", OwnerKind::Page, true},
    };
    for (const Case& c : cases) {
        OwnerSetup s = MakeOwner(c.kind);
        // The top-level case uses the recorder class, whose messages ReceivedBy() can list. A
        // frame or a dialog has a procedure of its own and has to be subclassed to be heard.
        const bool recorder = c.kind == OwnerKind::TopLevel;
        if (!recorder) gActivatedProc = WinSubclassWindow(s.top, ActivationProc);
        // Setting the focus to a field also activates the top-level window around it, which the
        // next check confirms before the modal window takes both away.
        ASSERT_TRUE(WinSetFocus(HWND_DESKTOP, s.field)) << c.name;
        ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), s.top) << c.name;
        Pump();
        gActivations.clear();
        // Gives the activations heard so far in the same form for both ways of listening.
        auto activations = [&] {
            std::vector<ULONG> v;
            if (!recorder) return gActivations;
            for (const Received& r : ReceivedBy(s.top))
                if (r.msg == WM_ACTIVATE) v.push_back(r.mp1);
            return v;
        };
        // The recorder's list is not cleared here and may already hold the activation by
        // WinSetFocus, so its length is noted and that many entries are dropped after the modal
        // window ends.
        const size_t before = activations().size();
        std::thread user([&] {
            // Accepts a message box or the dialog with this title, so one wait serves both kinds
            // and does not pick the outer dialog of the page cases.
            HWND modal = pmtest::WaitForWindow([](const pmtest::WindowInfo& w) {
                return w.visible && (w.messageBox || w.text == "Close test");
            });
            ASSERT_NE(modal, 0u) << c.name;
            if (c.box)
                EXPECT_TRUE(pmtest::AnswerMessageBox(modal, MBID_OK)) << c.name;
            else
                EXPECT_TRUE(pmtest::ClickId(modal, DID_CANCEL)) << c.name;
        });
        if (c.box)
            EXPECT_EQ(WinMessageBox(HWND_DESKTOP, s.owner, "Nothing is selected", "Ripwell", 0, MB_OK),
                      MBID_OK)
                << c.name;
        else
            EXPECT_EQ(WinDlgBox(HWND_DESKTOP, s.owner, WinDefDlgProc, 0, kDlgClose, nullptr), DID_CANCEL)
                << c.name;
        user.join();
        EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), s.top) << c.name;
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), s.field) << c.name;
        // The owner's window was left for the modal one and heard that it
        // is active again.
        std::vector<ULONG> seen = activations();
        seen.erase(seen.begin(), seen.begin() + before);
        // Exactly one loss and one return, in that order. A further pair would mean that the
        // activation went back and forth on the way.
        EXPECT_EQ(seen, (std::vector<ULONG>{FALSE, TRUE})) << c.name;
        WinDestroyWindow(s.top);
    }
}

}  // namespace
