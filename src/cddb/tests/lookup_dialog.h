// Shared by the tests of the lookup dialog 205: a stand-in main window that
// takes the results the lookup sends it, and the dialog run as the main
// window's command runs it while the user acts from a thread of its own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cddb/cddblookup.h"
#include "cddb_test_util.h"
#include "pm/testing/pmtest.h"
#include "resources/resource_ids.h"
#include "support/watchdog.h"

namespace cddbtest {

// A result the main window took: the message, the track's index (0 but for
// a track title) and the text.
struct Result {
    ULONG msg;
    ULONG index;
    std::string text;
    bool operator==(const Result&) const = default;
};
inline void PrintTo(const Result& r, std::ostream* os) {
    *os << "{" << (r.msg - WM_USER) << ", " << r.index << ", \"" << r.text << "\"}";
}
inline std::vector<Result> gResults;

// The main window as far as the lookup needs it: it takes the results and
// frees their texts.
inline MRESULT StandInMainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
        case WM_CDDB_TRACKTITLE:
            gResults.push_back({msg, LONGFROMMP(mp1), static_cast<char*>(mp2)});
            std::free(mp2);
            return nullptr;
        case WM_CDDB_ARTIST:
        case WM_CDDB_DISCTITLE:
        case WM_CDDB_CATEGORY:
            gResults.push_back({msg, 0, static_cast<char*>(mp1)});
            std::free(mp1);
            return nullptr;
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

class LookupDialogTest : public CddbTest {
  protected:
    // The stand-in main window, of a class of this name.
    void CreateStandInMain(const char* className) {
        gResults.clear();
        ASSERT_TRUE(WinRegisterClass(hab_, className, StandInMainProc, 0, 0));
        main_ = WinCreateWindow(HWND_DESKTOP, className, "main", WS_VISIBLE, 0, 0, 550, 420, 0, HWND_TOP, 2,
                                nullptr, nullptr);
        ASSERT_NE(main_, 0u);
    }

    // Runs the dialog (its procedure dlgProc) as the main window's command
    // does, with user acting from a thread of its own meanwhile, under a
    // watchdog of hangGuard. Returns the dialog's result.
    ULONG RunLookupDialog(PFNWP dlgProc, std::chrono::milliseconds hangGuard,
                          const std::function<void(HWND dialog)>& user) {
        gResults.clear();
        rwtest::Watchdog watchdog("the lookup", hangGuard);
        std::thread acting;
        if (user) {
            acting = std::thread([&] {
                HWND dialog = pmtest::WaitForWindow([](const pmtest::WindowInfo& w) {
                    return w.dialog && w.visible && w.text == "CDDB Connection...";
                });
                EXPECT_NE(dialog, 0u) << pmtest::Tree();
                user(dialog);
            });
        }
        ULONG result = WinDlgBox(HWND_DESKTOP, main_, dlgProc, 0, IDD_CDDB_LOOKUP,
                                 reinterpret_cast<PVOID>(static_cast<uintptr_t>(main_)));
        if (acting.joinable()) acting.join();
        StatusTexts();  // the results posted to the main window arrive with them
        return result;
    }

    HWND main_ = 0;
};

}  // namespace cddbtest
