// The input interface: what a user does, as the test driver and a display
// report it. Each call acts from the caller's own thread: it changes the
// control's state under the window manager's lock and posts what the
// control would notify to the queue of the window that hears of it, so
// that the program handles it on its own thread, in whatever loop runs
// there. No call runs a window procedure or waits for another thread.
//
// Input reaches only windows the user can reach: visible and enabled up to
// the desktop (a modal dialog's disabled owner takes no clicks). Each call
// returns false when the window is not there or not reachable.
#pragma once

#include <string>

#include "os2/pmwin.h"

namespace os2::pm::input {

// A click on a button: push buttons post WM_COMMAND (WM_SYSCOMMAND,
// WM_HELP for BS_SYSCOMMAND, BS_HELP) to the owner; check boxes and radio
// buttons change (the automatic ones) and post WM_CONTROL BN_CLICKED.
bool Click(HWND button);
// Mouse button 1 pressed and released on a window (statics pass it on to
// what lies under them).
bool ClickWindow(HWND hwnd);
// The text typed into an entry field, in place of what it held; cut at the
// field's limit; WM_CONTROL EN_CHANGE to the owner. Read-only fields
// refuse.
bool Type(HWND field, const std::string& text);
// A key pressed in a window (VK_* with KC_VIRTUALKEY, or a character).
bool Key(HWND hwnd, USHORT vk, char ch = 0);
// The choice of a menu item (in the menu or its submenus). A pop-up that
// runs ends with it; a menu bar posts the command to its owner.
bool ChooseMenuItem(HWND menu, USHORT id);
// Ends a running pop-up menu without a choice.
bool DismissMenu(HWND menu);
// The Close of a frame's system menu (or close button).
bool Close(HWND frame);
// The user drags a frame's border to this size.
bool TrackSize(HWND frame, LONG cx, LONG cy);
// Moves the pointer (desktop coordinates).
void SetPointerPos(LONG x, LONG y);

}  // namespace os2::pm::input
