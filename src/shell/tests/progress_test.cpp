// What the writing dialog shows of the writer's progress: the sector count
// and the bar at every report, speed, elapsed and remaining time at most
// once per calendar second, on the platform's virtual clock.
#include <gtest/gtest.h>

#include "kernel/clock.h"
#include "panelkit/panelkit.h"
#include "pm/testing/pmtest.h"
#include "resources/program_resources.h"
#include "resources/resource_ids.h"
#include "shell/writedlg.h"

namespace {

constexpr int64_t kNow = 1781524800;

// Drives the display function directly on a dialog with the default procedure, so no writer runs
// and each report is exactly what the test passes.
class ProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(ResRegisterProgramResources(), 0u);
        hab_ = WinInitialize(0);
        hmq_ = WinCreateMsgQueue(hab_, 0);
        PanelkitRegisterClasses(hab_);
        dialog_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, IDD_WRITING, nullptr);
        ASSERT_NE(dialog_, 0u);
        os2::kernel::ClockUseVirtual(0, kNow);
        // The second of the last shown figures is global and outlives a dialog; zero differs from
        // kNow, so the first report shows its figures.
        LastProgressSecond = 0;
    }
    void TearDown() override {
        os2::kernel::ClockUseReal();
        WinDestroyWindow(dialog_);
        WinDestroyMsgQueue(hmq_);
    }
    std::string Field(ULONG id) const { return pmtest::Text(WinWindowFromID(dialog_, id)); }
    ULONG Percent() const {
        return pmtest::Control<pmtest::ProgressBarSnapshot>(WinWindowFromID(dialog_, IDC_WRITE_PROGRESS))
            ->percent;
    }

    HAB hab_ = 0;
    HMQ hmq_ = 0;
    HWND dialog_ = 0;
};

// All steps share one dialog, so their order matters: a field that a report leaves alone still
// shows the text of an earlier step.
TEST_F(ProgressTest, ReportsInTurn) {
    struct Step {
        const char* what;
        // Zero keeps the report in the second of the one before, where only sector count and bar
        // may change.
        int64_t advanceSeconds;  // of the clock before the report
        ULONG done, total;
        LONG startAgo;  // seconds before the clock's time at the report
        const char* speed;
        const char* time;
        const char* eta;
        const char* sector;
        ULONG percent;
    };
    // First row: 5000 sectors of 2352 bytes in 40 s give 287 KB/s, and the 15000 left take 40 *
    // 15000 / 5000 = 120 s. The second row would give 344 KB/s if recalculated. With nothing done,
    // no time gone or no total, the remaining time keeps its last text.
    const Step steps[] = {
        {"a quarter after 40 s", 0, 5000, 20000, 40, "287 KB/s (1.9x)", "00:00:40", "00:02:00", "5000/20000",
         25},
        {"the same second again", 0, 6000, 20000, 40, "287 KB/s (1.9x)", "00:00:40", "00:02:00", "6000/20000",
         30},
        {"nothing done yet", 1, 0, 20000, 10, "0 KB/s (0.0x)", "00:00:10", "00:02:00", "0/20000", 0},
        {"no time gone", 1, 10, 20000, 0, "0 KB/s (0.0x)", "00:00:10", "00:02:00", "10/20000", 0},
        // 300,000 x 20,000 would overflow 32 bits.
        {"a long slow track", 1, 100000, 300000, 20000, "11 KB/s (0.1x)", "05:33:20", "11:06:40",
         "100000/300000", 33},
        {"no total", 1, 0, 0, 5, "0 KB/s (0.0x)", "00:00:05", "11:06:40", "0/0", 0},
    };
    // Follows the virtual clock by hand, so that each start time is counted back from the second
    // the dialog sees.
    int64_t now = kNow;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        os2::kernel::ClockAdvanceMs(s.advanceSeconds * 1000);
        now += s.advanceSeconds;
        GrabProgress progress = {s.done, s.total, ULONG(now - s.startAgo)};
        WriteDlgShowProgress(dialog_, &progress);
        EXPECT_EQ(Field(IDC_WRITE_SPEED), s.speed);
        EXPECT_EQ(Field(IDC_WRITE_TIME), s.time);
        EXPECT_EQ(Field(IDC_WRITE_ETA), s.eta);
        EXPECT_EQ(Field(IDC_WRITE_SECTOR), s.sector);
        EXPECT_EQ(Percent(), s.percent);
    }
}

}  // namespace
