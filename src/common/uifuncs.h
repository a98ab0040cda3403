// Window helpers of the dialogs: hiding a control, choosing the
// user-interface font, centring a window.
#pragma once

#include "os2/types.h"

// The face the dialogs prefer, and the presentation-parameter fonts the
// callers set with and without it.
inline constexpr char UI_PREFERRED_FACE[] = "WarpSans";
inline constexpr char UI_FONT_PREFERRED[] = "9.WarpSans";
inline constexpr char UI_FONT_FALLBACK[] = "8.Helv";

// Clears (hide set) or sets the window's visible style bit, without a
// repaint or a new layout.
void UiSetHiddenStyle(HWND hwnd, BOOL hide);
// The number of installed public fonts of the face "WarpSans".
LONG UiHasPreferredFont();
// Moves the window to the centre of the desktop, or of its parent window;
// the platform's result of the move.
BOOL UiCenterOnDesktop(HWND hwnd);
BOOL UiCenterOnParent(HWND hwnd);
