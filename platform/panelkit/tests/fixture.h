// Shared setup of the controls library's tests: the test's thread is the
// program's PM thread, the library's classes are registered, and a small
// resource table stands in for the program's (its bitmaps, and dialogs
// shaped as the program's that hold the library's classes).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "os2/pmwin.h"
#include "support/pmthread.h"

// Bitmaps of the program's toolbar, each of its own size so that a test
// can tell them apart.
inline constexpr ULONG kBitmapRescan = 5000;    // 3 x 2
inline constexpr ULONG kBitmapWrite = 5001;     // 4 x 2
inline constexpr ULONG kBitmapSearch = 5002;    // 5 x 2
inline constexpr ULONG kBitmapSettings = 5003;  // 6 x 2
inline constexpr ULONG kBitmapPressed = 5103;   // 7 x 2
// As the writing dialog: a bitmap button "~Cancel" (DID_CANCEL, 0x80030040),
// a value text 430 and the progress bar 6000 (0x80010012).
inline constexpr ULONG kDlgWriting = 204;
inline constexpr ULONG kIdSector = 430;
inline constexpr ULONG kIdProgress = 6000;
// As the drive information: the status window 400 in a bold font and an
// "~OK" bitmap button (DID_OK).
inline constexpr ULONG kDlgInfo = 203;
inline constexpr ULONG kIdDescription = 400;

// One window of each class of the library: toolbar 1500 (creation data 6,
// 15, 500), status line 428, bitmap button 505 ("#5003#5103\t"), progress
// bar 6000.
inline constexpr ULONG kDlgEachClass = 900;
// One window of every class a dialog of the program holds: the standard
// controls of the window manager and the library's classes.
inline constexpr ULONG kDlgEveryControl = 901;

// The test's thread is the PM thread; the test resources are registered,
// and so are the library's classes and the owner class.
class PanelkitTest : public os2test::PmThreadTest {
  protected:
    void SetUp() override;
};

// A window class that keeps what it is told, in order, for the tests to
// read from any thread: WM_COMMAND and WM_CONTROL (with a copy of a
// toolbar's notification record).
inline constexpr char kOwnerClass[] = "PanelkitTestOwner";
struct Heard {
    HWND hwnd = 0;
    ULONG msg = 0;
    ULONG mp1 = 0;
    ULONG mp2 = 0;
    bool hasNotice = false;
    LONG left = 0, bottom = 0, right = 0, top = 0;  // ToolbarNotifyInfo::rclArea
    ULONG flags = 0;                                // ToolbarNotifyInfo::flags
};
std::vector<Heard> HeardBy(HWND hwnd);
