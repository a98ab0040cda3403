// Window handles: a stale handle never comes back as the handle of a new
// window.
#include "pm/handles.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "fixture.h"
#include "pm/testing/pmtest.h"

namespace {

using os2::pm::HandleSlots;

TEST(Handles, AFreedHandleIsNotGivenAgainForMillionsOfWindows) {
    struct Case {
        const char* name;
        size_t live;  // windows that stay meanwhile
    } cases[] = {{"nothing else lives", 0}, {"a few windows live", 40}, {"a full program", 600}};
    for (const Case& c : cases) {
        HandleSlots slots;
        std::vector<HWND> live;
        for (size_t i = 0; i < c.live; ++i) live.push_back(slots.Allocate());
        HWND stale = slots.Allocate();
        slots.Free(stale);
        // A slot taken and given back over and over, as a dialog opened
        // and closed all day.
        for (int i = 0; i < 2'000'000; ++i) {
            HWND h = slots.Allocate();
            ASSERT_NE(h, 0u) << c.name;
            ASSERT_NE(h, stale) << c.name << ": came back after " << i << " windows";
            slots.Free(h);
        }
    }
}

TEST(Handles, AFullTableReusesTheOldestFreedSlotAtOnce) {
    HandleSlots slots;
    std::vector<HWND> live;
    for (HWND h; (h = slots.Allocate()) != 0;) live.push_back(h);
    EXPECT_EQ(live.size(), HandleSlots::kSlotCount - HandleSlots::kFirstSlot);
    std::set<HWND> distinct(live.begin(), live.end());
    EXPECT_EQ(distinct.size(), live.size());
    for (HWND h : live) EXPECT_GE(HandleSlots::SlotOf(h), HandleSlots::kFirstSlot);
    slots.Free(live[10]);
    slots.Free(live[20]);
    HWND again = slots.Allocate();
    EXPECT_EQ(HandleSlots::SlotOf(again), HandleSlots::SlotOf(live[10]));
    EXPECT_NE(again, live[10]);
    EXPECT_EQ(HandleSlots::SlotOf(slots.Allocate()), HandleSlots::SlotOf(live[20]));
    EXPECT_EQ(slots.Allocate(), 0u);
}

class StaleHandles : public PmTest {};

TEST_F(StaleHandles, AHandleKeptAfterItsWindowNamesNoLaterWindow) {
    HWND stale =
        WinCreateWindow(HWND_OBJECT, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
    ASSERT_NE(stale, 0u);
    ASSERT_TRUE(WinDestroyWindow(stale));
    // More windows than a 16-bit generation that moves twice per reuse
    // allows for one slot.
    for (int i = 0; i < 40'000; ++i) {
        HWND h =
            WinCreateWindow(HWND_OBJECT, kRecorderClass, "", 0, 0, 0, 0, 0, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(h, 0u);
        ASSERT_NE(h, stale) << "came back after " << i << " windows";
        ASSERT_FALSE(WinIsWindow(hab, stale));
        WinDestroyWindow(h);
    }
}

}  // namespace
