// Test support: the end of a program that a test ran in its own process,
// whatever it shows when the test is over. A test that failed under a
// dialog leaves it up, and a close of the main window would be refused
// while the dialog keeps the window from the user.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

#include "os2/pmwin.h"
#include "pm/testing/pmtest.h"

namespace rwtest {

// A dialog or message box on the desktop that takes input: the innermost
// of those up (its owners are disabled while it runs).
inline HWND FrontDialog() {
    return pmtest::FindWindow([](const pmtest::WindowInfo& w) {
        return (w.dialog || w.messageBox) && w.parent == HWND_DESKTOP && w.reachable;
    });
}

// How a fixture waits: until cond holds or the limit has passed (false
// then), doing meanwhile what its thread must do.
using WaitFn = std::function<bool(const std::function<bool()>& cond, std::chrono::milliseconds limit)>;

// Ends the program as a user would who finds it in any state: its dialogs
// and message boxes go first, innermost first (a question is answered No,
// which changes nothing), then the main window (frame() gives it, 0 when
// there is none) is closed once it takes input; what the close brings up
// goes the same way. True when ended() holds within the limit.
inline bool EndProgram(const std::function<HWND()>& frame, const std::function<bool()>& ended,
                       const WaitFn& wait, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    auto left = [&] {
        return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          until - std::chrono::steady_clock::now()));
    };
    auto frameTakesInput = [&] {
        HWND f = frame();
        return f != 0 && pmtest::Info(f).reachable;
    };
    bool closed = false;
    while (!ended() && left().count() > 0) {
        if (HWND box = FrontDialog()) {
            if (pmtest::Info(box).messageBox && WinWindowFromID(box, MBID_NO))
                pmtest::AnswerMessageBox(box, MBID_NO);
            else
                pmtest::Close(box);
            wait([&] { return !pmtest::Info(box).visible || ended(); }, left());
            continue;
        }
        if (!closed && frameTakesInput()) {
            closed = pmtest::Close(frame());
            continue;
        }
        wait([&] { return ended() || FrontDialog() != 0 || (!closed && frameTakesInput()); }, left());
    }
    return ended();
}

}  // namespace rwtest
