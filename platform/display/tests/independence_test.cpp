// No PM thread waits for the display: with the display thread standing
// still, the program's thread and a worker with windows of its own go on
// to the end of what they do, and the display catches up afterwards.
#include <QLabel>
#include <condition_variable>

#include "fixture.h"
#include "pm/testing/pmtest.h"

namespace displaytest {
namespace {

class Independence : public DisplayTest {};

TEST_F(Independence, TheProgramsThreadsGoOnWhileTheDisplayThreadStandsStill) {
    HWND frame = 0, client = 0, status = 0;
    Program program([&](HAB) {
        frame = MakeFrame("Ripwell", FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MENU, &client);
        status = WinCreateWindow(client, WC_STATIC, "Ready", WS_VISIBLE | SS_TEXT | DT_LEFT, 4, 4, 300, 16,
                                 frame, HWND_TOP, 431, nullptr, nullptr);
        WinSetWindowPos(frame, 0, 40, 40, 500, 400, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        return std::vector<HWND>{frame};
    });
    while (!program.Ready()) std::this_thread::yield();
    auto* label = WidgetAs<QLabel>(status);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(WaitFor([&] { return label->text() == "Ready"; }));

    std::mutex mu;
    std::condition_variable cv;
    int finished = 0;
    auto done = [&] {
        std::lock_guard lk(mu);
        ++finished;
        cv.notify_all();
    };
    constexpr int kRounds = 300;
    // The PM thread changes its windows, makes and ends windows, and runs
    // a modeless dialog's worth of traffic.
    program.Start([&] {
        for (int i = 1; i <= kRounds; ++i) {
            WinSetWindowText(status, ("Track " + std::to_string(i)).c_str());
            HWND b = WinCreateWindow(client, WC_BUTTON, "~Stop", WS_VISIBLE | BS_PUSHBUTTON, 10, 30, 60, 24,
                                     frame, HWND_TOP, 600, nullptr, nullptr);
            WinSetWindowPos(frame, 0, 40 + i % 7, 40, 500, 400, SWP_MOVE);
            WinDestroyWindow(b);
        }
        done();
    });
    // A worker with a queue and a frame of its own, reporting to the PM
    // thread's status line as the writer thread does.
    std::thread worker([&] {
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU;
        HWND own = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, nullptr, "Writing", 0, 0, 0, nullptr);
        for (int i = 1; i <= kRounds; ++i) {
            WinSetWindowText(own, ("Writing track " + std::to_string(i)).c_str());
            WinSetWindowText(status, ("Worker " + std::to_string(i)).c_str());
        }
        WinDestroyWindow(own);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        done();
    });

    // The display thread stands still: for a second, and on until both are
    // through (the bound only guards against a hang).
    std::this_thread::sleep_for(std::chrono::seconds(1));
    bool through;
    {
        std::unique_lock lk(mu);
        through = cv.wait_for(lk, std::chrono::seconds(30), [&] { return finished == 2; });
    }
    worker.join();
    ASSERT_TRUE(through) << "a program thread waited for the display";
    ASSERT_TRUE(program.Done() || WaitFor([&] { return program.Done(); }));

    // The display catches up with where they left off.
    std::string last = pmtest::Text(status);
    ASSERT_TRUE(WaitFor([&] { return label->text().toStdString() == last; }));
    SWP swp{};
    WinQueryWindowPos(frame, &swp);
    QWidget* main = display->WidgetOf(frame);
    ASSERT_TRUE(WaitFor([&] { return main->geometry().x() == swp.x + 4; }));
    for (const auto& i : os2::pm::SnapshotWindows()) {
        if (i.text == "Writing track " + std::to_string(kRounds))
            ADD_FAILURE() << "the worker's frame is still there";
        EXPECT_NE(i.id, 600u) << "a button of the PM thread is still there";
    }
}

}  // namespace
}  // namespace displaytest
