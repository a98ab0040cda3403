// Shared setup of the window manager tests: the test's thread is the PM
// thread, and a small resource table holds the dialogs and menus used.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "os2/pmwin.h"

inline constexpr ULONG kDlgClose = 900;    // title bar, system menu, Cancel, a static, an entry field
inline constexpr ULONG kDlgChooser = 901;  // title bar, system menu, default OK, an entry field
inline constexpr char kChooserTitle[] = "Found inexact matches, list follows:";
inline constexpr ULONG kMenuBar = 101;     // "~File" with 505 and 703, "~Help" with 700
inline constexpr ULONG kMenuPopup = 6660;  // 720 checked, 730, 707 disabled
inline constexpr ULONG kIdStatus = 431;
inline constexpr ULONG kIdEntry = 910;

// Registers the test resources (once per process).
void UseTestResources();

class PmTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Runs WinGetMsg/WinDispatchMsg until pred() holds or WM_QUIT; false on
    // WM_QUIT.
    bool PumpUntil(const std::function<bool()>& pred);
    HAB hab = 0;
    HMQ hmq = 0;
};

// A window class whose procedure records what it receives (per window,
// in order) and answers the WM_USER messages the tests use.
inline constexpr char kRecorderClass[] = "TestRecorder";
struct Received {
    HWND hwnd;
    ULONG msg;
    ULONG mp1;
};
std::vector<Received> ReceivedBy(HWND hwnd);
void RegisterRecorder(HAB hab);
